/*
 * Boots the library and keeps what the home draws: the spaces, the folder trail, the listing, the
 * latest note and the unfiled ones. Reading the library runs as jobs on the worker; the coroutines
 * wait for them through guard(), then set the fields and emit changed(). Work that nobody waits
 * for goes to act(), which reports its failure. The library objects exist only once runBoot() has
 * filled them in, and until then the moves between places and the making of notes do nothing.
 */
#include "app/home/launcher_state.h"

#include <QDir>
#include <QGuiApplication>
#include <algorithm>

#include "app/base/app_module.h"
#include "app/base/device_state.h"
#include "app/base/error_text.h"
#include "app/base/trace.h"
#include "app/container/pack_tools.h"
#include "app/design/ds.h"
#include "app/formula/formula_elements.h"
#include "app/home/imported_place.h"
#include "app/home/launcher_parts.h"
#include "app/home/onenote_card.h"
#include "app/library/library_disk.h"
#include "app/library/library_names.h"
#include "app/model/styled_display.h"

namespace plumwick {

namespace {

textBox::Look packingLook(const Lab& flags) {
  return textBox::Look(MdTheme(colorArgb(Ds::theme().primary)), flags.sheet(), formulaLook());
}

}  // namespace

// Adds up the UTF-16 units of the name and takes the remainder by 7 as the index. "Ab" gives 65 +
// 98 = 163, remainder 2, so 0xFFFF9F43; "Ba" gets the same, and an empty name the first colour.
// Reordering the palette would recolour existing folders.
std::uint32_t autoColour(const QString& name) {
  static constexpr std::uint32_t palette[] = {0xFF4F7CF7, 0xFF38C793, 0xFFFF9F43, 0xFFF4C95D,
                                              0xFF8B6FF7, 0xFFF46AC2, 0xFF22B8CF};
  std::uint64_t sum = 0;
  for (const QChar c : name) sum += c.unicode();
  return palette[sum % 7];
}

void NoteTabs::set(std::vector<NoteTab> list) {
  tabs = std::move(list);
  emit changed();
}

// One shared list, made at the first call and never deleted, so a reference to it stays valid
// until the program ends. Calling set() on it would show the tabs to everyone who uses it.
NoteTabs& NoteTabs::none() {
  static auto* empty = new NoteTabs;
  return *empty;
}

// Members are initialised in the order the class declares them, not the order written here. clock,
// ops and flags read env, and files reads flags, so the declarations must keep that order.
LauncherState::LauncherState(std::optional<QString> notes, std::optional<QString> state, Env e, QObject* parent)
    : QObject(parent),
      notesFolder(std::move(notes)),
      stateFolder(std::move(state)),
      env(std::move(e)),
      clock(env.clock ? *env.clock : FrameClock::instance()),
      ops(env.ops ? *env.ops : realFileOps()),
      flags(env.lab ? *env.lab : lab()),
      worker(std::make_unique<LibraryWorker>()),
      files(std::make_shared<Files>(packingLook(flags))),
      card(std::make_unique<OneNoteCard>(*this)),
      importedPlace(std::make_unique<ImportedPlace>(*this)) {}

// The exit hook is cleared only when this state holds it, so that a hook set by somebody else
// survives.
LauncherState::~LauncherState() {
  QObject::disconnect(outsideOpens);
  if (holdingExit) exitHook().reset();
  // Jobs still queued keep what they work on until they have run.
  worker->run([keep = files] {});
}

// Null until the boot has filled files. A worker job should copy the shared_ptr from files rather
// than take this bare pointer, which does not keep the library alive.
NoteLibrary* LauncherState::library() const {
  return files->library.get();
}
NoteStore* LauncherState::noteStore() const {
  return files->store.get();
}
NoteCards* LauncherState::cards() const {
  return files->cards.get();
}
Inbox* LauncherState::inbox() const {
  return files->inbox.get();
}

void LauncherState::note(const QString& step) {
  if (env.step) env.step(step);
}

void LauncherState::problem(const QString& title, const QString& message, const std::optional<QString>& details) {
  if (env.problem) env.problem(title, message, details);
}

// A value set in env wins even when it is false; the general setting counts only when env has
// none.
bool LauncherState::convertsNotes() const {
  return env.convertNotes.value_or(notesAsPdfs());
}

// Compares the path as text. With the root /n/lib, /n/lib/a.pdf is inside; /n/library/a.pdf is
// not, as the slash is part of the prefix, nor is /n/lib/../x, nor the root itself. Only a whole
// ".." segment is refused, so a file named a..b passes.
bool LauncherState::inLibrary(const QString& path) const {
  if (!files->library) return false;
  const QString root = files->library->root();
  return path.startsWith(root + u'/') && !path.mid(root.size() + 1).split(u'/').contains("..");
}

// Runs an action nobody waits for and shows its failure to the pupil. The watcher is a child of
// the state, so nothing is reported once the state is gone.
void LauncherState::act(QFuture<void> action, const QString& what) {
  auto* watcher = new QFutureWatcher<void>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, what] {
    watcher->deleteLater();
    try {
      // The future is finished already; this call is here to throw the exception stored in it.
      // Gone is dropped silently.
      watcher->future().waitForFinished();
    } catch (const Gone&) {
    } catch (...) {
      const QString error = errorText(std::current_exception());
      Trace::note(what + ": " + error);
      problem("Something went wrong", "Try again. If it goes on, restart Plumwick.", error);
    }
  });
  // Set after the connect, so that the finished signal of an action that is already done is not
  // missed.
  watcher->setFuture(action);
}

void LauncherState::start() {
  if (started) return;
  started = true;
  // Subscribed before the boot begins, so no outside path is lost.
  outsideOpens = connect(&externalOpens(), &ExternalOpens::opened, this,
                         [this](const QString& path) { act(openExternal(path), "open " + path); });
  // Back in the foreground, the pupil may have changed the default PDF program.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) act(checkPdfDefault(), "check the PDF program");
    });
  // The future can be dropped, because runBoot() keeps its failures in bootFailure.
  boot();
}

// Callers during a running boot share its future, so two boots never work on the same fields at
// once. A finished one, good or failed, is run again.
QFuture<void> LauncherState::boot() {
  if (booting && !booting->isFinished()) return *booting;
  bootFailure.reset();
  booting = runBoot();
  return *booting;
}

void LauncherState::retryBoot() {
  if (!bootFailure) return;
  boot();
  emit changed();
}

// Draws the home twice: first with the space and tabs but no listing, then with what the library
// scan found. A failure at any step but Gone ends in bootFailure, which retryBoot() needs to start
// over.
QFuture<void> LauncherState::runBoot() {
  try {
    Trace::note("home: starting");
    note("home: starting");
    // The steps that only touch the disk run as one job of the worker, in
    // their order: every hop between the threads costs a turn of the loop.
    const std::optional<QString> given = notesFolder, documents = env.documents;
    // Jobs capture values and pointers like this one but never this, since the state may be gone
    // by the time they run.
    FileOps* fileOps = &ops;
    auto settling = onWorker([given, documents, fileOps] {
      // The documents folder counts only when no notes folder was given.
      const QString root = !given && documents ? libraryFolderIn(*documents, *fileOps) : libraryFolder(given, *fileOps);
      auto library = std::make_shared<NoteLibrary>(root, *fileOps);
      library->migrate();
      library->emptyOldTrash();
      return library;
    });
    const std::shared_ptr<NoteLibrary> library = co_await guard(this, settling);
    const QString root = library->root();
    note("library folder");
    note("migrate");
    note("empty old trash");

    // Qualified because the member stateFolder hides the function of the same name.
    const QString state = plumwick::stateFolder(stateFolder);
    note("state folder");
    auto loading = DeviceState::load(state);
    std::shared_ptr<DeviceState> loaded = co_await guard(this, loading);
    note("device state");
    auto shelves = std::make_shared<Spaces>(root, ops);
    LibraryWorker* work = worker.get();
    auto reading = onWorker([shelves, state, work, fileOps] {
      return std::make_pair(shelves->read(), std::make_shared<NoteCards>(NoteCards::fileIn(state), *work, *fileOps));
    });
    auto [read, cardCache] = co_await guard(this, reading);
    note("spaces");

    // Filled only after the reads above have succeeded. If one of them fails in the first boot,
    // library() stays null and the other methods return early.
    auto f = files;
    f->library = library;
    f->spaces = shelves;
    f->inbox = std::make_shared<Inbox>(*library, ops);
    f->packer = std::make_shared<NotePdfPacker>(f->look);
    f->store = std::make_shared<NoteStore>(NoteStore::rootIn(state), *worker, packToolsFor(f->look), ops,
                                           env.storeClockUs, env.hostName);
    f->cards = cardCache;
    // Has to be set before the first scan below, so that the scan can already use the cards.
    library->setCardLookup(f->cards->lookupFunction());
    f->store->sweep();
    note("note store and card cache");
    Trace::note("home: device state read");
    note("home: device state read");

    device = loaded;
    spaces = read;
    const QString remembered = device->space();
    // relOf() needs files->library, so this cannot move above the block that fills files. If the
    // remembered space is gone, the first one is shown; the list must hold at least one.
    const auto shown =
        std::find_if(spaces.begin(), spaces.end(), [&](const Space& s) { return relOf(s) == remembered; });
    shownSpace = shown != spaces.end() ? *shown : spaces.front();
    shownSemester = shownSpace->current();
    readTabs();
    note("tabs read");
    emit changed();
    // The home is drawn before the library is walked, so its first frame
    // never shares the machine with that walk.
    auto homeDrawn = std::make_shared<QPromise<void>>();
    // QPromise cannot be copied, and the frame callback may outlive this coroutine, so both share
    // the promise through a pointer.
    homeDrawn->start();
    clock.afterNextFrame([homeDrawn] { homeDrawn->finish(); });
    const QFuture<void> drawn = homeDrawn->future();

    // A path that arrived while the program was starting goes before the one from the command
    // line. Both are emptied here, so that they are taken once.
    std::optional<QString> pending = pendingPath ? pendingPath : startupPdf();
    pendingPath.reset();
    startupPdf().reset();
    const std::optional<QString> last = device->last();
    std::optional<QString> spare;
    if (last && !pending) spare = LibraryDisk::join(root, *last);
    auto inbox = f->inbox;
    auto settled = onWorker([inbox, spare] { inbox->settleAll(spare); });
    co_await guard(this, settled);
    note("inbox settled");
    co_await guard(this, drawn);

    const QString folder = here();
    // The three reads are queued now and awaited further down, so a note can start opening while
    // they run.
    auto scanned = onWorker([library, folder] { return library->scan(folder); });
    auto newest = onWorker([library] { return library->latest(); });
    auto waiting = readUnfiled();
    note("reading the shown folder");

    // An outside PDF goes before the note asked for, and that before the last note. Each is opened
    // through act(), so a note that fails to open does not fail the boot. Clearing entering skips
    // the entrance of the home; it stays set when the last note no longer exists.
    if (pending) {
      entering = false;
      note("open the outside PDF");
      act(openExternal(*pending), "open " + *pending);
    } else if (startNote) {
      entering = false;
      note("open the note asked for");
      act(open(*startNote, std::nullopt, false), "open " + *startNote);
    } else if (last) {
      // A few looks at the disk, before the reads queued on the worker.
      const std::optional<QString> lastNote = library->noteAt(*last);
      if (lastNote) {
        entering = false;
        note("reopen the last note");
        act(open(*lastNote, std::nullopt, false), "open " + *lastNote);
      }
    }

    Listing listing = co_await guard(this, scanned);
    std::optional<LatestNote> latest = co_await guard(this, newest);
    std::vector<UnfiledNote> unfiled = co_await guard(this, waiting);
    Trace::note("home: library read");
    note("home: library read");

    // Set together after all three waits, so the home never shows a new listing beside an old
    // latest note.
    shownListing = std::move(listing);
    latestNote = std::move(latest);
    unfiledNotes = std::move(unfiled);
    emit changed();
    clock.afterNextFrame([self = QPointer<LauncherState>(this)] {
      if (self) self->entranceDone();
    });
    act(checkPdfDefault(), "check the PDF program");
    note("check the PDF program");
    act(convertAll(), "convert folder notes");
    note("convert folder notes");
    act(card->lookForOneNote(), "look for OneNote");
  } catch (const Gone&) {
    // Leaves without touching a member, unlike the branch below.
    throw;
  } catch (...) {
    bootFailure = errorText(std::current_exception());
    Trace::note("home: could not start: " + *bootFailure);
    note("boot failed");
    emit changed();
  }
}

void LauncherState::entranceDone() {
  if (!entering) return;
  entering = false;
  emit changed();
}

QFuture<std::vector<UnfiledNote>> LauncherState::readUnfiled() {
  auto f = files;
  return onWorker([f] {
    std::vector<UnfiledNote> out;
    for (const QString& folder : f->inbox->unfiled()) {
      try {
        out.push_back({folder, f->library->titleOf(folder)});
      } catch (const FileSystemError&) {
        // An error on a folder that is still there is a real one and fails the whole list.
        if (LibraryDisk::exists(folder)) throw;  // vanished meanwhile: left out
      }
    }
    return out;
  });
}

// Runs after the boot and at every return to the foreground, so it emits changed() only when the
// answer differs from the last.
QFuture<void> LauncherState::checkPdfDefault() {
  if (!device || device->counter("pdfDefaultDismissed") != 0 || !env.pdfDefaultSuggestion) co_return;
  auto asking = env.pdfDefaultSuggestion();
  const bool offer = co_await guard(this, asking);
  // The counter is read again because the pupil may have dismissed the offer during the wait.
  if (device->counter("pdfDefaultDismissed") == 0 && offer != pdfDefaultOffered) {
    pdfDefaultOffered = offer;
    emit changed();
  }
}

// -- Places, folders and refresh

QString LauncherState::here() const {
  // The innermost open folder wins, then the semester, then the library root; before the boot the
  // result is empty.
  if (!folders.empty()) return folders.back().folder;
  if (shownSemester) return shownSemester->dir;
  return files->library ? files->library->root() : QString();
}

QString LauncherState::relOf(const Space& space) const {
  // Both paths are cleaned first, so /n/lib/ and /n/lib count as the same folder.
  if (!files->library || QDir::cleanPath(space.dir) == QDir::cleanPath(files->library->root())) return QString();
  return files->library->rel(space.dir);
}

// Inside a folder, everything takes the colour of the innermost open one; at the top the name
// decides.
std::uint32_t LauncherState::colourOf(const QString& name) const {
  return folders.empty() ? autoColour(name) : folders.back().colour;
}

// Folder and level are fixed before the first attempt, so each retry reads the same place even if
// the pupil has moved on.
QFuture<void> LauncherState::refresh() {
  readTabs();
  const QString folder = here();
  const bool top = folders.empty();
  for (int attempt = 1;; ++attempt) {
    try {
      auto reading = readOnce(folder, top);
      co_await guard(this, reading);
      co_return;
    } catch (const Gone&) {
      throw;
    } catch (...) {
      // refreshAttempts counts the first try too; the error of the last one goes to the caller.
      if (attempt >= refreshAttempts) throw;
    }
    // Waits out here because C++ does not allow co_await inside a catch block.
    auto pause = waitUs(clock, refreshRetryUs);
    co_await guard(this, pause);
  }
}

// The folder is taken by value, as a reference could dangle once the coroutine is suspended. The
// latest and unfiled notes are read only at the top level; deeper down the ones already known are
// kept.
QFuture<void> LauncherState::readOnce(QString folder, bool top) {
  auto library = files->library;
  if (!library) co_return;
  auto scanned = onWorker([library, folder] { return library->scan(folder); });
  std::optional<QFuture<std::optional<LatestNote>>> newest;
  std::optional<QFuture<std::vector<UnfiledNote>>> waiting;
  if (top) {
    newest = onWorker([library] { return library->latest(); });
    waiting = readUnfiled();
  }
  Listing listing = co_await guard(this, scanned);
  std::optional<LatestNote> latest = latestNote;
  std::vector<UnfiledNote> unfiled = unfiledNotes;
  if (newest) latest = co_await guard(this, *newest);
  if (waiting) unfiled = co_await guard(this, *waiting);
  // A move to another folder meanwhile brings its own refresh.
  if (here() != folder) co_return;
  shownListing = std::move(listing);
  latestNote = std::move(latest);
  unfiledNotes = std::move(unfiled);
  emit changed();
}

QFuture<void> LauncherState::goPlace(Place to) {
  if (!files->library) co_return;
  // Unsorted is no place of its own on the screen: it is the notes place with a single trail
  // entry.
  place = to == Place::unsorted ? Place::notes : to;
  emit changed();
  switch (to) {
    case Place::unsorted: {
      auto inbox = files->inbox;
      FileOps* fileOps = &ops;
      const QString dir = inbox->dir();
      auto making = onWorker([dir, fileOps] { fileOps->makePath(dir); });
      co_await guard(this, making);
      // Replaces the trail instead of adding to it, so one step up leads to the top from wherever
      // the pupil came.
      folders = {TrailEntry{0xFF4F7CF7, dir, "Unsorted"}};
      wentUp = false;
      auto reading = refresh();
      co_await guard(this, reading);
      break;
    }
    case Place::notes:
      if (!folders.empty()) {
        auto going = goTo(0);
        co_await guard(this, going);
      }
      break;
    case Place::trash: {
      auto library = files->library;
      auto reading = onWorker([library] { return library->trashed(); });
      std::vector<Trashed> list = co_await guard(this, reading);
      trashList = std::move(list);
      emit changed();
      break;
    }
    case Place::imported:
      // Later visits show what was read before; a failed read reads again.
      if (!importedPlace->books()) {
        auto reading = importedPlace->readOneNote();
        co_await guard(this, reading);
      }
      break;
    case Place::settings:
      break;
  }
}

// Only the space is remembered on the device; the next boot takes the semester from its current().
// The change is drawn before the saving and the reading, which may take a while.
QFuture<void> LauncherState::show(Space space, Semester semester) {
  shownSpace = space;
  shownSemester = semester;
  folders.clear();
  emit changed();
  if (device) {
    auto saving = device->setSpace(relOf(space));
    co_await guard(this, saving);
  }
  auto reading = refresh();
  co_await guard(this, reading);
}

QFuture<void> LauncherState::enter(FolderInfo folder) {
  // Worked out before the push, while the end of the trail is still the parent folder whose colour
  // is inherited.
  const std::uint32_t colour = folder.colour.value_or(colourOf(folder.name));
  folders.push_back({colour, folder.dir, folder.name});
  wentUp = false;
  emit changed();
  auto reading = refresh();
  co_await guard(this, reading);
}

// The depth is the number of entries to keep: in A, B, C, goTo(1) leaves A and goTo(0) leaves the
// top. A depth equal to the length or outside the trail does nothing, not even a refresh.
QFuture<void> LauncherState::goTo(int depth) {
  if (depth < 0 || depth >= int(folders.size())) co_return;
  folders.resize(std::size_t(depth));
  wentUp = true;
  emit changed();
  auto reading = refresh();
  co_await guard(this, reading);
}

// False means the pupil is already at the top of the notes and nothing was started. True means
// only that a move has begun; act() reports it if it fails.
bool LauncherState::back() {
  if (place == Place::notes && folders.empty()) return false;
  if (place == Place::notes || !folders.empty())
    act(goTo(int(folders.size()) - 1), "go up");
  else
    act(goPlace(Place::notes), "show the notes");
  return true;
}

QFuture<void> LauncherState::newNote() {
  auto library = files->library;
  if (!library) co_return;
  const QString name = Library::dateName(QDateTime::currentDateTime());
  // Read before the wait, so the note lands in the folder that was open when it was asked for.
  const QString folder = here();
  auto making = onWorker([library, name, folder] { return library->createNote(name, folder, true); });
  const QString note = co_await guard(this, making);
  // Not awaited, so the editor need not wait for the scan, and a failed refresh does not keep the
  // note from opening.
  act(refresh(), "refresh");
  auto opened = open(note);
  co_await guard(this, opened);
}

}  // namespace plumwick
