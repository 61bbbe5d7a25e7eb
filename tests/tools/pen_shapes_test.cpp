/*
 * Checks how a drawn stroke is replaced by a clean line, polygon, ellipse, star or curve, and when
 * it is left alone. `snapStroke` gives only points, whereas `detail::snapShape` also tells the
 * kind, so most tests use the latter. Other tests call single stages directly: trimming the ends,
 * finding and squaring corners, the recogniser, the curve fits and the chain of cubics. Where a
 * stage expects prepared input, the stroke is first resampled to 96 points, as `detail::resample`
 * does here. Noise comes from generators with fixed seeds, so each run sees the same strokes.
 */
#include "app/tools/pen_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "drawn_strokes.h"

namespace plumwick {
namespace {

using detail::Points;
using detail::SnapKind;
constexpr double pi = std::numbers::pi;

double dist(const QPointF& a, const QPointF& b) {
  return std::hypot(a.x() - b.x(), a.y() - b.y());
}

Points straight(const QPointF& a, const QPointF& b, int n) {
  Points out;
  // Both ends are included, hence n − 1 steps, and n must be at least 2 to avoid dividing by zero.
  // From x = 0 to 110, 12 points lie 10 apart.
  for (int i = 0; i < n; ++i) out.append(a + (b - a) * (double(i) / (n - 1)));
  return out;
}

// Evenly spaced points along a path, without noise.
Points clean(const Points& ideal, double step = 3) {
  // A generator of its own keeps this helper from advancing the one a test uses for its noisy
  // strokes.
  std::mt19937 rng(1);
  return test::drawn(ideal, rng, {step, step, 0, 0});
}

double maxGap(const Points& pts) {
  double worst = 0;
  for (qsizetype i = 1; i < pts.size(); ++i) worst = std::max(worst, dist(pts[i - 1], pts[i]));
  return worst;
}

std::optional<SnapKind> kindOf(const Points& pts) {
  const auto s = detail::snapShape(pts);
  // A refused stroke gives an empty optional, which compares unequal to every kind, so callers can
  // compare without checking first.
  return s ? std::optional(s->kind) : std::nullopt;
}

TEST(SnapStroke, RefusesStrokesTooFewTooShortOrTooSmall) {
  // 12 points is the first size that is looked at.
  EXPECT_FALSE(snapStroke(straight({0, 0}, {110, 0}, 11)));
  // The length is 110 in both calls, so the number of points alone decides between refusal and a
  // line.
  const auto line = detail::snapShape(straight({0, 0}, {110, 0}, 12));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->kind, SnapKind::line);

  struct Case {
    const char* what;
    Points points;
    bool snaps;
  };
  // The sizes sit on either side of the limits: paths of 39.5 and 40.5 around 40, and squares of
  // side 16.5 and 17.5 with diagonals of 23.3 and 24.7 around 24. The squares' paths, 66 and 70,
  // are long enough, so only the diagonal can refuse them.
  const Case cases[] = {
      {"path 39.5", straight({0, 0}, {39.5, 0}, 20), false},
      {"path 40.5", straight({0, 0}, {40.5, 0}, 20), true},
      // A scribble with a long path inside a small box.
      {"diagonal below 24",
       [] {
         // The points hop between the corners of a 16 by 16 box: the path is about 750 long, but
         // the diagonal is only 22.6.
         Points p;
         for (int i = 0; i < 40; ++i) p.append(QPointF(i % 2 ? 16 : 0, (i / 2) % 2 ? 16 : 0));
         return p;
       }(),
       false},
      {"all in one point", Points(50, QPointF(5, 5)), false},
      // Squares with a path long enough: the diagonal decides.
      {"square, diagonal 23.3", clean(test::loopPath({{100, 100}, {116.5, 100}, {116.5, 116.5}, {100, 116.5}}), 1),
       false},
      {"square, diagonal 24.7", clean(test::loopPath({{100, 100}, {117.5, 100}, {117.5, 117.5}, {100, 117.5}}), 1),
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(snapStroke(c.points).has_value(), c.snaps) << c.what;
}

TEST(SnapStroke, CollapsesAnEndDwellOfFourPointsOrMore) {
  struct Case {
    int cluster;  // points held within the trim radius at the end, the last one included
    bool collapsed;
  };
  for (const Case c : {Case{3, false}, Case{4, true}, Case{6, true}}) {
    Points pts = straight({0, 0}, {200, 0}, 21);  // 10 apart: the trim radius is 6
    Points held;
    // The held points zigzag within 2 units of (200, 0), well inside the radius. The straight
    // part's own last point belongs to the cluster, so one fewer is added here.
    for (int i = 0; i < c.cluster - 1; ++i) held.append(QPointF(200 + (i % 2 ? 1.5 : -1.5), i % 3 - 1.0));
    pts += held;
    const Points t = detail::trimEnds(pts);
    QPointF mean;
    for (qsizetype i = pts.size() - c.cluster; i < pts.size(); ++i) mean += pts[i] / c.cluster;
    if (c.collapsed) {
      EXPECT_EQ(t.size(), 20 + 1) << c.cluster;  // the 20 points before the cluster, then its mean
      EXPECT_LT(dist(t.last(), mean), 1e-9) << c.cluster;
    } else {
      // Three points are too few for a dwell, so nothing is merged and the stroke ends where it
      // was lifted.
      EXPECT_EQ(t.size(), pts.size()) << c.cluster;
      EXPECT_EQ(t.last(), pts.last()) << c.cluster;
    }
  }
  // Points that land close to the first one are dropped; the first stays.
  Points landing{{0, 0}, {1, 1}, {2, 0}, {-1, 1}};
  // The start is treated unlike the end: the four landing points are not averaged, which would
  // give (0.5, 0.5), but reduced to the first one. The next point left is then (10, 0).
  landing += straight({10, 0}, {200, 0}, 20);
  const Points t = detail::trimEnds(landing);
  EXPECT_EQ(t.first(), QPointF(0, 0));
  EXPECT_EQ(t[1], QPointF(10, 0));
}

TEST(SnapStroke, StraightStrokeBecomesASpacedLineWithinTheChordTest) {
  std::mt19937 rng(5);
  const Points drawn = test::drawn(test::segmentPath({100, 100}, {400, 180}), rng);
  const auto s = detail::snapShape(drawn);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->kind, SnapKind::line);
  // The line runs between the ends of the trimmed stroke, which may differ from the raw ones when
  // a dwell was merged.
  const Points trimmed = detail::trimEnds(drawn);
  EXPECT_EQ(s->points.first(), trimmed.first());
  EXPECT_EQ(s->points.last(), trimmed.last());
  EXPECT_LE(maxGap(s->points), 10 + 1e-9);

  // A fine zigzag hugs its chord but runs 1.25 times as far or more: no line.
  struct Case {
    double period;
    bool line;
  };
  // Each half period rises or falls by 3, so the ratio of path to chord grows as the period
  // shrinks: hypot(20, 3) / 20 = 1.01 for 40, hypot(2, 3) / 2 = 1.80 for 4 and hypot(1, 3) / 1 =
  // 3.16 for 2. Only the first stays below 1.25.
  for (const Case c : {Case{40, true}, Case{4, false}, Case{2, false}}) {
    Points zig;
    for (double x = 0; x <= 300; x += c.period / 2) zig.append(QPointF(x, std::fmod(x, c.period) == 0 ? 0 : 3));
    EXPECT_EQ(kindOf(zig) == SnapKind::line, c.line) << c.period;
  }
}

TEST(SnapStroke, ClosedCornersBecomePolygonsWithFittedCorners) {
  struct Case {
    int corners;
  };
  for (const int n : {3, 5, 6}) {
    std::mt19937 rng(n);
    const Points corners = test::regularCorners(n, {300, 300}, 120, 0.3);
    const auto s = detail::snapShape(test::drawn(test::loopPath(corners), rng));
    ASSERT_TRUE(s) << n;
    EXPECT_EQ(s->kind, SnapKind::polygon) << n;
    EXPECT_EQ(s->points.first(), s->points.last()) << n;
    EXPECT_LE(maxGap(s->points), 10 + 1e-9);
    // Every drawn corner has a sharp corner of the result close by.
    for (const QPointF& c : corners) {
      double best = 1e9;
      for (const QPointF& p : s->points) best = std::min(best, dist(p, c));
      EXPECT_LT(best, 6) << n;
    }
  }
  // A rounded corner still gives a sharp one: the sides' lines cross there.
  Points rounded;
  const Points tri = test::regularCorners(3, {300, 300}, 120, 0);
  for (int i = 0; i < 3; ++i) {
    const QPointF a = tri[i], b = tri[(i + 1) % 3], c = tri[(i + 2) % 3];
    // Each side is drawn without its first and last 8 %, and a short cut joins it to the next
    // side. No drawn point reaches a corner, so a result within 2 units of it has to come from
    // extending the sides.
    rounded += test::segmentPath(a + (b - a) * 0.08, b + (a - b) * 0.08);
    rounded += test::segmentPath(b + (a - b) * 0.08, b + (c - b) * 0.08);
  }
  const auto s = detail::snapShape(clean(rounded));
  ASSERT_TRUE(s);
  ASSERT_EQ(s->kind, SnapKind::polygon);
  for (const QPointF& c : tri) {
    double best = 1e9;
    for (const QPointF& p : s->points) best = std::min(best, dist(p, c));
    EXPECT_LT(best, 2);
  }
}

TEST(SnapStroke, SquaresRectanglesNearTheAxes) {
  const auto rect = [](double tilt) {
    Points c{{-100, -60}, {100, -60}, {100, 60}, {-100, 60}};
    for (QPointF& p : c)
      p = QPointF(300 + p.x() * std::cos(tilt) - p.y() * std::sin(tilt),
                  300 + p.x() * std::sin(tilt) + p.y() * std::cos(tilt));
    return c;
  };
  struct Case {
    double degrees;
    double wantTilt;  // of the result's sides
  };
  // Sides 5° off an axis are turned onto it, and 85° counts as 5° off the vertical. At 10° the
  // tilt is kept, so the limit lies somewhere between the two.
  for (const Case c : {Case{5, 0}, Case{-5, 0}, Case{10, 10}, Case{85, 90}}) {
    const double tilt = c.degrees * pi / 180;
    // The corner step alone.
    const Points sq = detail::squared(rect(tilt));
    const double got = std::atan2(sq[1].y() - sq[0].y(), sq[1].x() - sq[0].x()) * 180 / pi;
    EXPECT_NEAR(got, c.wantTilt, 1e-9) << c.degrees;
    for (int j = 0; j < 4; ++j) {
      // The index j + 3 modulo 4 is the corner before j. The sides into and out of a corner are
      // perpendicular when their dot product is zero.
      const QPointF in = sq[j] - sq[(j + 3) % 4], out = sq[(j + 1) % 4] - sq[j];
      EXPECT_NEAR(detail::dot(in, out), 0, 1e-6) << c.degrees;
    }
    // And a drawn one.
    std::mt19937 rng(int(c.degrees) + 100);
    const auto s = detail::snapShape(test::drawn(test::loopPath(rect(tilt)), rng));
    ASSERT_TRUE(s) << c.degrees;
    ASSERT_EQ(s->kind, SnapKind::polygon) << c.degrees;
    Points corners;
    // The result also has points along its sides, so the corners are those where the direction
    // changes. The last point repeats the first and is left out of n, or the step across the joint
    // would have no length. The limit is relative to both step lengths, so it bounds the sine of
    // the turn.
    for (qsizetype i = 0; i + 1 < s->points.size(); ++i) {
      const qsizetype n = s->points.size() - 1;
      const QPointF u = s->points[i] - s->points[(i + n - 1) % n], v = s->points[(i + 1) % n] - s->points[i];
      if (std::abs(u.x() * v.y() - u.y() * v.x()) > 1e-6 * std::hypot(u.x(), u.y()) * std::hypot(v.x(), v.y()))
        corners.append(s->points[i]);
    }
    ASSERT_EQ(corners.size(), 4) << c.degrees;
    // Snapped to the axes exactly; off them, the drawn tilt stays as fitted.
    const double side = std::atan2(corners[1].y() - corners[0].y(), corners[1].x() - corners[0].x()) * 180 / pi;
    // The result may start at any corner, so directions are compared modulo 90°: a side at 100°
    // still matches a tilt of 10°. The tilt that is kept comes from a noisy stroke and may be up
    // to 1° off.
    EXPECT_NEAR(std::remainder(side - c.wantTilt, 90), 0, c.wantTilt == 10 ? 1 : 1e-6) << c.degrees;
    for (int j = 0; j < 4; ++j) {
      const QPointF in = corners[j] - corners[(j + 3) % 4], out = corners[(j + 1) % 4] - corners[j];
      EXPECT_NEAR(detail::dot(in, out), 0, 1e-6) << c.degrees;
    }
  }
  // A corner of about 70°: the fitted corners stay as they are.
  const Points kite{{0, 0}, {200, 0}, {200 + 120 * std::cos(70 * pi / 180), 120 * std::sin(70 * pi / 180)}, {0, 140}};
  EXPECT_EQ(detail::squared(kite), kite);
  std::mt19937 rng(70);
  Points drawnKite = kite;
  // A shift changes no angle, so the drawn shape has the same corners to find as `kite`.
  for (QPointF& p : drawnKite) p += QPointF(200, 200);
  const auto s = detail::snapShape(test::drawn(test::loopPath(drawnKite), rng));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->kind, SnapKind::polygon);
  double best = 1e9;
  for (const QPointF& p : s->points) best = std::min(best, dist(p, drawnKite[2]));
  EXPECT_LT(best, 5);
}

TEST(SnapStroke, CornerFindingLeavesACleanCircleToTheRecogniser) {
  Points circle;
  for (int i = 0; i < 96; ++i)
    circle.append(QPointF(300 + 100 * std::cos(2 * pi * i / 96), 300 + 100 * std::sin(2 * pi * i / 96)));
  // The diagonal is 282.8, so the tolerance of 0.06 × d is 17. A 90° arc of radius 100 bulges 29.3
  // from its chord and is split, a 45° arc only 7.6 and is not, which leaves eight sides. `rdp`
  // adds inner corners only, so index 0 goes in before the call and 96 after it.
  const double d = std::hypot(200, 200);
  Points loop = circle;
  loop.append(circle.first());
  QList<int> corners{0};
  detail::rdp(loop, 0, 96, corners, 0.06 * d);
  corners.append(96);
  EXPECT_GE(corners.size() - 1, 7);
  EXPECT_LE(corners.size() - 1, 9);
  // `polygon` has to decline the eight-sided result, or the circle would never get as far as the
  // recogniser.
  EXPECT_FALSE(detail::polygon(circle, d));
  const auto s = detail::snapShape(clean(test::ovalPath({300, 300}, 100, 100, 0.4, 2 * pi)));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->kind, SnapKind::ellipse);
}

TEST(SnapStroke, RecognisedOvalsBecomeCirclesOrEllipsesByTheirBox) {
  struct Case {
    double a, b;
    double wantA, wantB;
  };
  // Half axes of 50 and 45 are close enough for a circle of their mean, 47.5. With 50 and 40 the
  // ellipse keeps both.
  for (const Case c : {Case{50, 45, 47.5, 47.5}, Case{50, 40, 50, 40}}) {
    // 96 points whose box is exactly 2a by 2b.
    Points r;
    // 96 is divisible by 4, so the indices 0, 24, 48 and 72 hit the four extreme points and the
    // box is exact.
    for (int i = 0; i < 96; ++i)
      r.append(QPointF(200 + c.a * std::cos(2 * pi * i / 96), 300 + c.b * std::sin(2 * pi * i / 96)));
    const auto s = detail::recognisedShape(r);
    ASSERT_TRUE(s) << c.b;
    EXPECT_EQ(s->kind, SnapKind::ellipse);
    const QRectF box = detail::bounds(s->points);
    EXPECT_NEAR(box.center().x(), 200, 1e-6) << c.b;
    EXPECT_NEAR(box.width() / 2, c.wantA, 1e-6) << c.b;
    EXPECT_NEAR(s->points[0].x() - 200, c.wantA, 1e-9) << c.b;  // starts at the rightmost point
    double top = 0;
    for (const QPointF& p : s->points) top = std::max(top, std::abs(p.y() - 300));
    // The outline is made of separate points that need not include the topmost one, so its height
    // gets a margin of 5 %.
    EXPECT_NEAR(top, c.wantB, 0.05 * c.wantB) << c.b;
    EXPECT_LE(maxGap(s->points), 6.6) << c.b;
    EXPECT_EQ(s->points.first().x(), s->points.last().x());
  }
}

TEST(SnapStroke, OpenRoundStrokesNeverBecomeOvals) {
  // Ends 0.3 of the diagonal or more apart: up to about 1.7 turns of a half circle.
  for (const double sweep : {1.2 * pi, 1.4 * pi, 1.6 * pi}) {
    std::mt19937 rng(int(sweep * 10));
    // The longest sweep, 288°, still leaves a gap of 2 × 100 × sin 144° = 118 between its ends.
    // The box's diagonal is at most 283, so the gap stays above 0.3 of it.
    const Points drawn = test::drawn(test::ovalPath({300, 300}, 100, 100, 0.2, sweep), rng);
    const auto s = detail::snapShape(drawn);
    // Nothing at all or another kind is fine here; only the closed figures are ruled out.
    if (s) {
      EXPECT_NE(s->kind, SnapKind::ellipse) << sweep;
      EXPECT_NE(s->kind, SnapKind::star) << sweep;
    }
  }
}

TEST(SnapStroke, StarsComeFromTheRecogniser) {
  std::mt19937 rng(9);
  const Points drawn = test::drawn(test::starPath({300, 300}, 150, 0.1, false, true), rng);
  const auto s = detail::snapShape(drawn);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->kind, SnapKind::star);
  EXPECT_EQ(s->points.first(), s->points.last());
  EXPECT_LE(maxGap(s->points), 10 + 1e-9);
  // The outline fills the stroke's box.
  const QRectF want = detail::bounds(detail::resample(detail::trimEnds(drawn), 96));
  const QRectF got = detail::bounds(s->points);
  EXPECT_NEAR(got.left(), want.left(), 1e-6);
  EXPECT_NEAR(got.bottom(), want.bottom(), 1e-6);
}

TEST(CurveFits, AdmissionNeedsSizeAndNoReversal) {
  struct Case {
    const char* what;
    Points path;
  };
  const Case cases[] = {
      {"200 by 10", test::parabolaPath({300, 300}, 100, 10)},
      {"50 by 50", test::ovalPath({300, 300}, 50, 50, 0, pi / 2)},
      {"hairpin",
       [] {
         Points p = test::segmentPath({100, 100}, {300, 100});
         p += test::ovalPath({300, 108}, 8, 8, -pi / 2, pi);
         p += test::segmentPath({300, 116}, {100, 116});
         return p;
       }()},
      {"L",
       [] {
         Points p = test::segmentPath({100, 100}, {100, 300});
         p += test::segmentPath({100, 300}, {250, 300});
         return p;
       }()},
      {"V",
       [] {
         Points p = test::segmentPath({100, 100}, {180, 300});
         p += test::segmentPath({180, 300}, {260, 100});
         return p;
       }()},
      {"Z",
       [] {
         Points p = test::segmentPath({100, 100}, {300, 100});
         p += test::segmentPath({300, 100}, {100, 300});
         p += test::segmentPath({100, 300}, {300, 300});
         return p;
       }()},
      {"loop past 333 degrees", test::ovalPath({300, 300}, 100, 100, 0, 1.9 * pi)},
  };
  for (const Case& c : cases) {
    const Points r = detail::resample(clean(c.path), 96);
    EXPECT_FALSE(detail::curve(r, r.first(), r.last())) << c.what;
  }
  // Index 5 is the "Z" case, so inserting a case before it would change what is tested here.
  const Points z = detail::resample(clean(cases[5].path), 96);
  EXPECT_TRUE(detail::straightPieces(z));
  const Points bow = detail::resample(clean(test::ovalPath({300, 300}, 100, 100, 0, pi / 2)), 96);
  EXPECT_FALSE(detail::straightPieces(bow));
}

TEST(CurveFits, QuarterCircleIsAnArcFromTheFirstPoint) {
  const Points stroke = clean(test::ovalPath({300, 300}, 100, 100, 0, pi / 2), 2);
  const Points r = detail::resample(stroke, 96);
  // Starting from a kind other than the expected one shows that `curve` really wrote its answer.
  SnapKind kind = SnapKind::bezier;
  const auto c = detail::curve(r, r.first(), r.last(), &kind);
  ASSERT_TRUE(c);
  EXPECT_EQ(kind, SnapKind::arc);
  EXPECT_EQ(c->size(), 41);
  EXPECT_LT(dist(c->first(), r.first()), 0.05);
  for (const QPointF& p : *c) EXPECT_NEAR(dist(p, {300, 300}), 100, 0.5);
  // Along its chord a parabola passes its own tests too; the closer arc wins.
  const double theta = std::atan2(r.last().y() - r.first().y(), r.last().x() - r.first().x());
  const auto forward = [&](const QPointF& p) {
    return QPointF(p.x() * std::cos(theta) + p.y() * std::sin(theta),
                   -p.x() * std::sin(theta) + p.y() * std::cos(theta));
  };
  Points turned;
  for (const QPointF& p : r) turned.append(forward(p));
  EXPECT_TRUE(detail::oneWay(turned));
  EXPECT_TRUE(detail::function(turned, forward(r.first()), forward(r.last())));
}

TEST(CurveFits, DeepArchIsAParabolaFromFirstToLastX) {
  Points path;
  for (int i = 0; i <= 200; ++i) {
    // The arch is 200 wide and 150 high: y is 400 at both ends and 250 at the top, in the middle.
    const double x = -100 + i;
    path.append(QPointF(300 + x, 400 - 150 * (1 - x * x / 10000)));
  }
  const Points r = detail::resample(clean(path), 96);
  SnapKind kind = SnapKind::bezier;
  const auto c = detail::curve(r, r.first(), r.last(), &kind);
  ASSERT_TRUE(c);
  EXPECT_EQ(kind, SnapKind::parabola);
  EXPECT_EQ(c->size(), 68);  // max(60, ⌈200 / 3⌉) steps
  EXPECT_NEAR(c->first().x(), r.first().x(), 1e-6);
  EXPECT_NEAR(c->last().x(), r.last().x(), 1e-6);
  for (const QPointF& p : *c) {
    const double x = p.x() - 300;
    EXPECT_NEAR(p.y(), 400 - 150 * (1 - x * x / 10000), 1.5);
  }
}

TEST(CurveFits, EvenWavesAreWavesAndUnevenOnesAreNot) {
  const Points even = detail::resample(clean(test::wavePath({100, 300}, 50, 30, 5)), 96);
  SnapKind kind = SnapKind::bezier;
  const auto w = detail::curve(even, even.first(), even.last(), &kind);
  ASSERT_TRUE(w);
  EXPECT_EQ(kind, SnapKind::wave);
  EXPECT_NEAR(w->first().x(), even.first().x(), 1e-9);
  EXPECT_NEAR(w->last().x(), even.last().x(), 1e-9);
  EXPECT_LE(std::abs(w->at(1).x() - w->at(0).x()), 3 + 1e-9);

  // One half period 60 % longer than the others.
  Points uneven;
  double x = 0;
  // 64 is 1.6 × 40, so one zero crossing comes late while the height of the wave stays the same.
  const double halves[] = {40, 40, 64, 40, 40};
  for (int h = 0; h < 5; ++h) {
    // t stops short of 1, because the next half period starts at that very point and would repeat
    // it.
    for (int i = 0; i < 40; ++i) {
      const double t = double(i) / 40;
      uneven.append(QPointF(100 + x + t * halves[h], 300 + (h % 2 ? -1 : 1) * 30 * std::sin(pi * t)));
    }
    x += halves[h];
  }
  const Points r = detail::resample(clean(uneven), 96);
  // Starting from `wave` makes the check strict: it passes only if `curve` writes some other kind.
  // Whether a curve comes back does not matter here.
  kind = SnapKind::wave;
  detail::curve(r, r.first(), r.last(), &kind);
  EXPECT_NE(kind, SnapKind::wave);
}

TEST(CurveFits, SCurveIsABezierChainWithinItsLimit) {
  // The two sizes reach both branches of the limit. The box's diagonal is about 88 at scale 1,
  // where 3 % is 2.6 and the floor of 4 applies, and about 263 at scale 3, where the limit is 7.9.
  for (const double scale : {1.0, 3.0}) {
    Points s;
    for (int i = 0; i <= 200; ++i) {
      const double t = i / 200.0;
      // Up, over and back down the other way: monotone in neither frame.
      s.append(
          QPointF(300 + scale * 30 * std::sin(2 * pi * t), 300 + scale * 60 * t - scale * 8 * std::sin(4 * pi * t)));
    }
    const Points r = detail::resample(clean(s, 1), 96);
    SnapKind kind = SnapKind::line;
    const Points fit = detail::curveFit(r, r.first(), r.last(), detail::bounds(r), &kind);
    EXPECT_EQ(kind, SnapKind::bezier) << scale;
    const QRectF box = detail::bounds(r);
    const double limit = std::max(4.0, 0.03 * std::hypot(box.width(), box.height()));
    const Points softened = detail::soften(r, 2);
    for (const QPointF& p : softened) {
      double best = 1e9;
      // Distances are taken to the segments between the fitted points, so the spacing of those
      // points does not count as an error.
      for (qsizetype i = 1; i < fit.size(); ++i) best = std::min(best, detail::distToSegment(p, fit[i - 1], fit[i]));
      EXPECT_LT(best, limit + 0.5) << scale;
    }
  }
}

TEST(Smoothing, ShortOrDeepSpansGetThirdOfChordArms) {
  const Points pts{{0, 0}, {30, 40}, {60, 0}, {90, 40}};
  struct Case {
    int first, last, depth;
  };
  // The first span has only two points, the second goes in at depth 11. Both give a single cubic
  // however small the tolerance. For the first, the chord is 50 and the arms 16.7, so the inner
  // points are (16.7, 0) and (30, 56.7).
  for (const Case c : {Case{0, 1, 0}, Case{0, 3, 11}}) {
    std::vector<detail::Cubic> chain;
    detail::fitCubic(pts, c.first, c.last, {1, 0}, {0, 1}, chain, 0.001, c.depth);
    ASSERT_EQ(chain.size(), 1u);
    const double third = dist(pts[c.last], pts[c.first]) / 3;
    EXPECT_EQ(chain[0][0], pts[c.first]);
    EXPECT_EQ(chain[0][1], pts[c.first] + QPointF(third, 0));
    EXPECT_EQ(chain[0][2], pts[c.last] + QPointF(0, third));
    EXPECT_EQ(chain[0][3], pts[c.last]);
  }
  // Tangents pointing away from the points give negative arms.
  const Points line = straight({0, 0}, {90, 0}, 10);
  // The points are fitted exactly by inner points at 30 and 60, which these outward tangents reach
  // only with arms of −30. The expected result instead has arms of a third of the chord, 90 / 3 =
  // 30, along the tangents as given: −30 and 90 + 30 = 120.
  const auto u = detail::chordParams(line, 0, 9);
  const detail::Cubic c = detail::generateBezier(line, 0, 9, u, {-1, 0}, {1, 0});
  EXPECT_EQ(c[1], QPointF(-30, 0));
  EXPECT_EQ(c[2], QPointF(120, 0));
}

TEST(Smoothing, OneCubicWhenItFitsAndSplitsShareTheirPoint) {
  const detail::Cubic truth{QPointF(0, 0), QPointF(40, 120), QPointF(160, 120), QPointF(200, 0)};
  Points pts;
  for (int i = 0; i < 96; ++i) pts.append(detail::bez(truth, i / 95.0));
  std::vector<detail::Cubic> chain;
  // Both tangents point into the stroke, so the one at the end is taken backwards, from the last
  // point to the one two before it.
  detail::fitCubic(pts, 0, 95, detail::unit(pts[2] - pts[0]), detail::unit(pts[93] - pts[95]), chain, 4, 0);
  EXPECT_EQ(chain.size(), 1u);
  const Points out = detail::smooth(pts, 4);
  EXPECT_GE(out.size(), 9);

  Points wavy;
  for (int i = 0; i < 96; ++i) wavy.append(QPointF(i * 3, 40 * std::sin(i / 95.0 * 3 * pi)));
  // `fitCubic` appends to the chain, so the cubic of the first fit would otherwise be counted with
  // these.
  chain.clear();
  detail::fitCubic(wavy, 0, 95, detail::unit(wavy[2] - wavy[0]), detail::unit(wavy[93] - wavy[95]), chain, 1, 0);
  ASSERT_GE(chain.size(), 2u);
  for (size_t i = 1; i < chain.size(); ++i) {
    EXPECT_EQ(chain[i - 1][3], chain[i][0]);
    // Both vectors start at the shared point, one back along the earlier cubic and one on along
    // the next. For a joint without a kink they must be opposite: the cross product is zero and
    // the dot product negative.
    const QPointF in = chain[i - 1][2] - chain[i - 1][3], out2 = chain[i][1] - chain[i][0];
    // An arm of no length has no direction to compare.
    if (std::hypot(in.x(), in.y()) > 1e-9 && std::hypot(out2.x(), out2.y()) > 1e-9) {
      EXPECT_NEAR(in.x() * out2.y() - in.y() * out2.x(), 0,
                  1e-6 * std::hypot(in.x(), in.y()) * std::hypot(out2.x(), out2.y()));
      EXPECT_LT(detail::dot(in, out2), 0);
    }
  }
}

TEST(Smoothing, ReparameterisingStaysWithinZeroToOne) {
  // All four control points coincide, so the derivatives are zero and a Newton step would divide
  // by zero. The parameters must come back unchanged.
  const detail::Cubic flat{QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), QPointF(5, 5)};
  const Points pts{{0, 0}, {1, 0}, {2, 0}};
  const QList<double> u{0, 0.5, 1};
  EXPECT_EQ(detail::reparameterize(pts, 0, u, flat), u);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> coord(-100, 100);
  for (int i = 0; i < 200; ++i) {
    const detail::Cubic c{QPointF(coord(rng), coord(rng)), QPointF(coord(rng), coord(rng)),
                          QPointF(coord(rng), coord(rng)), QPointF(coord(rng), coord(rng))};
    Points p;
    QList<double> params;
    for (int k = 0; k < 10; ++k) {
      p.append(QPointF(coord(rng), coord(rng)));
      params.append(k / 9.0);
    }
    // The points have nothing to do with the cubic, so the steps can be large; the results must
    // still stay within the range.
    for (const double t : detail::reparameterize(p, 0, params, c)) {
      EXPECT_GE(t, 0);
      EXPECT_LE(t, 1);
    }
  }
}

TEST(SnapStroke, DegenerateAndRandomInputGivesNothingOrFiniteShapes) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<Points> cases{Points{}, Points(200, QPointF(1, 1))};
  Points twoRepeated;
  // The stroke jumps between two places only, so its path is long while its points form no more
  // than one segment.
  for (int i = 0; i < 100; ++i) twoRepeated.append(i % 2 ? QPointF(0, 0) : QPointF(100, 50));
  cases.push_back(twoRepeated);
  // Squares of such coordinates overflow to infinity, so lengths worked out from them are no
  // longer finite.
  Points huge = straight({0, 0}, {1e300, 1e300}, 50);
  cases.push_back(huge);
  Points broken = straight({0, 0}, {200, 0}, 50);
  broken[10] = QPointF(nan, 0);
  cases.push_back(broken);
  // This overwrites the same point, so the stroke now holds an infinity and no NaN. The case added
  // before is a separate value and keeps its NaN.
  broken[10] = QPointF(0, inf);
  cases.push_back(broken);
  std::mt19937 rng(77);
  for (int i = 0; i < 1500; ++i) {
    Points p;
    const int n = int(rng() % 200);
    // The spread runs from 1 to 100000 in powers of ten, so the strokes range from too small to
    // very large.
    const double spread = std::pow(10.0, double(rng() % 6));
    std::uniform_real_distribution<double> coord(-spread, spread);
    for (int k = 0; k < n; ++k) {
      // About one point in five repeats the one before, which gives steps of zero length. The
      // check on k comes first because `last` needs a list that is not empty.
      if (k > 0 && rng() % 5 == 0)
        p.append(p.last());
      else
        p.append(QPointF(coord(rng), coord(rng)));
    }
    cases.push_back(p);
  }
  for (int i = 0; i < 300; ++i) cases.push_back(test::drawShape(test::Drawn(i % 10), rng));
  for (const Points& p : cases) {
    const auto s = snapStroke(p);
    // Refusing is a valid answer for any of these inputs. A shape that does come back must have
    // points, and all of them finite.
    if (!s) continue;
    EXPECT_FALSE(s->isEmpty());
    for (const QPointF& q : *s) ASSERT_TRUE(std::isfinite(q.x()) && std::isfinite(q.y()));
  }
}

}  // namespace
}  // namespace plumwick
