/*
 * Passes work from other threads to the thread that made the queue. post stores a task under the
 * lock and posts an event to the waker, and the event loop then delivers that event and drain runs
 * what is queued. close takes the tasks and the waker out together under the lock, after which no
 * event is posted.
 */
#include "host/ui_task_queue.h"

#include <QCoreApplication>
#include <QEvent>

namespace plumwick::host {

namespace {
const QEvent::Type wakeEvent = QEvent::Type(QEvent::registerEventType(QEvent::User + 0x51));
}

class UiTaskQueue::Waker : public QObject {
 public:
  explicit Waker(UiTaskQueue& queue) : queue(queue) {}
  bool event(QEvent* e) override {
    if (e->type() != wakeEvent) return QObject::event(e);
    queue.drain();
    return true;
  }

 private:
  UiTaskQueue& queue;
};

UiTaskQueue::UiTaskQueue() : waker(new Waker(*this)) {}

UiTaskQueue::~UiTaskQueue() {
  close();
}

void UiTaskQueue::post(UiTask task) {
  const std::lock_guard guard(lock);
  tasks.push_back(std::move(task));
  // Posting under the lock keeps close from deleting the waker between the test and the post.
  if (waker) QCoreApplication::postEvent(waker, new QEvent(wakeEvent));
}

void UiTaskQueue::drain() {
  std::unique_lock guard(lock);
  // One drain may serve several posts; the events left over then find the queue empty.
  while (!tasks.empty()) {
    UiTask task = std::move(tasks.front());
    tasks.pop_front();
    guard.unlock();
    if (task) task();
    task = nullptr;  // its captures go before the lock is taken again
    guard.lock();
  }
}

void UiTaskQueue::close() {
  // Declared outside the locked block so that the captures of dropped tasks are destroyed after
  // the lock is released.
  std::deque<UiTask> dropped;
  Waker* gone = nullptr;
  {
    const std::lock_guard guard(lock);
    dropped.swap(tasks);
    gone = waker;
    waker = nullptr;
  }
  delete gone;
}

std::size_t UiTaskQueue::pending() const {
  const std::lock_guard guard(lock);
  return tasks.size();
}

}  // namespace plumwick::host
