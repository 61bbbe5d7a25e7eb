#include "app/canvas/edge_geom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace plumwick {
namespace {

void expectNear(const QPointF& got, const QPointF& want, const std::string& what = {}) {
  EXPECT_NEAR(got.x(), want.x(), 1e-9) << what;
  EXPECT_NEAR(got.y(), want.y(), 1e-9) << what;
}

TEST(EdgeGeom, SelfEdgeLoopsAboveTheTopSide) {
  const QRectF r(0, 0, 100, 50);
  const EdgeGeom g = edgeGeom(r, r, std::nullopt, std::nullopt);
  expectNear(g.start, {50, 0});
  expectNear(g.end, {50, 0});
  expectNear(g.c1, {50, -24});
  expectNear(g.c2, {50, -24});
  expectNear(g.endDir(), {0, 1});  // the arrow points down onto the top side
  expectNear(g.startDir(), {0, 1});
}

TEST(EdgeGeom, JoinsTheSidesThatFaceEachOther) {
  struct Case {
    const char* what;
    QRectF from, to;
    CSide fromSide, toSide;
  };
  const QRectF a(0, 0, 100, 50);
  const Case cases[] = {
      {"side by side", a, {200, 0, 100, 50}, CSide::right, CSide::left},
      {"side by side, reversed", a, {-300, 0, 100, 50}, CSide::left, CSide::right},
      {"stacked", a, {0, 200, 100, 50}, CSide::bottom, CSide::top},
      {"stacked, reversed", a, {0, -200, 100, 50}, CSide::top, CSide::bottom},
      {"concentric", a, {25, 5, 50, 40}, CSide::top, CSide::top},
  };
  for (const Case& c : cases) {
    const EdgeGeom g = edgeGeom(c.from, c.to, std::nullopt, std::nullopt);
    expectNear(g.start, sideAnchor(c.from, c.fromSide), c.what);
    expectNear(g.end, sideAnchor(c.to, c.toSide), c.what);
    // Leaves and enters at right angles to the sides.
    expectNear(g.startDir(), -sideDirection(c.fromSide), c.what);
    expectNear(g.endDir(), -sideDirection(c.toSide), c.what);
  }
  const EdgeGeom fixed = edgeGeom(a, {200, 0, 100, 50}, CSide::bottom, CSide::top);
  expectNear(fixed.start, {50, 50});
  expectNear(fixed.end, {250, 0});
}

TEST(EdgeGeom, NearestSideOfASquareGivesDiagonalsToTopAndBottom) {
  struct Case {
    QPointF point;
    CSide want;
  };
  const QRectF square(0, 0, 100, 100);
  const Case cases[] = {
      {{50, 50}, CSide::top},    {{100, 100}, CSide::bottom}, {{0, 100}, CSide::bottom}, {{0, 0}, CSide::top},
      {{100, 0}, CSide::top},    {{101, 100}, CSide::right},  {{-1, 0}, CSide::left},    {{50, -1000}, CSide::top},
      {{50, 51}, CSide::bottom}, {{51, 50}, CSide::right},    {{49, 50}, CSide::left},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearestSide(square, c.point), c.want) << c.point.x() << "," << c.point.y();
  }
  // A wide card: the comparison is relative to its half sizes.
  EXPECT_EQ(nearestSide(QRectF(0, 0, 400, 40), {390, 30}), CSide::right);
  EXPECT_EQ(nearestSide(QRectF(0, 0, 400, 40), {300, 39}), CSide::bottom);
  // A line of no height still has a side: half sizes count at least 1.
  EXPECT_EQ(nearestSide(QRectF(0, 0, 0, 0), {0.5, 0.9}), CSide::bottom);
  EXPECT_EQ(nearestSide(QRectF(0, 0, 0, 0), {0.9, 0.5}), CSide::right);
}

TEST(EdgeGeom, ControlPointsReachWithinLimits) {
  struct Case {
    double gap;    // between the two anchors
    double reach;  // of both control points
  };
  const Case cases[] = {{0, 24}, {10, 24}, {53.3, 24}, {200, 90}, {488, 219.6}, {1000, 220}};
  const QRectF a(0, 0, 100, 50);
  for (const Case& c : cases) {
    const EdgeGeom g = edgeGeom(a, QRectF(100 + c.gap, 0, 100, 50), CSide::right, CSide::left);
    expectNear(g.c1, g.start + QPointF(c.reach, 0), "gap " + std::to_string(c.gap));
    expectNear(g.c2, g.end - QPointF(c.reach, 0), "gap " + std::to_string(c.gap));
  }
}

TEST(EdgeGeom, LooseLineEndsAtTheFreePoint) {
  const QRectF a(0, 0, 100, 50);
  const EdgeGeom free = looseGeom(a, CSide::bottom, {50, 250}, std::nullopt);
  expectNear(free.start, {50, 50});
  expectNear(free.c1, {50, 140});
  expectNear(free.c2, {50, 250});
  expectNear(free.end, {50, 250});
  const EdgeGeom over = looseGeom(a, CSide::right, {110, 25}, CSide::left);
  expectNear(over.c1, {124, 25});
  expectNear(over.c2, {86, 25});
}

TEST(EdgeGeom, SamplesFollowTheCubic) {
  const EdgeGeom g({0, 0}, {0, 100}, {100, 100}, {100, 0});
  ASSERT_EQ(g.samples.size(), 33u);
  expectNear(g.samples.front(), g.start);
  expectNear(g.samples.back(), g.end);
  expectNear(g.samples[16], g.mid());
  expectNear(g.mid(), {50, 75});
  expectNear(g.at(0.25), {15.625, 56.25});
  EXPECT_EQ(g.path().elementCount(), 4);
  EXPECT_NEAR(g.distanceTo({50, 75}), 0, 1e-9);
  EXPECT_NEAR(g.distanceTo({50, 85}), 10, 0.05);
  // Past an end the nearest point is that end.
  EXPECT_NEAR(g.distanceTo({0, -30}), 30, 1e-9);
}

TEST(EdgeGeom, EndDirectionsFallBackToTheChord) {
  const EdgeGeom onAnchors({0, 0}, {0, 0}, {30, 40}, {30, 40});
  expectNear(onAnchors.startDir(), {-0.6, -0.8});
  expectNear(onAnchors.endDir(), {0.6, 0.8});
  const EdgeGeom point({5, 5}, {5, 5}, {5.001, 5}, {5, 5});
  expectNear(point.startDir(), {1, 0});
  expectNear(point.endDir(), {1, 0});
  const EdgeGeom zero({0, 0}, {0, 0}, {0, 0}, {0, 0});
  EXPECT_EQ(zero.distanceTo({3, 4}), 5);
}

TEST(EdgeGeom, ArrowsPullTheStrokeBackAndSitAtTheEnds) {
  const EdgeGeom g = edgeGeom(QRectF(0, 0, 100, 50), QRectF(300, 0, 100, 50), std::nullopt, std::nullopt);
  const QPainterPath both = g.strokePath(true, true);
  ASSERT_EQ(both.elementCount(), 4);
  expectNear(both.elementAt(0), {109.1, 25});
  expectNear(both.elementAt(1), g.c1);
  expectNear(both.elementAt(2), g.c2);
  expectNear(both.elementAt(3), {290.9, 25});
  const QPainterPath none = g.strokePath(false, false);
  expectNear(none.elementAt(0), g.start);
  expectNear(none.elementAt(3), g.end);

  const auto head = arrowHeadPoints(g.end, g.endDir());
  expectNear(head[0], {300, 25});
  expectNear(head[1], {287, 25 + 7.15});
  expectNear(head[2], {287, 25 - 7.15});
  const auto tail = arrowHeadPoints(g.start, g.startDir());
  expectNear(tail[0], {100, 25});
  EXPECT_NEAR(tail[1].x(), 113, 1e-9);
  EXPECT_NEAR(std::abs(tail[1].y() - tail[2].y()), 14.3, 1e-9);
}

}  // namespace
}  // namespace plumwick
