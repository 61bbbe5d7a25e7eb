// What the lasso costs on a full page of 5,000 strokes: picking by a loop
// drawn around half the page and by a tap, beside reading every point of the
// page once; and one frame of dragging 500 of them (the move and the paint of
// the whole pages area at 1280 x 800), beside the same frame at rest.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "app/base/app_module.h"
#include "app/base/frame_clock.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_stack.h"
#include "app/pdf/pdf_engine.h"
#include "app/tools/lasso_tool.h"
#include "app/tools/pen_style_x.h"
#include "bench/bench_main.h"
#include "bench/ink_samples.h"

using namespace plumwick;

namespace {

constexpr int strokeCount = 5000;
constexpr int movedCount = 500;
constexpr double pageH = 1018;
constexpr int viewW = 1280, viewH = 800;

PgRef fullPage() {
  auto page = std::make_shared<Pg>(PageEntry::flow());
  page->history = {std::make_shared<const Doc>(bench::pageOfInk(strokeCount, pageH), QList<TextBox>{})};
  return page;
}

// A hand-drawn loop of 400 points around the upper half of the page.
QList<QPointF> loopAroundHalf() {
  QRandomGenerator rng(5);
  QList<QPointF> loop;
  for (int i = 0; i < 400; ++i) {
    const double a = 2 * std::numbers::pi * i / 400;
    const double wobble = 1 + (rng.bounded(0.06) - 0.03);
    loop << QPointF(360 + 330 * wobble * std::cos(a), 280 + 260 * wobble * std::sin(a));
  }
  return loop;
}

const textBox::Look& look() {
  static const textBox::Look l{MdTheme(0xFF4F7CF7)};
  return l;
}

void LoopPick(benchmark::State& run) {
  const PgRef page = fullPage();
  const QList<QPointF> loop = loopAroundHalf();
  qsizetype picked = 0;
  for (auto _ : run) {
    const Lasso sel = lassoPick(page, loop, look());
    picked = sel.strokes.size();
    benchmark::DoNotOptimize(sel.bounds);
  }
  run.counters["picked"] = double(picked);
}

void TapPickOnNothing(benchmark::State& run) {
  const PgRef page = fullPage();
  for (auto _ : run) benchmark::DoNotOptimize(lassoTapPick(page, QPointF(-300, -300), 1, look()).isEmpty());
}

// The floor of any pick: every point of the page read once.
void EveryPointOnce(benchmark::State& run) {
  const PgRef page = fullPage();
  for (auto _ : run) {
    double sum = 0;
    for (const Stroke& s : page->doc()->strokes())
      for (const QPointF& p : s.points) sum += p.x() + p.y();
    benchmark::DoNotOptimize(sum);
  }
}

// The editor on that page, scaled to the area's width, with 500 strokes
// selected: those nearest the page's middle, as a loop picks them, or the
// first 500, spread over the whole page.
struct Dragging {
  ManualFrameClock clock;
  Lab flags;
  std::unique_ptr<InkPageState> state;
  std::unique_ptr<PageStack> stack;
  QImage target{viewW, viewH, QImage::Format_ARGB32_Premultiplied};

  explicit Dragging(bool spread = false) {
    flags.set("sheet", false);
    InkPageState::Hooks hooks;
    hooks.animationsOff = [] { return false; };
    state = std::make_unique<InkPageState>(InkPage{}, clock, PdfEngine::shared(), flags, hooks);
    state->start();
    state->pages = {fullPage()};
    state->settle(QSizeF(viewW, viewH));
    state->scale = viewW / 720.0;
    state->offset = QPointF(0, 0);
    state->tool = Tool::lasso;
    stack = std::make_unique<PageStack>(*state);
    state->lassoTool->paintInto(*stack);
    state->penStyleX->paintInto(*stack);
    QList<Stroke> strokes = state->pages[0]->doc()->strokes();
    if (!spread) {
      const QPointF middle(360, pageH / 2);
      std::sort(strokes.begin(), strokes.end(), [&](const Stroke& a, const Stroke& b) {
        return QLineF(a.points[0], middle).length() < QLineF(b.points[0], middle).length();
      });
    }
    QSet<QString> ids;
    for (int i = 0; i < movedCount; ++i) ids.insert(strokes[i].id);
    state->lassoTool->lassoSelect(Lasso(state->pages[0], ids, {}, {}, state->boxLook()));
  }
  PointerEvent at(PointerPhase phase, QPointF page) const {
    PointerEvent e;
    e.phase = phase;
    e.position = state->offset + state->scale * page;
    e.buttons = PointerEvent::primaryButton;
    return e;
  }
  void frame() {
    target.fill(QColor(0xFFF1F3F5));
    QPainter p(&target);
    p.setTransform(state->view());
    const QRectF visible = state->view().inverted().mapRect(QRectF(target.rect()));
    stack->paint(p, *stack->build(), visible);
  }
};

void DragFrame(benchmark::State& run) {
  Dragging d;
  LassoTool& lasso = *d.state->lassoTool;
  const QPointF from = d.state->lassoTool->selection()->bounds->center();
  d.frame();
  lasso.lassoDown(d.at(PointerPhase::down, from), from);
  lasso.lassoMove(d.at(PointerPhase::move, from + QPointF(10, 0)));
  d.frame();  // the drag's first frame makes its picture
  int step = 0;
  for (auto _ : run) {
    step = step % 200 + 1;
    lasso.lassoMove(d.at(PointerPhase::move, from + QPointF(step, step / 2.0)));
    d.frame();
    benchmark::DoNotOptimize(d.target.constBits());
  }
  if (d.state->hidden.size() != movedCount) run.SkipWithError("the selection was not dragged");
}

// The frame that starts the drag: the page's ink picture is made again
// without the selection where it lay.
void DragFirstFrame(benchmark::State& run, bool spread) {
  Dragging d(spread);
  LassoTool& lasso = *d.state->lassoTool;
  const QPointF from = d.state->lassoTool->selection()->bounds->center();
  d.frame();
  for (auto _ : run) {
    lasso.lassoDown(d.at(PointerPhase::down, from), from);
    lasso.lassoMove(d.at(PointerPhase::move, from + QPointF(10, 0)));
    d.frame();
    benchmark::DoNotOptimize(d.target.constBits());
    run.PauseTiming();
    lasso.lassoUp(d.at(PointerPhase::cancel, from));
    d.frame();
    run.ResumeTiming();
  }
}

// The same page with the selection framed and nothing moving.
void FrameAtRest(benchmark::State& run) {
  Dragging d;
  d.frame();
  for (auto _ : run) {
    d.frame();
    benchmark::DoNotOptimize(d.target.constBits());
  }
}

}  // namespace

BENCHMARK(LoopPick)->Unit(benchmark::kMillisecond);
BENCHMARK(TapPickOnNothing)->Unit(benchmark::kMillisecond);
BENCHMARK(EveryPointOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(DragFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DragFirstFrame, near, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DragFirstFrame, spread, true)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameAtRest)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return plumwick::bench::runWithFonts(argc, argv);
}
