/*
 * Takes page layers from path building through loading to baking, with real files in a temporary
 * folder and pictures made in memory. The load tests put a PNG and a JSON placement file where the
 * page's ink path points, then read them back through loadLayer or readLayer. The baking tests
 * skip the disk: they hand bakeLayer a solid picture, a page rectangle and cut strokes, then probe
 * single pixels. Because the input is fully opaque, alpha 0 means cleared and 255 means kept.
 */
#include "app/container/raster_layer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "app/model/note_paths.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

PageEntry inkPage(const QString& ink = "pages/p1.ink.json") {
  PageEntry e = PageEntry::pdf("source/a.pdf", 0);
  e.ink = ink;
  return e;
}

QImage opaque(int w, int h, QColor c = Qt::black) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

// A null info leaves the JSON out, which stands for a missing placement file. The ASSERT in write
// returns from write alone, so the calling test carries on after a failed save.
struct LayerFolder {
  QTemporaryDir dir;
  void write(const QImage& png, const QByteArray& info) {
    QDir().mkpath(dir.filePath("pages"));
    ASSERT_TRUE(png.save(dir.filePath("pages/p1.layer.png")));
    if (!info.isNull()) writeFile(dir.filePath("pages/p1.layer.json"), info);
  }
};

// points and widths are parallel lists in page units. Their lengths are not compared here, which
// lets a test build a point without a width.
Stroke cut(QList<QPointF> points, QList<double> widths) {
  Stroke s(0xFF000000);
  s.points = std::move(points);
  s.widths = std::move(widths);
  return s;
}

}  // namespace

TEST(RasterLayer, FileNamesFollowTheInkFile) {
  EXPECT_EQ(layerPng("/n", inkPage()), "/n/pages/p1.layer.png");
  EXPECT_EQ(layerInfo("/n", inkPage()), "/n/pages/p1.layer.json");
  // Only the first ".ink.json" is replaced.
  EXPECT_EQ(layerPng("/n", inkPage("pages/a.ink.json.ink.json")), "/n/pages/a.layer.png.ink.json");
  EXPECT_THROW(layerPng("/n", inkPage("../p1.ink.json")), NoteFormatError);
  PageEntry none = inkPage();
  none.ink.reset();
  EXPECT_THROW(layerPng("/n", none), NoteFormatError);
}

TEST(RasterLayer, LoadsPictureAndPlacement) {
  LayerFolder f;
  f.write(opaque(40, 20), R"({"rect": [10, 20, 50, 40]})");
  const auto got = await(loadLayer(f.dir.path(), inkPage()));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->image.size(), QSize(40, 20));
  // The four numbers are left, top, right and bottom, so [10, 20, 50, 40] is a rectangle 40 wide
  // and 20 high.
  EXPECT_EQ(got->rect, QRectF(QPointF(10, 20), QPointF(50, 40)));
}

TEST(RasterLayer, UnusableFilesGiveNoLayer) {
  struct Case {
    const char* name;
    QByteArray info;  // null: no placement file
    bool png = true;
    QString ink = "pages/p1.ink.json";
  } cases[] = {
      {"no placement", QByteArray()},
      {"three numbers", R"({"rect": [1, 2, 3]})"},
      {"not numbers", R"({"rect": [1, 2, "3", 4]})"},
      {"not json", "rect"},
      {"no rect", R"({"box": [1, 2, 3, 4]})"},
      {"no picture", R"({"rect": [1, 2, 3, 4]})", false},
      {"path leaves the note", R"({"rect": [1, 2, 3, 4]})", true, "../pages/p1.ink.json"},
  };
  for (const Case& c : cases) {
    LayerFolder f;
    if (c.png)
      f.write(opaque(4, 4), c.info);
    else
      writeFile(f.dir.filePath("pages/p1.layer.json"), c.info);
    // The path with ".." makes layerPng throw, yet readLayer has to turn it into an empty result
    // like the other cases.
    EXPECT_FALSE(readLayer(f.dir.path(), inkPage(c.ink))) << c.name;
  }
  LayerFolder f;
  f.write(opaque(4, 4), R"({"rect": [1, 2, 3, 4]})");
  PageEntry none = inkPage();
  none.ink.reset();
  // Both files are valid at this point, so the missing ink path alone must cause the empty result.
  EXPECT_FALSE(readLayer(f.dir.path(), none));
  writeFile(f.dir.filePath("pages/p1.layer.png"), "not a picture");
  EXPECT_FALSE(readLayer(f.dir.path(), inkPage()));
}

TEST(RasterLayer, CutAtScaleTwoClearsItsBand) {
  // 1440 pixels over 720 units: a cut 10 units wide clears 20 pixels.
  const QImage layer = opaque(1440, 100);
  const QImage baked = bakeLayer(layer, QRectF(0, 0, 720, 50), {cut({QPointF(100, 0), QPointF(100, 50)}, {10})});
  ASSERT_EQ(baked.size(), layer.size());
  // Page x = 100 lands on pixel 200, so the band runs from 190 to 210. The probes stay a pixel or
  // more off those edges, where antialiasing could give partial alpha.
  auto alphaAt = [&](int x) { return qAlpha(baked.pixel(x, 50)); };
  EXPECT_EQ(alphaAt(200), 0);
  EXPECT_EQ(alphaAt(191), 0);
  EXPECT_EQ(alphaAt(208), 0);
  EXPECT_EQ(alphaAt(188), 255);
  EXPECT_EQ(alphaAt(212), 255);
  EXPECT_EQ(qAlpha(layer.pixel(200, 50)), 255);  // the input is kept
}

TEST(RasterLayer, DotsOffsetsAndEmptyCuts) {
  const QImage layer = opaque(200, 200);
  // A one-point cut is a round dot; the rectangle's corner maps to pixel 0.
  const QImage dot = bakeLayer(layer, QRectF(100, 100, 100, 100), {cut({QPointF(150, 150)}, {20})});
  // 200 pixels over 100 units is a scale of 2, so the dot has a radius of 20 pixels around (100,
  // 100). Pixel (100, 118) is 18 away and cleared; (116, 116) is about 22.6 away and kept.
  EXPECT_EQ(qAlpha(dot.pixel(100, 100)), 0);
  EXPECT_EQ(qAlpha(dot.pixel(100, 118)), 0);
  EXPECT_EQ(qAlpha(dot.pixel(100, 125)), 255);
  EXPECT_EQ(qAlpha(dot.pixel(116, 116)), 255);  // outside the circle, inside its square
  // A cut whose points all fall on one place (a pen's pressure report at the
  // press) clears the same dot; a cut of distinct points stays a line.
  struct Case {
    const char* what;
    QList<QPointF> points;
    QList<double> widths;
  };
  const Case same[] = {
      {"two equal points", {QPointF(150, 150), QPointF(150, 150)}, {20, 20}},
      {"three equal points", {QPointF(150, 150), QPointF(150, 150), QPointF(150, 150)}, {20, 12, 30}},
  };
  for (const Case& c : same) {
    SCOPED_TRACE(c.what);
    const QImage baked = bakeLayer(layer, QRectF(100, 100, 100, 100), {cut(c.points, c.widths)});
    // QImage equality also compares the pixel format, hence the conversion on both sides. Widths
    // 20, 12 and 30 must match the dot of width 20, so the later two have no effect.
    EXPECT_EQ(baked.convertToFormat(QImage::Format_ARGB32), dot.convertToFormat(QImage::Format_ARGB32));
  }
  const QImage line =
      bakeLayer(layer, QRectF(100, 100, 100, 100), {cut({QPointF(150, 150), QPointF(150.5, 150)}, {20, 20})});
  EXPECT_EQ(qAlpha(line.pixel(100, 100)), 0);
  EXPECT_EQ(qAlpha(line.pixel(100, 118)), 0);
  EXPECT_EQ(qAlpha(line.pixel(100, 125)), 255);
  const QImage copy = bakeLayer(layer, QRectF(0, 0, 200, 200), {});
  EXPECT_EQ(copy.convertToFormat(QImage::Format_ARGB32), layer);
  EXPECT_THROW(bakeLayer(layer, QRectF(0, 0, 200, 200), {cut({QPointF(1, 1)}, {})}), std::invalid_argument);
}
