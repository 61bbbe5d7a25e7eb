// PDFs opened from outside become folder notes in the Unsorted inbox (the
// outside file is only ever read), and a note waiting there can be given
// the folder it goes to when it closes. Members of LauncherState.
#include <QFile>

#include "app/base/error_text.h"
#include "app/base/trace.h"
#include "app/home/launcher_parts.h"
#include "app/home/pdf_note.h"
#include "app/library/library_disk.h"

namespace plumwick {

// Until the library is there only the path is kept, and a second call before then replaces the
// first.
QFuture<void> LauncherState::openExternal(const QString& path) {
  if (!files->library) {
    pendingPath = path;  // the boot opens it in place of the last note
    return QtFuture::makeReadyFuture();
  }
  return openExternalNow(path);
}

// The path is taken by value so that the coroutine has its own copy across each wait.
QFuture<void> LauncherState::openExternalNow(QString path) {
  auto f = files;
  FileOps* fileOps = &ops;
  try {
    auto hashing = onWorker([path] { return Inbox::hashOf(path); });
    const QString hash = co_await guard(this, hashing);
    // Looking the hash up first lets a file that already has a note in the inbox open that note
    // instead of getting a second one.
    auto finding = onWorker([f, hash] { return f->inbox->find(hash); });
    std::optional<QString> folder = co_await guard(this, finding);
    if (!folder) {
      const QString name = fileNameOf(path);
      // Making and marking share one job: the mark is written only once makePdfNote has succeeded,
      // and it is what find() can match the next time.
      auto making = onWorker([f, fileOps, path, hash, name] {
        MadePdfNote m = makePdfNote(*f->library, *fileOps, path, f->inbox->dir());
        f->inbox->mark(m.folder, hash, name, m.text);
        return m;
      });
      const MadePdfNote made = co_await guard(this, making);
      folder = made.folder;
    }
    if (env.closeOverlays) env.closeOverlays();
    // The body is empty on purpose: each pop() takes one route away until none is left to close.
    while (routesOnScreen.pop()) {
    }
    // An open already under way gets time to finish, but at most openWaitChecks pauses; after that
    // this one goes ahead.
    for (int check = 0; opening && check < openWaitChecks; ++check) {
      auto pause = waitUs(clock, openWaitUs);
      co_await guard(this, pause);
    }
    auto opened = open(*folder);
    co_await guard(this, opened);
  } catch (const Gone&) {
    // Gone is passed on unreported, so this handler has to stay ahead of the catch-all, which
    // would show it as a PDF problem.
    throw;
  } catch (...) {
    const QString error = errorText(std::current_exception());
    Trace::note("open " + path + ": " + error);
    problem("Could not open the PDF", "Check that the file is a PDF and try again.", error);
  }
}

QFuture<std::optional<QString>> LauncherState::chooseFolder(std::optional<QString> thing, bool filing,
                                                            std::optional<QString> title) {
  auto f = files;
  if (!f->library || !env.showChooser) co_return std::nullopt;
  // The rows start at the shown semester, or at the library's root when none is shown.
  const QString listed = shownSemester ? shownSemester->dir : f->library->root();
  auto listing = onWorker([f, listed, thing, filing] { return chooserRows(*f->library, listed, thing, filing); });
  std::vector<ChooserRow> rows = co_await guard(this, listing);
  auto choosing = env.showChooser(std::move(rows), chooserTitle(filing || !thing, title));
  const std::optional<QString> chosen = co_await guard(this, choosing);
  co_return chosen;
}

// Gives the place's name for display after the note has been filed. No value means either that
// nothing was chosen or that filing failed; only the failure shows a message.
QFuture<std::optional<QString>> LauncherState::chooseFiling(QString note) {
  // A chooser supplied by env takes the place of the built-in one.
  auto choosing = env.chooseFolder ? env.chooseFolder(note) : chooseFolder(note, true);
  const std::optional<QString> chosen = co_await guard(this, choosing);
  if (!chosen) co_return std::nullopt;
  auto f = files;
  const QString target = *chosen;
  try {
    auto filing = onWorker([f, note, target] { f->inbox->fileTo(note, target); });
    co_await guard(this, filing);
  } catch (const FileSystemError&) {
    problem("Could not file the PDF", "The PDF is still in Unsorted. Choose a folder again to retry.");
    co_return std::nullopt;
  }
  // The root gets a fixed name of its own; elsewhere a relative path such as "Maths/Algebra"
  // becomes "Maths / Algebra".
  if (target == f->library->root()) co_return QStringLiteral("Notes");
  co_return f->library->rel(target).split(u'/').join(" / ");
}

}  // namespace plumwick
