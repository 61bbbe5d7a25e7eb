/*
 * Builds the cubic curves between nodes and measures distances to them. For a line between two
 * nodes, a missing side is picked by nearestSide, sideAnchor gives the end point, and
 * sideDirection scaled by reach places the control point. The constructor samples the curve once
 * and distanceTo reads only those samples, so changing a control point afterwards would leave them
 * out of step.
 */
#include "app/canvas/edge_geom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plumwick {
namespace {

double length(const QPointF& v) {
  return std::hypot(v.x(), v.y());
}

// Control points sit further out on long lines, within limits that keep short
// lines from kinking and long ones from ballooning.
double reach(const QPointF& a, const QPointF& b) {
  // Ends 100 units apart give 45; below about 53 units the result stays at 24, and above about 489
  // at 220.
  return std::clamp(0.45 * length(b - a), 24.0, 220.0);
}

// Vectors shorter than 0.01 have no usable direction, so the fallback is tried, then a fixed one;
// the result is a unit vector even when points coincide.
QPointF norm(const QPointF& v, const QPointF& fallback) {
  if (const double l = length(v); l >= 0.01) return v / l;
  if (const double l = length(fallback); l >= 0.01) return fallback / l;
  return QPointF(1, 0);
}

double segDist(const QPointF& p, const QPointF& a, const QPointF& b) {
  const QPointF ab = b - a;
  const double len2 = QPointF::dotProduct(ab, ab);
  // Coinciding ends would make the division below 0 / 0.
  if (len2 == 0) return length(p - a);
  const double t = std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0);
  return length(p - (a + ab * t));
}

}  // namespace

QPointF sideDirection(CSide side) {
  switch (side) {
    case CSide::top:
      return QPointF(0, -1);
    case CSide::right:
      return QPointF(1, 0);
    case CSide::bottom:
      return QPointF(0, 1);
    case CSide::left:
      return QPointF(-1, 0);
  }
  return QPointF(0, -1);
}

QPointF sideAnchor(const QRectF& rect, CSide side) {
  const QPointF c = rect.center();
  switch (side) {
    case CSide::top:
      return QPointF(c.x(), rect.top());
    case CSide::right:
      return QPointF(rect.right(), c.y());
    case CSide::bottom:
      return QPointF(c.x(), rect.bottom());
    case CSide::left:
      return QPointF(rect.left(), c.y());
  }
  return c;
}

CSide nearestSide(const QRectF& rect, const QPointF& point) {
  const QPointF d = point - rect.center();
  const double hw = std::max(1.0, rect.width() / 2);
  const double hh = std::max(1.0, rect.height() / 2);
  // Offsets are compared relative to the half sizes: in a 200 by 100 box, a point 80 right and 50
  // below the centre gives 0.8 against 1.0, so bottom wins.
  if (std::abs(d.x()) / hw > std::abs(d.y()) / hh) return d.x() > 0 ? CSide::right : CSide::left;
  return d.y() > 0 ? CSide::bottom : CSide::top;
}

EdgeGeom::EdgeGeom(const QPointF& start, const QPointF& c1, const QPointF& c2, const QPointF& end)
    : start(start), c1(c1), c2(c2), end(end) {
  for (int i = 0; i <= segments; ++i) samples[i] = at(double(i) / segments);
}

QPointF EdgeGeom::at(double t) const {
  const double u = 1 - t;
  return u * u * u * start + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * end;
}

QPainterPath EdgeGeom::path() const {
  QPainterPath p(start);
  p.cubicTo(c1, c2, end);
  return p;
}

QPainterPath EdgeGeom::strokePath(bool fromArrow, bool toArrow) const {
  QPainterPath p(fromArrow ? start - arrowInset * startDir() : start);
  // The pull-back is 9.1 of the head's 13 units, so the stroke ends underneath the triangle and
  // not at its tip.
  p.cubicTo(c1, c2, toArrow ? end - arrowInset * endDir() : end);
  return p;
}

QPointF EdgeGeom::startDir() const {
  return norm(start - c1, start - end);
}

QPointF EdgeGeom::endDir() const {
  return norm(end - c2, end - start);
}

double EdgeGeom::distanceTo(const QPointF& point) const {
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i < segments; ++i) best = std::min(best, segDist(point, samples[i], samples[i + 1]));
  return best;
}

EdgeGeom edgeGeom(const QRectF& from, const QRectF& to, std::optional<CSide> fromSide, std::optional<CSide> toSide) {
  const CSide a = fromSide.value_or(nearestSide(from, to.center()));
  const CSide b = toSide.value_or(nearestSide(to, from.center()));
  const QPointF start = sideAnchor(from, a);
  const QPointF end = sideAnchor(to, b);
  const double r = reach(start, end);
  // Both control points lie outwards from their sides, so the curve arrives against the direction
  // of side b.
  return EdgeGeom(start, start + r * sideDirection(a), end + r * sideDirection(b), end);
}

EdgeGeom looseGeom(const QRectF& from, CSide fromSide, const QPointF& freeEnd, std::optional<CSide> endSide) {
  const QPointF start = sideAnchor(from, fromSide);
  const double r = reach(start, freeEnd);
  // Without a side c2 equals the end, and endDir then falls back to the straight line from the
  // start.
  const QPointF c2 = endSide ? freeEnd + r * sideDirection(*endSide) : freeEnd;
  return EdgeGeom(start, start + r * sideDirection(fromSide), c2, freeEnd);
}

std::array<QPointF, 3> arrowHeadPoints(const QPointF& tip, const QPointF& direction) {
  const QPointF base = tip - arrowLength * direction;
  // A quarter turn of the direction, which must be a unit vector: tip (100, 50) and direction (1,
  // 0) give corners (87, 57.15) and (87, 42.85).
  const QPointF across(-direction.y(), direction.x());
  return {tip, base + arrowHalfWidth * across, base - arrowHalfWidth * across};
}

}  // namespace plumwick
