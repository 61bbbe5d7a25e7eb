// The maths engine on inline formulas at 18 px: parse and layout, and paint
// (pixel ratio 1 and 2), per formula.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "app/base/app_module.h"
#include "app/formula/formula_elements.h"
#include "app/formula/math_paint.h"

namespace {

using namespace plumwick;

const char* const kFormulas[] = {
    "v=\\frac{\\Delta s}{\\Delta t}=3\\,\\pu{m/s}",
    "x_{1}^{2}+y^{2}=r^{2}",
    "2\\,\\ce{H2O}\\xrightarrow{\\text{heat}}2\\,\\ce{H2}+\\ce{O2}",
    "\\ce{SO4^{2-}}+\\ce{Ba^{2+}}\\longrightarrow\\ce{BaSO4}\\downarrow",
    "\\sum_{i=1}^{n}i=\\frac{n(n+1)}{2}",
};

void Layout(benchmark::State& state) {
  const QString latex = kFormulas[state.range(0)];
  const MathFonts& fonts = MathFonts::shared();
  for (auto _ : state) benchmark::DoNotOptimize(layoutMath(latex, {}, fonts));
}
BENCHMARK(Layout)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void Paint(benchmark::State& state) {
  const MathLayout layout = layoutMath(QString(kFormulas[state.range(0)]), {}, MathFonts::shared());
  const double dpr = double(state.range(1));
  // Just large enough, so clearing it costs little beside the painting.
  QImage image(int(std::ceil((layout.width * 18 + 8) * dpr)), int(40 * dpr), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  for (auto _ : state) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintMath(painter, layout, {4, 28}, 18, 0xFF111111, dpr);
  }
}
BENCHMARK(Paint)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2}})->Unit(benchmark::kMicrosecond);

// What the text layout asks per formula: read, written in editing form, laid
// out and tied back to the tree.
void InlineDimensions(benchmark::State& state) {
  const QString latex = kFormulas[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(InlineFormula::dimensions(latex, 19.04));
}
BENCHMARK(InlineDimensions)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The export's picture at four times the size, PNG encoding included.
void Picture(benchmark::State& state) {
  const QString latex = kFormulas[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(formulaPng(latex, 19.04, 0xFF111111).result());
}
BENCHMARK(Picture)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  setModuleDataDir(PLUMWICK_DATA_DIR);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
