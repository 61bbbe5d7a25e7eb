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
#include "bench/bench_main.h"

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
  void typeX() { field.key({TextKeyEvent::Phase::down, Qt::Key_X, QStringLiteral("x"), {}}); }
  // Takes the keystroke back and moves on to another of many places, so the
  // edited block is never one the engine laid out before, as in real typing.
  void next() {
    field.key({TextKeyEvent::Phase::down, Qt::Key_Backspace, QString(), {}});
    round = (round + 1) % 1000;
    ctl.apply(start, Selection::caret(2000 + round));
    field.layout();
  }
  int round = 0;
};

void TypeOneCharacter(benchmark::State& state) {
  Typing t;
  for (auto _ : state) {
    t.typeX();
    benchmark::DoNotOptimize(t.field.layout()->height());
    state.PauseTiming();
    t.next();
    state.ResumeTiming();
  }
  state.counters["marks"] = double(t.start.marks().size());
  state.counters["chars"] = double(t.start.text().size());
}
BENCHMARK(TypeOneCharacter)->Unit(benchmark::kMicrosecond);

// The same keystroke through to its frame: the text painted at 2× into a
// full-HD picture showing the part of the page around the caret.
void TypeOneCharacterAndPaint(benchmark::State& state) {
  Typing t;
  QImage frame(1920, 1080, QImage::Format_RGB32);
  frame.fill(Qt::white);
  const QRectF shown(0, t.field.caretRect().top() - 200, 960, 540);
  for (auto _ : state) {
    t.typeX();
    t.field.layout();
    {
      QPainter painter(&frame);
      painter.scale(2, 2);
      painter.translate(-shown.topLeft());
      t.field.paint(painter, shown);
    }
    state.PauseTiming();
    t.next();
    state.ResumeTiming();
  }
}
BENCHMARK(TypeOneCharacterAndPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithFonts(argc, argv);
}
