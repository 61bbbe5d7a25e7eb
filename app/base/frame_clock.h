#pragma once
// The scheduler of one window: a monotonic clock in microseconds, tickers
// that run once per frame interval, restartable one-shot timers, callbacks
// after the next drawn frame, and the build and raster time of each frame
// for the timing trace. Every timed rule of the program (glides, settling,
// save delays, merges of undo steps) goes through one of these, so a test
// can drive it by hand with ManualFrameClock instead of waiting.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace plumwick {

class FrameClock;

// Calls its callback once per frame interval while started, with the time
// since it was started. Stops when destroyed; a callback may stop, restart
// or destroy its own ticker.
class Ticker {
 public:
  using Tick = std::function<void(std::int64_t elapsedUs)>;
  Ticker(FrameClock& clock, Tick tick);
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  void start();
  void stop();
  bool isActive() const;

 private:
  QPointer<FrameClock> clock;
  int id = 0;
};

// A one-shot timer on the clock's time; starting it again moves its due time.
// Stops when destroyed.
class ClockTimer {
 public:
  explicit ClockTimer(FrameClock& clock);
  ~ClockTimer();
  ClockTimer(const ClockTimer&) = delete;
  ClockTimer& operator=(const ClockTimer&) = delete;

  void start(std::int64_t delayUs, std::function<void()> fire);
  void stop();
  bool isActive() const;

 private:
  QPointer<FrameClock> clock;
  int id = 0;
};

class FrameClock : public QObject {
  Q_OBJECT
 public:
  static constexpr std::int64_t frameUs = 16000;

  FrameClock();
  ~FrameClock() override;
  // The main window's scheduler.
  static FrameClock& instance();

  // Monotonic microseconds since the clock was made.
  virtual std::int64_t nowUs() const;

  // Watches the top-level window `window`; `askFrame` asks it for a frame and
  // says whether one will be drawn (false while it is hidden). The clock stays
  // below the widget layer, so the shell says how to ask.
  void watch(QObject* window, std::function<bool()> askFrame);
  // Runs once after the next drawn frame (asks for one); when no frame will
  // be drawn, on the next turn of the event loop instead.
  void afterNextFrame(std::function<void()> callback);
  // Time spent bringing screens up to date before the next frame.
  void addBuildTime(double ms) { pendingBuildMs += ms; }
  void onFrame(std::function<void(double buildMs, double rasterMs)> listener);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Fires the timers that are due and ticks the tickers at time `now`.
  void runDue(std::int64_t now);
  void runTickers(std::int64_t now);
  // Runs the frame listeners and the after-frame callbacks.
  void frameDone(double rasterMs);
  bool hasTickers() const;
  std::int64_t nextDueUs() const;  // INT64_MAX when no timer is set
  // A manual clock drives itself; the real one arms its Qt timers.
  virtual void rearm();
  virtual void askForFrame();

 private:
  friend class Ticker;
  friend class ClockTimer;
  struct TickerSlot {
    Ticker::Tick tick;
    bool active = false;
    std::int64_t startUs = 0;
  };
  struct TimerSlot {
    std::function<void()> fire;
    std::int64_t dueUs = 0;
    bool active = false;
  };

  int addTicker(Ticker::Tick tick);
  void removeTicker(int id);
  int addTimer();
  void removeTimer(int id);

  QElapsedTimer monotonic;
  QPointer<QObject> window;
  std::function<bool()> askFrame;
  std::vector<std::function<void()>> callbacks;
  std::vector<std::function<void(double, double)>> listeners;
  std::map<int, std::shared_ptr<TickerSlot>> tickers;
  std::map<int, std::shared_ptr<TimerSlot>> timers;
  int lastId = 0;
  QTimer tickTimer;
  QTimer wakeTimer;
  bool zeroPending = false;
  QElapsedTimer raster;
  bool inFrame = false;
  double pendingBuildMs = 0;
};

// A clock for tests: time moves only by advance, frames are drawn only by
// drawFrame, and nothing waits on the event loop.
class ManualFrameClock : public FrameClock {
  Q_OBJECT
 public:
  std::int64_t nowUs() const override { return now; }

  // Moves time on by `us`, firing the timers that fall due on the way in
  // order; then the tickers tick once at the new time.
  void advance(std::int64_t us);
  // `count` frame intervals of `us` each, one tick per interval.
  void advanceFrames(int count, std::int64_t us = frameUs);
  // Draws a frame: the after-frame callbacks run.
  void drawFrame();
  int framesAsked() const { return asked; }
  bool ticking() const { return hasTickers(); }

 protected:
  void rearm() override {}
  void askForFrame() override { ++asked; }

 private:
  std::int64_t now = 0;
  int asked = 0;
};

}  // namespace plumwick
