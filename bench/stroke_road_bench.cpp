// What one pen sample costs while writing on a full page: the sample taken
// into the stroke (the pen filter, spacing, tail and prediction) and the
// frame of the pages area that shows it, at 1280 x 800 over a page of 5,000
// committed strokes, with the wet stroke at 200 and at 2,000 points. A pen
// reports up to 240 samples a second, so a frame must stay under 8 ms.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <cmath>
#include <memory>

#include "app/base/app_module.h"
#include "app/base/frame_clock.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_stack.h"
#include "app/pdf/pdf_engine.h"
#include "bench/ink_samples.h"

using namespace plumwick;

namespace {

constexpr int viewW = 1280, viewH = 800;
constexpr std::int64_t sampleUs = 4167;  // a 240 Hz pen

DocRef pageOfInk(int count, double pageH) {
  return std::make_shared<const Doc>(bench::pageOfInk(count, pageH), QList<TextBox>{});
}

// The editor over one note page full of ink, painted as the pages area does.
struct Writing {
  ManualFrameClock clock;
  Lab flags;
  std::unique_ptr<InkPageState> state;
  std::unique_ptr<PageStack> stack;
  QImage target{viewW, viewH, QImage::Format_ARGB32_Premultiplied};
  QRandomGenerator rng{7};
  // Along a line of writing: the hand moves right while the pen makes loops.
  QPointF hand{60, 120};
  double turn = 0;
  std::int64_t t = 1000000;

  Writing() {
    InkPageState::Hooks hooks;
    hooks.animationsOff = [] { return true; };
    state = std::make_unique<InkPageState>(InkPage{}, clock, PdfEngine::shared(), flags, hooks);
    state->start();
    auto page = std::make_shared<Pg>(PageEntry::flow());
    page->textH = 900;
    page->history = {pageOfInk(5000, 1000)};
    state->pages = {page};
    state->settle(QSizeF(viewW, viewH));
    state->viewChanged();
    stack = std::make_unique<PageStack>(*state);
    stack->wetInk = [this] { return state->inkTo(state->ahead); };
    paint();  // the committed ink's picture is made before the pen goes down
  }

  PointerEvent sample(PointerPhase phase) {
    hand.rx() += 0.35;
    if (hand.x() > 660) hand = QPointF(60, hand.y() + 40 > 900 ? 120 : hand.y() + 40);
    turn += 0.12 + rng.bounded(0.06);
    const QPointF at = hand + QPointF(std::cos(turn) * 7, std::sin(turn) * 10);
    const Pg& c = state->current();
    PointerEvent e;
    e.kind = PointerKind::stylus;
    e.pointer = PointerEvent::penId;
    e.phase = phase;
    e.position = state->offset + state->scale * (at + QPointF(c.left, c.top));
    e.globalPosition = e.position;
    e.buttons = PointerEvent::primaryButton;
    e.pressure = 0.4 + rng.bounded(0.3);
    e.pressureRange = true;
    t += sampleUs;
    e.timeUs = t;
    return e;
  }

  void paint() {
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QTransform view = state->view();
    const QRectF visible = view.inverted().mapRect(QRectF(0, 0, viewW, viewH));
    p.fillRect(target.rect(), QColor(0xFFF1F3F5));
    p.setTransform(view, true);
    stack->paint(p, *stack->build(), visible, false);
  }

  // Starts a stroke and writes until it has `points` points.
  void writeTo(int points) {
    state->stroke = Stroke(0xFF111111);
    state->add(sample(PointerPhase::down));
    while (state->stroke->points.size() < points) state->add(sample(PointerPhase::move));
  }
};

// Pen samples on a wet stroke kept at `points` points: back to its start
// every 50 samples; `frame` paints the pages area after each.
void samples(benchmark::State& run, bool frame) {
  const int points = int(run.range(0));
  Writing w;
  w.writeTo(points);
  const Stroke start = *w.state->stroke;
  const InkModel model = *w.state->model;
  const int emitted = w.state->emitted;
  int n = 0;
  for (auto _ : run) {
    if (++n % 50 == 0) {
      run.PauseTiming();
      w.state->stroke = start;
      *w.state->model = model;
      w.state->emitted = emitted;
      run.ResumeTiming();
    }
    w.state->add(w.sample(PointerPhase::move));
    if (frame) {
      w.paint();
      benchmark::DoNotOptimize(w.target.constBits());
    }
    benchmark::DoNotOptimize(w.state->stroke->points.constData());
  }
  run.counters["points"] = double(w.state->stroke->points.size());
}

void PenSample(benchmark::State& run) {
  samples(run, true);
}

// The sample alone, without the frame.
void AddOnly(benchmark::State& run) {
  samples(run, false);
}

}  // namespace

BENCHMARK(PenSample)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(AddOnly)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
