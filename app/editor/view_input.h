#pragma once
// Wheel, touchpad and pinch input of the pages area as plain values, and the
// one mapping from Qt's wheel and gesture events to them. The editor's view
// logic takes these values, so tests feed it without a window.
#include <QPointF>
#include <cstdint>
#include <variant>
#include <vector>

class QWheelEvent;
class QNativeGestureEvent;

namespace plumwick {

class InkPageState;

// A pointer signal: a scroll (a mouse wheel step, or a touchpad without
// gesture phases) or a pinch that arrives as one scale step.
struct ScrollSignal {
  enum class Kind { scroll, scale };
  Kind kind = Kind::scroll;
  QPointF position;  // logical pixels in the pages area
  // Pixels; positive y moves the content up (the wheel turned toward the user).
  QPointF delta;
  double scale = 1.0;  // the factor of a scale signal
  bool ctrl = false;
  bool touchpad = false;  // the device kind, for the gesture log
  std::int64_t timeUs = 0;
};

// One step of a touchpad gesture: a two-finger pan or a pinch.
struct PadEvent {
  enum class Phase { start, move, end };
  Phase phase = Phase::move;
  QPointF position;
  // Pixels since the previous step; the content follows the fingers.
  QPointF pan;
  double scale = 1.0;  // the gesture's scale since its start
  bool ctrl = false;
  std::int64_t timeUs = 0;
};

using ViewInput = std::variant<ScrollSignal, PadEvent>;

// Turns Qt's wheel and native gesture events into view input. It keeps
// which touchpad gestures are under way, so one lives per pages area.
//
// The mapping, in one place:
// - A wheel reports angleDelta in eighths of a degree, 120 per notch, with
//   positive y when the wheel turns away from the user (the content should
//   come down). A notch scrolls 100 px: delta = -angleDelta * 100 / 120.
// - A touchpad reports pixelDelta in logical pixels that follow the fingers,
//   the desktop's natural-scrolling choice already applied: pan = pixelDelta.
//   With scroll phases (Wayland, and X11 through libinput) ScrollBegin,
//   ScrollUpdate and ScrollEnd make one pan gesture; an update without a
//   begin starts one. Without phases every event is a scroll signal with
//   delta = -pixelDelta. ScrollMomentum events, the system's own coasting,
//   are dropped: the view coasts by itself after the gesture.
// - A pinch is a QNativeGestureEvent: BeginNativeGesture, ZoomNativeGesture
//   steps whose value is the change of the scale since the previous step (so
//   the gesture's scale is 1 + the sum of the values), EndNativeGesture. A
//   zoom step outside a begun gesture is one scale signal of 1 + value.
// Times are the event's millisecond stamp unless timeUs is given.
class ViewInputMapper {
 public:
  static constexpr double pixelsPerNotch = 100;
  static constexpr double unitsPerNotch = 120;

  std::vector<ViewInput> wheel(const QWheelEvent& event, std::int64_t timeUs = -1);
  std::vector<ViewInput> gesture(const QNativeGestureEvent& event, std::int64_t timeUs = -1);
  bool panning() const { return pan; }
  bool pinching() const { return pinch; }

 private:
  bool pan = false;
  bool pinch = false;
  double pinchScale = 1.0;
};

// Hands each input to the editor's signal and touchpad handlers.
void feedView(InkPageState& state, const std::vector<ViewInput>& inputs);

}  // namespace plumwick
