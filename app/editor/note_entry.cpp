#include "app/editor/note_entry.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "app/base/app_module.h"
#include "app/design/ds_snack.h"
#include "app/editor/canvas_road.h"
#include "app/editor/editor_screen.h"
#include "app/editor/ink_page.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/note_load.h"
#include "app/editor/note_save.h"

namespace plumwick {

std::optional<QString> noteFolderAsked(const QStringList& arguments) {
  QString folder;
  const int at = arguments.indexOf("--note");
  if (at >= 0 && at + 1 < arguments.size())
    folder = arguments[at + 1];
  else
    folder = qEnvironmentVariable("PLUMWICK_OPEN");
  if (folder.isEmpty()) return std::nullopt;
  return QDir::cleanPath(QDir::current().absoluteFilePath(folder));
}

namespace {

InkPage pageFor(const QString& folder) {
  InkPage page;
  QDir().mkpath(folder);
  page.folder = QDir(folder);
  page.title = QFileInfo(folder).fileName();
  return page;
}

}  // namespace

NoteEditorHost::NoteEditorHost(const QString& folder, QWidget* parent) : QWidget(parent) {
  setObjectName("note-editor");
  state = std::make_unique<InkPageState>(pageFor(folder));
  // Saving first: the load tells it whether the note can be written back.
  saving = NoteSave::attach(*state);
  loading = NoteLoad::attach(*state, saving);
  editorScreen = new EditorScreen(*state, this);
  CanvasRoad::attach(*state, this);
  state->hooks.problem = [this](const QString& title, const QString& message, const QString& details) {
    DsSnack::problem(this, title, message, details);
  };
  state->start();
  // On exit the final save runs first and is awaited, so the last second of
  // edits reaches the disk.
  exitHook() = [host = QPointer<NoteEditorHost>(this)]() -> QFuture<void> {
    if (!host) return QtFuture::makeReadyFuture();
    // An open canvas commits its edit and its writes are awaited too.
    const QFuture<void> canvases = CanvasRoad::finish(*host->state, host);
    host->state->dispose();
    QList<QFuture<void>> all{canvases, host->saving->idle()};
    return QtFuture::whenAll(all.begin(), all.end()).then([](const QList<QFuture<void>>&) {});
  };
}

NoteEditorHost::~NoteEditorHost() {
  exitHook().reset();
  state->dispose();
  delete editorScreen;
  editorScreen = nullptr;
}

void NoteEditorHost::resizeEvent(QResizeEvent*) {
  editorScreen->setGeometry(rect());
}

}  // namespace plumwick
