/*
 * Checks how the mapper turns Qt wheel and native gesture events into scroll signals and pad
 * events, and what the view makes of them. The helpers build one event each and pass it to a
 * mapper, and `text` flattens the result into a string to compare. The mapper remembers an open
 * gesture between events, so the same event can give different output depending on what came
 * before it. The last test feeds the mapped inputs to a real editor view and checks its offset,
 * zoom and coasting.
 */
#include "app/editor/view_input.h"

#include <gtest/gtest.h>

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <cmath>

#include "app/editor/ink_page_state.h"
#include "tests/editor/editor_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

// One line per input: "scroll(dx,dy)", "scale(f)", "start", "move(px,py)@s", "end".
QString text(const std::vector<ViewInput>& inputs) {
  // An event that yields no input gives an empty string, which is what the cases with "" expect.
  QStringList out;
  for (const ViewInput& in : inputs) {
    if (const auto* s = std::get_if<ScrollSignal>(&in)) {
      QString line = s->kind == ScrollSignal::Kind::scale
                         ? QString("scale(%1)").arg(s->scale)
                         : QString("scroll(%1,%2)").arg(s->delta.x()).arg(s->delta.y());
      // The flags are written only when set, so an expected string without them also checks that
      // they are off.
      if (s->ctrl) line += " ctrl";
      if (s->touchpad) line += " pad";
      out << line;
      continue;
    }
    // Throws if the input is neither of the two kinds, which fails the test.
    const auto& p = std::get<PadEvent>(in);
    switch (p.phase) {
      case PadEvent::Phase::start:
        out << "start";
        break;
      case PadEvent::Phase::move:
        out << QString("move(%1,%2)@%3").arg(p.pan.x()).arg(p.pan.y()).arg(p.scale);
        break;
      case PadEvent::Phase::end:
        out << "end";
        break;
    }
  }
  return out.join("; ");
}

// Qt's events cannot be copied: each helper hands its event to the mapper.
std::vector<ViewInput> wheel(ViewInputMapper& mapper, QPoint pixels, QPoint angle, Qt::ScrollPhase phase,
                             Qt::KeyboardModifiers mods = Qt::NoModifier, quint64 ms = 0) {
  QWheelEvent e(QPointF(400, 300), QPointF(400, 300), pixels, angle, Qt::NoButton, mods, phase, false);
  // A hand-built event has timestamp 0; spaced times give the moves of a pan a speed.
  e.setTimestamp(ms);
  return mapper.wheel(e);
}

// For a zoom, `value` is the change in scale, so 0.05 means 5 % larger.
std::vector<ViewInput> gesture(ViewInputMapper& mapper, Qt::NativeGestureType type, double value, quint64 ms = 0) {
  QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(400, 300), QPointF(400, 300),
                        QPointF(400, 300), value, QPointF());
  e.setTimestamp(ms);
  return mapper.gesture(e);
}

}  // namespace

TEST(ViewInput, WheelAndTouchpadEventsMapToViewDeltas) {
  struct Step {
    QPoint pixels, angle;
    Qt::ScrollPhase phase;
    Qt::KeyboardModifiers mods;
    const char* expected;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Without pixel deltas a notch of 120 becomes 100 px with the sign turned, so -60 gives 50.
  // Pixel deltas win when present and pass one to one: (3,-7) scrolls by (-3,7), whatever the
  // angle says. Inside a phased pan they keep their sign, as finger movement. An update lacking
  // its begin opens the gesture itself, an end carrying pixels moves before it closes, and
  // momentum after the end is dropped.
  const Case cases[] = {
      {"a notch toward the user scrolls down 100 px",
       {{{}, {0, -120}, Qt::NoScrollPhase, Qt::NoModifier, "scroll(0,100)"}}},
      {"a notch away with Ctrl (zoom in)",
       {{{}, {0, 120}, Qt::NoScrollPhase, Qt::ControlModifier, "scroll(0,-100) ctrl"}}},
      {"a tilt and a half notch", {{{}, {120, -60}, Qt::NoScrollPhase, Qt::NoModifier, "scroll(-100,50)"}}},
      {"a touchpad without phases", {{{3, -7}, {24, -56}, Qt::NoScrollPhase, Qt::NoModifier, "scroll(-3,7) pad"}}},
      {"a phased touchpad pan",
       {{{}, {}, Qt::ScrollBegin, Qt::NoModifier, "start"},
        {{0, -5}, {0, -40}, Qt::ScrollUpdate, Qt::NoModifier, "move(0,-5)@1"},
        {{}, {}, Qt::ScrollEnd, Qt::NoModifier, "end"},
        {{0, -9}, {0, -72}, Qt::ScrollMomentum, Qt::NoModifier, ""}}},
      {"an update without its begin",
       {{{2, 4}, {16, 32}, Qt::ScrollUpdate, Qt::NoModifier, "start; move(2,4)@1"},
        {{0, 1}, {}, Qt::ScrollEnd, Qt::NoModifier, "move(0,1)@1; end"},
        {{}, {}, Qt::ScrollEnd, Qt::NoModifier, ""}}},
      {"a wheel that reports phases", {{{}, {0, -120}, Qt::ScrollUpdate, Qt::NoModifier, "scroll(0,100)"}}},
      {"nothing to scroll", {{{}, {}, Qt::NoScrollPhase, Qt::NoModifier, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One mapper per case: an open gesture carries over between steps but not into the next case.
    ViewInputMapper mapper;
    for (const Step& s : c.steps) EXPECT_EQ(text(wheel(mapper, s.pixels, s.angle, s.phase, s.mods)), s.expected);
  }
}

TEST(ViewInput, PinchGesturesCarryTheirScale) {
  ViewInputMapper mapper;
  EXPECT_EQ(text(gesture(mapper, Qt::ZoomNativeGesture, 0.05)), "scale(1.05) pad") << "outside a gesture";
  EXPECT_EQ(text(gesture(mapper, Qt::BeginNativeGesture, 0)), "start");
  // Changes add up within a gesture rather than multiply: 1 + 0.25 = 1.25, then 1.25 - 0.5 = 0.75,
  // where a product would give 0.625. The next -0.75 would reach zero.
  EXPECT_EQ(text(gesture(mapper, Qt::ZoomNativeGesture, 0.25)), "move(0,0)@1.25");
  EXPECT_EQ(text(gesture(mapper, Qt::ZoomNativeGesture, -0.5)), "move(0,0)@0.75");
  EXPECT_EQ(text(gesture(mapper, Qt::ZoomNativeGesture, -0.75)), "") << "a scale of zero is dropped";
  EXPECT_EQ(text(gesture(mapper, Qt::RotateNativeGesture, 10)), "");
  EXPECT_EQ(text(gesture(mapper, Qt::EndNativeGesture, 0)), "end");
  // The gesture is already closed, so a second end reports nothing.
  EXPECT_EQ(text(gesture(mapper, Qt::EndNativeGesture, 0)), "");
  EXPECT_FALSE(mapper.pinching());
}

TEST(ViewInput, TouchpadGesturesReachTheView) {
  // A fast two-finger pan coasts on release; a pinch does not.
  for (const bool pinch : {false, true}) {
    SCOPED_TRACE(pinch ? "pinch" : "pan");
    EditorRig rig(false);
    QList<PgRef> pages;
    // Four tall pages leave room to scroll, so the pan is not stopped by the end of the content.
    for (int i = 0; i < 4; ++i) pages << textPage(3000);
    rig.show(pages);
    ViewInputMapper mapper;
    const double y0 = rig->offset.y();
    if (pinch) {
      feedView(*rig, gesture(mapper, Qt::BeginNativeGesture, 0, 0));
      // Five changes of 0.1 add up to a zoom of 1.5; compounding them would give about 1.61.
      for (int i = 1; i <= 5; ++i) feedView(*rig, gesture(mapper, Qt::ZoomNativeGesture, 0.1, 10 * i));
      feedView(*rig, gesture(mapper, Qt::EndNativeGesture, 0, 60));
      EXPECT_NEAR(rig->zoom, 1.5, 1e-9);
    } else {
      feedView(*rig, wheel(mapper, {}, {}, Qt::ScrollBegin, Qt::NoModifier, 0));
      // Five moves of -30 px, 10 ms apart, shift the offset by 150 in all and are still quick at
      // release, 10 ms after the last one.
      for (int i = 1; i <= 5; ++i)
        feedView(*rig, wheel(mapper, {0, -30}, {0, -240}, Qt::ScrollUpdate, Qt::NoModifier, 10 * i));
      feedView(*rig, wheel(mapper, {}, {}, Qt::ScrollEnd, Qt::NoModifier, 60));
      EXPECT_DOUBLE_EQ(rig->offset.y(), y0 - 150) << "the content follows the fingers";
    }
    // The ticker exists only while the view coasts, so it must be set after the pan and empty
    // after the pinch.
    EXPECT_EQ(bool(rig->coastTicker), !pinch);
  }
}
