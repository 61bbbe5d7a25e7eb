#include "app/tools/rub_out.h"

#include <gtest/gtest.h>

#include <QSet>

namespace plumwick {
namespace {

using Points = QList<QPointF>;

// Each point's width is made from its place, so a test sees that a point and
// its width travel together.
double widthOf(QPointF p) {
  return 1 + p.x() / 100 + p.y() / 1000;
}

Stroke stroke(const Points& points, std::uint32_t colour = 0xFF2040A0) {
  Stroke s(colour);
  s.points = points;
  for (const QPointF& p : points) s.widths.append(widthOf(p));
  return s;
}

Points row(double from, double to, double step, double y = 0) {
  Points out;
  for (double x = from; x <= to + 1e-9; x += step) out.append(QPointF(x, y));
  return out;
}

TEST(RubOut, CutsStrokesIntoTheirSurvivingPieces) {
  struct Case {
    const char* what;
    Points points;
    QPointF centre;
    double radius;
    QList<Points> pieces;  // empty: the stroke vanishes
  };
  const Case cases[] = {
      {"a segment passing under the disc cuts between its two outside points",
       {{-20, 0}, {-10, 0}, {10, 0}, {20, 0}},
       {0, 3},
       4,
       {{{-20, 0}, {-10, 0}}, {{10, 0}, {20, 0}}}},
      {"the middle of a stroke: two pieces", row(0, 50, 10), {25, 0}, 6, {{{0, 0}, {10, 0}}, {{40, 0}, {50, 0}}}},
      {"the start of a stroke: one piece", row(0, 50, 10), {0, 0}, 6, {row(10, 50, 10)}},
      {"the end of a stroke: one piece", row(0, 50, 10), {50, 1}, 6, {row(0, 40, 10)}},
      {"a one-point stroke under the disc vanishes", {{0, 0}}, {1, 0}, 2, {}},
      {"a stroke wholly under the disc vanishes", row(0, 4, 1), {2, 0}, 3, {}},
      {"surviving points that lie singly between erased ones vanish",
       {{0, 0}, {20, 0}, {0, 1}, {20, 1}, {0, 2}},
       {0, 1},
       3,
       {}},
      {"a lone third point after two erased ones, before a cut, goes too",
       {{0, 0}, {1, 0}, {5, 0}, {-5, 2}, {-15, 2}, {-25, 2}},
       {0, 0},
       3,
       {{{-5, 2}, {-15, 2}, {-25, 2}}}},
      {"two passes under the disc: three pieces, each pass cut between its points",
       {{-30, -2}, {-20, -2}, {20, -2}, {20, 2}, {-20, 2}, {-20, 6}},
       {0, 0},
       3,
       {{{-30, -2}, {-20, -2}}, {{20, -2}, {20, 2}}, {{-20, 2}, {-20, 6}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Stroke before = stroke(c.points);
    const Stroke neighbour = stroke(row(0, 50, 10, 500), 0xFF00FF00);
    const QList<Stroke> in{before, neighbour};
    const QList<Stroke> out = rubOut(in, c.centre, c.radius);
    EXPECT_FALSE(out.isSharedWith(in));
    ASSERT_EQ(out.size(), c.pieces.size() + 1);
    QSet<QString> ids{neighbour.id};
    for (qsizetype i = 0; i < c.pieces.size(); ++i) {
      const Stroke& piece = out[i];
      EXPECT_EQ(piece.points, c.pieces[i]) << "piece " << i;
      EXPECT_EQ(piece.color, before.color);
      ASSERT_EQ(piece.widths.size(), piece.points.size());
      for (qsizetype j = 0; j < piece.points.size(); ++j) EXPECT_EQ(piece.widths[j], widthOf(piece.points[j]));
      if (i == 0) {
        EXPECT_EQ(piece.id, before.id);
      }
      EXPECT_FALSE(ids.contains(piece.id)) << "piece " << i << " repeats an id";
      ids.insert(piece.id);
    }
    // The untouched stroke after it is passed on as it was, sharing its lists.
    EXPECT_EQ(out.last(), neighbour);
    EXPECT_TRUE(out.last().points.isSharedWith(neighbour.points));
    // The input is left as it was.
    EXPECT_EQ(in.first(), before);
  }
}

TEST(RubOut, NothingTouchedGivesTheVeryList) {
  struct Case {
    const char* what;
    QList<Stroke> strokes;
    QPointF centre;
    double radius;
  };
  const Case cases[] = {
      {"away from every stroke", {stroke(row(0, 50, 10)), stroke(row(0, 50, 10, 40))}, {25, 20}, 5},
      // Its segments come no nearer than the point either.
      {"a point exactly at the radius is outside", {stroke(row(5, 15, 5))}, {0, 0}, 5},
      {"a segment exactly at the radius", {stroke({{-10, 5}, {10, 5}})}, {0, 0}, 5},
      {"no strokes at all", {}, {0, 0}, 5},
      {"a zero radius", {stroke(row(0, 50, 10))}, {10, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QList<Stroke> out = rubOut(c.strokes, c.centre, c.radius);
    EXPECT_TRUE(out.isSharedWith(c.strokes));
    EXPECT_EQ(out.constData(), c.strokes.constData());
  }
}

TEST(RubOut, UntouchedStrokesKeepTheirPlaceAmongCutOnes) {
  const QList<Stroke> in{stroke(row(0, 50, 10, -100)), stroke(row(0, 50, 10)), stroke(row(0, 50, 10, 100)),
                         stroke(row(0, 50, 10, 3))};
  const QList<Stroke> out = rubOut(in, {25, 1}, 6);
  ASSERT_EQ(out.size(), 6);
  EXPECT_EQ(out[0], in[0]);
  EXPECT_TRUE(out[0].points.isSharedWith(in[0].points));
  EXPECT_EQ(out[1].id, in[1].id);
  EXPECT_EQ(out[1].points, row(0, 10, 10));
  EXPECT_EQ(out[2].points, row(40, 50, 10));
  EXPECT_EQ(out[3], in[2]);
  EXPECT_EQ(out[4].id, in[3].id);
  EXPECT_EQ(out[4].points, row(0, 10, 10, 3));
  EXPECT_EQ(out[5].points, row(40, 50, 10, 3));
  EXPECT_NE(out[2].id, out[5].id);
}

// Points past the last width are not drawn, so rubbing out leaves them out of
// the pieces and never gives them a width they did not have.
TEST(RubOut, PointsWithoutWidthsAreNotRubbedOut) {
  Stroke s = stroke(row(0, 40, 10));
  s.widths.resize(3);  // points at 30 and 40 have none
  const QList<Stroke> in{s};
  EXPECT_TRUE(rubOut(in, {40, 0}, 4).isSharedWith(in));
  const QList<Stroke> out = rubOut(in, {0, 0}, 4);
  ASSERT_EQ(out.size(), 1);
  EXPECT_EQ(out[0].id, s.id);
  EXPECT_EQ(out[0].points, row(10, 20, 10));
  EXPECT_EQ(out[0].widths, (QList<double>{s.widths[1], s.widths[2]}));
}

TEST(RubOut, SegmentDistance) {
  struct Case {
    QPointF a, b, p;
    double distance;
  };
  const Case cases[] = {
      {{0, 0}, {10, 0}, {5, 3}, 3},    // over the middle
      {{0, 0}, {10, 0}, {-3, 4}, 5},   // before the start: to a
      {{0, 0}, {10, 0}, {13, -4}, 5},  // past the end: to b
      {{2, 2}, {2, 2}, {5, 6}, 5},     // a segment of no length is its point
      {{0, 0}, {10, 10}, {10, 0}, std::sqrt(50.0)},
      {{0, 0}, {10, 0}, {7, 0}, 0},  // on the segment
  };
  for (const Case& c : cases) EXPECT_NEAR(segmentDistance(c.a, c.b, c.p), c.distance, 1e-12);
}

}  // namespace
}  // namespace plumwick
