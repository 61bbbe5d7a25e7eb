/*
 * Checks the two ways a highlight reaches the screen: multiplied into raw BGRA pixels, or painted
 * over a canvas with QPainter. The pixel tests build a small bitmap with the helpers, run
 * multiplyHighlights on it in place and read single pixels back, so they need exact values. The
 * painter test compares the same colours within a small tolerance. A separate test pins down the
 * key that tells one list of highlights from another.
 */
#include "app/editor/highlight_marks.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "app/editor/page_record.h"

using namespace plumwick;

namespace {

// BGRA pixels of one colour.
std::vector<std::uint8_t> filled(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a = 255) {
  // Widened before multiplying, so the byte count is not computed in int.
  std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) px[i] = b, px[i + 1] = g, px[i + 2] = r, px[i + 3] = a;
  return px;
}

std::array<int, 4> at(const std::vector<std::uint8_t>& px, int w, int x, int y) {
  const std::size_t i = (std::size_t(y) * w + x) * 4;
  // The stored order is blue first; after the swap, index 0 of the result is red.
  return {px[i + 2], px[i + 1], px[i], px[i + 3]};  // r, g, b, a
}

// The range defaults suit the pixel tests, which look at rectangles only; the key test passes its
// own.
PdfHighlight hl(std::uint32_t colour, QList<PageRect> rects, int from = 0, int to = 1) {
  return PdfHighlight(colour, from, to, std::move(rects));
}

}  // namespace

TEST(HighlightMarks, MarkerPaintStrengthensThePastel) {
  const QColor c = markerPaint(0xFFFEEAB7);
  // Each channel becomes 2c - 1: 0xFE is 0.996, which gives 0.992. At half opacity over white that
  // averages back to 0.996, the pastel itself.
  EXPECT_NEAR(c.redF(), 0.992, 0.001);
  EXPECT_NEAR(c.greenF(), 0.835, 0.001);
  EXPECT_NEAR(c.blueF(), 0.435, 0.001);
  EXPECT_NEAR(c.alphaF(), 0.5, 0.002);
  const QColor dark = markerPaint(0xFF402010);  // channels below one half clamp to 0
  EXPECT_EQ(dark.red(), 0);
  EXPECT_EQ(dark.green(), 0);
  EXPECT_EQ(dark.blue(), 0);
}

TEST(HighlightMarks, MultipliesWhiteAndKeepsBlackAndAlpha) {
  const int w = 20, h = 10;
  // An alpha other than 255 shows up any write to the fourth byte.
  auto px = filled(w, h, 255, 255, 255, 200);
  px[(5 * w + 6) * 4 + 0] = px[(5 * w + 6) * 4 + 1] = px[(5 * w + 6) * 4 + 2] = 0;  // one black pixel
  multiplyHighlights(px.data(), w, h, QRectF(0, 0, 20, 10), {hl(0xFFFEEAB7, {PageRect{2, 2, 10, 8}})});
  EXPECT_EQ(at(px, w, 4, 4), (std::array<int, 4>{254, 234, 183, 200}));
  EXPECT_EQ(at(px, w, 6, 5), (std::array<int, 4>{0, 0, 0, 200}));
  EXPECT_EQ(at(px, w, 15, 4), (std::array<int, 4>{255, 255, 255, 200}));
  for (std::size_t i = 3; i < px.size(); i += 4) ASSERT_EQ(px[i], 200);
}

TEST(HighlightMarks, OverlapsOfOneHighlightMultiplyOnceOfTwoTwice) {
  const int w = 40, h = 10;
  const QRectF area(0, 0, 40, 10);
  // 128 * 128 / 255 = 64.25 -> 64 once; twice -> 32.
  auto one = filled(w, h, 255, 255, 255);
  // Column 15 lies in both rectangles of this one highlight, yet white drops only to 128.
  multiplyHighlights(one.data(), w, h, area, {hl(0xFF808080, {PageRect{2, 2, 20, 8}, PageRect{10, 2, 30, 8}})});
  EXPECT_EQ(at(one, w, 15, 5)[0], 128);
  auto two = filled(w, h, 255, 255, 255);
  multiplyHighlights(two.data(), w, h, area,
                     {hl(0xFF808080, {PageRect{2, 2, 20, 8}}), hl(0xFF808080, {PageRect{10, 2, 30, 8}})});
  // Here the second highlight multiplies the first one's result: 128 * 128 / 255 = 64.25, floored
  // to 64.
  EXPECT_EQ(at(two, w, 15, 5)[0], 64);
  EXPECT_EQ(at(two, w, 5, 5)[0], 128);
  // Floors: 200 * 128 / 255 = 100.39.
  auto grey = filled(w, h, 200, 200, 200);
  multiplyHighlights(grey.data(), w, h, area, {hl(0xFF808080, {PageRect{2, 2, 20, 8}})});
  EXPECT_EQ(at(grey, w, 5, 5)[0], 100);
}

TEST(HighlightMarks, BoxesAreCutAtTheEdgesAndThinOnesStillMark) {
  const int w = 20, h = 20;
  struct Case {
    const char* name;
    PageRect rect;
    QRectF area;
    int changed;  // pixels changed
  } cases[] = {
      // Pushed out by half a unit: 1.5 .. 4.5 -> pixels 1..4 (4 wide), rows 1..4.
      {"plain", {2, 2, 4, 4}, QRectF(0, 0, 20, 20), 16},
      {"partly outside", {15, 15, 40, 40}, QRectF(0, 0, 20, 20), 6 * 6},
      {"wholly outside", {30, 30, 40, 40}, QRectF(0, 0, 20, 20), 0},
      {"thinner than a pixel", {5, 5, 5.1, 5.1}, QRectF(0, 0, 20, 20), 4},
      // The bitmap shows page units 100..110 at 2 pixels each.
      {"offset area", {102, 0, 104, 1}, QRectF(100, 0, 10, 10), 6 * 3},
  };
  // The thin box grows to 4.5 .. 5.6 and touches pixels 4 and 5 each way, so 4 in all. In the
  // offset case 101.5 .. 104.5 becomes columns 3 to 8, and the rows, cut at the top edge, are 0 to
  // 2.
  for (const Case& c : cases) {
    auto px = filled(w, h, 255, 255, 255);
    // Black turns every touched pixel to 0, so counting zero blue bytes counts the covered pixels.
    multiplyHighlights(px.data(), w, h, c.area, {hl(0xFF000000, {c.rect})});
    int changed = 0;
    for (std::size_t i = 0; i < px.size(); i += 4) changed += px[i] == 0;
    EXPECT_EQ(changed, c.changed) << c.name;
  }
}

TEST(HighlightMarks, KeyFollowsRangesColoursAndOrder) {
  const auto a = hl(0xFFFEEAB7, {}, 0, 4), b = hl(0xFFB7EAFE, {}, 5, 9);
  // Zero is the key of an empty list, so a list with highlights must not yield it here.
  EXPECT_EQ(hlKey({}), 0);
  const int key = hlKey({a, b});
  EXPECT_NE(key, 0);
  EXPECT_EQ(key, hlKey({a, b}));
  EXPECT_NE(key, hlKey({b, a}));
  EXPECT_NE(key, hlKey({hl(0xFFFEEAB7, {}, 0, 5), b}));
  EXPECT_NE(key, hlKey({hl(0xFFFEEAB8, {}, 0, 4), b}));
  // Rectangles play no part.
  EXPECT_EQ(key, hlKey({hl(0xFFFEEAB7, {PageRect{1, 1, 2, 2}}, 0, 4), b}));
}

TEST(HighlightMarks, MarksMultiplyThePagePictureOrFallBackToMarker) {
  // A page picture at 1 pixel per unit: grey print on white.
  Pg page;
  page.picture = QImage(720, 100, QImage::Format_ARGB32_Premultiplied);
  page.picture.fill(Qt::white);
  QPainter(&page.picture).fillRect(QRect(0, 0, 720, 50), QColor(100, 100, 100));
  QImage canvas(720, 100, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::white);
  {
    // The block ends the painter before the canvas is read.
    QPainter p(&canvas);
    p.drawImage(0, 0, page.picture);
    paintMarks(p, &page, {PageRect{10, 40, 100, 60}}, 0xFFFEEAB7, 100);
  }
  // Qt's multiply rounds where the pixel rule floors: allow one step.
  auto near = [](QRgb got, int r, int g, int b) {
    return std::abs(qRed(got) - r) <= 1 && std::abs(qGreen(got) - g) <= 1 && std::abs(qBlue(got) - b) <= 1;
  };
  EXPECT_TRUE(near(canvas.pixel(50, 55), 254, 234, 183));
  // Row 45 is on the grey half: 100 darkens to 99, 91 and 71, where marker paint laid over it
  // would lighten red and green.
  EXPECT_TRUE(near(canvas.pixel(50, 45), 100 * 254 / 255, 100 * 234 / 255, 100 * 183 / 255));
  EXPECT_TRUE(near(canvas.pixel(9, 55), 254, 234, 183));  // grown by one unit
  EXPECT_EQ(canvas.pixel(5, 55), qRgb(255, 255, 255));
  EXPECT_EQ(canvas.pixel(50, 80), qRgb(255, 255, 255));

  // Without a picture: the marker paint.
  Pg bare;
  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    paintMarks(p, &bare, {PageRect{10, 40, 100, 60}}, 0xFFFEEAB7, 100);
  }
  const QRgb m = canvas.pixel(50, 50);
  EXPECT_NEAR(qRed(m), 254, 2);
  // 213 and 111 are the marker's green and blue out of 255; at half opacity over white they give
  // 234 and 183, matching the multiplied result.
  EXPECT_NEAR(qGreen(m), (255 + 213) / 2, 2);
  EXPECT_NEAR(qBlue(m), (255 + 111) / 2, 2);
}
