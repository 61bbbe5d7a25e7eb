#pragma once
// The pupil's library on disk: spaces, semesters, subjects, topics and notes
// under one root, with its trash and every change to it. The name rules are
// in library_names.h (namespace Library); this is the object that holds the
// root. Every operation reads the disk anew and blocks on it, so the home
// runs them on the thread pool (poolRun). Writes go through the injectable
// file layer, and only the atomic replace ever overwrites an entry.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "app/base/swap_file.h"
#include "app/model/page_entry.h"

namespace plumwick {

// Page count and card text of a note; no snippet when the card shows the
// note's first PDF page.
struct CardFacts {
  int pages = 0;
  std::optional<QString> snippet;
  friend bool operator==(const CardFacts&, const CardFacts&) = default;
};

struct FileStatus {
  std::int64_t size = 0;
  std::int64_t modifiedUs = 0;  // microseconds since the epoch
};

// The card cache's answer for a PDF with that status, or none.
using CardLookup = std::function<std::optional<CardFacts>(const QString& file, const FileStatus& status)>;

// The facts on one note card.
struct NoteInfo {
  QString entity;  // the PDF file or the note folder
  QString title;
  QDateTime modified;           // local time
  std::int64_t modifiedUs = 0;  // the same, exact
  int pages = 0;
  QString snippet;
  std::optional<QString> coverPdf;  // the PDF whose page is the cover
  int coverPage = 0;
};

// The facts on one subject or topic card.
struct FolderInfo {
  QString dir;
  QString name;
  std::optional<std::uint32_t> colour;
  int notes = 0;
  int topics = 0;
};

// One library folder: plain folders by lower-case name, notes newest first.
struct Listing {
  std::vector<FolderInfo> folders;
  std::vector<NoteInfo> notes;
};

// The newest note and the names of the folders leading to it from the root.
struct LatestNote {
  NoteInfo note;
  QStringList folders;
};

// One entry of the trash list.
struct Trashed {
  QString entity;
  QString name;
  QDateTime trashedAt;  // local time
  QString place;        // relative to the root; "" for the root
};

struct FolderAtDepth {
  QString folder;
  int depth = 0;
};

// Packs a note folder into a note PDF, replacing `file`. Errors throw.
class NotePacker {
 public:
  virtual ~NotePacker() = default;
  virtual void writeNotePdf(const QString& folder, const QString& file) = 0;
};

// The library root: `folder` created when given; else $PLUMWICK_HOME/notes
// when that is set; else "Plumwick" in the user's Documents folder (an old
// "trelvane" folder there is renamed to it first). Created with its parents.
QString libraryFolder(const std::optional<QString>& folder = std::nullopt, FileOps& ops = realFileOps());
// The same rule for a given Documents folder.
QString libraryFolderIn(const QString& documents, FileOps& ops = realFileOps());

// The key under which two paths name the same note: "\" as "/". Names on
// this file system differ by letter case, so case is kept.
QString samePath(const QString& path);

class NoteLibrary {
 public:
  static constexpr std::int64_t trashDays = 30;
  static constexpr int setAsideAttempts = 16;
  static constexpr int setAsideDelayMs = 400;

  // `clockMs` gives milliseconds since the epoch (tests pass a fixed clock).
  explicit NoteLibrary(QString root, FileOps& ops = realFileOps(), std::function<std::int64_t()> clockMs = {});

  const QString& root() const { return rootDir; }
  // The file layer every change goes through.
  FileOps& fileOps() const { return ops; }
  void setCardLookup(CardLookup lookup);

  // Kinds of entry, by names and the existence of files only.
  static bool isShelf(const QString& folder);
  static bool isNote(const QString& folder);
  static bool isPdfNote(const QString& path);
  static bool isAnyNote(const QString& path);
  // The display name: the last path component, without a final ".pdf" for
  // a file.
  static QString noteName(const QString& note);

  // The path relative to the root, "/"-separated; `entity` lies inside it.
  QString rel(const QString& entity) const;

  // Reads
  // Moves a note lying directly in the root into "My first note".
  void migrate();
  // Creates a missing folder. An entry that vanishes meanwhile, or whose
  // files cannot be read, is left out rather than failing the listing; one
  // whose name is not valid UTF-8 is left out of every listing and walk.
  Listing scan(const QString& folder) const;
  CardFacts cardFactsOf(const QString& folderNote) const;
  QString titleOf(const QString& folderNote) const;
  std::optional<LatestNote> latest() const;
  // The note at a root-relative path, only when the path stays inside the
  // library; none otherwise.
  std::optional<QString> noteAt(const QString& relative) const;
  std::vector<FolderAtDepth> allFolders(const QString& folder) const;
  std::vector<QString> folderNotes(const std::set<QString>& skipAtRoot) const;

  // Trash
  QString trash() const;
  QString kept() const;
  QString trashItem(const QString& entry);
  std::vector<Trashed> trashed() const;
  QString restore(const QString& trashedEntry, const QString& folder);
  QString restoreTrashed(const Trashed& item);
  void emptyOldTrash();

  // Changes
  QString createNote(const QString& name, const QString& folder, bool autoName = false, bool blank = false);
  void writeManifest(const QString& noteFolder, const std::vector<PageEntry>& pages,
                     const std::optional<QString>& title = std::nullopt, bool autoName = false);
  QString createFolder(const QString& name, const std::optional<QString>& inside = std::nullopt);
  void setFolderColor(const QString& folder, std::uint32_t colour);
  QString rename(const QString& entry, const QString& newName);
  QString renameNote(const QString& note, const QString& newTitle);
  QString syncFolderName(const QString& folderNote, int everyMs = 0, int retries = 0);
  QString move(const QString& entry, const QString& folder);
  bool canMove(const QString& entry, const std::optional<QString>& folder) const;
  bool dropIfEmpty(const QString& folderNote);
  std::optional<QString> convertToPdf(const QString& folderNote, NotePacker& packer);

 private:
  static QString name(const QString& path);
  static QString firstLine(const QString& text);
  NoteInfo info(const QString& folderNote) const;
  NoteInfo pdfInfo(const QString& file, const CardLookup& lookup) const;
  std::pair<int, int> count(const QString& folder) const;
  std::optional<std::uint32_t> folderColor(const QString& folder) const;
  CardLookup lookup() const;
  // Facts of one listed entry; none when it vanished or cannot be read.
  std::optional<NoteInfo> noteFacts(const QString& path, bool pdf, const CardLookup& lookup) const;
  std::optional<QString> insideRoot(const QString& relative) const;

  QString placesFile() const;
  // Creates the trash as a real folder of the library.
  void makeTrash();
  std::map<QString, QString> places() const;
  void setAside(const QString& folder);
  // The PDF that a conversion of the folder note left beside it when it was
  // cut off after the PDF took its name; none otherwise (a stale mark goes).
  std::optional<QString> convertedBefore(const QString& folderNote);
  QString trashName(const QString& name) const;

  // The folder after one try, and whether its name agrees with the title.
  std::pair<QString, bool> syncFolderNameAttempt(const QString& folderNote);
  static bool agrees(const QString& folderName, const QString& wanted);
  // Writes through the sibling ".tmp" and the atomic replace.
  void replaceFile(const QString& target, const QByteArray& bytes);

  std::int64_t nowMs() const;

  QString rootDir;
  FileOps& ops;
  std::function<std::int64_t()> clock;
  mutable std::mutex lookupMutex;
  CardLookup cardLookup;
};

}  // namespace plumwick
