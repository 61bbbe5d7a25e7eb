#pragma once
// Runs jobs on the thread pool one after another, in the order queued. A
// failed job fails only its own future; the next job still runs.
#include <QFuture>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace plumwick {

class SerialQueue {
 public:
  SerialQueue();
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  QFuture<void> enqueue(std::function<void()> job);
  // Blocks until every queued job has run (for shutdown and tests).
  void drain();
  bool busy() const;

 private:
  struct State;
  std::shared_ptr<State> state;
};

}  // namespace plumwick
