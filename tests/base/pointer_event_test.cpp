/*
 * Feeds hand-built Qt mouse, tablet and touch events into the PointerEvent factories and compares
 * the fields that come out. Mouse and tablet events give one PointerEvent, while a touch event
 * gives a list because it carries several points. The three sources share one set of phases and
 * button bits, and times come out in microseconds although Qt stamps events in milliseconds.
 */
#include "app/base/pointer_event.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTouchEvent>

using namespace plumwick;

namespace {

// Devices live inside a test: they must go before the application does.
struct Devices {
  // After the name come the system id, device type, pointer type, capabilities, the most points at
  // once and the button count.
  QPointingDevice stylus{"pen",
                         7,
                         QInputDevice::DeviceType::Stylus,
                         QPointingDevice::PointerType::Pen,
                         QInputDevice::Capability::Position | QInputDevice::Capability::Pressure,
                         1,
                         3};
  QPointingDevice eraser{"eraser",
                         8,
                         QInputDevice::DeviceType::Stylus,
                         QPointingDevice::PointerType::Eraser,
                         QInputDevice::Capability::Position | QInputDevice::Capability::Pressure,
                         1,
                         3};
  // A pen whose driver gives no pressure range.
  QPointingDevice plainPen{"plain pen",
                           10,
                           QInputDevice::DeviceType::Stylus,
                           QPointingDevice::PointerType::Pen,
                           QInputDevice::Capability::Position,
                           1,
                           3};
  QPointingDevice touch{"touch",
                        9,
                        QInputDevice::DeviceType::TouchScreen,
                        QPointingDevice::PointerType::Finger,
                        QInputDevice::Capability::Position,
                        10,
                        0};
  // The pointer leads into this struct, and the Qt event built with it keeps that pointer, so
  // Devices must outlive the event.
  const QPointingDevice* pen(QPointingDevice::PointerType type) const {
    return type == QPointingDevice::PointerType::Eraser ? &eraser : &stylus;
  }
};

}  // namespace

TEST(PointerEvent, FromMouse) {
  struct Case {
    QEvent::Type type;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    PointerPhase phase;
    int bits;
  };
  // Press and release take their bit from the button that changed, a move from the buttons still
  // held. The last row shows the difference: the middle button is released while the left stays
  // down, and the bit is the middle one. A move with nothing held becomes a hover.
  const Case cases[] = {
      {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, PointerPhase::down, PointerEvent::primaryButton},
      {QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, PointerPhase::down, PointerEvent::secondaryButton},
      {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, PointerPhase::move, PointerEvent::primaryButton},
      {QEvent::MouseMove, Qt::NoButton, Qt::NoButton, PointerPhase::hover, 0},
      // An up names the button it lets go, though none is held any more.
      {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, PointerPhase::up, PointerEvent::primaryButton},
      {QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::LeftButton, PointerPhase::up, PointerEvent::middleButton},
  };
  for (const Case& c : cases) {
    QMouseEvent event(c.type, QPointF(10.5, 20), QPointF(110.5, 220), c.button, c.buttons, Qt::NoModifier);
    // Qt stamps in milliseconds, so 1234 must come out as 1234000 microseconds.
    event.setTimestamp(1234);
    const PointerEvent e = PointerEvent::fromMouse(event);
    SCOPED_TRACE(int(c.type));
    EXPECT_EQ(e.kind, PointerKind::mouse);
    EXPECT_EQ(e.pointer, PointerEvent::mouseId);
    EXPECT_EQ(e.phase, c.phase);
    EXPECT_EQ(e.buttons, c.bits);
    EXPECT_EQ(e.position, QPointF(10.5, 20));
    EXPECT_EQ(e.globalPosition, QPointF(110.5, 220));
    EXPECT_EQ(e.timeUs, 1234000);
    // A mouse measures no pressure and reports full pressure, even when it hovers.
    EXPECT_EQ(e.pressure, 1.0);
    EXPECT_FALSE(e.synthesized);
  }
  QMouseEvent event(QEvent::MouseMove, QPointF(), QPointF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  EXPECT_EQ(PointerEvent::fromMouse(event, 987654321).timeUs, 987654321) << "a given time wins over the stamp";
}

TEST(PointerEvent, FromTablet) {
  const Devices devices;
  struct Case {
    QEvent::Type type;
    QPointingDevice::PointerType pointer;
    Qt::MouseButtons buttons;
    double pressure;
    PointerKind kind;
    PointerPhase phase;
    bool barrel;
    double pressureOut;
  };
  const auto Pen = QPointingDevice::PointerType::Pen;
  const auto Eraser = QPointingDevice::PointerType::Eraser;
  // The right button bit stands for the barrel button. It does not change the phase: the second
  // row holds left and right and is still a move. Pressure above the range is capped, so 1.5 reads
  // as 1.0, and the eraser end is told apart by its pointer type alone.
  const Case cases[] = {
      {QEvent::TabletPress, Pen, Qt::LeftButton, 0.4, PointerKind::stylus, PointerPhase::down, false, 0.4},
      {QEvent::TabletMove, Pen, Qt::LeftButton | Qt::RightButton, 0.7, PointerKind::stylus, PointerPhase::move, true,
       0.7},
      {QEvent::TabletMove, Pen, Qt::NoButton, 0, PointerKind::stylus, PointerPhase::hover, false, 0},
      {QEvent::TabletRelease, Pen, Qt::NoButton, 0, PointerKind::stylus, PointerPhase::up, false, 0},
      {QEvent::TabletPress, Eraser, Qt::LeftButton, 1.5, PointerKind::invertedStylus, PointerPhase::down, false, 1.0},
  };
  for (const Case& c : cases) {
    // The five zeros are the two tilts, tangential pressure, rotation and z. The button argument
    // stays NoButton, so the phase must come from the event type and the held buttons.
    QTabletEvent event(c.type, devices.pen(c.pointer), QPointF(3, 4), QPointF(30, 40), c.pressure, 0, 0, 0, 0, 0,
                       Qt::NoModifier, Qt::NoButton, c.buttons);
    event.setTimestamp(50);
    // The stamp of 50 ms would give 50000, so 50123 shows that the time passed in is the one used.
    const PointerEvent e = PointerEvent::fromTablet(event, 50123);
    SCOPED_TRACE(int(c.type));
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.pointer, PointerEvent::penId);
    EXPECT_EQ(e.phase, c.phase);
    EXPECT_TRUE(e.isPen());
    EXPECT_EQ(e.barrel(), c.barrel);
    EXPECT_DOUBLE_EQ(e.pressure, c.pressureOut);
    EXPECT_TRUE(e.pressureRange);
    EXPECT_EQ(e.timeUs, 50123);
    EXPECT_EQ(e.position, QPointF(3, 4));
  }
  // The hover row above also has pressure 0 and still reports a range, so the value alone cannot
  // decide this. This device differs in lacking the Pressure capability.
  QTabletEvent plain(QEvent::TabletPress, &devices.plainPen, QPointF(3, 4), QPointF(30, 40), 0, 0, 0, 0, 0, 0,
                     Qt::NoModifier, Qt::NoButton, Qt::LeftButton);
  EXPECT_FALSE(PointerEvent::fromTablet(plain).pressureRange) << "its pressure says nothing";
}

TEST(PointerEvent, FromTouchGivesOneEventPerChangedPoint) {
  const Devices devices;
  QEventPoint down(3, QEventPoint::State::Pressed, QPointF(1, 2), QPointF(11, 12));
  QEventPoint moved(4, QEventPoint::State::Updated, QPointF(5, 6), QPointF(15, 16));
  QEventPoint still(5, QEventPoint::State::Stationary, QPointF(7, 8), QPointF(17, 18));
  QEventPoint up(6, QEventPoint::State::Released, QPointF(9, 10), QPointF(19, 20));
  // One Qt event mixes four point states. The phase has to be read from the single point, as the
  // event type is the same for the lot.
  QTouchEvent event(QEvent::TouchUpdate, &devices.touch, Qt::NoModifier, {down, moved, still, up});
  event.setTimestamp(7);
  const auto events = PointerEvent::fromTouch(event);
  // Four points go in and three come out, because the stationary one has nothing to report.
  // Indexes 0, 1 and 2 are therefore points 3, 4 and 6.
  ASSERT_EQ(events.size(), 3u);
  // Adding the point id to a base keeps fingers apart from one another.
  EXPECT_EQ(events[0].pointer, PointerEvent::touchIdBase + 3);
  EXPECT_EQ(events[0].phase, PointerPhase::down);
  EXPECT_EQ(events[0].buttons, PointerEvent::primaryButton);
  EXPECT_EQ(events[1].phase, PointerPhase::move);
  EXPECT_EQ(events[2].pointer, PointerEvent::touchIdBase + 6);
  EXPECT_EQ(events[2].phase, PointerPhase::up);
  // Unlike a mouse release, a lifted finger names no button.
  EXPECT_EQ(events[2].buttons, 0);
  for (const auto& e : events) {
    EXPECT_EQ(e.kind, PointerKind::touch);
    EXPECT_EQ(e.timeUs, 7000);
    EXPECT_FALSE(e.isPen());
  }
  EXPECT_EQ(events[1].globalPosition, QPointF(15, 16));

  // On a cancel the event type overrides the point states: even the stationary point gets an
  // event, so no pointer is left down.
  QTouchEvent cancel(QEvent::TouchCancel, &devices.touch, Qt::NoModifier, {moved, still});
  const auto cancelled = PointerEvent::fromTouch(cancel);
  ASSERT_EQ(cancelled.size(), 2u);
  for (const auto& e : cancelled) EXPECT_EQ(e.phase, PointerPhase::cancel);
}
