#pragma once
// Running one job per index on the calling thread and on idle threads of the
// global pool. The caller works through the indexes too and never waits for
// a helper that has not started: the export itself runs on the pool, and a
// plain wait on more pool jobs could wait for ever on a full pool.
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace plumwick {

// Calls job(i) for every i below count, in any order and on several threads,
// from the moment it is made; finish() works along and waits for the rest.
// When jobs throw, the exception of the lowest index is passed on, and
// indexes above it may be left out. Going without finish() waits as well
// and drops the exception.
class PoolBatch {
 public:
  PoolBatch(std::size_t count, std::function<void(std::size_t)> job) : shared(std::make_shared<Shared>()) {
    shared->count = count;
    shared->errors.resize(count);
    shared->job = std::move(job);
    if (count == 0) return;
    QThreadPool* pool = QThreadPool::globalInstance();
    const std::size_t helpers = std::min(count, std::size_t(std::max(1, pool->maxThreadCount())));
    for (std::size_t h = 0; h < helpers; ++h) pool->start([s = shared] { work(*s); });
  }
  ~PoolBatch() {
    try {
      finish();
    } catch (...) {
    }
  }
  PoolBatch(const PoolBatch&) = delete;
  PoolBatch& operator=(const PoolBatch&) = delete;

  void finish() {
    if (finished) return;
    finished = true;
    work(*shared);
    std::unique_lock lock(shared->mutex);
    shared->allEnded.wait(lock, [&] { return shared->ended == shared->count; });
    for (const std::exception_ptr& e : shared->errors)
      if (e) std::rethrow_exception(e);
  }

 private:
  struct Shared {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failedAt{SIZE_MAX};
    std::size_t ended = 0;
    std::size_t count = 0;
    std::mutex mutex;
    std::condition_variable allEnded;
    std::vector<std::exception_ptr> errors;
    std::function<void(std::size_t)> job;
  };

  // Claims and runs indexes until none is left. A late helper finds none
  // and never calls the job, whose captures may be gone by then.
  static void work(Shared& s) {
    for (;;) {
      const std::size_t i = s.next.fetch_add(1);
      if (i >= s.count) return;
      if (i < s.failedAt.load()) {
        try {
          s.job(i);
        } catch (...) {
          s.errors[i] = std::current_exception();
          std::size_t seen = s.failedAt.load();
          while (i < seen && !s.failedAt.compare_exchange_weak(seen, i)) {
          }
        }
      }
      const std::lock_guard lock(s.mutex);
      if (++s.ended == s.count) s.allEnded.notify_all();
    }
  }

  std::shared_ptr<Shared> shared;
  bool finished = false;
};

// PoolBatch made and finished at once: the caller works along from the start.
inline void poolEach(std::size_t count, std::function<void(std::size_t)> job) {
  if (count == 0) return;
  PoolBatch batch(count, std::move(job));
  batch.finish();
}

}  // namespace plumwick
