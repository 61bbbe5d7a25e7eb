/*
 * Checks the manual and the real frame clock with the Ticker and ClockTimer handles that run on
 * them. Time on a ManualFrameClock moves only through advance and advanceFrames, in microseconds,
 * so exact values can be expected. Drawing is separate from time: drawFrame releases the
 * afterNextFrame callbacks. The FrameClock tests depend on the event loop, so they check only that
 * callbacks arrive and that time does not run backwards.
 */
#include "app/base/frame_clock.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>
#include <memory>

#include "tests/support/test_support.h"

using namespace plumwick;

// A frame is 16000 microseconds, so three frames give 16000, 32000 and 48000. The 5000 that passed
// before the start are not counted, and the 16000 after the stop reach nobody.
TEST(ManualFrameClock, TickersGetTheTimeSinceTheirStart) {
  ManualFrameClock clock;
  std::vector<std::int64_t> seen;
  Ticker ticker(clock, [&](std::int64_t elapsed) { seen.push_back(elapsed); });
  clock.advance(5000);
  ticker.start();
  EXPECT_TRUE(clock.ticking());
  clock.advanceFrames(3);
  ticker.stop();
  clock.advance(16000);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{16000, 32000, 48000}));
  EXPECT_FALSE(clock.ticking());
  // A restart counts from the new start.
  ticker.start();
  clock.advance(1000);
  EXPECT_EQ(seen.back(), 1000);
}

// The restart at 40000 with a delay of 250000 makes "moved" due at 290000, just before "late" at
// 300000, and its first callback never runs. Inside a callback nowUs is that timer's due time, not
// the end of the advance, which is 40000 + 500000 = 540000.
TEST(ManualFrameClock, TimersFireInDueOrderOnTheWay) {
  ManualFrameClock clock;
  QStringList fired;
  ClockTimer late(clock), early(clock), moved(clock);
  late.start(300000, [&] { fired << QString("late@%1").arg(clock.nowUs()); });
  early.start(100000, [&] { fired << QString("early@%1").arg(clock.nowUs()); });
  moved.start(50000, [&] { fired << "moved"; });
  clock.advance(40000);
  moved.start(250000, [&] { fired << QString("moved@%1").arg(clock.nowUs()); });  // restarting moves the due time
  EXPECT_TRUE(moved.isActive());
  clock.advance(500000);
  EXPECT_EQ(fired, (QStringList{"early@100000", "moved@290000", "late@300000"}));
  EXPECT_FALSE(late.isActive());
  EXPECT_EQ(clock.nowUs(), 540000);
}

// The second timer is set at 10 and due at 20, still within the advance to 100. The clock must
// therefore look for due timers again after each callback.
TEST(ManualFrameClock, ATimerSetByAnotherFiresInTheSameAdvance) {
  ManualFrameClock clock;
  QStringList fired;
  ClockTimer first(clock), second(clock);
  first.start(10, [&] {
    fired << "first";
    second.start(10, [&] { fired << QString("second@%1").arg(clock.nowUs()); });
  });
  clock.advance(100);
  EXPECT_EQ(fired, (QStringList{"first", "second@20"}));
}

// The ticker destroys itself in its first tick while the clock is still going through its tickers.
// The other one must not lose a tick through this, so two frames give counts of 1 and 2.
TEST(ManualFrameClock, CallbacksMayStopOrDestroyTheirOwnTickerAndTimer) {
  ManualFrameClock clock;
  int ticks = 0, otherTicks = 0;
  std::unique_ptr<Ticker> self;
  self = std::make_unique<Ticker>(clock, [&](std::int64_t) {
    ++ticks;
    self.reset();
  });
  Ticker other(clock, [&](std::int64_t) { ++otherTicks; });
  self->start();
  other.start();
  clock.advanceFrames(2);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(otherTicks, 2);

  std::unique_ptr<ClockTimer> timer = std::make_unique<ClockTimer>(clock);
  int fires = 0;
  timer->start(10, [&] {
    ++fires;
    timer.reset();
  });
  clock.advance(20);
  EXPECT_EQ(fires, 1);
  EXPECT_EQ(timer, nullptr);
}

TEST(ManualFrameClock, AfterFrameCallbacksWaitForTheDrawnFrame) {
  ManualFrameClock clock;
  QStringList order;
  clock.onFrame([&](double, double) { order << "frame"; });
  clock.afterNextFrame([&] {
    order << "a";
    // Registered while the first frame's callbacks are running, so it must not join them; it runs
    // on the second drawFrame.
    clock.afterNextFrame([&] { order << "next"; });  // waits for the frame after
  });
  clock.afterNextFrame([&] { order << "b"; });
  // Each of the two registrations has asked for a frame.
  EXPECT_EQ(clock.framesAsked(), 2);
  // Passing time alone does not release the callbacks.
  clock.advance(100000);
  EXPECT_TRUE(order.isEmpty());
  clock.drawFrame();
  EXPECT_EQ(order, (QStringList{"frame", "a", "b"}));
  clock.drawFrame();
  EXPECT_EQ(order.last(), "next");
}

TEST(ManualFrameClock, HandlesOutliveTheirClock) {
  auto clock = std::make_unique<ManualFrameClock>();
  Ticker ticker(*clock, [](std::int64_t) {});
  ClockTimer timer(*clock);
  ticker.start();
  timer.start(10, [] {});
  // The clock goes first while both handles are active. They must then report inactive, and
  // stopping or starting them must do nothing harmful.
  clock.reset();
  EXPECT_FALSE(ticker.isActive());
  EXPECT_FALSE(timer.isActive());
  ticker.stop();
  timer.start(5, [] {});
}

// The watcher returns false, and the callback still has to come. It may not run inside
// afterNextFrame itself, which the check right after the call makes sure of.
TEST(FrameClock, AfterFrameRunsOnTheNextLoopTurnWhenNothingPaints) {
  FrameClock clock;
  QObject hidden;
  int asked = 0;
  clock.watch(&hidden, [&] {
    ++asked;
    return false;
  });
  bool ran = false;
  clock.afterNextFrame([&] { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_TRUE(test::waitUntil([&] { return ran; }));
  EXPECT_GE(asked, 1);
}

TEST(FrameClock, RealTimersAndTickersRunFromTheEventLoop) {
  FrameClock clock;
  const std::int64_t before = clock.nowUs();
  bool fired = false;
  ClockTimer timer(clock);
  timer.start(0, [&] { fired = true; });
  int ticks = 0;
  std::int64_t lastElapsed = -1;
  Ticker ticker(clock, [&](std::int64_t elapsed) {
    ++ticks;
    lastElapsed = elapsed;
  });
  ticker.start();
  // Waits for two ticks and not an exact time, since the real interval varies. lastElapsed starts
  // at -1, so the later check fails unless a tick has reported a positive time.
  EXPECT_TRUE(test::waitUntil([&] { return fired && ticks >= 2; }));
  EXPECT_GT(lastElapsed, 0);
  EXPECT_GE(clock.nowUs(), before);
}
