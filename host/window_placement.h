#pragma once
// The saved window placement: a 44-byte record kept in the settings under
// "WindowPlacement", written when the window closes and used at its first show.
#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <optional>
#include <vector>

class QSettings;
class QWidget;

namespace plumwick::host {

inline constexpr char placementOrganization[] = "orvo";
inline constexpr char placementApplication[] = "Plumwick";
inline constexpr char placementKey[] = "WindowPlacement";
inline constexpr int placementBytes = 44;

inline constexpr std::int32_t showNormal = 1, showMinimized = 2, showMaximized = 3;
inline constexpr std::int32_t restoreToMaximized = 2;  // flag: minimised from maximised

// Every field is 32-bit little-endian in the record, in this order. The
// normal rectangle has exclusive right and bottom edges.
struct WindowPlacement {
  std::int32_t length = placementBytes;
  std::int32_t flags = 0;
  std::int32_t showCmd = showNormal;
  QPoint minPosition{-1, -1};
  QPoint maxPosition{-1, -1};
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;

  // The normal rectangle; an inverted one is empty.
  QRect normalRect() const;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

QByteArray encodePlacement(const WindowPlacement& placement);
// Nothing unless the record has 44 bytes and its length field says 44.
std::optional<WindowPlacement> decodePlacement(const QByteArray& bytes);

// The record as it is stored: a minimised window is stored as shown normal.
WindowPlacement placementToSave(WindowPlacement placement);
// The record to show with, or nothing (then the window opens maximised):
// it must decode and its normal rectangle must lie on one of the screens.
// Any show state other than maximised becomes shown normal.
std::optional<WindowPlacement> placementToShow(const QByteArray& stored, const std::vector<QRect>& screens);

// The placement of a top-level widget, in logical pixels.
WindowPlacement placementOf(const QWidget& window);
void savePlacement(QSettings& settings, const QWidget& window);
// Shows the window at the stored placement, else maximised.
void showAtSavedPlacement(QSettings& settings, QWidget& window);

}  // namespace plumwick::host
