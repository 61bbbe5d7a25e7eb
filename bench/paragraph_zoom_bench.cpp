// The paragraph engine where it must not grow with zoom or input: the
// 2,000-character paragraph of mixed runs and formulas painted at every zoom
// and through a full-HD frame at 8x, layout with many objects at two sizes
// 4x apart, and text box hit tests as during a drag.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "app/base/fonts.h"
#include "app/model/paragraph.h"
#include "app/model/styled_display.h"
#include "app/model/text_box_geometry.h"
#include "bench/bench_main.h"
#include "bench/sample_paragraph.h"

namespace {

using namespace plumwick;
using bench::accentTheme;
using bench::base;
using bench::sample;

void PaintAtScale(benchmark::State& state) {
  const QList<Span> spans = styledSpans(sample(), base(), accentTheme);
  const auto p = Paragraph::layout(paragraphSpec(spans, base()), 672);
  const int scale = int(state.range(0));
  QImage image(int(700 * scale), int((p->height() + 10) * scale), QImage::Format_ARGB32_Premultiplied);
  const PlaceholderPainter formulas = formulaPainter(spans);
  // Filled once: clearing a picture of up to 23 MB would dwarf the text.
  image.fill(Qt::white);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.scale(scale, scale);
    p->paint(painter, {10, 5}, {}, formulas);
  }
}
BENCHMARK(PaintAtScale)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// The same without the formulas, whose stand-in Qt draws as paths at these
// sizes: what the text itself costs.
void PaintTextAtScale(benchmark::State& state) {
  const QList<Span> spans = styledSpans(sample(), base(), accentTheme);
  const auto p = Paragraph::layout(paragraphSpec(spans, base()), 672);
  const int scale = int(state.range(0));
  QImage image(int(700 * scale), int((p->height() + 10) * scale), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.scale(scale, scale);
    p->paint(painter, {10, 5});
  }
}
BENCHMARK(PaintTextAtScale)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// A full-HD frame onto the middle of the paragraph at 8×: the cost must be
// that of what shows, not of the whole paragraph.
void PaintClippedAt8(benchmark::State& state) {
  const QList<Span> spans = styledSpans(sample(), base(), accentTheme);
  const auto p = Paragraph::layout(paragraphSpec(spans, base()), 672);
  constexpr int scale = 8;
  QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  const PlaceholderPainter formulas = formulaPainter(spans);
  const QRectF frame(0, 0, 1920.0 / scale, 1080.0 / scale);
  const QPointF origin(-200, -p->height() / 2);
  image.fill(Qt::white);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.setClipRect(QRect(0, 0, 1920, 1080));
    painter.scale(scale, scale);
    p->paint(painter, origin, {}, formulas, frame);
  }
}
BENCHMARK(PaintClippedAt8)->Unit(benchmark::kMicrosecond);

// One line per object: "see ○, " lines, each with a formula-sized box. The
// lines differ, so that no block can be shared with another.
ParagraphSpec manyObjects(int count) {
  ParagraphSpec paraSpec;
  paraSpec.base = base();
  for (int i = 0; i < count; ++i) {
    paraSpec.text += QString("see%1 ").arg(i);
    paraSpec.placeholders.append({int(paraSpec.text.size()), {30, 20, 14}, i});
    paraSpec.text += QChar(0xFFFC);
    paraSpec.text += i % 2 ? ", and\n" : ". ";
  }
  return paraSpec;
}

void LayoutObjects(benchmark::State& state) {
  const ParagraphSpec paraSpec = manyObjects(int(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(Paragraph::layout(paraSpec, 672));
    // Each round lays the whole paragraph out, as on first opening.
    state.PauseTiming();
    Paragraph::forgetSharedBlocks();
    state.ResumeTiming();
  }
}
BENCHMARK(LayoutObjects)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A hit test per mouse event on a 2,000-character box, as during a drag.
void TextBoxIndexAt(benchmark::State& state) {
  QString text;
  for (int i = 0; text.size() < 2000; ++i) text += QString(i % 9 == 1 ? "**word%1** " : "word%1 ").arg(i);
  const TextBox box(QPointF(40, 40), text, 1.55, 17);
  const textBox::Look look(accentTheme);
  double y = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(textBox::indexAt(box, QPointF(40 + y * 2.7, 40 + y), look));
    y = y > 700 ? 0 : y + 13;
  }
}
BENCHMARK(TextBoxIndexAt)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithFonts(argc, argv);
}
