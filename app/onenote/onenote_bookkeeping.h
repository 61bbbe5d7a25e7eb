#pragma once
// What came over from OneNote, by page id, and where each section goes. Two
// small JSON files keep it: the notebook record ".onenote.json" in each
// notebook's folder (found again by its content when the pupil moves the
// folder), and the places file ".onenote-places.json" in the library root,
// which also holds the folders chosen for single sections. The readers never
// fail: a broken file reads as empty, so the worst a damaged file does is
// bring pages over once more.
//
// Everything here reads the disk and blocks on it; the home runs it on the
// thread pool (poolRun), as it runs the library's own operations.
#include <QString>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "app/base/swap_file.h"
#include "app/library/note_library.h"
#include "app/onenote/onenote_desktop.h"

namespace plumwick {

// What is here of one notebook.
struct OneNoteHere {
  std::optional<QString> folder;    // the notebook's library folder
  std::set<QString> here;           // ids of the pages already brought over
  std::map<QString, QString> into;  // section key -> existing chosen folder
};

struct OneNotePagesHere {
  int fresh = 0;  // listed pages not brought over yet
  int here = 0;   // listed pages already brought over
  friend bool operator==(const OneNotePagesHere&, const OneNotePagesHere&) = default;
};

// The section's group names, outermost first, and its name, joined with
// "/", unescaped.
QString oneNoteSectionKey(const OneNoteSection& section);

// By notebook id, for each of the books.
std::map<QString, OneNoteHere> oneNoteHere(const NoteLibrary& library, const QList<OneNoteBook>& books);
std::map<QString, OneNotePagesHere> oneNotePagesHere(const NoteLibrary& library, const QList<OneNoteBook>& books);

// Remembers `folder`, which lies inside the library, as the section's place,
// replacing an earlier choice. Failures of the write reach the caller.
void chooseOneNotePlace(const NoteLibrary& library, const QString& notebookId, const OneNoteSection& section,
                        const QString& folder, FileOps& ops = realFileOps());

// The pieces the import works with.
namespace detail {
inline const QString placesName = QStringLiteral(".onenote-places.json");
inline const QString recordName = QStringLiteral(".onenote.json");

QString placesFile(const NoteLibrary& library);
// The places map, an object; empty when the file is missing or broken.
nlohmann::ordered_json readPlaces(const NoteLibrary& library);
// The notebook's entry, made when missing, with "into" and "pages" objects;
// it lives inside `places`.
nlohmann::ordered_json& placesOf(nlohmann::ordered_json& places, const QString& notebookId);
// The folder's notebook record as read, when it is an object with a "pages"
// object; else the fresh record {"notebook": id, "pages": {}}.
nlohmann::ordered_json readRecord(const QString& folder, const QString& notebookId);
// The section's chosen folder while it exists, or none. A stored folder that
// is not a plain relative path inside the root, or that passes through a
// link, counts as no choice: the file may have been written by anyone.
std::optional<QString> into(const NoteLibrary& library, const nlohmann::ordered_json& entry,
                            const OneNoteSection& section);
// The folder below `folder` whose notebook record names the notebook, down
// to four levels, depth first in listing order; none on a file-system error.
std::optional<QString> findBookFolder(const QString& folder, const QString& notebookId, int depth = 0);
// Compact JSON through the atomic replace; the folder must exist.
void writePlaces(const NoteLibrary& library, const nlohmann::ordered_json& places, FileOps& ops = realFileOps());
void writeRecord(const QString& folder, const nlohmann::ordered_json& record, FileOps& ops = realFileOps());
}  // namespace detail

}  // namespace plumwick
