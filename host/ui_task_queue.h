#pragma once
// The one way for another thread to run work on the UI thread: a locked
// first-in first-out queue, drained after a posted event.
#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace plumwick::host {

using UiTask = std::function<void()>;

class UiTaskQueue {
 public:
  // Made on the UI thread; its wake-ups are delivered there.
  UiTaskQueue();
  ~UiTaskQueue();
  UiTaskQueue(const UiTaskQueue&) = delete;
  UiTaskQueue& operator=(const UiTaskQueue&) = delete;

  // Any thread: queues the task and wakes the UI thread.
  void post(UiTask task);
  // UI thread: runs queued tasks in order, also those queued meanwhile. The
  // lock is never held while a task runs, so a task may queue more.
  void drain();
  // UI thread: no more wake-ups; tasks still queued are dropped unrun.
  void close();
  std::size_t pending() const;

 private:
  class Waker;
  mutable std::mutex lock;
  std::deque<UiTask> tasks;
  Waker* waker = nullptr;  // guarded by lock
};

}  // namespace plumwick::host
