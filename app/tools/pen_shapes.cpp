/*
 * Turns a freehand stroke into a clean shape, or into nothing when no shape fits well enough. The
 * stroke is trimmed at its ends, resampled to 96 even points and sorted by whether its ends nearly
 * meet: an open one is tried as a line and then as a curve, a closed one as a polygon and then by
 * the gesture recogniser. The first match wins, so the order of those attempts decides the
 * outcome. Curves are tried as parabolas or waves in up to two rotated frames, weighed against a
 * circular arc, with a chain of cubic Béziers as the last resort. The functions share no state;
 * each takes points and returns new ones, with most limits scaled to the size of the stroke.
 */
#include "app/tools/pen_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "app/tools/gesture_recogniser.h"

namespace plumwick {
namespace detail {
namespace {

constexpr double pi = std::numbers::pi;
// The most an open stroke may wind around before it is a loop, not a curve.
constexpr double maxSweep = 5.811946409141117;  // 333°
// Strokes reach this far from the page only through broken input; refusing
// them keeps every square and product below finite limits.
constexpr double coordinateLimit = 1e5;
// Keeps a runaway least-squares arm from asking for millions of samples.
constexpr int maxSamplesPerCubic = 2000;

double dist(const QPointF& a, const QPointF& b) {
  return std::hypot(a.x() - b.x(), a.y() - b.y());
}
double norm(const QPointF& v) {
  return std::hypot(v.x(), v.y());
}
double cross(const QPointF& a, const QPointF& b) {
  return a.x() * b.y() - a.y() * b.x();
}
double diagonal(const QRectF& r) {
  return std::hypot(r.width(), r.height());
}

// The range is half-open and must not be empty, because the sum is divided by its length.
QPointF mean(const Points& pts, qsizetype from, qsizetype to) {
  QPointF sum;
  for (qsizetype i = from; i < to; ++i) sum += pts[i];
  return sum / double(to - from);
}

// The cosine of the angle between two vectors; straight (1) when one is too short.
double turnCosine(const QPointF& a, const QPointF& b) {
  const double la = norm(a), lb = norm(b);
  if (la < 1e-6 || lb < 1e-6) return 1;
  return dot(a, b) / (la * lb);
}

// Rotates by -theta, so a vector at angle theta lands on the positive x axis: with theta at 90°,
// (0, 5) becomes (5, 0).
QPointF forward(const QPointF& p, double theta) {
  const double c = std::cos(theta), s = std::sin(theta);
  return QPointF(p.x() * c + p.y() * s, -p.x() * s + p.y() * c);
}

// The inverse of forward, taking points fitted in a rotated frame back to the page.
QPointF back(const QPointF& p, double theta) {
  const double c = std::cos(theta), s = std::sin(theta);
  return QPointF(p.x() * c - p.y() * s, p.x() * s + p.y() * c);
}

Points mapped(const Points& pts, QPointF (*f)(const QPointF&, double), double theta) {
  Points out;
  out.reserve(pts.size());
  for (const QPointF& p : pts) out.append(f(p, theta));
  return out;
}

// Gauss–Jordan elimination with partial pivoting on a 3 × 4 augmented matrix.
std::optional<std::array<double, 3>> solve3(std::array<std::array<double, 4>, 3> m, double limit) {
  for (int i = 0; i < 3; ++i) {
    int pivot = i;
    for (int r = i + 1; r < 3; ++r) {
      if (std::abs(m[r][i]) > std::abs(m[pivot][i])) pivot = r;
    }
    // Written as a negated comparison so that a NaN pivot is refused along with one that is too
    // small.
    if (!(std::abs(m[pivot][i]) >= limit)) return std::nullopt;
    std::swap(m[i], m[pivot]);
    // Clearing the column above the pivot as well as below leaves a diagonal matrix, so no back
    // substitution is needed at the end.
    for (int r = 0; r < 3; ++r) {
      if (r == i) continue;
      const double f = m[r][i] / m[i][i];
      for (int k = i; k < 4; ++k) m[r][k] -= f * m[i][k];
    }
  }
  return std::array<double, 3>{m[0][3] / m[0][0], m[1][3] / m[1][1], m[2][3] / m[2][2]};
}

double binomial(int n, int k) {
  double r = 1;
  // Multiplying before dividing keeps every intermediate a whole number: for n = 4, k = 2 it goes
  // 1, 3, 6.
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

double sign(double v) {
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}

bool usable(const Points& pts) {
  return std::all_of(pts.begin(), pts.end(), [](const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::abs(p.x()) <= coordinateLimit &&
           std::abs(p.y()) <= coordinateLimit;
  });
}

bool finite(const Points& pts) {
  return std::all_of(pts.begin(), pts.end(),
                     [](const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); });
}

}  // namespace

// Takes only a circle or a star with a score of at least 0.8; any other name the recogniser
// returns counts as no match.
std::optional<Snapped> recognisedShape(const Points& r) {
  const auto match = GestureRecogniser::standard().recognise(r);
  if (!match || match->score < 0.8) return std::nullopt;
  if (match->name == QLatin1String("circle")) {
    const GestureOval o = GestureRecogniser::oval(*match);
    const double w = o.halfWidth, h = o.halfHeight;
    // Guards the division below, which would be 0 / 0 for an oval with no extent.
    if (!(std::max(w, h) > 0)) return std::nullopt;
    // Half-axes that differ by less than 18% become a true circle of their mean: 50 and 44 differ
    // by 12% and give radius 47, while 50 and 40 differ by 20% and stay an ellipse. The kind is
    // ellipse either way.
    if (std::abs(w - h) / std::max(w, h) < 0.18) {
      const double m = (w + h) / 2;
      return Snapped{SnapKind::ellipse, ellipse(o.centre, m, m)};
    }
    return Snapped{SnapKind::ellipse, ellipse(o.centre, w, h)};
  }
  if (match->name == QLatin1String("star")) {
    return Snapped{SnapKind::star, spaced(closed(GestureRecogniser::outline(*match)))};
  }
  return std::nullopt;
}

// Runs the attempts from strictest to loosest and stops at the first success; none means that the
// stroke matched nothing or is too short or small to judge.
std::optional<Snapped> snapShape(const Points& points) {
  if (points.size() < 12 || !usable(points)) return std::nullopt;
  const Points trimmed = trimEnds(points);
  // Trimming can swallow much of a stroke that ends in a dense cluster, so the count is checked
  // again.
  if (trimmed.size() <= 7) return std::nullopt;
  const double l = length(trimmed);
  const double d = diagonal(bounds(trimmed));
  if (l < 40 || d < 24) return std::nullopt;
  // Even spacing makes the later tests that count samples or average over them independent of how
  // fast the pen moved.
  const Points r = resample(trimmed, 96);
  // The gap is judged against the size of the stroke: with a diagonal of 200, ends less than 60
  // apart count as closed.
  const bool isClosed = dist(r.first(), r.last()) < 0.3 * d;
  std::optional<Snapped> shape;
  if (!isClosed) {
    const double chord = dist(r.last(), r.first());
    // For a chord of 100 the path must be shorter than 125 and stay less than 4 away from the
    // chord. The length test catches strokes that run back and forth along the line, which the
    // distance test alone would accept.
    if (l < 1.25 * chord && maxOffChord(r) < 0.04 * chord)
      shape = Snapped{SnapKind::line, spaced({trimmed.first(), trimmed.last()})};
  }
  // This runs before the recogniser, so a closed stroke that fits a polygon is never turned into
  // an oval or a star.
  if (!shape && isClosed) {
    if (auto p = polygon(r, d)) shape = Snapped{SnapKind::polygon, std::move(*p)};
  }
  if (!shape && !isClosed) {
    SnapKind kind = SnapKind::bezier;
    if (auto c = curve(r, trimmed.first(), trimmed.last(), &kind)) shape = Snapped{kind, std::move(*c)};
  }
  // Only a closed stroke can be an oval or a star.
  if (!shape && isClosed) shape = recognisedShape(r);
  // Overflow in a fit could still yield infinite or NaN points, so no shape leaves here without
  // this check.
  if (shape && (shape->points.isEmpty() || !finite(shape->points))) return std::nullopt;
  return shape;
}

// Removes the knots of samples that gather where the pen lands and lifts. The first sample is kept
// exactly, while a dense knot at the end is replaced by its mean.
Points trimEnds(const Points& pts) {
  const qsizetype n = pts.size();
  if (n < 2) return pts;
  // The radius grows with the stroke but is at least 6: a diagonal of 400 gives 10.
  const double r = std::max(6.0, 0.025 * diagonal(bounds(pts)));
  // Walks back to the first sample of the unbroken run that lies within r of the last one; it
  // stops at 1 so the first sample is never absorbed.
  qsizetype c = n - 1;
  while (c > 1 && dist(pts[c - 1], pts[n - 1]) < r) --c;
  QPointF end = pts[n - 1];
  // Four or more samples make a knot worth averaging. With fewer, c returns to the last index, so
  // those samples stay in the stroke and its end stays exact.
  if (n - c >= 4)
    end = mean(pts, c, n);
  else
    c = n - 1;
  // Ends as the index of the last sample in the starting knot; the samples from 1 to i are
  // dropped.
  qsizetype i = 0;
  while (i < c - 1 && dist(pts[i + 1], pts[0]) < r) ++i;
  Points out{pts[0]};
  for (qsizetype k = i + 1; k < c; ++k) out.append(pts[k]);
  out.append(end);
  return out;
}

double length(const Points& pts) {
  double total = 0;
  for (qsizetype i = 1; i < pts.size(); ++i) total += dist(pts[i - 1], pts[i]);
  return total;
}

QRectF bounds(const Points& pts) {
  if (pts.isEmpty()) return {};
  double l = pts[0].x(), r = l, t = pts[0].y(), b = t;
  for (const QPointF& p : pts) {
    l = std::min(l, p.x());
    r = std::max(r, p.x());
    t = std::min(t, p.y());
    b = std::max(b, p.y());
  }
  return QRectF(QPointF(l, t), QPointF(r, b));
}

// Returns n points at equal steps along the path, interpolating within segments. If rounding
// leaves the walk short, the last point is repeated until there are n.
Points resample(const Points& pts, int n) {
  if (pts.isEmpty() || n < 2) return pts;
  const double step = length(pts) / (n - 1);
  // A stroke without length has no step to walk and comes back as it was, so the result need not
  // have n points.
  if (!(step > 0)) return pts;
  Points out{pts[0]};
  double acc = 0;
  QPointF q = pts[0];
  for (qsizetype i = 1; i < pts.size() && out.size() < n; ++i) {
    const QPointF p = pts[i];
    double d = dist(q, p);
    // acc is the distance walked since the last output point. With segments of 4 and 6 and a step
    // of 2.5, the first segment gives a point at 2.5 and leaves 1.5, so the next point lies 1 into
    // the second segment. One long segment can yield several points, hence the loop.
    while (d > 0 && acc + d >= step && out.size() < n) {
      q += (p - q) * ((step - acc) / d);
      out.append(q);
      d = dist(q, p);
      acc = 0;
    }
    acc += d;
    q = p;
  }
  while (out.size() < n) out.append(pts.last());
  return out;
}

double maxOffChord(const Points& pts) {
  double best = 0;
  for (const QPointF& p : pts) best = std::max(best, distToSegment(p, pts.first(), pts.last()));
  return best;
}

// The projection is clamped to the segment, so a point beyond either end is measured to that end;
// a segment without length is treated as a point.
double distToSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
  const QPointF ab = b - a;
  const double len2 = dot(ab, ab);
  if (len2 == 0) return dist(p, a);
  const double t = std::clamp(dot(p - a, ab) / len2, 0.0, 1.0);
  return dist(p, a + ab * t);
}

// Measures one way only, from the points to the polyline: parts of the polyline that no point
// comes near add nothing. An empty polyline gives infinity.
double rmsTo(const Points& pts, const Points& polyline) {
  if (pts.isEmpty()) return 0;
  double sum = 0;
  for (const QPointF& p : pts) {
    double best = polyline.size() == 1 ? dist(p, polyline[0]) : std::numeric_limits<double>::infinity();
    for (qsizetype i = 1; i < polyline.size(); ++i)
      best = std::min(best, distToSegment(p, polyline[i - 1], polyline[i]));
    sum += best * best;
  }
  return std::sqrt(sum / double(pts.size()));
}

// Fills in each side so that neighbours are at most 10 apart while the original points stay exact:
// a side of 25 is cut into 3 parts by two new points.
Points spaced(const Points& pts) {
  if (pts.isEmpty()) return pts;
  Points out{pts[0]};
  for (qsizetype i = 1; i < pts.size(); ++i) {
    const QPointF a = pts[i - 1], b = pts[i];
    const int k = std::max(1, int(std::ceil(dist(a, b) / 10)));
    for (int j = 1; j < k; ++j) out.append(a + (b - a) * (double(j) / k));
    out.append(b);
  }
  return out;
}

// Ends less than 1 apart already count as closed, which avoids adding a tiny last segment.
Points closed(const Points& pts) {
  if (pts.isEmpty() || dist(pts.first(), pts.last()) < 1) return pts;
  Points out = pts;
  out.append(pts.first());
  return out;
}

Points ellipse(const QPointF& centre, double a, double b) {
  // pi * (a + b) approximates the perimeter, so segments are about 6 long: a circle of radius 100
  // gets 105 of them, and small ovals still get 48.
  const int m = std::max(48, int(std::ceil((a + b) * pi / 6)));
  Points out;
  out.reserve(m + 1);
  // Runs to m inclusive, so the last point returns to the first and the outline is closed.
  for (int i = 0; i <= m; ++i) {
    const double theta = 2 * pi * i / m;
    out.append(centre + QPointF(a * std::cos(theta), b * std::sin(theta)));
  }
  return out;
}

// Appends just the inner indices to keep, in ascending order because the left part is finished
// before k is added; the caller supplies first and last itself.
void rdp(const Points& pts, int first, int last, QList<int>& out, double epsilon) {
  double best = -1;
  int k = -1;
  for (int m = first + 1; m < last; ++m) {
    const double d = distToSegment(pts[m], pts[first], pts[last]);
    if (d > best) {
      best = d;
      k = m;
    }
  }
  if (k < 0 || !(best > epsilon)) return;
  rdp(pts, first, k, out, epsilon);
  out.append(k);
  rdp(pts, k, last, out, epsilon);
}

// Simplifies the closed stroke to rough corners, merges the doubtful ones, checks the result
// against the samples and only then refines it. Gives none unless 3 to 6 corners remain.
std::optional<Points> polygon(const Points& r, double diagonal) {
  const qsizetype n = r.size();
  if (n < 3) return std::nullopt;
  // The simplification always keeps its starting point, so the loop is rotated to start at the
  // sample farthest from the centre, which on a clean polygon is a corner and not the middle of a
  // side.
  const QPointF c = mean(r, 0, n);
  qsizetype start = 0;
  for (qsizetype i = 1; i < n; ++i) {
    if (dist(r[i], c) > dist(r[start], c)) start = i;
  }
  Points loop;
  loop.reserve(n + 1);
  for (qsizetype i = 0; i < n; ++i) loop.append(r[(start + i) % n]);
  loop.append(r[start]);
  QList<int> indices{0};
  // The loop starts and ends at the same point, so the first chord has no length and the first
  // split falls on the sample farthest from the start.
  rdp(loop, 0, int(n), indices, 0.06 * diagonal);
  indices.append(int(n));
  Points corners;
  // The last index is left out because it repeats the starting corner.
  for (qsizetype i = 0; i + 1 < indices.size(); ++i) corners.append(loop[indices[i]]);

  const double a = 0.12 * diagonal;
  // Each pass removes one corner and starts again, since a removal changes the neighbours of those
  // left. A corner goes when it is closer than 12% of the diagonal to the one before it, or when
  // the outline turns there by less than about 20°.
  while (corners.size() >= 3) {
    bool removed = false;
    const qsizetype k = corners.size();
    for (qsizetype j = 0; j < k; ++j) {
      const QPointF prev = corners[(j + k - 1) % k], cur = corners[j], next = corners[(j + 1) % k];
      if (dist(cur, next) < a) {
        corners.removeAt((j + 1) % k);
        removed = true;
      } else if (turnCosine(cur - prev, next - cur) > 0.94) {
        corners.removeAt(j);
        removed = true;
      }
      if (removed) break;
    }
    if (!removed) break;
  }
  if (corners.size() < 3 || corners.size() > 6) return std::nullopt;

  const Points ring = corners + Points{corners.first()};
  double sum = 0, worst = 0;
  for (const QPointF& p : r) {
    double best = std::numeric_limits<double>::infinity();
    for (qsizetype i = 1; i < ring.size(); ++i) best = std::min(best, distToSegment(p, ring[i - 1], ring[i]));
    sum += best;
    worst = std::max(worst, best);
  }
  // With a diagonal of 200, samples may lie 7 from the outline on average and 24 at worst. The
  // test uses the rough corners, before any fitting moves them.
  if (sum / double(n) > 0.035 * diagonal || worst > 0.12 * diagonal) return std::nullopt;

  corners = fittedCorners(r, corners);
  if (corners.size() == 4) corners = squared(corners);
  Points loopCorners = corners;
  loopCorners.append(corners.first());
  return spaced(loopCorners);
}

// Fits a line to the samples along each side and moves each corner to where its two lines cross,
// which restores corners that the pen rounded off.
Points fittedCorners(const Points& r, const Points& corners) {
  const qsizetype k = corners.size();
  if (k < 2) return corners;
  struct Line {
    QPointF point, direction;
  };
  std::vector<Line> lines;
  for (qsizetype i = 0; i < k; ++i) {
    const QPointF a = corners[i], b = corners[(i + 1) % k];
    const QPointF side = b - a;
    const double len2 = dot(side, side);
    Points picked;
    if (len2 > 0) {
      for (const QPointF& p : r) {
        const double t = dot(p - a, side) / len2;
        // Only the middle 70% of a side is used, because samples near the corners bend towards the
        // next side and would tilt the line.
        if (!(t > 0.15 && t < 0.85)) continue;
        const double own = distToSegment(p, a, b);
        bool closer = false;
        // A sample counts for this side only if no other side is strictly closer.
        for (qsizetype o = 0; o < k && !closer; ++o) {
          if (o != i && distToSegment(p, corners[o], corners[(o + 1) % k]) < own) closer = true;
        }
        if (!closer) picked.append(p);
      }
    }
    if (picked.size() > 3) {
      const QPointF m = mean(picked, 0, picked.size());
      double sxx = 0, syy = 0, sxy = 0;
      for (const QPointF& p : picked) {
        const QPointF d = p - m;
        sxx += d.x() * d.x();
        syy += d.y() * d.y();
        sxy += d.x() * d.y();
      }
      // The main axis of the samples' scatter. Unlike a fit of y on x it also handles upright
      // sides: with sxx and sxy at 0 it gives 90°.
      const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
      lines.push_back({m, QPointF(std::cos(angle), std::sin(angle))});
    } else {
      // With too few samples the rough side itself serves as the line.
      lines.push_back({a, unit(side)});
    }
  }
  Points out = corners;
  for (qsizetype j = 0; j < k; ++j) {
    // Line j - 1 ends at corner j and line j starts there.
    const Line& s1 = lines[(j + k - 1) % k];
    const Line& s2 = lines[j];
    const double g = cross(s1.direction, s2.direction);
    // Lines less than about 9° from parallel cross far away or not at all, so the rough corner
    // stays.
    if (g == 0 || std::abs(g) < 0.15) continue;
    const QPointF x = s1.point + s1.direction * (cross(s2.point - s1.point, s2.direction) / g);
    // The crossing is accepted only if it moves the corner by less than a quarter of the side that
    // follows: under 25 for a side of 100.
    if (dist(x, corners[j]) < 0.25 * dist(corners[(j + 1) % k], corners[j])) out[j] = x;
  }
  return out;
}

// Turns a nearly right-angled quadrilateral into an exact rectangle about the same centre; any
// other comes back unchanged.
Points squared(const Points& corners) {
  if (corners.size() != 4) return corners;
  for (int j = 0; j < 4; ++j) {
    const QPointF in = corners[j] - corners[(j + 3) % 4];
    const QPointF out = corners[(j + 1) % 4] - corners[j];
    const double li = norm(in), lo = norm(out);
    // A side of no length has no angle to square.
    if (!(li > 0 && lo > 0)) return corners;
    // A cosine of up to 0.2 allows corners between about 78° and 102°.
    if (std::abs(dot(in, out) / (li * lo)) > 0.2) return corners;
  }
  const QPointF c = mean(corners, 0, 4);
  double a = std::atan2(corners[1].y() - corners[0].y(), corners[1].x() - corners[0].x());
  const double quarter = pi / 2;
  const double b = std::round(a / quarter) * quarter;
  // A first side within 8° of horizontal or vertical is straightened: 85° becomes 90°, while 80°
  // keeps its tilt.
  if (std::abs(a - b) < 8 * pi / 180) a = b;
  const QPointF u(std::cos(a), std::sin(a)), v(-std::sin(a), std::cos(a));
  // Half the width and half the height, each averaged over the four corners. They are not made
  // equal, so a near-square stays a rectangle.
  double w = 0, h = 0;
  for (const QPointF& p : corners) {
    w += std::abs(dot(p - c, u)) / 4;
    h += std::abs(dot(p - c, v)) / 4;
  }
  Points out;
  // The signs put each corner back in its own quadrant, which keeps the order and the direction of
  // the stroke.
  for (const QPointF& p : corners) out.append(c + sign(dot(p - c, u)) * w * u + sign(dot(p - c, v)) * h * v);
  return out;
}

// Screens out strokes that should not be smoothed, namely small or flat ones, sharp reversals,
// loops and bent lines. Whatever passes always gets a curve from curveFit.
std::optional<Points> curve(const Points& r, const QPointF& start, const QPointF& end, SnapKind* kind) {
  const QRectF box = bounds(r);
  if (std::max(box.width(), box.height()) < 60 || std::min(box.width(), box.height()) < 12) return std::nullopt;
  const Points s = soften(r, 2);
  const qsizetype n = s.size();
  // Compares the direction over four samples before and after each point; a turn of more than
  // about 96° there is a cusp and not a curve.
  for (qsizetype i = 4; i < n - 4; ++i) {
    const QPointF a = s[i] - s[i - 4], b = s[i + 4] - s[i];
    if (norm(a) > 1e-6 && norm(b) > 1e-6 && dot(a, b) / (norm(a) * norm(b)) < -0.1) return std::nullopt;
  }
  if (std::abs(turning(s)) > maxSweep) return std::nullopt;
  // Uses the samples before softening, because softening rounds off the very corners this test
  // looks for.
  if (straightPieces(r)) return std::nullopt;
  return curveFit(r, start, end, box, kind);
}

// Tells whether two or three straight pieces already describe the stroke. Each pass adds the
// sample farthest from the polyline so far as a new corner, then asks for a close fit and sharp
// corners.
bool straightPieces(const Points& r) {
  const qsizetype n = r.size();
  if (n < 3) return false;
  const double limitRms = 0.022 * diagonal(bounds(r));
  QList<qsizetype> poly{0, n - 1};
  // One corner must turn by at least about 46°; with two corners, both must turn by at least 90°.
  for (const double sharpLimit : {0.7, 0.0}) {
    double best = 0;
    qsizetype pick = -1;
    for (qsizetype j = 1; j < n - 1; ++j) {
      double d = std::numeric_limits<double>::infinity();
      for (qsizetype s = 1; s < poly.size(); ++s) d = std::min(d, distToSegment(r[j], r[poly[s - 1]], r[poly[s]]));
      if (d > best) {
        best = d;
        pick = j;
      }
    }
    // No sample lies off the polyline, so there is no corner to add.
    if (pick < 0) return false;
    poly.append(pick);
    std::sort(poly.begin(), poly.end());
    bool sharp = true;
    for (qsizetype v = 1; v + 1 < poly.size(); ++v) {
      if (turnCosine(r[poly[v]] - r[poly[v - 1]], r[poly[v + 1]] - r[poly[v]]) > sharpLimit) sharp = false;
    }
    Points line;
    for (const qsizetype i : poly) line.append(r[i]);
    if (sharp && rmsTo(r, line) < limitRms) return true;
  }
  return false;
}

// Tries the page axes first and then the frame in which the chord from start to end is level, so
// tilted parabolas and waves are found too. The first frame that fits is used, unless the arc lies
// closer to the samples.
Points curveFit(const Points& r, const QPointF& start, const QPointF& end, const QRectF& box, SnapKind* kind) {
  const std::optional<Points> round = arc(r, start);
  QList<double> frames{0};
  const double theta = std::atan2(end.y() - start.y(), end.x() - start.x());
  if (theta != 0) frames.append(theta);
  for (const double f : frames) {
    const Points rotated = mapped(r, forward, f);
    if (!oneWay(rotated)) continue;
    SnapKind fitted = SnapKind::parabola;
    const auto fn = function(rotated, forward(start, f), forward(end, f), &fitted);
    if (!fn) continue;
    const Points curvePoints = mapped(*fn, back, f);
    if (round && rmsTo(r, *round) < rmsTo(r, curvePoints)) {
      if (kind) *kind = SnapKind::arc;
      return *round;
    }
    if (kind) *kind = fitted;
    return curvePoints;
  }
  if (round) {
    if (kind) *kind = SnapKind::arc;
    return *round;
  }
  if (kind) *kind = SnapKind::bezier;
  return smooth(r, std::max(4.0, 0.03 * diagonal(box)));
}

// Fits a circle by least squares, using sums taken about the mean. It then accepts it only if the
// radius, the scatter and the angle covered are all plausible.
std::optional<Points> arc(const Points& r, const QPointF& start) {
  const qsizetype n = r.size();
  if (n < 3) return std::nullopt;
  const QPointF m = mean(r, 0, n);
  double suu = 0, svv = 0, suv = 0, suuu = 0, svvv = 0, suvv = 0, suuv = 0;
  for (const QPointF& p : r) {
    const double u = p.x() - m.x(), v = p.y() - m.y();
    suu += u * u;
    svv += v * v;
    suv += u * v;
    suuu += u * u * u;
    svvv += v * v * v;
    suvv += u * v * v;
    suuv += u * u * v;
  }
  const double det = suu * svv - suv * suv;
  // The determinant vanishes when the samples lie on a straight line, through which no finite
  // circle fits.
  if (!(std::abs(det) >= 1e-9)) return std::nullopt;
  const QPointF c(m.x() + (svv * (suuu + suvv) - suv * (svvv + suuv)) / (2 * det),
                  m.y() + (suu * (svvv + suuv) - suv * (suuu + suvv)) / (2 * det));
  double radius = 0;
  for (const QPointF& p : r) radius += dist(p, c) / double(n);
  if (!(radius >= 20 && radius <= 2000)) return std::nullopt;
  double sq = 0;
  for (const QPointF& p : r) sq += std::pow(dist(p, c) - radius, 2);
  if (std::sqrt(sq / double(n)) > 0.035 * radius) return std::nullopt;
  double sweep = 0;
  for (qsizetype i = 1; i < n; ++i) {
    double change =
        std::atan2(r[i].y() - c.y(), r[i].x() - c.x()) - std::atan2(r[i - 1].y() - c.y(), r[i - 1].x() - c.x());
    // The angle jumps where it passes 180°: a step from 170° to -170° reads as -340° and is
    // corrected to 20°. Without this the sweep would be off by full turns.
    if (change > pi) change -= 2 * pi;
    if (change < -pi) change += 2 * pi;
    sweep += change;
  }
  // An arc must cover between 60° and 333°.
  if (std::abs(sweep) < pi / 3 || std::abs(sweep) > maxSweep) return std::nullopt;
  const int steps = std::max(40, int(std::ceil(std::abs(sweep) * radius / 4)));
  // Starts at the angle of the drawn start but on the fitted circle, so the ends may sit slightly
  // off the pen's. The sign of the sweep keeps the drawing direction.
  const double a0 = std::atan2(start.y() - c.y(), start.x() - c.x());
  Points out;
  out.reserve(steps + 1);
  for (int l = 0; l <= steps; ++l) {
    const double a = a0 + l * sweep / steps;
    out.append(c + radius * QPointF(std::cos(a), std::sin(a)));
  }
  return out;
}

// Tells whether the stroke runs along x without turning back, as a curve given by y over x must.
// Steps back of up to 0.2 are ignored, and 4% of the samples may exceed that: 3 of 96.
bool oneWay(const Points& pts) {
  const Points s = soften(pts, 3);
  const qsizetype n = s.size();
  if (n < 2) return false;
  const double dir = sign(s.last().x() - s.first().x());
  if (dir == 0) return false;
  int against = 0;
  for (qsizetype i = 1; i < n; ++i) {
    if ((s[i].x() - s[i - 1].x()) * dir < -0.2) ++against;
  }
  return against <= 0.04 * double(n);
}

// Fits y as a function of x in the frame given: a wave when there are at least two inner extremes,
// otherwise, or if the wave fails, a parabola.
std::optional<Points> function(const Points& pts, const QPointF& start, const QPointF& end, SnapKind* kind) {
  const qsizetype n = pts.size();
  if (n < 3) return std::nullopt;
  QList<double> xs, ys;
  for (const QPointF& p : pts) {
    xs.append(p.x());
    ys.append(p.y());
  }
  const auto [xMin, xMax] = std::minmax_element(xs.begin(), xs.end());
  const auto [yMin, yMax] = std::minmax_element(ys.begin(), ys.end());
  const double yRange = *yMax - *yMin;
  const double g = std::max(*xMax - *xMin, yRange);
  if (yRange < 12) return std::nullopt;

  // Peaks and troughs, with hysteresis so that a shaky pen adds none.
  enum class State { undecided, rising, falling } state = State::undecided;
  // A reversal counts only once y has come back by 20% of the range: by 10 for a stroke 50 high.
  const double u = 0.2 * yRange;
  qsizetype hi = 0, lo = 0;
  QList<int> extremes;
  for (qsizetype i = 1; i < n; ++i) {
    const double y = ys[i];
    if (y > ys[hi]) hi = i;
    if (y < ys[lo]) lo = i;
    if (state != State::falling && ys[hi] - y > u) {
      // An extreme at the very first sample is only where the stroke begins, not a peak.
      if (!(state == State::undecided && extremes.isEmpty() && hi == 0)) extremes.append(int(hi));
      state = State::falling;
      // The search for the next trough starts afresh here, so an earlier low cannot be taken for
      // it.
      lo = i;
    } else if (state != State::rising && y - ys[lo] > u) {
      if (!(state == State::undecided && extremes.isEmpty() && lo == 0)) extremes.append(int(lo));
      state = State::rising;
      hi = i;
    }
  }
  QList<int> inner;
  for (const int e : extremes) {
    // Extremes among the first or last three samples are ignored, since hooks at the ends of a
    // stroke look just like them.
    if (e >= 3 && e <= n - 4) inner.append(e);
  }
  if (inner.size() >= 2) {
    if (auto wave = sine(pts, inner)) {
      if (kind) *kind = SnapKind::wave;
      return wave;
    }
  }
  const auto a = polyFit(xs, ys);
  if (!a) return std::nullopt;
  double sq = 0, worst = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const double res = std::abs(ys[i] - ((*a)[0] + (*a)[1] * xs[i] + (*a)[2] * xs[i] * xs[i]));
    sq += res * res;
    worst = std::max(worst, res);
  }
  // With a larger extent of 200, the residual may be 5 in the mean square sense and 16 at worst.
  if (std::sqrt(sq / double(n)) > 0.025 * g || worst > 0.08 * g) return std::nullopt;
  const int m = std::max(60, int(std::ceil(std::abs(end.x() - start.x()) / 3)));
  Points out;
  out.reserve(m + 1);
  for (int j = 0; j <= m; ++j) {
    const double x = start.x() + j * (end.x() - start.x()) / m;
    out.append(QPointF(x, (*a)[0] + (*a)[1] * x + (*a)[2] * x * x));
  }
  if (kind) *kind = SnapKind::parabola;
  return out;
}

// Returns a0, a1 and a2 of y = a0 + a1 x + a2 x² by least squares, or none when the samples do not
// determine them, as when all share one x.
std::optional<std::array<double, 3>> polyFit(const QList<double>& xs, const QList<double>& ys) {
  const qsizetype n = std::min(xs.size(), ys.size());
  if (n == 0) return std::nullopt;
  double c = 0;
  for (qsizetype i = 0; i < n; ++i) c += xs[i] / double(n);
  double s = 1;
  for (qsizetype i = 0; i < n; ++i) s = std::max(s, std::abs(xs[i] - c));
  std::array<std::array<double, 4>, 3> m{};
  for (qsizetype i = 0; i < n; ++i) {
    // Shifting and scaling x into -1 to 1 keeps the fourth powers in the sums comparable in size;
    // raw page coordinates would drown the small terms. s is at least 1, so this never divides by
    // zero.
    const double t = (xs[i] - c) / s;
    const double powers[5] = {1, t, t * t, t * t * t, t * t * t * t};
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) m[j][k] += powers[j + k];
      m[j][3] += powers[j] * ys[i];
    }
  }
  const auto b = solve3(m, 1e-12);
  if (!b) return std::nullopt;
  std::array<double, 3> a{};
  for (int k = 0; k < 3; ++k) {
    // Expands ((x - c) / s)^j back into powers of x. With c = 10, s = 5 and b = {0, 0, 1} the
    // result is 4, -0.8 and 0.04, which is (x - 10)² / 25.
    for (int j = k; j < 3; ++j) a[k] += ((*b)[j] / std::pow(s, j)) * binomial(j, k) * std::pow(-c, j - k);
  }
  return a;
}

// Accepts a wave only if its extremes are evenly spaced and of similar height, then searches for
// the frequency that fits the samples best.
std::optional<Points> sine(const Points& pts, const QList<int>& extremes) {
  const qsizetype e = extremes.size();
  if (e < 2) return std::nullopt;
  QList<double> halves;
  for (qsizetype i = 1; i < e; ++i) halves.append(std::abs(pts[extremes[i]].x() - pts[extremes[i - 1]].x()));
  double d = 0;
  for (const double h : halves) d += h / double(halves.size());
  if (d < 15) return std::nullopt;
  for (const double h : halves) {
    // Neighbouring extremes are half a wavelength apart. With a mean of 40, each gap must lie
    // between 26 and 54.
    if (std::abs(h - d) > 0.35 * d) return std::nullopt;
  }
  QList<double> peaks, troughs;
  for (qsizetype i = 0; i < e; ++i) {
    const double y = pts[extremes[i]].y();
    // Each extreme is compared with the one before it, and the first with the second, to tell
    // peaks from troughs.
    const double neighbour = pts[extremes[i == 0 ? 1 : i - 1]].y();
    (y > neighbour ? peaks : troughs).append(y);
  }
  if (peaks.isEmpty() || troughs.isEmpty()) return std::nullopt;
  double peakMean = 0, troughMean = 0;
  for (const double y : peaks) peakMean += y / double(peaks.size());
  for (const double y : troughs) troughMean += y / double(troughs.size());
  const double amp = (peakMean - troughMean) / 2;
  if (amp < 6) return std::nullopt;
  for (const double y : peaks) {
    if (std::abs(y - peakMean) > 0.35 * amp) return std::nullopt;
  }
  for (const double y : troughs) {
    if (std::abs(y - troughMean) > 0.35 * amp) return std::nullopt;
  }
  double bestSum = std::numeric_limits<double>::infinity();
  double bestOmega = 0;
  std::array<double, 3> best{};
  // The frequency is the one unknown that no linear fit can give, so 41 values within 20% of the
  // estimate pi / d are tried and the one with the least squared error is kept.
  for (int i = -20; i <= 20; ++i) {
    const double omega = (pi / d) * (1 + 0.01 * i);
    const auto a = waveFit(pts, omega);
    if (!a) continue;
    double sum = 0;
    for (const QPointF& p : pts) {
      const double res = p.y() - ((*a)[0] + (*a)[1] * std::cos(omega * p.x()) + (*a)[2] * std::sin(omega * p.x()));
      sum += res * res;
    }
    if (sum < bestSum) {
      bestSum = sum;
      bestOmega = omega;
      best = *a;
    }
  }
  if (!std::isfinite(bestSum) || std::sqrt(bestSum / double(pts.size())) > 0.2 * amp) return std::nullopt;
  const double x0 = pts.first().x(), x1 = pts.last().x();
  const int m = std::max(60, int(std::ceil(std::abs(x1 - x0) / 3)));
  Points out;
  out.reserve(m + 1);
  for (int j = 0; j <= m; ++j) {
    const double x = x0 + j * (x1 - x0) / m;
    out.append(QPointF(x, best[0] + best[1] * std::cos(bestOmega * x) + best[2] * std::sin(bestOmega * x)));
  }
  return out;
}

// With the frequency fixed, the offset and the cosine and sine weights form a linear problem. The
// two weights together carry both amplitude and phase, so the phase needs no search.
std::optional<std::array<double, 3>> waveFit(const Points& pts, double omega) {
  std::array<std::array<double, 4>, 3> m{};
  for (const QPointF& p : pts) {
    const double basis[3] = {1, std::cos(omega * p.x()), std::sin(omega * p.x())};
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) m[j][k] += basis[j] * basis[k];
      m[j][3] += basis[j] * p.y();
    }
  }
  return solve3(m, 1e-9);
}

// A moving average over up to 2k + 1 samples, cut short near the ends. The first and last points
// stay exact, and reading from pts keeps averages from feeding into later ones.
Points soften(const Points& pts, int k) {
  const qsizetype n = pts.size();
  Points out = pts;
  for (qsizetype i = 1; i + 1 < n; ++i) {
    const qsizetype from = std::max<qsizetype>(0, i - k), to = std::min<qsizetype>(n - 1, i + k);
    out[i] = mean(pts, from, to + 1);
  }
  return out;
}

// The signed turn at point i, which must have a neighbour on both sides. Steps too short to have a
// direction count as no turn.
double turnAt(const Points& pts, qsizetype i) {
  const QPointF a = pts[i] - pts[i - 1], b = pts[i + 1] - pts[i];
  if (norm(a) < 1e-6 || norm(b) < 1e-6) return 0;
  return std::atan2(cross(a, b), dot(a, b));
}

// The turns are signed, so the two halves of an S cancel while a full loop adds up to 360°.
double turning(const Points& pts) {
  double total = 0;
  for (qsizetype i = 1; i + 1 < pts.size(); ++i) total += turnAt(pts, i);
  return total;
}

Points smooth(const Points& r, double error) {
  const Points s = soften(r, 2);
  const int n = int(s.size());
  if (n < 2) return s;
  QPointF t1, t2;
  if (n >= 4) {
    // Both end tangents point into the stroke, the second one backwards from the last point, as
    // fitCubic expects.
    t1 = unit(s[2] - s[0]);
    t2 = unit(s[n - 3] - s[n - 1]);
  } else {
    t1 = unit(s[n - 1] - s[0]);
    t2 = unit(s[0] - s[n - 1]);
  }
  std::vector<Cubic> chain;
  fitCubic(s, 0, n - 1, t1, t2, chain, error, 0);
  Points out{s[0]};
  for (const Cubic& c : chain) {
    const double polygonLength = dist(c[0], c[1]) + dist(c[1], c[2]) + dist(c[2], c[3]);
    const double wanted = std::ceil(polygonLength / 4);
    // The control polygon is at least as long as the curve, so samples average no more than 4
    // apart until the cap applies: a length of 120 gives 30. The value is limited before the cast
    // because converting a double too large for int is undefined.
    const int m = std::isfinite(wanted) ? std::clamp(int(std::min(wanted, 1e9)), 8, maxSamplesPerCubic) : 8;
    // Starts at 1 because the cubic's first point is already there as the end of the previous one.
    for (int j = 1; j <= m; ++j) out.append(bez(c, double(j) / m));
  }
  return out;
}

// Fits one cubic to the samples from first to last and, if it strays too far, splits at the worst
// sample and fits both parts. Pieces are appended in stroke order, and t1 and t2 are unit tangents
// pointing into the piece.
void fitCubic(const Points& pts, int first, int last, const QPointF& t1, const QPointF& t2, std::vector<Cubic>& chain,
              double error, int depth) {
  // With no sample between the ends, or past the depth limit, the piece is accepted with arms of a
  // third of the chord. This is what bounds the recursion.
  if (last - first < 2 || depth > 10) {
    const double a = dist(pts[last], pts[first]) / 3;
    chain.push_back({pts[first], pts[first] + t1 * a, pts[last] + t2 * a, pts[last]});
    return;
  }
  QList<double> u = chordParams(pts, first, last);
  Cubic curve = generateBezier(pts, first, last, u, t1, t2);
  auto [err, split] = maxError(pts, first, last, curve, u);
  if (err < error) {
    chain.push_back(curve);
    return;
  }
  // A near miss, under 16 for an error of 4, gets up to four rounds of better parameters before it
  // is split, which keeps the chain short.
  if (err < 4 * error) {
    for (int i = 0; i < 4; ++i) {
      u = reparameterize(pts, first, u, curve);
      curve = generateBezier(pts, first, last, u, t1, t2);
      std::tie(err, split) = maxError(pts, first, last, curve, u);
      if (err < error) {
        chain.push_back(curve);
        return;
      }
    }
  }
  // Points backwards along the stroke, as the end tangent of the left part must. The right part
  // gets its negation, so both share one direction and join without a kink.
  const QPointF centre = unit(pts[split - 1] - pts[split + 1]);
  fitCubic(pts, first, split, t1, centre, chain, error, depth + 1);
  fitCubic(pts, split, last, -centre, t2, chain, error, depth + 1);
}

// Places each sample between 0 and 1 by its share of the path length; if all samples coincide,
// every value is 0.
QList<double> chordParams(const Points& pts, int first, int last) {
  QList<double> u{0};
  for (int k = 1; k <= last - first; ++k) u.append(u.last() + dist(pts[first + k], pts[first + k - 1]));
  const double total = u.last();
  for (double& v : u) v = total > 0 ? v / total : 0;
  return u;
}

// The end points and the tangent directions are fixed, so the lengths of the two arms are the only
// unknowns, found by least squares from a 2 × 2 system.
Cubic generateBezier(const Points& pts, int first, int last, const QList<double>& u, const QPointF& t1,
                     const QPointF& t2) {
  double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
  const QPointF p0 = pts[first], p3 = pts[last];
  for (int k = 0; k <= last - first; ++k) {
    const double t = u[k], s = 1 - t;
    const double b0 = s * s * s, b1 = 3 * s * s * t, b2 = 3 * s * t * t, b3 = t * t * t;
    const QPointF a1 = t1 * b1, a2 = t2 * b2;
    // What remains of the sample once both arms are taken as zero, when the inner control points
    // coincide with the ends.
    const QPointF d = pts[first + k] - (p0 * (b0 + b1) + p3 * (b2 + b3));
    c11 += dot(a1, a1);
    c12 += dot(a1, a2);
    c22 += dot(a2, a2);
    x1 += dot(a1, d);
    x2 += dot(a2, d);
  }
  const double det = c11 * c22 - c12 * c12;
  double alpha1 = det == 0 ? 0 : (c22 * x1 - c12 * x2) / det;
  double alpha2 = det == 0 ? 0 : (c11 * x2 - c12 * x1) / det;
  const double l = dist(p3, p0);
  // Arms that point backwards or vanish would kink the curve; a third of the
  // chord is the safe guess. A value that is not finite is no arm either.
  if (!(alpha1 >= 1e-6 * l) || !(alpha2 >= 1e-6 * l) || !std::isfinite(alpha1) || !std::isfinite(alpha2))
    alpha1 = alpha2 = l / 3;
  return {p0, p0 + t1 * alpha1, p3 + t2 * alpha2, p3};
}

// Returns the largest distance and the sample it occurs at. The ends are skipped because the curve
// passes through them, so the index lies strictly inside and can serve as a split point; the
// middle is the fallback.
std::pair<double, int> maxError(const Points& pts, int first, int last, const Cubic& curve, const QList<double>& u) {
  double worst = 0;
  int at = (first + last) / 2;
  for (int i = first + 1; i < last; ++i) {
    const double d = dist(bez(curve, u[i - first]), pts[i]);
    if (d > worst) {
      worst = d;
      at = i;
    }
  }
  return {worst, at};
}

// Moves each parameter by one Newton step towards the point of the curve nearest its sample, where
// the offset is at right angles to the tangent.
QList<double> reparameterize(const Points& pts, int first, const QList<double>& u, const Cubic& curve) {
  // q1 and q2 are the control points of the first and second derivatives of the cubic.
  const QPointF q1[3] = {3 * (curve[1] - curve[0]), 3 * (curve[2] - curve[1]), 3 * (curve[3] - curve[2])};
  const QPointF q2[2] = {2 * (q1[1] - q1[0]), 2 * (q1[2] - q1[1])};
  QList<double> out;
  out.reserve(u.size());
  for (qsizetype k = 0; k < u.size(); ++k) {
    double t = u[k];
    const double s = 1 - t;
    const QPointF diff = bez(curve, t) - pts[first + k];
    const QPointF d1 = q1[0] * (s * s) + q1[1] * (2 * s * t) + q1[2] * (t * t);
    const QPointF d2 = q2[0] * s + q2[1] * t;
    const double den = dot(d1, d1) + dot(diff, d2);
    // A vanishing denominator leaves the parameter as it was, and the clamp keeps a wild step
    // within the curve.
    if (std::abs(den) >= 1e-12) t = std::clamp(t - dot(diff, d1) / den, 0.0, 1.0);
    out.append(t);
  }
  return out;
}

QPointF bez(const Cubic& c, double t) {
  const double s = 1 - t;
  return c[0] * (s * s * s) + c[1] * (3 * s * s * t) + c[2] * (3 * s * t * t) + c[3] * (t * t * t);
}

// A vector too short to have a direction gives the zero vector instead of a division by almost
// nothing.
QPointF unit(const QPointF& v) {
  const double l = norm(v);
  return l < 1e-9 ? QPointF(0, 0) : v / l;
}

double dot(const QPointF& a, const QPointF& b) {
  return a.x() * b.x() + a.y() * b.y();
}

}  // namespace detail

// The entry point for callers that need only the points; the kind of shape is dropped, and none
// means that nothing fitted.
std::optional<QList<QPointF>> snapStroke(const QList<QPointF>& points) {
  auto shape = detail::snapShape(points);
  if (!shape) return std::nullopt;
  return std::move(shape->points);
}

}  // namespace plumwick
