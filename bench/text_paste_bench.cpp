// Pasting a long text into a page: plain text from another program, in which
// every "$x^2$" stays as typed, and the same text copied here, whose
// formulas come back as formulas. Each run pastes into an empty page text
// and lays the field out once, as the next frame would. The 25,000
// character runs beside the 100,000 character ones show the cost grows in
// step with the text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMimeData>

#include "app/base/frame_clock.h"
#include "app/model/formatting.h"
#include "app/pages/page_text.h"
#include "app/pages/text_clipboard.h"
#include "app/pages/text_field.h"
#include "app/pages/text_tools.h"
#include "bench/bench_main.h"
#include "bench/no_clipboard.h"

namespace {

using namespace plumwick;

using bench::NoClipboard;

// `chars` characters in blocks of 100, each with one "$x^2$" at its end and
// line breaks between its words.
QString plainText(int chars) {
  QString text;
  text.reserve(chars);
  for (int block = 0; block < chars / 100; ++block) {
    QString words;
    for (int i = 0; words.size() < 94; ++i) words += QString(i % 5 == 4 ? "w%1%2\n" : "w%1%2 ").arg(block % 97).arg(i);
    text += words.left(93) + ' ' + "$x^2$ ";
  }
  return text;
}

// The same text as a copy made here: each "$x^2$" a formula.
Styled copiedText(const QString& plain) {
  QString text;
  QList<Mark> marks;
  const QStringList pieces = plain.split("$x^2$");
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    text += pieces[i];
    if (i + 1 == pieces.size()) break;
    marks.append(Mark(Kind::formula, int(text.size()), int(text.size()) + 1, QString("x^{2}")));
    text += QChar(formulaChar);
  }
  return Styled(text, normalize(text, marks));
}

struct Page {
  PageText ctl{0};
  NoClipboard clipboard;
  ManualFrameClock clock;
  TextField field{ctl, clock, clipboard};
  Page() {
    ctl.setFocused(true);
    ctl.apply(Styled(), Selection::caret(0));
  }
};

void paste(benchmark::State& state, bool ours) {
  const QString plain = plainText(int(state.range(0)));
  const Styled styled = copiedText(plain);
  QMimeData data;
  if (ours) {
    data.setText(copyPart(styled, 0, int(styled.text().size())).plain);
    data.setData(styledTextMime, mimeOf(styled, plain)->data(styledTextMime));
  } else {
    data.setText(plain);
  }
  int formulas = 0;
  for (const Mark& m : styled.marks()) formulas += m.kind == Kind::formula;
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_unique<Page>();
    state.ResumeTiming();
    pasteInto(page->ctl, page->field, readClip(&data));
    benchmark::DoNotOptimize(page->field.layout()->height());
    state.PauseTiming();
    page.reset();
    state.ResumeTiming();
  }
  state.counters["chars"] = double(plain.size());
  state.counters["formulas"] = formulas;
}

void BM_PastePlainText(benchmark::State& state) {
  paste(state, false);
}
void BM_PasteOwnCopyWithFormulas(benchmark::State& state) {
  paste(state, true);
}

BENCHMARK(BM_PastePlainText)->Arg(25'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteOwnCopyWithFormulas)->Arg(25'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return plumwick::bench::runIn<QApplication>(argc, argv, [] {});
}
