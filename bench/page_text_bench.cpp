// One typed character in a page of 5,000 characters with 50 marks and 10
// formulas: from the key to the updated layout of the text field, to its
// painted frame, and along the editor's whole road: the key event at the
// field's host widget, the controller, the journal and the autosave's timer,
// the layout and the pages area painted at zoom 2.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>

#include "app/base/app_module.h"
#include "app/base/fonts.h"
#include "app/base/frame_clock.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/note_save.h"
#include "app/editor/pages_area.h"
#include "app/editor/undo_journal.h"
#include "app/pages/page_text.h"
#include "app/pages/page_text_layer.h"
#include "app/pages/page_texts.h"
#include "app/pages/text_field.h"
#include "app/pages/text_field_host.h"
#include "app/pdf/pdf_engine.h"
#include "bench/bench_main.h"
#include "bench/no_clipboard.h"
#include "bench/text_area_rig.h"

namespace {

using namespace plumwick;

using bench::NoClipboard;

Styled samplePage() {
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
  const Styled start = samplePage();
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

// The editor's pages area on screen, 1920 by 1080 at zoom 2, the sample
// page's text focused with the caret a third down the area.
struct Road : bench::TextAreaRig {
  const Styled start = samplePage();
  int round = 0;

  Road() {
    textOf(*page).apply(start, Selection::caret(2500));
    area->texts().focus(*page);
    clock.drawFrame();  // the page grows to its measured text
    TextField& f = field();
    const QRectF caret = f.toPixels(f.caretRect());
    state->offset.ry() += area->height() / 3.0 - caret.top();
    state->viewTick.bump();
    drawn();
  }
  TextField& field() { return *area->texts().fieldOf(*page); }
  // As the field's benchmark does: the key taken back, the caret elsewhere.
  void next() {
    field().key({TextKeyEvent::Phase::down, Qt::Key_Backspace, QString(), {}});
    round = (round + 1) % 1000;
    textOf(*page).apply(start, Selection::caret(2000 + round));
    drawn();
  }
};

void TypeOneKeyThroughThePagesArea(benchmark::State& state) {
  Road r;
  // The key must reach the text and the journal and be painted, or the
  // figure means nothing.
  r.typeX();
  if (textOf(*r.page).value().text.size() != r.start.text().size() + 1 || r.state->journal.isEmpty() || !r.drawn())
    state.SkipWithError("the key did not reach the page text or the screen");
  r.next();
  int painted = 0;
  for (auto _ : state) {
    r.typeX();
    painted += r.drawn();
    state.PauseTiming();
    r.next();
    state.ResumeTiming();
  }
  if (painted != state.iterations()) state.SkipWithError("a key was not painted");
  state.counters["chars"] = double(r.start.text().size());
  state.counters["scale"] = r.state->scale;
}
BENCHMARK(TypeOneKeyThroughThePagesArea)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runIn<QApplication>(argc, argv, [] { PdfEngine::shared().shutdown(); });
}
