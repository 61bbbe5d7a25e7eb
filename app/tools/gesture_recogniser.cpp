/*
 * Recognises a drawn stroke by its distance to stored example outlines. add() and recognise() put
 * outlines and strokes through the same normalise(), which evens out point count, angle, size and
 * position, so that points can be compared index by index. outline() goes the other way and fits
 * the matched example, turned like the stroke, into the stroke's box. A match points at its
 * template inside the recogniser, so it must not be used after that template is moved or
 * destroyed.
 */
#include "app/tools/gesture_recogniser.h"

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "app/tools/pen_shapes.h"

namespace plumwick {
namespace {

using Points = QList<QPointF>;

constexpr double searchRange = 45 * std::numbers::pi / 180;
constexpr double searchPrecision = 2 * std::numbers::pi / 180;
constexpr double outlineStep = 5 * std::numbers::pi / 180;
const double goldenRatio = 0.5 * (std::sqrt(5.0) - 1);

double pathLength(const Points& pts) {
  return detail::length(pts);
}

QPointF centroid(const Points& pts) {
  QPointF sum;
  for (const QPointF& p : pts) sum += p;
  return pts.isEmpty() ? sum : sum / double(pts.size());
}

// Always n points: a stroke without length is n copies of its point.
Points resample(const Points& pts, int n) {
  // A zero length gives no distance to space points along. The negated test also catches a NaN
  // length; `pts` must not be empty.
  if (!(pathLength(pts) > 0)) return Points(n, pts[0]);
  return detail::resample(pts, n);
}

// Turns about the centroid, which therefore stays where it is. With y running down, a positive
// angle looks clockwise.
Points rotateBy(const Points& pts, double angle) {
  const QPointF c = centroid(pts);
  const double co = std::cos(angle), si = std::sin(angle);
  Points out;
  out.reserve(pts.size());
  for (const QPointF& p : pts) {
    const QPointF d = p - c;
    out.append(QPointF(d.x() * co - d.y() * si, d.x() * si + d.y() * co) + c);
  }
  return out;
}

// The direction from the first point to the centroid, so it depends on where the stroke was
// started.
double indicativeAngle(const Points& pts) {
  const QPointF c = centroid(pts);
  return std::atan2(c.y() - pts[0].y(), c.x() - pts[0].x());
}

// A side of (nearly) no extent is scaled like the other one, so a straight
// stroke is not blown up along its noise.
Points scaleToSquare(const Points& pts) {
  const QRectF box = detail::bounds(pts);
  const double big = std::max(box.width(), box.height());
  if (!(big > 0)) return pts;
  // For a flat stroke 100 wide and 0 high, both factors become squareSize / 100, and the height
  // stays 0 instead of dividing by zero.
  const double sx = GestureRecogniser::squareSize / (box.width() > 1e-6 * big ? box.width() : big);
  const double sy = GestureRecogniser::squareSize / (box.height() > 1e-6 * big ? box.height() : big);
  Points out;
  out.reserve(pts.size());
  for (const QPointF& p : pts) out.append(QPointF(p.x() * sx, p.y() * sy));
  return out;
}

Points translateToOrigin(const Points& pts) {
  const QPointF c = centroid(pts);
  Points out;
  out.reserve(pts.size());
  for (const QPointF& p : pts) out.append(p - c);
  return out;
}

// The normalised points and the indicative angle they were turned by.
std::pair<Points, double> normalise(const Points& pts) {
  const Points r = resample(pts, GestureRecogniser::pointCount);
  const double angle = indicativeAngle(r);
  // The order matters: scaling works from the coordinate origin and shifts the centroid, so moving
  // the centroid to the origin has to come last.
  return {translateToOrigin(scaleToSquare(rotateBy(r, -angle))), angle};
}

double pathDistance(const Points& a, const Points& b) {
  double total = 0;
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) total += QLineF(a[i], b[i]).length();
  // Without points to compare the distance is infinite, so such a template can never be the best.
  return n ? total / double(n) : std::numeric_limits<double>::infinity();
}

double distanceAtAngle(const Points& pts, const Points& tmpl, double angle) {
  return pathDistance(rotateBy(pts, angle), tmpl);
}

// Golden-section search for the turn of the stroke that matches best.
std::pair<double, double> distanceAtBestAngle(const Points& pts, const Points& tmpl) {
  double a = -searchRange, b = searchRange;
  // The first two probes lie at about -10.6 and +10.6 degrees. Each round drops the outer part
  // beside the worse probe and reuses the better one, so it needs only one new distance. The range
  // shrinks by 0.618 a round, from 90 degrees to under 2 in eight rounds.
  double x1 = goldenRatio * a + (1 - goldenRatio) * b;
  double f1 = distanceAtAngle(pts, tmpl, x1);
  double x2 = (1 - goldenRatio) * a + goldenRatio * b;
  double f2 = distanceAtAngle(pts, tmpl, x2);
  while (std::abs(b - a) > searchPrecision) {
    if (f1 < f2) {
      b = x2;
      x2 = x1;
      f2 = f1;
      x1 = goldenRatio * a + (1 - goldenRatio) * b;
      f1 = distanceAtAngle(pts, tmpl, x1);
    } else {
      a = x1;
      x1 = x2;
      f1 = f2;
      x2 = (1 - goldenRatio) * a + goldenRatio * b;
      f2 = distanceAtAngle(pts, tmpl, x2);
    }
  }
  return f1 < f2 ? std::pair{f1, x1} : std::pair{f2, x2};
}

Points closedLoop(Points pts) {
  pts.append(pts.first());
  return pts;
}

Points regular(int corners, double startAngle, double outer, double inner, bool clockwise) {
  Points pts;
  // With an inner radius the corners alternate between the two radii: five tips make ten points,
  // 36 degrees apart, plus the closing one.
  const int n = inner > 0 ? corners * 2 : corners;
  for (int i = 0; i < n; ++i) {
    const double a = startAngle + (clockwise ? 1 : -1) * 2 * std::numbers::pi * i / n;
    const double r = inner > 0 && i % 2 == 1 ? inner : outer;
    pts.append(QPointF(r * std::cos(a), r * std::sin(a)));
  }
  return closedLoop(pts);
}

// Points are compared in drawing order, so an outline drawn the other way round needs an example
// of its own.
Points reversed(Points pts) {
  std::reverse(pts.begin(), pts.end());
  return pts;
}

GestureRecogniser makeStandard() {
  GestureRecogniser set;
  const double up = -std::numbers::pi / 2;  // y runs down: this is the top
  // The inner corners of a regular five-pointed star.
  const double starInner = std::sin(std::numbers::pi / 10) / std::sin(3 * std::numbers::pi / 10);
  const Points line{{0, 0}, {1, 0}};
  set.add("line", line);
  set.add("line", reversed(line));
  Points circle;
  for (int i = 0; i <= 64; ++i) {
    const double a = 2 * std::numbers::pi * i / 64;
    circle.append(QPointF(std::cos(a), std::sin(a)));
  }
  set.add("circle", circle);
  set.add("circle", reversed(circle));
  // The turn to the indicative angle comes before the scaling to a square, so
  // an oval started off its axes no longer looks like a round circle: flatter
  // ovals started at four places join the circle's examples.
  for (const double flat : {0.65, 0.45}) {
    for (int start = 0; start < 4; ++start) {
      Points oval;
      for (int i = 0; i <= 64; ++i) {
        // The starts lie at 0, 45, 90 and 135 degrees. The opposite ones need no examples, because
        // an oval looks the same after half a turn.
        const double a = std::numbers::pi * start / 4 + 2 * std::numbers::pi * i / 64;
        oval.append(QPointF(std::cos(a), flat * std::sin(a)));
      }
      set.add("circle", oval);
      set.add("circle", reversed(oval));
    }
  }
  const Points rectangle{{-1, -0.75}, {1, -0.75}, {1, 0.75}, {-1, 0.75}, {-1, -0.75}};
  set.add("rectangle", rectangle);
  set.add("rectangle", reversed(rectangle));
  for (const bool clockwise : {true, false}) {
    set.add("triangle", regular(3, up, 1, 0, clockwise));
    set.add("star", regular(5, up, 1, starInner, clockwise));
    // From an inner corner: its points come half a side later than from a tip.
    Points fromInner = regular(5, up, 1, starInner, clockwise);
    // The closing point repeats the first tip and would end up as a double point in the middle of
    // the outline after the rotation; closedLoop then closes it at the new start.
    fromInner.removeLast();
    std::rotate(fromInner.begin(), fromInner.begin() + 1, fromInner.end());
    set.add("star", closedLoop(fromInner));
  }
  return set;
}

}  // namespace

const GestureRecogniser& GestureRecogniser::standard() {
  // Built on first use and shared by all callers from then on.
  static const GestureRecogniser set = makeStandard();
  return set;
}

void GestureRecogniser::add(const QString& name, const QList<QPointF>& outline) {
  GestureTemplate t;
  t.name = name;
  // The raw outline is kept beside the normalised points because outline() needs the true
  // proportions, which the scaling to a square destroys.
  t.outline = outline;
  std::tie(t.points, t.angle) = normalise(outline);
  templates.push_back(std::move(t));
}

std::optional<GestureMatch> GestureRecogniser::recognise(const QList<QPointF>& points) const {
  if (points.size() < 2 || templates.empty() || !(pathLength(points) > 0)) return std::nullopt;
  const auto [candidate, angle] = normalise(points);
  // Turns distance into a score: 0 gives 1, a quarter of the half diagonal gives 0.75, and from
  // the full half diagonal on it is 0.
  const double halfDiagonal = 0.5 * std::sqrt(2 * squareSize * squareSize);
  std::optional<GestureMatch> best;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const GestureTemplate& t : templates) {
    const auto [d, turn] = distanceAtBestAngle(candidate, t.points);
    // On equal distances the template added first stays the best, and a NaN distance is passed
    // over.
    if (!(d < bestDistance)) continue;
    bestDistance = d;
    // The stroke turned by `turn - angle` fits the template turned by `-t.angle`, so the template
    // has to turn by the difference to lie on the stroke. With 50, 5 and 15 degrees for `angle`,
    // `turn` and `t.angle` that is 30.
    best =
        GestureMatch{t.name, std::max(0.0, 1 - d / halfDiagonal), detail::bounds(points), angle - turn - t.angle, &t};
  }
  return best;
}

GestureOval GestureRecogniser::oval(const GestureMatch& match) {
  return {match.box.center(), match.box.width() / 2, match.box.height() / 2};
}

QList<QPointF> GestureRecogniser::outline(const GestureMatch& match) {
  if (!match.shape || match.shape->outline.isEmpty()) return {};
  // Rounds to steps of 5 degrees, so a shape drawn 2 degrees off comes out straight and one at 7
  // degrees is turned by 5.
  const double turn = std::round(match.turn / outlineStep) * outlineStep;
  const Points turned = rotateBy(match.shape->outline, turn);
  const QRectF from = detail::bounds(turned);
  const QRectF& to = match.box;
  // A side without extent gets factor 0, which puts a level line at the middle height of the box
  // and avoids a division by zero.
  const double sx = from.width() > 1e-9 ? to.width() / from.width() : 0;
  const double sy = from.height() > 1e-9 ? to.height() / from.height() : 0;
  Points out;
  out.reserve(turned.size());
  for (const QPointF& p : turned) {
    out.append(QPointF(to.center().x() + (p.x() - from.center().x()) * sx,
                       to.center().y() + (p.y() - from.center().y()) * sy));
  }
  return out;
}

}  // namespace plumwick
