// The home actions on cards and places: members of LauncherState. Each
// changes the library on its worker, keeps a PDF note's working copy with its
// PDF, re-reads the shown folder and says what happened in a snack bar. A
// failing file step ends its action there; later steps need the earlier ones.
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <memory>

#include "app/base/device_state.h"
#include "app/base/error_text.h"
#include "app/base/host_files.h"
#include "app/base/trace.h"
#include "app/home/launcher_parts.h"

namespace plumwick {

namespace {

QString quoted(const QString& name) {
  return '"' + name + '"';
}

// "reveal" on the host's file services.
QFuture<void> revealThroughHost(const QString& path) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  MethodChannel* channel = hostFilesChannel();
  // The missing channel is reported through the future, like a failed reply, so the caller has one
  // place to catch both.
  if (!channel) {
    promise->setException(std::make_exception_ptr(std::runtime_error("The program's file services are not running")));
    promise->finish();
    return promise->future();
  }
  channel->invokeMethod("reveal", ChannelMap{{"path", path.toStdString()}}, [promise](const MethodReply& reply) {
    if (reply.kind == MethodReply::Kind::Error) {
      const std::string text = reply.message.empty() ? reply.code : reply.message;
      promise->setException(std::make_exception_ptr(std::runtime_error(text)));
    } else if (reply.kind == MethodReply::Kind::NotImplemented) {
      promise->setException(std::make_exception_ptr(std::runtime_error("The program cannot do that here")));
    }
    // Runs after an exception has been set as well; a promise left unfinished would keep the
    // waiting action suspended.
    promise->finish();
  });
  return promise->future();
}

}  // namespace

bool LauncherState::canMove(const QString& item, const QString& folder) const {
  return files->library && files->library->canMove(item, folder);
}

// Names a folder for the snack bar. Both paths are cleaned first, so /n/Maths/ and /n/Maths
// compare equal. The shown semester's own folder, or the library root when no semester is shown,
// reads "Notes"; any other folder reads as its last component.
QString LauncherState::placeOf(const QString& folder) const {
  const QString notesHome = shownSemester ? shownSemester->dir : (files->library ? files->library->root() : QString());
  if (QDir::cleanPath(folder) == QDir::cleanPath(notesHome)) return QStringLiteral("Notes");
  return QFileInfo(folder).fileName();
}

QFuture<void> LauncherState::deleteItem(QString entity, QString name) {
  // A local copy, so that all steps and the undo work on the same library even if files->library
  // changes during a wait.
  auto library = files->library;
  if (!library) co_return;
  // The folder that held the item, taken from its old path: restore() needs it as the target,
  // besides the path in the trash that trashItem() returns.
  const QString held = QFileInfo(entity).absolutePath();
  auto trashing = onWorker([library, entity] { return library->trashItem(entity); });
  const QString inTrash = co_await guard(this, trashing);
  auto reading = refresh();
  co_await guard(this, reading);
  if (!env.undo) co_return;
  // The undo may be pressed long after this coroutine has ended, and guard() does not cover a
  // plain callback, so the pointer is checked in the undo and again in its continuation.
  QPointer<LauncherState> self(this);
  env.undo("Deleted " + quoted(name), [self, library, inTrash, held] {
    if (!self) return;
    // A failing undo ends quietly, as the delete itself would.
    self->worker->run([library, inTrash, held] { return library->restore(inTrash, held); })
        .then(self.data(), [self](const QString&) {
          if (self) self->act(self->refresh(), "refresh");
        });
  });
}

QFuture<void> LauncherState::moveTo(QString entity) {
  if (!files->library) co_return;
  // The answer is empty when the chooser was dismissed, and the item then stays where it is.
  auto choosing = chooseFolder(entity, false, QStringLiteral("Move to…"));
  const std::optional<QString> folder = co_await guard(this, choosing);
  if (!folder) co_return;
  auto moving = moveInto(entity, *folder);
  co_await guard(this, moving);
}

QFuture<void> LauncherState::moveInto(QString item, QString folder) {
  auto library = files->library;
  auto store = files->store;
  // Asked again here even after a choice in the dialog, since the folders may have changed while
  // it was open. A refused move ends without a message.
  if (!library || !library->canMove(item, folder)) co_return;
  const QString held = QFileInfo(item).absolutePath();
  const QString name = NoteLibrary::noteName(item);
  // Read before the move, because afterwards nothing is left at the old path to ask about.
  const bool wasFile = QFileInfo(item).isFile();
  auto moving = onWorker([library, item, folder] { return library->move(item, folder); });
  const QString moved = co_await guard(this, moving);
  // True when a plain file went in and a plain file came out; the suffix is not looked at.
  // Anything kept as a folder skips the store step, here and in the undo.
  const bool pdf = wasFile && QFileInfo(moved).isFile();
  if (store && pdf) {
    // The store learns the old and the new path before the folder is read again, so the refresh
    // already meets the working copy under its new path.
    auto following = store->moved(item, moved);
    co_await guard(this, following);
  }
  auto reading = refresh();
  co_await guard(this, reading);
  if (!env.undo) co_return;
  QPointer<LauncherState> self(this);
  env.undo("Moved " + quoted(name) + " to " + placeOf(folder), [self, library, store, moved, held, pdf] {
    if (!self) return;
    // Undo is a second move, into the old holder. The store then follows to the path this move
    // returns, not to the remembered one, because the library decides the final name.
    self->worker->run([library, moved, held] { return library->move(moved, held); })
        .then(self.data(), [self, store, moved, pdf](const QString& back) {
          if (!self) return;
          // With nothing for the store to do, a ready future stands in, so the refresh hangs on
          // the same continuation in both cases.
          QFuture<void> following = pdf && store ? store->moved(moved, back) : QtFuture::makeReadyFuture();
          following.then(self.data(), [self] {
            if (self) self->act(self->refresh(), "refresh");
          });
        });
  });
}

QFuture<void> LauncherState::rename(QString entity, QString name) {
  auto library = files->library;
  auto store = files->store;
  if (!library || !env.ask) co_return;
  auto asking = env.ask(QStringLiteral("Rename"), QString(), name, QStringLiteral("Rename"), std::nullopt);
  const std::optional<QString> answer = co_await guard(this, asking);
  // A dismissed question and a blank name both leave the item as it was.
  if (!answer || answer->trimmed().isEmpty()) co_return;
  const QString given = *answer;
  // Asked before renaming, as the old path is gone afterwards.
  const bool pdf = QFileInfo(entity).isFile();
  auto renaming = onWorker([library, entity, given] {
    return NoteLibrary::isAnyNote(entity) ? library->renameNote(entity, given) : library->rename(entity, given);
  });
  const QString renamed = co_await guard(this, renaming);
  // An unchanged path needs no step in the store, and folders have none.
  if (store && pdf && renamed != entity && QFileInfo(renamed).isFile()) {
    auto following = store->moved(entity, renamed);
    co_await guard(this, following);
  }
  auto reading = refresh();
  co_await guard(this, reading);
}

QFuture<void> LauncherState::pickColour(QString folder, std::uint32_t colour) {
  auto library = files->library;
  if (!library || !env.chooseColour) co_return;
  auto choosing = env.chooseColour(colour);
  const std::optional<std::uint32_t> picked = co_await guard(this, choosing);
  // Dismissing the dialog writes nothing, so the folder keeps its present colour.
  if (!picked) co_return;
  const std::uint32_t chosen = *picked;
  auto colouring = onWorker([library, folder, chosen] { library->setFolderColor(folder, chosen); });
  co_await guard(this, colouring);
  auto reading = refresh();
  co_await guard(this, reading);
}

QFuture<void> LauncherState::restoreTrashed(Trashed item) {
  auto library = files->library;
  if (!library) co_return;
  auto restoring = onWorker([library, item] { return library->restoreTrashed(item); });
  const QString restored = co_await guard(this, restoring);
  // The trash is listed again after the restore instead of removing one entry by hand, so the list
  // shows what is really on the disk.
  auto listing = onWorker([library] { return library->trashed(); });
  std::vector<Trashed> left = co_await guard(this, listing);
  // Replaced in one step after the wait, then announced, so the trash view is up to date before
  // the slower re-read of the folder begins.
  trashList = std::move(left);
  emit changed();
  auto reading = refresh();
  co_await guard(this, reading);
  const QString holder = QFileInfo(restored).absolutePath();
  // The place comes from the path the restore returned. For /n/Maths/a.pdf it is "Maths"; for a
  // file directly in the library root /n it is "My notes".
  const QString place = QDir::cleanPath(holder) == QDir::cleanPath(library->root()) ? QStringLiteral("My notes")
                                                                                    : QFileInfo(holder).fileName();
  if (env.done) env.done(item.name + " is back in " + place);
}

QFuture<void> LauncherState::showFolder(QString folder) {
  std::optional<QString> failure;
  try {
    auto revealing = env.reveal ? env.reveal(folder) : revealThroughHost(folder);
    co_await guard(this, revealing);
  } catch (const Gone&) {
    // Gone has to pass through before the catch-all. Taken as an ordinary failure, it would lead
    // on to problem() on an object that no longer exists.
    throw;
  } catch (...) {
    failure = errorText(std::current_exception());
  }
  if (failure) {
    Trace::note("show " + folder + ": " + *failure);
    problem("Could not show the folder", "Open it yourself: " + folder, *failure);
  }
}

QFuture<void> LauncherState::openPdfDefaults() {
  std::optional<QString> failure;
  try {
    // Thrown inside the try, so a missing handler takes the same way as a failed one and the user
    // still gets the manual steps.
    if (!env.setPdfDefault) throw std::runtime_error("The desktop's file associations cannot be changed here");
    auto setting = env.setPdfDefault();
    co_await guard(this, setting);
  } catch (const Gone&) {
    // Rethrown for the same reason as in showFolder: the code after the try uses this object.
    throw;
  } catch (...) {
    failure = errorText(std::current_exception());
  }
  if (failure) {
    Trace::note("set the PDF program: " + *failure);
    problem("Could not make Plumwick the PDF program",
            "Open your desktop's settings, choose Default applications, and pick Plumwick for PDF files.", *failure);
    // After a failure nothing has changed on the desktop side to check, so the offer stays up.
    co_return;
  }
  // The card goes once the desktop names this program.
  auto checking = checkPdfDefault();
  co_await guard(this, checking);
}

void LauncherState::dismissPdfDefault() {
  if (!device) return;
  // Cleared at once, without waiting for the counter to be written, so listeners of changed()
  // already see the offer gone. Without a device state the method returns before this and the
  // offer stays.
  pdfDefaultOffered = false;
  act(device->setCounter("pdfDefaultDismissed", 1), "dismiss the PDF offer");
  emit changed();
}

}  // namespace plumwick
