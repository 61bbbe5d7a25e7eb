#pragma once
// The geometry of canvas lines: cubic curves that leave and enter nodes at
// right angles to a side, with sample points so that drawing and hit tests
// share one shape.
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <array>
#include <optional>

#include "app/canvas/canvas_doc.h"

namespace plumwick {

// The arrow head: its length along the line and its half width across.
inline constexpr double arrowLength = 13;
inline constexpr double arrowHalfWidth = arrowLength * 0.55;
// How far a stroke stops short of an end with an arrow head.
inline constexpr double arrowInset = arrowLength * 0.7;

// The unit vector out of a side (y down).
QPointF sideDirection(CSide side);
// The middle point of that side of the rectangle.
QPointF sideAnchor(const QRectF& rect, CSide side);
// The side of the rectangle that faces the point; a tie, and the centre, go to top or bottom.
CSide nearestSide(const QRectF& rect, const QPointF& point);

struct EdgeGeom {
  static constexpr int segments = 32;

  QPointF start, c1, c2, end;
  std::array<QPointF, segments + 1> samples;  // the curve at t = i / 32

  EdgeGeom(const QPointF& start, const QPointF& c1, const QPointF& c2, const QPointF& end);

  QPointF at(double t) const;
  QPointF mid() const { return at(0.5); }
  QPainterPath path() const;
  // The curve with its ends pulled back where arrow heads sit; the control
  // points stay, so the shape is the same.
  QPainterPath strokePath(bool fromArrow, bool toArrow) const;
  // Unit vector pointing out of the curve at its start.
  QPointF startDir() const;
  // Unit vector along the curve into its end.
  QPointF endDir() const;
  // Shortest distance to the sampled curve.
  double distanceTo(const QPointF& point) const;
};

// The line between two nodes; a side that is none faces the other node.
EdgeGeom edgeGeom(const QRectF& from, const QRectF& to, std::optional<CSide> fromSide, std::optional<CSide> toSide);
// A line being drawn from a node side to a free point, entering by endSide when
// the point is over a target node.
EdgeGeom looseGeom(const QRectF& from, CSide fromSide, const QPointF& freeEnd, std::optional<CSide> endSide);

// The filled triangle of an arrow head: the tip, then the two base corners.
std::array<QPointF, 3> arrowHeadPoints(const QPointF& tip, const QPointF& direction);

}  // namespace plumwick
