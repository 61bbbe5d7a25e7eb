/*
 * Paints small pictures offscreen and measures the pixels that pass a colour test. The searches
 * share one rule for their area: an empty rectangle means the whole picture, and any other is cut
 * to it.
 */
#include "tests/canvas/canvas_helpers.h"

#include <QDir>

namespace plumwick::test {

QImage picture(QSize size, const std::function<void(QPainter&)>& paint, const QColor& background) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(background);
  QPainter p(&image);
  paint(p);
  // Ends painting before the image is returned, while p is still in scope.
  p.end();
  return image;
}

void shot(const QImage& image, const QString& name) {
  const QString dir = qEnvironmentVariable("PLUMWICK_SHOTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  image.save(dir + "/" + name + ".png");
}

PixelTest near(const QColor& c, int tolerance) {
  // Captures by value, so the test may outlive the arguments; alpha is not compared.
  return [c, tolerance](const QColor& p) {
    return std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance &&
           std::abs(p.blue() - c.blue()) <= tolerance;
  };
}

namespace {
template <class Each>
void forEachMatch(const QImage& image, const PixelTest& match, QRect within, Each each) {
  if (within.isEmpty()) within = image.rect();
  within &= image.rect();
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      if (match(image.pixelColor(x, y))) each(x, y);
}
}  // namespace

QRect matchBounds(const QImage& image, const PixelTest& match, QRect within) {
  // Starts as a null rectangle, which is also the result when nothing matches.
  QRect out;
  forEachMatch(image, match, within, [&](int x, int y) { out |= QRect(x, y, 1, 1); });
  return out;
}

int matchCount(const QImage& image, const PixelTest& match, QRect within) {
  int n = 0;
  forEachMatch(image, match, within, [&](int, int) { ++n; });
  return n;
}

QList<int> bandTops(const QImage& image, const PixelTest& match, QRect within) {
  if (within.isEmpty()) within = image.rect();
  within &= image.rect();
  QList<int> tops;
  bool inBand = false;
  for (int y = within.top(); y <= within.bottom(); ++y) {
    bool hit = false;
    for (int x = within.left(); x <= within.right() && !hit; ++x) hit = match(image.pixelColor(x, y));
    // Only the step from a row without a hit to one with a hit counts: hits in rows 3, 4 and 7
    // give 3 and 7.
    if (hit && !inBand) tops << y;
    inBand = hit;
  }
  return tops;
}

QColor overWhite(const QColor& c, double opacity) {
  const double a = c.alphaF() * opacity;
  // White shows through by 1 - a, so opaque black at opacity 0.5 gives 0.5 in each channel.
  return QColor::fromRgbF(float(1 - a + c.redF() * a), float(1 - a + c.greenF() * a), float(1 - a + c.blueF() * a));
}

CNode node(const QString& id, const QString& type, const QRectF& rect) {
  CNode n;
  n.id = id;
  n.type = type;
  n.rect = rect;
  return n;
}

}  // namespace plumwick::test
