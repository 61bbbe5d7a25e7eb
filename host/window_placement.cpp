/*
 * Converts a window's position and show state to and from a fixed binary record kept in the
 * settings. Saving runs placementOf, placementToSave and encodePlacement in turn; showing passes
 * the stored bytes to placementToShow, which decodes them and checks them against the screens. The
 * record's right and bottom lie one past the last pixel, while QRect::right() is the last pixel
 * itself, so the edges are computed as left plus width and top plus height.
 */
#include "host/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QtEndian>
#include <algorithm>
#include <cstdint>

namespace plumwick::host {

// Subtracts in 64 bits because the edges may be extreme: left -2000000000 and right 2000000000
// give 4000000000, clamped to 2147483647. Left 300 and right 100 give -200, which becomes 0.
QRect WindowPlacement::normalRect() const {
  const qint64 width = std::clamp<qint64>(qint64(right) - left, 0, INT32_MAX);
  const qint64 height = std::clamp<qint64>(qint64(bottom) - top, 0, INT32_MAX);
  return QRect(left, top, int(width), int(height));
}

QByteArray encodePlacement(const WindowPlacement& p) {
  const std::int32_t fields[11] = {
      p.length,          p.flags, p.showCmd, p.minPosition.x(), p.minPosition.y(), p.maxPosition.x(),
      p.maxPosition.y(), p.left,  p.top,     p.right,           p.bottom};
  QByteArray out(placementBytes, '\0');
  // Field i starts at byte 4 * i, so showCmd is at 8 and left at 28, and the eleven fields fill
  // the 44 bytes. decodePlacement relies on the same order.
  for (int i = 0; i < 11; ++i) qToLittleEndian<qint32>(fields[i], out.data() + 4 * i);
  return out;
}

std::optional<WindowPlacement> decodePlacement(const QByteArray& bytes) {
  if (bytes.size() != placementBytes) return std::nullopt;
  std::int32_t f[11];
  for (int i = 0; i < 11; ++i) f[i] = qFromLittleEndian<qint32>(bytes.constData() + 4 * i);
  if (f[0] != placementBytes) return std::nullopt;
  WindowPlacement p;
  p.length = f[0];
  p.flags = f[1];
  p.showCmd = f[2];
  p.minPosition = {f[3], f[4]};
  p.maxPosition = {f[5], f[6]};
  p.left = f[7];
  p.top = f[8];
  p.right = f[9];
  p.bottom = f[10];
  return p;
}

WindowPlacement placementToSave(WindowPlacement placement) {
  // Only the show state changes; the flags and the normal rectangle are stored as they were.
  if (placement.showCmd == showMinimized) placement.showCmd = showNormal;
  return placement;
}

std::optional<WindowPlacement> placementToShow(const QByteArray& stored, const std::vector<QRect>& screens) {
  auto p = decodePlacement(stored);
  if (!p) return std::nullopt;
  // Widths and heights in 64 bits: the stored edges are outside input.
  const qint64 width = qint64(p->right) - p->left, height = qint64(p->bottom) - p->top;
  bool onScreen = false;
  for (const QRect& screen : screens) {
    if (width > 0 && height > 0) {
      // One shared pixel is enough. On a screen from 0 to 1919 a window with left 1919 still
      // counts, while left 1920 or an exclusive right edge of 0 does not.
      const bool apart = qint64(p->right) <= screen.left() || qint64(p->left) > screen.right() ||
                         qint64(p->bottom) <= screen.top() || qint64(p->top) > screen.bottom();
      onScreen = onScreen || !apart;
    } else {
      // An empty or inverted rectangle has no area to overlap with, so its top left corner
      // decides.
      onScreen = onScreen || screen.contains(p->left, p->top);
    }
  }
  if (!onScreen) return std::nullopt;
  p->showCmd = p->showCmd == showMaximized ? showMaximized : showNormal;
  return p;
}

WindowPlacement placementOf(const QWidget& window) {
  WindowPlacement p;
  const Qt::WindowStates state = window.windowState();
  QRect normal = window.geometry();
  // In these states geometry() describes the enlarged or hidden window, so the rectangle to
  // restore is preferred when Qt knows one.
  if (state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
    if (window.normalGeometry().isValid()) normal = window.normalGeometry();
  }
  // Minimised is tested first because a window can be minimised and maximised at once; the flag
  // then records the maximised part. A window that is only full screen keeps showNormal.
  if (state & Qt::WindowMinimized) {
    p.showCmd = showMinimized;
    if (state & Qt::WindowMaximized) p.flags = restoreToMaximized;
  } else if (state & Qt::WindowMaximized) {
    p.showCmd = showMaximized;
  }
  p.left = normal.left();
  p.top = normal.top();
  p.right = normal.left() + normal.width();
  p.bottom = normal.top() + normal.height();
  return p;
}

void savePlacement(QSettings& settings, const QWidget& window) {
  settings.setValue(placementKey, encodePlacement(placementToSave(placementOf(window))));
  // Writes at once, without waiting for the event loop, which may be about to end when the window
  // closes.
  settings.sync();
}

void showAtSavedPlacement(QSettings& settings, QWidget& window) {
  std::vector<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->geometry());
  const QVariant stored = settings.value(placementKey);
  // A setting of another type, such as a string, counts as no placement instead of being converted
  // to bytes.
  const auto p =
      stored.typeId() == QMetaType::QByteArray ? placementToShow(stored.toByteArray(), screens) : std::nullopt;
  if (!p) {
    window.showMaximized();
    return;
  }
  // Set before maximising, so that un-maximising has this rectangle to go back to.
  window.setGeometry(p->normalRect());
  if (p->showCmd == showMaximized)
    window.showMaximized();
  else
    window.showNormal();
}

}  // namespace plumwick::host
