// Writing a note's ink onto PDF pages: 50 strokes of 100 points on each of
// 100 A4 pages (5,000 Ink annotations) through the engine's batches, saved to
// bytes; beside qpdf rewriting the annotated PDF in the same run.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "app/container/page_annotations.h"
#include "app/pdf/pdf_engine.h"
#include "bench/pdf_bench_helpers.h"

namespace {

using namespace plumwick;

constexpr int pageCount = 100;

// 50 wavy strokes of 100 points with varying widths, the same on every page.
std::vector<PageContent> inkedPages() {
  QList<Stroke> strokes;
  for (int k = 0; k < 50; ++k) {
    Stroke s(k % 5 == 0 ? 0x66FFD400 : 0xFF1D4ED8);
    for (int i = 0; i < 100; ++i) {
      s.points.append(QPointF(40 + 6.4 * i, 30 + 19 * k + 6 * std::sin(i * 0.3)));
      s.widths.append(2 + std::fmod(i * 0.37, 1.5));
    }
    strokes.append(s);
  }
  const Doc doc(strokes, {});
  std::vector<PageContent> pages;
  for (int p = 0; p < pageCount; ++p) pages.push_back({p, doc});
  return pages;
}

QByteArray writeAndSave(const QByteArray& pdf, const std::vector<PageContent>& pages, double* writeMs = nullptr) {
  PdfEngine& engine = PdfEngine::shared();
  const PdfHandle h = engine.openMemory(pdf).result();
  QElapsedTimer timer;
  timer.start();
  writeInkAndHighlights(h, pages);
  if (writeMs) *writeMs = double(timer.nsecsElapsed()) / 1e6;
  const QByteArray out = engine.saveToBytes(h).result();
  engine.close(h).waitForFinished();
  return out;
}

void WriteInk5000StrokesAndSave(benchmark::State& state) {
  const QByteArray pdf = bench::blankPages(pageCount);
  const std::vector<PageContent> pages = inkedPages();
  qsizetype bytes = 0;
  double writing = 0;
  for (auto _ : state) {
    double ms = 0;
    const QByteArray out = writeAndSave(pdf, pages, &ms);
    writing += ms;
    bytes = out.size();
    benchmark::DoNotOptimize(out.constData());
  }
  state.counters["bytes"] = double(bytes);
  // The batches alone, without the save.
  state.counters["writeMs"] = writing / double(state.iterations());
}
BENCHMARK(WriteInk5000StrokesAndSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// qpdf reading and writing the annotated PDF, process start included.
void QpdfRewritesTheAnnotatedPdf(benchmark::State& state) {
  QTemporaryDir dir;
  const QString in = dir.filePath("inked.pdf");
  QFile file(in);
  if (!file.open(QIODevice::WriteOnly) || file.write(writeAndSave(bench::blankPages(pageCount), inkedPages())) < 0) {
    state.SkipWithError("could not write the annotated PDF");
    return;
  }
  file.close();
  bench::timeQpdfRewrite(state, in, dir.filePath("out.pdf"));
}
BENCHMARK(QpdfRewritesTheAnnotatedPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
