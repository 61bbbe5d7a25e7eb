/*
 * Keeps the device state as one JSON object in memory and mirrors it to state.json. Readers look
 * values up in that object and throw on most values of the wrong type; writers change it and then
 * call save(), which posts one write for the whole event-loop turn. writePending() turns the
 * object into bytes on the calling thread and queues only those bytes, so the file job does not
 * touch the live object. No lock guards the object, so readers, writers and flush() belong on one
 * thread, the one that `turn` lives on.
 */
#include "app/base/device_state.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>
#include <cmath>
#include <limits>

#include "app/base/json_text.h"
#include "app/base/swap_file.h"

namespace plumwick {
namespace {

using Json = nlohmann::ordered_json;

std::string key(const QString& s) {
  return s.toStdString();
}

[[noreturn]] void wrongType(const char* what) {
  throw DeviceStateError(std::string("The device state holds a value of the wrong type at ") + what);
}

// The result points into `object` and is valid only until that object changes. Null covers both a
// missing name and a value that is not an object.
const Json* member(const Json& object, const std::string& name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// "note" of a tab entry when the entry is an object holding it as text.
std::optional<std::string> tabNote(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const Json* n = member(entry, "note");
  if (!n || !n->is_string()) return std::nullopt;
  return n->get<std::string>();
}

// The integer part of a stored number; a real beyond the 64-bit range is
// held at its end rather than converted (which is undefined).
std::int64_t wholeOf(const Json& v) {
  // Integers pass straight through; a real such as -2.7 is cut to -2, and 1e30 becomes the largest
  // 64-bit value.
  if (!v.is_number_float()) return v.get<std::int64_t>();
  const double d = std::trunc(v.get<double>());
  // Written as a negated comparison so that NaN, for which every ordering test is false, also ends
  // here and gives the minimum.
  if (!(d >= -9223372036854775808.0)) return std::numeric_limits<std::int64_t>::min();
  if (d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  return std::int64_t(d);
}

// An entry without a numeric "used" counts as 0, so useTab() drops it before entries with a
// positive stamp.
std::int64_t usedOf(const Json& entry) {
  const Json* u = member(entry, "used");
  return u && u->is_number() ? wholeOf(*u) : 0;
}

// Whether the value can be written to the file; one that cannot would make
// every later save of the whole map fail.
bool savable(const Json& value) {
  try {
    jsonBytes(value);
    return true;
  } catch (const JsonError&) {
    return false;
  }
}

}  // namespace

DeviceState::DeviceState(QString file, Json data)
    : path(std::move(file)),
      data(std::move(data)),
      chain(std::make_unique<SerialQueue>()),
      turn(std::make_unique<QObject>()) {
  // The unit is microseconds but the steps are whole milliseconds, so two tabs used within one
  // millisecond can carry equal stamps.
  clock = [] { return QDateTime::currentMSecsSinceEpoch() * 1000; };
}

std::shared_ptr<DeviceState> DeviceState::loadNow(const QString& folder) {
  const QString file = folder + "/state.json";
  Json data = Json::object();
  QFile f(file);
  if (f.exists() && f.open(QIODevice::ReadOnly)) {
    try {
      Json parsed = parseJson(f.readAll());
      // Valid JSON that is not an object, such as an array, also leaves the state empty, because
      // the writers store by key.
      if (parsed.is_object()) data = std::move(parsed);
    } catch (const JsonError&) {
      // A corrupt file reads as empty; the next write replaces it.
    }
  }
  return std::shared_ptr<DeviceState>(new DeviceState(file, std::move(data)));
}

QFuture<std::shared_ptr<DeviceState>> DeviceState::load(const QString& folder) {
  // Taken before the job starts, since inside it currentThread() would be the pool thread. This
  // thread needs a running event loop for posted writes to happen without flush().
  QThread* user = QThread::currentThread();
  return QtConcurrent::run([folder, user] {
    auto state = loadNow(folder);
    // Made on a pool thread, whose posted events never run: the writes of a
    // turn are posted to the thread that asked for the state.
    state->turn->moveToThread(user);
    return state;
  });
}

std::optional<QString> DeviceState::last() const {
  const Json* v = member(data, "last");
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongType("last");
  return QString::fromStdString(v->get<std::string>());
}

QString DeviceState::space() const {
  const Json* v = member(data, "space");
  if (!v) return {};
  if (!v->is_string()) wrongType("space");
  return QString::fromStdString(v->get<std::string>());
}

std::vector<NoteTabEntry> DeviceState::tabs() const {
  std::vector<NoteTabEntry> out;
  const Json* list = member(data, "tabs");
  if (!list) return out;
  if (!list->is_array()) wrongType("tabs");
  for (const auto& entry : *list) {
    // Entries without a text "note" are skipped, whereas a colour that is not a number throws and
    // a missing one stays 0.
    const auto note = tabNote(entry);
    if (!note) continue;
    NoteTabEntry tab;
    tab.note = QString::fromStdString(*note);
    if (const Json* c = member(entry, "colour")) {
      if (!c->is_number()) wrongType("tabs.colour");
      tab.colour = std::uint32_t(wholeOf(*c));
    }
    out.push_back(tab);
  }
  return out;
}

std::optional<NoteView> DeviceState::view(const QString& note) const {
  const Json* views = member(data, "views");
  if (!views) return std::nullopt;
  if (!views->is_object()) wrongType("views");
  const Json* entry = member(*views, key(note));
  if (!entry || !entry->is_object()) return std::nullopt;
  const Json* y = member(*entry, "y");
  const Json* zoom = member(*entry, "zoom");
  // A view that exists as an object must hold both numbers; only a missing or non-object entry
  // counts as "no view stored".
  if (!y || !zoom || !y->is_number() || !zoom->is_number()) wrongType("views");
  return NoteView{y->get<double>(), zoom->get<double>()};
}

std::optional<Json> DeviceState::penStyle() const {
  const Json* v = member(data, "pen");
  if (!v) return std::nullopt;
  if (!v->is_object()) wrongType("pen");
  return *v;
}

std::optional<std::vector<std::uint32_t>> DeviceState::pins(const QString& toolKey) const {
  const Json* all = member(data, "pins");
  if (!all) return std::nullopt;
  if (!all->is_object()) wrongType("pins");
  const Json* list = member(*all, key(toolKey));
  if (!list) return std::nullopt;
  if (!list->is_array()) wrongType("pins");
  std::vector<std::uint32_t> out;
  for (const auto& c : *list) {
    // Stricter than the tab colours: a real such as 5.0 throws here.
    if (!c.is_number_integer()) wrongType("pins");
    out.push_back(std::uint32_t(c.get<std::int64_t>()));
  }
  return out;
}

std::int64_t DeviceState::counter(const QString& name) const {
  const Json* v = member(data, key(name));
  if (!v) return 0;
  if (!v->is_number()) wrongType("counter");
  return wholeOf(*v);
}

QFuture<void> DeviceState::setLast(const std::optional<QString>& note) {
  if (note)
    data["last"] = key(*note);
  else
    data.erase("last");
  return save();
}

QFuture<void> DeviceState::setSpace(const QString& space) {
  data["space"] = key(space);
  return save();
}

// A note that already has a tab keeps its place and any further keys of its entry; only colour and
// time change, and later duplicates of it are dropped. A new note goes to the end. Entries that
// are not objects are lost on the way. With tabs A, B, C, using B leaves A, C in `others` and puts
// B back at index 1.
QFuture<void> DeviceState::useTab(const QString& note, std::uint32_t colour) {
  const std::string n = key(note);
  Json old = Json::array();
  if (const Json* t = member(data, "tabs"); t && t->is_array()) old = *t;
  Json others = Json::array();
  std::optional<std::size_t> firstMine;
  Json mine;
  for (std::size_t i = 0; i < old.size(); ++i) {
    const auto tn = tabNote(old[i]);
    if (old[i].is_object() && tn == n) {
      if (!firstMine) {
        firstMine = i;
        mine = old[i];
      }
    } else if (old[i].is_object()) {
      others.push_back(old[i]);
    }
  }
  const std::int64_t now = clock();
  if (firstMine) {
    // firstMine counts positions in the old list, and `others` may be shorter because entries were
    // dropped, so the index is held at its end. For [5, 7, A], A is found at 2 but goes in at 0.
    const std::size_t at = std::min(*firstMine, others.size());
    // Stored as a 64-bit integer so that even the largest 32-bit colour stays positive and reads
    // back unchanged.
    mine["colour"] = std::int64_t(colour);
    mine["used"] = now;
    others.insert(others.begin() + std::ptrdiff_t(at), mine);
  } else {
    others.push_back(Json{{"note", n}, {"colour", std::int64_t(colour)}, {"used", now}});
  }
  // Removes the least recently used entry until maxTabs remain, which also trims a longer list
  // that came from the file. The strict comparison drops the leftmost of equal stamps.
  while (others.size() > std::size_t(maxTabs)) {
    std::size_t oldest = 0;
    for (std::size_t i = 1; i < others.size(); ++i)
      if (usedOf(others[i]) < usedOf(others[oldest])) oldest = i;
    others.erase(others.begin() + std::ptrdiff_t(oldest));
  }
  data["tabs"] = std::move(others);
  return save();
}

QFuture<void> DeviceState::closeTab(const QString& note) {
  // contains() is asked first because operator[] would add a missing "tabs" as null.
  if (Json* t = data.contains("tabs") ? &data["tabs"] : nullptr; t && t->is_array()) {
    Json kept = Json::array();
    for (const auto& e : *t)
      if (!(e.is_object() && tabNote(e) == key(note))) kept.push_back(e);
    *t = std::move(kept);
  }
  return save();
}

QFuture<void> DeviceState::setView(const QString& note, double y, double zoom) {
  if (!std::isfinite(y) || !std::isfinite(zoom)) return save();  // the last good view stays
  // A "views" value of another type is replaced by an empty object, since indexing it by name
  // would throw.
  if (!data.contains("views") || !data["views"].is_object()) data["views"] = Json::object();
  data["views"][key(note)] = Json{{"y", y}, {"zoom", zoom}};
  return save();
}

QFuture<void> DeviceState::setPins(const QString& toolKey, const std::vector<std::uint32_t>& colours) {
  if (!data.contains("pins") || !data["pins"].is_object()) data["pins"] = Json::object();
  Json list = Json::array();
  for (auto c : colours) list.push_back(std::int64_t(c));
  data["pins"][key(toolKey)] = std::move(list);
  return save();
}

QFuture<void> DeviceState::setPenStyle(const Json& map) {
  if (savable(map)) data["pen"] = map;
  return save();
}

// Counters sit at the top level beside "last", "tabs" and the others, so a counter's name must
// differ from those keys.
QFuture<void> DeviceState::setCounter(const QString& name, std::int64_t value) {
  data[key(name)] = value;
  return save();
}

// Matches whole names only, in the views, the last note and the tabs. A view already stored under
// `to` is replaced.
QFuture<void> DeviceState::moved(const QString& from, const QString& to) {
  const std::string f = key(from), t = key(to);
  if (data.contains("views") && data["views"].is_object() && data["views"].contains(f)) {
    // Copied out before the erase: the ordered object keeps its members in a vector, so erasing
    // and adding shift them and a reference would not stay valid.
    Json v = data["views"][f];
    data["views"].erase(f);
    data["views"][t] = std::move(v);
  }
  if (const Json* l = member(data, "last"); l && l->is_string() && l->get<std::string>() == f) data["last"] = t;
  if (data.contains("tabs") && data["tabs"].is_array())
    for (auto& e : data["tabs"])
      if (tabNote(e) == f) e["note"] = t;
  return save();
}

// The first setter of a turn makes the promise and posts the write; later ones return futures of
// the same promise, so three setters give three futures that finish with one write.
QFuture<void> DeviceState::save() {
  if (!pending) {
    pending = std::make_shared<QPromise<void>>();
    pending->start();
    // With `turn` as context the call runs on that object's thread and is dropped once the object
    // is destroyed, so the lambda cannot use a dead `this`.
    QTimer::singleShot(0, turn.get(), [this] { writePending(); });
  }
  return pending->future();
}

void DeviceState::writePending() {
  // After an early flush() the posted call still arrives and finds nothing to do.
  if (!pending) return;
  // Detached before the bytes are made, so that a later setter starts a new promise and write
  // instead of joining one whose content is already fixed.
  auto done = std::move(pending);
  pending.reset();
  QByteArray bytes;
  try {
    bytes = jsonBytes(data);
  } catch (const std::exception&) {
    done->finish();  // failed writes are swallowed
    return;
  }
  const QString target = path;
  // Captures copies and not `this`, so the job relies on no member of the state.
  chain->enqueue([target, bytes, done] {
    try {
      SwapFile::writeWhole(target, bytes);
    } catch (const std::exception&) {
      // The in-memory state stays authoritative; the next save writes it all.
    }
    // Reached after a failed write too, so a finished future does not prove that the data is on
    // disk.
    done->finish();
  });
}

void DeviceState::flush() {
  writePending();
  chain->drain();
}

// Runs while all members still exist; once `turn` is gone the posted write would be dropped and
// its futures would not finish normally.
DeviceState::~DeviceState() {
  flush();
}

}  // namespace plumwick
