/*
 * Runs strokes of known shape through the recogniser and checks the name, the score and the two
 * figures derived from a match. Paths come from the helpers in `test` and go to `recognise`, whose
 * match then feeds `oval` or `outline`. The match is asserted before it is dereferenced, since
 * `recognise` can return nothing. Angles are in radians and y grows downwards, so −π/2 points up.
 */
#include "app/tools/gesture_recogniser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "drawn_strokes.h"

namespace plumwick {
namespace {

constexpr double pi = std::numbers::pi;

TEST(GestureRecogniser, NamesCleanAndDrawnShapes) {
  struct Case {
    const char* want;
    QList<QPointF> path;
  };
  const Case cases[] = {
      {"circle", test::ovalPath({300, 300}, 100, 100, 1, 2 * pi)},
      {"circle", test::ovalPath({300, 300}, 100, 100, 2, -2 * pi)},
      {"circle", test::ovalPath({300, 300}, 120, 60, 0.7, 2 * pi)},
      {"triangle", test::loopPath(test::regularCorners(3, {300, 300}, 100, 0.2))},
      {"rectangle", test::loopPath({{100, 100}, {300, 100}, {300, 220}, {100, 220}})},
      {"star", test::starPath({300, 300}, 120, 0.2, false, true)},
      {"star", test::starPath({300, 300}, 120, -0.2, true, false)},
      {"line", test::segmentPath({100, 100}, {300, 180})},
  };
  // The fixed seed repeats the same noise from run to run, so a failure can be reproduced.
  std::mt19937 rng(4);
  for (const Case& c : cases) {
    for (const bool noisy : {false, true}) {
      const QList<QPointF> pts = noisy ? test::drawn(c.path, rng) : c.path;
      const auto m = GestureRecogniser::standard().recognise(pts);
      ASSERT_TRUE(m) << c.want;
      EXPECT_EQ(m->name, c.want) << noisy;
      EXPECT_GE(m->score, 0.8) << c.want << noisy;
      EXPECT_LE(m->score, 1) << c.want;
    }
  }
}

TEST(GestureRecogniser, ScoresATemplateAgainstItselfAsOne) {
  GestureRecogniser set;
  const QList<QPointF> tri = test::loopPath(test::regularCorners(3, {0, 0}, 1, 0));
  set.add("triangle", tri);
  set.add("circle", test::ovalPath({0, 0}, 1, 1, 0, 2 * pi));
  const auto m = set.recognise(tri);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name, "triangle");
  // The search stops within 2° of the best turn.
  EXPECT_GT(m->score, 0.99);
  // None of these can be scored: a set without templates, then strokes of no point, of one point,
  // and of twenty equal points, which have no extent to scale.
  EXPECT_FALSE(GestureRecogniser().recognise(tri));
  EXPECT_FALSE(set.recognise({}));
  EXPECT_FALSE(set.recognise({{1, 1}}));
  EXPECT_FALSE(set.recognise(QList<QPointF>(20, QPointF(3, 4))));
}

TEST(GestureRecogniser, OvalIsTheBoxOfTheRecognisedPoints) {
  const QList<QPointF> pts = test::ovalPath({250, 320}, 80, 50, 0, 2 * pi);
  const auto m = GestureRecogniser::standard().recognise(pts);
  ASSERT_TRUE(m);
  const GestureOval o = GestureRecogniser::oval(*m);
  EXPECT_NEAR(o.centre.x(), 250, 1e-6);
  EXPECT_NEAR(o.centre.y(), 320, 1e-6);
  EXPECT_NEAR(o.halfWidth, 80, 1e-6);
  EXPECT_NEAR(o.halfHeight, 50, 1e-3);
}

TEST(GestureRecogniser, OutlineLiesLikeTheStrokeInFiveDegreeSteps) {
  // 12° and 33° fall between two steps, each 2° from the nearest (10° and 35°), so the outline
  // cannot lie exactly like the stroke there.
  for (const double degrees : {0.0, 12.0, -20.0, 33.0}) {
    const double turn = degrees * pi / 180;
    const QList<QPointF> pts = test::starPath({300, 300}, 120, turn, false, true);
    const auto m = GestureRecogniser::standard().recognise(pts);
    ASSERT_TRUE(m) << degrees;
    ASSERT_EQ(m->name, "star");
    const QList<QPointF> outline = GestureRecogniser::outline(*m);
    ASSERT_EQ(outline.size(), 11);
    // Fitted to the stroke's box.
    double l = 1e9, r = -1e9, t = 1e9, b = -1e9;
    for (const QPointF& p : outline) {
      l = std::min(l, p.x());
      r = std::max(r, p.x());
      t = std::min(t, p.y());
      b = std::max(b, p.y());
    }
    EXPECT_NEAR(l, m->box.left(), 1e-6);
    EXPECT_NEAR(r, m->box.right(), 1e-6);
    EXPECT_NEAR(t, m->box.top(), 1e-6);
    EXPECT_NEAR(b, m->box.bottom(), 1e-6);
    // The tips point where the drawn tips do, to within the 5° step and the
    // stretch to the box.
    const QPointF c(300, 300);
    double worst = 0;
    for (int i = 0; i < 5; ++i) {
      // Each tip stands 72° after the one before, starting from straight up: at a turn of 12°, tip
      // 1 is expected at 12 − 90 + 72 = −6°.
      const double want = turn - pi / 2 + 2 * pi * i / 5;
      double best = pi;
      for (const QPointF& p : outline) {
        const double a = std::atan2(p.y() - c.y(), p.x() - c.x());
        // The remainder folds the difference into −π to π, so 179° and −179° count as 2° apart,
        // not 358°.
        best = std::min(best, std::abs(std::remainder(a - want, 2 * pi)));
      }
      worst = std::max(worst, best);
    }
    EXPECT_LT(worst * 180 / pi, 5) << degrees;
  }
}

}  // namespace
}  // namespace plumwick
