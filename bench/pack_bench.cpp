// Packing a 100-page note whose PDF pages carry 50 strokes of 100 points each
// (5,000 Ink annotations) into its packed note PDF, on a worker thread as
// the program does; measured against qpdf rewriting the same source PDF
// (the 100 pages before any ink) in the same run, and reported as a ratio.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

// Seconds per qpdf rewrite of the source, from the run before the pack's.
double qpdfSeconds = 0;

// qpdf reading and writing the note's source PDF, process start included.
void QpdfRewritesTheSourcePdf(benchmark::State& state) {
  QTemporaryDir dir;
  const QString in = dir.filePath("book.pdf");
  writeBytes(in, bench::blankPages(pageCount));
  qpdfSeconds = bench::timeQpdfRewrite(state, in, dir.filePath("out.pdf"));
}
BENCHMARK(QpdfRewritesTheSourcePdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void PackInkedNote100Pages(benchmark::State& state) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("note");
  makeNote(folder);
  const QString out = dir.filePath("note.pdf");
  QElapsedTimer timer;
  timer.start();
  for (auto _ : state) writeNotePdfAsync(folder, out, tools).waitForFinished();
  const double seconds = double(timer.nsecsElapsed()) / 1e9 / double(state.iterations());
  state.counters["bytes"] = double(QFileInfo(out).size());
  // The goal: at most 20 times qpdf's rewrite of the source.
  if (qpdfSeconds > 0) state.counters["x_qpdf"] = seconds / qpdfSeconds;
}
BENCHMARK(PackInkedNote100Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
