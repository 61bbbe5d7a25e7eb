#pragma once
// The card facts of PDF notes (page count and card text), remembered with
// the PDF's size and time when they were taken, so that listing a folder
// never opens a PDF. The library asks through its card lookup; an entry
// answers only while the PDF is still exactly that file.
#include <QFuture>
#include <QString>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/base/swap_file.h"
#include "app/library/library_worker.h"
#include "app/library/note_library.h"

namespace plumwick {

class NoteCards {
 public:
  // Reads the cache file at once. A missing, unreadable or damaged file
  // gives an empty cache, and so does content that is not one object.
  NoteCards(QString file, LibraryWorker& worker, FileOps& ops = realFileOps());
  // The file "cards.json" of the state folder.
  static QString fileIn(const QString& stateFolder);

  // The facts stored for the PDF, only when `status` is that of the file
  // they were taken from. Reads no file.
  std::optional<CardFacts> lookup(const QString& pdf, const FileStatus& status) const;
  // lookup, as the library's card lookup; the cache must outlive the library's use of it.
  CardLookup lookupFunction() const;
  // Stores the facts for the PDF as it is now and writes the whole cache. A
  // file-system error is dropped (the entry stays in memory).
  QFuture<void> note(const QString& pdf, const CardFacts& facts);
  void noteNow(const QString& pdf, const CardFacts& facts);

  const QString& file() const { return path; }

 private:
  static QString key(const QString& pdf);

  QString path;
  LibraryWorker& worker;
  FileOps& ops;
  mutable std::mutex lock;
  // By path key; entries of another shape are kept as they were read.
  std::unordered_map<std::string, nlohmann::ordered_json> map;
};

}  // namespace plumwick
