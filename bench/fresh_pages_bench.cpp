// Drawing 100 fresh pages, each with 50 strokes of 100 points and a paragraph
// of text, into one PDF; beside qpdf rewriting that 100-page PDF in the same
// run (the floor for writing a PDF of that size).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "app/base/fonts.h"
#include "app/container/fresh_pages.h"
#include "app/pdf/pdf_engine.h"
#include "bench/bench_main.h"
#include "bench/pdf_bench_helpers.h"

namespace {

using namespace plumwick;

constexpr int pageCount = 100;

const textBox::Look& look() {
  static const textBox::Look plain{MdTheme(0xFF2563EB)};
  return plain;
}

// Every page's ink differs a little, so no page is a copy of another.
Doc inkedPage(int page) {
  QList<Stroke> strokes;
  for (int k = 0; k < 50; ++k) {
    Stroke s(k % 5 == 0 ? 0x66FFD400 : 0xFF1D4ED8);
    for (int i = 0; i < 100; ++i) {
      s.points.append(QPointF(40 + 6.4 * i, 200 + 14 * k + 6 * std::sin(i * 0.3 + page)));
      s.widths.append(2 + std::fmod(i * 0.37 + page, 1.5));
    }
    strokes.append(s);
  }
  return Doc(strokes, {});
}

std::vector<FreshPart> parts() {
  const QString text =
      "A paragraph of **note text** with *a few styles*, some `code` and enough words to wrap over several lines "
      "of the page, as a pupil writes it during a lesson about rivers, their sources and the sea they reach.";
  std::vector<FreshPart> out;
  for (int p = 0; p < pageCount; ++p) out.push_back({text, inkedPage(p)});
  return out;
}

FreshSources sources() {
  FreshSources out;
  out.fontFolder = QString(PLUMWICK_DATA_DIR) + "/fonts";
  out.read = [](const QString&) { return std::optional<QByteArray>(); };
  return out;
}

void Draw100FreshPages(benchmark::State& state) {
  const std::vector<FreshPart> input = parts();
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QByteArray out = exportPdfPages(PdfEngine::shared(), input, sources(), look()).result();
    bytes = out.size();
    benchmark::DoNotOptimize(out.constData());
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(Draw100FreshPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The layout and the page description alone, without the writer.
void Lay100FreshPagesOut(benchmark::State& state) {
  const std::vector<FreshPart> input = parts();
  for (auto _ : state) {
    const FreshPdfRequest request = fresh::requestFor(input, sources(), look());
    benchmark::DoNotOptimize(request.pages.data());
  }
}
BENCHMARK(Lay100FreshPagesOut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// qpdf reading and writing the drawn PDF, process start included.
void QpdfRewritesTheDrawnPdf(benchmark::State& state) {
  QTemporaryDir dir;
  const QString in = dir.filePath("fresh.pdf");
  QFile file(in);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(exportPdfPages(PdfEngine::shared(), parts(), sources(), look()).result()) < 0) {
    state.SkipWithError("could not write the drawn PDF");
    return;
  }
  file.close();
  bench::timeQpdfRewrite(state, in, dir.filePath("out.pdf"));
}
BENCHMARK(QpdfRewritesTheDrawnPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithFonts(argc, argv, [] { PdfEngine::shared().shutdown(); });
}
