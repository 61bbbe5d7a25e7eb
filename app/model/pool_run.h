#pragma once
// Runs a job on the global thread pool and keeps the job's own exception
// type in the future (a plain QtConcurrent::run would wrap it).
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <type_traits>
#include <utility>

namespace plumwick {

template <class F>
auto poolRun(F job) -> QFuture<std::invoke_result_t<F>> {
  using T = std::invoke_result_t<F>;
  auto promise = std::make_shared<QPromise<T>>();
  QFuture<T> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, job = std::move(job)]() mutable {
    try {
      if constexpr (std::is_void_v<T>)
        job();
      else
        promise->addResult(job());
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}

}  // namespace plumwick
