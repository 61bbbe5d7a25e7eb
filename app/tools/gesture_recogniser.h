#pragma once
// A single-stroke template recogniser of the $1 kind: a stroke is
// resampled, turned to its indicative angle, scaled to a square and moved to
// the origin, then compared with each template at the best turn within ±45°.
// The shape recogniser uses it only for what its corner finding cannot see:
// round shapes and stars.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace plumwick {

struct GestureTemplate {
  QString name;
  QList<QPointF> outline;  // the ideal shape as drawn, in its own units
  QList<QPointF> points;   // the outline normalised for matching
  double angle = 0;        // the outline's indicative angle
};

struct GestureMatch {
  QString name;
  double score = 0;  // 0 to 1; 1 is a perfect match
  QRectF box;        // bounding box of the recognised points
  double turn = 0;   // how far the template is turned to lie like the stroke, radians
  const GestureTemplate* shape = nullptr;
};

struct GestureOval {
  QPointF centre;
  double halfWidth = 0;
  double halfHeight = 0;
};

class GestureRecogniser {
 public:
  static constexpr int pointCount = 64;
  static constexpr double squareSize = 250;

  // The standard set: line, circle, rectangle, triangle and a five-pointed
  // star, each drawn both ways round (and the star from a tip and from an
  // inner corner), since matching follows the drawing order.
  static const GestureRecogniser& standard();

  void add(const QString& name, const QList<QPointF>& outline);
  // The best template, or none for fewer than two distinct points or no templates.
  std::optional<GestureMatch> recognise(const QList<QPointF>& points) const;

  // The box of the recognised points as an oval.
  static GestureOval oval(const GestureMatch& match);
  // The template's outline turned like the stroke (in 5° steps), stretched to
  // the stroke's box and centred on it.
  static QList<QPointF> outline(const GestureMatch& match);

 private:
  std::vector<GestureTemplate> templates;
};

}  // namespace plumwick
