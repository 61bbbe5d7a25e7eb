#pragma once
// One pointer event of any device (mouse, touch, pen, the pen's eraser end)
// as a plain value, so the editor's input logic runs on these and tests can
// feed it without a window.
#include <QPointF>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QMouseEvent;
class QTabletEvent;
class QTouchEvent;

namespace plumwick {

enum class PointerKind { mouse, touch, stylus, invertedStylus };

enum class PointerPhase { down, move, up, cancel, hover };

struct PointerEvent {
  // Button bits: the primary button (mouse left, pen tip, finger) and the
  // secondary one (mouse right, the pen's barrel button).
  static constexpr int primaryButton = 1;
  static constexpr int secondaryButton = 2;
  static constexpr int middleButton = 4;

  // Pointer ids by device: the mouse is one pointer, the pen another, and
  // every touch point has its own id above touchIdBase.
  static constexpr std::int64_t mouseId = 1;
  static constexpr std::int64_t penId = 2;
  static constexpr std::int64_t touchIdBase = 1000;

  std::int64_t pointer = mouseId;
  PointerKind kind = PointerKind::mouse;
  PointerPhase phase = PointerPhase::down;
  QPointF position;        // logical pixels in the receiving widget
  QPointF globalPosition;  // logical pixels on the screen
  int buttons = 0;
  double pressure = 1.0;  // 0..1; 1 for devices without pressure
  // A pen whose device reports pressure; without it Qt's value says nothing.
  bool pressureRange = false;
  std::int64_t timeUs = 0;
  bool synthesized = false;  // a mouse event the system made from touch or pen

  bool isPen() const { return kind == PointerKind::stylus || kind == PointerKind::invertedStylus; }
  bool barrel() const { return isPen() && (buttons & secondaryButton) != 0; }

  // Times come from the event's millisecond stamp unless `timeUs` is given
  // (the scheduler's clock at delivery, which keeps pen samples apart).
  static PointerEvent fromMouse(const QMouseEvent& event, std::int64_t timeUs = -1);
  static PointerEvent fromTablet(const QTabletEvent& event, std::int64_t timeUs = -1);
  // One event per touch point that changed; a cancel event cancels every point it carries.
  static std::vector<PointerEvent> fromTouch(const QTouchEvent& event, std::int64_t timeUs = -1);
};

// The touches that are down, by pointer id, in the order they went down: a
// pinch takes the first two.
class TouchPoints {
 public:
  // Moves a known touch in place; a new one goes to the end.
  void set(std::int64_t pointer, QPointF position) {
    if (auto* e = find(pointer))
      e->second = position;
    else
      points.emplace_back(pointer, position);
  }
  void remove(std::int64_t pointer) {
    points.erase(std::remove_if(points.begin(), points.end(), [&](const auto& e) { return e.first == pointer; }),
                 points.end());
  }
  std::optional<QPointF> value(std::int64_t pointer) const {
    for (const auto& e : points)
      if (e.first == pointer) return e.second;
    return std::nullopt;
  }
  bool contains(std::int64_t pointer) const { return value(pointer).has_value(); }
  void clear() { points.clear(); }
  bool isEmpty() const { return points.empty(); }
  int size() const { return int(points.size()); }
  // The i-th touch in the order of going down.
  const std::pair<std::int64_t, QPointF>& at(int i) const { return points[std::size_t(i)]; }
  auto begin() const { return points.begin(); }
  auto end() const { return points.end(); }

 private:
  std::pair<std::int64_t, QPointF>* find(std::int64_t pointer) {
    for (auto& e : points)
      if (e.first == pointer) return &e;
    return nullptr;
  }
  std::vector<std::pair<std::int64_t, QPointF>> points;
};

}  // namespace plumwick
