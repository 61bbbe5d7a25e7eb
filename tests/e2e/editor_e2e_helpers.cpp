/*
 * Finds the editor's controls in a screenshot by colour and fixed layout offsets, and tells
 * whether they look switched on. Positions go in and come out in the shot's own pixels, with the
 * window's rectangle as the origin of the layout. For the design bar, the top that designBarTop
 * finds is passed on to designControl and designOn.
 */
#include "tests/e2e/editor_e2e_helpers.h"

#include <algorithm>
#include <cmath>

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
    // Eight or more blank columns end an icon, while narrower gaps stay inside it: with ink at 100
    // to 120, more ink at 129 closes an icon centred on 110, but ink at 128 would still extend it.
    if (first >= 0 && x - last > 8) {
      centres.push_back((first + last) / 2);
      first = -1;
    }
    if (first < 0) first = x;
    last = x;
  }
  // The last icon has no ink after it to close it in the loop.
  if (first >= 0) centres.push_back((first + last) / 2);
  return centres;
}

int onDiscPixels(const QImage& shot, QPoint centre) {
  int n = 0;
  const QRect box = QRect(centre - QPoint(22, 22), QSize(44, 44)) & shot.rect();
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const QRgb p = shot.pixel(x, y);
      // Blue must exceed red, so white and neutral grey don't count however bright they are.
      n += qGray(p) > 180 && qBlue(p) > qRed(p) + 15;
    }
  return n;
}

}  // namespace plumwick::test

namespace plumwick::test {

namespace {

bool close(QRgb p, QRgb want, int tolerance = 3) {
  return std::abs(qRed(p) - qRed(want)) <= tolerance && std::abs(qGreen(p) - qGreen(want)) <= tolerance &&
         std::abs(qBlue(p) - qBlue(want)) <= tolerance;
}

}  // namespace

std::optional<int> designBarTop(const QImage& shot, const QRect& window) {
  // The window may reach past the screen's right edge.
  const int x = std::min(window.right(), shot.width() - 1) - 3;
  if (!shot.rect().contains(x, window.top())) return std::nullopt;
  // The strip's colour must show on both its first and 40th row, with the tool row's colour just
  // below, so a lone matching row is not taken for the bar.
  for (int y = window.top(); y < window.top() + 200 && y + 45 < shot.height(); ++y)
    if (close(shot.pixel(x, y), 0xFFE6EBF2) && close(shot.pixel(x, y + 39), 0xFFE6EBF2) &&
        close(shot.pixel(x, y + 45), 0xFFFAFBFC))
      return y;
  return std::nullopt;
}

QPoint designControl(const QRect& window, int top, DesignControl control) {
  const double centreWidth = 6 + 4 * 40 + 6 + 8 + 40 + 17 + 40;
  // In a window 1280 wide at x 0, the 277 px group starts at 502, which puts the pen's middle at
  // 528 and the lasso's at 648.
  const int centreX = window.x() + int(std::round((window.width() - centreWidth - 32) / 2 + 16));
  const int middle = top + 40 + 36;
  switch (control) {
    case DesignControl::picture:
      return QPoint(centreX + 172 + 8 + 20, middle);
    case DesignControl::hand:
      return QPoint(centreX + 172 + 8 + 40 + 17 + 20, middle);
    default:
      // Relies on the four case tools coming first in the enum, in their order on screen.
      return QPoint(centreX + 6 + 40 * int(control) + 20, middle);
  }
}

bool designOn(const QImage& shot, const QRect& window, int top, DesignControl control) {
  const QPoint at = designControl(window, top, control);
  if (control == DesignControl::picture || control == DesignControl::hand) {
    int quiet = 0;
    const QRect box = QRect(at - QPoint(20, 20), QSize(40, 40)) & shot.rect();
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) {
        const int g = qGray(shot.pixel(x, y));
        quiet += g > 222 && g < 242;
      }
    // More than a quarter of the 40 by 40 box must be quiet grey.
    return quiet > 400;
  }
  // Raised, a tool stands 10 px down its box, at rest 26: its knot (the
  // lasso), band (pen, highlighter) or rubber (eraser) shows 16 px higher.
  const double designY = control == DesignControl::lasso ? 20.75 : control == DesignControl::eraser ? 16 : 35.5;
  const QPoint probe(at.x(), top + 40 + int(10 + designY * 1.140625));
  return !close(shot.pixel(probe), 0xFFFAFBFC, 8) && !close(shot.pixel(probe), 0xFFFFFFFF, 8);
}

}  // namespace plumwick::test
