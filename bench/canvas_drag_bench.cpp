// What one pointer move of a canvas drag costs in the editor's core: the
// move of one card on a board of 1,000 cards with snapping to every other
// node, beside the same on a board of 100; a group carrying 40 cards on the
// large board; and one hover step there (node, dot and resize hit tests).
// Each iteration is one pointer event; the screen's repaint is not counted.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/base/frame_clock.h"
#include "app/base/pointer_event.h"
#include "app/canvas/canvas_editor_state.h"
#include "bench/bench_main.h"

using namespace plumwick;

namespace {

// Cards of 240 x 80 in a grid of 320 by 160 units, each row's cards joined,
// and one group framing the first 40 cards of the first rows.
CanvasDoc board(int cards, bool framed) {
  CanvasDoc doc;
  const int columns = int(std::ceil(std::sqrt(cards * 1.6)));
  if (framed) {
    CNode g;
    g.id = "frame";
    g.type = "group";
    g.rect = QRectF(-40, -40, 320 * columns + 0.5, 160 * std::ceil(40.0 / columns) + 0.5);
    g.label = "Frame";
    doc.nodes.push_back(g);
  }
  for (int i = 0; i < cards; ++i) {
    CNode n;
    n.id = QString::number(i);
    n.type = "text";
    n.rect = QRectF((i % columns) * 320, (i / columns) * 160, 240, 80);
    n.text = QString("Card %1").arg(i);
    doc.nodes.push_back(n);
    if (i % columns != 0) {
      CEdge e;
      e.id = QString("e%1").arg(i);
      e.fromNode = QString::number(i - 1);
      e.toNode = n.id;
      doc.edges.push_back(e);
    }
  }
  return doc;
}

PointerEvent mouse(PointerPhase phase, QPointF at) {
  PointerEvent e;
  e.phase = phase;
  e.position = at;
  e.buttons = phase == PointerPhase::hover ? 0 : PointerEvent::primaryButton;
  return e;
}

struct Board {
  ManualFrameClock clock;
  std::unique_ptr<CanvasEditorState> state;

  Board(int cards, bool framed) {
    CanvasEditor editor;
    editor.doc = board(cards, framed);
    state = std::make_unique<CanvasEditorState>(std::move(editor), clock);
    state->size = QSizeF(1280, 800);
  }
  // Presses at a point and drags past the start distance, so every later
  // move is a move step.
  void grab(QPointF at) {
    state->onDown(mouse(PointerPhase::down, at));
    state->onMove(mouse(PointerPhase::move, at + QPointF(10, 10)));
  }
};

// Back and forth over a path that passes near other cards, so the snap
// finds targets on some steps and none on others.
QPointF stepAt(QPointF from, std::int64_t i) {
  const double t = double(i % 64) / 64;
  return from + QPointF(700 * t, 37 * std::sin(t * 6.283));
}

void DragCard(benchmark::State& run) {
  Board b(int(run.range(0)), false);
  const QPointF from = b.state->view.toScreen(b.state->doc.node("5")->rect.center());
  b.grab(from);
  std::int64_t i = 0;
  for (auto _ : run) {
    b.state->onMove(mouse(PointerPhase::move, stepAt(from, i++)));
    benchmark::DoNotOptimize(b.state->guides.size());
  }
  run.counters["nodes"] = double(b.state->doc.nodes.size());
}
BENCHMARK(DragCard)->Arg(1000)->Arg(100)->Unit(benchmark::kMicrosecond);

void DragGroupCarrying40(benchmark::State& run) {
  Board b(1000, true);
  const QRectF frame = b.state->doc.node("frame")->rect;
  const QPointF from(frame.left() + 100, frame.top() - 15);  // its title tab
  b.grab(from);
  std::int64_t i = 0;
  for (auto _ : run) {
    b.state->onMove(mouse(PointerPhase::move, stepAt(from, i++)));
    benchmark::DoNotOptimize(b.state->guides.size());
  }
  run.counters["carried"] = double(b.state->moveFrom.size());
}
BENCHMARK(DragGroupCarrying40)->Unit(benchmark::kMicrosecond);

void Hover(benchmark::State& run) {
  Board b(1000, false);
  const QPointF from = b.state->view.toScreen(b.state->doc.node("500")->rect.topLeft());
  std::int64_t i = 0;
  for (auto _ : run) {
    b.state->onHover(mouse(PointerPhase::hover, stepAt(from, i++)));
    benchmark::DoNotOptimize(b.state->hoverCard.has_value());
  }
}
BENCHMARK(Hover)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithFonts(argc, argv);
}
