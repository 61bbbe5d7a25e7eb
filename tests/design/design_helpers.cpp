/*
 * Saves widget pictures on request and finds matching pixels in images, where near and inkish
 * build or act as the test that matchBounds and bandTops apply to the pixels.
 */
#include "design_helpers.h"

namespace plumwick::test {

void shot(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("PLUMWICK_SHOTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  w->grab().save(dir + "/" + name + ".png");
}

}  // namespace plumwick::test

namespace plumwick::test {

QRect matchBounds(const QImage& img, const PixelTest& match, QRect within) {
  if (within.isEmpty()) within = img.rect();
  within &= img.rect();
  QRect out;
  // The right and bottom of a QRect are inclusive, hence <= in both loops. Without a match the
  // result stays empty.
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      if (match(img.pixelColor(x, y))) out |= QRect(x, y, 1, 1);
  return out;
}

QList<int> bandTops(const QImage& img, const PixelTest& match) {
  QList<int> tops;
  bool inBand = false;
  for (int y = 0; y < img.height(); ++y) {
    bool hit = false;
    for (int x = 0; x < img.width() && !hit; ++x) hit = match(img.pixelColor(x, y));
    // A band ends at the first row without a match, so text lines whose ink touches count as one.
    if (hit && !inBand) tops << y;
    inBand = hit;
  }
  return tops;
}

PixelTest near(const QColor& c, int tolerance) {
  return [c, tolerance](const QColor& p) {
    return p.alpha() > 200 && std::abs(p.red() - c.red()) <= tolerance &&
           std::abs(p.green() - c.green()) <= tolerance && std::abs(p.blue() - c.blue()) <= tolerance;
  };
}

bool inkish(const QColor& c) {
  return c.alpha() > 128 && c.red() < 100 && c.green() < 100 && c.blue() < 100;
}

}  // namespace plumwick::test
