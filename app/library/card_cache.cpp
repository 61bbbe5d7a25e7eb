/*
 * Keeps a JSON file of PDF facts as a map in memory: the constructor loads it, lookup answers from
 * the map alone, and noteNow changes one entry and then writes the whole map back. note runs
 * noteNow through the worker, so the map is used under the lock there and in lookup. Storing and
 * looking up share one key function, so a PDF given by a relative path and by its absolute path
 * meets the same entry.
 */
#include "app/library/card_cache.h"

#include <QDir>
#include <algorithm>
#include <vector>

#include "app/base/json_text.h"
#include "app/library/library_disk.h"

namespace plumwick {

using Json = nlohmann::ordered_json;

namespace {

std::unordered_map<std::string, Json> readCache(FileOps& ops, const QString& file) {
  std::unordered_map<std::string, Json> out;
  try {
    if (!LibraryDisk::isFile(file)) return out;
    Json json = parseJson(ops.readWhole(file));
    if (!json.is_object()) return out;
    for (auto it = json.begin(); it != json.end(); ++it) out[it.key()] = it.value();
  } catch (...) {
    // An error halfway drops the entries already copied, so the result is the whole file or
    // nothing.
    out.clear();
  }
  return out;
}

// The compact JSON object of every entry, by key. Built by hand: an ordered
// object looks its keys up one by one, which is slow for a few thousand.
QByteArray wholeText(const std::unordered_map<std::string, Json>& map) {
  // Pointers avoid copying the entries, and sorting by key gives the same text for the same
  // content, whatever order the hash map walks in.
  std::vector<const std::pair<const std::string, Json>*> sorted;
  sorted.reserve(map.size());
  for (const auto& e : map) sorted.push_back(&e);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
  std::string out = "{";
  for (const auto* e : sorted) {
    if (out.size() > 1) out += ',';
    // dump quotes and escapes the key, so a path with a quote mark in it stays valid JSON.
    out += Json(e->first).dump() + ':' + jsonBytes(e->second).toStdString();
  }
  out += '}';
  return QByteArray::fromStdString(out);
}

}  // namespace

// Members initialise in the order the class declares them, so path and ops must stay declared
// before map, which readCache fills from them.
NoteCards::NoteCards(QString file, LibraryWorker& worker, FileOps& ops)
    : path(std::move(file)), worker(worker), ops(ops), map(readCache(ops, path)) {}

QString NoteCards::fileIn(const QString& stateFolder) {
  return LibraryDisk::join(stateFolder, "cards.json");
}

QString NoteCards::key(const QString& pdf) {
  return QDir::cleanPath(samePath(QDir::isAbsolutePath(pdf) ? pdf : QDir::current().absoluteFilePath(pdf)));
}

std::optional<CardFacts> NoteCards::lookup(const QString& pdf, const FileStatus& status) const {
  const std::string k = key(pdf).toStdString();
  std::lock_guard g(lock);
  const auto it = map.find(k);
  // An entry is [size, modifiedUs, pages, snippet or null]; another shape counts as not
  // remembered.
  if (it == map.end() || !it->second.is_array() || it->second.size() != 4) return std::nullopt;
  const Json& e = it->second;
  // Integers only: a real number never equals a size or a time.
  if (!e[0].is_number_integer() || !e[1].is_number_integer() || !e[2].is_number_integer()) return std::nullopt;
  if (e[0].get<std::int64_t>() != status.size || e[1].get<std::int64_t>() != status.modifiedUs) return std::nullopt;
  if (!e[3].is_null() && !e[3].is_string()) return std::nullopt;
  const auto pages = e[2].get<std::int64_t>();
  if (pages < 0 || pages > INT32_MAX) return std::nullopt;
  CardFacts facts{int(pages), std::nullopt};
  if (e[3].is_string()) facts.snippet = QString::fromStdString(e[3].get<std::string>());
  return facts;
}

CardLookup NoteCards::lookupFunction() const {
  return [this](const QString& pdf, const FileStatus& status) { return lookup(pdf, status); };
}

void NoteCards::noteNow(const QString& pdf, const CardFacts& facts) {
  QByteArray bytes;
  try {
    const auto st = LibraryDisk::statusOf(pdf);
    if (st.kind != LibraryDisk::Kind::file) return;  // gone meanwhile: nothing to remember it by
    Json entry = Json::array({st.size, st.modifiedUs, facts.pages, nullptr});
    if (facts.snippet) entry[3] = facts.snippet->toStdString();
    // The text is built under the lock, so it shows one state of the map; the lock ends with this
    // block, and lookups need not wait for the disk.
    std::lock_guard g(lock);
    map[key(pdf).toStdString()] = std::move(entry);
    bytes = wholeText(map);
  } catch (const FileSystemError&) {
    return;
  }
  try {
    ops.makePath(LibraryDisk::parentOf(path));
    SwapFile::replaceFile(path, bytes, ops);
  } catch (const FileSystemError&) {
    // The entry answers from memory; the next note writes it again.
  }
}

QFuture<void> NoteCards::note(const QString& pdf, const CardFacts& facts) {
  return worker.run([this, pdf, facts] { noteNow(pdf, facts); });
}

}  // namespace plumwick
