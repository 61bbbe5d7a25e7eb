// One typed character in a page of 5,000 characters with 50 marks and 10
// formulas, from the key to the updated layout of the text field.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "app/base/fonts.h"
#include "app/base/frame_clock.h"
#include "app/pages/page_text.h"
#include "app/pages/text_field.h"

namespace {

using namespace plumwick;

class NoClipboard : public FormulaClipboard {
 public:
  void setText(const QString&) override {}
  void readText(std::function<void(std::optional<QString>)> done) override { done(std::nullopt); }
};

Styled page() {
  QString text;
  QList<Mark> marks;
  int i = 0, styles = 0, formulas = 0;
  while (text.size() < 5000) {
    const int s = int(text.size());
    text += QString("word%1 ").arg(i);
    if (styles < 40 && i % 13 == 3) {
      marks.append(Mark(i % 2 ? Kind::bold : Kind::italic, s, s + 4));
      ++styles;
    }
    if (formulas < 10 && i % 60 == 9) {
      marks.append(Mark(Kind::formula, int(text.size()), int(text.size()) + 1, QString("x^%1+1").arg(i)));
      text += QChar(formulaChar);
      text += ' ';
      ++formulas;
    }
    if (i % 90 == 89) text += '\n';
    ++i;
  }
  return Styled(text, normalize(text, marks));
}

// A focused page text field over the sample page, laid out, caret mid-page.
struct Typing {
  ManualFrameClock clock;
  NoClipboard clipboard;
  PageText ctl{16};
  TextField field{ctl, clock, clipboard};
  const Styled start = page();
  Typing() {
    TextStyle style;
    style.families = {"Nunito"};
    style.size = 17;
    style.height = 1.55;
    style.color = 0xFF111111;
    field.setStyle(style);
    field.setWidth(672);
    field.setFocused(true);
    ctl.apply(start, Selection::caret(2500));
    field.layout();
  }
};

void TypeOneCharacter(benchmark::State& state) {
  Typing t;
  PageText& ctl = t.ctl;
  TextField& field = t.field;
  const Styled& start = t.start;
  const TextKeyEvent x{TextKeyEvent::Phase::down, Qt::Key_X, QStringLiteral("x"), {}};
  const TextKeyEvent back{TextKeyEvent::Phase::down, Qt::Key_Backspace, QString(), {}};
  // Each round types at another of many places, so the edited block is never
  // one the engine laid out before, as in real typing.
  int round = 0;
  for (auto _ : state) {
    field.key(x);
    benchmark::DoNotOptimize(field.layout()->height());
    state.PauseTiming();
    field.key(back);
    round = (round + 1) % 1000;
    ctl.apply(start, Selection::caret(2000 + round));
    field.layout();
    state.ResumeTiming();
  }
  state.counters["marks"] = double(start.marks().size());
  state.counters["chars"] = double(start.text().size());
}
BENCHMARK(TypeOneCharacter)->Unit(benchmark::kMicrosecond);

// The same keystroke through to its frame: the text painted at 2× into a
// full-HD picture showing the part of the page around the caret.
void TypeOneCharacterAndPaint(benchmark::State& state) {
  Typing t;
  PageText& ctl = t.ctl;
  TextField& field = t.field;
  const Styled& start = t.start;
  QImage frame(1920, 1080, QImage::Format_RGB32);
  frame.fill(Qt::white);
  const QRectF shown(0, field.caretRect().top() - 200, 960, 540);
  const TextKeyEvent x{TextKeyEvent::Phase::down, Qt::Key_X, QStringLiteral("x"), {}};
  const TextKeyEvent back{TextKeyEvent::Phase::down, Qt::Key_Backspace, QString(), {}};
  int round = 0;
  for (auto _ : state) {
    field.key(x);
    field.layout();
    {
      QPainter painter(&frame);
      painter.scale(2, 2);
      painter.translate(-shown.topLeft());
      field.paint(painter, shown);
    }
    state.PauseTiming();
    field.key(back);
    round = (round + 1) % 1000;
    ctl.apply(start, Selection::caret(2000 + round));
    field.layout();
    state.ResumeTiming();
  }
}
BENCHMARK(TypeOneCharacterAndPaint)->Unit(benchmark::kMicrosecond);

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
