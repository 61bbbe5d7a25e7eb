/*
 * Loads one note into its editor state: first the manifest, then the page files on the pool while
 * the PDF engine opens the source documents, and last the page records on the main thread. Pool
 * work gets copied or shared values and never touches the editor state. Since the editor can close
 * during a wait, the steps test the state again before they use it. Success and failure both leave
 * through `end`, which finishes the promise. The document lookup keeps one handle per source in
 * the state, so pages of the same PDF share it.
 */
#include "app/editor/note_load.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <algorithm>
#include <cmath>

#include "app/base/app_module.h"
#include "app/base/pool_run.h"
#include "app/base/trace.h"
#include "app/canvas/canvas_doc.h"
#include "app/container/pool_each.h"
#include "app/container/raster_layer.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/note_save.h"
#include "app/model/manifest.h"
#include "app/model/markdown.h"
#include "app/model/note_paths.h"
#include "app/pages/page_text_layer.h"
#include "app/pages/page_texts.h"
#include "app/pdf/pdf_provider.h"

namespace plumwick {

// What the files of one page gave, gathered on the pool without touching a `Pg`. `pdfPage` is the
// exception: `takeRead` fills it in later from the engine's answers.
struct PageRead {
  PageEntry entry;
  NoteFiles files;
  Doc doc;
  QString text;
  bool hasLayer = false;
  std::optional<NoteFiles> sideFiles;
  Doc sideDoc;
  QString sideText;
  std::shared_ptr<CanvasDoc> canvas;
  bool canvasUnreadable = false;
  std::optional<PdfPageRef> pdfPage;
};

// Carries the read from the pool to `build`. Its pages keep the manifest's order and number, so
// position i here matches slot i of the PDF refs.
struct NoteLoad::Read {
  QString folder;
  Manifest manifest;
  std::vector<PageRead> pages;
};

namespace {

void trace(const QString& line) {
  Trace::note(line);
}

Manifest readManifest(const QString& folder) {
  if (!QDir().mkpath(folder)) throw FileSystemError("Could not create the note folder", folder);
  return Manifest::readNow(folder);
}

// Everything else that only needs the file system, read off the UI thread,
// the pages several at a time; the first failure in page order fails the
// read.
NoteLoad::Read readPages(const QString& folder, bool sheet, const Manifest& manifest) {
  NoteLoad::Read read;
  read.folder = folder;
  read.manifest = manifest;
  // The slots exist before the workers start, so each worker fills only its own and none moves in
  // memory meanwhile.
  std::vector<std::optional<PageRead>> pages(read.manifest.pages.size());
  poolEach(pages.size(), [&](std::size_t i) {
    const PageEntry& entry = read.manifest.pages[i];
    PageRead& page = pages[i].emplace(
        PageRead{entry, NoteFiles(folder, entry, sheet), {}, {}, false, std::nullopt, {}, {}, {}, false, {}});
    page.doc = page.files.loadNow();
    page.text = page.files.loadTextNow();
  });
  for (std::optional<PageRead>& page : pages) read.pages.push_back(std::move(*page));
  trace("note: page files read (" + QString::number(read.pages.size()) + " pages)");
  // This second pass starts only when the main files of the pages have been read, so a failure
  // there ends the read before side pages and canvases are tried.
  poolEach(read.pages.size(), [&](std::size_t i) {
    PageRead& page = read.pages[i];
    if (page.entry.kind == PageKind::pdf && page.entry.ink)
      page.hasLayer = QFileInfo::exists(layerPng(folder, page.entry));
    if (page.entry.side) {
      page.sideFiles.emplace(folder, *page.entry.side, sheet);
      page.sideDoc = page.sideFiles->loadNow();
      page.sideText = page.sideFiles->loadTextNow();
    }
    if (page.entry.kind == PageKind::canvas) {
      QByteArray bytes;
      try {
        QFile file(resolveNotePath(folder, "pages/" + page.entry.id + ".canvas"));
        if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
      } catch (const NoteFormatError&) {
      }
      // Empty bytes give an empty canvas that counts as readable; only a parse can clear the flag,
      // which `build` hands to the page as `canvasUnread`.
      bool readable = true;
      page.canvas =
          std::make_shared<CanvasDoc>(bytes.isEmpty() ? CanvasDoc::empty() : CanvasDoc::parse(bytes, &readable));
      page.canvasUnreadable = !readable;
    }
  });
  return read;
}

// `build` divides by the width to get the page height, so a size that is zero, negative, infinite
// or NaN must not get through.
bool usable(const PdfPageInfo& info) {
  return std::isfinite(info.width) && std::isfinite(info.height) && info.width > 0 && info.height > 0;
}

// Puts loaded text into a page's controller so that it counts neither as an
// edit nor as a save, without a caret.
void putText(Pg& page, const QString& markdown) {
  PageText& text = textOf(page);
  // The next version is noted before `apply`, so a comparison made during that call already finds
  // the change seen. Afterwards the version actually reached is stored.
  page.textSeen = text.version() + 1;
  text.apply(parseMarkdown(markdown), Selection{-1, -1});
  page.textSeen = text.version();
  // The loaded text becomes the only history entry, so undo cannot step back to the page as it was
  // before loading.
  page.textHistory = {text.snap()};
  page.textAt = 0;
  // The page's height follows its text from the start, before its field is shown.
  const TextMeasure measured = measureText(text);
  page.textH = measured.height;
  page.tailBlank = measured.tail;
}

// Puts the stored ink under each snapshot made while the load ran, so undoing an early stroke
// leads back to the stored page, not to an empty one. With three stored strokes, a history of zero
// and one stroke becomes three and four. Snapshots are constant, hence replaced and not changed.
void joinHistory(Pg& page, const Doc& loaded) {
  for (DocRef& snapshot : page.history) snapshot = std::make_shared<const Doc>(loaded.plus(*snapshot));
}

// Each step is taken on a later turn of the loop even when the pool ended
// its part before the continuation was attached, so a load never ends inside
// the editor's start and edits made meanwhile always meet a load in flight.
template <class T, class Step>
void later(QFuture<T> future, Step step) {
  // The continuation takes the future itself, so a failed read still reaches `step`, where
  // `result()` rethrows. A cancelled future skips the continuation; `onCanceled` then calls `step`
  // with an empty future, so the load still comes to an end.
  future
      .then(QCoreApplication::instance(),
            [step](QFuture<T> f) {
              QMetaObject::invokeMethod(
                  QCoreApplication::instance(), [step, f] { step(f); }, Qt::QueuedConnection);
            })
      .onCanceled([step] { step(QFuture<T>()); });
}

}  // namespace

NoteLoad::NoteLoad(InkPageState& s, std::shared_ptr<NoteSave> sv) : state(&s), save(sv) {
  promise = std::make_shared<QPromise<void>>();
  done = promise->future();
}

// The hook holds the loader weakly, so the caller must keep the returned pointer. Once a load
// runs, its continuations hold the loader as well.
std::shared_ptr<NoteLoad> NoteLoad::attach(InkPageState& s, std::shared_ptr<NoteSave> sv) {
  std::shared_ptr<NoteLoad> loader(new NoteLoad(s, std::move(sv)));
  std::weak_ptr<NoteLoad> weak = loader;
  s.hooks.load = [weak] {
    if (auto self = weak.lock()) self->load();
  };
  return loader;
}

// Must run once per load, as it finishes the promise. The failure flags are set first, so whoever
// waits on `done` finds them in place, and the saver learns that the note was not read.
void NoteLoad::end(bool ok) {
  if (!ok) {
    loadFailed = true;
    if (auto s = save.lock()) s->loadFailed = true;
  }
  if (state) state->revealWhenDrawn();
  promise->finish();
}

void NoteLoad::load() {
  promise->start();
  trace("note: loading starts");
  auto self = shared_from_this();
  // Folder and flag are copied here on the main thread, because the pool tasks must not read the
  // state.
  const QString folder = state->page.folder.path();
  const bool sheet = state->sheet();
  later(poolRun([folder] { return readManifest(folder); }),
        [self, folder, sheet](QFuture<Manifest> f) { self->takeManifest(f, folder, sheet); });
}

void NoteLoad::takeManifest(QFuture<Manifest> f, const QString& folder, bool sheet) {
  auto manifest = std::make_shared<Manifest>();
  try {
    // `result()` needs a result to return, so a read that ended without one is turned into an
    // exception and takes the failure path below.
    if (f.resultCount() == 0) throw std::runtime_error("The read stopped");
    *manifest = f.result();
  } catch (const std::exception& e) {
    trace(QStringLiteral("note: load failed: ") + e.what());
    return end(false);
  }
  // Closing during the read counts as a failed load; the promise still finishes, so nothing waits
  // on it forever.
  if (!state || !state->mounted()) return end(false);
  // The engine opens the PDF pages while the pool reads the page files: in a
  // long note each takes a while.
  auto refs = std::make_shared<PdfRefs>(manifest->pages.size());
  auto opened = std::make_shared<QPromise<void>>();
  opened->start();
  // Taken before the opening starts: in a note without PDF pages `openPdfs` finishes the promise
  // within the call.
  const QFuture<void> pdfs = opened->future();
  openPdfs(manifest, refs, 0, opened);
  const QFuture<Read> pages = poolRun([folder, sheet, manifest] { return readPages(folder, sheet, *manifest); });
  auto self = shared_from_this();
  // Waits for both halves, failed or not. After that nothing writes to `refs` any more, and
  // `takeRead` gets the page future to rethrow its error.
  later(QtFuture::whenAll(pdfs, pages), [self, pages, refs](auto) { self->takeRead(pages, *refs); });
}

void NoteLoad::takeRead(QFuture<Read> f, const PdfRefs& refs) {
  std::shared_ptr<Read> read;
  try {
    read = std::make_shared<Read>(f.result());
  } catch (const std::exception& e) {
    trace(QStringLiteral("note: load failed: ") + e.what());
    return end(false);
  }
  // Once per load, with or without PDF pages: one line per page would fill the trace.
  trace("note: PDF opened");
  if (!state || !state->mounted()) return end(false);
  InkPageState& s = *state;
  if (read->manifest.title) {
    s.manifestTitle = read->manifest.title;
    s.title() = *read->manifest.title;
    emit s.rebuild();
  }
  s.autoTitle = read->manifest.autoTitle;
  s.dir = QDir(read->folder);
  for (std::size_t i = 0; i < read->pages.size() && i < refs.size(); ++i) read->pages[i].pdfPage = refs[i];
  build(*read);
  end(true);
}

// The PDF pages of the note, one source document after another, all pages
// of a document asked for in one go; `opened` finishes after the last.
void NoteLoad::openPdfs(std::shared_ptr<const Manifest> manifest, std::shared_ptr<PdfRefs> refs, std::size_t source,
                        std::shared_ptr<QPromise<void>> opened) {
  // The list is rebuilt on each call in order of first appearance, so `source` keeps its meaning
  // between calls. For pages from a, b, a it is {a, b}: call 0 handles pages 0 and 2, call 1
  // handles page 1, and call 2 finishes.
  std::vector<QString> sources;
  for (const PageEntry& entry : manifest->pages)
    if (entry.kind == PageKind::pdf && entry.src && entry.index &&
        std::find(sources.begin(), sources.end(), *entry.src) == sources.end())
      sources.push_back(*entry.src);
  // A closed editor finishes the promise too; otherwise the wait in `takeManifest` would never
  // end.
  if (source == sources.size() || !state || !state->mounted()) {
    opened->finish();
    return;
  }
  const QString src = sources[source];
  QVector<int> indexes;
  // Runs parallel to `indexes`: if note pages 0 and 2 show PDF pages 4 and 1, `indexes` is {4, 1}
  // and this is {0, 2}, so the second answer goes to slot 2.
  std::vector<std::size_t> pages;
  for (std::size_t i = 0; i < manifest->pages.size(); ++i) {
    const PageEntry& entry = manifest->pages[i];
    if (entry.kind == PageKind::pdf && entry.src == src && entry.index) {
      indexes << *entry.index;
      pages.push_back(i);
    }
  }
  auto self = shared_from_this();
  QPointer<InkPageState> s = state;
  // One bad document must not stop the others: exceptions are swallowed, its slots stay empty, and
  // the chain goes on to the next source, as it does after a cancellation.
  documentOf(src)
      .then(QCoreApplication::instance(),
            [s, indexes](PdfHandle doc) {
              if (!s) throw std::runtime_error("The editor closed");
              return s->pdf.pageInfos(doc, indexes).then([doc](QVector<std::optional<PdfPageInfo>> infos) {
                return std::make_pair(doc, infos);
              });
            })
      .unwrap()
      .then(QCoreApplication::instance(),
            [refs, pages, indexes](std::pair<PdfHandle, QVector<std::optional<PdfPageInfo>>> got) {
              for (std::size_t k = 0; k < pages.size() && qsizetype(k) < got.second.size(); ++k)
                if (const std::optional<PdfPageInfo>& info = got.second[qsizetype(k)]; info && usable(*info))
                  (*refs)[pages[k]] = PdfPageRef{got.first, indexes[qsizetype(k)], *info};
            })
      .onFailed([](const std::exception&) {})
      .onFailed([] {})
      .then(QCoreApplication::instance(),
            [self, manifest, refs, source, opened] { self->openPdfs(manifest, refs, source + 1, opened); })
      .onCanceled(QCoreApplication::instance(),
                  [self, manifest, refs, source, opened] { self->openPdfs(manifest, refs, source + 1, opened); });
}

// Errors come back as failed futures and are not thrown, so callers handle them in one chain.
QFuture<PdfHandle> NoteLoad::documentOf(const QString& source) {
  if (!state) return QtFuture::makeExceptionalFuture<PdfHandle>(std::make_exception_ptr(std::runtime_error("gone")));
  if (auto found = state->pdfs.find(source); found != state->pdfs.end())
    return QtFuture::makeReadyFuture(found->second);
  QString path;
  try {
    path = resolveNotePath(state->page.folder.path(), source);
  } catch (const NoteFormatError&) {
    return QtFuture::makeExceptionalFuture<PdfHandle>(std::current_exception());
  }
  QPointer<InkPageState> s = state;
  return state->pdf.openFile(path).then(QCoreApplication::instance(), [s, source](PdfHandle doc) -> PdfHandle {
    // The state can outlive its closing while the final save runs, so being alive is not enough. A
    // handle that arrives then is closed here and does not enter `pdfs`.
    if (!s || !s->mounted()) {
      if (s) s->pdf.close(doc);
      throw std::runtime_error("The editor closed");
    }
    // `emplace` keeps an existing entry. When two calls open the same source at once, the first to
    // arrive is stored; the second closes its own handle and returns the stored one.
    auto [at, fresh] = s->pdfs.emplace(source, doc);
    if (!fresh) s->pdf.close(doc);  // another caller opened it meanwhile
    return at->second;
  });
}

// Looks up a single page. A missing source, a failed opening or an unusable size gives an empty
// result, not a failed future.
QFuture<std::optional<PdfPageRef>> NoteLoad::pdfPageOf(const PageEntry& entry) {
  using Result = std::optional<PdfPageRef>;
  if (!state || !entry.src || !entry.index) return QtFuture::makeReadyFuture(Result());
  const int index = *entry.index;
  QPointer<InkPageState> s = state;
  return documentOf(*entry.src)
      .then(QCoreApplication::instance(),
            [s, index](PdfHandle doc) -> QFuture<Result> {
              if (!s) return QtFuture::makeReadyFuture(Result());
              return s->pdf.pageInfos(doc, {index}).then([doc, index](QVector<std::optional<PdfPageInfo>> infos) {
                if (infos.isEmpty() || !infos.front() || !usable(*infos.front())) return Result();
                return Result(PdfPageRef{doc, index, *infos.front()});
              });
            })
      .unwrap()
      .onFailed([](const std::exception&) { return Result(); })
      .onFailed([] { return Result(); });
}

void NoteLoad::build(const Read& read) {
  InkPageState& s = *state;
  for (std::size_t i = 0; i < read.pages.size(); ++i) {
    const PageRead& r = read.pages[i];
    PgRef rec;
    if (i == 0) {
      // The first record exists before the load and may already hold ink and text, so it is filled
      // in and not replaced.
      rec = s.pages.front();
    } else {
      rec = std::make_shared<Pg>();
      s.pages.append(rec);
    }
    rec->entry = r.entry;
    rec->files = r.files;
    joinHistory(*rec, r.doc);
    if (r.entry.kind != PageKind::pdf) {
      // Text typed on the first page before its file was read is kept after
      // the stored text, and saved.
      const bool typed = i == 0 && rec->text && !rec->text->value().text.isEmpty();
      const QString early = typed ? rec->text->markdown() : QString();
      // Stored "A" and typed "B" give "A", a blank line and "B"; with nothing stored, just "B".
      // `putText` marks the result as seen, so the save has to be asked for explicitly below.
      putText(*rec, typed && !r.text.isEmpty() ? r.text + "\n\n" + early : typed ? early : r.text);
      if (typed && s.hooks.scheduleTextSave) s.hooks.scheduleTextSave();
    }
    // Wiring comes after `putText`, so the new listeners do not hear the loaded text go in.
    if (i > 0 && r.entry.kind == PageKind::flow && s.hooks.wire) s.hooks.wire(*rec);
    if (r.entry.kind == PageKind::canvas) {
      rec->canvas = r.canvas;
      rec->canvasUnread = r.canvasUnreadable;
      rec->fixedH = canvasH;
    }
    if (r.entry.kind == PageKind::pdf) {
      rec->pdfPage = r.pdfPage;
      // Scales the PDF page to the common page width: 600 wide and 900 high gives 1.5 times
      // `Pg::width`.
      rec->fixedH = r.pdfPage ? r.pdfPage->info.height * Pg::width / r.pdfPage->info.width : noPdfH;
      rec->hasLayer = r.hasLayer;
    }
    if (r.entry.side && r.sideFiles) {
      auto side = std::make_shared<Pg>(*r.entry.side);
      side->files = r.sideFiles;
      // A plain pointer, because the main page owns the side page; a shared one would keep both
      // alive forever.
      side->parent = rec.get();
      side->history = {std::make_shared<const Doc>(r.sideDoc)};
      putText(*side, r.sideText);
      rec->side = side;
      if (s.hooks.wire) s.hooks.wire(*side);
    }
  }
  for (Pg* p : s.all()) p->shownExtra = p->extra(s.sheet());
  emit s.rebuild();
  if (s.current().inkDirty && s.hooks.scheduleSave) s.hooks.scheduleSave();
  // A manifest write still owed goes out only now, when the page list is complete; earlier it
  // would have listed just the first page.
  if (s.manifestAgain && s.hooks.writeManifest) s.hooks.writeManifest();
  if (s.hooks.updateNear) s.hooks.updateNear();
  if (s.page.view) {
    // The stored zoom may lie outside the limits that hold for this editor now.
    s.zoom = std::clamp(s.page.view->zoom, s.minZoom(), s.maxZoom());
    restoreView(2, s.page.view->y);
  }
  s.viewChanged();
  trace("note: ready");
  if (s.page.openMap && !s.pages.isEmpty() && s.pages.front()->isCanvas()) {
    QPointer<InkPageState> self(&s);
    // The page may be deleted or the editor closed before the frame comes, so neither is kept
    // alive here.
    std::weak_ptr<Pg> first = s.pages.front();
    s.clock.afterNextFrame([self, first] {
      const PgRef p = first.lock();
      if (self && self->mounted() && p && self->hooks.openMap) self->hooks.openMap(*p);
    });
  }
}

// Puts page height `y` at the view top after the next frame, then repeats it `count` - 1 times
// with the scale and layout of that moment. With `y` 300, scale 1.5 and view top 40 the offset is
// 40 - 450 = -410, and 300 maps back to 40.
void NoteLoad::restoreView(int count, double y) {
  auto self = shared_from_this();
  state->clock.afterNextFrame([self, count, y] {
    if (!self->state || !self->state->mounted()) return;
    InkPageState& s = *self->state;
    s.layoutPages();
    s.offset.setY(s.viewTop() - y * s.scale);
    s.viewChanged();
    if (count > 1) self->restoreView(count - 1, y);
  });
}

}  // namespace plumwick
