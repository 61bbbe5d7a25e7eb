/*
 * Turns edits into queued file writes and settles each outcome on the application's main thread.
 * An edit marks the current page and restarts a timer; saveNow then takes a copy of what each
 * marked page holds, clears its marks and queues the write, and the continuation puts the marks
 * back if the write threw. The manifest takes a parallel route, with manifestAgain as its mark.
 * Closing runs the same saveNow and reads the marks afterwards, so they are the record of what
 * still has to reach the disk.
 */
#include "app/editor/note_save.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>

#include "app/base/json_text.h"
#include "app/editor/ink_page_state.h"
#include "app/library/library_names.h"
#include "app/model/manifest.h"
#include "app/pages/page_text.h"

namespace plumwick {
namespace {

// Waiting on a finished future returns at once but rethrows the exception stored in it, which is
// how a write's failure becomes text. An empty result means success.
QString errorText(QFuture<void> done) {
  try {
    done.waitForFinished();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
  return {};
}

// The joined future drops its parts' outcomes, so it completes even after failed writes; a caller
// that needs the verdict asks unsaved() afterwards.
QFuture<void> joined(QList<QFuture<void>> parts) {
  if (parts.isEmpty()) return QtFuture::makeReadyFuture();
  return QtFuture::whenAll(parts.begin(), parts.end()).then([](const QList<QFuture<void>>&) {});
}

}  // namespace

NoteSave::NoteSave(InkPageState& s, FileOps& o) : state(&s), ops(o) {}

// The hooks hold only weak pointers, so the caller must keep the returned one. Once it and the
// last running write let go, the hooks do nothing or return finished futures.
std::shared_ptr<NoteSave> NoteSave::attach(InkPageState& s, FileOps& o) {
  std::shared_ptr<NoteSave> save(new NoteSave(s, o));
  std::weak_ptr<NoteSave> weak = save;
  s.hooks.scheduleSave = [weak] {
    if (auto self = weak.lock()) self->scheduleSave(false);
  };
  s.hooks.scheduleTextSave = [weak] {
    if (auto self = weak.lock()) self->scheduleSave(true);
  };
  s.hooks.saveNow = [weak] {
    if (auto self = weak.lock()) self->saveNow();
  };
  s.hooks.savedNow = [weak] {
    auto self = weak.lock();
    return self ? self->saveNow() : QtFuture::makeReadyFuture();
  };
  s.hooks.writeManifest = [weak] {
    if (auto self = weak.lock()) self->writeManifest();
  };
  s.hooks.closingSave = [weak] {
    if (auto self = weak.lock()) return self->closingSave();
    return QtFuture::makeReadyFuture();
  };
  return save;
}

void NoteSave::writeText(const NoteFiles& files, const QString& markdown, FileOps& ops) {
  files.saveTextNow(markdown, ops);
}

void NoteSave::writeInk(const NoteFiles& files, const Doc& doc, FileOps& ops) {
  files.saveNow(doc, ops);
}

PgRef NoteSave::refOf(Pg* page) const {
  for (const PgRef& p : state->pages) {
    if (p.get() == page) return p;
    if (p->side.get() == page) return p->side;
  }
  return {};
}

void NoteSave::scheduleSave(bool text) {
  if (!state) return;
  Pg& page = state->current();
  (text ? page.textDirty : page.inkDirty) = true;
  if (state->mounted() && state->filing && state->saveFails == 0) state->saveState.set(saving);
  std::weak_ptr<NoteSave> weak = weak_from_this();
  // Edits at 0 s and 0.6 s lead to one save at 1.6 s, as each start replaces the last.
  state->saveTimer.start(delayUs, [weak] {
    if (auto self = weak.lock()) self->saveNow();
  });
}

QFuture<void> NoteSave::saveNow(bool closing) {
  if (!state) return QtFuture::makeReadyFuture();
  state->saveTimer.stop();
  // Runs before the tails are gathered, so a manifest write it queues is part of the returned
  // future.
  nameFromFirstLine(closing);
  QList<QFuture<void>> tails;
  auto self = shared_from_this();
  for (Pg* page : state->all()) {
    Chain& chain = chains[page];
    if (page->files && (page->inkDirty || page->textDirty)) {
      const bool text = page->textDirty, ink = page->inkDirty;
      // The content is taken now; later edits go into the next write.
      const DocRef doc = page->doc();
      // A released controller (the closing retry) writes the text last taken.
      if (text && page->text) chain.lastText = page->text->markdown();
      const bool writeText = text && chain.lastText;
      const QString markdown = writeText ? *chain.lastText : QString();
      // Cleared before the write is queued, so an edit made while it runs sets a mark that this
      // write's success does not erase.
      page->inkDirty = false;
      // Text that was marked but could not be taken, with no controller and no earlier copy, stays
      // marked.
      page->textDirty = text && !writeText;
      PgRef keep = refOf(page);
      QFuture<void> written = chain.queue->enqueue([files = *page->files, doc, markdown, writeText, ink, ops = &ops] {
        if (writeText) NoteSave::writeText(files, markdown, *ops);
        if (ink) NoteSave::writeInk(files, *doc, *ops);
      });
      // Both marks return together: if ink fails after the text went through, the text is written
      // again too. The strong self keeps this object and its queues alive until the write settles.
      chain.tail = written.then(QCoreApplication::instance(), [self, keep, text, ink](QFuture<void> done) {
        const QString error = errorText(done);
        if (!self->state) return;
        if (error.isEmpty()) {
          self->state->saveFails = 0;
          self->markSaved(true);
          return;
        }
        if (keep) {
          keep->textDirty = keep->textDirty || text;
          keep->inkDirty = keep->inkDirty || ink;
        }
        self->markSaved(false);
        self->failed(error);
      });
    }
    if (!chain.tail.isFinished()) tails.append(chain.tail);
  }
  if (state->manifestAgain) writeManifest();
  if (!state->manifestWrite.isFinished()) tails.append(state->manifestWrite);
  return joined(tails);
}

QFuture<void> NoteSave::writeManifest() {
  if (!state) return QtFuture::makeReadyFuture();
  if (loadFailed) return state->manifestWrite;
  Manifest manifest;
  bool complete = true;
  for (const PgRef& p : state->pages) {
    if (!p->entry)
      complete = false;
    else
      manifest.pages.push_back(*p->entry);
  }
  if (!complete || !state->dir) {
    // Until the load has filled every record, a write would drop the pages
    // it has not read yet; the next save after the load writes it.
    state->manifestAgain = true;
    return state->manifestWrite;
  }
  manifest.autoTitle = state->autoTitle;
  manifest.title = state->manifestTitle;
  const QString folder = state->dir->path();
  auto self = shared_from_this();
  QFuture<void> written = manifestQueue.enqueue([manifest, folder, ops = &ops] { manifest.writeNow(folder, *ops); });
  state->manifestWrite = written.then(QCoreApplication::instance(), [self](QFuture<void> done) {
    const QString error = errorText(done);
    if (!self->state) return;
    if (error.isEmpty()) {
      // The status changes only when a manifest write was owed; a routine one leaves the page
      // saves' wording alone.
      if (self->state->manifestAgain) self->markSaved(true);
      self->state->manifestAgain = false;
      return;
    }
    self->state->manifestAgain = true;
    self->markSaved(false);
    self->failed(error);
  });
  return state->manifestWrite;
}

void NoteSave::failed(const QString& error) {
  state->saveFails += 1;
  // Equality shows the problem once per run of failures: at 3, not again at 4. Failed page and
  // manifest writes share this count, and a successful page write resets it.
  if (state->saveFails == warnAfter && state->mounted() && state->hooks.problem)
    state->hooks.problem(problemTitle, problemText, error);
  // A wait already running, such as the 1 s one after a new edit, is kept rather than pushed back
  // to 3 s.
  if (state->mounted() && !state->saveTimer.isActive()) {
    std::weak_ptr<NoteSave> weak = weak_from_this();
    state->saveTimer.start(retryUs, [weak] {
      if (auto self = weak.lock()) self->saveNow();
    });
  }
}

void NoteSave::markSaved(bool ok) {
  if (state->mounted()) state->saveState.set(ok ? saved : notSaved);
}

void NoteSave::nameFromFirstLine(bool closing) {
  if (!state->autoTitle || !state->dir || state->pages.isEmpty()) return;
  Pg& first = *state->pages.front();
  if (!first.files || !first.text) return;
  // Only text the editor took in names the note: that text is saved with this
  // save, while a change it has not seen is in no file.
  if (first.text->version() != first.textSeen) return;
  const std::optional<QString> name = Library::nameFromText(first.text->markdown());
  if (!name || name == state->manifestTitle) return;
  state->manifestTitle = *name;
  state->title() = *name;
  if (!closing) emit state->rebuild();
  writeManifest();
}

void NoteSave::renameNote(const QString& name) {
  state->autoTitle = false;
  state->manifestTitle = name;
  state->title() = name;
  emit state->rebuild();
  writeManifest();
}

QFuture<void> NoteSave::idle() const {
  QList<QFuture<void>> tails;
  for (const auto& [page, chain] : chains)
    if (!chain.tail.isFinished()) tails.append(chain.tail);
  if (state && !state->manifestWrite.isFinished()) tails.append(state->manifestWrite);
  return joined(tails);
}

// Marks are cleared when a write is queued, so the answer holds only after saveNow's future has
// completed and failures have set them again. Callers must have checked state.
bool NoteSave::unsaved() const {
  if (state->manifestAgain && !loadFailed) return true;
  for (Pg* page : state->all())
    if (page->files && (page->inkDirty || page->textDirty)) return true;
  return false;
}

QFuture<void> NoteSave::closingSave() {
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> result = promise->future();
  promise->start();
  closingRound(0, promise);
  return result;
}

// If attempt 0 leaves something unsaved, attempt 1 starts at once, without the 3 s wait. If that
// is not enough either, the future gets NotSavedError, as it does when the state is gone.
void NoteSave::closingRound(int attempt, std::shared_ptr<QPromise<void>> promise) {
  if (!state) {
    promise->setException(std::make_exception_ptr(NotSavedError()));
    promise->finish();
    return;
  }
  auto self = shared_from_this();
  saveNow(true).then(QCoreApplication::instance(), [self, attempt, promise](QFuture<void>) {
    if (!self->state || (self->unsaved() && attempt >= 1)) {
      promise->setException(std::make_exception_ptr(NotSavedError()));
      promise->finish();
    } else if (self->unsaved()) {
      self->closingRound(attempt + 1, promise);
    } else {
      promise->finish();
    }
  });
}

}  // namespace plumwick
