// The paragraph engine on a 2,000-character paragraph of mixed runs and
// formulas: build and layout, re-layout, caret, hit test, boxes and paint.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "app/base/fonts.h"
#include "app/model/paragraph.h"
#include "app/model/styled_display.h"

namespace {

using namespace plumwick;

TextStyle base() {
  TextStyle s;
  s.families = {"Nunito"};
  s.size = 17;
  s.height = 1.55;
  s.color = 0xFF111111;
  return s;
}

// About 2,000 characters: words, bold and italic runs, a link and formulas.
Styled sample() {
  QString text;
  QList<Mark> marks;
  int i = 0;
  while (text.size() < 2000) {
    const int s = int(text.size());
    text += QString("word%1 ").arg(i);
    if (i % 9 == 1) marks.append(Mark(Kind::bold, s, s + 4));
    if (i % 11 == 2) marks.append(Mark(Kind::italic, s, s + 5));
    if (i % 37 == 5) marks.append(Mark(Kind::link, s, s + 5, QString("https://x.org")));
    if (i % 29 == 7) {
      marks.append(Mark(Kind::formula, int(text.size()), int(text.size()) + 1, QString("x^%1").arg(i)));
      text += QChar(0xFFFC);
      text += ", ";
    }
    ++i;
  }
  return Styled(text, normalize(text, marks));
}

// The design kit's primary colour, as the program passes it.
const MdTheme accentTheme(0xFF4F7CF7);

ParagraphSpec specOf(const Styled& s) {
  return paragraphSpec(styledSpans(s, base(), accentTheme), base());
}

void BuildAndLayout(benchmark::State& state) {
  const Styled s = sample();
  for (auto _ : state) benchmark::DoNotOptimize(Paragraph::layout(specOf(s), 672));
  state.SetLabel(QString("%1 chars").arg(s.text().size()).toStdString());
}
BENCHMARK(BuildAndLayout)->Unit(benchmark::kMicrosecond);

void LayoutOnly(benchmark::State& state) {
  const ParagraphSpec paraSpec = specOf(sample());
  for (auto _ : state) benchmark::DoNotOptimize(Paragraph::layout(paraSpec, 672));
}
BENCHMARK(LayoutOnly)->Unit(benchmark::kMicrosecond);

void RelayoutAtNewWidth(benchmark::State& state) {
  const ParagraphSpec paraSpec = specOf(sample());
  double width = 500;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Paragraph::layout(paraSpec, width));
    width = width == 500 ? 640 : 500;
  }
}
BENCHMARK(RelayoutAtNewWidth)->Unit(benchmark::kMicrosecond);

void Caret(benchmark::State& state) {
  const auto p = Paragraph::layout(specOf(sample()), 672);
  int o = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p->caretRect({o}));
    o = (o + 37) % int(p->paraSpec().text.size());
  }
}
BENCHMARK(Caret);

void HitTest(benchmark::State& state) {
  const auto p = Paragraph::layout(specOf(sample()), 672);
  double y = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p->positionAt({y * 2.7, y}));
    y = y > p->height() ? 0 : y + 13;
  }
}
BENCHMARK(HitTest);

void BoxesOf150(benchmark::State& state) {
  const auto p = Paragraph::layout(specOf(sample()), 672);
  for (auto _ : state) benchmark::DoNotOptimize(p->boxes(800, 950));
}
BENCHMARK(BoxesOf150)->Unit(benchmark::kMicrosecond);

void Paint(benchmark::State& state) {
  const QList<Span> spans = styledSpans(sample(), base(), accentTheme);
  const auto p = Paragraph::layout(paragraphSpec(spans, base()), 672);
  const int scale = int(state.range(0));
  QImage image(int(700 * scale), int((p->height() + 10) * scale), QImage::Format_ARGB32_Premultiplied);
  const PlaceholderPainter formulas = formulaPainter(spans);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    p->paint(painter, {10, 5}, {}, formulas);
  }
}
BENCHMARK(Paint)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  registerAppFonts(QString(PLUMWICK_DATA_DIR) + "/fonts");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
