/*
 * Checks the filled outline built from pen samples, the thinning of stroke ends and the cache that
 * keeps outlines per record. The helpers make evenly spaced samples, cut a path into sub-paths and
 * test the shape rules shared by the outlines. Structure is read from sub-path counts: a dot is
 * one circle, while a longer piece is a start circle, an end circle and a body, so three sub-paths
 * mean one piece and six mean two. Where structure says too little, the path is painted and its
 * pixels are compared with the pen's path.
 */
#include "app/model/stroke_outline.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>
#include <random>
#include <string>

using plumwick::OutlineCache;
using plumwick::strokeOutline;
using plumwick::thinEnds;

namespace {

// Point i goes with width i. The lists may differ in length, and some cases use that on purpose.
struct Input {
  std::vector<QPointF> points;
  std::vector<double> widths;
};

Input constantWidth(std::vector<QPointF> points, double width) {
  Input in{std::move(points), {}};
  // Must read the size from in.points, since the parameter has been moved from by now.
  in.widths.assign(in.points.size(), width);
  return in;
}

// Points every `spacing` units along the polyline through corners.
std::vector<QPointF> along(const std::vector<QPointF>& corners, double spacing) {
  // Needs at least one corner; a single one comes back as it is.
  std::vector<QPointF> out{corners[0]};
  for (size_t i = 1; i < corners.size(); i++) {
    const QPointF d = corners[i] - corners[i - 1];
    // Rounding up keeps the steps no longer than spacing: a side of length 1 at spacing 0.3 gets 4
    // steps of 0.25. The minimum of 1 avoids dividing by zero when two corners coincide.
    const int n = std::max(1, int(std::ceil(std::hypot(d.x(), d.y()) / spacing)));
    for (int k = 1; k <= n; k++) out.push_back(corners[i - 1] + d * (double(k) / n));
  }
  return out;
}

std::vector<std::vector<QPainterPath::Element>> subpaths(const QPainterPath& path) {
  std::vector<std::vector<QPainterPath::Element>> out;
  for (int i = 0; i < path.elementCount(); i++) {
    const QPainterPath::Element e = path.elementAt(i);
    // The test for an empty list keeps out.back() valid even if a path did not begin with a move.
    if (e.isMoveTo() || out.empty()) out.emplace_back();
    out.back().push_back(e);
  }
  return out;
}

QPointF at(const QPainterPath::Element& e) {
  return QPointF(e.x, e.y);
}

// Shoelace sum with y pointing down: not negative for the winding we build.
// Taken about the first point, so that page coordinates cost no precision.
double shoelace(const QPolygonF& poly) {
  // Ends up as twice the area: the square (0,0), (1,0), (1,1), (0,1) gives 2, and the same corners
  // in reverse give -2. The index wraps round to close the polygon.
  double sum = 0;
  for (int i = 0; i < poly.size(); i++) {
    const QPointF a = poly[i] - poly[0];
    const QPointF b = poly[(i + 1) % poly.size()] - poly[0];
    sum += a.x() * b.y() - b.x() * a.y();
  }
  return sum;
}

// The same sum of the triangles' sizes, whatever their winding.
double unsignedArea(const QPolygonF& poly) {
  double sum = 0;
  for (int i = 0; i < poly.size(); i++) {
    const QPointF a = poly[i] - poly[0];
    const QPointF b = poly[(i + 1) % poly.size()] - poly[0];
    sum += std::abs(a.x() * b.y() - b.x() * a.y());
  }
  return sum;
}

// Non-zero fill, finite everywhere, every sub-path closed and wound one way.
void expectWellFormed(const QPainterPath& path, const std::string& what) {
  EXPECT_EQ(path.fillRule(), Qt::WindingFill) << what;
  // An empty path passes, so tests that expect ink must check for it themselves.
  if (path.isEmpty()) return;
  for (int i = 0; i < path.elementCount(); i++) {
    const QPainterPath::Element e = path.elementAt(i);
    // Fatal, because a NaN would make the closing and winding checks below meaningless. It leaves
    // this helper but not the calling test.
    ASSERT_TRUE(std::isfinite(e.x) && std::isfinite(e.y)) << what << " element " << i;
  }
  for (const auto& sub : subpaths(path)) {
    ASSERT_GE(sub.size(), 2u) << what;
    EXPECT_TRUE(sub.front().isMoveTo()) << what;
    EXPECT_EQ(at(sub.front()), at(sub.back())) << what << ": a sub-path is left open";
  }
  // Curves are flattened to polygons first. The tolerance grows with the piece: an unsigned sum of
  // 100 allows a signed sum down to -0.1.
  for (const QPolygonF& poly : path.toSubpathPolygons()) {
    // Rounding aside: a piece without width has no winding to speak of.
    EXPECT_GE(shoelace(poly), -1e-3 * unsignedArea(poly)) << what << ": a sub-path winds backwards";
  }
}

TEST(StrokeOutline, EmptyListsGiveAnEmptyPath) {
  const std::vector<QPointF> points{{1, 1}, {5, 5}};
  const std::vector<double> widths{2, 2};
  EXPECT_TRUE(strokeOutline(points, {}).isEmpty());
  EXPECT_TRUE(strokeOutline({}, widths).isEmpty());
  EXPECT_TRUE(strokeOutline({}, {}).isEmpty());
}

TEST(StrokeOutline, OnePointIsACircleOfHalfItsWidth) {
  const std::vector<QPointF> points{{10, 20}};
  const std::vector<double> widths{4};
  const QPainterPath path = strokeOutline(points, widths);
  // 0.5523 is the usual control point factor for drawing a quarter circle as one cubic curve. The
  // circle is one move and four curves of three elements, 13 in all, from (12, 20) through (10,
  // 22), which is clockwise on a screen where y points down.
  const double r = 2, k = 0.5523 * 2, x = 10, y = 20;
  const std::vector<QPointF> want{{x + r, y},     {x + r, y + k}, {x + k, y + r}, {x, y + r},     {x - k, y + r},
                                  {x - r, y + k}, {x - r, y},     {x - r, y - k}, {x - k, y - r}, {x, y - r},
                                  {x + k, y - r}, {x + r, y - k}, {x + r, y}};
  ASSERT_EQ(path.elementCount(), int(want.size()));
  // QPointF compares approximately, so the last digits of the control points do not matter.
  for (int i = 0; i < path.elementCount(); i++) EXPECT_EQ(at(path.elementAt(i)), want[i]) << "element " << i;
  EXPECT_TRUE(path.elementAt(0).isMoveTo());
  EXPECT_TRUE(path.elementAt(1).isCurveTo());
  expectWellFormed(path, "one point");
}

TEST(StrokeOutline, PointsNearTheFirstMakeOneDot) {
  struct Case {
    const char* name;
    Input in;
    QPointF centre;
    double radius;
  };
  // The dot's radius is half the widest width, wherever that occurs: widths 2, 3, 1 give 1.5. Its
  // centre is the last sample, except that one a mere 0.0005 from the first counts as the first.
  const Case cases[] = {
      {"one spot many times", {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}, {1, 2, 3, 2}}, {5, 5}, 1.5},
      {"last sample kept within step", {{{0, 0}, {0.3, 0}, {0.5, 0}}, {2, 3, 1}}, {0.5, 0}, 1.5},
      {"last sample on the first", {{{0, 0}, {0.2, 0.1}, {0.0005, 0}}, {1, 1, 2.5}}, {0, 0}, 1.25},
  };
  for (const Case& c : cases) {
    const QPainterPath path = strokeOutline(c.in.points, c.in.widths);
    ASSERT_EQ(path.elementCount(), 13) << c.name << ": one circle";
    EXPECT_EQ(at(path.elementAt(0)), c.centre + QPointF(c.radius, 0)) << c.name;
    // Two quarter curves of three elements after the move, element 6 is the point opposite the
    // start.
    EXPECT_EQ(at(path.elementAt(6)), c.centre - QPointF(c.radius, 0)) << c.name;
  }
}

TEST(StrokeOutline, TwoFarPointsMakeACapsule) {
  const Input in = constantWidth({{0, 0}, {40, 0}}, 2);
  const QPainterPath path = strokeOutline(in.points, in.widths);
  expectWellFormed(path, "capsule");
  const auto parts = subpaths(path);
  ASSERT_EQ(parts.size(), 3u) << "two circles and the body";
  // A circle starts one radius to the right of its centre, so (1, 0) belongs to the centre (0, 0)
  // and (41, 0) to (40, 0).
  EXPECT_EQ(at(parts[0][0]), QPointF(1, 0));
  EXPECT_EQ(at(parts[1][0]), QPointF(41, 0));
  for (const auto& e : parts[2]) {
    EXPECT_NEAR(std::abs(e.y), 1.0, 1e-12) << "straight sides one width apart";
    EXPECT_GE(e.x, -1e-12);
    EXPECT_LE(e.x, 40 + 1e-12);
  }
  // The round ends add a radius of 1 on either side: 40 + 2 wide and 2 high.
  EXPECT_EQ(path.boundingRect(), QRectF(-1, -1, 42, 2));
}

TEST(StrokeOutline, SharpTurnSplitsIntoPiecesThatShareTheTip) {
  const Input v = constantWidth(along({{0, 0}, {30, 0}, {0, 6}}, 0.5), 2);
  const QPainterPath path = strokeOutline(v.points, v.widths);
  expectWellFormed(path, "V");
  const auto parts = subpaths(path);
  // The first piece fills indexes 0 to 2 and the second 3 to 5, so parts[1] and parts[3] are the
  // two circles that meet at the tip. If they differed, a notch could show there.
  ASSERT_EQ(parts.size(), 6u) << "two pieces, each two circles and a body";
  // The first piece's end circle and the second piece's start circle coincide.
  ASSERT_EQ(parts[1].size(), parts[3].size());
  for (size_t i = 0; i < parts[1].size(); i++) EXPECT_EQ(at(parts[1][i]), at(parts[3][i]));
  // Takes the radius off the circle's rightmost point to get its centre back. The split need not
  // fall exactly on (30, 0); the check leaves 2.5 units for it.
  const QPointF tip = at(parts[1][0]) - QPointF(1, 0);
  EXPECT_LT(std::hypot(tip.x() - 30, tip.y()), 2.5) << "split at the tip";

  // The legs slope by about 20 degrees, so a corner turns by about 40, against about 169 at the
  // tip of the V.
  const Input zigzag = constantWidth(along({{0, 0}, {10, 3.6}, {20, 0}, {30, 3.6}, {40, 0}, {50, 3.6}}, 0.5), 2);
  const QPainterPath gentle = strokeOutline(zigzag.points, zigzag.widths);
  expectWellFormed(gentle, "zigzag");
  EXPECT_EQ(subpaths(gentle).size(), 3u) << "gentle turns stay one piece";

  // A right angle folds the outline only when the ink is wide for its turn.
  struct Corner {
    double width;
    size_t parts;
  };
  // The same corner is one piece at widths 0.5 and 6 and two pieces at width 12, so the split
  // depends on width as well as angle.
  for (const Corner c : {Corner{0.5, 3}, Corner{6, 3}, Corner{12, 6}}) {
    const Input l = constantWidth(along({{0, 0}, {30, 0}, {30, 30}}, 0.5), c.width);
    const QPainterPath corner = strokeOutline(l.points, l.widths);
    expectWellFormed(corner, "corner");
    EXPECT_EQ(subpaths(corner).size(), c.parts) << "width " << c.width;
  }
}

TEST(StrokeOutline, UsesTheShorterListOnly) {
  const std::vector<QPointF> points = along({{0, 0}, {20, 10}, {40, -5}}, 0.7);
  std::vector<double> widths;
  // Widths swing between 0.5 and 2.5, so pairing a point with the wrong width would change the
  // outline.
  for (size_t i = 0; i < points.size(); i++) widths.push_back(1.5 + std::sin(i * 0.3));
  const std::span<const QPointF> p(points);
  const std::span<const double> w(widths);
  struct Case {
    size_t points, widths;
  };
  // The surplus is cut from either list: all 69 points with 20 widths must give what 20 and 20
  // give. Case{1, 9} comes down to a single point. The counts must stay within the lists, as
  // span::first requires.
  for (const Case c : {Case{points.size(), 20}, Case{15, widths.size()}, Case{1, 9}, Case{9, 2}}) {
    const size_t n = std::min(c.points, c.widths);
    const QPainterPath got = strokeOutline(p.first(c.points), w.first(c.widths));
    EXPECT_EQ(got, strokeOutline(p.first(n), w.first(n))) << c.points << " points, " << c.widths << " widths";
    expectWellFormed(got, "mismatched");
  }
}

TEST(StrokeOutline, LeavesOutDamagedSamples) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Input clean = constantWidth(along({{0, 0}, {10, 10}, {20, 0}}, 0.8), 2);
  Input damaged = clean;
  // Both lists get an entry at the same index, or the clean samples after it would be paired with
  // the wrong widths.
  damaged.points.insert(damaged.points.begin() + 5, QPointF(nan, 3));
  damaged.widths.insert(damaged.widths.begin() + 5, 2);
  // A sound point with an infinite width: one bad half is enough to drop the pair.
  damaged.points.insert(damaged.points.begin() + 9, QPointF(4, 4));
  damaged.widths.insert(damaged.widths.begin() + 9, inf);
  EXPECT_EQ(strokeOutline(damaged.points, damaged.widths), strokeOutline(clean.points, clean.widths));
  const std::vector<QPointF> onlyBad{{nan, nan}};
  // Once the bad sample is dropped nothing is left, which must behave like empty lists.
  EXPECT_TRUE(strokeOutline(onlyBad, std::vector<double>{1}).isEmpty());
}

TEST(StrokeOutline, WellFormedForAnyInput) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int trial = 0; trial < 300; trial++) {
    // The product of two random numbers favours short strokes; lengths run from 1 to 400 samples.
    const int n = 1 + int(unit(rng) * unit(rng) * 400);
    // The kind of movement repeats every 5 trials and the width rules below every 7 and 11. With
    // no common factor between them, 300 trials bring each movement together with zero, very wide
    // and ordinary widths.
    const int kind = trial % 5;
    Input in;
    QPointF p(unit(rng) * 700, unit(rng) * 900);
    double heading = unit(rng) * 6.28;
    for (int i = 0; i < n; i++) {
      switch (kind) {
        case 0:  // jittery hand
          heading += (unit(rng) - 0.5) * 0.6;
          p += QPointF(std::cos(heading), std::sin(heading)) * (0.3 + unit(rng)) +
               QPointF(unit(rng) - 0.5, unit(rng) - 0.5) * 0.4;
          break;
        case 1:  // scribble back and forth
          // Turns round after every seven samples, so the stroke keeps crossing its own ink.
          p += QPointF((i / 7 % 2 ? -1 : 1) * 1.3, (unit(rng) - 0.5) * 0.8);
          break;
        case 2:  // repeated points and tiny moves
          if (unit(rng) < 0.5) p += QPointF(unit(rng) - 0.5, unit(rng) - 0.5) * 0.01;
          break;
        case 3:  // wild jumps
          p = QPointF(unit(rng) * 700, unit(rng) * 900);
          break;
        default:  // a spiral, overlapping itself
          // A turn takes about 16 samples, in which the radius grows by some 0.3, so neighbouring
          // turns overlap at most widths.
          p = QPointF(300 + (5 + i * 0.02) * std::cos(i * 0.4), 300 + (5 + i * 0.02) * std::sin(i * 0.4));
          break;
      }
      in.points.push_back(p);
      // The zero rule is tested first: trial 77 fits both and gets no width.
      const double w = trial % 7 == 0 ? 0.0 : (trial % 11 == 0 ? 40 * unit(rng) : 0.3 + 4 * unit(rng));
      in.widths.push_back(w);
    }
    expectWellFormed(strokeOutline(in.points, in.widths), "trial " + std::to_string(trial));
    // A fatal failure inside the helper returns from the helper alone; without this the remaining
    // trials would run on.
    if (HasFatalFailure()) return;
  }
}

double distanceToPolyline(QPointF q, const std::vector<QPointF>& line) {
  double best = std::hypot(q.x() - line[0].x(), q.y() - line[0].y());
  for (size_t i = 1; i < line.size(); i++) {
    const QPointF a = line[i - 1], d = line[i] - a;
    const double len2 = QPointF::dotProduct(d, d);
    // Clamping keeps the nearest point between the segment's ends. A segment of no length would
    // divide by zero, so its start is used.
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(q - a, d) / len2, 0.0, 1.0) : 0.0;
    const QPointF c = a + d * t;
    best = std::min(best, std::hypot(q.x() - c.x(), q.y() - c.y()));
  }
  return best;
}

// Filled with its own rule, the outline covers the pen's whole path (ends,
// joins and overlaps included) and nothing far from it.
TEST(StrokeOutline, FillPaintsTheWholeStrokeAndNothingElse) {
  struct Case {
    const char* name;
    std::vector<QPointF> points;
    QPointF corner;  // smoothing rounds a sharp corner off: no hole test near it
  };
  std::vector<QPointF> loop;
  // 160 steps of 0.05 make 8 radians, more than the 6.28 of a full turn, so the end runs over the
  // start. With the wrong fill rule the overlap would come out as a hole.
  for (int i = 0; i <= 160; i++) loop.push_back({40 + 25 * std::cos(i * 0.05), 40 + 25 * std::sin(i * 0.05)});
  // A corner of (-99, -99) lies far outside the image and switches the exception off for shapes
  // without a sharp corner.
  const Case cases[] = {
      {"capsule", {{10, 40}, {70, 40}}, {-99, -99}},
      {"V", along({{10, 10}, {70, 40}, {10, 70}}, 0.6), {70, 40}},
      {"hairpin", along({{10, 30}, {70, 32}, {12, 36}}, 0.6), {70, 32}},
      {"loop over itself", loop, {-99, -99}},
  };
  const double width = 4, scale = 2;
  for (const Case& c : cases) {
    const Input in = constantWidth(c.points, width);
    const QPainterPath path = strokeOutline(in.points, in.widths);
    QImage image(80 * scale, 80 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      // The inner scope ends the painter before the pixels are read.
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.scale(scale, scale);
      painter.fillPath(path, Qt::black);
    }
    int holes = 0, strays = 0;
    // Holes: pixels close to the pen's path that are not fully painted.
    for (const QPointF& q : along(c.points, 0.25)) {
      if (std::hypot(q.x() - c.corner.x(), q.y() - c.corner.y()) < 4) continue;
      for (int y = int((q.y() - 0.5) * scale); y <= int((q.y() + 0.5) * scale); y++) {
        for (int x = int((q.x() - 0.5) * scale); x <= int((q.x() + 0.5) * scale); x++) {
          const QPointF centre((x + 0.5) / scale, (y + 0.5) / scale);
          // Tests pixel centres within 4 / 2 - 1.5 = 0.5 units of the path. The 1.5 left over is
          // room for smoothing to shift the centre line.
          if (std::hypot(centre.x() - q.x(), centre.y() - q.y()) > width / 2 - 1.5) continue;
          if (qAlpha(image.pixel(x, y)) < 250) holes++;
        }
      }
    }
    // Strays: painted pixels far from it. Smoothing may move the centre line
    // by up to 1.4 units at this width.
    for (int y = 0; y < image.height(); y++) {
      for (int x = 0; x < image.width(); x++) {
        if (qAlpha(image.pixel(x, y)) == 0) continue;
        const QPointF q((x + 0.5) / scale, (y + 0.5) / scale);
        // Anything painted, even faintly, must lie within 2 + 1.5 = 3.5 units of the path.
        if (distanceToPolyline(q, c.points) > width / 2 + 1.5) strays++;
      }
    }
    EXPECT_EQ(holes, 0) << c.name;
    EXPECT_EQ(strays, 0) << c.name;
  }
}

TEST(ThinEnds, TapersBothEndsOfLongStrokes) {
  // 51 points one unit apart: L = 50, wmax = 2, so the taper runs over 4 units
  // and the ends lose 0.4 × min((25 − 1) / 4, 1) = 40 %.
  std::vector<QPointF> points;
  for (int i = 0; i <= 50; i++) points.push_back({double(i), 0});
  const std::vector<double> widths(51, 2.0);
  const std::vector<double> thin = thinEnds(points, widths);
  ASSERT_EQ(thin.size(), 51u);
  EXPECT_DOUBLE_EQ(thin[0], 1.2);
  EXPECT_DOUBLE_EQ(thin[50], 1.2);
  // The loss shrinks with the square of the taper still ahead. One unit in, 0.75 of it remains: 2
  // × (1 - 0.225) = 1.55.
  EXPECT_DOUBLE_EQ(thin[1], 2 * (1 - 0.4 * 0.75 * 0.75));
  // Sample 48 is two units from the far end, half way through the taper, which gives 1.8.
  EXPECT_DOUBLE_EQ(thin[48], 2 * (1 - 0.4 * 0.5 * 0.5));
  // Samples 4 and 46 lie exactly where the tapers stop and already have the full width.
  for (int i = 4; i <= 46; i++) EXPECT_DOUBLE_EQ(thin[i], 2.0) << i;

  // 10 units at width 2: five times the widest only just, so 0.4 × (5 − 1) / 4.
  std::vector<QPointF> shortLine;
  for (int i = 0; i <= 10; i++) shortLine.push_back({0, double(i)});
  const std::vector<double> shortThin = thinEnds(shortLine, std::vector<double>(11, 2.0));
  EXPECT_DOUBLE_EQ(shortThin[0], 2 * (1 - 0.4));
  // 6 units: 0.4 × (3 − 1) / 4 = 0.2, over min(4, 1.5) units.
  const std::vector<double> six = thinEnds(std::span(shortLine).first(7), std::vector<double>(7, 2.0));
  EXPECT_DOUBLE_EQ(six[0], 2 * (1 - 0.2));
  // One unit into a taper of 1.5 a third is left, a ninth when squared: 2 × (1 - 0.2 / 9), about
  // 1.956.
  EXPECT_DOUBLE_EQ(six[1], 2 * (1 - 0.2 * (1 - 1 / 1.5) * (1 - 1 / 1.5)));
  EXPECT_DOUBLE_EQ(six[3], 2.0);
}

TEST(ThinEnds, LeavesShortOrOddStrokesAlone) {
  struct Case {
    const char* name;
    Input in;
  };
  // These must come back unchanged. Two points are left alone even over 100 units, and the second
  // stroke is 2 units long against a widest width of 2.5.
  const Case cases[] = {
      {"two points", {{{0, 0}, {100, 0}}, {3, 3}}},
      {"shorter than its widest width", {{{0, 0}, {1, 0}, {2, 0}}, {1, 2.5, 1}}},
      {"no width at all", {{{0, 0}, {10, 0}, {20, 0}}, {0, 0, 0}}},
      {"three widths for many points", {along({{0, 0}, {0, 1}}, 0.1), {1, 2, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(thinEnds(c.in.points, c.in.widths), c.in.widths) << c.name;

  // Widths past the last point have no place on the stroke and stay as they are.
  std::vector<QPointF> points;
  for (int i = 0; i <= 20; i++) points.push_back({i * 1.0, 0});
  std::vector<double> widths(25, 1.0);
  const std::vector<double> thin = thinEnds(points, widths);
  ASSERT_EQ(thin.size(), 25u);
  // Point 20 is the last one that has a place, so the far taper ends there and not at the last
  // width.
  EXPECT_LT(thin[20], 1.0);
  for (int i = 21; i < 25; i++) EXPECT_EQ(thin[i], 1.0);
}

TEST(OutlineCache, BuildsOncePerLiveRecord) {
  struct Record {
    std::vector<QPointF> points;
    std::vector<double> widths;
  };
  OutlineCache cache(QStringLiteral("stroke outline"));
  EXPECT_EQ(plumwick::outlines().label(), "stroke outline");

  // Two records with equal contents but separate addresses, to tell identity from value.
  auto a = std::make_shared<const Record>(Record{{{0, 0}, {30, 0}}, {2, 2}});
  auto b = std::make_shared<const Record>(Record{{{0, 0}, {30, 0}}, {2, 2}});
  const QPainterPath first = cache.outlineOf(a, a->points, a->widths);
  EXPECT_EQ(first, strokeOutline(a->points, a->widths));
  ASSERT_NE(cache.find(a), nullptr);
  EXPECT_EQ(cache.find(b), nullptr) << "keyed by identity, not by value";
  // A hit does not look at the points again.
  EXPECT_EQ(cache.outlineOf(a, {}, {}), first);

  // Records that share one owner are still told apart.
  auto both = std::make_shared<const std::pair<Record, Record>>(Record{{{0, 0}}, {4}}, Record{{{9, 9}}, {4}});
  // An aliasing pointer: left and right share the ownership of both but point at different
  // members. A key made from the owner alone would mix them up.
  const std::shared_ptr<const Record> left(both, &both->first);
  const std::shared_ptr<const Record> right(both, &both->second);
  const QPainterPath l = cache.outlineOf(left, left->points, left->widths);
  const QPainterPath r = cache.outlineOf(right, right->points, right->widths);
  EXPECT_NE(l, r);
  // The entries are a, left and right; looking for b with find added none.
  EXPECT_EQ(cache.liveCount(), 3u);

  // An entry lives as long as its record.
  a.reset();
  // Dropping a also shows that the cache holds no share of a record, or the count would stay at 3.
  EXPECT_EQ(cache.liveCount(), 2u);
  // Many short-lived records do not pile up.
  for (int i = 0; i < 1000; i++) {
    // The record dies at the end of the round, and a later one may be given the same address, so
    // an address alone would not do as a key.
    auto temp = std::make_shared<const Record>(Record{{{double(i), 0}}, {1}});
    cache.outlineOf(temp, temp->points, temp->widths);
  }
  EXPECT_EQ(cache.liveCount(), 2u);
  // size() may still include entries of dead records, which is why it gets a bound while
  // liveCount() gets an exact number. Without any clearing it would pass 1000.
  EXPECT_LE(cache.size(), 130u);
  EXPECT_NE(cache.find(left), nullptr);
  EXPECT_NE(cache.find(right), nullptr);
}

}  // namespace
