#include "app/tools/pen_style_x.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <cmath>

#include "app/tools/pen_shapes.h"

namespace plumwick {
namespace {

using Points = QList<QPointF>;

// A closed square as the recogniser gives it: from (0, 0) clockwise on screen.
Points squareShape() {
  return detail::spaced({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
}

TEST(HoldSnapMorph, TheShapeRunsLikeTheDrawnStroke) {
  struct Case {
    const char* what;
    Points drawn;
    Points shape;
    QPointF first;  // where the aligned shape must start
    QPointF second;
  };
  const Case cases[] = {
      {"an open line drawn right to left is turned round",
       {{100, 0}, {50, 1}, {0, 0}},
       {{0, 0}, {50, 0}, {100, 0}},
       {100, 0},
       {50, 0}},
      {"an open line drawn the shape's way stays", {{0, 1}, {100, 1}}, {{0, 0}, {50, 0}, {100, 0}}, {0, 0}, {50, 0}},
      {"a square drawn clockwise from the top right corner",
       {{100, 0}, {100, 100}, {0, 100}, {0, 0}, {100, 0}},
       squareShape(),
       {100, 0},
       {100, 10}},
      {"a square drawn anticlockwise from the bottom left corner",
       {{0, 100}, {100, 100}, {100, 0}, {0, 0}, {0, 100}},
       squareShape(),
       {0, 100},
       {10, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SnapHint hint;
    hint.points = c.shape;
    const Points start = PenStyleX::alignedLike(c.drawn, hint);
    // The morph starts from the whole drawn stroke, resampled to the shape's count.
    ASSERT_EQ(start.size(), c.shape.size());
    EXPECT_EQ(start.front(), c.drawn.front());
    ASSERT_EQ(hint.points.size(), c.shape.size());
    EXPECT_LT(QLineF(hint.points[0], c.first).length(), 1e-9);
    EXPECT_LT(QLineF(hint.points[1], c.second).length(), 1e-9);
    if (QLineF(c.shape.front(), c.shape.back()).length() < 1) {
      EXPECT_EQ(hint.points.back(), hint.points.front());
    }
  }
}

// The ring is 30 px across and 3 px wide at any zoom; the preview is faint.
TEST(HoldSnapMorph, RingKeepsItsSizeOnScreen) {
  for (const double zoom : {1.0, 2.5}) {
    SCOPED_TRACE(zoom);
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    SnapHint hint;
    hint.points = {};
    hint.at = QPointF(100, 100) / zoom;
    hint.progress = 0.25;  // from the top to the right
    Stroke live(0xFF111111);
    live.points = {{0, 0}};
    live.widths = {2};
    {
      QPainter p(&image);
      p.scale(zoom, zoom);
      paintSnapHint(p, hint, live, 1 / zoom);
    }
    // The ring is centred on a pixel corner; pixels 14 to 16 px out lie wholly on it.
    auto at = [&](int dx, int dy) { return image.pixel(QPoint(100 + dx, 100 + dy)); };
    auto near = [](QRgb a, QRgb b) {
      return std::abs(qRed(a) - qRed(b)) < 8 && std::abs(qGreen(a) - qGreen(b)) < 8 &&
             std::abs(qBlue(a) - qBlue(b)) < 8;
    };
    const QRgb blue = qRgb(0x4F, 0x7C, 0xF7), grey = qRgb(0xE7, 0xEB, 0xF0), white = qRgb(255, 255, 255);
    // The filled quarter from the top clockwise, then the grey track.
    EXPECT_TRUE(near(at(10, -11), blue));
    EXPECT_TRUE(near(at(-11, -11), grey));
    EXPECT_TRUE(near(at(0, 15), grey));
    // 3 px wide about a radius of 15.
    EXPECT_TRUE(near(at(-15, 0), grey));
    EXPECT_EQ(at(-12, 0), white);
    EXPECT_EQ(at(-18, 0), white);
  }
}

TEST(HoldSnapMorph, PreviewIsTheShapeInTheStrokeColourAtAThird) {
  QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  SnapHint hint;
  hint.points = {{20, 50}, {180, 50}};
  hint.at = QPointF(500, 500);
  Stroke live(0xFF000000);
  live.widths = {6, 6};
  {
    QPainter p(&image);
    paintSnapHint(p, hint, live, 1);
  }
  // Black at 35 % over white.
  EXPECT_NEAR(qRed(image.pixel(100, 50)), 255 * 0.65, 2);
  EXPECT_EQ(image.pixel(100, 55), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace plumwick
