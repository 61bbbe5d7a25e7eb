/*
 * Turns wheel steps, touchpad updates and zoom commands into a new view offset and scale, with a
 * canvas point c shown at c * scale + offset. Wheel and touchpad input sets the view at once,
 * while the commands work out a target for glideTo, which jumps there or starts a ticker that runs
 * glideStep. padStart must open each run of padMove calls, since it stops a glide and resets the
 * pinch memory.
 */
#include "app/canvas/canvas_navigation.h"

#include <algorithm>
#include <cmath>

#include "app/base/frame_clock.h"
#include "app/canvas/canvas_editor_state.h"
#include "app/design/ds.h"
#include "app/design/ds_motion.h"

namespace plumwick {

namespace {

double clampScale(double s) {
  return std::clamp(s, CanvasNavigation::minScale, CanvasNavigation::maxScale);
}

}  // namespace

CanvasNavigation::CanvasNavigation(CanvasEditorState& state) : state(state) {
  state.hooks.stopGlide = [this] { stopGlide(); };
}

CanvasNavigation::~CanvasNavigation() {
  // The hook captures this object, so it must not outlive it.
  state.hooks.stopGlide = nullptr;
}

QPointF CanvasNavigation::centre() const {
  return QPointF(state.size.width() / 2, state.size.height() / 2);
}

// Keeps the canvas point under q in place; callers clamp s. From offset 0 and scale 1, q = (100,
// 50) and s = 2 give the offset (-100, -50).
void CanvasNavigation::zoomAbout(QPointF q, double s) {
  const QPointF at = state.view.toCanvas(q);
  state.view.set(q - at * s, s);
}

void CanvasNavigation::onSignal(QPointF delta, QPointF local) {
  stopGlide();
  if (!state.ctrl() && !state.space()) {
    const QPointF d = state.shift() ? QPointF(delta.y(), delta.x()) : delta;
    state.view.set(state.view.offset() - d, state.view.scale());
    return;
  }
  zoomAbout(local, clampScale(state.view.scale() * std::exp(-delta.y() / 300)));
}

void CanvasNavigation::padStart() {
  stopGlide();
  padZooming = false;
  padScale = 1;
}

void CanvasNavigation::padMove(QPointF panDelta, double scale, QPointF local) {
  // Stays set until padStart, so a pinch that passes back through 1 does not turn into a pan.
  if (scale != 1) padZooming = true;
  if (!padZooming && !state.ctrl()) {
    state.view.set(state.view.offset() + panDelta, state.view.scale());
    return;
  }
  // The scale counts from the gesture's start, so updates of 1.2 and then 1.5 are steps of 1.2 and
  // 1.25.
  const double factor = padZooming ? scale / padScale : std::exp(-panDelta.y() / 200);
  padScale = scale;
  zoomAbout(local, clampScale(state.view.scale() * factor));
}

void CanvasNavigation::zoomBy(double factor) {
  const double s = clampScale(state.view.scale() * factor);
  const QPointF c = centre();
  glideTo(c - state.view.toCanvas(c) * s, s);
}

void CanvasNavigation::resetZoom() {
  const QPointF c = centre();
  glideTo(c - state.view.toCanvas(c), 1);
}

void CanvasNavigation::fit() {
  fitTo(state.doc.bounds());
}

void CanvasNavigation::zoomToSelection() {
  std::optional<QRectF> box;
  auto join = [&box](const QRectF& r) { box = box ? box->united(r) : r; };
  for (const QString& id : state.selected)
    if (const CNode* n = state.doc.node(id)) join(n->rect);
  if (state.selectedEdge)
    if (const CEdge* e = state.doc.edge(*state.selectedEdge)) {
      if (const CNode* a = state.doc.node(e->fromNode)) join(a->rect);
      if (const CNode* b = state.doc.node(e->toNode)) join(b->rect);
    }
  if (box) fitTo(box, true, 2);
}

void CanvasNavigation::fitTo(std::optional<QRectF> rect, bool glide, double maxFit) {
  const double w = state.size.width(), h = state.size.height();
  if (w <= 0 || h <= 0) return;
  if (!rect) {
    glideTo(centre(), 1, glide);
    return;
  }
  // An area of 1144 by 804 and a rect of 500 by 300 give 2, cut to maxFit; an area smaller than
  // the margins gives a negative ratio, raised to minScale.
  const double s = std::clamp(
      std::min((w - 144) / std::max(rect->width(), 1.0), (h - 204) / std::max(rect->height(), 1.0)), minScale, maxFit);
  glideTo(QPointF(w / 2, h / 2 + 10) - rect->center() * s, s, glide);
}

void CanvasNavigation::glideTo(QPointF offset, double scale, bool withGlide) {
  stopGlide();
  if (!withGlide || !animate || Ds::motion(nullptr, glideMs) == 0) {
    state.view.set(offset, scale);
    return;
  }
  fromScale = state.view.scale();
  fromOffset = state.view.offset();
  toScale = scale;
  toOffset = offset;
  if (!glide) glide = std::make_unique<Ticker>(state.clock, [this](std::int64_t us) { glideStep(us); });
  glide->start();
}

void CanvasNavigation::glideStep(std::int64_t elapsedUs) {
  const double t = std::clamp(double(elapsedUs) / (glideMs * 1000.0), 0.0, 1.0);
  const double e = DsCurves::easeOutCubic().valueForProgress(t);
  // Equal progress multiplies the scale equally: from 1 to 4 it is 2 at e = 0.5.
  const double s = fromScale * std::pow(toScale / fromScale, e);
  const QPointF c = centre();
  // The canvas point at the area's centre moves in a straight line and the offset follows from it;
  // at e = 1 this gives toOffset.
  const QPointF a0 = (c - fromOffset) / fromScale;
  const QPointF a1 = (c - toOffset) / toScale;
  const QPointF a = a0 + (a1 - a0) * e;
  state.view.set(c - a * s, s);
  if (e >= 1) stopGlide();
}

void CanvasNavigation::stopGlide() {
  if (glide) glide->stop();
}

bool CanvasNavigation::gliding() const {
  return glide && glide->isActive();
}

}  // namespace plumwick
