#pragma once
// Completing a promise from a job, and running a job on the global thread
// pool, so that the future keeps the job's own exception type (a plain
// QtConcurrent::run would wrap it).
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <type_traits>
#include <utility>

namespace plumwick {

// Runs the job and finishes the promise with its result or its exception.
template <class T, class F>
void fulfil(QPromise<T>& promise, F& job) {
  try {
    if constexpr (std::is_void_v<T>)
      job();
    else
      promise.addResult(job());
  } catch (...) {
    promise.setException(std::current_exception());
  }
  promise.finish();
}

template <class F>
auto poolRun(F job) -> QFuture<std::invoke_result_t<F>> {
  using T = std::invoke_result_t<F>;
  auto promise = std::make_shared<QPromise<T>>();
  QFuture<T> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, job = std::move(job)]() mutable { fulfil(*promise, job); });
  return future;
}

}  // namespace plumwick
