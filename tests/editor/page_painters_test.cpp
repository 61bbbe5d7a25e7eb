/*
 * Checks the painters by the pixels they leave and the caches behind them by their counters.
 * render() paints strokes either through an InkRaster or directly, and difference() compares the
 * two, so a cached picture has to match a fresh one. StrokeOutlines and InkRaster keep state from
 * one paint to the next, so within a test the order of the calls decides what counts as a rebuild,
 * an append or a patch.
 */
#include "app/editor/page_painters.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include "app/editor/page_pictures.h"
#include "app/editor/page_record.h"

using namespace plumwick;

namespace {

Stroke line(QPointF a, QPointF b, double width = 4, std::uint32_t colour = 0xFF1060C0) {
  Stroke s(colour);
  for (int i = 0; i <= 10; ++i) {
    s.points << a + (b - a) * (i / 10.0);
    s.widths << width;
  }
  return s;
}

QImage canvas(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  return img;
}

// Largest channel difference between two pictures of one size.
int difference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max(
          {worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  return worst;
}

// The strokes reach at most 30 units each way from their start and are 1 to 6 wide, so one meets
// few others, which the limits on painted strokes depend on.
QList<Stroke> scribbles(int n, quint32 seed) {
  QRandomGenerator rng(seed);
  QList<Stroke> out;
  for (int i = 0; i < n; ++i) {
    const QPointF a(rng.bounded(700.0), rng.bounded(500.0));
    out << line(a, a + QPointF(rng.bounded(60.0) - 30, rng.bounded(60.0) - 30), 1 + rng.bounded(5.0),
                0xFF000000 | rng.generate());
  }
  return out;
}

// Paints strokes through the raster (or straight when raster is null) at scale k.
QImage render(const QList<Stroke>& strokes, StrokeOutlines& outlines, InkRaster* raster, double k = 1.5) {
  QImage img = canvas(int(720 * k), int(520 * k));
  QPainter p(&img);
  p.scale(k, k);
  InkPainter::Options o;
  o.clipHeight = 520;
  InkPainter(strokes, o).paint(p, outlines, raster, QRectF(0, 0, 720, 520));
  return img;
}

}  // namespace

TEST(PagePainters, InkIsCutAtTheClip) {
  StrokeOutlines outlines;
  struct Case {
    const char* name;
    QRectF clip;  // left, top, width, height
    bool inkAt950, inkAtMinus100;
  } cases[] = {
      {"page with 200 of room", {0, 0, 920, 1000}, false, false},
      {"page with 400 of room", {0, 0, 1120, 1000}, true, false},
      {"sheet", {26350, 1e9, 1120, 1e9}, true, true},
  };
  for (const Case& c : cases) {
    QImage img = canvas(1400, 100);
    QPainter p(&img);
    // Pixels are units plus 200, so 1150 reads unit 950, 100 reads -100 and 400 reads 200. Widths
    // of 920 and 1120 end on either side of 950. The sheet row passes only if clipLeft reaches to
    // the left of zero while clipWidth is still measured from zero.
    p.translate(200, 0);
    InkPainter::Options clip;
    clip.clipLeft = c.clip.left();
    clip.clipTop = c.clip.top();
    clip.clipWidth = c.clip.width();
    clip.clipHeight = c.clip.height();
    InkPainter({line(QPointF(-150, 50), QPointF(1100, 50), 6)}, clip).paint(p, outlines);
    p.end();
    EXPECT_EQ(img.pixel(1150, 50) != qRgb(255, 255, 255), c.inkAt950) << c.name;
    EXPECT_EQ(img.pixel(100, 50) != qRgb(255, 255, 255), c.inkAtMinus100) << c.name;
    EXPECT_NE(img.pixel(400, 50), qRgb(255, 255, 255)) << c.name;
  }
}

TEST(PagePainters, RepaintTests) {
  auto strokes = std::make_shared<const QList<Stroke>>(QList<Stroke>{line(QPointF(0, 0), QPointF(10, 10))});
  InkPainter::Options o;
  o.clipHeight = 800;
  const InkPainter a(strokes, o);
  EXPECT_FALSE(InkPainter(strokes, o).shouldRepaint(a));
  o.clipWidth = 900;  // only the list and the height count
  EXPECT_FALSE(InkPainter(strokes, o).shouldRepaint(a));
  o.clipHeight = 900;
  EXPECT_TRUE(InkPainter(strokes, o).shouldRepaint(a));
  o.clipHeight = 800;
  // An equal list at another address counts as changed: lists are compared by identity, so their
  // contents do not matter.
  EXPECT_TRUE(InkPainter(std::make_shared<const QList<Stroke>>(*strokes), o).shouldRepaint(a));

  QImage one(4, 4, QImage::Format_ARGB32_Premultiplied), two = one.copy();
  const ImagePainter layer(one, QRectF(0, 0, 10, 10));
  EXPECT_FALSE(ImagePainter(one, QRectF(0, 0, 10, 10)).shouldRepaint(layer));
  EXPECT_TRUE(ImagePainter(two, QRectF(0, 0, 10, 10)).shouldRepaint(layer));
  EXPECT_TRUE(ImagePainter(one, QRectF(0, 0, 10, 11)).shouldRepaint(layer));

  Pg page;
  auto hls = std::make_shared<const QList<PdfHighlight>>();
  const HighlightPainter before(&page, hls);
  EXPECT_FALSE(HighlightPainter(&page, hls).shouldRepaint(before));
  page.picture = one;
  // Both painters point to the same page, so the change shows only because `before` kept the
  // picture it was built with.
  EXPECT_TRUE(HighlightPainter(&page, hls).shouldRepaint(before));
  EXPECT_TRUE(HighlightPainter(nullptr, std::make_shared<const QList<PdfHighlight>>()).shouldRepaint(before));
}

TEST(PagePainters, LiveInkAndSnapHint) {
  StrokeOutlines outlines;
  int hints = 0;
  double unit = 0;
  std::optional<Stroke> live;
  InkPainter::Options o;
  // The painter asks these functions at each paint, so one painter goes from no live stroke to one
  // without being rebuilt.
  o.live = [&] { return live; };
  o.hint = [&](QPainter&, const Stroke&, double u) { ++hints, unit = u; };
  o.scale = [] { return 4.0; };
  const InkPainter painter(QList<Stroke>{}, o);
  QImage img = canvas(100, 100);
  QPainter p(&img);
  painter.paint(p, outlines);
  EXPECT_EQ(hints, 0);  // nothing is being drawn
  live = line(QPointF(10, 10), QPointF(90, 10));
  painter.paint(p, outlines);
  p.end();
  EXPECT_EQ(hints, 1);
  // The hint gets the length of one screen pixel in page units: at scale 4 that is 1 / 4.
  EXPECT_DOUBLE_EQ(unit, 0.25);
  EXPECT_NE(img.pixel(50, 10), qRgb(255, 255, 255));
  EXPECT_EQ(outlines.size(), 0u);  // the live stroke is not kept
}

TEST(PagePainters, ThumbnailHighlightsAreOneUnitLarger) {
  QImage img = canvas(100, 100);
  QPainter p(&img);
  HighlightPainter(nullptr, std::make_shared<const QList<PdfHighlight>>(
                                QList<PdfHighlight>{PdfHighlight(0xFFFEEAB7, 0, 1, {PageRect{20, 20, 40, 40}})}))
      .paint(p, QSizeF(100, 100));
  p.end();
  // The rectangle runs from 20 to 40 and grows by one unit to 19 to 41. Pixels 19 and 40 are
  // therefore painted and 17 and 42 are not; 40 taken as a width would reach to 60.
  EXPECT_NE(img.pixel(19, 30), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(17, 30), qRgb(255, 255, 255));
  EXPECT_NE(img.pixel(40, 40), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(42, 30), qRgb(255, 255, 255));
}

TEST(PagePainters, OutlinesAreBuiltOncePerStrokeAcrossSnapshots) {
  StrokeOutlines outlines;
  const QList<Stroke> first = scribbles(50, 1);
  for (const Stroke& s : first) outlines.outline(s);
  EXPECT_EQ(outlines.built(), 50u);
  // A later snapshot holds copies of the same strokes and one new one.
  QList<Stroke> second = first;
  second.removeAt(3);
  second << line(QPointF(1, 1), QPointF(5, 5));
  for (const Stroke& s : second) outlines.outline(s);
  EXPECT_EQ(outlines.built(), 51u);
  // A stroke that moved has new points: a new outline.
  Stroke moved = second[0];
  moved.points[0] += QPointF(1, 0);
  outlines.outline(moved);
  EXPECT_EQ(outlines.built(), 52u);
  outlines.keepOnly({&second});
  // 52 outlines are held by now. Those of the removed stroke and of `moved` are not in `second`,
  // which leaves 50.
  EXPECT_EQ(outlines.size(), 50u);
}

TEST(PagePainters, InkPictureFollowsCommitsAndUndosLocally) {
  StrokeOutlines outlines;
  InkRaster raster;
  QList<Stroke> strokes = scribbles(400, 7);
  render(strokes, outlines, &raster);
  EXPECT_EQ(raster.stats().rebuilds, 1);
  const int painted = raster.stats().strokesPainted;

  // A commit paints the one new stroke.
  QList<Stroke> committed = strokes;
  committed << line(QPointF(100, 100), QPointF(300, 300), 8, 0xFFFF0000);
  QImage cached = render(committed, outlines, &raster);
  EXPECT_EQ(raster.stats().rebuilds, 1);
  EXPECT_EQ(raster.stats().appends, 1);
  EXPECT_EQ(raster.stats().strokesPainted, painted + 1);
  // The reference is painted with outlines of its own, so a wrong outline in the first set would
  // show. Two levels per channel allow for rounding.
  StrokeOutlines fresh;
  EXPECT_LE(difference(cached, render(committed, fresh, nullptr)), 2);

  // An undo repaints the area of the stroke it removes, with the strokes meeting it.
  const int before = raster.stats().strokesPainted;
  QList<Stroke> undone = committed;
  undone.removeAt(10);
  const QRectF area = outlines.bounds(committed[10]);
  int meeting = 0;
  // Counts the strokes whose bounds meet the area widened by 2 units, the most that a local
  // repaint may paint.
  for (const Stroke& s : undone) meeting += outlines.bounds(s).intersects(area.adjusted(-2, -2, 2, 2));
  cached = render(undone, outlines, &raster);
  EXPECT_EQ(raster.stats().patches, 1);
  EXPECT_LE(raster.stats().strokesPainted - before, meeting);
  EXPECT_LT(raster.stats().strokesPainted - before, 60);
  EXPECT_LE(difference(cached, render(undone, fresh, nullptr)), 2);

  // Erasing cuts a stroke into pieces: one removed, two added.
  QList<Stroke> erased = undone;
  const Stroke whole = erased.takeAt(20);
  Stroke a(whole.color), b(whole.color);
  // Of the 11 points the pieces keep 0 to 3 and 7 to 10, so points 4 to 6 are rubbed out.
  a.points = whole.points.mid(0, 4), a.widths = whole.widths.mid(0, 4);
  b.points = whole.points.mid(7), b.widths = whole.widths.mid(7);
  // `b` goes in first, so that inserting `a` at the same index leaves `a` at 20 and `b` at 21.
  erased.insert(20, b);
  erased.insert(20, a);
  cached = render(erased, outlines, &raster);
  EXPECT_EQ(raster.stats().rebuilds, 1);
  EXPECT_LE(difference(cached, render(erased, fresh, nullptr)), 2);

  // Two strokes that change places (brought to the front) repaint where they lie.
  QList<Stroke> reordered = erased;
  reordered.swapItemsAt(30, 300);
  cached = render(reordered, outlines, &raster);
  EXPECT_EQ(raster.stats().rebuilds, 1);
  EXPECT_LE(difference(cached, render(reordered, fresh, nullptr)), 2);

  // Another zoom makes the picture anew.
  render(erased, outlines, &raster, 2);
  EXPECT_EQ(raster.stats().rebuilds, 2);
}

// A lasso drag hides its strokes from the page, wherever they stand in the
// list, and its drop puts moved copies in their places: each repaints only
// the area of the strokes that changed.
TEST(PagePainters, InkPictureRepaintsOnlyWhereStrokesLeftOrChangedInPlace) {
  StrokeOutlines outlines, fresh;
  InkRaster raster;
  QList<Stroke> strokes = scribbles(400, 11);
  const QList<qsizetype> picked{10, 200, 390};
  // Gathers the picked strokes in one corner, so the area that covers all three stays small
  // although they stand far apart in the list.
  for (const qsizetype k : picked) strokes[k] = line(QPointF(40 + k / 10.0, 40), QPointF(80, 70 + k / 20.0), 3);
  render(strokes, outlines, &raster);
  auto meeting = [&](const QList<Stroke>& list, const QRectF& area) {
    int n = 0;
    for (const Stroke& s : list) n += outlines.bounds(s).intersects(area.adjusted(-2, -2, 2, 2));
    return n;
  };

  QList<Stroke> hidden = strokes;
  QRectF area;
  // Taken from the back, so that a removal does not shift the indices still to come.
  for (auto it = picked.crbegin(); it != picked.crend(); ++it) area |= outlines.bounds(hidden.takeAt(*it));
  int before = raster.stats().strokesPainted;
  QImage cached = render(hidden, outlines, &raster);
  EXPECT_EQ(raster.stats().rebuilds, 1);
  EXPECT_LE(raster.stats().strokesPainted - before, meeting(hidden, area));
  EXPECT_LE(difference(cached, render(hidden, fresh, nullptr)), 2);

  QList<Stroke> dropped = strokes;
  // Starts with the old places: they have to be repainted too, now without these strokes.
  QRectF moved = area;
  for (const qsizetype k : picked) {
    Stroke copy = dropped[k];
    for (QPointF& p : copy.points) p += QPointF(300, 200);
    dropped[k] = copy;
    moved |= outlines.bounds(copy);
  }
  // Brings the picture back to the whole list, so that the next render measures the drop alone:
  // three strokes changed in place and none added.
  render(strokes, outlines, &raster);
  before = raster.stats().strokesPainted;
  cached = render(dropped, outlines, &raster);
  EXPECT_EQ(raster.stats().rebuilds, 1);
  EXPECT_LE(raster.stats().strokesPainted - before, meeting(dropped, moved));
  EXPECT_LT(raster.stats().strokesPainted - before, 200);
  EXPECT_LE(difference(cached, render(dropped, fresh, nullptr)), 2);
}

TEST(PagePainters, LayerWithBakesOncePerCutsList) {
  Pg page;
  const Doc none;
  EXPECT_TRUE(layerWith(page, none).isNull());
  page.layer = QImage(100, 100, QImage::Format_ARGB32_Premultiplied);
  page.layer.fill(Qt::black);
  page.layerRect = QRectF(0, 0, 100, 100);
  // With no cuts the layer itself comes back: the cache key is the same, so no copy was made.
  EXPECT_EQ(layerWith(page, none).cacheKey(), page.layer.cacheKey());
  Stroke cut(0);
  // One layer pixel is one unit here, so a cut 20 wide at (50, 50) clears the pixel read below.
  cut.points = {QPointF(50, 50)};
  cut.widths = {20};
  const Doc cutDoc({}, {}, {}, {cut});
  const QImage baked = layerWith(page, cutDoc);
  EXPECT_EQ(qAlpha(baked.pixel(50, 50)), 0);
  EXPECT_EQ(layerWith(page, cutDoc).cacheKey(), baked.cacheKey());
  const Doc again({}, {}, {}, {cut});  // equal cuts, another list
  EXPECT_NE(layerWith(page, again).cacheKey(), baked.cacheKey());
}

TEST(PagePainters, CoverageMaskBlocks) {
  QImage layer(801, 600, QImage::Format_ARGB32);
  layer.fill(Qt::transparent);
  layer.setPixel(800, 599, qRgba(0, 0, 0, 25));  // the last, partial block
  layer.setPixel(9, 0, qRgba(0, 0, 0, 24));      // faint: no ink
  layer.setPixel(17, 8, qRgba(0, 0, 0, 255));
  int columns = 0, rows = 0;
  // Blocks are 8 pixels on a side and partial ones count: 801 gives 101 columns, 600 gives 75
  // rows. A bit's index is row * columns + column, so (800, 599) sets row 74, column 100, and (17,
  // 8) sets row 1, column 2. Alpha 25 counts as ink and 24 does not, so (9, 0) leaves bit 1 clear.
  const QBitArray mask = layerCoverage(layer, columns, rows);
  EXPECT_EQ(columns, 101);
  EXPECT_EQ(rows, 75);
  EXPECT_EQ(mask.count(true), 2);
  EXPECT_TRUE(mask.testBit(74 * 101 + 100));
  EXPECT_TRUE(mask.testBit(1 * 101 + 2));
  EXPECT_FALSE(mask.testBit(1));
}

TEST(PagePainters, InkPictureAtHighZoomCoversTheViewAndAMargin) {
  StrokeOutlines outlines;
  InkRaster raster;
  const QList<Stroke> strokes = scribbles(100, 3);
  InkPainter::Options o;
  o.clipHeight = 1018;
  const double k = 8;  // the whole page would be 47 megapixels
  auto frame = [&](QPointF topLeft, bool moving = false) {
    QImage img = canvas(800, 600);
    QPainter p(&img);
    p.scale(k, k);
    p.translate(-topLeft);
    InkPainter(strokes, o).paint(p, outlines, &raster, QRectF(topLeft, QSizeF(100, 75)), moving);
    return img;
  };
  const QImage first = frame(QPointF(200, 200));
  // The picture covers the view plus a quarter of its size on each side: 100 by 75 at (200, 200)
  // gets margins of 25 and 18.75.
  EXPECT_EQ(raster.area(), QRectF(175, 181.25, 150, 112.5));
  EXPECT_EQ(raster.stats().rebuilds, 1);
  // This view ends at x 310 and y 285, inside 325 and 293.75, so the picture is reused; the next
  // one ends at x 400 and is not covered.
  frame(QPointF(210, 210));  // within the margin
  EXPECT_EQ(raster.stats().rebuilds, 1);
  frame(QPointF(300, 210));  // past it
  EXPECT_EQ(raster.stats().rebuilds, 2);
  // While the view moves, a picture of another zoom is stretched rather than made again.
  QImage img = canvas(800, 600);
  {
    QPainter p(&img);
    p.scale(4, 4);
    p.translate(-300, -210);
    InkPainter(strokes, o).paint(p, outlines, &raster, QRectF(300, 210, 200, 150), true);
  }
  // The view now reaches x 500, past the picture, which is still not remade because the last
  // argument says that the view is moving. stale() reports that a picture at the right zoom is
  // still owed.
  EXPECT_TRUE(raster.stale());
  EXPECT_EQ(raster.stats().rebuilds, 2);
  StrokeOutlines fresh;
  QImage direct = canvas(800, 600);
  {
    QPainter p(&direct);
    p.scale(k, k);
    p.translate(-200, -200);
    InkPainter(strokes, o).paint(p, fresh);
  }
  EXPECT_LE(difference(first, direct), 2);
}
