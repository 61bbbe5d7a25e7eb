// Making notes and folders from the home: members of LauncherState. Every
// new note or folder lands in the shown folder.
#include <QDateTime>

#include "app/base/error_text.h"
#include "app/base/file_slots.h"
#include "app/base/trace.h"
#include "app/home/launcher_parts.h"
#include "app/home/onenote_card.h"
#include "app/home/pdf_note.h"
#include "app/library/library_names.h"

namespace plumwick {

// False without a card, so this can be asked at any time.
bool LauncherState::oneNoteAvailable() const {
  return card && card->found();
}

bool LauncherState::moreImports() const {
  return folders.empty() && oneNoteAvailable();
}

QFuture<void> LauncherState::newFolder(std::optional<QRectF> anchor) {
  auto library = files->library;
  if (!library || !env.ask) co_return;
  const bool top = folders.empty();
  auto asking = env.ask(top ? QStringLiteral("New subject") : QStringLiteral("New topic"),
                        top ? QStringLiteral("For example: Physics") : QStringLiteral("For example: Waves"), QString(),
                        QStringLiteral("Create"), anchor);
  const std::optional<QString> name = co_await guard(this, asking);
  // A name of spaces alone counts as no answer; any other text goes to createFolder untrimmed.
  if (!name || name->trimmed().isEmpty()) co_return;
  // Read after the answer, so the folder is the one shown then, not when the question opened.
  const QString folder = here();
  const QString given = *name;
  auto making = onWorker([library, given, folder] { return library->createFolder(given, folder); });
  co_await guard(this, making);
  auto reading = refresh();
  co_await guard(this, reading);
}

QFuture<void> LauncherState::importPdf() {
  auto library = files->library;
  // pickPdfFile() gives a callable that may be unset; the second pair of parentheses below runs
  // it.
  if (!library || !pickPdfFile()) co_return;
  auto choosing = pickPdfFile()();
  const std::optional<QString> path = co_await guard(this, choosing);
  if (!path) co_return;
  const QString folder = here();
  const QString file = *path;
  // The worker's job gets copies and this pointer, so it never reads members through `this`.
  FileOps* fileOps = &ops;
  // Declared outside the try: only a failure to make the note is reported as a failed import,
  // while one from open() reaches the caller.
  std::optional<QString> made;
  try {
    auto making = onWorker([library, fileOps, file, folder] { return makePdfNote(*library, *fileOps, file, folder); });
    const MadePdfNote note = co_await guard(this, making);
    made = note.folder;
  } catch (const Gone&) {
    // Must come before the catch-all, whose handler goes on to use this object.
    throw;
  } catch (...) {
    const QString error = errorText(std::current_exception());
    Trace::note("import " + file + ": " + error);
    problem("Could not import the PDF", "Check that the file is a PDF and try again.", error);
    co_return;
  }
  // open() finishes only once the note has closed, so the refresh starts first and is not awaited;
  // act() reports its failure.
  act(refresh(), "refresh");
  auto opened = open(*made);
  co_await guard(this, opened);
}

QFuture<void> LauncherState::newMapNote() {
  auto library = files->library;
  if (!library) co_return;
  const QString folder = here();
  // Both steps share one job, so the manifest with its single canvas page is written before the
  // refresh or open() begins. A failure here goes to the caller through the future.
  auto making = onWorker([library, folder] {
    const QString note = library->createNote(QStringLiteral("Canvas"), folder, false, true);
    library->writeManifest(note, {PageEntry::canvas()}, QStringLiteral("Canvas"));
    return note;
  });
  const QString note = co_await guard(this, making);
  act(refresh(), "refresh");
  auto opened = open(note, std::nullopt, true, true);
  co_await guard(this, opened);
}

}  // namespace plumwick
