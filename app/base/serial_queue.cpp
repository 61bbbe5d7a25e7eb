/*
 * Runs queued jobs one at a time through a single pool task. enqueue appends a job and starts that
 * task only if none is running; the task then takes jobs from the front until the queue is empty.
 * One lock guards both the items and the running flag.
 */
#include "app/base/serial_queue.h"

#include <QPromise>
#include <QThreadPool>
#include <condition_variable>

namespace plumwick {

struct SerialQueue::State : std::enable_shared_from_this<SerialQueue::State> {
  struct Item {
    std::function<void()> job;
    std::shared_ptr<QPromise<void>> promise;
  };
  mutable std::mutex lock;
  std::condition_variable idle;
  std::deque<Item> items;
  bool running = false;

  // A loop, not a call per job: a long backlog must not grow the stack.
  void runNext() {
    for (;;) {
      Item item;
      {
        // The empty check and the clearing of running happen under the lock that enqueue takes to
        // push, so a new job is either found here or starts another loop.
        std::lock_guard g(lock);
        if (items.empty()) {
          running = false;
          idle.notify_all();
          return;
        }
        item = std::move(items.front());
        items.pop_front();
      }
      item.promise->start();
      try {
        item.job();
      } catch (...) {
        item.promise->setException(std::current_exception());
      }
      item.promise->finish();
    }
  }
};

SerialQueue::SerialQueue() : state(std::make_shared<State>()) {}
SerialQueue::~SerialQueue() = default;

QFuture<void> SerialQueue::enqueue(std::function<void()> job) {
  auto promise = std::make_shared<QPromise<void>>();
  auto future = promise->future();
  bool start = false;
  {
    std::lock_guard g(state->lock);
    state->items.push_back({std::move(job), promise});
    if (!state->running) state->running = start = true;
  }
  if (start) {
    auto s = state;  // the queue's state outlives its owner until the jobs ran
    QThreadPool::globalInstance()->start([s] { s->runNext(); });
  }
  return future;
}

// A queued job must not call this: running stays true until that job returns.
void SerialQueue::drain() {
  std::unique_lock g(state->lock);
  state->idle.wait(g, [this] { return !state->running; });
}

bool SerialQueue::busy() const {
  std::lock_guard g(state->lock);
  return state->running;
}

}  // namespace plumwick
