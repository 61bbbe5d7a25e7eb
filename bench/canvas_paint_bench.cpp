// What a frame of a canvas board costs at 1280 x 800 and 100 %: a board of
// 1,000 cards and 1,500 lines beside one of 100 cards and 150 lines, both
// viewed at their middle, so the frame shows the same number of cards and
// the difference is what the hidden part of the large board costs. The
// preview of each board, where every card shows at once, is measured too.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "app/canvas/canvas_preview.h"
#include "app/canvas/canvas_scene.h"
#include "bench/bench_main.h"

using namespace plumwick;

namespace {

constexpr int viewW = 1280, viewH = 800;
const QColor accent = QColor::fromRgba(0xFF4F7CF7);

// Cards of short Markdown texts in a grid of 320 by 160 units, every card
// joined to the next in its row and, while lines remain, to the one below;
// some lines are labelled, some cards and lines coloured.
CanvasDoc board(int cards, int lines) {
  CanvasDoc doc;
  const int columns = int(std::ceil(std::sqrt(cards * 1.6)));
  for (int i = 0; i < cards; ++i) {
    CNode n;
    n.id = QString::number(i);
    n.type = "text";
    n.rect = QRectF((i % columns) * 320, (i / columns) * 160, 240, 80);
    n.text = QString("**Card %1**\nsome *notes* about it").arg(i);
    if (i % 7 == 0) n.color = QString::number(1 + i % 6);
    doc.nodes.push_back(n);
  }
  auto join = [&](int a, int b) {
    CEdge e;
    e.id = QString("e%1").arg(doc.edges.size());
    e.fromNode = QString::number(a);
    e.toNode = QString::number(b);
    if (doc.edges.size() % 10 == 0) e.label = "leads to";
    if (doc.edges.size() % 9 == 0) e.color = "#C0392B";
    doc.edges.push_back(e);
  };
  for (int i = 0; i < cards && int(doc.edges.size()) < lines; ++i)
    if ((i + 1) % columns != 0 && i + 1 < cards) join(i, i + 1);
  for (int i = 0; i + columns < cards && int(doc.edges.size()) < lines; ++i) join(i, i + columns);
  return doc;
}

const CanvasDoc& boardOf(int cards) {
  static const CanvasDoc large = board(1000, 1500);
  static const CanvasDoc small = board(100, 150);
  return cards == 1000 ? large : small;
}

void FrameAtRest(benchmark::State& state) {
  const CanvasDoc& doc = boardOf(int(state.range(0)));
  QImage target(viewW, viewH, QImage::Format_ARGB32_Premultiplied);
  const QPointF middle = doc.bounds()->center();
  detail::Scene scene;
  scene.doc = &doc;
  scene.accent = accent;
  for (auto _ : state) {
    target.fill(QColor(0xFFFAFBFC));
    QPainter p(&target);
    p.translate(QPointF(viewW / 2.0, viewH / 2.0) - middle);
    scene.paint(p);
  }
  state.counters["cards"] = double(doc.nodes.size());
  state.counters["lines"] = double(doc.edges.size());
}
BENCHMARK(FrameAtRest)->Arg(1000)->Arg(100)->Unit(benchmark::kMillisecond);

void WholeBoardPreview(benchmark::State& state) {
  const CanvasDoc& doc = boardOf(int(state.range(0)));
  QImage target(672, 424, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    target.fill(Qt::white);
    QPainter p(&target);
    CanvasPreview(doc, accent).paint(p, QRectF(0, 0, 672, 424));
  }
}
BENCHMARK(WholeBoardPreview)->Arg(1000)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithFonts(argc, argv);
}
