// Making notes and folders from the home, and the card actions: members of
// LauncherState. Every new note or folder lands in the shown folder.
#include <QDateTime>

#include "app/base/file_slots.h"
#include "app/base/trace.h"
#include "app/home/launcher_parts.h"
#include "app/home/onenote_card.h"
#include "app/home/pdf_note.h"
#include "app/library/library_names.h"

namespace plumwick {

namespace {

QString errorText(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return QString::fromUtf8(x.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

}  // namespace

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
  if (!name || name->trimmed().isEmpty()) co_return;
  const QString folder = here();
  const QString given = *name;
  auto making = onWorker([library, given, folder] { return library->createFolder(given, folder); });
  co_await guard(this, making);
  auto reading = refresh();
  co_await guard(this, reading);
}

QFuture<void> LauncherState::importPdf() {
  auto library = files->library;
  if (!library || !pickPdfFile()) co_return;
  auto choosing = pickPdfFile()();
  const std::optional<QString> path = co_await guard(this, choosing);
  if (!path) co_return;
  const QString folder = here();
  const QString file = *path;
  FileOps* fileOps = &ops;
  std::optional<QString> made;
  try {
    auto making = onWorker([library, fileOps, file, folder] { return makePdfNote(*library, *fileOps, file, folder); });
    const MadePdfNote note = co_await guard(this, making);
    made = note.folder;
  } catch (const Gone&) {
    throw;
  } catch (...) {
    const QString error = errorText(std::current_exception());
    Trace::note("import " + file + ": " + error);
    problem("Could not import the PDF", "Check that the file is a PDF and try again.", error);
    co_return;
  }
  act(refresh(), "refresh");
  auto opened = open(*made);
  co_await guard(this, opened);
}

QFuture<void> LauncherState::newMapNote() {
  auto library = files->library;
  if (!library) co_return;
  const QString folder = here();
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

bool LauncherState::canMove(const QString& item, const QString& folder) const {
  return files->library && files->library->canMove(item, folder);
}

QFuture<void> LauncherState::rename(QString entity, QString name) {
  auto library = files->library;
  if (!library || !env.ask) co_return;
  auto asking = env.ask(QStringLiteral("Rename"), QString(), name, QStringLiteral("Rename"), std::nullopt);
  const std::optional<QString> answer = co_await guard(this, asking);
  if (!answer || answer->trimmed().isEmpty() || *answer == name) co_return;
  const QString given = *answer;
  auto renaming = onWorker([library, entity, given] {
    return NoteLibrary::isAnyNote(entity) ? library->renameNote(entity, given) : library->rename(entity, given);
  });
  co_await guard(this, renaming);
  auto reading = refresh();
  co_await guard(this, reading);
}

QFuture<void> LauncherState::moveTo(QString entity) {
  if (!files->library || !env.chooseLibraryFolder) co_return;
  auto choosing = env.chooseLibraryFolder(QStringLiteral("Move to…"));
  const std::optional<QString> folder = co_await guard(this, choosing);
  if (!folder) co_return;
  auto moving = moveInto(entity, *folder);
  co_await guard(this, moving);
}

QFuture<void> LauncherState::moveInto(QString item, QString folder) {
  auto library = files->library;
  if (!library || !library->canMove(item, folder)) co_return;
  auto moving = onWorker([library, item, folder] { return library->move(item, folder); });
  co_await guard(this, moving);
  auto reading = refresh();
  co_await guard(this, reading);
}

QFuture<void> LauncherState::deleteItem(QString entity, QString) {
  auto library = files->library;
  if (!library) co_return;
  auto trashing = onWorker([library, entity] { return library->trashItem(entity); });
  co_await guard(this, trashing);
  auto reading = refresh();
  co_await guard(this, reading);
}

QFuture<void> LauncherState::pickColour(QString folder, std::uint32_t colour) {
  auto library = files->library;
  if (!library) co_return;
  auto colouring = onWorker([library, folder, colour] { library->setFolderColor(folder, colour); });
  co_await guard(this, colouring);
  auto reading = refresh();
  co_await guard(this, reading);
}

}  // namespace plumwick
