/*
 * Finds, reads and writes the JSON files that link OneNote notebooks to library folders. A
 * notebook's folder is found by searching the library for a record with its id, while chosen
 * section folders come from the one places file in the root. oneNoteHere joins both sources, and
 * oneNotePagesHere turns its result into counts. Changes go the way of chooseOneNotePlace: read
 * the whole places object, alter one entry through placesOf, write everything back. Reading turns
 * broken files and missing folders into empty results, whereas errors from writing reach the
 * caller.
 */
#include "app/onenote/onenote_bookkeeping.h"

#include <QDir>
#include <QStringList>
#include <stdexcept>

#include "app/base/json_text.h"
#include "app/library/library_disk.h"

namespace plumwick {
namespace {

using Json = nlohmann::ordered_json;
using LibraryDisk::Kind;

// UTF-8, as the JSON library keeps its strings; fromStdString is the way back.
std::string key(const QString& text) {
  return text.toStdString();
}

// The JSON of a plain file, or none when it is missing, not a plain file
// (a link is not followed), unreadable or broken.
std::optional<Json> readJson(const QString& file) {
  try {
    if (!LibraryDisk::isFile(file)) return std::nullopt;
    return parseJson(realFileOps().readWhole(file));
  } catch (...) {
    return std::nullopt;
  }
}

// The folder `relative` names below the root, when it is one: a path of
// plain names, none empty, "." or "..", each step a real folder and not a
// link, so the answer cannot lie outside the root. "" is the root itself.
std::optional<QString> placeFolder(const QString& root, const QString& relative) {
  // The empty path is answered here because splitting it would give one empty part, which the loop
  // refuses. That same refusal turns away "/a", "a//b" and "a/".
  if (relative.isEmpty()) return LibraryDisk::isFolder(root) ? std::optional(root) : std::nullopt;
  if (relative.contains(u'\\') || relative.contains(QChar(0))) return std::nullopt;
  QString path = root;
  for (const QString& part : relative.split(u'/')) {
    if (part.isEmpty() || part == u"." || part == u"..") return std::nullopt;
    path = LibraryDisk::join(path, part);
    if (LibraryDisk::kindOf(path) != Kind::folder) return std::nullopt;
  }
  return path;
}

// The search of findBookFolder; file-system errors reach its caller.
std::optional<QString> searchBook(const QString& folder, const std::string& id, int depth) {
  // The start folder is depth 0 and is listed itself, so records are found one to four levels
  // below it.
  if (depth >= 4) return std::nullopt;
  for (const LibraryDisk::Entry& e : LibraryDisk::entries(folder)) {
    if (e.kind != Kind::folder || e.name.startsWith(u'.')) continue;
    const QString path = LibraryDisk::join(folder, e.name);
    const QString record = LibraryDisk::join(path, detail::recordName);
    if (LibraryDisk::isFile(record)) {
      Json json;
      try {
        json = parseJson(realFileOps().readWhole(record));
      } catch (const JsonError&) {
        continue;  // a broken record: not this notebook, and not searched
      }
      if (json.is_object() && json.contains("notebook") && json["notebook"] == id) return path;
      // A folder with a record belongs to some notebook, so it is not searched further even when
      // the id differs.
      continue;
    }
    // Note folders are not entered either.
    if (NoteLibrary::isNote(path)) continue;
    if (auto found = searchBook(path, id, depth + 1)) return found;
  }
  return std::nullopt;
}

void writeJson(const QString& file, const Json& value, FileOps& ops) {
  SwapFile::replaceFile(file, jsonBytes(value), ops);
}

}  // namespace

QString oneNoteSectionKey(const OneNoteSection& section) {
  return (section.groups + QStringList{section.name}).join(u'/');
}

namespace detail {

QString placesFile(const NoteLibrary& library) {
  return LibraryDisk::join(library.root(), placesName);
}

Json readPlaces(const NoteLibrary& library) {
  auto json = readJson(placesFile(library));
  return json && json->is_object() ? std::move(*json) : Json::object();
}

// Members of the wrong type are replaced by empty objects, so callers can index without checks.
// The change is in memory until writePlaces. Use the reference before asking for another notebook:
// an ordered_json object keeps its members in a vector, and adding one can move the others.
Json& placesOf(Json& places, const QString& notebookId) {
  if (!places.is_object()) places = Json::object();
  Json& entry = places[key(notebookId)];
  if (!entry.is_object()) entry = Json::object();
  for (const char* member : {"into", "pages"})
    if (!entry.contains(member) || !entry[member].is_object()) entry[member] = Json::object();
  return entry;
}

Json readRecord(const QString& folder, const QString& notebookId) {
  auto json = readJson(LibraryDisk::join(folder, recordName));
  // The record comes back whole, so members this code does not know survive a later writeRecord.
  // Its "notebook" value is not compared with the id.
  if (json && json->is_object() && json->contains("pages") && (*json)["pages"].is_object()) return std::move(*json);
  return Json{{"notebook", key(notebookId)}, {"pages", Json::object()}};
}

// Checks each step of the entry, since `entry` need not have passed through placesOf.
std::optional<QString> into(const NoteLibrary& library, const Json& entry, const OneNoteSection& section) {
  if (!entry.is_object()) return std::nullopt;
  const auto places = entry.find("into");
  if (places == entry.end() || !places->is_object()) return std::nullopt;
  const auto chosen = places->find(key(oneNoteSectionKey(section)));
  if (chosen == places->end() || !chosen->is_string()) return std::nullopt;
  try {
    return placeFolder(library.root(), QString::fromStdString(chosen->get<std::string>()));
  } catch (const FileSystemError&) {
    return std::nullopt;
  }
}

std::optional<QString> findBookFolder(const QString& folder, const QString& notebookId, int depth) {
  try {
    return searchBook(folder, key(notebookId), depth);
  } catch (const FileSystemError&) {
    return std::nullopt;
  }
}

void writePlaces(const NoteLibrary& library, const Json& places, FileOps& ops) {
  writeJson(placesFile(library), places, ops);
}

void writeRecord(const QString& folder, const Json& record, FileOps& ops) {
  writeJson(LibraryDisk::join(folder, recordName), record, ops);
}

}  // namespace detail

std::map<QString, OneNoteHere> oneNoteHere(const NoteLibrary& library, const QList<OneNoteBook>& books) {
  Json places = detail::readPlaces(library);
  std::map<QString, OneNoteHere> out;
  for (const OneNoteBook& book : books) {
    OneNoteHere facts;
    facts.folder = detail::findBookFolder(library.root(), book.id);
    const Json& entry = detail::placesOf(places, book.id);
    if (facts.folder) {
      // Needs a name: items() only refers to the object, which must live until the loop ends.
      const Json record = detail::readRecord(*facts.folder, book.id);
      for (const auto& page : record.at("pages").items()) facts.here.insert(QString::fromStdString(page.key()));
    }
    // Page ids from the places entry join those of the record; the set drops an id that stands in
    // both.
    for (const auto& page : entry.at("pages").items()) facts.here.insert(QString::fromStdString(page.key()));
    for (const OneNoteSection& section : book.sections)
      if (auto folder = detail::into(library, entry, section)) facts.into[oneNoteSectionKey(section)] = *folder;
    out[book.id] = std::move(facts);
  }
  return out;
}

std::map<QString, OneNotePagesHere> oneNotePagesHere(const NoteLibrary& library, const QList<OneNoteBook>& books) {
  std::map<QString, OneNotePagesHere> out;
  for (const OneNoteBook& book : books) {
    // Asks for one book at a time, so the places file is read and the library searched anew for
    // each.
    const auto facts = oneNoteHere(library, {book});
    const std::set<QString>& here = facts.at(book.id).here;
    int counted = 0;
    for (const OneNoteSection& section : book.sections)
      for (const OneNotePageRef& page : section.pages) counted += here.count(page.id) ? 1 : 0;
    out[book.id] = {book.pageCount() - counted, counted};
  }
  return out;
}

void chooseOneNotePlace(const NoteLibrary& library, const QString& notebookId, const OneNoteSection& section,
                        const QString& folder, FileOps& ops) {
  // Cleaned before the test, so that ".." cannot slip past the prefix: with the root "/lib",
  // "/lib/a/../../x" becomes "/x" and is refused. The added slash keeps "/lib2" from passing as a
  // folder inside "/lib".
  const QString clean = QDir::cleanPath(folder);
  if (clean != library.root() && !clean.startsWith(library.root() + '/'))
    throw std::invalid_argument("The folder is not inside the library");
  Json places = detail::readPlaces(library);
  detail::placesOf(places, notebookId)["into"][key(oneNoteSectionKey(section))] = key(library.rel(clean));
  detail::writePlaces(library, places, ops);
}

}  // namespace plumwick
