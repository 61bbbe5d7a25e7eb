// What one frame of panning the canvas screen costs: a wheel step moves the
// view and the area is drawn again, on a board of 1,000 cards with a card
// selected (so the toolbar follows), beside the same frame drawn without a
// view change as the anchor. A pan only moves the scene's transform: the
// two should stay close.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "app/base/frame_clock.h"
#include "app/canvas/canvas_navigation.h"
#include "app/canvas/canvas_screen.h"
#include "bench/bench_main.h"

using namespace plumwick;

namespace {

CanvasDoc board(int cards) {
  CanvasDoc doc;
  const int columns = int(std::ceil(std::sqrt(cards * 1.6)));
  for (int i = 0; i < cards; ++i) {
    CNode n;
    n.id = QString::number(i);
    n.type = "text";
    n.rect = QRectF((i % columns) * 320, (i / columns) * 160, 240, 80);
    n.text = QString("Card %1").arg(i);
    doc.nodes.push_back(n);
  }
  return doc;
}

struct Rig {
  Rig() {
    CanvasEditor e;
    e.doc = board(1000);
    e.title = "Board";
    e.accent = QColor::fromRgba(0xFF4F7CF7);
    screen = std::make_unique<CanvasScreen>(std::move(e), clock);
    screen->resize(1280, 856);
    screen->show();
    QApplication::processEvents();
    screen->state().view.set({0, 0}, 1);
    screen->state().selected.insert("40");
    screen->state().changed();
    frame = QImage(screen->surface()->size(), QImage::Format_ARGB32_Premultiplied);
  }
  void draw() {
    QPainter p(&frame);
    screen->surface()->render(&p);
  }
  ManualFrameClock clock;
  std::unique_ptr<CanvasScreen> screen;
  QImage frame;
};

void PanFrame(benchmark::State& run) {
  Rig r;
  int i = 0;
  for (auto _ : run) {
    r.screen->navigation().onSignal(QPointF(0, (i++ % 2) ? 40 : -40), QPointF(400, 300));
    r.draw();
  }
}
BENCHMARK(PanFrame)->Unit(benchmark::kMillisecond);

void StillFrame(benchmark::State& run) {
  Rig r;
  for (auto _ : run) r.draw();
}
BENCHMARK(StillFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runIn<QApplication>(argc, argv, [] {});
}
