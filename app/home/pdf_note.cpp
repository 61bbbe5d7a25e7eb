#include "app/home/pdf_note.h"

#include "app/container/annot_adoption.h"
#include "app/container/note_unpack.h"
#include "app/library/library_disk.h"
#include "app/library/library_names.h"
#include "app/library/note_library.h"
#include "app/library/unsorted_inbox.h"
#include "app/model/manifest.h"
#include "app/model/page_entry.h"
#include "app/pdf/pdf_engine.h"

namespace plumwick {

QString fileNameOf(const QString& path) {
  return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

namespace {

template <class T>
T waitFor(QFuture<T> future) {
  future.waitForFinished();
  if (future.isCanceled() && future.resultCount() == 0) throw PdfError("The PDF engine stopped");
  return future.result();
}

// The page count of a PDF and the text of its first page ("" when it has
// none or it cannot be read).
std::pair<int, QString> pagesAndText(const QString& pdf) {
  PdfEngine& engine = PdfEngine::shared();
  const PdfHandle doc = waitFor(engine.openFile(pdf));
  int pages = 0;
  QString text;
  try {
    pages = waitFor(engine.pageCount(doc));
    if (pages > 0) {
      try {
        text = waitFor(engine.pageText(doc, 0)).text;
      } catch (const std::exception&) {
        text.clear();  // a page without readable text is no failure
      }
    }
  } catch (...) {
    engine.close(doc).waitForFinished();
    throw;
  }
  engine.close(doc).waitForFinished();
  return {pages, text};
}

}  // namespace

MadePdfNote makePdfNote(NoteLibrary& library, FileOps& ops, const QString& path, const QString& inFolder) {
  const QString note = library.createNote(Library::prettyName(fileNameOf(path)), inFolder, false, true);
  try {
    // A note packed by another library comes in as that note, with its pages,
    // ink, text and sub-notes.
    if (waitFor(unpackNote(path, note))) {
      const auto [pages, text] = pagesAndText(LibraryDisk::join(note, "source/note.pdf"));
      if (pages <= 0) throw PdfError("the PDF has no pages");
      return {note, text.left(Inbox::textLimit)};
    }
    const QString source = "source/" + PageEntry::newId() + ".pdf";
    const QString copy = LibraryDisk::join(note, source);
    ops.makePath(LibraryDisk::parentOf(copy));
    ops.writeDurably(copy, ops.readWhole(path));
    const auto [pages, text] = pagesAndText(copy);
    if (pages <= 0) throw PdfError("the PDF has no pages");
    std::vector<PageEntry> entries;
    for (int i = 0; i < pages; ++i) {
      PageEntry page = PageEntry::pdf(source, i);
      entries.push_back(page);
    }
    library.writeManifest(note, entries);
    adoptNoteAnnotationsNow(note, Manifest::readNow(note));
    return {note, text.left(Inbox::textLimit)};
  } catch (...) {
    try {
      ops.removeTree(note);
    } catch (...) {
    }
    throw;
  }
}

}  // namespace plumwick
