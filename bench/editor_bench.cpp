// Cost of a view change and of laying out a long note: the editor runs both on
// every scroll event, so on a 500-page note they must stay far below 1 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/base/app_module.h"
#include "app/base/frame_clock.h"
#include "app/editor/ink_page_state.h"
#include "app/pdf/pdf_engine.h"

using namespace plumwick;

namespace {

constexpr int pageCount = 500;

// One 200-point stroke, one width per point. The x value wraps within 40 to 739 and y runs from 60
// to about 677; `i` shifts x, so with i = 0 point 100 lands at x = 40, with i = 1 at 41.
DocRef inkDoc(int i) {
  Stroke s(0xFF111111);
  for (int k = 0; k < 200; ++k) s.points << QPointF(40 + (k * 7 + i) % 700, 60 + k * 3.1);
  s.widths = QList<double>(s.points.size(), 2.0);
  return std::make_shared<const Doc>(QList<Stroke>{s}, QList<TextBox>{});
}

// A note of text pages with ink, every third a PDF page, some with side pages.
struct Note {
  // Members are destroyed in reverse order, so the clock and flags handed to the state outlive it.
  ManualFrameClock clock;
  Lab flags;
  std::unique_ptr<InkPageState> state;

  explicit Note(bool sheet) {
    flags.set("sheet", sheet);
    InkPageState::Hooks hooks;
    hooks.animationsOff = [] { return false; };
    state = std::make_unique<InkPageState>(InkPage{}, clock, PdfEngine::shared(), flags, hooks);
    state->start();
    QList<PgRef> pages;
    for (int i = 0; i < pageCount; ++i) {
      auto p = std::make_shared<Pg>(i % 3 == 2 ? PageEntry::pdf("source/a.pdf", i) : PageEntry::flow());
      if (p->isPdf()) {
        p->fixedH = 1018.08;
        // 30 is a multiple of 3, so this picks every tenth PDF page: 2, 32, 62 and so on to 482.
        if (i % 30 == 2) {
          p->side = std::make_shared<Pg>(PageEntry::sideOf(p->entry->id));
          // The page owns its side page; the pointer back carries no ownership, so the two form no
          // cycle.
          p->side->parent = p.get();
        }
      } else {
        p->textH = 200 + (i % 7) * 40;
      }
      p->history = {inkDoc(i)};
      pages << p;
    }
    // The pages go in before the calls below, so both work on the full note.
    state->pages = pages;
    state->settle(QSizeF(1280, 900));
    state->viewChanged();
  }
};

void scrollStep(benchmark::State& run, bool sheet) {
  Note note(sheet);
  InkPageState& s = *note.state;
  const double bottom = s.pages.back()->top * s.scale;
  double y = -bottom / 2;
  for (auto _ : run) {
    y -= 37;
    // Back to the top once past the last page's start, so any number of iterations stays within
    // the note.
    if (y < -bottom) y = 0;
    s.offset.setY(y);
    s.viewChanged();
    benchmark::DoNotOptimize(s.shownPage.value());
  }
}

void layoutPass(benchmark::State& run, bool sheet) {
  Note note(sheet);
  InkPageState& s = *note.state;
  // Nothing changes between passes, so this times laying out an unchanged note again.
  for (auto _ : run) benchmark::DoNotOptimize(s.layoutPages());
}

void ViewChangedPaged(benchmark::State& run) {
  scrollStep(run, false);
}
void ViewChangedSheet(benchmark::State& run) {
  scrollStep(run, true);
}
void LayoutPagesPaged(benchmark::State& run) {
  layoutPass(run, false);
}
void LayoutPagesSheet(benchmark::State& run) {
  layoutPass(run, true);
}

}  // namespace

BENCHMARK(ViewChangedPaged)->Unit(benchmark::kMicrosecond);
BENCHMARK(ViewChangedSheet)->Unit(benchmark::kMicrosecond);
BENCHMARK(LayoutPagesPaged)->Unit(benchmark::kMicrosecond);
BENCHMARK(LayoutPagesSheet)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
