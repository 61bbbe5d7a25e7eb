/*
 * Turns clock timers into futures: waitUs finishes when its timer fires, and within races a timer
 * against the work.
 */
#include "app/home/future_await.h"

namespace plumwick {

QFuture<void> waitUs(FrameClock& clock, std::int64_t us) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  // Deleted by its own firing: the clock runs a copy of the callback.
  auto* timer = new ClockTimer(clock);
  timer->start(us, [promise, timer] {
    promise->finish();
    delete timer;
  });
  return promise->future();
}

QFuture<bool> within(FrameClock& clock, QFuture<void> work, std::int64_t us) {
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  auto answer = [promise](bool inTime) {
    // The first answer wins. Running out of time does not cancel the work: its watcher stays until
    // the work ends, and that later answer is dropped here.
    if (promise->future().isFinished()) return;
    promise->addResult(inTime);
    promise->finish();
  };
  auto* timer = new ClockTimer(clock);
  auto* watcher = new QFutureWatcher<void>();
  QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [answer, watcher] {
    watcher->deleteLater();
    answer(true);
  });
  timer->start(us, [answer, timer] {
    answer(false);
    delete timer;
  });
  // Set after connecting, so that the finish of work already done is not missed.
  watcher->setFuture(work);
  return promise->future();
}

}  // namespace plumwick
