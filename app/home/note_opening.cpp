// Opening a note in the page editor, waiting for it to close, and what a
// closed note needs: the write-back of a PDF note, or the renaming, filing
// and conversion of a folder note. Members of LauncherState.
#include <QFileInfo>
#include <algorithm>

#include "app/base/app_module.h"
#include "app/base/device_state.h"
#include "app/base/error_text.h"
#include "app/base/trace.h"
#include "app/home/launcher_parts.h"
#include "app/library/library_disk.h"
#include "app/model/manifest.h"

namespace plumwick {

namespace {

// Shared by the two ways an opening fails: no working copy could be had for a PDF, or something
// threw on the way to the screen.
const QString openProblem = QStringLiteral("Could not open the note");
const QString openAdvice = QStringLiteral("Check that the file is a PDF and try again.");

}  // namespace

// The width callback is tested before it is called, since the environment may leave it unset. A
// width equal to tabbedFrom already counts as tabbed.
bool LauncherState::tabbed() const {
  return flags.designC() && env.screenSize && env.screenSize().width() >= tabbedFrom;
}

// In the order of live, which is the order in which the notes reached the screen. Entries without
// a route are left out.
std::vector<NoteRouteRef> LauncherState::routes() const {
  std::vector<NoteRouteRef> out;
  for (const auto& o : live)
    if (o->route) out.push_back(o->route);
  return out;
}

// Pops from the top while the top route belongs to a note opened here, and stops at the first
// route that does not, or when nothing is left. The list is taken once beforehand, because runOpen
// erases a note from live after its route has completed.
void LauncherState::toHome() {
  const auto ours = routes();
  while (const NoteRouteRef top = routesOnScreen.top()) {
    if (std::find(ours.begin(), ours.end(), top) == ours.end()) break;
    routesOnScreen.pop();
  }
}

// Turns the last tap into an alignment from -1 to 1 on both axes, with 0 as the centre. A tap at x
// 300 on a screen 1200 wide gives 300 / 1200 * 2 - 1 = -0.5. Without a tap or a usable size the
// result is the centre.
QPointF LauncherState::popupOrigin() {
  QPointF align;
  const QSizeF size = env.screenSize ? env.screenSize() : QSizeF();
  if (lastTap && size.width() > 0 && size.height() > 0) {
    align.setX(std::clamp(lastTap->x() / size.width() * 2 - 1, -1.0, 1.0));
    align.setY(std::clamp(lastTap->y() / size.height() * 2 - 1, -1.0, 1.0));
  }
  // A tap serves one opening. Left in place, it would give a later note opened by other means the
  // origin of an old tap.
  lastTap.reset();
  return align;
}

// The returned future finishes once the note has left the screen and its closing work has been
// started, not when the note appears. A call refused by the guard gets a finished future, so a
// caller cannot tell it from an opening that has ended.
QFuture<void> LauncherState::open(const QString& note, std::optional<std::uint32_t> accent, bool animate, bool openMap,
                                  bool replace) {
  if (opening && !replace) return QtFuture::makeReadyFuture();  // a note is opening or open
  // Set before the coroutine starts, so a second call made while the first is waiting is already
  // refused.
  opening = true;
  auto o = std::make_shared<Opening>();
  o->note = note;
  return runOpen(o, accent, animate, openMap, replace);
}

// Carries one opening from the path to the closed route in two halves. The try block resolves the
// note and puts it on screen, and whatever fails there ends in a message. The rest waits for the
// route to complete, then hands the note to one of three closing coroutines without waiting for
// it.
QFuture<void> LauncherState::runOpen(std::shared_ptr<Opening> o, std::optional<std::uint32_t> accent, bool animate,
                                     bool openMap, bool replace) {
  auto f = files;
  try {
    QString entity = o->note;
    if (LibraryDisk::isFolder(entity) || !LibraryDisk::exists(entity)) {
      // Marks the folder as in use before the first wait. convertAll skips it from here on, and
      // reopened() reports it while the opening is still under way.
      editedFolder = entity;
      // The folder is being packed into a PDF right now. The opening waits for that run and goes
      // on with the PDF it made, or with the folder if it made none.
      if (const auto it = converting.find(entity); it != converting.end()) {
        const std::optional<QString> pdf = co_await guard(this, it->second);
        if (pdf) entity = *pdf;
      }
      // The folder may have been packed earlier, while the caller still held its old path. A
      // missing "Maths/Algebra" is then opened as "Maths/Algebra.pdf" if that file exists.
      if (entity == o->note && !LibraryDisk::exists(entity) && LibraryDisk::isFile(entity + ".pdf")) entity += ".pdf";
    }
    o->pdf = LibraryDisk::isFile(entity);
    if (o->pdf) {
      // The entity turned out to be a PDF, so there is no folder left to keep from being
      // converted.
      editedFolder.reset();
      auto unpacking = f->store->open(entity);
      std::optional<QString> working = co_await guard(this, unpacking);
      // The store gave no working copy for this PDF, so it is asked to adopt the file. Nothing
      // from both calls ends the opening.
      if (!working) {
        auto adopting = f->store->adopt(entity);
        working = co_await guard(this, adopting);
      }
      if (!working) {
        // With replace, another note may still be on screen, and it keeps the guard.
        if (live.empty()) opening = false;
        problem(openProblem, openAdvice);
        co_return;
      }
      o->working = working;
      // The card shows what the working copy holds; nobody waits for it.
      const QString folder = *working, pdf = entity;
      onWorker([f, folder, pdf] { f->cards->noteNow(pdf, f->library->cardFactsOf(folder)); });
    } else if (!LibraryDisk::isFolder(entity)) {
      // Lands in the catch below, which frees the guard and shows the message.
      throw FileSystemError("The note is no longer there", entity);
    }
    // From here on the opening carries the path really opened, which may be the PDF instead of the
    // folder asked for. reopened() and the closing coroutines work with this path.
    o->note = entity;
    o->inside = inLibrary(entity);
    // Notes in the library are known by their path relative to it, others by the path as it
    // stands. Tabs, views and the last note use this id.
    o->id = o->inside ? f->library->rel(entity) : entity;
    if (o->inside) {
      // Records the note as the last one open. The record is cleared again after the close,
      // provided no later opening has come in between.
      auto saving = device->setLast(o->id);
      co_await guard(this, saving);
    }

    QString title;
    if (o->pdf) {
      const QString working = *o->working;
      // The title comes from the manifest in the working copy. One that cannot be read counts as
      // having no title, and the name of the PDF is used, so a bad manifest does not stop the
      // opening here.
      auto reading = onWorker([working] {
        try {
          return Manifest::readNow(working).title;
        } catch (const std::exception&) {
          return std::optional<QString>();
        }
      });
      const std::optional<QString> stored = co_await guard(this, reading);
      title = stored.value_or(NoteLibrary::noteName(entity));
    } else {
      auto reading = onWorker([f, entity] { return f->library->titleOf(entity); });
      title = co_await guard(this, reading);
    }
    std::shared_ptr<const NoteFiling> filing;
    // Filing is offered for a folder note in the library that still waits in the inbox, and needs
    // one of the two choosers to be present.
    if (!o->pdf && o->inside && (env.chooseFolder || env.showChooser)) {
      auto asking = onWorker([f, entity] { return f->inbox->waiting(entity); });
      const bool waiting = co_await guard(this, asking);
      if (waiting)
        filing = std::make_shared<const NoteFiling>(NoteFiling{[self = QPointer<LauncherState>(this), entity] {
          return self ? self->chooseFiling(entity) : readyFuture(std::optional<QString>());
        }});
    }
    const std::uint32_t colour = accent.value_or(colourOf(title));

    // The number tells the closing half whether another note has been opened since. It is taken
    // late, so an opening that fails before this point does not make the note on screen look
    // outdated.
    o->number = ++openings;
    editing = o->id;
    if (o->inside) {
      auto saving = device->useTab(o->id, colour);
      co_await guard(this, saving);
      readTabs();
    }
    const bool asTabs = tabbed();
    // Asked for whatever the route kind, which also uses up the tap.
    const QPointF origin = popupOrigin();
    if (o->pdf) armIdleTick(o);
    // A replacing note gets a tab route even on a screen too narrow for tabs. The page itself is
    // told to replace or to animate only when tabs are in use, and never both at once.
    const bool tabRoute = asTabs || replace;
    InkPage page =
        pageFor(o, title, colour, filing, openMap, asTabs && replace, asTabs && animate && !replace, tabRoute);
    const bool motionOff = env.reducedMotion && env.reducedMotion();
    o->route = std::make_shared<NoteRoute>(tabRoute ? RouteKind::tab : RouteKind::popup, std::move(page), origin,
                                           animate && !motionOff);
    // Listed before the push, because settle() looks the route up in live as soon as the page
    // reports that it is shown.
    live.push_back(o);
    holdExit();
    note("note on screen");
    routesOnScreen.push(o->route);
  } catch (const Gone&) {
    // Gone passes by the handler below, which works with members of the launcher state. The other
    // coroutines here keep the same rule.
    throw;
  } catch (...) {
    // Whatever failed, the guard is let go unless another entity holds the screen.
    if (live.empty()) {
      opening = false;
      editing.reset();
    }
    const QString error = errorText(std::current_exception());
    Trace::note("open " + o->note + ": " + error);
    problem(openProblem, o->pdf ? openAdvice : QStringLiteral("Check that the note is still there and try again."),
            error);
    co_return;
  }

  // The second half starts when the route completes, whether it was popped by toHome or removed by
  // settle.
  auto closed = o->route->completion();
  co_await guard(this, closed);
  live.erase(std::remove(live.begin(), live.end(), o), live.end());
  // With tabs, note 1 may be replaced by note 2. When note 1 then closes, its number 1 differs
  // from openings at 2, so the guard and the editing id stay with note 2.
  const bool latest = o->number == openings;
  if (latest) {
    opening = false;
    editing.reset();
  }
  act(checkPdfDefault(), "check the PDF program");
  // An outdated opening must not clear this record, since it names the newer note by now.
  if (latest && o->inside) {
    auto saving = device->setLast(std::nullopt);
    co_await guard(this, saving);
  }
  // Finished closings are dropped here, so the list does not grow with the number of notes opened
  // in a session.
  closings.erase(
      std::remove_if(closings.begin(), closings.end(), [](const QFuture<void>& c) { return c.isFinished(); }),
      closings.end());
  QFuture<void> closing;
  if (!o->inside) {
    closing = closeOutsideNote(o);
  } else if (o->pdf) {
    // The periodic save ends before the closing does its own write-back of the same working copy.
    o->idleTick.reset();
    closing = closePdfNote(o);
    act(refresh(), "refresh");
  } else {
    act(refresh(), "refresh");
    closing = closeFolderNote(o);
  }
  // Kept so that exitWork can wait for it and releaseExit can see that it is still running.
  closings.push_back(closing);
  act(closing, "close " + o->note);
  auto* watcher = new QFutureWatcher<void>(this);
  // Connected before the future is set, so a closing that has already finished is still noticed.
  // The signal also comes when the closing failed, so a failure does not keep the exit held.
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
    watcher->deleteLater();
    note("note closed");
    releaseExit();
  });
  watcher->setFuture(closing);
}

// Asked by closeFolderNote after its waits, since the user can open the same folder again while
// its earlier closing still runs.
bool LauncherState::reopened(const QString& folder) const {
  // An opening still on its way holds the guard and names its folder.
  if (opening && editedFolder == folder) return true;
  return std::any_of(live.begin(), live.end(), [&](const auto& o) { return o->note == folder; });
}

bool LauncherState::closingNotes() const {
  for (const auto& c : closings)
    if (!c.isFinished()) return true;
  return false;
}

// Installs the work to be done before the program ends. The hook holds a guarded pointer, so it
// does nothing once the launcher state is gone.
void LauncherState::holdExit() {
  holdingExit = true;
  exitHook() = [self = QPointer<LauncherState>(this)]() -> QFuture<void> {
    if (!self) return QtFuture::makeReadyFuture();
    return self->exitWork();
  };
}

// The hook stays while a note is live or a closing is unfinished. With two closings running, the
// first to finish leaves it in place and the second removes it.
void LauncherState::releaseExit() {
  if (!holdingExit || !live.empty()) return;
  for (const auto& c : closings)
    if (!c.isFinished()) return;
  holdingExit = false;
  exitHook().reset();
}

// Each tick asks for a save and then arms the next one. The callback holds the opening weakly
// because the opening owns the timer: a shared pointer here would keep both alive for good. The
// chain ends when the opening is gone.
void LauncherState::armIdleTick(std::shared_ptr<Opening> o) {
  if (!o->idleTick) o->idleTick = std::make_unique<ClockTimer>(clock);
  o->idleTick->start(idleSaveEveryUs, [weak = std::weak_ptr<Opening>(o), store = files->store, this] {
    auto opened = weak.lock();
    if (!opened || !opened->working) return;
    store->saveIfIdle(*opened->working);  // its outcome is the store's business
    armIdleTick(opened);
  });
}

// Builds the page with its data and its callbacks. The callbacks may outlive the launcher state or
// the opening, so they reach both through guarded or weak pointers and check them, while the
// device state is shared and kept alive by them.
InkPage LauncherState::pageFor(std::shared_ptr<Opening> o, const QString& title, std::uint32_t accent,
                               std::shared_ptr<const NoteFiling> filing, bool openMap, bool replace, bool animate,
                               bool asTab) {
  InkPage page;
  const QPointer<LauncherState> self(this);
  const std::weak_ptr<Opening> weak = o;
  const std::shared_ptr<DeviceState> state = device;
  const QString id = o->id;
  // A PDF is edited in its working copy, a folder note directly in its own folder.
  page.folder = QDir(o->working.value_or(o->note));
  page.title = title;
  page.accent = accent;
  page.path = id;
  page.tabs = &tabs;
  page.tabList = [self]() -> std::vector<OpenTab> {
    std::vector<OpenTab> out;
    if (self)
      for (const NoteTab& t : self->tabs.list()) out.push_back({t.note, t.title, t.colour, t.onOpen, t.onClose});
    return out;
  };
  page.filing = std::move(filing);
  page.nested = false;
  page.openMap = openMap;
  page.replace = replace;
  page.animate = animate;
  // Position and zoom are remembered for notes in the library alone.
  if (o->inside) {
    page.view = state->view(id);
    page.onView = [state, id](double y, double zoom) { state->setView(id, y, zoom); };
  }
  page.pins = [state](const QString& tool) { return state->pins(tool); };
  page.setPins = [state](const QString& tool, const std::vector<std::uint32_t>& colours) {
    state->setPins(tool, colours);
  };
  page.penStyle = state->penStyle();
  page.setPenStyle = [state](const nlohmann::ordered_json& pen) { state->setPenStyle(pen); };
  page.onClose = [self] {
    if (self) self->toHome();
  };
  // The editor reports its last save here. The future is stored before the signal is finished,
  // because finalSaved reads finalSave as soon as the signal wakes it. A second report is ignored.
  page.done = [weak](QFuture<void> save) {
    auto opened = weak.lock();
    if (!opened || opened->doneSignal.future().isFinished()) return;  // once
    opened->finalSave = save;
    opened->doneSignal.finish();
  };
  if (o->pdf) {
    const QString working = *o->working;
    page.libraryPdf = [self, working]() -> QFuture<QString> {
      // Handed back as a failed future, so the caller meets Gone where it waits for the result.
      if (!self) return QtFuture::makeExceptionalFuture<QString>(std::make_exception_ptr(Gone()));
      return self->libraryPdf(working);
    };
  }
  // Once a tab is really on screen, settle() can take away the routes it covers.
  if (asTab)
    page.onShown = [self, weak] {
      auto opened = weak.lock();
      if (self && opened && opened->route) self->settle(opened->route);
    };
  return page;
}

// Brings the PDF up to date and returns its path. The path is asked for after the save, because a
// save that keeps both versions can move the note to a second PDF.
QFuture<QString> LauncherState::libraryPdf(QString working) {
  auto store = files->store;
  auto writing = store->save(working);
  const StoreSave saved = co_await guard(this, writing);
  if (saved == StoreSave::locked) throw FileSystemError("The PDF is open in another app", QString());
  auto asking = store->pdfOf(working);
  const std::optional<QString> pdf = co_await guard(this, asking);
  if (!pdf) throw FileSystemError("The note has no PDF", working);
  co_return *pdf;
}

// Removes the routes opened before this one. With A, B and C live, settling B removes A and leaves
// C alone. An unknown route changes nothing.
void LauncherState::settle(const NoteRouteRef& route) {
  const auto at = std::find_if(live.begin(), live.end(), [&](const auto& o) { return o->route == route; });
  if (at == live.end()) return;
  // Collected first, because removing a route can let its opening finish, and that erases from
  // live while the loop would still be walking it.
  std::vector<NoteRouteRef> earlier;
  for (auto it = live.begin(); it != at; ++it)
    if ((*it)->route) earlier.push_back((*it)->route);
  for (const auto& r : earlier) routesOnScreen.remove(r);
  if (route->kind() == RouteKind::tab) routesOnScreen.settle(route);
}

// True when the editor's last save went through, false when it failed and the user has been told.
// The closing coroutines rely on this to decide whether the note's files may be changed.
QFuture<bool> LauncherState::finalSaved(std::shared_ptr<Opening> o) {
  // The folder is renamed and the PDF written only after the editor's last
  // save has finished: past 5 s the wait goes on, with a note in the trace.
  const QFuture<void> done = o->doneSignal.future();
  auto waiting = within(clock, done, doneWaitUs);
  const bool came = co_await guard(this, waiting);
  if (!came) {
    Trace::note("close " + o->note + ": still waiting for the editor's final save");
    co_await guard(this, done);
  }
  try {
    // Read after the done signal, since page.done fills it in just before.
    const QFuture<void> save = o->finalSave;
    co_await guard(this, save);
  } catch (const Gone&) {
    throw;
  } catch (...) {
    const QString error = errorText(std::current_exception());
    Trace::note("close " + o->note + ": the final save failed: " + error);
    problem("This note could not be saved",
            "Its last changes may be missing. Plumwick left the note as it was; close other apps that use it, "
            "or make room on the disk, and open it again.",
            error);
    co_return false;
  }
  co_return true;
}

// A note outside the library is neither renamed nor filed here. The result can be dropped because
// finalSaved reports a failure itself.
QFuture<void> LauncherState::closeOutsideNote(std::shared_ptr<Opening> o) {
  auto saved = finalSaved(o);
  co_await guard(this, saved);
}

// Writes the working copy back to its PDF, then lets go of the copy. After a failed save the
// write-back is skipped and the PDF stays as it was.
QFuture<void> LauncherState::closePdfNote(std::shared_ptr<Opening> o) {
  auto store = files->store;
  const QString working = *o->working;
  auto saving = finalSaved(o);
  const bool saved = co_await guard(this, saving);
  QString folderNow = working;  // a retitled PDF takes its working copy along
  if (saved) {
    try {
      auto writing = writeBack(working, o->note);
      const QString pdf = co_await guard(this, writing);
      folderNow = store->folderFor(pdf);
    } catch (const Gone&) {
      throw;
    } catch (...) {
      const QString error = errorText(std::current_exception());
      Trace::note("write back " + o->note + ": " + error);
      problem("Saved on this device", "The note could not be written to its PDF yet. Plumwick tries again next time.",
              error);
    }
  }
  // The same note may have been opened again during the waits above. Its working copy is then
  // still in use and is left for the later close to release.
  if (live.end() == std::find_if(live.begin(), live.end(), [&](const auto& l) { return l->working == folderNow; }))
    store->release(folderNow);
  act(refresh(), "refresh");
}

// The steps depend on their order: final save, removal of an empty note, folder name, filing,
// conversion. Renaming and filing may move the folder, so later steps use the path the step before
// returned.
QFuture<void> LauncherState::closeFolderNote(std::shared_ptr<Opening> o) {
  auto f = files;
  const QString folder = o->note;
  auto saving = finalSaved(o);
  const bool saved = co_await guard(this, saving);
  if (reopened(folder)) co_return;  // its later close does the rest
  if (saved) {
    auto dropping = onWorker([f, folder] { return f->library->dropIfEmpty(folder); });
    const bool dropped = co_await guard(this, dropping);
    if (dropped) {
      if (editedFolder == folder) editedFolder.reset();
      auto reading = refresh();
      co_await guard(this, reading);
      co_return;
    }
  } else {
    if (editedFolder == folder) editedFolder.reset();
    co_return;  // a note whose last save failed is neither renamed, filed nor packed
  }
  // Copied into locals, so the worker lambdas do not read members of the launcher state from
  // another thread.
  const int every = closeRetryMs, retries = closeRetries;
  auto naming = onWorker([f, folder, every, retries] { return f->library->syncFolderName(folder, every, retries); });
  const QString named = co_await guard(this, naming);
  auto settling = onWorker([f, named, every, retries] { return f->inbox->settle(named, every, retries); });
  const std::optional<QString> settled = co_await guard(this, settling);
  // Lets convertAll take the folder again, unless another opening has claimed it in the meantime.
  if (editedFolder == folder && !reopened(folder)) editedFolder.reset();
  const QString inbox = f->inbox->dir();
  // A note opened again meanwhile is not packed under its editor.
  if (settled && !reopened(*settled) && LibraryDisk::isFolder(*settled) && NoteLibrary::isNote(*settled) &&
      LibraryDisk::parentOf(*settled) != inbox) {
    auto converted = convert(*settled);
    const std::optional<QString> pdf = co_await guard(this, converted);
    if (pdf) {
      auto reading = refresh();
      co_await guard(this, reading);
      co_return;
    }
  }
  // True when the note moved and also when settled is empty. An unchanged path needs no new
  // reading of the library.
  if (settled != folder) {
    auto reading = refresh();
    co_await guard(this, reading);
  }
}

// Saves the working copy into its PDF, lets the file name follow the title, and returns the path
// of the PDF that holds the note at the end.
QFuture<QString> LauncherState::writeBack(QString working, QString pdf) {
  auto f = files;
  auto writing = f->store->save(working);
  const StoreSave saved = co_await guard(this, writing);
  auto asking = f->store->pdfOf(working);
  const std::optional<QString> holder = co_await guard(this, asking);
  // The store may name another PDF than the one opened. The caller's path is used if it names
  // none.
  QString now = holder.value_or(pdf);
  if (saved == StoreSave::keptBoth && f->store->folderFor(now) != working) {
    // The second PDF holds the note now: its working folder goes with it,
    // so that retitling it and its card find the note.
    auto following = f->store->moved(now, now, working);
    co_await guard(this, following);
    working = f->store->folderFor(now);
  }
  // Ends before the renaming, so a PDF held by another app keeps its name for now.
  if (saved == StoreSave::locked) {
    problem("Saved on this device",
            "The PDF is open in another app. Plumwick writes it when you open the note again or close Plumwick.");
    co_return now;
  }
  try {
    auto reading = onWorker([working] { return Manifest::readNow(working).title; });
    const std::optional<QString> title = co_await guard(this, reading);
    if (title) {
      const QString before = now, wanted = *title;
      auto renaming = onWorker([f, before, wanted] { return f->library->renameNote(before, wanted); });
      const QString renamed = co_await guard(this, renaming);
      // A new file name has to reach the store and the device state as well, or the working copy
      // and the remembered tab or view would still point to the old path.
      if (renamed != before) {
        auto following = f->store->moved(before, renamed);
        co_await guard(this, following);
        working = f->store->folderFor(renamed);
        auto remembering = device->moved(f->library->rel(before), f->library->rel(renamed));
        co_await guard(this, remembering);
        now = renamed;
      }
    }
  } catch (const FileSystemError&) {
    // The note keeps its file name.
  }
  // Told after the renaming, so the message gives the name the file has now.
  if (saved == StoreSave::keptBoth)
    problem("Kept both versions",
            "This note was changed on another device. Your changes are in \"" + NoteLibrary::noteName(now) + "\".");
  const QString holderPdf = now;
  auto noting = onWorker([f, working, holderPdf] { f->cards->noteNow(holderPdf, f->library->cardFactsOf(working)); });
  co_await guard(this, noting);
  co_return now;
}

// Joins a conversion already running for this folder instead of starting a second one on the same
// files.
QFuture<std::optional<QString>> LauncherState::convert(QString folder) {
  if (!convertsNotes()) co_return std::nullopt;
  QFuture<std::optional<QString>> running;
  if (const auto it = converting.find(folder); it != converting.end()) {
    running = it->second;
  } else {
    running = conversion(folder);
    // conversion() erases its own entry at its end. If it has finished by the time it returns, an
    // entry added now would stay in the map, and later calls would get the old result.
    if (!running.isFinished()) converting[folder] = running;
  }
  const std::optional<QString> pdf = co_await guard(this, running);
  co_return pdf;
}

QFuture<std::optional<QString>> LauncherState::conversion(QString folder) {
  auto f = files;
  std::optional<QString> pdf;
  try {
    const QString id = f->library->rel(folder);
    // Read while the note is still a folder, then recorded for the PDF made from it.
    auto reading = onWorker([f, folder] { return f->library->cardFactsOf(folder); });
    const CardFacts facts = co_await guard(this, reading);
    auto packing = onWorker([f, folder] { return f->library->convertToPdf(folder, *f->packer); });
    pdf = co_await guard(this, packing);
    if (pdf) {
      const QString made = *pdf;
      auto noting = onWorker([f, made, facts] { f->cards->noteNow(made, facts); });
      co_await guard(this, noting);
      // What the device state keeps under the folder's id moves to the PDF's id.
      auto remembering = device->moved(id, f->library->rel(made));
      co_await guard(this, remembering);
    }
  } catch (const Gone&) {
    throw;
  } catch (...) {
    Trace::note("convert " + folder + ": " + errorText(std::current_exception()));
    pdf.reset();
  }
  // Reached after success and failure alike, so the folder can be tried again later.
  converting.erase(folder);
  co_return pdf;
}

QFuture<void> LauncherState::convertAll() {
  if (!convertsNotes() || !files->library) co_return;
  auto f = files;
  auto listing = onWorker([f] { return f->library->folderNotes({QStringLiteral("Unsorted")}); });
  const std::vector<QString> notes = co_await guard(this, listing);
  bool any = false;
  for (const QString& folder : notes) {
    // Checked anew for each folder, since the user may open one of them while an earlier one is
    // being packed.
    if (editedFolder == folder) continue;
    auto converted = convert(folder);
    const std::optional<QString> pdf = co_await guard(this, converted);
    any = any || pdf.has_value();
  }
  // One refresh at the end serves the whole run.
  if (any) {
    auto reading = refresh();
    co_await guard(this, reading);
  }
}

// Ends the open editors first, then saves note by note, then waits for closings already under way.
// A note that fails is traced and does not keep the next one from being saved.
QFuture<void> LauncherState::exitWork() {
  const auto open = live;
  // Every open editor ends now, so its last edits are saved before any write-back.
  for (const auto& o : open)
    if (o->route && o->route->active() && routesOnScreen.presenter()) routesOnScreen.presenter()->flush(o->route);
  for (const auto& o : open) {
    if (!files->store) break;
    try {
      auto saving = finalSaved(o);
      const bool saved = co_await guard(this, saving);
      // The PDF is written only if the editor's last save succeeded.
      if (saved && o->pdf && o->working) {
        auto writing = files->store->save(*o->working);
        co_await guard(this, writing);
      }
    } catch (const Gone&) {
      throw;
    } catch (...) {
      Trace::note("exit: " + o->note + ": " + errorText(std::current_exception()));
    }
  }
  // Taken after the loop above, so closings that began during its waits are included. It is a copy
  // because runOpen changes the list.
  const auto running = closings;
  for (const auto& c : running) {
    try {
      co_await guard(this, c);
    } catch (const Gone&) {
      throw;
    } catch (...) {
    }
  }
}

}  // namespace plumwick
