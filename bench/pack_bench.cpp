// Packing a 100-page note whose PDF pages carry 50 strokes of 100 points each
// (5,000 Ink annotations) into its packed note PDF, on a worker thread as
// the program does; beside qpdf rewriting the packed PDF in the same run.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <stdexcept>

#include "app/base/json_text.h"
#include "app/base/pool_run.h"
#include "app/container/note_pack.h"
#include "app/container/pack_tools.h"
#include "app/model/note_files.h"
#include "bench/pdf_bench_helpers.h"

namespace {

using namespace plumwick;

constexpr int pageCount = 100;

Doc inkedPage() {
  QList<Stroke> strokes;
  for (int k = 0; k < 50; ++k) {
    Stroke s(k % 5 == 0 ? 0x66FFD400 : 0xFF1D4ED8);
    for (int i = 0; i < 100; ++i) {
      s.points.append(QPointF(40 + 6.4 * i, 30 + 19 * k + 6 * std::sin(i * 0.3)));
      s.widths.append(2 + std::fmod(i * 0.37, 1.5));
    }
    strokes.append(s);
  }
  return Doc(strokes, {});
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) throw std::runtime_error("write failed");
}

// The note folder: one PDF page entry per source page, each with its ink.
void makeNote(const QString& folder) {
  writeBytes(folder + "/source/book.pdf", bench::blankPages(pageCount));
  Manifest manifest;
  manifest.title = "Ink";
  const Doc doc = inkedPage();
  for (int p = 0; p < pageCount; ++p) {
    PageEntry entry = PageEntry::pdf("source/book.pdf", p);
    manifest.pages.push_back(entry);
    NoteFiles(folder, entry, false).saveNow(doc);
  }
  manifest.writeNow(folder);
}

const textBox::Look& look() {
  static const textBox::Look l{MdTheme(0xFF4F7CF7)};
  return l;
}

const PackTools tools{&look(), renderedFormulaPng(), QStringLiteral(PLUMWICK_DATA_DIR "/fonts")};

void PackInkedNote100Pages(benchmark::State& state) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("note");
  makeNote(folder);
  const QString out = dir.filePath("note.pdf");
  for (auto _ : state) writeNotePdfAsync(folder, out, tools).waitForFinished();
  state.counters["bytes"] = double(QFileInfo(out).size());
}
BENCHMARK(PackInkedNote100Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// qpdf reading and writing the packed PDF, process start included.
void QpdfRewritesThePackedPdf(benchmark::State& state) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("note");
  makeNote(folder);
  const QString in = dir.filePath("note.pdf");
  writeNotePdfAsync(folder, in, tools).waitForFinished();
  bench::timeQpdfRewrite(state, in, dir.filePath("out.pdf"));
}
BENCHMARK(QpdfRewritesThePackedPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
