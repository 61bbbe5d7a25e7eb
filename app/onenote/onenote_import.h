#pragma once
// Bringing OneNote pages over as folder notes of the library. A run plans
// first (which pages are new, which folder each goes to), then fetches all
// of them through one page stream and writes each as it arrives, and at its
// end records what came over, so that a later run brings only new pages.
// A note is made in a work folder of the library and moved into place whole
// once written, so a failure halfway leaves no half-made note behind.
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/library/note_library.h"
#include "app/onenote/onenote_desktop.h"
#include "app/onenote/onenote_page.h"
#include "app/pdf/pdf_engine.h"

namespace plumwick {

struct OneNoteImportResult {
  int failed = 0;
  QStringList failedPages;  // "name (notebook, section)"
  int notebooks = 0;
  int pages = 0;
  SkipCounts skipped;  // what was not brought over, by kind
};

// (pages done, pages in the run, the name of the next page or "").
using OneNoteProgress = std::function<void(int done, int total, const QString& next)>;

// Brings every page of the books that has not come over yet; pages come from
// oneNotePages. Call it on the UI loop; progress is called and the future
// finishes there. A page that fails is counted and the run goes on; the run
// itself fails when planning cannot make a folder (before any page is
// fetched), when the page stream fails (the bookkeeping is then not
// written) or when the bookkeeping cannot be written at the end. Cancelling
// the future stops the run: its child is ended at once, and the future
// finishes, without a result, once no page is being written. The library
// and the engine must outlive the future.
QFuture<OneNoteImportResult> importOneNote(NoteLibrary& library, const QList<OneNoteBook>& books,
                                           OneNoteProgress progress, PdfProvider& pdf = PdfEngine::shared());

// Writes the page as a new note inside `folder`, named from its title by the
// library's rules; the note's folder. On the thread pool.
QFuture<QString> writeOneNotePage(NoteLibrary& library, const QString& folder, OneNotePage page,
                                  PdfProvider& pdf = PdfEngine::shared());

namespace detail {

// The hidden folder of the library root where notes are made.
inline const QString workName = QStringLiteral(".onenote-work");

// writeOneNotePage, blocking; lowers the page's "attached file" count for
// every PDF kept as a sub-note.
QString writeOneNotePageNow(NoteLibrary& library, const QString& folder, OneNotePage& page, PdfProvider& pdf);

// The folder of a section group or section inside `parent`: the one of its
// cleaned name when there is one, else made under that name.
QString subFolder(NoteLibrary& library, const QString& parent, const QString& name);

// Where a page's id is recorded once it has come over: in the notebook's
// entry of the places file, or in the record of a notebook folder.
struct Bookkeeping {
  enum class Kind { places, record };
  Kind kind = Kind::record;
  QString key;  // the notebook id, or the notebook folder
};

struct ImportJob {
  QString folder;  // the library folder that receives the note
  QString id;
  QString name;
  Bookkeeping record;
  QString where;  // "notebook, section"
};

struct ImportPlan {
  nlohmann::ordered_json places;
  std::map<QString, nlohmann::ordered_json> records;  // by notebook folder
  std::vector<ImportJob> jobs;

  // Marks the job's page as brought over, in memory.
  void record(const ImportJob& job);
};

// Reads the bookkeeping and decides the job of every new page, making the
// folders the jobs need. Blocks.
ImportPlan planImport(NoteLibrary& library, const QList<OneNoteBook>& books);
// Writes every notebook record of the plan, and the places file when some
// section has a chosen place. Blocks.
void finishImport(NoteLibrary& library, const ImportPlan& plan);

}  // namespace detail
}  // namespace plumwick
