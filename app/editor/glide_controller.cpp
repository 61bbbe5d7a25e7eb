/*
 * Turns wheel steps into a glide that slows toward its target, and keeps a scroll bar and the
 * glide's position in step. pointerScroll() adds to the distance left, tick() moves a share of it
 * each frame through jumpTo(), and `moved` carries the position to the bar. Moves of the bar from
 * elsewhere come back through valueChanged, end the glide and set the position.
 */
#include "app/editor/glide_controller.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/editor/view_input.h"

namespace plumwick {

namespace {
constexpr double glideTau = 0.12;
constexpr double maxStep = 1.0 / 30;
constexpr double glideEnd = 0.5;
}  // namespace

GlideController::GlideController(FrameClock& c) : clock(c) {}

GlideController::~GlideController() = default;

void GlideController::setExtents(double minExtent, double maxExtent) {
  lo = minExtent;
  // A maximum below the minimum collapses the range to one point, which keeps the clamp in
  // jumpTo() valid.
  hi = std::max(minExtent, maxExtent);
  jumpTo(px);
}

void GlideController::jumpTo(double pixels) {
  const double next = std::clamp(pixels, lo, hi);
  if (next == px) return;
  px = next;
  emit moved(px);
}

void GlideController::pointerScroll(double delta) {
  if (delta == 0) return;
  // Steps add up: a new one during a glide extends what is left, and an opposite one shortens it.
  leftPx += delta;
  ticker.reset();
  // The new ticker counts its time afresh, so the last tick has to start at zero with it.
  lastTick = 0;
  ticker = std::make_unique<Ticker>(clock, [this](std::int64_t elapsedUs) { tick(elapsedUs); });
  ticker->start();
}

void GlideController::tick(std::int64_t elapsedUs) {
  // A late frame counts as 1/30 s at most, so a stall does not make the list leap.
  const double dt = std::min(double(elapsedUs - lastTick) / 1e6, maxStep);
  lastTick = elapsedUs;
  if (dt <= 0) return;
  // The share depends on the time passed, not on the frame count: with 100 left and 1/60 s gone,
  // the step is about 13 and 87 remain.
  const double step = leftPx * (1 - std::exp(-dt / glideTau));
  leftPx -= step;
  const double aimed = px + step;
  jumpTo(aimed);
  // Held at an end: the rest would only swallow the next step back.
  if (px != aimed) leftPx = 0;
  if (std::abs(leftPx) < glideEnd) stop();
}

void GlideController::drag() {
  stop();
}

void GlideController::dispose() {
  stop();
}

void GlideController::stop() {
  ticker.reset();
  leftPx = 0;
}

ListGlide::ListGlide(FrameClock& clock, QScrollArea* area) : QObject(area), glide(clock) {
  QScrollBar* bar = area->verticalScrollBar();
  glide.setExtents(bar->minimum(), bar->maximum());
  glide.jumpTo(bar->value());
  connect(&glide, &GlideController::moved, this, [this, bar](double px) {
    // Marks the bar's change as the glide's own; otherwise the valueChanged handler below could
    // take it for a foreign move and end the glide.
    moving = true;
    bar->setValue(int(std::lround(px)));
    moving = false;
  });
  connect(bar, &QScrollBar::rangeChanged, this, [this](int lo, int hi) { glide.setExtents(lo, hi); });
  connect(bar, &QScrollBar::valueChanged, this, [this](int v) {
    // The bar holds whole pixels and the glide fractions, so a difference below one is rounding,
    // not a move.
    if (moving || std::abs(v - glide.pixels()) < 1) return;
    glide.drag();
    glide.jumpTo(v);
  });
  connect(bar, &QScrollBar::sliderPressed, this, [this] { glide.drag(); });
  viewport = area->viewport();
  area->viewport()->installEventFilter(this);
}

bool ListGlide::eventFilter(QObject* watched, QEvent* event) {
  // Compared as an object: the viewport's events go on while the area itself
  // is being destroyed, when it is no longer a scroll area.
  if (watched != viewport || event->type() != QEvent::Wheel) return false;
  auto* wheel = static_cast<QWheelEvent*>(event);
  if (wheel->modifiers() & Qt::ControlModifier) return false;
  const QPoint pixels = wheel->pixelDelta();
  if (!pixels.isNull()) {
    // A touchpad moves the list with the fingers, as a drag does.
    glide.drag();
    glide.jumpTo(glide.pixels() - pixels.y());
  } else {
    const double delta = -wheel->angleDelta().y() * (ViewInputMapper::pixelsPerNotch / ViewInputMapper::unitsPerNotch);
    if (delta == 0) return false;
    if (beforeGlide) beforeGlide();
    glide.pointerScroll(delta);
  }
  wheel->accept();
  return true;
}

}  // namespace plumwick
