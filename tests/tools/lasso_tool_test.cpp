/*
 * Checks how a loop or a tap selects strokes, text boxes and pictures on a page, and how the
 * selection is then moved, scaled, removed and painted. `lassoPick` and `lassoTapPick` turn a page
 * and a gesture into a `Lasso` of ids and bounds, from which `lassoMoved` and `lassoRemoved` build
 * a new `Doc`. The page keeps its snapshots in `history` with `at` as the index of the current
 * one, so a `Lasso` has to be refreshed after a change of snapshot. Box sizes come from a
 * `BoxMeasure`, here one with constant sizes.
 */
#include "app/tools/lasso_tool.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <random>

#include "app/model/page_entry.h"

namespace plumwick {
namespace {

using Points = QList<QPointF>;

// Text boxes 100 by 40 wherever they stand, or the given size.
struct FixedBoxes : BoxMeasure {
  QSizeF size{100, 40};
  // The rectangle depends on neither the text nor its font size, so the expected bounds can be
  // worked out by hand.
  QRectF measure(const TextBox& b) const override { return QRectF(b.at(), size); }
};

Stroke stroke(const Points& points, std::optional<QString> id = std::nullopt, double width = 2) {
  Stroke s(0xFF223344, id);
  s.points = points;
  s.widths = QList<double>(points.size(), width);
  return s;
}

PgRef pageWith(Doc doc) {
  auto page = std::make_shared<Pg>(PageEntry::flow());
  // The page starts with a single snapshot; a test that appends another has to move `at` itself to
  // make it current.
  page->history = {std::make_shared<const Doc>(std::move(doc))};
  return page;
}

const Points square100{{0, 0}, {100, 0}, {100, 100}, {0, 100}};

// n points, those at even indices inside the square and the others outside,
// or the other way round.
Points alternating(int n, bool evenInside) {
  Points out;
  // With n = 79 there are 40 even indices and 39 odd ones, so the flag decides whether 40 or 39
  // points lie inside.
  for (int i = 0; i < n; ++i) out.append((i % 2 == 0) == evenInside ? QPointF(50, 50) : QPointF(300, 50));
  return out;
}

// n points, the first `inside` of them inside the square.
Points firstInside(int n, int inside) {
  Points out;
  // The inner points start at x = 20 and step by 1, so at most 80 of them fit before the square
  // ends at x = 100.
  for (int i = 0; i < n; ++i) out.append(i < inside ? QPointF(20 + i, 50) : QPointF(300 + i, 50));
  return out;
}

TEST(LassoPick, StrokesNeedHalfTheirSamplesInside) {
  struct Case {
    const char* what;
    Points points;
    bool picked;
  };
  // Half is enough, but 39 of 79 is not. From 80 points on the samples are thinned: 80 points
  // leave the 40 even ones, which are all inside or all outside, and 120 points leave every third,
  // 40 samples with 20 of them inside.
  const Case cases[] = {
      {"exactly half of ten points", firstInside(10, 5), true},
      {"four of ten", firstInside(10, 4), false},
      {"79 points are all sampled: 40 inside", alternating(79, true), true},
      {"79 points are all sampled: 39 inside", alternating(79, false), false},
      {"80 points: every second one, all of them inside", alternating(80, true), true},
      {"80 points: every second one, none of them inside", alternating(80, false), false},
      {"120 points: every third", firstInside(120, 60), true},
      {"a stroke without points", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PgRef page = pageWith(Doc({stroke(c.points, "s")}, {}));
    const Lasso sel = lassoPick(page, square100, FixedBoxes());
    EXPECT_EQ(sel.strokes.contains("s"), c.picked);
    EXPECT_EQ(sel.page(), page.get());
  }
}

TEST(LassoPick, BoxesAndPicturesNeedFiveOfTheirNineGridPoints) {
  // A box 90 by 90 at the origin has grid points at x, y = 15, 45, 75. The
  // first loop holds the left column and the middle column's upper two, the
  // second only the middle column's top one besides the left column.
  const Points five{{0, 0}, {60, 0}, {60, 60}, {30, 60}, {30, 100}, {0, 100}};
  const Points four{{0, 0}, {60, 0}, {60, 30}, {30, 30}, {30, 100}, {0, 100}};
  FixedBoxes boxes;
  boxes.size = QSizeF(90, 90);
  const TextBox box(QPointF(0, 0), "words", 1.55, 17, "b");
  const Picture picture("assets/0123456789abcdef0123456789abcdef.png", PageRect{0, 0, 90, 90}, "p");
  const PgRef page = pageWith(Doc({}, {box}, {}, {}, {picture}));
  const Lasso picked = lassoPick(page, five, boxes);
  EXPECT_EQ(picked.boxes, QSet<QString>{"b"});
  EXPECT_EQ(picked.pictures, QSet<QString>{"p"});
  const Lasso missed = lassoPick(page, four, boxes);
  EXPECT_TRUE(missed.isEmpty());
}

TEST(LassoPick, TheBandedTestAnswersAsTheRayCrossing) {
  std::mt19937 rng(51);
  std::uniform_real_distribution<double> coord(-20, 120);
  for (int round = 0; round < 40; ++round) {
    // Loops that cross themselves, with repeated and level points, as a hand draws them.
    Points loop;
    const int n = 3 + int(rng() % 60);
    // Rounding to whole numbers makes equal heights and equal points likely, and the copy appended
    // below makes one repeated point certain.
    for (int i = 0; i < n; ++i) loop.append(QPointF(std::round(coord(rng)), std::round(coord(rng))));
    loop.append(loop[int(rng() % loop.size())]);
    const LoopTest banded(loop);
    // Corners and edge midpoints lie on the outline, where a crossing test depends on which end of
    // an edge counts. The two functions must agree there too, whichever answer they give.
    Points probes = loop;
    for (int i = 0; i + 1 < loop.size(); ++i) probes.append((loop[i] + loop[i + 1]) / 2);
    for (int i = 0; i < 400; ++i) probes.append(QPointF(coord(rng), coord(rng)));
    for (int i = 0; i < 100; ++i) probes.append(QPointF(std::round(coord(rng)), std::round(coord(rng))));
    for (const QPointF& p : probes) ASSERT_EQ(banded.contains(p), inPolygon(loop, p)) << p.x() << "," << p.y();
  }
  EXPECT_FALSE(LoopTest({}).contains(QPointF(0, 0)));
  EXPECT_FALSE(inPolygon({}, QPointF(0, 0)));
}

TEST(LassoPick, TapTakesTheTopmostStrokeBeforeBoxesAndPictures) {
  FixedBoxes boxes;  // 100 by 40
  const Stroke under = stroke({{10, 10}, {60, 10}}, "under");
  const Stroke over = stroke({{10, 12}, {60, 12}}, "over");
  const TextBox box(QPointF(0, 0), "words", 1.55, 17, "b");
  const Picture picture("assets/0123456789abcdef0123456789abcdef.png", PageRect{200, 0, 300, 50}, "p");
  const PgRef page = pageWith(Doc({under, over}, {box}, {}, {}, {picture}));
  struct Case {
    const char* what;
    QPointF at;
    QSet<QString> strokes, boxes, pictures;
  };
  // At scale 1 a stroke of width 2 is hit from up to 10 + 1 = 11 units away. (0, 0) is 14.1 from
  // the nearer stroke and (80, 30) is 26.9 away, so these taps fall through to the box.
  const Case cases[] = {
      {"on both strokes and the box: the later stroke", {12, 11}, {"over"}, {}, {}},
      {"on the box only", {80, 30}, {}, {"b"}, {}},
      {"the box's left and top edges belong to it", {0, 0}, {}, {"b"}, {}},
      {"its right edge does not", {100, 30}, {}, {}, {}},
      {"nor its bottom edge", {80, 40}, {}, {}, {}},
      {"a picture", {299.9, 49.9}, {}, {}, {"p"}},
      {"a picture's right edge", {300, 10}, {}, {}, {}},
      {"nothing there", {500, 500}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Lasso sel = lassoTapPick(page, c.at, 1, boxes);
    EXPECT_EQ(sel.strokes, c.strokes);
    EXPECT_EQ(sel.boxes, c.boxes);
    EXPECT_EQ(sel.pictures, c.pictures);
  }
}

TEST(LassoPick, TapReachGrowsWithTheStrokeAndShrinksWithZoom) {
  // 10 px at scale 2 is 5 units, plus half the widest width.
  struct Case {
    const char* what;
    QList<double> widths;
    double off;
    bool hit;
  };
  const Case cases[] = {
      {"width 4: reach 7", {1, 4}, 7, true},
      {"just past it", {1, 4}, 7.01, false},
      {"no widths count as 3", {}, 6.5, true},
      {"past 6.5", {}, 6.51, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stroke s(0xFF000000, "s");
    s.points = {{100, 100}, {200, 100}};
    s.widths = c.widths;
    const Lasso sel = lassoTapPick(pageWith(Doc({s}, {})), QPointF(100, 100 + c.off), 2, FixedBoxes());
    EXPECT_EQ(sel.strokes.contains("s"), c.hit);
  }
}

TEST(LassoBounds, JoinTheSelectedItemsThatAreThere) {
  FixedBoxes boxes;
  Stroke wide = stroke({{10, 10}, {50, 30}}, "a", 1);
  wide.widths = {2, 6};  // grown by 3
  // This stroke's box has neither width nor height. `QRectF::united` skips such a rectangle, so a
  // plain union would lose the point.
  const Stroke dot = stroke({{300, 300}}, "dot", 0);
  const TextBox box(QPointF(100, 200), "words", 1.55, 17, "b");
  const Picture picture("assets/0123456789abcdef0123456789abcdef.png", PageRect{-20, 5, 0, 15}, "p");
  const Doc doc({wide, dot}, {box}, {}, {}, {picture});
  // The widest width counts: 6 / 2 = 3 on each side takes 10..50 by 10..30 to 7..53 by 7..33.
  EXPECT_EQ(boundsOf(doc, {"a"}, {}, {}, boxes), QRectF(QPointF(7, 7), QPointF(53, 33)));
  EXPECT_EQ(boundsOf(doc, {"a"}, {"b"}, {"p"}, boxes), QRectF(QPointF(-20, 5), QPointF(200, 240)));
  // A stroke of one point and no width still counts.
  EXPECT_EQ(boundsOf(doc, {"dot", "a"}, {}, {}, boxes), QRectF(QPointF(7, 7), QPointF(300, 300)));
  EXPECT_EQ(boundsOf(doc, {"gone"}, {"gone"}, {"gone"}, boxes), std::nullopt);
}

TEST(LassoApply, MovesAndScalesOnlyTheSelectionAboutItsTopLeftCorner) {
  FixedBoxes boxes;
  const Stroke a = stroke({{100, 100}, {140, 120}}, "a", 2);
  const Stroke b = stroke({{400, 400}, {410, 410}}, "b", 2);
  const TextBox plain(QPointF(100, 150), "plain", 1.8, 17, "t1", std::nullopt, true);
  const TextBox fixed(QPointF(120, 130), "fixed", 1.2, 48, "t2", 50.0);
  const TextBox other(QPointF(500, 500), "other", 1.55, 17, "t3");
  const Picture pic("assets/0123456789abcdef0123456789abcdef.png", PageRect{110, 110, 130, 140}, "p");
  const PdfHighlight mark(0xFFFEEAB7, 0, 4, {PageRect{0, 0, 10, 10}});
  const Stroke cut = stroke({{0, 0}, {5, 5}}, "c");
  const Doc doc({a, b}, {plain, fixed, other}, {mark}, {cut}, {pic});
  const PgRef page = pageWith(doc);
  const Lasso sel(page, {"a"}, {"t1", "t2"}, {"p"}, boxes);
  ASSERT_TRUE(sel.bounds);
  // The corner comes from stroke "a": its first point at (100, 100) less half its width of 2.
  const QPointF o = sel.bounds->topLeft();
  ASSERT_EQ(o, QPointF(99, 99));

  struct Case {
    const char* what;
    LassoXf xf;
    // Font sizes after the limits of 6 and 120: 48 × 0.2 = 9.6 passes, while 48 × 6 = 288 is cut
    // to 120.
    double plainSize, fixedSize;
  };
  const Case cases[] = {
      {"a move", {QPointF(30, -20), 1}, 17, 48},
      {"down to 0.2: 17 becomes 6, not 3.4", {QPointF(), 0.2}, 6, 9.6},
      {"up to 6: 17 becomes 102, 48 stops at 120", {QPointF(5, 5), 6}, 102, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Scales about the corner first and shifts afterwards, so the shift itself is not scaled. In
    // the last case (140, 120) goes to 99 + 41 × 6 + 5 = 350 and 99 + 21 × 6 + 5 = 230.
    const auto map = [&](QPointF p) { return o + (p - o) * c.xf.scale + c.xf.shift; };
    const Doc out = lassoMoved(doc, sel, c.xf);
    ASSERT_EQ(out.strokes().size(), 2);
    const Stroke& moved = out.strokes()[0];
    EXPECT_EQ(moved.id, "a");
    EXPECT_EQ(moved.color, a.color);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(moved.points[i].x(), map(a.points[i]).x(), 1e-9);
      EXPECT_NEAR(moved.points[i].y(), map(a.points[i]).y(), 1e-9);
      EXPECT_DOUBLE_EQ(moved.widths[i], 2 * c.xf.scale);
    }
    EXPECT_EQ(out.strokes()[1], b);
    ASSERT_EQ(out.texts().size(), 3);
    const TextBox& p = out.texts()[0];
    EXPECT_EQ(p.id(), "t1");
    EXPECT_EQ(p.text(), "plain");
    EXPECT_EQ(p.lineHeight(), 1.8);
    EXPECT_TRUE(p.wide());
    EXPECT_EQ(p.fixedWidth(), std::nullopt);
    EXPECT_DOUBLE_EQ(p.size(), c.plainSize);
    EXPECT_NEAR(p.at().x(), map(plain.at()).x(), 1e-9);
    EXPECT_NEAR(p.at().y(), map(plain.at()).y(), 1e-9);
    const TextBox& f = out.texts()[1];
    EXPECT_DOUBLE_EQ(f.size(), c.fixedSize);
    // The fixed width follows the full scale even where the font size stops at its limit: 50 × 6 =
    // 300 beside a size of 120.
    EXPECT_DOUBLE_EQ(*f.fixedWidth(), 50 * c.xf.scale);
    EXPECT_EQ(out.texts()[2], other);
    ASSERT_EQ(out.pictures().size(), 1);
    const Picture& q = out.pictures()[0];
    EXPECT_EQ(q.id, "p");
    EXPECT_EQ(q.path, pic.path);
    EXPECT_NEAR(q.rect.left, map({110, 110}).x(), 1e-9);
    EXPECT_NEAR(q.rect.bottom, map({130, 140}).y(), 1e-9);
    EXPECT_EQ(out.highlights(), doc.highlights());
    EXPECT_EQ(out.cuts(), doc.cuts());
  }
  // A plain move adds the shift exactly.
  const Doc moved = lassoMoved(doc, sel, {QPointF(0.1, 0.7), 1});
  EXPECT_EQ(moved.strokes()[0].points[1], a.points[1] + QPointF(0.1, 0.7));

  const Doc left = lassoRemoved(doc, sel);
  EXPECT_EQ(left, Doc({b}, {other}, {mark}, {cut}, {}));
}

TEST(LassoApply, FrameFollowsTheTransform) {
  const QRectF r(QPointF(10, 20), QPointF(110, 70));
  EXPECT_EQ(frameAfter(r, nullptr), r);
  const LassoXf xf{QPointF(5, -5), 2};
  // The corner only shifts, to (10 + 5, 20 − 5), and the size of 100 by 50 doubles, which puts the
  // right and bottom edges at 215 and 115.
  EXPECT_EQ(frameAfter(r, &xf), QRectF(QPointF(15, 15), QPointF(215, 115)));
}

TEST(Lasso, FollowsItsItemsFromSnapshotToSnapshot) {
  FixedBoxes boxes;
  const Stroke a = stroke({{10, 10}, {20, 20}}, "a", 2);
  const PgRef page = pageWith(Doc({a}, {}));
  Lasso sel(page, {"a"}, {}, {}, boxes);
  const QRectF before = *sel.bounds;
  // The moved document becomes a second snapshot, current once `at` points to it. `refresh` must
  // then find the same ids there and update the bounds, which is why the old ones were copied
  // first.
  page->history.append(std::make_shared<const Doc>(lassoMoved(*page->doc(), sel, {QPointF(100, 0), 1})));
  page->at = 1;
  EXPECT_TRUE(sel.refresh(boxes));
  EXPECT_EQ(*sel.bounds, before.translated(100, 0));
  page->history.append(std::make_shared<const Doc>());
  page->at = 2;
  EXPECT_FALSE(sel.refresh(boxes));
  EXPECT_FALSE(Lasso(page, {}, {}, {}, boxes).bounds);
  EXPECT_TRUE(Lasso(page, {}, {}, {}, boxes).isEmpty());
}

// Dashes 5 px long every 10 px, the handle a white disc in a blue ring, the
// loop tinted: sampled at scale 2, so each of those pixels is 2 device pixels.
TEST(LassoPainter, DrawsDashesHandleAndLoop) {
  QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    // The block ends the painter before the pixels are read. The loop starts at x = 110, well
    // clear of the frame and the handle near x = 80, so its tint cannot colour their probes.
    QPainter p(&image);
    p.scale(2, 2);
    LassoPainter{Points{{110, 20}, {190, 20}, {190, 80}, {110, 80}}, QRectF(QPointF(20, 20), QPointF(80, 100)), true,
                 0.5}
        .paint(p);
  }
  // Takes units and doubles them to device pixels. White has full blue as well, so it is the limit
  // on red that rules it out.
  auto blue = [&](QPointF units) {
    const QRgb c = image.pixel((units * 2).toPoint());
    return qBlue(c) > 200 && qRed(c) < 160;
  };
  // The frame grown by 4 px (2 units): its top edge at y = 18 from x = 18.
  EXPECT_TRUE(blue({18 + 1.25, 18}));
  // A dash and a gap are 2.5 units each, so the probes hit their middles: 1.25 the first dash,
  // 3.75 the gap, 6.25 the second dash.
  EXPECT_FALSE(blue({18 + 3.75, 18}));
  EXPECT_TRUE(blue({18 + 6.25, 18}));
  // The handle at the frame's corner: white inside its ring of 7 px (3.5 units).
  EXPECT_EQ(image.pixel(QPoint(160, 200)), qRgb(255, 255, 255));
  EXPECT_TRUE(blue({80 + 3.5, 100}));
  // The loop's inside is tinted, faintly.
  const QRgb inside = image.pixel(QPoint(300, 100));
  // The pixel is (150, 50) in units, the middle of the loop. The two limits together ask for a
  // tint that is there but weak.
  EXPECT_LT(qRed(inside), 250);
  EXPECT_GT(qRed(inside), 220);
}

}  // namespace
}  // namespace plumwick
