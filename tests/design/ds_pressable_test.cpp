/*
 * Drives design-kit buttons with synthetic mouse, touch, key and hover events and reads back the
 * state they expose: pressed flag, scale, fill, focus ring and tap count. Most tests open a
 * MotionScope with true, so a scale or colour reaches its end value before the next line reads it;
 * the overshoot test passes false because it has to watch the movement in time. The scope comes
 * before the widgets, so it is in force when they are built and ends after they are gone. The dip
 * rule and the animation curves are also tested on their own, without a widget.
 */
#include "app/design/ds_pressable.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QHBoxLayout>
#include <QPointingDevice>
#include <QTest>

#include "app/design/ds_button.h"
#include "app/design/ds_motion.h"
#include "app/design/keyboard_nav.h"
#include "design_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

// A window with two buttons; the first has a counter.
struct Pair {
  // Adding the buttons to the layout makes them children of this window, which deletes them, so
  // the raw pointers below are good for as long as the Pair lives.
  QWidget window;
  DsButton* first;
  DsButton* second;
  int taps = 0;
  explicit Pair(DsButtonKind kind = DsButtonKind::primary) {
    auto* row = new QHBoxLayout(&window);
    // The action captures this, so a Pair has to stay where it was built; the QWidget member
    // already rules out copying it.
    first = new DsButton(
        "Save", [this] { ++taps; }, kind);
    second = new DsButton(
        "Cancel", [] {}, DsButtonKind::ghost);
    row->addWidget(first);
    row->addWidget(second);
    window.resize(320, 80);
    window.show();
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
};

TEST(PressDip, EndsBeyondEighteenPixelsAndOnlyForThePrimaryButton) {
  struct Case {
    double drag;
    bool primary;
    bool dippedAfter;
  };
  // The press starts at x = 10. A drag of 18 ends at x = 28 and keeps the dip, so the limit itself
  // still counts as inside; 19 ends at x = 29 and stops it. The last case never dips, as its
  // button is not the primary one.
  const Case cases[] = {{18, true, true}, {19, true, false}, {0, false, false}};
  for (const Case& c : cases) {
    std::vector<bool> reports;
    PressDip dip([&](bool on) { reports.push_back(on); });
    dip.down(1, {10, 10}, c.primary);
    // This jump is 90 pixels on each axis, so if it counted for pointer 1 the 18 pixel case would
    // lose its dip.
    dip.move(2, {100, 100});  // another pointer changes nothing
    dip.move(1, {10 + c.drag, 10});
    EXPECT_EQ(dip.active(), c.dippedAfter) << c.drag;
    if (!c.primary) {
      EXPECT_TRUE(reports.empty());
    } else if (c.dippedAfter) {
      // The exact list also shows that a move within the limit reports nothing new: true comes
      // once, on the press.
      EXPECT_EQ(reports, (std::vector<bool>{true}));
    } else {
      EXPECT_EQ(reports, (std::vector<bool>{true, false}));
    }
  }
}

TEST(DsPressable, LeftClickDipsRightClickDoesNot) {
  test::MotionScope still(true);
  Pair w;
  QTest::mousePress(w.first, Qt::RightButton, {}, w.first->rect().center());
  EXPECT_FALSE(w.first->shownPressed());
  EXPECT_DOUBLE_EQ(w.first->scaleNow(), 1.0);
  QTest::mouseRelease(w.first, Qt::RightButton, {}, w.first->rect().center());
  EXPECT_EQ(w.taps, 0);

  QTest::mousePress(w.first, Qt::LeftButton, {}, w.first->rect().center());
  EXPECT_TRUE(w.first->shownPressed());
  EXPECT_DOUBLE_EQ(w.first->scaleNow(), 0.97);  // immediate with motion off
  test::shot(&w.window, "button_pressed");
  QTest::mouseRelease(w.first, Qt::LeftButton, {}, w.first->rect().center());
  EXPECT_FALSE(w.first->shownPressed());
  EXPECT_EQ(w.taps, 1);
}

TEST(DsPressable, TouchDipsAndDragPastSlopEndsDipAndTap) {
  test::MotionScope still(true);
  Pair w;
  // Static, so the touch device is made once and used again if the test is repeated in the same
  // process.
  static QPointingDevice* touch = QTest::createTouchDevice();
  const QPoint c = w.first->rect().center();
  // Each touch sequence is a temporary that sends its event when the statement ends, so press,
  // moves and release arrive one by one and the state can be checked between them.
  QTest::touchEvent(w.first, touch).press(0, c, w.first);
  EXPECT_TRUE(w.first->shownPressed());
  QTest::touchEvent(w.first, touch).move(0, c + QPoint(18, 0), w.first);
  EXPECT_TRUE(w.first->shownPressed());
  QTest::touchEvent(w.first, touch).move(0, c + QPoint(19, 0), w.first);
  EXPECT_FALSE(w.first->shownPressed());  // the finger is still down
  // The finger lifts at the button's centre, where it went down, so the missing tap is due to the
  // earlier drag and not to the place of release.
  QTest::touchEvent(w.first, touch).release(0, c, w.first);
  EXPECT_EQ(w.taps, 0);
}

TEST(DsPressable, EnterHeldFiresOnceOnReleaseAndSpaceMeanwhileDoesNothing) {
  test::MotionScope still(true);
  Pair w;
  w.first->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(w.first->hasFocus());
  QTest::keyPress(w.first, Qt::Key_Return);
  EXPECT_TRUE(w.first->shownPressed());
  // Built by hand because the last argument marks it as an auto-repeat, which is what a held key
  // sends after its first press.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(w.first, &repeat);
  // A full Space press and release inside the Enter hold must neither tap nor end the hold.
  QTest::keyPress(w.first, Qt::Key_Space);
  QTest::keyRelease(w.first, Qt::Key_Space);
  EXPECT_EQ(w.taps, 0);
  EXPECT_TRUE(w.first->shownPressed());
  QTest::keyRelease(w.first, Qt::Key_Return);
  EXPECT_EQ(w.taps, 1);
  EXPECT_FALSE(w.first->shownPressed());
}

TEST(DsPressable, FocusLostWhileEnterHeldDoesNotFire) {
  test::MotionScope still(true);
  Pair w;
  w.first->setFocus(Qt::TabFocusReason);
  QTest::keyPress(w.first, Qt::Key_Return);
  EXPECT_TRUE(w.first->shownPressed());
  w.second->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(w.first->shownPressed());
  // QTest hands a key event to the widget it is given, focused or not. The release goes to both
  // buttons: the one that saw the press and the one that has the focus now.
  QTest::keyRelease(w.first, Qt::Key_Return);
  QTest::keyRelease(w.second, Qt::Key_Return);
  EXPECT_EQ(w.taps, 0);
}

TEST(DsPressable, TabShowsRingClickHidesItAndDoesNotTakeFocus) {
  test::MotionScope still(true);
  Pair w;
  w.window.activateWindow();
  // Starts the focus on the first button with a reason other than Tab, so the Tab below has a
  // known place to move on from.
  w.first->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(&w.window, Qt::Key_Tab);
  EXPECT_TRUE(keyboardNav().value());
  EXPECT_TRUE(w.second->hasFocus());
  EXPECT_TRUE(w.second->ringShown());
  test::shot(&w.window, "button_focus_ring");
  QTest::mouseClick(w.first, Qt::LeftButton, {}, w.first->rect().center());
  EXPECT_FALSE(keyboardNav().value());
  EXPECT_FALSE(w.second->ringShown());
  EXPECT_TRUE(w.second->hasFocus());  // a click does not move the focus
  // Only two widgets take focus here, so Tab from the second wraps round to the first.
  QTest::keyClick(w.second, Qt::Key_Tab);
  EXPECT_TRUE(keyboardNav().value());
  EXPECT_TRUE(w.first->ringShown());
}

TEST(DsPressable, DisabledIgnoresKeysFocusAndShowsCursorBelow) {
  test::MotionScope still(true);
  QWidget parent;
  parent.setCursor(Qt::IBeamCursor);
  // The null action is what disables the button.
  auto* b = new DsButton("Off", nullptr, DsButtonKind::primary, std::nullopt, 40, &parent);
  parent.resize(200, 60);
  parent.show();
  EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
  b->setFocus();
  EXPECT_FALSE(b->hasFocus());
  // A widget without a cursor of its own reports its parent's, so the I-beam shows that the
  // disabled button sets none.
  EXPECT_EQ(b->cursor().shape(), Qt::IBeamCursor);
  QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
  EXPECT_FALSE(b->shownPressed());
  QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
  // The kind is primary, yet without an action the fill is the quiet colour and not the accent.
  EXPECT_EQ(colorArgb(b->fillNow()), DsColors::quiet);
  // Qt owns the returned interface, so it is not deleted here.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->role(), QAccessible::Button);
  EXPECT_TRUE(a->state().disabled);
  EXPECT_EQ(a->text(QAccessible::Name), "Off");
}

TEST(DsPressable, PrimaryOvershootsOnReleaseTonalDoesNot) {
  test::MotionScope moving(false);
  for (const DsButtonKind kind : {DsButtonKind::primary, DsButtonKind::tonal}) {
    Pair w(kind);
    QTest::mousePress(w.first, Qt::LeftButton, {}, w.first->rect().center());
    // Waits for the full dip before letting go; a release halfway would start nearer to 1 and
    // change the height of the overshoot.
    test::waitUntil([&] { return w.first->scaleNow() <= 0.9701; }, 1000);
    QTest::mouseRelease(w.first, Qt::LeftButton, {}, w.first->rect().center());
    double peak = 0;
    // The condition is false on purpose: the wait runs its whole 260 ms and serves as a sampling
    // loop for the highest scale seen.
    test::waitUntil(
        [&] {
          peak = std::max(peak, w.first->scaleNow());
          return false;
        },
        260);
    if (kind == DsButtonKind::primary) {
      // A settle curve that peaks at 2 covers the way from 0.97 to 1 twice: 0.97 + 2 × 0.03 =
      // 1.03. The lower limit is looser because sampling can miss the exact peak.
      EXPECT_GT(peak, 1.02);
      EXPECT_LT(peak, 1.031);
    } else {
      EXPECT_LE(peak, 1.0 + 1e-9);
    }
    EXPECT_NEAR(w.first->scaleNow(), 1.0, 1e-6);
  }
}

TEST(DsCurves, SettlePeaksAtTwoAndEndsAtOne) {
  // The values are shares of the way and not scales: 2 is twice the distance, 1 is the resting
  // place.
  EXPECT_NEAR(DsCurves::settleValue(0.55), 2.0, 1e-6);
  EXPECT_NEAR(DsCurves::settleValue(1.0), 1.0, 1e-6);
  EXPECT_NEAR(DsCurves::settleValue(0.0), 0.0, 1e-6);
  // Ease-out cubic is the Bézier curve, not Qt's polynomial OutCubic.
  EXPECT_NEAR(DsCurves::easeOutCubic().valueForProgress(0.5), 0.875, 0.01);
  EXPECT_NEAR(DsCurves::easeInOut().valueForProgress(0.5), 0.5, 1e-3);
}

TEST(DsButton, FillsFollowKindAndHover) {
  test::MotionScope still(true);
  const QColor accent = argbColor(DsColors::accent);
  struct Case {
    DsButtonKind kind;
    QColor idle, hovered, text;
  };
  // The idle ghost fill is the quiet colour at zero alpha. Qt::transparent would not do as the
  // expected value, since its colour channels are black.
  QColor clear = argbColor(DsColors::quiet);
  clear.setAlphaF(0);
  const Case cases[] = {
      {DsButtonKind::primary, accent, argbColor(DsColors::accentHover), Qt::white},
      {DsButtonKind::tonal, Ds::tint(accent, 0.12), Ds::tint(accent, 0.19), Ds::deep(accent)},
      {DsButtonKind::ghost, clear, argbColor(DsColors::quiet), argbColor(DsColors::muted)},
  };
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  for (const Case& c : cases) {
    auto* b = new DsButton(
        "Kind", [] {}, c.kind, DsGlyph{0xE3D4, IconStyle::Regular});
    layout->addWidget(b);
    row.show();
    EXPECT_EQ(colorArgb(b->fillNow()), colorArgb(c.idle));
    EXPECT_EQ(colorArgb(b->foreground()), colorArgb(c.text));
    // A hand-made enter event gives the hover without depending on where the real pointer is. No
    // leave event follows, so all three buttons are still hovered in the picture taken after the
    // loop.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(b, &enter);
    EXPECT_EQ(colorArgb(b->fillNow()), colorArgb(c.hovered));
    EXPECT_GE(b->sizeHint().width(), 44);
    EXPECT_EQ(b->sizeHint().height(), 44);
  }
  test::shot(&row, "button_kinds_hovered");
}

TEST(DsTap, DipsWithoutFocus) {
  test::MotionScope still(true);
  int taps = 0;
  DsTap tap([&] { ++taps; }, [](QPainter& p, const QRectF& r, bool) { p.fillRect(r, Qt::red); }, 0.95);
  tap.resize(100, 40);
  tap.show();
  EXPECT_EQ(tap.focusPolicy(), Qt::NoFocus);
  // The position is the middle of the 100 × 40 area. The dip must come from the press alone, as
  // this control takes no focus.
  QTest::mousePress(&tap, Qt::LeftButton, {}, {50, 20});
  EXPECT_DOUBLE_EQ(tap.scaleNow(), 0.95);
  QTest::mouseRelease(&tap, Qt::LeftButton, {}, {50, 20});
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace plumwick
