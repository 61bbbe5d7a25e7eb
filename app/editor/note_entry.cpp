#include "app/editor/note_entry.h"

#include <QDir>
#include <QFileInfo>

#include "app/editor/editor_screen.h"
#include "app/editor/ink_page.h"
#include "app/editor/ink_page_state.h"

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

std::function<void(InkPageState&)>& noteLoader() {
  static std::function<void(InkPageState&)> loader;
  return loader;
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
  state->hooks.load = [this] {
    if (noteLoader()) noteLoader()(*state);
  };
  editorScreen = new EditorScreen(*state, this);
  state->start();
}

NoteEditorHost::~NoteEditorHost() {
  state->dispose();
  delete editorScreen;
  editorScreen = nullptr;
}

void NoteEditorHost::resizeEvent(QResizeEvent*) {
  editorScreen->setGeometry(rect());
}

}  // namespace plumwick
