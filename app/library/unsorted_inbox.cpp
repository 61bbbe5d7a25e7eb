/*
 * Keeps track of notes made from PDFs opened from outside, from the moment they are marked until
 * they are filed, deleted or left alone. Marking stores a fingerprint of the fresh note in a small
 * JSON record inside the note's folder; comparing it with a newly computed one later tells whether
 * the pupil has written anything. Choosing a folder only adds that choice to the record, and
 * settling acts on it by moving the note, or removes a note that is still untouched. No state is
 * held in memory between calls, so the record on disk is what links these steps. A note must
 * therefore have its content in place before it is marked.
 */
#include "app/library/unsorted_inbox.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <functional>

#include "app/base/json_text.h"
#include "app/library/digest.h"
#include "app/library/library_disk.h"
#include "app/model/manifest.h"
#include "app/model/note_paths.h"

namespace plumwick {

using Json = nlohmann::ordered_json;
using LibraryDisk::join;
using LibraryDisk::Kind;

namespace {

const QString recordName = QStringLiteral("opened.json");
// Also the order in which inkLine writes the lists, so reordering or extending this array changes
// the fingerprint of inked notes and makes untouched ones look written in.
const char* const inkLists[] = {"strokes", "texts", "highlights", "cuts", "pictures"};

// Stateless makes a sequence cut off at the end of the bytes an error too, instead of being held
// back for a next call.
std::optional<QString> utf8(const QByteArray& bytes) {
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decode(bytes);
  if (decode.hasError()) return std::nullopt;
  return text;
}

// A file whose text is not UTF-8 still counts by its bytes.
QString unreadable(const QString& name, const QByteArray& bytes) {
  return name + " ? " + sha256Hex(bytes);
}

Json memberOr(const Json& object, const char* key, const Json& fallback) {
  const auto it = object.find(key);
  return it == object.end() ? fallback : *it;
}

// Only the title and four members of each page count, so other manifest changes leave the
// fingerprint alone. Missing members become null to keep positions fixed: a page with just id "a"
// and index 2 gives ["a",null,null,2]. The order of the pages counts.
QString manifestLine(const QByteArray& bytes) {
  Json json;
  try {
    json = parseJson(bytes);
  } catch (const JsonError&) {
    return "manifest ?";
  }
  if (!json.is_object()) return "manifest ?";
  Json line = Json::array({memberOr(json, "title", nullptr)});
  const auto pages = json.find("pages");
  if (pages != json.end() && pages->is_array())
    for (const Json& entry : *pages) {
      Json e = Json::array();
      for (const char* key : {"id", "kind", "src", "index"})
        e.push_back(entry.is_object() ? memberOr(entry, key, nullptr) : Json());
      line.push_back(std::move(e));
    }
  return QString::fromStdString(line.dump());
}

// Gives no line when no list holds anything, so an ink file with only empty lists counts the same
// as no ink file. Once one list has an item, all five values go in by position, and the same
// stroke under "strokes" or under "cuts" gives different lines.
std::optional<QString> inkLine(const QString& name, const QByteArray& bytes) {
  Json json;
  try {
    json = parseJson(bytes);
  } catch (const JsonError&) {
    return name + " ?";
  }
  if (!json.is_object()) return name + " ?";
  Json values = Json::array();
  bool any = false;
  for (const char* key : inkLists) {
    // A list left out of the file reads as an empty one, so both ways of saving "nothing" give the
    // same line.
    Json v = memberOr(json, key, Json::array());
    if (v.is_array() && !v.empty()) any = true;
    values.push_back(std::move(v));
  }
  if (!any) return std::nullopt;
  return name + u' ' + QString::fromStdString(values.dump());
}

// Ink markers and outer white space are not writing: a page holding just "<!-- ink: a -->" and a
// line break gives no line, as if the file were absent.
std::optional<QString> textLine(const QString& name, const QByteArray& bytes) {
  static const QRegularExpression marker(QStringLiteral("<!-- ink: [^>]*-->"));
  auto text = utf8(bytes);
  if (!text) return unreadable(name, bytes);
  text->remove(marker);
  *text = text->trimmed();
  if (text->isEmpty()) return std::nullopt;
  return name + u' ' + *text;
}

// Files with other endings give no line. A picture file under pages therefore does not affect the
// fingerprint by its own bytes; a layer counts through its .layer.json text.
std::optional<QString> fileLine(const QString& name, const QByteArray& bytes) {
  if (name.endsWith(u".ink.json")) return inkLine(name, bytes);
  if (name.endsWith(u".md")) return textLine(name, bytes);
  if (name.endsWith(u".layer.json")) {
    const auto text = utf8(bytes);
    if (!text) return unreadable(name, bytes);
    return name + u' ' + *text;
  }
  return std::nullopt;
}

QString fileNameOf(const QString& path) {
  return path.mid(path.lastIndexOf(u'/') + 1);
}

// Never cuts a surrogate pair in half. With n = 4000, a high surrogate at index 3999 and its low
// half at 4000, the result has 3999 units. Reading s[n] is in range because the early return
// leaves only longer strings.
QString firstUnits(const QString& s, qsizetype n) {
  if (s.size() <= n) return s;
  if (n > 0 && s[n - 1].isHighSurrogate() && s[n].isLowSurrogate()) --n;
  return s.left(n);
}

bool isTrue(const Json& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_boolean() && it->get<bool>();
}

std::optional<QString> textOf(const Json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

[[noreturn]] void unavailable(const QString& chosen) {
  throw FileSystemError("The destination is no longer available", chosen, ENOENT);
}

}  // namespace

Inbox::Inbox(NoteLibrary& library, FileOps& ops) : library(library), ops(ops) {}

QString Inbox::dir() const {
  return join(library.root(), "Unsorted");
}

// Works on the text alone and does not ask the disk. A single "/" stays as it is, so the
// file-system root does not turn into an empty path.
QString Inbox::norm(const QString& path) {
  QString p = path;
  p.replace(u'\\', u'/');
  while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
  return p;
}

bool Inbox::same(const QString& a, const QString& b) {
  return norm(a) == norm(b);
}

// Damaged content gives none, but a FileSystemError from reading passes through. Callers depend on
// the difference: settle tries again after such an error, while a missing record makes settleOnce
// leave the note alone.
std::optional<Json> Inbox::read(const QString& note) const {
  const QString file = join(note, recordName);
  if (LibraryDisk::kindOf(file) != Kind::file) return std::nullopt;
  try {
    Json json = parseJson(ops.readWhole(file));
    if (!json.is_object()) return std::nullopt;
    return json;
  } catch (const JsonError&) {
    return std::nullopt;
  }
}

void Inbox::write(const QString& note, const Json& record) {
  SwapFile::replaceFile(join(note, recordName), jsonBytes(record), ops);
}

bool Inbox::waiting(const QString& note) const {
  return same(LibraryDisk::parentOf(norm(note)), dir()) && read(note).has_value();
}

// Reads the note's files anew and hashes one line per file that has content. Any change to the
// line formats changes the result for notes already marked, which would then count as written in
// and no longer be removed.
QString Inbox::stamp(const QString& note) const {
  QStringList lines;
  const QString manifest = join(note, Manifest::fileName);
  if (LibraryDisk::isFile(manifest)) lines << manifestLine(ops.readWhole(manifest));
  QStringList files;
  for (const char* name : {"note.md", "note.ink.json"})
    if (LibraryDisk::isFile(join(note, name))) files << join(note, name);
  const QString pages = join(note, "pages");
  if (LibraryDisk::isFolder(pages))
    for (const auto& e : LibraryDisk::entries(pages))
      if (e.kind == Kind::file) files << join(pages, e.name);
  // Sorting makes the fingerprint independent of the order in which the folder lists its files.
  std::sort(files.begin(), files.end());
  for (const QString& file : files)
    if (const auto line = fileLine(fileNameOf(file), ops.readWhole(file))) lines << *line;
  return sha256Hex(lines.join(u'\n').toUtf8());
}

// Doubt counts as written: without a record or a recorded stamp the answer is true, which keeps
// settleOnce from deleting the note.
bool Inbox::written(const QString& note) const {
  const auto record = read(note);
  if (!record) return true;
  const auto recorded = textOf(*record, "stamp");
  return !recorded || *recorded != stamp(note);
}

// Starts from an empty object, so an earlier "fileTo" or "reminderDismissed" does not survive. The
// stamp describes the note as it is at this call; content added afterwards counts as the pupil's
// writing.
void Inbox::mark(const QString& note, const QString& hash, const QString& name, const QString& text) {
  Json record = Json::object();
  record["hash"] = hash.toStdString();
  record["name"] = name.toStdString();
  record["text"] = firstUnits(text, textLimit).toStdString();
  record["stamp"] = stamp(note).toStdString();
  write(note, record);
}

QString Inbox::hashOf(const QString& pdf) {
  return sha256HexOfFile(pdf);
}

std::optional<QString> Inbox::find(const QString& hash) const {
  const QString root = library.root();
  if (!LibraryDisk::isFolder(root)) return std::nullopt;
  // Searches depth first and stops at the first match. It is a std::function because the lambda
  // has to call itself.
  std::function<std::optional<QString>(const QString&)> walk = [&](const QString& folder) -> std::optional<QString> {
    std::vector<LibraryDisk::Entry> list;
    try {
      list = LibraryDisk::entries(folder);
    } catch (const FileSystemError&) {
      return std::nullopt;  // an unreadable folder hides only itself
    }
    for (const auto& e : list) {
      if (e.kind == Kind::folder) {
        // Nothing in the trash or in what the library set aside counts.
        if (e.name.startsWith(u".trash")) continue;
        if (auto found = walk(join(folder, e.name))) return found;
      } else if (e.kind == Kind::file && e.name == recordName) {
        try {
          const auto record = read(folder);
          // A record without a text "hash" yields none here, which equals no hash, not even an
          // empty one.
          if (record && textOf(*record, "hash") == hash) return folder;
        } catch (const FileSystemError&) {
        }
      }
    }
    return std::nullopt;
  };
  return walk(root);
}

std::vector<QString> Inbox::unfiled() const {
  const QString inbox = dir();
  if (!LibraryDisk::isFolder(inbox)) return {};
  std::vector<std::pair<std::int64_t, QString>> found;
  for (const auto& e : LibraryDisk::entries(inbox)) {
    if (e.kind != Kind::folder) continue;
    const QString note = join(inbox, e.name);
    try {
      const auto record = read(note);
      if (!record || isTrue(*record, "reminderDismissed")) continue;
      // A chosen folder is enough to list the note; testing it first also spares computing the
      // fingerprint, which reads the note's files.
      if (!textOf(*record, "fileTo") && !written(note)) continue;
      const auto st = LibraryDisk::statusOf(note);
      if (st.kind != Kind::folder) continue;
      found.emplace_back(st.modifiedUs, note);
    } catch (const FileSystemError&) {
      // One note that cannot be read leaves the others listed.
    }
  }
  // Newest first by the folder's modification time; notes with equal times keep the order of the
  // listing.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<QString> out;
  for (auto& [time, note] : found) out.push_back(std::move(note));
  return out;
}

// Moves nothing itself. All checks come before the write, so a refused choice leaves the record as
// it was.
void Inbox::fileTo(const QString& note, const QString& chosen) {
  const QString root = norm(library.root());
  const QString folder = norm(chosen);
  auto record = read(note);
  if (!record || !same(LibraryDisk::parentOf(norm(note)), dir())) unavailable(chosen);
  // The added slash keeps out neighbours with the same beginning: with root "/a/lib", the folder
  // "/a/library" is refused and "/a/lib/x" goes on to the next checks.
  if (folder != root && !folder.startsWith(root + u'/')) unavailable(chosen);
  const std::optional<QString> into = folder == root ? std::nullopt : std::optional<QString>(folder);
  if (!library.canMove(norm(note), into)) unavailable(chosen);
  // The place is stored relative to the library root, with "" for the root itself, so it still
  // fits when the whole library is moved.
  const Json place = folder == root ? Json("") : Json(library.rel(folder).toStdString());
  // Applies the same test that settling uses later, so a place that settling would turn down now
  // is not recorded.
  if (!target(place)) unavailable(chosen);
  (*record)["fileTo"] = place;
  write(note, *record);
}

std::optional<QString> Inbox::target(const Json& fileTo) const {
  if (!fileTo.is_string()) return std::nullopt;
  const QString relative = QString::fromStdString(fileTo.get<std::string>());
  QString path = library.root();
  if (!relative.isEmpty()) {
    // Only real folders inside the library: no "..", and no link on the way.
    if (!isSafeNotePath(relative)) return std::nullopt;
    for (const QString& part : relative.split(u'/')) {
      path = join(path, part);
      if (!LibraryDisk::isFolder(path)) return std::nullopt;
    }
  }
  if (!LibraryDisk::isFolder(path)) return std::nullopt;
  return path;
}

// A chosen folder goes before the fingerprint test, so an untouched note with a choice is moved,
// not deleted. Notes outside the inbox or without a record come back unchanged.
std::optional<QString> Inbox::settleOnce(const QString& note) {
  if (!LibraryDisk::isFolder(note) || !same(LibraryDisk::parentOf(norm(note)), dir())) return note;
  const auto record = read(note);
  if (!record) return note;
  if (const auto place = record->find("fileTo"); place != record->end() && place->is_string()) {
    const auto into = target(*place);
    if (!into) return note;  // keeps its folder until that folder is there again
    const QString moved = library.move(norm(note), *into);
    // The move is already done, so a failure to tidy the record must not reach settle: a retry
    // would look for the note at its old path, and the caller would not learn the new one.
    try {
      Json rewritten = read(moved).value_or(Json::object());
      rewritten.erase("fileTo");
      write(moved, rewritten);
    } catch (const FileSystemError&) {
    }
    return moved;
  }
  if (written(note)) return note;
  // The note leaves the inbox by way of the trash before its files are removed. If the removal
  // fails, the note is still gone from the inbox and the result is still none.
  const QString trashed = library.trashItem(norm(note));
  try {
    ops.removeTree(trashed);
  } catch (const FileSystemError&) {
  }
  return std::nullopt;
}

// Makes up to retries + 1 attempts, each from the start: with retries = 2 there are three attempts
// and two pauses. Other kinds of exception are not caught here.
std::optional<QString> Inbox::settle(const QString& note, int everyMs, int retries) {
  for (int attempt = 0;; ++attempt) {
    try {
      return settleOnce(note);
    } catch (const FileSystemError&) {
      if (attempt >= retries) return note;
    }
    ops.sleepMs(everyMs);
  }
}

void Inbox::settleAll(const std::optional<QString>& leaveAlone) {
  const QString inbox = dir();
  if (!LibraryDisk::isFolder(inbox)) return;
  for (const auto& e : LibraryDisk::entries(inbox)) {
    if (e.kind != Kind::folder) continue;
    const QString note = join(inbox, e.name);
    if (leaveAlone && same(note, *leaveAlone)) continue;
    try {
      // Uses the defaults, so each note gets one attempt and no pause.
      settle(note);
    } catch (const std::exception&) {
      // A note that cannot be read stays; the others are settled all the same.
    }
  }
}

}  // namespace plumwick
