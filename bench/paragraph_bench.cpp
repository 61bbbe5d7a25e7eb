// The paragraph engine on a 2,000-character paragraph of mixed runs and
// formulas: build and layout, re-layout, caret, hit test, boxes and paint.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "app/base/fonts.h"
#include "app/formula/formula_elements.h"
#include "app/model/paragraph.h"
#include "app/model/styled_display.h"
#include "bench/bench_main.h"
#include "bench/sample_paragraph.h"

namespace {

using namespace plumwick;
using bench::accentTheme;
using bench::base;
using bench::sample;

// With no look given this falls back to a default FormulaLook, the same as lookOf(0), so
// LayoutOnly differs from BuildAndLayout/0 only by the spans and spec it builds before the loop.
ParagraphSpec layoutInputOf(const Styled& s, const FormulaLook& look = {}) {
  return paragraphSpec(styledSpans(s, base(), accentTheme), base(), look);
}

// Argument 0: formulas measured as code text (the measure without the maths
// engine); 1: the real formula look.
FormulaLook lookOf(int real) {
  return real ? formulaLook() : FormulaLook{};
}

void BuildAndLayout(benchmark::State& state) {
  const Styled s = sample();
  const FormulaLook look = lookOf(int(state.range(0)));
  // Each round lays out from scratch, not from the blocks the last one kept.
  for (auto _ : state) {
    Paragraph::forgetSharedBlocks();
    // The spec is rebuilt inside the timed call, so styling the spans counts along with the
    // layout.
    benchmark::DoNotOptimize(Paragraph::layout(layoutInputOf(s, look), 672));
  }
  state.SetLabel(QString("%1 chars, %2")
                     .arg(s.text().size())
                     .arg(state.range(0) ? "real formulas" : "code measure")
                     .toStdString());
}
BENCHMARK(BuildAndLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void LayoutOnly(benchmark::State& state) {
  const ParagraphSpec paraSpec = layoutInputOf(sample());
  for (auto _ : state) {
    Paragraph::forgetSharedBlocks();
    benchmark::DoNotOptimize(Paragraph::layout(paraSpec, 672));
  }
}
BENCHMARK(LayoutOnly)->Unit(benchmark::kMicrosecond);

void RelayoutAtNewWidth(benchmark::State& state) {
  const ParagraphSpec paraSpec = layoutInputOf(sample());
  double width = 500;
  for (auto _ : state) {
    Paragraph::forgetSharedBlocks();
    benchmark::DoNotOptimize(Paragraph::layout(paraSpec, width));
    // Swaps between 500 and 640, so no two rounds in a row share a width. The exact comparison
    // holds because width is only ever assigned these two whole numbers.
    width = width == 500 ? 640 : 500;
  }
}
BENCHMARK(RelayoutAtNewWidth)->Unit(benchmark::kMicrosecond);

void Caret(benchmark::State& state) {
  const auto p = Paragraph::layout(layoutInputOf(sample()), 672);
  int o = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p->caretRect({o}));
    // The step scatters the carets over the paragraph, and the modulo keeps the offset below the
    // text's length: with 2,000 characters, 1998 is followed by 35. The text must not be empty, or
    // the modulo divides by zero.
    o = (o + 37) % int(p->paraSpec().text.size());
  }
}
BENCHMARK(Caret);

void HitTest(benchmark::State& state) {
  const auto p = Paragraph::layout(layoutInputOf(sample()), 672);
  double y = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p->positionAt({y * 2.7, y}));
    // The probes run down a slant and start over only after one has landed below the paragraph.
    // From y = 260 on, x is 702 or more, past the 672 layout width, so points outside the lines
    // are timed too.
    y = y > p->height() ? 0 : y + 13;
  }
}
BENCHMARK(HitTest);

void BoxesOf150(benchmark::State& state) {
  const auto p = Paragraph::layout(layoutInputOf(sample()), 672);
  for (auto _ : state) benchmark::DoNotOptimize(p->boxes(800, 950));
}
BENCHMARK(BoxesOf150)->Unit(benchmark::kMicrosecond);

void Paint(benchmark::State& state) {
  const QList<Span> spans = styledSpans(sample(), base(), accentTheme);
  const FormulaLook look = lookOf(int(state.range(1)));
  const auto p = Paragraph::layout(paragraphSpec(spans, base(), look), 672);
  const int scale = int(state.range(0));
  // The 10 extra units of height leave 5 above and 5 below the text, matching the paint origin; at
  // scale 3 the picture is 2,100 pixels wide.
  QImage image(int(700 * scale), int((p->height() + 10) * scale), QImage::Format_ARGB32_Premultiplied);
  // Takes the same spans and look as the layout, so formulas are drawn with the look they were
  // measured with.
  const PlaceholderPainter formulas = formulaPainter(spans, look);
  for (auto _ : state) {
    // Clearing is part of the timed round, so its share grows with the square of the scale.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    p->paint(painter, {10, 5}, {}, formulas);
  }
}
// Each pair is the scale, then the formula look as lookOf takes it.
BENCHMARK(Paint)->Args({1, 0})->Args({3, 0})->Args({1, 1})->Args({3, 1})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithFonts(argc, argv);
}
