/*
 * Turns Qt mouse, tablet and touch events into PointerEvent values. The converters share helpers
 * for the time stamp and the button bits, then derive the phase from the Qt event type or, for
 * touch, from the state of each point. Mouse and pen give one event per call; touch gives a list,
 * which is empty when no point changed.
 */
#include "app/base/pointer_event.h"

#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTouchEvent>
#include <algorithm>

namespace plumwick {

namespace {

// A negative timeUs means not given: a Qt stamp of 25 ms then becomes 25000 us. A given 0 is kept
// as a time.
std::int64_t stamp(const QInputEvent& event, std::int64_t timeUs) {
  return timeUs >= 0 ? timeUs : std::int64_t(event.timestamp()) * 1000;
}

int buttonBits(Qt::MouseButtons buttons) {
  int bits = 0;
  if (buttons & Qt::LeftButton) bits |= PointerEvent::primaryButton;
  if (buttons & Qt::RightButton) bits |= PointerEvent::secondaryButton;
  if (buttons & Qt::MiddleButton) bits |= PointerEvent::middleButton;
  return bits;
}

PointerKind kindOf(const QPointingDevice* device) {
  if (!device) return PointerKind::mouse;
  switch (device->pointerType()) {
    case QPointingDevice::PointerType::Pen:
      return PointerKind::stylus;
    case QPointingDevice::PointerType::Eraser:
      return PointerKind::invertedStylus;
    case QPointingDevice::PointerType::Finger:
      return PointerKind::touch;
    default:
      return PointerKind::mouse;
  }
}

}  // namespace

PointerEvent PointerEvent::fromMouse(const QMouseEvent& event, std::int64_t timeUs) {
  PointerEvent e;
  e.pointer = mouseId;
  e.kind = PointerKind::mouse;
  e.position = event.position();
  e.globalPosition = event.globalPosition();
  e.timeUs = stamp(event, timeUs);
  e.synthesized = event.source() != Qt::MouseEventNotSynthesized;
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      e.phase = PointerPhase::down;
      // The button that caused the press is merged in, so the down event carries it along with
      // those already held.
      e.buttons = buttonBits(event.buttons() | event.button());
      break;
    case QEvent::MouseButtonRelease:
      e.phase = PointerPhase::up;
      // The released button, so an up says which press it ends.
      e.buttons = buttonBits(event.button());
      break;
    default:
      e.buttons = buttonBits(event.buttons());
      // Decided on the mapped bits, so moving with only an unmapped side button held counts as
      // hover.
      e.phase = e.buttons ? PointerPhase::move : PointerPhase::hover;
      break;
  }
  return e;
}

PointerEvent PointerEvent::fromTablet(const QTabletEvent& event, std::int64_t timeUs) {
  PointerEvent e;
  e.pointer = penId;
  e.kind = kindOf(event.pointingDevice());
  // Only the eraser end keeps its own kind. A missing device or another pointer type, which kindOf
  // reports as mouse or touch, becomes a stylus here, so isPen holds for every tablet event.
  if (e.kind != PointerKind::invertedStylus) e.kind = PointerKind::stylus;
  e.position = event.position();
  e.globalPosition = event.globalPosition();
  e.timeUs = stamp(event, timeUs);
  e.pressure = std::clamp(event.pressure(), 0.0, 1.0);
  const QPointingDevice* device = event.pointingDevice();
  e.pressureRange = device && device->capabilities().testFlag(QInputDevice::Capability::Pressure);
  int bits = buttonBits(event.buttons());
  switch (event.type()) {
    case QEvent::TabletPress:
      e.phase = PointerPhase::down;
      bits |= primaryButton;
      break;
    case QEvent::TabletRelease:
      e.phase = PointerPhase::up;
      // Drops the tip but keeps the rest: bits 3 become 2 while the barrel button is still held. A
      // mouse up differs, as it carries the released button.
      bits &= ~primaryButton;
      break;
    default:
      e.phase = (bits & primaryButton) ? PointerPhase::move : PointerPhase::hover;
      break;
  }
  e.buttons = bits;
  return e;
}

std::vector<PointerEvent> PointerEvent::fromTouch(const QTouchEvent& event, std::int64_t timeUs) {
  std::vector<PointerEvent> out;
  const bool cancelled = event.type() == QEvent::TouchCancel;
  for (const QEventPoint& point : event.points()) {
    PointerEvent e;
    // Point 3 becomes pointer 1003, clear of the mouse's 1 and the pen's 2.
    e.pointer = touchIdBase + point.id();
    e.kind = PointerKind::touch;
    e.position = point.position();
    e.globalPosition = point.globalPosition();
    e.timeUs = stamp(event, timeUs);
    // Zero is taken as no reading and becomes full pressure.
    e.pressure = point.pressure() > 0 ? std::clamp(point.pressure(), 0.0, 1.0) : 1.0;
    if (cancelled) {
      e.phase = PointerPhase::cancel;
    } else {
      switch (point.state()) {
        case QEventPoint::State::Pressed:
          e.phase = PointerPhase::down;
          break;
        case QEventPoint::State::Released:
          e.phase = PointerPhase::up;
          break;
        case QEventPoint::State::Updated:
          e.phase = PointerPhase::move;
          break;
        default:
          continue;  // a point that stood still has nothing to report
      }
    }
    e.buttons = e.phase == PointerPhase::up || e.phase == PointerPhase::cancel ? 0 : primaryButton;
    out.push_back(e);
  }
  return out;
}

}  // namespace plumwick
