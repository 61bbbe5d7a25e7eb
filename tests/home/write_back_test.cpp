// Closing a PDF note writes it back: what the pupil hears when the PDF is
// held by another program or changed elsewhere, the renaming after the
// title, and the written PDF shown by three PDF readers with its ink and
// unpacked to the same note.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>
#include <map>

#include "app/container/note_unpack.h"
#include "app/model/manifest.h"
#include "tests/home/home_fixture.h"
#include "tests/support/pdf_bytes.h"

namespace plumwick::test {
namespace {

// The real file layer, but the swap of a new PDF over `held` is refused,
// as when another program holds the PDF open.
class HeldOps : public FileOps {
 public:
  QString held;
  void rename(const QString& from, const QString& to) override {
    if (!held.isEmpty() && to == held) throw FileSystemError("The file is in use", to, EBUSY);
    FileOps::rename(from, to);
  }
  void sleepMs(int) override {}  // the retries of the swap run at once
};

QString textInPdf(const QString& pdf) {
  QTemporaryDir aside;
  const QString folder = aside.filePath("n");
  if (!await(unpackNote(pdf, folder), 30000)) return {};
  return firstPageText(folder);
}

// Opens a PDF note, writes `text` on its page (and `title`, when given) and
// closes it; its working folder.
QString openWriteClose(HomeFixture& h, const QString& pdf, const QString& text, const QString& title = {},
                       const std::function<void()>& meanwhile = {}) {
  h.s->act(h.s->open(pdf), "open");
  EXPECT_TRUE(waitUntil([&] { return h.top() != nullptr; }, 30000));
  if (!h.top()) return {};
  const QString working = h.top()->page().folder.path();
  writeFile(working + "/pages/t1.md", text.toUtf8() + "\n");
  if (!title.isEmpty()) {
    Manifest m = Manifest::readNow(working);
    m.title = title;
    m.writeNow(working);
  }
  if (meanwhile) meanwhile();
  h.s->toHome();
  EXPECT_TRUE(h.settle(30000));
  return working;
}

QStringList pdfsIn(const QString& folder) {
  return QDir(folder).entryList({"*.pdf"}, QDir::Files, QDir::Name);
}

TEST(WriteBack, APdfHeldByAnotherProgramKeepsItsNameAndIsWrittenNextTime) {
  HeldOps ops;
  HomeFixture h;
  h.ops = &ops;
  writePackedNote(h.at("Waves.pdf"), "amplitude");
  h.boot();
  ops.held = h.at("Waves.pdf");
  openWriteClose(h, h.at("Waves.pdf"), "frequency", "Sound waves");
  ASSERT_EQ(h.problems.size(), 1u);
  EXPECT_EQ(h.problems[0].title, "Saved on this device");
  EXPECT_EQ(h.problems[0].message,
            "The PDF is open in another app. Plumwick writes it when you open the note again or close Plumwick.");
  EXPECT_EQ(pdfsIn(h.notes), QStringList{"Waves.pdf"});
  EXPECT_EQ(textInPdf(h.at("Waves.pdf")), "amplitude");

  // Let go: the next write-back writes the edits and takes the title.
  ops.held.clear();
  openWriteClose(h, h.at("Waves.pdf"), "frequency and pitch");
  EXPECT_EQ(h.problems.size(), 1u);
  EXPECT_EQ(pdfsIn(h.notes), QStringList{"Sound waves.pdf"});
  EXPECT_EQ(textInPdf(h.at("Sound waves.pdf")), "frequency and pitch");
}

TEST(WriteBack, APdfChangedElsewhereKeepsBothAndNamesTheSecond) {
  struct Case {
    QString title;
    QString message;
    QStringList pdfs;
    QString second;
  } cases[] = {
      {{},
       "This note was changed on another device. Your changes are in \"Worksheet (PC-LAB2)\".",
       {"Worksheet (PC-LAB2).pdf", "Worksheet.pdf"},
       "Worksheet (PC-LAB2).pdf"},
      // Titled like the changed PDF: the second one takes the next free name.
      {"Worksheet",
       "This note was changed on another device. Your changes are in \"Worksheet 2\".",
       {"Worksheet 2.pdf", "Worksheet.pdf"},
       "Worksheet 2.pdf"},
  };
  for (const Case& c : cases) {
    HomeFixture h;
    h.hostName = "PC-LAB2";
    writePackedNote(h.at("Worksheet.pdf"), "first try");
    h.boot();
    openWriteClose(h, h.at("Worksheet.pdf"), "my answers", c.title,
                   [&] { writePackedNote(h.at("Worksheet.pdf"), "the teacher's corrections"); });
    ASSERT_EQ(h.problems.size(), 1u) << c.title.toStdString();
    EXPECT_EQ(h.problems[0].title, "Kept both versions");
    EXPECT_EQ(h.problems[0].message, c.message);
    EXPECT_EQ(pdfsIn(h.notes), c.pdfs);
    EXPECT_EQ(textInPdf(h.at("Worksheet.pdf")), "the teacher's corrections");
    EXPECT_EQ(textInPdf(h.at(c.second)), "my answers");
  }
}

// How many clearly red pixels a reader's picture of the PDF's first page has.
int redPixels(const QImage& page) {
  int n = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QRgb p = page.pixel(x, y);
      if (qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90) ++n;
    }
  return n;
}

// The note's own files, by relative path: the store's bookkeeping left out.
std::map<QString, QByteArray> noteFiles(const QString& folder) {
  std::map<QString, QByteArray> out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString rel = QDir(folder).relativeFilePath(path);
    if (!it.fileName().endsWith(".store.json") && !it.fileName().endsWith(".tmp") && rel != "source/note.pdf")
      out[rel] = readFile(path);
  }
  return out;
}

TEST(WriteBack, TheWrittenPdfShowsItsInkInThreeReadersAndUnpacksToTheSameNote) {
  HomeFixture h;
  writePackedNote(h.at("Waves.pdf"), "amplitude");
  h.boot();
  const QString working = openWriteClose(h, h.at("Waves.pdf"), "amplitude", {}, [&] {
    writeFile(h.top()->page().folder.path() + "/pages/t1.ink.json",
              R"({"v":1,"strokes":[{"c":4294901760,"p":[60,150,360,150,660,150],"w":[14,14,14]}],"texts":[]})");
  });
  ASSERT_TRUE(h.problems.empty()) << h.problems[0].title.toStdString();
  const QString pdf = h.at("Waves.pdf");

  QTemporaryDir shots;
  const QString mupdf = shots.filePath("mupdf.png"), gs = shots.filePath("gs.png");
  int code = -1;
  const QImage poppler = QImage::fromData(runTool("pdftoppm", {"-r", "36", "-f", "1", "-l", "1", "-png", pdf}, &code));
  EXPECT_EQ(code, 0);
  runTool("mutool", {"draw", "-q", "-r", "36", "-o", mupdf, pdf, "1"}, &code);
  EXPECT_EQ(code, 0);
  runTool("gs",
          {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r36", "-dFirstPage=1", "-dLastPage=1",
           "-sOutputFile=" + gs, pdf},
          &code);
  EXPECT_EQ(code, 0);
  for (const auto& [reader, page] : std::vector<std::pair<const char*, QImage>>{
           {"poppler", poppler}, {"mupdf", QImage(mupdf)}, {"gs", QImage(gs)}}) {
    ASSERT_FALSE(page.isNull()) << reader;
    EXPECT_GT(redPixels(page), 300) << reader;
  }

  QTemporaryDir aside;
  const QString unpacked = aside.filePath("n");
  ASSERT_TRUE(await(unpackNote(pdf, unpacked), 30000));
  EXPECT_EQ(noteFiles(unpacked), noteFiles(working));
  EXPECT_TRUE(QFileInfo(unpacked + "/source/note.pdf").isFile());
}

}  // namespace
}  // namespace plumwick::test
