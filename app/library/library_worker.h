#pragma once
// The one ordered worker of the home side's file work: library reads and
// changes, the note store, the card cache and the inbox run here one after
// another, in the order they were asked for, off the UI thread. The PDF
// engine keeps its own worker. Futures finish on this worker: continue with
// then(context, ...) to come back to the UI thread, and never block the UI
// thread on one (packing a note may wait for formula pictures drawn there).
#include <QFuture>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "app/base/serial_queue.h"

namespace plumwick {

class LibraryWorker {
 public:
  LibraryWorker() : marks(std::make_shared<Marks>()) {}
  LibraryWorker(const LibraryWorker&) = delete;
  LibraryWorker& operator=(const LibraryWorker&) = delete;

  // Runs the job after every job queued before it; its exception reaches the
  // future with its own type.
  template <class F>
  auto run(F job) -> QFuture<std::invoke_result_t<F>> {
    return run(QStringList(), std::move(job));
  }

  // The same; each key counts as busy from now until the job has run, so a
  // periodic caller can leave alone what is still being worked on.
  template <class F>
  auto run(const QStringList& keys, F job) -> QFuture<std::invoke_result_t<F>> {
    using T = std::invoke_result_t<F>;
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    marks->add(keys);
    queue.enqueue([promise, keys, m = marks, job = std::move(job)]() mutable {
      try {
        if constexpr (std::is_void_v<T>)
          job();
        else
          promise->addResult(job());
      } catch (...) {
        promise->setException(std::current_exception());
      }
      // Not busy any more once the caller hears of the result.
      m->remove(keys);
      promise->finish();
    });
    return future;
  }

  bool busy(const QString& key) const { return marks->busy(key); }
  // Blocks until every queued job has run (shutdown and tests; never on the
  // UI thread while a job may need it).
  void drain() { queue.drain(); }

 private:
  struct Marks {
    mutable std::mutex lock;
    std::map<QString, int> counts;
    void add(const QStringList& keys);
    void remove(const QStringList& keys);
    bool busy(const QString& key) const;
  };
  std::shared_ptr<Marks> marks;
  SerialQueue queue;
};

}  // namespace plumwick
