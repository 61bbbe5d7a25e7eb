/*
 * Drives tickers, one-shot timers and after-frame callbacks from two Qt timers and an event filter
 * on the window. Ticker and ClockTimer are handles that hold an id into the clock's maps and do
 * nothing once the clock is gone, since their QPointer is then null. Starting, stopping or
 * removing one calls rearm(), which fits the Qt timers to what is still active. Nothing is locked,
 * so all of it belongs on the clock's thread.
 */
#include "app/base/frame_clock.h"

#include <QEvent>
#include <algorithm>
#include <climits>

namespace plumwick {

Ticker::Ticker(FrameClock& c, Tick tick) : clock(&c), id(c.addTicker(std::move(tick))) {}

Ticker::~Ticker() {
  if (clock) clock->removeTicker(id);
}

void Ticker::start() {
  if (!clock) return;
  auto& slot = clock->tickers.at(id);
  slot->active = true;
  // Starting a ticker that already runs sets its elapsed time back to zero.
  slot->startUs = clock->nowUs();
  clock->rearm();
}

void Ticker::stop() {
  if (!clock) return;
  clock->tickers.at(id)->active = false;
  clock->rearm();
}

bool Ticker::isActive() const {
  return clock && clock->tickers.at(id)->active;
}

ClockTimer::ClockTimer(FrameClock& c) : clock(&c), id(c.addTimer()) {}

ClockTimer::~ClockTimer() {
  if (clock) clock->removeTimer(id);
}

void ClockTimer::start(std::int64_t delayUs, std::function<void()> fire) {
  if (!clock) return;
  auto& slot = clock->timers.at(id);
  // Replaces the earlier callback and due time, so only the latest start() fires.
  slot->fire = std::move(fire);
  slot->dueUs = clock->nowUs() + std::max<std::int64_t>(0, delayUs);
  slot->active = true;
  clock->rearm();
}

void ClockTimer::stop() {
  if (!clock) return;
  clock->timers.at(id)->active = false;
  clock->rearm();
}

bool ClockTimer::isActive() const {
  return clock && clock->timers.at(id)->active;
}

FrameClock::FrameClock() {
  monotonic.start();
  tickTimer.setInterval(int(frameUs / 1000));
  tickTimer.setTimerType(Qt::PreciseTimer);
  connect(&tickTimer, &QTimer::timeout, this, [this] { runTickers(nowUs()); });
  wakeTimer.setSingleShot(true);
  wakeTimer.setTimerType(Qt::PreciseTimer);
  connect(&wakeTimer, &QTimer::timeout, this, [this] { runDue(nowUs()); });
}

FrameClock::~FrameClock() = default;

FrameClock& FrameClock::instance() {
  static auto* clock = new FrameClock;  // lives for the process
  return *clock;
}

std::int64_t FrameClock::nowUs() const {
  return monotonic.nsecsElapsed() / 1000;
}

void FrameClock::watch(QObject* top, std::function<bool()> ask) {
  // Stored before the early return, so a call with the same window can still replace the question.
  askFrame = std::move(ask);
  if (window == top) return;
  if (window) window->removeEventFilter(this);
  window = top;
  if (window) window->installEventFilter(this);
}

void FrameClock::afterNextFrame(std::function<void()> callback) {
  callbacks.push_back(std::move(callback));
  askForFrame();
}

void FrameClock::askForFrame() {
  // When a frame is coming, frameDone() runs the callbacks instead.
  if (window && askFrame && askFrame()) return;
  // Nothing will paint: the callbacks still run, one loop turn later.
  if (zeroPending) return;
  zeroPending = true;
  QTimer::singleShot(0, this, [this] {
    zeroPending = false;
    // Asked again because the window may have become visible since; the callbacks then wait for
    // its frame.
    if (window && askFrame && askFrame()) return;
    // Moved out first, so that a callback calling afterNextFrame() joins the next round and does
    // not alter the list being walked.
    auto due = std::move(callbacks);
    callbacks.clear();
    for (auto& c : due) c();
  });
}

void FrameClock::onFrame(std::function<void(double, double)> listener) {
  listeners.push_back(std::move(listener));
}

bool FrameClock::eventFilter(QObject* watched, QEvent* event) {
  // Whichever of the two events comes first starts the measurement; inFrame keeps the other from
  // counting as a second frame.
  if (watched == window && (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint) && !inFrame) {
    inFrame = true;
    raster.start();
    // Runs when the paint of this frame has finished.
    QTimer::singleShot(0, this, [this] {
      inFrame = false;
      frameDone(double(raster.nsecsElapsed()) / 1e6);
    });
  }
  // The window still has to receive the event.
  return false;
}

void FrameClock::frameDone(double rasterMs) {
  // Taken and cleared before the listeners run, so build time they add counts towards the next
  // frame.
  const double buildMs = pendingBuildMs;
  pendingBuildMs = 0;
  const auto current = listeners;  // a listener may add another
  for (const auto& l : current) l(buildMs, rasterMs);
  auto due = std::move(callbacks);
  callbacks.clear();
  for (auto& c : due) c();
}

int FrameClock::addTicker(Ticker::Tick tick) {
  // Ids are shared by tickers and timers and not reused, so an id held by a run in progress cannot
  // match a newer ticker.
  const int id = ++lastId;
  auto slot = std::make_shared<TickerSlot>();
  slot->tick = std::move(tick);
  tickers.emplace(id, std::move(slot));
  return id;
}

void FrameClock::removeTicker(int id) {
  tickers.erase(id);
  rearm();
}

int FrameClock::addTimer() {
  const int id = ++lastId;
  timers.emplace(id, std::make_shared<TimerSlot>());
  return id;
}

void FrameClock::removeTimer(int id) {
  timers.erase(id);
  rearm();
}

bool FrameClock::hasTickers() const {
  return std::any_of(tickers.begin(), tickers.end(), [](const auto& t) { return t.second->active; });
}

std::int64_t FrameClock::nextDueUs() const {
  std::int64_t due = INT64_MAX;
  for (const auto& [id, t] : timers)
    if (t->active) due = std::min(due, t->dueUs);
  return due;
}

void FrameClock::runDue(std::int64_t now) {
  // One at a time in due order: a fired timer may set or stop others.
  for (;;) {
    std::shared_ptr<TimerSlot> next;
    // The scan starts afresh after each callback, so a timer restarted with a due time not after
    // `now` fires again in this run. Equal due times fire in id order, the earliest made first.
    for (const auto& [id, t] : timers)
      if (t->active && t->dueUs <= now && (!next || t->dueUs < next->dueUs)) next = t;
    if (!next) break;
    // Cleared before the call, or it would undo a restart made inside the callback.
    next->active = false;
    auto fire = next->fire;  // the timer may be restarted or destroyed inside
    fire();
  }
  rearm();
}

void FrameClock::runTickers(std::int64_t now) {
  // The copy lets callbacks add or remove tickers, and its shared pointers keep alive the function
  // of a ticker that destroys itself. One started during this run waits for the next.
  std::vector<std::pair<int, std::shared_ptr<TickerSlot>>> due;
  for (const auto& [id, t] : tickers)
    if (t->active) due.emplace_back(id, t);
  for (const auto& [id, slot] : due) {
    // Skip tickers that an earlier callback stopped or destroyed.
    if (!slot->active || !tickers.contains(id)) continue;
    slot->tick(now - slot->startUs);
  }
  rearm();
}

void FrameClock::rearm() {
  if (hasTickers()) {
    // Starting a running QTimer begins its interval again, so frequent calls would keep pushing
    // the tick back.
    if (!tickTimer.isActive()) tickTimer.start();
  } else {
    tickTimer.stop();
  }
  const std::int64_t due = nextDueUs();
  if (due == INT64_MAX) {
    wakeTimer.stop();
    return;
  }
  // Whole milliseconds, rounded up, so the timer never wakes before its time.
  const std::int64_t waitUs = std::max<std::int64_t>(0, due - nowUs());
  // A wait of 1500 us gives (1500 + 999) / 1000 = 2 ms. One too long for an int wakes early, finds
  // nothing due and is armed again.
  wakeTimer.start(int(std::min<std::int64_t>((waitUs + 999) / 1000, INT_MAX)));
}

void ManualFrameClock::advance(std::int64_t us) {
  const std::int64_t end = now + std::max<std::int64_t>(0, us);
  // From time 0 with timers due at 5000 and 12000, advance(10000) steps to 5000, fires the first,
  // then ends at 10000 and ticks once. Stepping to each due time lets a callback see its own time
  // in nowUs(), and a timer it sets within the span still fires.
  for (;;) {
    const std::int64_t due = nextDueUs();
    if (due > end) break;
    now = std::max(now, due);
    runDue(now);
  }
  now = end;
  runTickers(now);
}

void ManualFrameClock::advanceFrames(int count, std::int64_t us) {
  for (int i = 0; i < count; ++i) advance(us);
}

void ManualFrameClock::drawFrame() {
  // Runs listeners and callbacks with a raster time of 0, whether or not a frame was asked for.
  frameDone(0);
}

}  // namespace plumwick
