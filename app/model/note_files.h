#pragma once
// The two files of one page in a note folder: the ink file (JSON) and the
// text file (Markdown followed by a marker line naming the ink file).
#include <QFuture>
#include <QString>
#include <optional>

#include "app/base/swap_file.h"
#include "app/model/doc.h"
#include "app/model/page_entry.h"

namespace plumwick {

class NoteFiles {
 public:
  // Throws NoteFormatError for an entry without an ink file or with a path
  // that leaves the folder. With `sheet` (the "sheet" lab flag) every page
  // is wide.
  NoteFiles(const QString& folder, const PageEntry& entry, bool sheet);

  const std::optional<QString>& textFile() const { return text; }
  const QString& inkFile() const { return ink; }
  // Text boxes of this page may grow into the room beside it.
  bool wide() const { return widePage; }
  // "<!-- ink: <ink file name> -->", without line end.
  const QString& marker() const { return markerLine; }

  // The snapshot of the ink file; a missing file is an empty page. A damaged
  // file fails with NoteFormatError. On the thread pool.
  QFuture<Doc> load() const;
  // Writes the ink file; first an empty text file when the page has one and
  // it does not exist yet.
  QFuture<void> save(const Doc& doc) const;
  // The stored text in file form without the marker line; "" when missing.
  QFuture<QString> loadText() const;
  // Writes the text in file form with the marker line; nothing without a
  // text file.
  QFuture<void> saveText(const QString& text) const;

  // The same, blocking, for callers already off the UI thread; the writes go
  // through `ops`, the atomic replace's file layer.
  Doc loadNow() const;
  void saveNow(const Doc& doc, FileOps& ops = realFileOps()) const;
  QString loadTextNow() const;
  void saveTextNow(const QString& text, FileOps& ops = realFileOps()) const;

 private:
  // Creates the parent folders and replaces the file through its ".tmp".
  static void write(const QString& file, const QByteArray& bytes, FileOps& ops);

  std::optional<QString> text;
  QString ink;
  bool widePage = false;
  QString markerLine;
};

}  // namespace plumwick
