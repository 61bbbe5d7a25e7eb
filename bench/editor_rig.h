#pragma once
// The editor over one note page full of ink, painted as the pages area paints
// it at 1280 x 800, with a pen that writes lines of loops at 240 Hz: what the
// drawing benchmarks share.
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

namespace plumwick::bench {

class WritingRig {
 public:
  static constexpr int viewW = 1280, viewH = 800;
  static constexpr std::int64_t sampleUs = 4167;  // a 240 Hz pen

  ManualFrameClock clock;
  Lab flags;
  std::unique_ptr<InkPageState> state;
  std::unique_ptr<PageStack> stack;
  QImage target{viewW, viewH, QImage::Format_ARGB32_Premultiplied};

  // A page of `strokes` committed strokes, its picture made before the pen goes down.
  explicit WritingRig(int strokes = 5000) {
    InkPageState::Hooks hooks;
    hooks.animationsOff = [] { return true; };
    state = std::make_unique<InkPageState>(InkPage{}, clock, PdfEngine::shared(), flags, hooks);
    state->start();
    auto page = std::make_shared<Pg>(PageEntry::flow());
    page->textH = 900;
    page->history = {std::make_shared<const Doc>(pageOfInk(strokes, 1000), QList<TextBox>{})};
    state->pages = {page};
    state->settle(QSizeF(viewW, viewH));
    state->viewChanged();
    stack = std::make_unique<PageStack>(*state);
    stack->wetInk = [this] { return state->inkTo(state->ahead); };
    paint();
  }

  // One pen sample along a line of writing: the hand moves right while the
  // pen makes loops.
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
    e.buttons = phase == PointerPhase::up ? 0 : PointerEvent::primaryButton;
    e.pressure = 0.4 + rng.bounded(0.3);
    e.pressureRange = true;
    t += sampleUs;
    e.timeUs = t;
    return e;
  }

  // The frame of the pages area.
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

 private:
  QRandomGenerator rng{7};
  QPointF hand{60, 120};
  double turn = 0;
  std::int64_t t = 1000000;
};

}  // namespace plumwick::bench
