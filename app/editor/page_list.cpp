/*
 * Keeps the order of a note's pages: adding note pages, canvases and imported PDFs, moving,
 * removing and restoring them, with the menus that offer this. The public changes follow one path:
 * finish the running edit, alter the list and the current index, clear the side page, then
 * rebuild, lay out and write the manifest. Changes are recorded in a journal, and step() replays
 * an entry in either direction through the same methods without recording it again. A PDF import
 * runs as a chain of futures that shares one job and touches the list only at its end. Lookup is
 * by the identity of the page record, so a page can be found after its index has changed.
 */
#include "app/editor/page_list.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <map>

#include "app/base/file_slots.h"
#include "app/base/pool_run.h"
#include "app/base/trace.h"
#include "app/canvas/canvas_doc.h"
#include "app/container/annot_adoption.h"
#include "app/container/raster_layer.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/note_load.h"
#include "app/editor/side_pages.h"
#include "app/pages/page_texts.h"
#include "app/pdf/pdf_provider.h"

namespace plumwick {

namespace {

// A failure of the import whose text is shown as the problem's details.
class ImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

QString failureText(const std::exception& e) {
  const QString text = QString::fromUtf8(e.what());
  return text.isEmpty() ? QStringLiteral("unknown failure") : text;
}

DsMenuItem item(const QString& value, const QString& label, char32_t icon, const QString& key) {
  DsMenuItem i;
  i.value = value;
  i.label = label;
  i.icon = DsGlyph{icon};
  i.key = key;
  return i;
}

}  // namespace

// What one import carries from step to step.
struct PageList::ImportJob {
  int after = 0;
  QString folder;
  QString src;
  QString copy;
  std::vector<PageEntry> entries;
  bool adopted = false;
  PdfHandle doc = 0;
};

PageList::PageList(InkPageState& s) : state(s) {}

bool PageList::ready() const {
  if (!state.dir) return false;
  // While the note loads, records without entries stand for pages not read yet.
  return std::all_of(state.pages.begin(), state.pages.end(), [](const PgRef& p) { return bool(p->entry); });
}

int PageList::indexOf(const Pg& page) const {
  for (int i = 0; i < state.pages.size(); ++i)
    if (state.pages[i].get() == &page) return i;
  return -1;
}

void PageList::record(const QString& kind, const PgRef& page) {
  // Steps that had been undone are dropped before the new one goes in. With 5 steps and journalAt
  // at 3, the last 2 are erased, the new step becomes the fourth and journalAt is 4.
  state.journal.erase(state.journal.begin() + state.journalAt, state.journal.end());
  state.journal.append({kind, page});
  state.journalAt += 1;
}

void PageList::finishEdit() {
  if (state.hooks.finishEdit) state.hooks.finishEdit(false, false);
}

void PageList::written() {
  if (state.hooks.writeManifest) state.hooks.writeManifest();
}

PgRef PageList::makeRecord(const PageEntry& entry) {
  auto rec = std::make_shared<Pg>(entry);
  // Needs an open note, as the folder is read through state.dir without a check.
  rec->files.emplace(state.dir->path(), entry, state.sheet());
  return rec;
}

void PageList::addPage(int after, bool show) {
  if (!ready()) return;
  // The running edit is closed while index and side still point at the page it belongs to.
  finishEdit();
  const PgRef rec = makeRecord(PageEntry::flow());
  if (state.hooks.wire) state.hooks.wire(*rec);
  // An after of -1 puts the page first, and a value past the end appends it.
  const int at = std::clamp(after + 1, 0, int(state.pages.size()));
  state.pages.insert(at, rec);
  state.index = at;
  state.side = nullptr;
  record("a", rec);
  emit state.rebuild();
  state.viewChanged();
  written();
  state.work(*rec);
  if (show) state.showPage(rec);
}

void PageList::addMap(int after) {
  if (!ready()) return;
  finishEdit();
  const PgRef rec = makeRecord(PageEntry::canvas());
  rec->canvas = std::make_shared<CanvasDoc>(CanvasDoc::empty());
  // The fixed height makes layoutPages use this value instead of growing the page with its
  // content.
  rec->fixedH = NoteLoad::canvasH;
  const int at = std::clamp(after + 1, 0, int(state.pages.size()));
  state.pages.insert(at, rec);
  state.index = at;
  state.side = nullptr;
  record("a", rec);
  emit state.rebuild();
  state.viewChanged();
  written();
  state.showPage(rec, false);
  // The map opens only after a frame has passed with the new page in place. By then the editor may
  // be gone or the page taken out again, so both are checked, and the weak reference does not keep
  // the page alive.
  state.clock.afterNextFrame([self = QPointer<InkPageState>(&state), weak = std::weak_ptr<Pg>(rec)] {
    const PgRef p = weak.lock();
    if (self && self->mounted() && p && self->pages.contains(p) && self->hooks.openMap) self->hooks.openMap(*p);
  });
}

void PageList::importFailed(const QString& details) {
  Trace::note("pages: import failed: " + details);
  if (state.mounted() && state.hooks.problem) state.hooks.problem(importTitle, importMessage, details);
}

// Picks a file, copies it into the note on a pool thread, counts its pages, adopts its
// annotations, opens the copy anew, reads the page sizes and passes everything to importDone. A
// step that yields false ends the import quietly, as when no file was picked or the editor closed;
// an exception in any step skips the rest and reaches the failure handlers at the end. The editor
// can go away between steps, so each of them checks again.
QFuture<void> PageList::importPdf(int after) {
  if (!ready()) return QtFuture::makeReadyFuture();
  QPointer<InkPageState> self(&state);
  auto job = std::make_shared<ImportJob>();
  job->after = after;
  job->folder = state.dir->path();
  auto alive = [self] { return self && self->mounted(); };
  auto failed = [self](const QString& details) {
    if (self) self->pageList->importFailed(details);
  };
  QFuture<std::optional<QString>> chosen;
  try {
    // The picker can throw before it returns a future. The handlers at the end of the chain would
    // not see that, so it is reported here.
    chosen = pickPdfFile()();
  } catch (const std::exception& e) {
    failed(failureText(e));
    return QtFuture::makeReadyFuture();
  }
  return chosen
      .then(&state,
            [self, job, alive](std::optional<QString> path) -> QFuture<bool> {
              if (!path || !alive()) return QtFuture::makeReadyFuture(false);
              // A fresh page id names the copy, so it never meets an earlier import's.
              job->src = "source/" + PageEntry::newId() + ".pdf";
              job->copy = QDir(job->folder).filePath(job->src);
              // Runs off the editor's thread, so it works on its own copy of the source path and
              // on the shared job, not on the state.
              return poolRun([from = *path, job] {
                if (!QDir().mkpath(QFileInfo(job->copy).absolutePath()))
                  throw ImportError("could not create the source folder");
                // QFile::copy refuses to overwrite, so a leftover target has to go first.
                QFile::remove(job->copy);
                if (!QFile::copy(from, job->copy)) throw ImportError("could not copy the file");
                return true;
              });
            })
      .unwrap()
      .then(&state,
            [self, job, alive](bool copied) -> QFuture<bool> {
              if (!copied || !alive()) return QtFuture::makeReadyFuture(false);
              PdfProvider& pdf = self->pdf;
              return pdf.openFile(job->copy)
                  .then(self.data(),
                        [self, job](PdfHandle doc) {
                          return self->pdf.pageCount(doc).then(self.data(), [self, doc](QFuture<int> count) {
                            self->pdf.close(doc);
                            return count.result();  // the engine's failure passes on, after the close
                          });
                        })
                  .unwrap()
                  .then(self.data(),
                        [self, job, alive](int count) -> QFuture<bool> {
                          // Thrown inside a continuation, this fails the future and surfaces as
                          // the details of the problem. It also ensures that importDone has at
                          // least one page, whose record it uses without a check.
                          if (count < 1) throw ImportError(PageList::noPages.toStdString());
                          std::map<int, PageEntry> byIndex;
                          for (int i = 0; i < count; ++i) {
                            job->entries.push_back(PageEntry::pdf(job->src, i));
                            byIndex.emplace(i, job->entries.back());
                          }
                          if (!alive()) return QtFuture::makeReadyFuture(false);
                          // A failed adoption becomes false instead of an error: the pages still
                          // come in, only without joined annotations.
                          return adoptAnnotations(job->folder, job->src, byIndex)
                              .onFailed([](const std::exception&) { return false; })
                              .then([job](bool adopted) {
                                job->adopted = adopted;
                                return true;
                              });
                        })
                  .unwrap();
            })
      .unwrap()
      .then(&state,
            [self, job, alive](bool going) -> QFuture<bool> {
              if (!going || !alive()) return QtFuture::makeReadyFuture(false);
              // The copy may have been rewritten without its annotations.
              return self->pdf.openFile(job->copy)
                  .then(self.data(),
                        [self, job, alive](PdfHandle doc) {
                          QVector<int> indexes;
                          for (const PageEntry& e : job->entries) indexes << *e.index;
                          // Up to here no one else knows this handle, so it is closed on the spot.
                          // Past this point it is filed in pdfs under the source path, and a
                          // handle already held there is closed before being replaced.
                          if (!alive()) {
                            if (self) self->pdf.close(doc);
                            return QtFuture::makeReadyFuture(false);
                          }
                          job->doc = doc;
                          if (auto old = self->pdfs.find(job->src); old != self->pdfs.end())
                            self->pdf.close(old->second);
                          self->pdfs[job->src] = doc;
                          return self->pdf.pageInfos(doc, indexes)
                              .then(self.data(), [self, job](QVector<std::optional<PdfPageInfo>> infos) {
                                if (!self || !self->mounted()) return false;
                                self->pageList->importDone(*job, infos);
                                return true;
                              });
                        })
                  .unwrap();
            })
      .unwrap()
      .then([](bool) {})
      .onFailed(&state, [failed](const std::exception& e) { failed(failureText(e)); })
      .onFailed(&state, [failed] { failed(QStringLiteral("unknown failure")); });
}

void PageList::importDone(const ImportJob& job, const QVector<std::optional<PdfPageInfo>>& infos) {
  finishEdit();
  // The pages of one import share this list, which lets setPageIn take them out and put them back
  // together. It holds weak references because each page holds the list, and strong ones would
  // keep the whole ring alive.
  auto group = std::make_shared<QList<std::weak_ptr<Pg>>>();
  QList<PgRef> added;
  for (std::size_t i = 0; i < job.entries.size(); ++i) {
    const PgRef rec = makeRecord(job.entries[i]);
    rec->group = group;
    // The size list may be shorter than the entries or have gaps; such a page still gets a record,
    // with a stand-by height and no PDF page attached.
    const std::optional<PdfPageInfo>& info = qsizetype(i) < infos.size() ? infos[qsizetype(i)] : std::nullopt;
    if (info && info->width > 0 && info->height > 0) {
      rec->pdfPage = PdfPageRef{job.doc, int(i), *info};
      // Scales the height to the common page width: a page of 600 by 900 becomes 1.5 times
      // Pg::width tall.
      rec->fixedH = info->height * Pg::width / info->width;
    } else {
      rec->fixedH = NoteLoad::noPdfH;
    }
    // Starts at its final value, so the new page does not ease into its width.
    rec->shownExtra = rec->extra(state.sheet());
    group->append(rec);
    added.append(rec);
  }
  const int at = std::clamp(job.after + 1, 0, int(state.pages.size()));
  for (int i = 0; i < added.size(); ++i) state.pages.insert(at + i, added[i]);
  state.index = at;
  state.side = nullptr;
  // One step for the whole import: undoing it reaches the other pages through the group.
  record("a", added.front());
  emit state.rebuild();
  state.viewChanged();
  written();
  state.showPage(added.front(), false);
  Trace::note("pages: PDF imported (" + QString::number(added.size()) + " pages)");
  // The pages are already on screen at this point; joining the annotations is a second pass with
  // its own rebuild.
  if (!job.adopted) return;
  // The adopted annotations are in the new pages' files now: join them in.
  for (const PgRef& rec : added) {
    rec->hasLayer = QFileInfo::exists(layerPng(job.folder, *rec->entry));
    try {
      const Doc loaded = rec->files->loadNow();
      // The annotations go into every snapshot of the history, not just the current one; otherwise
      // stepping back within the page would make them vanish.
      for (DocRef& snapshot : rec->history) snapshot = std::make_shared<const Doc>(loaded.plus(*snapshot));
    } catch (const std::exception& e) {
      Trace::note(QStringLiteral("pages: adopted ink unreadable: ") + e.what());
    }
  }
  emit state.rebuild();
  state.viewChanged();
}

void PageList::movePage(const PgRef& page, int delta, bool rec) {
  if (!page) return;
  const int b = indexOf(*page), c = b + delta;
  // Covers a page that is not in the list as well as a move past either end. An unknown page gives
  // b = -1, and with a delta of 1 that makes c = 0, so c alone would not catch it.
  if (b < 0 || c < 0 || c >= state.pages.size()) return;
  finishEdit();
  state.pages.swapItemsAt(b, c);
  state.index = c;
  state.side = nullptr;
  // step() passes rec as false; recording a replayed move would cut off the steps that can still
  // be redone.
  if (rec) record(delta < 0 ? "u" : "v", page);
  emit state.rebuild();
  state.viewChanged();
  written();
  state.showPage(page, false);
}

void PageList::deletePage(const PgRef& page) {
  // The last remaining page stays, so this method does not empty the list.
  if (!page || state.pages.size() <= 1 || indexOf(*page) < 0) return;
  finishEdit();
  record("d", page);
  // Passing single as true removes just this page, even when it came with an import.
  setPageIn(page, false, true);
}

// Takes a page out or puts it back, together with its import group unless single is set. It does
// not touch the journal, so deletePage and step can share it. A group page that no longer exists
// is skipped, because its weak reference fails to lock.
void PageList::setPageIn(const PgRef& page, bool in, bool single) {
  if (!page) return;
  QList<PgRef> concerned;
  if (single || !page->group) {
    concerned.append(page);
  } else {
    for (const std::weak_ptr<Pg>& w : *page->group)
      if (PgRef p = w.lock()) concerned.append(p);
  }
  if (in) {
    // The page returns to the index it had when removed, or to the end if none is known. The clamp
    // is needed because the list may have become shorter since.
    const auto remembered = removedAt.find(page.get());
    int at = remembered != removedAt.end() ? remembered->second : int(state.pages.size());
    at = std::clamp(at, 0, int(state.pages.size()));
    int put = at;
    for (const PgRef& p : concerned) {
      // Pages already in the list are not inserted twice, and put moves on only after an
      // insertion. Three missing pages with at = 3 land at 3, 4 and 5, in group order.
      if (!state.pages.contains(p)) state.pages.insert(put++, p);
      takenOut.erase(p.get());
    }
    state.index = at;
  } else {
    const int at = indexOf(*page);
    // Has to be read before the removal below. Only the named page's index is kept; its group
    // follows behind it on return.
    if (at >= 0) removedAt[page.get()] = at;
    for (const PgRef& p : concerned) {
      // Focus is given up while the page is still in the list, for the main text and the side
      // page's text alike.
      if (p->focus && p->focus->hasFocus()) p->focus->unfocus();
      if (p->side && p->side->focus && p->side->focus->hasFocus()) p->side->focus->unfocus();
      if (state.pages.removeAll(p) > 0) takenOut[p.get()] = p;
    }
    // Removing the last page of the list moves the index to the new last one. The inner max keeps
    // the upper bound at 0 if no pages are left.
    state.index = std::clamp(state.index, 0, std::max(0, int(state.pages.size()) - 1));
  }
  state.side = nullptr;
  emit state.rebuild();
  state.viewChanged();
  written();
  state.seenSoon();
}

// Still answers after the page has come back, as setPageIn leaves the entry in place.
std::optional<int> PageList::removedIndex(const Pg& page) const {
  const auto found = removedAt.find(&page);
  if (found == removedAt.end()) return std::nullopt;
  return found->second;
}

void PageList::step(const JournalStep& s, bool undo) {
  const PgRef& page = s.page;
  if (!page) return;
  // Undo runs each kind backwards. Undoing "a" removes the page with its group, undoing "d" puts
  // one page back, and "u" and "v" swap direction: "u" moved the page up, so its undo moves it by
  // 1.
  if (s.kind == "a")
    setPageIn(page, !undo);
  else if (s.kind == "d")
    setPageIn(page, undo, true);
  else if (s.kind == "u")
    movePage(page, undo ? 1 : -1, false);
  else if (s.kind == "v")
    movePage(page, undo ? -1 : 1, false);
  else if (s.kind == "k" || s.kind == "l")
    state.sidePages->step(s, undo);
}

QList<DsMenuItem> PageList::addItems(const QString& prefix, bool separator) const {
  QList<DsMenuItem> items{item("page", "Add a note page", 0xE236, prefix + ": Add a note page"),
                          item("pdf", "Add a PDF", 0xE702, prefix + ": Add a PDF"),
                          item("canvas", "Add a canvas", 0xE6CE, prefix + ": Add a canvas")};
  items.front().separator = separator;
  return items;
}

void PageList::addChosen(const QVariant& value) {
  const QString what = value.toString();
  if (what == "page")
    addPage(state.index);
  else if (what == "pdf")
    importPdf(state.index);
  else if (what == "canvas")
    addMap(state.index);
}

QWidget* PageList::menu(const QList<DsMenuItem>& items, std::function<void()> closePopup) {
  QPointer<InkPageState> self(&state);
  return new DsMenuPanel(
      items,
      [self, closePopup](const QVariant& v) {
        // The popup closes first, before a choice rebuilds the editor or opens a file picker.
        if (closePopup) closePopup();
        if (self) self->pageList->addChosen(v);
      },
      false);
}

QList<DsMenuItem> PageList::pageMenuItems(int index, const Pg& page) const {
  QList<DsMenuItem> items;
  // Offered outside the sheet only, for a PDF page whose size was read and which has no side page
  // yet.
  if (!state.sheet() && page.isPdf() && page.pdfPage && !page.side)
    items << item("side", "Add side page", 0xE542, "Add side page");
  DsMenuItem up = item("up", "Move page up", 0xE08E, "Move page up");
  // These conditions match the limits in movePage and deletePage, so an entry that would do
  // nothing appears disabled.
  up.enabled = index > 0;
  DsMenuItem down = item("down", "Move page down", 0xE03E, "Move page down");
  down.enabled = index < state.pages.size() - 1;
  DsMenuItem del = item("delete", "Delete page", 0xE4A6, "Delete page");
  del.danger = true;
  del.enabled = state.pages.size() > 1;
  items << up << down << del;
  return items;
}

void PageList::pageMenu(int index, const PgRef& page, QWidget* context) {
  QPointer<InkPageState> self(&state);
  // The menu may stay open while the page is removed, so it holds the page weakly; a menu closed
  // without a choice gives an empty result and nothing happens.
  std::weak_ptr<Pg> weak = page;
  showDsMenu(context, pageMenuItems(index, *page)).then(&state, [self, weak](const DsResult& picked) {
    const PgRef p = weak.lock();
    if (self && p && picked) self->pageList->pageChosen(p, picked->toString());
  });
}

void PageList::pageChosen(const PgRef& page, const QString& value) {
  if (!state.mounted() || !page) return;
  // Looked up afresh because the order may have changed while the menu was open; a page that has
  // left the list is ignored.
  const int b = indexOf(*page);
  if (b < 0) return;
  if (value == "side") {
    state.sidePages->addSide(page);
  } else if (value == "delete") {
    // When this callback is set it takes over the whole deletion and gets the index as well;
    // deletePage is the fallback.
    if (deleteWithUndo)
      deleteWithUndo(page, b);
    else
      deletePage(page);
  } else if (value == "up") {
    movePage(page, -1);
  } else if (value == "down") {
    movePage(page, 1);
  }
}

PageText* PageList::editable(Pg* page) const {
  // A given page comes first, then the open side page, then the current page. PDF and canvas pages
  // yield null, so callers have to check, and the pointer stays owned by the page.
  Pg* p = page ? page : state.side ? state.side : &state.current();
  if (p->isPdf() || p->isCanvas()) return nullptr;
  return p->text.get();
}

}  // namespace plumwick
