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
// and returns when all have ended. When jobs throw, the exception of the
// lowest index is passed on, and indexes above it may be left out.
inline void poolEach(std::size_t count, const std::function<void(std::size_t)>& job) {
  if (count == 0) return;
  struct Shared {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failedAt{SIZE_MAX};
    std::size_t ended = 0;
    std::size_t count = 0;
    std::mutex mutex;
    std::condition_variable allEnded;
    std::vector<std::exception_ptr> errors;
    const std::function<void(std::size_t)>* job = nullptr;
  };
  auto shared = std::make_shared<Shared>();
  shared->count = count;
  shared->errors.resize(count);
  shared->job = &job;
  // Claims and runs indexes until none is left. A late helper finds none
  // and never touches `job`, which may be gone by then.
  const auto work = [](Shared& s) {
    for (;;) {
      const std::size_t i = s.next.fetch_add(1);
      if (i >= s.count) return;
      if (i < s.failedAt.load()) {
        try {
          (*s.job)(i);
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
  };
  QThreadPool* pool = QThreadPool::globalInstance();
  const std::size_t helpers = std::min(count, std::size_t(std::max(1, pool->maxThreadCount()))) - 1;
  for (std::size_t h = 0; h < helpers; ++h) pool->start([shared, work] { work(*shared); });
  work(*shared);
  std::unique_lock lock(shared->mutex);
  shared->allEnded.wait(lock, [&] { return shared->ended == count; });
  for (const std::exception_ptr& e : shared->errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace plumwick
