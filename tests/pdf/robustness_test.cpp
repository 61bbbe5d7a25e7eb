#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <random>
#include <thread>

#include "app/pdf/pdf_batches.h"
#include "app/pdf/pdf_document.h"
#include "app/pdf/pdf_engine.h"
#include "tests/pdf/pdf_fixture_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

// Everything a reader of an outside PDF does with it; engine errors are fine.
// Whether the file opened.
bool readEverything(const QByteArray& bytes) {
  PdfHandle h = 0;
  try {
    h = pdfwork::openMemory(bytes);
  } catch (const PdfError&) {
    return false;
  }
  auto tolerate = [](auto&& step) {
    try {
      step();
    } catch (const PdfError&) {
    }
  };
  int pages = 0;
  tolerate([&] { pages = pdfwork::pageCount(h); });
  for (int p = 0; p < std::min(pages, 4); ++p) {
    tolerate([&] { pdfwork::pageInfo(h, p); });
    tolerate([&] { pdfwork::pageText(h, p); });
    tolerate([&] { pdfwork::pageLinks(h, p); });
    tolerate([&] { pdfwork::renderPixels(h, p, 40); });
  }
  tolerate([&] { readAttachments(h); });
  tolerate([&] { annotCounts(h, {0, 1, 2}); });
  tolerate([&] { deleteAttachments(h, {"a.txt"}); });
  tolerate([&] { pdfwork::saveToBytes(h); });
  pdfwork::close(h);
  return true;
}

}  // namespace

// Mutated bytes of small valid PDFs: every operation fails cleanly or works.
TEST(PdfRobustness, MutatedFilesNeverBreakTheEngine) {
  const QByteArray seeds[] = {test::textPdf(), test::attachmentsPdf()};
  std::mt19937 rng(1231);
  std::vector<QByteArray> mutants;
  for (int i = 0; i < 1200; ++i) {
    QByteArray b = seeds[i % 2];
    std::uniform_int_distribution<int> edits(1, 6);
    for (int e = edits(rng); e > 0; --e) {
      std::uniform_int_distribution<qsizetype> at(0, b.size() - 1);
      const qsizetype p = at(rng);
      switch (rng() % 4) {
        case 0:
          b[p] = char(rng());
          break;
        case 1:
          b.remove(p, qsizetype(rng() % 8));
          break;
        case 2:
          b.insert(p, "0123456789-.[]<>/R "[rng() % 19]);
          break;
        case 3:
          b[p] = "0123456789"[rng() % 10];
          break;
      }
    }
    mutants.push_back(b);
  }
  // How many mutants of each seed still open: a seed whose mutants all fail
  // to open would test nothing past the parser.
  const auto opened = test::await(PdfEngine::shared().compute<std::array<int, 2>>([mutants] {
    std::array<int, 2> n{0, 0};
    for (size_t i = 0; i < mutants.size(); ++i) n[i % 2] += readEverything(mutants[i]) ? 1 : 0;
    return n;
  }));
  // Over 550 of each 600 open today; half is the floor.
  EXPECT_GE(opened[0], 300) << "mutants of the text PDF that open";
  EXPECT_GE(opened[1], 300) << "mutants of the attachments PDF that open";
}

namespace {

QByteArray fileSpec(const QByteArray& name, int stream) {
  return "<< /Type /Filespec /F (" + name + ") /UF (" + name + ") /EF << /F " + QByteArray::number(stream) +
         " 0 R >> >>";
}

QByteArray pageWith(const QByteArray& pageEntries, const QByteArray& treeEntries = "/Count 1") {
  return test::makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] " + treeEntries + " >>",
      "<< /Type /Page /Parent 2 0 R " + pageEntries + " /Contents 4 0 R >>",
      test::streamObject("", "0 0 1 rg 0 0 10 10 re f"),
  });
}

}  // namespace

// Two tree nodes sharing one Names array, and a node that is its own kid:
// each entry is seen once, and deleting one file keeps the others.
TEST(PdfRobustness, SharedAndCyclicNameTreeNodes) {
  const QByteArray pdf = test::makePdf({
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 4 0 R >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
      "<< /Kids [5 0 R 6 0 R 4 0 R] >>",
      "<< /Names 7 0 R >>",
      "<< /Names 7 0 R >>",
      "[(a) 8 0 R (b) 9 0 R (c) 10 0 R]",
      fileSpec("a.txt", 11),
      fileSpec("b.txt", 12),
      fileSpec("c.txt", 13),
      test::streamObject("/Type /EmbeddedFile", "A"),
      test::streamObject("/Type /EmbeddedFile", "B"),
      test::streamObject("/Type /EmbeddedFile", "C"),
  });
  const PdfHandle h = test::await(PdfEngine::shared().openMemory(pdf));
  auto names = [&] {
    QStringList out;
    for (const auto& [name, bytes] : test::await(onPdfEngine("readAllOn", readAllOn, h))) out << name;
    return out;
  };
  EXPECT_EQ(names(), QStringList({"a.txt", "b.txt", "c.txt"}));
  test::await(onPdfEngine("deleteOn", deleteOn, DeleteRequest{h, {"b.txt"}}));
  EXPECT_EQ(names(), QStringList({"a.txt", "c.txt"}));
  test::await(PdfEngine::shared().close(h));
}

// Pages with broken sizes: nothing fails other than with the engine's error,
// and a page that cannot be drawn gives a null picture.
TEST(PdfRobustness, BrokenPageBoxesAndCounts) {
  const QByteArray cases[] = {
      pageWith("/MediaBox [0 0 0 0]"),
      pageWith("/MediaBox [0 0 -100 -100]"),
      pageWith("/MediaBox [0 0 1e39 1e39]"),
      pageWith("/MediaBox [0 0 1 1e38]"),
      pageWith("/MediaBox [0 0 1e38 1]"),
      pageWith("/MediaBox [0 0 100 100] /UserUnit 1e-30"),
      pageWith("/MediaBox [0 0 100 100] /UserUnit 1e30"),
      pageWith("/MediaBox [0 0 100 100] /CropBox [500 500 600 600]"),
      pageWith("/MediaBox [0 0 100 100] /Rotate 1e30"),
      pageWith("/MediaBox [0 0 100 100] /Rotate -270"),
      pageWith("/MediaBox [(a) /b null]"),
      pageWith("/MediaBox [0 0 100 100]", "/Count 2147483647"),
      pageWith("/MediaBox [0 0 100 100]", "/Count -5"),
  };
  for (const QByteArray& pdf : cases) {
    test::await(PdfEngine::shared().compute<int>([pdf] {
      readEverything(pdf);
      const PdfHandle h = pdfwork::openMemory(pdf);
      try {
        const PdfPageInfo info = pdfwork::pageInfo(h, 0);
        EXPECT_TRUE(info.rotation % 90 == 0 && info.rotation >= 0 && info.rotation < 360);
        const PdfPixels pixels = pdfwork::renderPixels(h, 0, 100);
        if (!pixels.isNull()) {
          EXPECT_EQ(pixels.bgra.size(), qsizetype(pixels.width) * pixels.height * 4);
        }
      } catch (const PdfError&) {
      }
      pdfwork::close(h);
      return 0;
    }));
  }
}

}  // namespace plumwick

TEST(PdfEngineShutdown, QueuedAndLaterJobsEndCancelled) {
  plumwick::PdfEngine engine;
  std::atomic<bool> release{false}, started{false};
  auto blocker = engine.compute<int>([&] {
    started = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
  });
  auto queued = engine.compute<int>([] { return 2; });
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::thread stopper([&] { engine.shutdown(); });
  // Once shutdown has taken the queue, a new job is refused at once; only
  // then may the running job end, or the worker could start the queued one.
  while (!engine.compute<int>([] { return 0; }).isCanceled()) std::this_thread::yield();
  release = true;
  stopper.join();
  EXPECT_EQ(blocker.result(), 1);
  queued.waitForFinished();
  EXPECT_TRUE(queued.isCanceled());
  auto late = engine.compute<int>([] { return 3; });
  late.waitForFinished();
  EXPECT_TRUE(late.isCanceled());
}
