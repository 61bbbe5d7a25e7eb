// The text paths that once grew with the square of their input, each at two
// sizes four times apart: a linear path takes about four times as long at the
// larger size.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "app/model/markdown.h"
#include "app/model/styled.h"
#include "app/model/styled_display.h"

namespace {

using namespace plumwick;

// Many lines, each with a bold and an italic word.
Styled manyLines(int lines) {
  QString text;
  QList<Mark> marks;
  for (int i = 0; i < lines; ++i) {
    const int s = int(text.size());
    text += QStringLiteral("line %1 has words\n").arg(i);
    marks.append(Mark(Kind::bold, s, s + 4));
    marks.append(Mark(Kind::italic, s + 5, s + 7));
  }
  return Styled(text, normalize(text, marks));
}

// One long line with many marks.
Styled oneLongLine(int words) {
  QString text;
  QList<Mark> marks;
  for (int i = 0; i < words; ++i) {
    const int s = int(text.size());
    text += QStringLiteral("word%1 ").arg(i);
    // Kinds rotate so that no two neighbouring marks are alike; each covers "word" and leaves the
    // digits and the space unmarked.
    marks.append(Mark(i % 3 == 0 ? Kind::bold : i % 3 == 1 ? Kind::italic : Kind::code, s, s + 4));
  }
  return Styled(text, normalize(text, marks));
}

// The text, base style and theme are built before the loop, so only styledSpans is timed.
void StyledSpansPerLine(benchmark::State& state) {
  const Styled styled = manyLines(int(state.range(0)));
  TextStyle base;
  base.size = 17;
  const MdTheme theme(0xFF4F7CF7);
  for (auto _ : state) benchmark::DoNotOptimize(styledSpans(styled, base, theme));
}
BENCHMARK(StyledSpansPerLine)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void WriteOneLongLine(benchmark::State& state) {
  const Styled styled = oneLongLine(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(toMarkdown(styled));
}
BENCHMARK(WriteOneLongLine)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// Nothing is ever closed, so open tags pile up: 2000 rounds leave 4 x 2000 plus 2 x 500, or 9000,
// and 8000 rounds leave 36000.
void ReadUnclosedTags(benchmark::State& state) {
  QString stored;
  const int count = int(state.range(0));
  for (int i = 0; i < count; ++i) {
    stored += QStringLiteral("<b>x <i>y <s>z <code>w ");
    if (i % 4 == 0) stored += QStringLiteral("<mark style=\"background:#FF0000\">v <span style=\"color:#00FF00\">u ");
  }
  for (auto _ : state) benchmark::DoNotOptimize(parseMarkdown(stored));
}
BENCHMARK(ReadUnclosedTags)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void NormalizeDistinctValues(benchmark::State& state) {
  QString text;
  QList<Mark> marks;
  for (int i = 0; i < state.range(0); ++i) {
    const int s = int(text.size());
    text += QStringLiteral("go there ");
    // Every link has its own address, and the space after "there" keeps it apart from the next
    // one.
    marks.append(Mark(Kind::link, s, s + 8, QStringLiteral("https://x.org/%1").arg(i)));
    // The highlight lies inside the link; i is at most 7999, so it changes only the low colour
    // bits and the top byte stays FF.
    marks.append(Mark(Kind::highlight, s, s + 2, std::int64_t(0xFF000000 + i)));
  }
  for (auto _ : state) benchmark::DoNotOptimize(normalize(text, marks));
}
BENCHMARK(NormalizeDistinctValues)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, which picks its platform plugin when constructed;
  // this one needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
