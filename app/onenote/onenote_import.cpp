/*
 * Turns the pages of chosen notebooks into notes and remembers their ids, so that a later import
 * takes only new ones. A run plans its jobs and target folders, pulls pages from the OneNote
 * stream by job index, builds each note in a work folder before renaming it into place, and
 * finally writes the bookkeeping. Disk work happens on the thread pool, while the run's state and
 * plan change only in continuations on its own thread, one step at a time. A page that fails is
 * listed in the result and left unrecorded; an error in planning, in the stream or in the final
 * writing fails the whole run.
 */
#include "app/onenote/onenote_import.h"

#include <QFutureWatcher>
#include <QPromise>
#include <cerrno>
#include <memory>
#include <optional>

#include "app/base/pool_run.h"
#include "app/library/library_disk.h"
#include "app/library/library_names.h"
#include "app/model/ids.h"
#include "app/model/manifest.h"
#include "app/model/note_files.h"
#include "app/onenote/onenote_bookkeeping.h"
#include "app/onenote/onenote_layout.h"
#include "app/onenote/onenote_printouts.h"

namespace plumwick {
namespace {

using Json = nlohmann::ordered_json;
using LibraryDisk::join;

std::string key(const QString& text) {
  return text.toStdString();
}

// A map without a "pages" object, or one that is no object at all, reads as nothing imported,
// because find() then gives end().
bool recorded(const Json& map, const QString& pageId) {
  const auto pages = map.find("pages");
  return pages != map.end() && pages->is_object() && pages->contains(key(pageId));
}

// For cleaning up only: a leftover folder must not fail an import. Errors other than
// FileSystemError still pass.
void removeQuietly(FileOps& ops, const QString& path) {
  try {
    ops.removeTree(path);
  } catch (const FileSystemError&) {
  }
}

// The single text page of a note without printouts.
void writePlainNote(NoteLibrary& library, const QString& note, const OneNotePage& page) {
  // The same entry goes to the manifest and to NoteFiles, so the manifest names the page whose
  // files are written here.
  const PageEntry entry = Manifest::defaults().pages.front();
  library.writeManifest(note, {entry}, page.title);
  const Doc doc = detail::layOut(note, page, QPointF(0, 0), detail::fit(page, QPointF(0, 0)), library.fileOps());
  const NoteFiles files(note, entry, false);
  files.saveNow(doc, library.fileOps());
  files.saveTextNow(page.titled ? "# " + page.title : QString(), library.fileOps());
}

// Moves the finished note into `folder` under a free name made from its
// title; a name taken meanwhile is tried again with the next free one.
QString placeNote(FileOps& ops, const QString& work, const QString& folder, const QString& title) {
  ops.makePath(folder);
  for (int attempt = 0;; ++attempt) {
    // Worked out again on each attempt, since a name that was free a moment ago may be taken
    // before the rename.
    const QString target = join(folder, Library::uniqueName(folder, Library::cleanName(title)));
    try {
      ops.renameNoReplace(work, target);
      return target;
    } catch (const FileSystemError& e) {
      // Only a taken name is worth another try. Attempts 0 to 2 go round again and the fourth
      // collision is thrown, so the loop ends.
      if (e.code() != EEXIST || attempt >= 3) throw;
    }
  }
}

// Page "Plan" in section Ideas of notebook Work gives "Plan (Work, Ideas)".
QString failureLine(const detail::ImportJob& job) {
  const QString name = job.name.trimmed();
  return (name.isEmpty() ? QStringLiteral("Untitled page") : name) + " (" + job.where + ")";
}

// One run on the UI loop: it plans on the thread pool, takes the pages from
// the stream one at a time, writes each on the thread pool and asks for the
// next only once that is done. Cancelling its future stops it: the stream
// goes at once, which ends the child, and the future finishes once no work
// on the thread pool still uses the library.
class ImportRun : public QObject {
 public:
  ImportRun(NoteLibrary& library, QList<OneNoteBook> books, OneNoteProgress progress, PdfProvider& pdf)
      : library(library), books(std::move(books)), progress(std::move(progress)), pdf(pdf) {
    promise.start();
    // `this->` is needed: the bare name means the parameter, which has already been moved from.
    result.notebooks = int(this->books.size());
    // Connected before setFuture(), so that a cancellation cannot slip by unnoticed.
    connect(&watch, &QFutureWatcherBase::canceled, this, &ImportRun::stop);
    watch.setFuture(promise.future());
  }

  // The run owns itself and is deleted by end(), finish() or fail(). The library and the PDF
  // provider are held by reference and must outlive it.
  QFuture<OneNoteImportResult> start() {
    QFuture<OneNoteImportResult> future = promise.future();
    busy = true;
    poolRun([&library = library, books = books] {
      return detail::planImport(library, books);
    }).then(this, [this](QFuture<detail::ImportPlan> planned) {
      busy = false;
      // stop() leaves a busy run alone, so the continuation of the pool work has to end it. The
      // other two continuations of pool work do the same.
      if (stopped) return end();
      try {
        plan = planned.result();
      } catch (...) {
        return fail(std::current_exception());
      }
      begin();
    });
    return future;
  }

 private:
  int total() const { return int(plan.jobs.size()); }

  // Once the last job is processed, report() asks for an index past the end and gets an empty
  // name.
  QString nameAt(int i) const { return i < total() ? plan.jobs[size_t(i)].name : QString(); }

  void report() {
    if (progress) progress(processed, total(), nameAt(processed));
  }

  void stop() {
    if (stopped) return;
    stopped = true;
    stream.reset();
    if (!busy) end();
  }

  // The stopped run's end, without a result.
  void end() {
    promise.finish();
    deleteLater();
  }

  void begin() {
    report();
    // With nothing new to fetch no child is started, but the closing step still runs.
    if (plan.jobs.empty()) return finish();
    QStringList ids;
    // The ids go out in the order of the jobs, which is what lets an item's index pick its job in
    // take().
    for (const detail::ImportJob& job : plan.jobs) ids.append(job.id);
    try {
      stream = oneNotePages(ids);
    } catch (...) {
      return fail(std::current_exception());
    }
    pull();
  }

  void pull() {
    stream->next().then(this, [this](QFuture<std::optional<OneNotePageItem>> arrived) {
      // No pool work runs while a page is awaited, so stop() has already ended the run.
      if (stopped) return;
      std::optional<OneNotePageItem> item;
      try {
        item = arrived.result();
      } catch (...) {
        stream.reset();
        return fail(std::current_exception());
      }
      if (!item) {
        // Ends the child and removes its files before the bookkeeping starts. This may run inside
        // the stream's own answer, which allows for being destroyed there.
        stream.reset();
        return finish();
      }
      take(std::move(*item));
    });
  }

  void take(OneNotePageItem item) {
    // An index without a job is passed over and not counted as processed.
    if (item.index < 0 || item.index >= qsizetype(total())) return pull();
    const detail::ImportJob& job = plan.jobs[size_t(item.index)];
    if (!item.xml) {
      result.failedPages.append(failureLine(job));
      return advance();
    }
    busy = true;
    // The folder and the XML are handed over by value, so the pool work does not touch the plan.
    poolRun([&library = library, &pdf = pdf, folder = job.folder, xml = std::move(*item.xml)] {
      OneNotePage page = readOneNotePage(xml);
      detail::writeOneNotePageNow(library, folder, page, pdf);
      // Read after the writing, which gets the page by mutable reference, so that changes made
      // there are counted.
      return page.skipped;
    }).then(this, [this, index = size_t(item.index)](QFuture<SkipCounts> written) {
      busy = false;
      if (stopped) return end();
      const detail::ImportJob& job = plan.jobs[index];
      try {
        const SkipCounts skipped = written.result();
        for (const auto& [kind, count] : skipped.entries()) result.skipped.add(kind, count);
        // Recorded only once the note is in place; a page whose writing failed stays new for the
        // next import.
        plan.record(job);
      } catch (...) {
        result.failedPages.append(failureLine(job));
      }
      advance();
    });
  }

  void advance() {
    ++processed;
    report();
    pull();
  }

  void finish() {
    busy = true;
    // The pool works on a copy of the plan, complete now that no more pages come.
    poolRun([&library = library, plan = plan] {
      detail::finishImport(library, plan);
    }).then(this, [this](QFuture<void> written) {
      busy = false;
      if (stopped) return end();
      try {
        written.waitForFinished();
      } catch (...) {
        return fail(std::current_exception());
      }
      result.failed = int(result.failedPages.size());
      // With 10 pages processed and 2 failed, `pages` is 8. Ids the stream never answered appear
      // in neither number.
      result.pages = processed - result.failed;
      promise.addResult(result);
      promise.finish();
      deleteLater();
    });
  }

  // Undoes nothing: notes placed before the error stay in the library.
  void fail(std::exception_ptr error) {
    promise.setException(error);
    promise.finish();
    deleteLater();
  }

  NoteLibrary& library;
  QList<OneNoteBook> books;
  OneNoteProgress progress;
  PdfProvider& pdf;
  QPromise<OneNoteImportResult> promise;
  detail::ImportPlan plan;
  std::unique_ptr<OneNotePageStream> stream;
  OneNoteImportResult result;
  // Watches the run's own future, to hear when the caller cancels it.
  QFutureWatcher<OneNoteImportResult> watch;
  bool busy = false;  // work on the thread pool uses the library
  bool stopped = false;
  // Jobs answered so far, failed ones included.
  int processed = 0;
};

}  // namespace

QFuture<OneNoteImportResult> importOneNote(NoteLibrary& library, const QList<OneNoteBook>& books,
                                           OneNoteProgress progress, PdfProvider& pdf) {
  return (new ImportRun(library, books, std::move(progress), pdf))->start();
}

QFuture<QString> writeOneNotePage(NoteLibrary& library, const QString& folder, OneNotePage page, PdfProvider& pdf) {
  // `mutable` because the writer changes the page it is given.
  return poolRun([&library, folder, page = std::move(page), &pdf]() mutable {
    return detail::writeOneNotePageNow(library, folder, page, pdf);
  });
}

namespace detail {

QString writeOneNotePageNow(NoteLibrary& library, const QString& folder, OneNotePage& page, PdfProvider& pdf) {
  FileOps& ops = library.fileOps();
  // A new id keeps notes from sharing a work folder. Building here means that the target folder
  // sees only finished notes, brought in by a rename.
  const QString work = join(join(library.root(), workName), newId());
  ops.makePath(work);
  try {
    const std::vector<CandidatePdf> pdfs = cachedPdfs(page, pdf);
    saveOneNoteAttachments(library, work, page, pdfs);
    // The plain text page is the fallback, written only when pdfNote() reports that it made no
    // note.
    if (!pdfNote(library, work, page, pdfs)) writePlainNote(library, work, page);
    return placeNote(ops, work, folder, page.title);
  } catch (...) {
    // Cleaning up quietly keeps its own error from replacing the one rethrown below.
    removeQuietly(ops, work);
    throw;
  }
}

QString subFolder(NoteLibrary& library, const QString& parent, const QString& name) {
  // The cleaned name serves both the lookup and the creation, so a folder made earlier is found
  // again and reused.
  const QString clean = Library::cleanName(name, QStringLiteral("Section"));
  const QString path = join(parent, clean);
  if (LibraryDisk::isFolder(path)) return path;
  return library.createFolder(clean, parent);
}

void ImportPlan::record(const ImportJob& job) {
  // at() relies on planImport() having entered the folder's record before it made a job that
  // points to it. The mark stays in memory until finishImport().
  Json& map =
      job.record.kind == Bookkeeping::Kind::places ? placesOf(places, job.record.key) : records.at(job.record.key);
  map["pages"][key(job.id)] = true;
}

ImportPlan planImport(NoteLibrary& library, const QList<OneNoteBook>& books) {
  // Notes half made by a run that did not end are no notes.
  removeQuietly(library.fileOps(), join(library.root(), workName));
  ImportPlan plan;
  plan.places = readPlaces(library);
  for (const OneNoteBook& book : books) {
    // Found by the notebook's id, not by its name.
    std::optional<QString> bookFolder = findBookFolder(library.root(), book.id);
    std::optional<Json> bookRecord;
    if (bookFolder) {
      bookRecord = readRecord(*bookFolder, book.id);
      plan.records[*bookFolder] = *bookRecord;
    }
    for (const OneNoteSection& section : book.sections) {
      // The entry is looked up anew each time: adding another notebook's
      // entry moves the others in memory.
      const Json& entry = placesOf(plan.places, book.id);
      QList<OneNotePageRef> fresh;
      for (const OneNotePageRef& page : section.pages)
        if (!recorded(entry, page.id) && !(bookRecord && recorded(*bookRecord, page.id))) fresh.append(page);
      // Left before any folder is made, so a section with nothing new leaves no empty folder
      // behind.
      if (fresh.isEmpty()) continue;

      QString target;
      Bookkeeping bookkeeping;
      if (const std::optional<QString> chosen = into(library, entry, section)) {
        target = *chosen;
        bookkeeping = {Bookkeeping::Kind::places, book.id};
      } else {
        // Made only when a section first needs it, then kept for the notebook's later sections.
        if (!bookFolder) bookFolder = library.createFolder(book.name);
        if (!plan.records.count(*bookFolder)) plan.records[*bookFolder] = readRecord(*bookFolder, book.id);
        bookkeeping = {Bookkeeping::Kind::record, *bookFolder};
        target = *bookFolder;
        // Groups run from the outermost inwards: groups Home and Garden with section Plants give
        // Home/Garden/Plants below the notebook's folder.
        for (const QString& group : section.groups) target = subFolder(library, target, group);
        target = subFolder(library, target, section.name);
      }
      const QString where = book.name + ", " + section.name;
      for (const OneNotePageRef& page : fresh) plan.jobs.push_back({target, page.id, page.name, bookkeeping, where});
    }
  }
  return plan;
}

void finishImport(NoteLibrary& library, const ImportPlan& plan) {
  FileOps& ops = library.fileOps();
  for (const auto& [folder, record] : plan.records) writeRecord(folder, record, ops);
  // Planning adds an entry for each notebook it looks at, so entries alone mean nothing. The
  // places are written only if some notebook has a non-empty "into", that is, a chosen target.
  bool chosen = false;
  for (const auto& item : plan.places.items())
    if (item.value().is_object()) {
      const auto into = item.value().find("into");
      chosen = chosen || (into != item.value().end() && into->is_object() && !into->empty());
    }
  if (chosen) writePlaces(library, plan.places, ops);
  removeQuietly(ops, join(library.root(), workName));
}

}  // namespace detail
}  // namespace plumwick
