/*
 * Translates Qt's wheel and native gesture events into ScrollSignal and PadEvent values and hands
 * them to the editor. One event can yield no value, one or two, for example a start followed by a
 * move. The mapper remembers between calls whether a pan or pinch is open and the pinch's scale so
 * far, so events must reach it in the order they happened. feedView() then calls the state's
 * handler for each value in turn.
 */
#include "app/editor/view_input.h"

#include <QNativeGestureEvent>
#include <QWheelEvent>

#include "app/editor/ink_page_state.h"

namespace plumwick {

namespace {

std::int64_t stamp(const QInputEvent& event, std::int64_t timeUs) {
  // A negative timeUs stands for "not given"; 0 is a valid time. The event's own stamp is in
  // milliseconds, hence the factor.
  return timeUs >= 0 ? timeUs : std::int64_t(event.timestamp()) * 1000;
}

bool ctrlHeld(const QInputEvent& event) {
  return (event.modifiers() & Qt::ControlModifier) != 0;
}

}  // namespace

std::vector<ViewInput> ViewInputMapper::wheel(const QWheelEvent& event, std::int64_t timeUs) {
  std::vector<ViewInput> out;
  const std::int64_t t = stamp(event, timeUs);
  const QPointF pixels = event.pixelDelta();
  const Qt::ScrollPhase phase = event.phase();
  if (phase == Qt::ScrollMomentum) return out;

  // A wheel, whether or not its system reports phases, and a touchpad without them.
  if (phase == Qt::NoScrollPhase || (phase == Qt::ScrollUpdate && !pan && pixels.isNull())) {
    ScrollSignal s;
    s.position = event.position();
    s.touchpad = !pixels.isNull();
    // Both sources are negated because a positive delta moves the content up. An angle of 120
    // gives -100 pixels, and a fine wheel's 30 gives -25.
    s.delta = s.touchpad ? -pixels : -QPointF(event.angleDelta()) * (pixelsPerNotch / unitsPerNotch);
    s.ctrl = ctrlHeld(event);
    s.timeUs = t;
    if (!s.delta.isNull()) out.push_back(s);
    return out;
  }

  PadEvent pad;
  pad.position = event.position();
  pad.ctrl = ctrlHeld(event);
  pad.timeUs = t;
  const auto move = [&] {
    pad.phase = PadEvent::Phase::move;
    pad.pan = pixels;
    out.push_back(pad);
  };
  if (phase == Qt::ScrollBegin || (phase == Qt::ScrollUpdate && !pan)) {
    pad.phase = PadEvent::Phase::start;
    out.push_back(pad);
    pan = true;
    // An update that had to open the gesture itself always passes its pixels on; a begin is
    // followed by a move only if it carries some.
    if (phase == Qt::ScrollUpdate || !pixels.isNull()) move();
  } else if (phase == Qt::ScrollUpdate) {
    move();
  } else if (phase == Qt::ScrollEnd && pan) {
    // Pixels that arrive with the end event become a last move, so that distance is not lost.
    if (!pixels.isNull()) move();
    pad.phase = PadEvent::Phase::end;
    // move() may have filled pan just above; without the reset the end would carry the same pixels
    // a second time.
    pad.pan = QPointF();
    out.push_back(pad);
    pan = false;
  }
  return out;
}

std::vector<ViewInput> ViewInputMapper::gesture(const QNativeGestureEvent& event, std::int64_t timeUs) {
  std::vector<ViewInput> out;
  PadEvent pad;
  pad.position = event.position();
  pad.ctrl = ctrlHeld(event);
  pad.timeUs = stamp(event, timeUs);
  switch (event.gestureType()) {
    case Qt::BeginNativeGesture:
      pinch = true;
      pinchScale = 1.0;
      pad.phase = PadEvent::Phase::start;
      out.push_back(pad);
      break;
    case Qt::ZoomNativeGesture:
      if (!pinch) {
        ScrollSignal s;
        s.kind = ScrollSignal::Kind::scale;
        s.position = event.position();
        // Outside a begun gesture there is no running scale, so the step is a factor of its own: a
        // value of 0.05 gives 1.05.
        s.scale = 1.0 + event.value();
        s.ctrl = pad.ctrl;
        s.touchpad = true;
        s.timeUs = pad.timeUs;
        if (s.scale > 0) out.push_back(s);
        break;
      }
      // A scale of zero or below would turn the page inside out: keep the last one.
      if (pinchScale + event.value() <= 0) break;
      // The values add up rather than multiply: two steps of 0.1 give 1.2, not 1.21.
      pinchScale += event.value();
      pad.phase = PadEvent::Phase::move;
      pad.scale = pinchScale;
      out.push_back(pad);
      break;
    case Qt::EndNativeGesture:
      // An end without a begin is dropped, so the editor does not get an end for a gesture it
      // never saw start.
      if (!pinch) break;
      pinch = false;
      pad.phase = PadEvent::Phase::end;
      pad.scale = pinchScale;
      out.push_back(pad);
      break;
    default:
      break;
  }
  return out;
}

void feedView(InkPageState& state, const std::vector<ViewInput>& inputs) {
  for (const ViewInput& input : inputs) {
    if (const auto* s = std::get_if<ScrollSignal>(&input)) {
      state.signal(*s);
      continue;
    }
    // The variant has just two alternatives, so after the test above this get cannot fail.
    const auto& pad = std::get<PadEvent>(input);
    switch (pad.phase) {
      case PadEvent::Phase::start:
        state.padStart(pad);
        break;
      case PadEvent::Phase::move:
        state.padMove(pad);
        break;
      case PadEvent::Phase::end:
        state.padEnd(pad);
        break;
    }
  }
}

}  // namespace plumwick
