/*
 * Paints a canvas document in layers, skipping nodes outside the area the painter can reach, and
 * times the fade-in of fresh nodes. Scene asks NodeFades for a node's progress while painting; the
 * first such call records a start time and starts the ticker, which calls the repaint callback on
 * its ticks and stops once no fade is running.
 */
#include "app/canvas/canvas_scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/base/frame_clock.h"
#include "app/canvas/card_view.h"
#include "app/canvas/edge_painter.h"
#include "app/design/ds.h"
#include "app/design/ds_motion.h"

namespace plumwick::detail {
namespace {

constexpr double freshScaleFrom = 0.94;

}  // namespace

// ---- NodeFades

NodeFades::NodeFades(FrameClock& clock, std::function<void()> repaint) : clock(clock), repaint(std::move(repaint)) {
  ticker = std::make_unique<Ticker>(clock, [this](std::int64_t) {
    // The repaint still follows the stop, so the last frame can show the nodes at full size and
    // opacity.
    if (!running()) ticker->stop();
    if (this->repaint) this->repaint();
  });
}

NodeFades::~NodeFades() = default;

double NodeFades::progress(std::int64_t startedUs) const {
  if (lengthUs <= 0) return 1;
  const double t = std::clamp(double(clock.nowUs() - startedUs) / double(lengthUs), 0.0, 1.0);
  return DsCurves::easeOutCubic().valueForProgress(t);
}

double NodeFades::value(const QString& id) {
  auto it = started.constFind(id);
  if (it == started.constEnd()) {
    // One length serves every fade and is read again for each node not yet recorded. At zero no
    // start is recorded. Starts are never dropped, so an id that has faded in once does not fade
    // again.
    lengthUs = std::int64_t(Ds::motion(nullptr, durationMs)) * 1000;
    if (lengthUs <= 0) return 1;
    it = started.insert(id, clock.nowUs());
    if (!ticker->isActive()) ticker->start();
  }
  return progress(*it);
}

bool NodeFades::running() const {
  if (lengthUs <= 0) return false;
  const std::int64_t now = clock.nowUs();
  return std::any_of(started.begin(), started.end(), [&](std::int64_t s) { return now - s < lengthUs; });
}

// ---- Scene

QRectF Scene::visibleArea(const QPainter& p) {
  // A quarter of the maximum keeps the width, 2 * huge, finite.
  constexpr double huge = std::numeric_limits<double>::max() / 4;
  const QRectF everything(-huge, -huge, 2 * huge, 2 * huge);
  const QPaintDevice* device = p.device();
  // A recording has no size of its own: everything may be replayed.
  if (!device || device->devType() == QInternal::Picture || p.window().isEmpty()) return everything;
  const QTransform world = p.worldTransform();
  if (!world.isInvertible()) return QRectF();
  QRectF area = world.inverted().mapRect(QRectF(p.window()));
  if (p.hasClipping()) area &= p.clipBoundingRect();
  // Antialiased edges reach a little past a shape's own bounds.
  const double m = 2 / std::max(0.01, std::hypot(world.m11(), world.m12()));
  // The margin is two device pixels in canvas units: 4 at a scale of 0.5, and at most 200 because
  // of the 0.01 floor.
  return area.adjusted(-m, -m, m, m);
}

void Scene::paint(QPainter& painter) const {
  paint(painter, visibleArea(painter));
}

void Scene::paint(QPainter& painter, const QRectF& visible) const {
  if (!doc) return;
  // A fade starts when its node first appears in the scene, seen or not.
  if (fades)
    for (const CNode& n : doc->nodes)
      if (fresh.contains(n.id)) fades->value(n.id);
  for (const CNode& n : doc->nodes)
    if (n.isGroup()) place(painter, n, visible);
  EdgePainter edges;
  edges.doc = doc;
  edges.selectedEdge = selectedEdge;
  edges.labelEdge = labelEdge;
  edges.loose = loose;
  edges.accent = accent;
  edges.paint(painter, visible);
  for (const CNode& n : doc->nodes)
    if (!n.isGroup()) place(painter, n, visible);
  if (overlay) {
    // Whatever the overlay changes on the painter is undone before the caller gets it back.
    painter.save();
    overlay(painter);
    painter.restore();
  }
}

void Scene::place(QPainter& painter, const CNode& node, const QRectF& visible) const {
  const bool edited = editing && *editing == node.id;
  // The inline field stands in for an edited card; a group keeps its frame.
  if (edited && !node.isGroup()) return;
  // An edited group is still painted, flagged as edited and without the lift.
  const CardView view(node, accent, !edited && lifted.contains(node.id), edited);
  if (!view.paintedBounds().intersects(visible)) return;
  const double v = fades && fresh.contains(node.id) ? fades->value(node.id) : 1;
  if (v <= 0) return;
  painter.save();
  if (v < 1) {
    // Multiplied, so an opacity the painter already has still counts. At v = 0.5 the node is drawn
    // at scale 0.97 about its own centre.
    painter.setOpacity(painter.opacity() * v);
    const QPointF c = node.rect.center();
    const double s = freshScaleFrom + (1 - freshScaleFrom) * v;
    painter.translate(c);
    painter.scale(s, s);
    painter.translate(-c);
  }
  view.paint(painter);
  painter.restore();
}

}  // namespace plumwick::detail
