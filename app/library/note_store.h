#pragma once
// The working copies of the library's PDF notes. The editor works on note
// folders, not on PDFs, so each PDF note gets a working folder under the
// store root, made by unpacking the PDF (or by taking a foreign PDF in), and
// written back into the PDF, or into a second PDF beside it when the PDF
// changed elsewhere meanwhile. What the store knows of a folder lies in its
// record, .store.json; in memory it keeps only which folders the launcher
// has open, so that the sweep leaves them alone.
//
// Every operation runs on the library worker, one after another, so two
// write-backs of one note never overlap. A write-back leaves a note of its
// progress in the folder (.writing.store.json); when the program dies half
// way, the next operation on that folder, or the start-up sweep, finishes
// the record of a PDF that was replaced, or writes the note again.
#include <QFuture>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "app/base/swap_file.h"
#include "app/container/note_pack.h"
#include "app/library/library_worker.h"

namespace plumwick {

// The outcome of a write-back: the PDF holds the note (or there was nothing
// to write); the note went into a second PDF because the PDF had changed
// elsewhere; the PDF could not be replaced and the edits stay pending.
enum class StoreSave { saved, keptBoth, locked };

// A working folder's record. Times in microseconds since the epoch.
struct StoreRecord {
  QString pdf;  // the PDF's absolute path as it was given
  std::int64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t saved = 0;
  friend bool operator==(const StoreRecord&, const StoreRecord&) = default;
};

// The folder for the device state, the note store and the card cache:
// `given` (the launcher passes $PLUMWICK_HOME/state), else the application
// data folder.
QString stateFolder(const std::optional<QString>& given = std::nullopt);

class NoteStore {
 public:
  // A write-back waits until the newest edit is this old (inclusive).
  static constexpr std::int64_t idleUs = 120'000'000;
  // The sweep keeps an unchanged working folder this long after its save.
  static constexpr std::int64_t keepUs = 1'209'600'000'000;
  // File times come from the kernel's coarse clock, which lags the real one
  // by up to a tick: an edit written just after a write-back began can carry
  // a time before it. The write-back's "saved" is taken this much earlier,
  // so such an edit is never skipped; at worst an edit made just before is
  // written once more.
  static constexpr std::int64_t savedLeadUs = 20'000;

  // `root` is the folder "open" of the state folder. `tools` pack the notes
  // (its look must outlive the store); `clockUs` gives microseconds since
  // the epoch; `hostName` names the second PDF of a kept-both write-back
  // (the computer's name when empty).
  NoteStore(QString root, LibraryWorker& worker, PackTools tools, FileOps& ops = realFileOps(),
            std::function<std::int64_t()> clockUs = {}, QString hostName = {});
  static QString rootIn(const QString& stateFolder);

  const QString& root() const;
  // The working folder of a PDF: 16 hex digits of the SHA-256 of its path
  // key. Touches no disk.
  QString folderFor(const QString& pdf) const;

  // The working folder, in step with the PDF; none when the PDF is no packed
  // note. Edits of an earlier opening that the PDF never got are first put
  // into a second PDF when the PDF changed meanwhile. Errors reading the PDF
  // reach the future.
  QFuture<std::optional<QString>> open(const QString& pdf);
  // A working folder made from a PDF that is no packed note: its pages as
  // PDF pages, its annotations taken in. None on any failure.
  QFuture<std::optional<QString>> adopt(const QString& pdf);
  // Writes the note back. A full disk or a folder that cannot be written
  // fails the future with a FileSystemError that says so; the edits stay.
  QFuture<StoreSave> save(const QString& folder);
  // The write-back of the 30 s check: only once the newest edit is idleUs
  // old, and none at once while the folder is still being worked on.
  QFuture<std::optional<StoreSave>> saveIfIdle(const QString& folder);
  // The working folder follows a PDF that was renamed or moved. `folder` is
  // the working folder when it is not the old PDF's own: after a kept-both
  // write-back the note lies under the first PDF's folder.
  QFuture<void> moved(const QString& oldPdf, const QString& newPdf,
                      const std::optional<QString>& folder = std::nullopt);
  // The PDF that holds the folder's note now, or none without a record.
  QFuture<std::optional<QString>> pdfOf(const QString& folder);
  // Removes working folders that are no longer needed; spares the folders
  // that are open or being opened.
  QFuture<void> sweep();

  // The launcher closed a note that open or adopt gave it.
  void release(const QString& folder);
  // True while the folder has an operation queued or running.
  bool busy(const QString& folder) const;

 private:
  struct State;
  std::shared_ptr<State> state;
  LibraryWorker& worker;
};

}  // namespace plumwick
