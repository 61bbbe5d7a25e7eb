#include "app/formula/math_paint.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace plumwick;

namespace {

MathLayout lay(const QString& latex) {
  return layoutMath(latex, {}, MathFonts::shared());
}

// Paints into a transparent image of `pixels`, with the image's pixel ratio
// and an extra painter scale.
QImage paint(const MathLayout& l, QSize pixels, double dpr, double scale, QPointF origin, double fontPx,
             QRgb colour = 0xFF000000) {
  QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  img.setDevicePixelRatio(dpr);
  QPainter p(&img);
  p.scale(scale, scale);
  paintMath(p, l, origin, fontPx, colour, dpr * scale);
  p.end();
  img.setDevicePixelRatio(1);
  return img;
}

int countPixels(const QImage& img, const std::function<bool(QRgb)>& pred) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += pred(img.pixel(x, y)) ? 1 : 0;
  return n;
}

}  // namespace

// Total alpha, and the largest difference of alpha between two images.
std::pair<double, int> compareInk(const QImage& a, const QImage& b) {
  double inkA = 0, inkB = 0;
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      inkA += qAlpha(a.pixel(x, y));
      inkB += qAlpha(b.pixel(x, y));
      worst = std::max(worst, std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))));
    }
  }
  return {inkB / inkA, worst};
}

TEST(MathPaint, ScaledPaintingEqualsPaintingAtDeviceSize) {
  // A pixel ratio or a painter scale must not change the ink: the glyphs are
  // drawn at their device size, as if painted unscaled at that size. Above
  // 64 device pixels Qt fills glyph outlines instead of caching them, and the
  // edges may then differ a little; the amount of ink may not.
  for (const char* f : {"v=\\frac{\\Delta s}{\\Delta t}", "x_{1}^{2}+\\ce{H2O}", "\\text{heat}\\xrightarrow{\\text{a}}",
                        "\\sqrt[3]{\\left(\\begin{matrix}a\\\\b\\\\c\\end{matrix}\\right)}"}) {
    const MathLayout l = lay(QString(f));
    const QPointF origin(3.25, 20.5);
    for (const double factor : {2.0, 4.0}) {
      const QSize pixels(int(120 * factor), int(40 * factor));
      const QImage direct = paint(l, pixels, 1, 1, origin * factor, 18 * factor);
      EXPECT_GT(countPixels(direct, [](QRgb c) { return qAlpha(c) > 0; }), 50) << f;
      for (const QImage& scaled : {paint(l, pixels, factor, 1, origin, 18), paint(l, pixels, 1, factor, origin, 18)}) {
        if (factor == 2) {
          EXPECT_EQ(scaled, direct) << f;
          continue;
        }
        const auto [ink, worst] = compareInk(direct, scaled);
        EXPECT_NEAR(ink, 1.0, 0.01) << f << " at " << factor;
        EXPECT_LE(worst, 48) << f << " at " << factor;
      }
    }
  }
}

TEST(MathPaint, ItemsKeepTheirColourOthersTakeTheDefault) {
  const MathLayout l = lay("{\\color{red}x}y\\foo");
  const QImage img = paint(l, {400, 80}, 1, 1, {2, 56}, 48, 0xFF0000FF);
  auto near = [](QRgb c, int r, int g, int b) {
    return qAlpha(c) == 255 && std::abs(qRed(c) - r) < 8 && std::abs(qGreen(c) - g) < 8 && std::abs(qBlue(c) - b) < 8;
  };
  EXPECT_GT(countPixels(img, [&](QRgb c) { return near(c, 255, 0, 0); }), 10);   // x in red
  EXPECT_GT(countPixels(img, [&](QRgb c) { return near(c, 0, 0, 255); }), 10);   // y in the default
  EXPECT_GT(countPixels(img, [&](QRgb c) { return near(c, 0xCC, 0, 0); }), 10);  // the error text
}

TEST(MathPaint, RulesAreAtLeastOneDevicePixel) {
  // At 6 px the fraction rule is a quarter of a pixel thick: it is drawn as
  // one whole pixel row rather than a faint smear.
  const MathLayout l = lay("\\frac{abcd}{abcd}");
  const QImage img = paint(l, {40, 20}, 1, 1, {2, 10}, 6);
  int solidRows = 0;
  for (int y = 0; y < img.height(); ++y) {
    int solid = 0;
    for (int x = 0; x < img.width(); ++x) solid += qAlpha(img.pixel(x, y)) == 255 ? 1 : 0;
    if (solid >= 3) ++solidRows;
  }
  EXPECT_GE(solidRows, 1);
}

TEST(MathPaint, EmptyLayoutsPaintNothing) {
  const QImage img = paint(lay(""), {20, 20}, 1, 1, {2, 10}, 18);
  EXPECT_EQ(countPixels(img, [](QRgb c) { return qAlpha(c) > 0; }), 0);
}
