#pragma once
// The launcher's long operations (the boot, opening a note and waiting for it
// to close, the write-back after it) are chains of file work with a check
// after every step. Written as C++ coroutines they read in the order they
// run: a function that returns QFuture<T> and uses co_await becomes one, and
// `co_await future` resumes on a later turn of the UI loop, whatever thread
// finished the future, with its result or its exception.
//
// The trap: a coroutine of an object that is destroyed while it waits must
// never touch the object again. Awaiting through `guard(owner, future)`
// throws Gone on resumption once the owner is gone, so every step after an
// await is skipped and the frame is freed.
#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <coroutine>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "app/base/frame_clock.h"

namespace plumwick {

// The owner of a waiting coroutine went away.
class Gone : public std::exception {
 public:
  const char* what() const noexcept override { return "gone"; }
};

// A future that ended cancelled, without a result.
class Cancelled : public std::runtime_error {
 public:
  Cancelled() : std::runtime_error("The work was stopped") {}
};

namespace detail {

template <class T>
struct FutureAwaiter {
  QFuture<T> future;
  QPointer<const QObject> owner;
  bool guarded = false;

  // Always resumed from the event loop, never inside the caller's own step.
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    // The watcher also reports a cancelled future, which then() would never run.
    auto* watcher = new QFutureWatcher<T>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, h] {
      watcher->deleteLater();
      h.resume();
    });
    watcher->setFuture(future);
  }
  T await_resume() {
    if (guarded && !owner) throw Gone();
    future.waitForFinished();  // rethrows the work's exception
    if constexpr (std::is_void_v<T>) {
      if (future.isCanceled()) throw Cancelled();
    } else {
      if (future.resultCount() == 0) throw Cancelled();
      return future.result();
    }
  }
};

template <class T>
struct FuturePromiseBase {
  QPromise<T> promise;
  QFuture<T> get_return_object() {
    promise.start();
    return promise.future();
  }
  // Runs at once, up to its first wait, like a plain call.
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() {
    promise.setException(std::current_exception());
    promise.finish();
  }
};

template <class T>
struct FuturePromise : FuturePromiseBase<T> {
  void return_value(T value) {
    this->promise.addResult(std::move(value));
    this->promise.finish();
  }
};

template <>
struct FuturePromise<void> : FuturePromiseBase<void> {
  void return_void() { promise.finish(); }
};

}  // namespace detail

// Only a named future can be awaited: g++ 12 destroys the temporaries of an
// awaited expression twice (a lambda's captures, a call's arguments), so
// the future is made in a statement of its own and then awaited.
template <class T>
detail::FutureAwaiter<T> operator co_await(const QFuture<T>& future) {
  return {future, nullptr, false};
}
template <class T>
detail::FutureAwaiter<T> operator co_await(QFuture<T>&& future) = delete;

// Awaits the future; throws Gone on resumption when `owner` was destroyed.
template <class T>
detail::FutureAwaiter<T> guard(const QObject* owner, const QFuture<T>& future) {
  return {future, owner, true};
}
template <class T>
detail::FutureAwaiter<T> guard(const QObject* owner, QFuture<T>&& future) = delete;

// A finished future holding the value.
template <class T>
QFuture<T> readyFuture(T value) {
  QPromise<T> p;
  p.start();
  p.addResult(std::move(value));
  p.finish();
  return p.future();
}

// Finishes `us` microseconds from now on the clock (tests step a manual one).
QFuture<void> waitUs(FrameClock& clock, std::int64_t us);
// True when `work` finishes (in any way) within `us`, false when the time
// ran out first.
QFuture<bool> within(FrameClock& clock, QFuture<void> work, std::int64_t us);

}  // namespace plumwick

template <class T, class... Args>
struct std::coroutine_traits<QFuture<T>, Args...> {
  using promise_type = plumwick::detail::FuturePromise<T>;
};
