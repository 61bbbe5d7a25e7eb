#pragma once
// The per-device state file state.json: last note, tabs, views, pen style,
// colour pins, current space and counters. Unknown keys survive a write.
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/base/serial_queue.h"

namespace plumwick {

// A stored value of the wrong JSON type where a reader expects another.
class DeviceStateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct NoteTabEntry {
  std::uint32_t colour = 0;
  QString note;
  friend bool operator==(const NoteTabEntry&, const NoteTabEntry&) = default;
};

struct NoteView {
  double y = 0;
  double zoom = 1;
};

class DeviceState {
 public:
  static constexpr int maxTabs = 6;

  // Reads folder/state.json; a missing, unreadable or corrupt file gives an
  // empty state. Runs the read on the thread pool.
  static QFuture<std::shared_ptr<DeviceState>> load(const QString& folder);
  static std::shared_ptr<DeviceState> loadNow(const QString& folder);

  std::optional<QString> last() const;
  QString space() const;
  std::vector<NoteTabEntry> tabs() const;
  std::optional<NoteView> view(const QString& note) const;
  std::optional<nlohmann::ordered_json> penStyle() const;
  std::optional<std::vector<std::uint32_t>> pins(const QString& toolKey) const;
  std::int64_t counter(const QString& name) const;

  // Writers change the map at once and return the save, which never fails.
  // The setters of one event-loop turn share one write of the whole file, so
  // a burst of them costs one fsync; flush() or the destructor writes what is
  // still pending. A view or pen style holding a number that is not finite is
  // not taken: the file could not hold it, and every later save would fail.
  QFuture<void> setLast(const std::optional<QString>& note);
  QFuture<void> setSpace(const QString& space);
  QFuture<void> useTab(const QString& note, std::uint32_t colour);
  QFuture<void> closeTab(const QString& note);
  QFuture<void> setView(const QString& note, double y, double zoom);
  QFuture<void> setPins(const QString& toolKey, const std::vector<std::uint32_t>& colours);
  QFuture<void> setPenStyle(const nlohmann::ordered_json& map);
  QFuture<void> setCounter(const QString& name, std::int64_t value);
  QFuture<void> moved(const QString& from, const QString& to);

  const QString& file() const { return path; }
  const nlohmann::ordered_json& json() const { return data; }
  // Writes what is pending now and blocks until every write has run.
  void flush();
  ~DeviceState();
  void setClockForTest(std::function<std::int64_t()> microsSinceEpoch) { clock = std::move(microsSinceEpoch); }

 private:
  DeviceState(QString file, nlohmann::ordered_json data);
  QFuture<void> save();
  void writePending();

  QString path;
  nlohmann::ordered_json data;
  std::function<std::int64_t()> clock;
  std::unique_ptr<SerialQueue> chain;
  // The write of this turn, while it waits for the turn to end.
  std::shared_ptr<QPromise<void>> pending;
  std::unique_ptr<QObject> turn;  // cancels the posted write when the state goes
};

}  // namespace plumwick
