#pragma once
// Observable values of the editor: each tells its listeners when it is set to
// a different value, so a screen part rebuilds only on what it shows.
#include <QObject>
#include <cstdint>
#include <utility>

namespace plumwick {

class Notifier : public QObject {
  Q_OBJECT
 signals:
  void changed();
};

template <class T>
class Observable : public Notifier {
 public:
  explicit Observable(T initial = T{}) : current(std::move(initial)) {}
  const T& value() const { return current; }
  void set(T next) {
    if (next == current) return;
    current = std::move(next);
    emit changed();
  }

 private:
  T current;
};

// A counter that is bumped to make its listeners look again.
class TickCounter : public Observable<std::int64_t> {
 public:
  void bump() { set(value() + 1); }
};

}  // namespace plumwick
