/*
 * Drives the editor's view state by hand and checks where it ends up: wheel, touchpad, touch,
 * caret and page commands go in, and offset, zoom and scale are read back. Time comes from a
 * manual clock, so a glide or coast moves just when a test advances it, and coastTicker tells
 * whether one still runs. A page point p is drawn at p * scale + offset, so scrolling down makes
 * offset.y smaller. Tests that write offset directly call viewChanged() where the view has to take
 * the new value within its limits. The pages panel's list controller is checked against the same
 * glide curve, but its position grows downward.
 */
#include "app/editor/view_motion.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>

#include "app/base/device_state.h"
#include "app/editor/glide_controller.h"
#include "app/editor/view_input.h"
#include "tests/editor/editor_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

// Clock and event times are in microseconds, so 16 * ms is 16000, about one frame at 60 Hz.
constexpr std::int64_t ms = 1000;

// Tall pages, so that no move of these tests reaches a limit of the view.
QList<PgRef> tallPages(int n = 4) {
  // Each round calls textPage again, so the pages are separate objects and a test can change one
  // without touching the others.
  QList<PgRef> list;
  for (int i = 0; i < n; ++i) list << textPage(3000);
  return list;
}

// Runs the clock in frames until the coast or glide has ended; the frame count.
int runOut(EditorRig& rig, std::int64_t frameUs = 16 * ms) {
  // The cap of 2000 frames keeps a motion that fails to end from hanging the test. A caller that
  // needs proof of the end checks that the count stayed below 2000.
  int frames = 0;
  while (rig->coastTicker && frames < 2000) {
    rig.clock.advance(frameUs);
    ++frames;
  }
  return frames;
}

// Inverts the drawing rule, so a page point that stays under a finger or pointer during a zoom
// gives the same result before and after. With offset (0, 16) and scale 2, screen (400, 316) is
// page point (200, 150).
QPointF pagePointAt(const InkPageState& s, QPointF screen) {
  return (screen - s.offset) / s.scale;
}

// The default time of 10 s lies well after zero, so a test can place a touch seconds before the
// wheel without a negative time.
ScrollSignal wheelAt(QPointF pos, QPointF delta, bool ctrl = false, std::int64_t timeUs = 10000 * ms) {
  ScrollSignal e;
  e.position = pos;
  e.delta = delta;
  e.ctrl = ctrl;
  e.timeUs = timeUs;
  return e;
}

// The pan is the step since the last event, while the scale counts from the start of the gesture.
// A pinch to 1.25 therefore repeats 1.25 in its later moves instead of going back to 1.
PadEvent pad(PadEvent::Phase phase, std::int64_t timeUs, QPointF pan = {}, double scale = 1.0, bool ctrl = false) {
  PadEvent e;
  e.phase = phase;
  e.position = QPointF(400, 300);
  e.pan = pan;
  e.scale = scale;
  e.ctrl = ctrl;
  e.timeUs = timeUs;
  return e;
}

// Makes a move event. A test that needs a down or an up changes the phase afterwards. The small id
// is added to touchIdBase so that the pointer counts as a touch.
PointerEvent touchAt(std::int64_t id, QPointF pos, std::int64_t timeUs) {
  PointerEvent e;
  e.pointer = PointerEvent::touchIdBase + id;
  e.kind = PointerKind::touch;
  e.phase = PointerPhase::move;
  e.position = pos;
  e.timeUs = timeUs;
  return e;
}

}  // namespace

TEST(ViewMotion, GlideStepsCoverTheirShareOfWhatIsLeft) {
  EditorRig rig(false);
  rig.show(tallPages());
  const double y0 = rig->offset.y();
  rig->glide(QPointF(0, 100));
  double left = 100, y = y0;
  // Frame lengths: a normal frame, a long one (capped at 1/30 s), none at all.
  for (const std::int64_t frame : {16 * ms, 100 * ms, 0 * ms, 16 * ms}) {
    SCOPED_TRACE(frame);
    rig.clock.advance(frame);
    const double dt = std::min(double(frame) / 1e6, 1.0 / 30);
    const double step = left * (1 - std::exp(-dt / 0.12));
    left -= step;
    y -= step;
    EXPECT_NEAR(rig->offset.y(), y, 1e-9);
    EXPECT_NEAR(rig->glideLeft.y(), left, 1e-9);
  }
  const int frames = runOut(rig);
  EXPECT_GT(frames, 5);
  EXPECT_LT(frames, 100);
  EXPECT_EQ(rig->glideLeft, QPointF()) << "an ended glide leaves nothing to go";
  // The curve only nears its target, so the glide is ended once little is left. The view may stop
  // up to half a pixel short but must not go past 100.
  const double travel = y0 - rig->offset.y();
  EXPECT_GT(travel, 99.5);
  EXPECT_LE(travel, 100);
  EXPECT_FALSE(rig.clock.ticking());
}

// After two frames the first glide has about 76.6 px left, so the second raises that to about
// 176.6. Had it replaced the rest, glideLeft would be exactly 100 and the total travel would fall
// short of 200.
TEST(ViewMotion, QuickGlidesAddUp) {
  EditorRig rig(false);
  rig.show(tallPages());
  const double y0 = rig->offset.y();
  rig->glide(QPointF(0, 100));
  rig.clock.advance(16 * ms);
  rig.clock.advance(16 * ms);
  rig->glide(QPointF(0, 100));
  EXPECT_GT(rig->glideLeft.y(), 100) << "the second glide adds to what the first has left";
  runOut(rig);
  const double travel = y0 - rig->offset.y();
  EXPECT_GT(travel, 199.5);
  EXPECT_LE(travel, 200);

  // Upward glides come back, and a glide stops at the view's top.
  rig->glide(QPointF(0, -500));
  runOut(rig);
  EXPECT_DOUBLE_EQ(rig->offset.y(), 16);
}

// The zoom factor is exp(-delta / 300), so one notch of -100 gives exp(1/3), about 1.396. The
// offset must change along with the scale, or the page point under the pointer would drift.
TEST(ViewMotion, CtrlWheelZoomsAboutThePointerWithinTheLimits) {
  EditorRig rig(false);
  rig.show(tallPages());
  const QPointF at(400, 300);
  const QPointF under = pagePointAt(*rig, at);
  rig->signal(wheelAt(at, QPointF(0, -100), true));
  EXPECT_NEAR(rig->zoom, std::exp(1.0 / 3), 1e-12) << "scrolling up zooms in";
  EXPECT_NEAR(pagePointAt(*rig, at).x(), under.x(), 1e-9);
  EXPECT_NEAR(pagePointAt(*rig, at).y(), under.y(), 1e-9);
  EXPECT_TRUE(rig->zooming);
  EXPECT_FALSE(rig->coastTicker) << "a wheel zoom does not glide";

  // Thirty notches ask for a factor of exp(10), far past the upper limit, and sixty back ask for
  // exp(-20). Both must land exactly on the limit and not just near it.
  for (int i = 0; i < 30; ++i) rig->signal(wheelAt(at, QPointF(0, -100), true));
  EXPECT_DOUBLE_EQ(rig->zoom, rig->maxZoom());
  for (int i = 0; i < 60; ++i) rig->signal(wheelAt(at, QPointF(0, 100), true));
  EXPECT_DOUBLE_EQ(rig->zoom, rig->minZoom());

  // The zoom counts as ended 220 ms after its last step.
  rig.clock.advance(219 * ms);
  EXPECT_TRUE(rig->zooming);
  rig.clock.advance(1 * ms);
  EXPECT_FALSE(rig->zooming);
}

// A wheel signal is dropped while a finger is down or less than 250 ms after the last touch. The
// first case puts the last touch 5 s back, so there the finger alone holds the wheel off. Exactly
// 250 ms already lets it through.
TEST(ViewMotion, WheelNearATouchDoesNothing) {
  struct Case {
    const char* name;
    bool touchDown;
    std::int64_t sinceTouchUs;
    bool glides;
  };
  const Case cases[] = {
      {"finger on the glass", true, 5000 * ms, false},
      {"just after a touch", false, 100 * ms, false},
      {"just under 250 ms", false, 249 * ms, false},
      {"250 ms after", false, 250 * ms, true},
      {"no touch at all", false, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRig rig(false);
    rig.show(tallPages());
    const std::int64_t now = 10000 * ms;
    if (c.touchDown) rig->touches.set(PointerEvent::touchIdBase, QPointF(10, 10));
    // The case with -1 leaves lastTouchAt as the rig made it, which is the state before any touch.
    if (c.sinceTouchUs >= 0) rig->lastTouchAt = now - c.sinceTouchUs;
    rig->signal(wheelAt(QPointF(400, 300), QPointF(0, 100), false, now));
    EXPECT_EQ(bool(rig->coastTicker), c.glides);
    rig->signal(wheelAt(QPointF(400, 300), QPointF(0, -100), true, now));
    EXPECT_EQ(rig->zoom != 1, c.glides) << "Ctrl+wheel is held back as well";
  }
}

// The wheel goes to the side page under the pointer first and to the whole view once that page
// cannot move further. The hook reads `under` by reference and it stays null until the pages are
// laid out, because the side page's height is needed before the wheel is sent.
TEST(ViewMotion, WheelOverASidePageScrollsItUntilItsEnd) {
  InkPageState::Hooks hooks;
  Pg* under = nullptr;
  hooks.sideAt = [&](QPointF) { return under; };
  EditorRig rig(false, {}, hooks);
  QList<PgRef> pages = tallPages();
  Pg& side = addSide(*pages[0]);
  side.textH = 6000;  // taller than its frame
  rig.show(pages);
  under = &side;
  // The furthest a side page can scroll is its content height less its frame height. The assertion
  // makes sure the 60 px step below fits in that room, or the first check would meet the clamp.
  const double room = side.height - side.frameH;
  ASSERT_GT(room, 100);
  const double y0 = rig->offset.y();

  rig->signal(wheelAt(QPointF(900, 300), QPointF(0, 60)));
  // The wheel's delta is in screen pixels and sideY in page units, hence the division by the
  // scale.
  EXPECT_NEAR(side.sideY, 60 / rig->scale, 1e-9);
  EXPECT_FALSE(rig->coastTicker);
  side.sideY = room;  // at its end
  // scrollTick counts real moves of the side page. An unchanged count shows that the wheel step at
  // the end was passed on whole and not partly used up here.
  const auto ticks = side.scrollTick.value();
  rig->signal(wheelAt(QPointF(900, 300), QPointF(0, 60)));
  EXPECT_EQ(side.scrollTick.value(), ticks);
  EXPECT_TRUE(rig->coastTicker) << "the whole view glides instead";
  runOut(rig);
  EXPECT_NEAR(rig->offset.y(), y0 - 60, 0.5);
}

TEST(ViewMotion, CoastStartsAboveItsSpeedAndSlowsToAStop) {
  EditorRig rig(false);
  rig.show(tallPages());
  rig->coastFromFlick(QPointF(0, -199));
  EXPECT_FALSE(rig->coastTicker) << "a slow flick does not coast";
  // The length of the velocity decides, not its parts added up: 120 and 150 add up to 270, but
  // together they make a speed of 192 px/s, which is too slow.
  rig->coastFromFlick(QPointF(120, -150));  // 192 px/s together
  EXPECT_FALSE(rig->coastTicker);

  // Without a velocity, the touch tracker's is taken.
  rig->velocity = std::make_shared<VelocityTracker>();
  // Six samples 10 ms apart, each 15 px higher than the one before, make -1500 px/s. A finger
  // moving up pushes the page up, so offset.y falls during the coast.
  for (int i = 0; i <= 5; ++i) rig->velocity->add(i * 10 * ms, QPointF(0, 300 - 15 * i));  // -1500 px/s
  const double y0 = rig->offset.y();
  rig->coastFromFlick();
  ASSERT_TRUE(rig->coastTicker);
  rig.clock.advance(16 * ms);
  const double first = y0 - rig->offset.y();
  // At 1500 px/s a 16 ms frame covers 24 px. Friction already takes a little of it, about 0.4 px,
  // which the tolerance of 1 allows for.
  EXPECT_NEAR(first, 1500 * 0.016, 1) << "the coast starts at the flick's speed";
  const int frames = runOut(rig);
  EXPECT_LT(frames, 2000) << "the coast ends by itself";
  // The friction coast travels v / ln(1 / drag), less the bit left when it goes quiet.
  const double travel = y0 - rig->offset.y();
  // The whole way is 1500 / 2.0025, about 749 px. The tall pages leave that much room, so a clamp
  // cannot cut the coast short.
  EXPECT_NEAR(travel, 1500 / -std::log(0.135), 2.5);

  // At the top limit the view cannot follow, and the coast ends soon after 0.05 s.
  rig->offset.setY(16);
  rig->viewChanged();
  // This flick pulls the page down while its top is already in place, so the offset cannot change.
  // Five frames of 16 ms are 80 ms, just enough to pass the 0.05 s and then stop.
  rig->coastFromFlick(QPointF(0, 3000));
  EXPECT_LE(runOut(rig), 5);
  EXPECT_DOUBLE_EQ(rig->offset.y(), 16);
}

// A rest of up to 40 ms before the lift still throws the page, and 41 ms does not. The clock and
// the event times are advanced by the same amounts, so the result is the same whichever of them
// measures the rest.
TEST(ViewMotion, AFingerThatRestedBeforeItsLiftDoesNotThrow) {
  struct Case {
    std::int64_t restUs;
    bool coasts;
  };
  for (const Case& c : {Case{0, true}, Case{40 * ms, true}, Case{41 * ms, false}, Case{500 * ms, false}}) {
    SCOPED_TRACE(c.restUs);
    EditorRig rig(false);
    rig.show(tallPages());
    // Starting 3000 px down keeps both limits of the view out of reach of the drag and of the 749
    // px coast.
    rig->offset.setY(-3000);
    rig->viewChanged();
    PointerEvent e = touchAt(0, QPointF(300, 600), 0);
    e.phase = PointerPhase::down;
    rig->down(e);
    // Upward at 1500 px/s, 15 px every 10 ms.
    for (int i = 1; i <= 6; ++i) {
      e = touchAt(0, QPointF(300, 600 - 15 * i), i * 10 * ms);
      rig.clock.advance(10 * ms);
      rig->move(e);
    }
    rig.clock.advance(c.restUs);
    // The up event keeps the position of the last move and changes only phase and time, so the
    // finger lifts where it rested.
    e.phase = PointerPhase::up;
    e.timeUs += c.restUs;
    rig->up(e);
    const double y0 = rig->offset.y();
    EXPECT_EQ(bool(rig->coastTicker), c.coasts);
    runOut(rig);
    if (c.coasts) {
      EXPECT_NEAR(y0 - rig->offset.y(), 1500 / -std::log(0.135), 2.5);
    } else {
      EXPECT_DOUBLE_EQ(rig->offset.y(), y0) << "a finger that stopped has no speed";
    }
  }
}

// Wheel steps that the clamp swallowed must not stay in the glide. Kept, ten notches would add up
// to about 516 px, and about 148 px would remain after the 150 ms wait, enough to eat the whole
// 100 px notch back.
TEST(ViewMotion, WheelPushedPastAnEndIsNotKeptForTheWayBack) {
  struct Case {
    const char* name;
    bool atTop;
    bool touchpad;
  };
  const Case cases[] = {
      {"mouse at the end", false, false},
      {"mouse at the top", true, false},
      {"touchpad without phases at the end", false, true},
      {"touchpad without phases at the top", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRig rig(false);
    rig.show(tallPages());
    // A huge offset followed by viewChanged() lets the view's own clamp find its end, so the test
    // needs no page heights.
    rig->offset.setY(c.atTop ? 1e9 : -1e9);
    rig->viewChanged();
    const double end = rig->offset.y();
    const double away = c.atTop ? -100 : 100;  // one notch further past the end
    std::int64_t t = 10000 * ms;
    for (int i = 0; i < 10; ++i) {
      ScrollSignal e = wheelAt(QPointF(400, 300), QPointF(0, away), false, t);
      e.touchpad = c.touchpad;
      rig->signal(e);
      rig.clock.advance(16 * ms);
      t += 16 * ms;
    }
    EXPECT_DOUBLE_EQ(rig->offset.y(), end) << "the clamp holds the view at its end";
    for (int i = 0; i < 10; ++i) rig.clock.advance(15 * ms);  // 150 ms later
    ScrollSignal back = wheelAt(QPointF(400, 300), QPointF(0, -away), false, t + 150 * ms);
    back.touchpad = c.touchpad;
    rig->signal(back);
    runOut(rig);
    // The notch back has a delta of -away, and the offset moves against the delta, so the view
    // ends at end + away: 100 px lower from the top, 100 px higher from the bottom.
    EXPECT_NEAR(rig->offset.y(), end + away, 0.5) << "the notch back moves the view as a free one does";
  }

  // The pages panel's list drops it the same way.
  ManualFrameClock clock;
  GlideController list(clock);
  list.setExtents(0, 1000);
  // Pixels here grow downward, so a positive scroll at 1000 pushes past the end and the notch of
  // -100 must bring the list to 900.
  list.jumpTo(1000);
  for (int i = 0; i < 10; ++i) {
    list.pointerScroll(100);
    clock.advance(16 * ms);
  }
  EXPECT_DOUBLE_EQ(list.pixels(), 1000);
  for (int i = 0; i < 10; ++i) clock.advance(15 * ms);
  list.pointerScroll(-100);
  while (list.gliding()) clock.advance(16 * ms);
  EXPECT_NEAR(list.pixels(), 900, 0.5);
}

// A touchpad pan moves the view directly and coasts from its recent speed when it ends. Once the
// gesture has pinched, later pans are ignored and their samples dropped, so the lift has no speed
// to throw the view with.
TEST(ViewMotion, TouchpadPanCoastsUnlessTheGesturePinched) {
  struct Case {
    const char* name;
    double panPerStep;
    bool pinch;
    bool coasts;
  };
  for (const Case& c : {Case{"fast pan", -20, false, true}, Case{"slow pan", -1, false, false},
                        Case{"pan after a pinch", -20, true, false}}) {
    SCOPED_TRACE(c.name);
    EditorRig rig(false);
    rig.show(tallPages());
    const double y0 = rig->offset.y();
    rig->padStart(pad(PadEvent::Phase::start, 0));
    EXPECT_EQ(rig->hoverAt, QPointF(400, 300)) << "the gesture's place stands in for a hover";
    double scale = 1.0;
    if (c.pinch) {
      scale = 1.25;
      rig->padMove(pad(PadEvent::Phase::move, 5 * ms, {}, scale));
      EXPECT_NEAR(rig->zoom, 1.25, 1e-12);
    }
    const double afterPinch = rig->offset.y();
    for (int i = 1; i <= 10; ++i)
      rig->padMove(pad(PadEvent::Phase::move, i * 10 * ms, QPointF(0, c.panPerStep), scale));
    if (c.pinch) {
      EXPECT_DOUBLE_EQ(rig->offset.y(), afterPinch) << "a gesture that zoomed pans no more";
      EXPECT_TRUE(rig->padSamples.isEmpty());
    } else {
      EXPECT_DOUBLE_EQ(rig->offset.y(), y0 + 10 * c.panPerStep);
      // The speed is the sum of the pans in the last 100 ms, times 10 to make it per second. At
      // 105 ms all ten steps count, so -20 each gives -2000 px/s. At 150 ms those from 50 to 100
      // ms count, six steps, which gives -1200.
      EXPECT_EQ(rig->padVelocity(105 * ms), QPointF(0, 10 * 10 * c.panPerStep));
      EXPECT_EQ(rig->padVelocity(150 * ms), QPointF(0, 10 * 6 * c.panPerStep)) << "only the last 100 ms count";
    }
    rig->padEnd(pad(PadEvent::Phase::end, 105 * ms));
    EXPECT_EQ(bool(rig->coastTicker), c.coasts);
    EXPECT_TRUE(rig->padSamples.isEmpty());
  }
}

// With Ctrl held, a pan of 30 zooms by exp(30 / 300), about 1.105. The gesture's events report
// (400, 300), but the known hover at (200, 100) is the fixed point. Zooming leaves nothing to
// coast on.
TEST(ViewMotion, TouchpadCtrlPanZoomsAboutTheHover) {
  EditorRig rig(false);
  rig.show(tallPages());
  rig->hoverAt = QPointF(200, 100);
  const QPointF under = pagePointAt(*rig, QPointF(200, 100));
  rig->padStart(pad(PadEvent::Phase::start, 0));
  EXPECT_EQ(rig->hoverAt, QPointF(200, 100)) << "a known hover stays";
  rig->padMove(pad(PadEvent::Phase::move, 10 * ms, QPointF(0, 30), 1.0, true));
  EXPECT_NEAR(rig->zoom, std::exp(30.0 / 300), 1e-12);
  EXPECT_NEAR(pagePointAt(*rig, QPointF(200, 100)).y(), under.y(), 1e-9);
  rig->padEnd(pad(PadEvent::Phase::end, 20 * ms));
  EXPECT_FALSE(rig->coastTicker);
}

// The zoom follows the distance between the fingers, here from 200 to about 304.1, a factor of
// about 1.52. The page point under the old middle (400, 300) must move to the new middle (450,
// 325), so the pinch pans as well.
TEST(ViewMotion, TwoFingerPinchKeepsThePageUnderTheFingers) {
  EditorRig rig(false);
  rig.show(tallPages());
  rig->offset.setY(-800);
  rig->viewChanged();
  const std::int64_t a = PointerEvent::touchIdBase, b = a + 1;
  // No down events are sent, so the touches and the pointer list are filled by hand, in the order
  // in which the fingers would have gone down.
  rig->touches.set(a, QPointF(300, 300));
  rig->touches.set(b, QPointF(500, 300));
  rig->pointers = {a, b};
  const QPointF under = pagePointAt(*rig, QPointF(400, 300));

  rig->touchMove(touchAt(1, QPointF(600, 350), 10 * ms));
  EXPECT_NEAR(rig->zoom, std::hypot(300, 50) / 200, 1e-12);
  const QPointF mid(450, 325);
  EXPECT_NEAR(pagePointAt(*rig, mid).x(), under.x(), 1e-9);
  EXPECT_NEAR(pagePointAt(*rig, mid).y(), under.y(), 1e-9);
  // The first finger moves next; the order of going down decides the pair.
  rig->touchMove(touchAt(0, QPointF(200, 250), 20 * ms));
  EXPECT_NEAR(pagePointAt(*rig, QPointF(400, 300)).y(), under.y(), 1e-9);
  // Moving a finger updates its entry in place. Were it put at the end of the list, the pair would
  // swap.
  EXPECT_EQ(rig->touches.at(0).first, a);
}

TEST(ViewMotion, OneFingerPansOrScrollsTheActiveSidePage) {
  EditorRig rig(false);
  QList<PgRef> pages = tallPages();
  Pg& side = addSide(*pages[0]);
  side.textH = 6000;
  rig.show(pages);
  const std::int64_t id = PointerEvent::touchIdBase;
  rig->touches.set(id, QPointF(300, 300));
  // The tracker is set by hand because no down event came first. Two moves of 50 px in 10 ms then
  // read as 5000 px/s upward.
  rig->velocity = std::make_shared<VelocityTracker>();
  const double y0 = rig->offset.y();
  rig->touchMove(touchAt(0, QPointF(300, 250), 10 * ms));
  EXPECT_DOUBLE_EQ(rig->offset.y(), y0 - 50);
  rig->touchMove(touchAt(0, QPointF(300, 200), 20 * ms));
  EXPECT_NEAR(rig->velocity->velocity().y(), -5000, 1e-6);

  rig->enter(side);
  rig->touchMove(touchAt(0, QPointF(300, 170), 30 * ms));
  EXPECT_DOUBLE_EQ(rig->offset.y(), y0 - 100) << "the side page takes the move";
  EXPECT_NEAR(side.sideY, 30 / rig->scale, 1e-9);
  side.sideY = 0;
  // The side page is at its top and cannot follow a finger moving down, so the 20 px from 170 to
  // 190 go to the view: y0 - 100 becomes y0 - 80.
  rig->touchMove(touchAt(0, QPointF(300, 190), 40 * ms));
  EXPECT_DOUBLE_EQ(rig->offset.y(), y0 - 80) << "a side page at its top lets the view move";
}

// The caret's span is in screen coordinates, and the view shifts just enough to bring it into the
// free band. The lower edge is 772, so a bottom of 920 shifts by -148. With design C the upper
// edge is 78, so a top of 50 shifts by 28, and in a compact window it is 28, so a top of 10 shifts
// by 18.
TEST(ViewMotion, CaretRevealKeepsItsFreeBands) {
  struct Case {
    const char* name;
    bool designC, compact;
    double top, bottom, shift;
  };
  const Case cases[] = {
      {"last visible line", true, false, 770, 790, 772 - 790},
      {"below the window", false, false, 900, 920, 772 - 920},
      {"under the design bar", true, false, 50, 70, 28},
      {"top band without design C", false, false, 50, 70, 0},
      {"compact window", true, true, 10, 30, 18},
      {"inside the band", true, false, 400, 420, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InkPageState::Hooks hooks;
    hooks.caretSpan = [&] { return std::optional<std::pair<double, double>>({c.top, c.bottom}); };
    EditorRig rig(false, {}, hooks);
    rig.flags.set("designC", c.designC);
    rig.show(tallPages());
    rig->compact = c.compact;
    // Far from both limits, so the clamp cannot hide or shorten a shift in either direction.
    rig->offset.setY(-2000);
    rig->viewChanged();
    rig->revealCaret();
    EXPECT_DOUBLE_EQ(rig->offset.y(), -2000 + c.shift);
  }

  // Without a focused caret nothing moves.
  InkPageState::Hooks none;
  none.caretSpan = [] { return std::optional<std::pair<double, double>>(); };
  EditorRig rig(false, {}, none);
  rig.show(tallPages());
  rig->offset.setY(-2000);
  rig->viewChanged();
  rig->revealCaret();
  EXPECT_DOUBLE_EQ(rig->offset.y(), -2000);
}

TEST(ViewMotion, CaretRevealScrollsTheActiveSidePage) {
  std::pair<double, double> caret;
  InkPageState::Hooks hooks;
  hooks.caretSpan = [&] { return std::optional<std::pair<double, double>>(caret); };
  EditorRig rig(false, {}, hooks);
  QList<PgRef> pages = tallPages();
  Pg& side = addSide(*pages[0]);
  side.textH = 6000;
  rig.show(pages);
  rig->enter(side);
  side.sideY = 100;
  // Where the side page's frame starts on the screen. The band inside the frame ends 28 px before
  // the frame does, and the caret is placed to reach 30 px past that.
  const double s = rig->offset.y() + side.top * rig->scale;
  const double end = s + side.frameH * rig->scale - 28;
  caret = {end - 10, end + 30};
  const double offset = rig->offset.y();
  rig->revealCaret();
  EXPECT_NEAR(side.sideY, 100 + 30 / rig->scale, 1e-9);
  EXPECT_DOUBLE_EQ(rig->offset.y(), offset) << "the frame scrolls, not the view";
  // The caret is now 500 px above the band's upper edge. At scale 1, scrolling back from 130 by
  // that much would give -370, so sideY must stop at 0.
  caret = {s + 28 - 500, s + 28 - 480};
  rig->revealCaret();
  EXPECT_DOUBLE_EQ(side.sideY, 0) << "never above the side page's top";
}

// The reveal looks every 16 ms whether the near page has its picture and gives up waiting at 400
// ms. The far page never gets a picture here, so a reveal that waited for it would fail the first
// case.
TEST(ViewMotion, RevealWaitsForNearPicturesAndFallsBack) {
  for (const bool pictureComes : {true, false}) {
    SCOPED_TRACE(pictureComes ? "picture arrives" : "picture never arrives");
    ManualFrameClock clock;
    Lab flags;
    RecordingPdf pdf;
    flags.set("sheet", false);
    int shown = 0;
    InkPage page;
    page.onShown = [&] { ++shown; };
    PgRef near = pdfPage();
    near->near = true;
    PgRef far = pdfPage();  // a far page does not hold the reveal back
    InkPageState::Hooks hooks;
    InkPageState* self = nullptr;
    // The load hook needs the state that it is itself handed to, so it goes through a pointer set
    // after construction. It must be set before start().
    hooks.load = [&] {
      self->pages = {near, far};
      self->revealWhenDrawn();
    };
    InkPageState state(page, clock, pdf, flags, hooks);
    self = &state;
    state.revealed = false;
    state.start();

    for (int poll = 0; poll < 5; ++poll) {
      clock.advance(16 * ms);
      EXPECT_FALSE(state.revealed);
    }
    if (pictureComes) {
      near->picture = QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
      // Five polls have passed by 80 ms. The picture comes in between, 95 ms is still too early,
      // and the poll at 96 ms sees it.
      clock.advance(15 * ms);
      EXPECT_FALSE(state.revealed) << "looked at every 16 ms";
      clock.advance(1 * ms);
      EXPECT_TRUE(state.revealed);
      EXPECT_EQ(clock.nowUs(), 96 * ms);
    } else {
      clock.advance(399 * ms - clock.nowUs());
      EXPECT_FALSE(state.revealed);
      clock.advance(1 * ms);
      EXPECT_TRUE(state.revealed) << "the 400 ms fallback";
    }
    // Both timers must stop whichever of them uncovered the editor, or the other could reveal it a
    // second time.
    EXPECT_FALSE(state.revealPoll.isActive());
    EXPECT_FALSE(state.revealTimer.isActive());
    EXPECT_EQ(shown, 0) << "shown after the frame that uncovers the editor";
    clock.drawFrame();
    EXPECT_EQ(shown, 1);
    state.dispose();
  }
}

// The stored y is the distance from the view's top in page units, (16 - offset) / scale, so it
// does not depend on the zoom. At a scale of 1.5, an offset of -1234 is stored as about 833.3.
TEST(ViewMotion, ReportedViewIsWhatTheDeviceStateKeeps) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto device = DeviceState::loadNow(dir.path());
  InkPage page;
  page.onView = [&](double y, double zoom) { device->setView("notes/a", y, zoom); };
  EditorRig rig(false, page);
  rig.show(tallPages());
  rig->zoomAt(QPointF(500, 400), 1.5);
  rig->offset.setY(-1234);
  rig->viewChanged();
  const double offset = rig->offset.y(), scale = rig->scale;
  rig->reportView();
  device->flush();

  // A second load from the folder reads what flush() wrote, so the check covers the file and not
  // just the first object's memory.
  auto again = DeviceState::loadNow(dir.path());
  const auto view = again->view("notes/a");
  ASSERT_TRUE(view);
  EXPECT_DOUBLE_EQ(view->zoom, 1.5);
  EXPECT_DOUBLE_EQ(view->y, (16 - offset) / scale);
  EXPECT_NEAR(rig->viewTop() - view->y * scale, offset, 1e-9) << "the load puts the view back from it";

  // Not loaded (a page without its entry): nothing is reported.
  rig->pages.append(std::make_shared<Pg>());
  rig->offset.setY(-100);
  rig->reportView();
  device->flush();
  EXPECT_DOUBLE_EQ(DeviceState::loadNow(dir.path())->view("notes/a")->y, view->y);
}

// Page numbers count from 0, and a glide to a page ends with its top at the 16 px margin. showPage
// waits for the next frame before it moves and focuses, and a page removed by then is skipped.
TEST(ViewMotion, PageMovesAndResets) {
  int focused = 0;
  InkPageState::Hooks hooks;
  hooks.focusText = [&](Pg&) { ++focused; };
  EditorRig rig(false, {}, hooks);
  QList<PgRef> pages = tallPages();
  rig.show(pages);

  rig->glideToPage(2);
  runOut(rig);
  EXPECT_NEAR(rig->offset.y(), 16 - pages[2]->top * rig->scale, 0.5);
  rig->glideToPage(99);  // clamped to the last page
  runOut(rig);
  EXPECT_NEAR(rig->offset.y(), 16 - pages[3]->top * rig->scale, 0.5);

  rig->showPage(pages[1]);
  EXPECT_NE(rig->offset.y(), 16 - pages[1]->top * rig->scale) << "only after the next frame";
  rig.clock.drawFrame();
  EXPECT_DOUBLE_EQ(rig->offset.y(), 16 - pages[1]->top * rig->scale);
  EXPECT_EQ(focused, 1);
  // The request for the first page asks for no focus. The later one for the removed page must not
  // cancel it, so the view goes to 16, the first page's place, and the focus count stays at 1.
  rig->showPage(pages[0], false);
  rig->showPage(pages[2]);
  rig->pages.removeAt(2);  // gone before the frame
  rig.clock.drawFrame();
  EXPECT_DOUBLE_EQ(rig->offset.y(), 16);
  EXPECT_EQ(focused, 1);

  rig->zoomAt(QPointF(100, 100), 2);
  rig->offset = QPointF(-300, -900);
  rig->glide(QPointF(0, 50));
  // Zoom, scale and the vertical place are reset at once and the running glide is dropped. Only
  // the horizontal place takes some frames to get back to 140.
  rig->resetView();
  EXPECT_FALSE(rig->coastTicker);
  EXPECT_DOUBLE_EQ(rig->zoom, 1);
  EXPECT_DOUBLE_EQ(rig->scale, 1);
  EXPECT_DOUBLE_EQ(rig->offset.y(), 16);
  rig.clock.advanceFrames(60);
  EXPECT_EQ(rig->offset, QPointF(140, 16)) << "the column eases back to the middle";
}

// With a height of 1000 and a frame of 400 the range is 0 to 600, so 550 + 100 stops at 600. The
// return value and scrollTick both tell whether sideY really changed, and a step at a limit does
// neither.
TEST(ViewMotion, SideScrollStaysInsideItsFrame) {
  struct Case {
    double from, dy, to;
    bool moved;
  };
  Pg main(PageEntry::flow());
  Pg& side = addSide(main);
  side.height = 1000;
  side.frameH = 400;
  EditorRig rig(false);
  for (const Case& c : {Case{0, 50, 50, true}, Case{550, 100, 600, true}, Case{600, 10, 600, false},
                        Case{20, -50, 0, true}, Case{0, -5, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.from << " by " << c.dy);
    side.sideY = c.from;
    const auto ticks = side.scrollTick.value();
    EXPECT_EQ(rig->scrollSide(side, c.dy), c.moved);
    EXPECT_DOUBLE_EQ(side.sideY, c.to);
    EXPECT_EQ(side.scrollTick.value(), ticks + (c.moved ? 1 : 0));
  }
  // Content shorter than its frame would give a range of -100. It has to count as no range at all,
  // or the page would jump to a negative place.
  side.height = 300;  // shorter than its frame
  side.sideY = 0;
  EXPECT_FALSE(rig->scrollSide(side, 10));
}

// Steps of (2, -4) px every 8 ms are 250 and -500 px/s. The last sample comes 41 ms after the one
// at 56 ms, so the old run no longer counts and one sample alone has no speed.
TEST(ViewMotion, VelocityTrackerFollowsTheLastMoves) {
  VelocityTracker t;
  EXPECT_EQ(t.velocity(), QPointF());
  for (int i = 0; i < 8; ++i) t.add(i * 8 * ms, QPointF(2.0 * i, -4.0 * i));
  EXPECT_NEAR(t.velocity().x(), 250, 1e-6);
  EXPECT_NEAR(t.velocity().y(), -500, 1e-6);
  t.add(56 * ms + 41 * ms, QPointF(14, -28));  // held still, then moved on
  EXPECT_EQ(t.velocity(), QPointF()) << "a pause of more than 40 ms ends the run";

  // Starts at 10 with 100 px/s and keeps 0.135 of the speed each second: 13.5 px/s after one
  // second, about 0.25 after three, which is slow enough to count as done.
  FrictionSimulation f(0.135, 10, 100);
  EXPECT_DOUBLE_EQ(f.x(0), 10);
  EXPECT_DOUBLE_EQ(f.dx(1), 13.5);
  EXPECT_FALSE(f.isDone(1));
  EXPECT_TRUE(f.isDone(3));
}

TEST(ViewMotion, PagesListGlidesWithinItsExtent) {
  ManualFrameClock clock;
  GlideController list(clock);
  list.setExtents(0, 1000);
  int moves = 0;
  QObject::connect(&list, &GlideController::moved, [&] { ++moves; });
  list.pointerScroll(0);
  EXPECT_FALSE(list.gliding());
  list.pointerScroll(100);
  clock.advance(16 * ms);
  EXPECT_NEAR(list.pixels(), 100 * (1 - std::exp(-0.016 / 0.12)), 1e-9);
  list.pointerScroll(100);
  while (list.gliding()) clock.advance(16 * ms);
  EXPECT_GT(list.pixels(), 199.5);
  EXPECT_LE(list.pixels(), 200);
  EXPECT_GT(moves, 5);

  list.pointerScroll(5000);
  while (list.gliding()) clock.advance(16 * ms);
  EXPECT_DOUBLE_EQ(list.pixels(), 1000);
  list.pointerScroll(-300);
  clock.advance(16 * ms);
  // A drag drops the rest of the glide at once, so the list does not move on under the finger. The
  // list is then at about 962.6, and the shorter extent set last pulls it back to 500.
  list.drag();
  EXPECT_FALSE(list.gliding());
  EXPECT_DOUBLE_EQ(list.left(), 0);
  const double at = list.pixels();
  clock.advance(16 * ms);
  EXPECT_DOUBLE_EQ(list.pixels(), at) << "a drag takes over at once";
  list.setExtents(0, 500);
  EXPECT_DOUBLE_EQ(list.pixels(), 500);
}
