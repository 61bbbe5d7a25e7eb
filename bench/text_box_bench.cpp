// A text box of 2,000 characters with 30 marks and 4 formulas on a page of
// the editor's pages area, 1920 by 1080 at zoom 2: opening it with a tap
// (finding it, loading its Markdown into the box's text, laying out and
// painting the editor) and one typed key in it (the key event at the host,
// the controller, the box's history, the layout and the painted frame). The
// anchors: the same text laid out once from nothing, and the area painted
// whole, which an opening needs besides.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include "app/base/app_module.h"
#include "app/base/frame_clock.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/note_save.h"
#include "app/editor/pages_area.h"
#include "app/editor/undo_journal.h"
#include "app/formula/formula_elements.h"
#include "app/model/markdown.h"
#include "app/model/text_box_geometry.h"
#include "app/pages/page_text_layer.h"
#include "app/pages/page_texts.h"
#include "app/pages/text_box_tool.h"
#include "app/pages/text_field.h"
#include "app/pages/text_field_host.h"
#include "app/pdf/pdf_engine.h"
#include "bench/bench_main.h"
#include "bench/text_area_rig.h"

namespace {

using namespace plumwick;

// Words in paragraphs, every thirteenth bold or italic, a formula now and then.
QString sampleBox() {
  QString md;
  int i = 0, marks = 0, formulas = 0;
  while (md.size() < 2000) {
    QString word = QString("word%1").arg(i);
    if (marks < 30 && i % 13 == 3) {
      word = (marks % 2 ? "**" : "*") + word + (marks % 2 ? "**" : "*");
      ++marks;
    }
    if (formulas < 4 && i % 70 == 9) {
      word += QString(" $x^%1+1$").arg(i);
      ++formulas;
    }
    md += word + (i % 60 == 59 ? "\n\n" : " ");
    ++i;
  }
  return md;
}

// The box lies on a note page; the view shows its top a third down the area.
struct Boxed : bench::TextAreaRig {
  const TextBox box;
  QPointF tap;  // a page point inside the box, in its third line

  Boxed() : Boxed(TextBox{QPointF(60, 300), sampleBox(), TextBox::defaultLineHeight, 17, std::nullopt, 560.0}) {}
  explicit Boxed(const TextBox& b)
      : TextAreaRig([&b](Pg& p) { p.history = {std::make_shared<const Doc>(QList<Stroke>{}, QList<TextBox>{b})}; }),
        box(b) {
    clock.drawFrame();
    state->offset.ry() += area->height() / 3.0 - state->view().map(QPointF(0, page->top + box.at().y())).y();
    state->viewTick.bump();
    tap = box.at() + QPointF(200, 4 + 2.5 * 17 * TextBox::defaultLineHeight);
    drawn();
  }
  TextBoxTool& tool() { return *state->boxTool; }
};

void LayOutTheBoxTextOnce(benchmark::State& state) {
  const QString md = sampleBox();
  const TextStyle style = textBox::style(17, TextBox::defaultLineHeight);
  const MdTheme theme(0xFF4F7CF7);
  for (auto _ : state) {
    Paragraph::forgetSharedBlocks();
    const QList<Span> spans = markdownSpans(md, style, theme);
    benchmark::DoNotOptimize(Paragraph::layout(paragraphSpec(spans, style, formulaLook()), 560)->height());
  }
  state.counters["chars"] = double(md.size());
}
BENCHMARK(LayOutTheBoxTextOnce)->Unit(benchmark::kMicrosecond);

// The other anchor: the whole area painted with the box closed, which every
// opening also costs (it changes what the page layers show).
void PaintTheAreaWithTheBoxClosed(benchmark::State& state) {
  Boxed b;
  int painted = 0;
  for (auto _ : state) {
    b.area->update();
    painted += b.drawn();
  }
  if (painted != state.iterations()) state.SkipWithError("the area was not painted");
}
BENCHMARK(PaintTheAreaWithTheBoxClosed)->Unit(benchmark::kMicrosecond);

void OpenABoxOf2000Characters(benchmark::State& state) {
  Boxed b;
  int painted = 0;
  for (auto _ : state) {
    if (!b.tool().openAt(b.tap)) state.SkipWithError("no box opened");
    painted += b.drawn();
    state.PauseTiming();
    b.tool().finishEdit();
    b.drawn();
    // The next opening lays its text out from nothing, as the first of a session does.
    Paragraph::forgetSharedBlocks();
    state.ResumeTiming();
  }
  if (painted != state.iterations()) state.SkipWithError("an opening was not painted");
  if (!b.state->journal.isEmpty()) state.SkipWithError("opening and closing the box made a step");
  state.counters["chars"] = double(boxTextOf(*b.state).value().text.size());
}
BENCHMARK(OpenABoxOf2000Characters)->Unit(benchmark::kMicrosecond);

void TypeOneKeyInABoxOf2000Characters(benchmark::State& state) {
  Boxed b;
  b.tool().openAt(b.tap);
  b.drawn();
  PageText& text = boxTextOf(*b.state);
  const qsizetype before = text.value().text.size();
  b.typeX();
  if (text.value().text.size() != before + 1 || !b.drawn()) state.SkipWithError("the key did not reach the box");
  int painted = 0;
  for (auto _ : state) {
    b.typeX();
    painted += b.drawn();
    state.PauseTiming();
    b.tool().field().key({TextKeyEvent::Phase::down, Qt::Key_Backspace, QString(), {}});
    b.drawn();
    state.ResumeTiming();
  }
  if (painted != state.iterations()) state.SkipWithError("a key was not painted");
  state.counters["chars"] = double(before);
  state.counters["history"] = double(b.tool().history().size());
}
BENCHMARK(TypeOneKeyInABoxOf2000Characters)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runIn<QApplication>(argc, argv, [] { PdfEngine::shared().shutdown(); });
}
