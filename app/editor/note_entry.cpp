#include "app/editor/note_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "app/design/ds_snack.h"
#include "app/editor/canvas_road.h"
#include "app/editor/editor_screen.h"
#include "app/editor/file_actions.h"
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

NoteEditorHost::NoteEditorHost(InkPage page, QWidget* parent) : QWidget(parent) {
  setObjectName("note-editor");
  // The launcher hears of the final save; so does the host, which keeps the
  // state until it has finished.
  auto report = std::move(page.done);
  page.done = [this, report](QFuture<void> save) {
    // The canvas pages' last writes are part of the final save, whose
    // outcome stays the save's own.
    // A future takes one continuation: the writes are waited for once.
    QFuture<void> canvases = canvasWrites ? *canvasWrites : CanvasRoad::finish(*state, nullptr);
    save = canvases.then(QCoreApplication::instance(), [save](QFuture<void>) { return save; }).unwrap();
    closing = save;
    if (report) report(save);
  };
  const bool filing = bool(page.filing);
  state = std::make_unique<InkPageState>(std::move(page));
  state->filing = filing;
  // Saving first: the load tells it whether the note can be written back.
  saving = NoteSave::attach(*state);
  loading = NoteLoad::attach(*state, saving);
  editorScreen = new EditorScreen(*state, this);
  editorScreen->fileActions().saveNow = [weak = std::weak_ptr<NoteSave>(saving)] {
    if (auto save = weak.lock()) return save->saveNow();
    return QtFuture::makeReadyFuture();
  };
  CanvasRoad::attach(*state, this);
  state->hooks.problem = [this](const QString& title, const QString& message, const QString& details) {
    DsSnack::problem(this, title, message, details);
  };
  state->start();
}

void NoteEditorHost::end() {
  // An open canvas commits its edit first; its writes join the final save.
  canvasWrites = CanvasRoad::finish(*state, this);
  state->dispose();
}

NoteEditorHost::~NoteEditorHost() {
  state->hooks.problem = nullptr;
  state->dispose();
  delete editorScreen;
  editorScreen = nullptr;
  // The final save still reads the state's pages and writes through its
  // chains: they stay until it has finished, whatever its outcome.
  if (closing && !closing->isFinished()) {
    auto keep = std::make_shared<
        std::tuple<std::unique_ptr<InkPageState>, std::shared_ptr<NoteSave>, std::shared_ptr<NoteLoad>>>(
        std::move(state), std::move(saving), std::move(loading));
    closing->then(QCoreApplication::instance(), [keep](QFuture<void>) {});
  }
}

void NoteEditorHost::resizeEvent(QResizeEvent*) {
  editorScreen->setGeometry(rect());
}

}  // namespace plumwick
