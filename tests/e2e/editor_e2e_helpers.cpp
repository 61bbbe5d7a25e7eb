#include "tests/e2e/editor_e2e_helpers.h"

#include "tests/e2e/x_display_helpers.h"

namespace plumwick::test {

std::vector<int> toolIconCentres(const QImage& shot, const QRect& window) {
  std::vector<int> centres;
  const QRect row = QRect(window.x(), window.y() + toolRowMiddle - 12, window.width(), 25) & shot.rect();
  int first = -1, last = -1;
  for (int x = row.left(); x <= row.right(); ++x) {
    bool ink = false;
    for (int y = row.top(); y <= row.bottom() && !ink; ++y) ink = isInk(shot.pixel(x, y));
    if (!ink) continue;
    if (first >= 0 && x - last > 8) {
      centres.push_back((first + last) / 2);
      first = -1;
    }
    if (first < 0) first = x;
    last = x;
  }
  if (first >= 0) centres.push_back((first + last) / 2);
  return centres;
}

int onDiscPixels(const QImage& shot, QPoint centre) {
  int n = 0;
  const QRect box = QRect(centre - QPoint(22, 22), QSize(44, 44)) & shot.rect();
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const QRgb p = shot.pixel(x, y);
      n += qGray(p) > 180 && qBlue(p) > qRed(p) + 15;
    }
  return n;
}

}  // namespace plumwick::test
