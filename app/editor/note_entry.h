#pragma once
// The page editor for one note as the launcher puts it on the screen: the
// note's editor state, its saving and loading, and its screen. The note
// folder of "--note <folder>" (or PLUMWICK_OPEN) is read here too; the
// launcher opens it.
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/editor/ink_page.h"

namespace plumwick {

class NoteLoad;
class NoteSave;

class InkPageState;
class EditorScreen;

// The note folder asked for, made absolute against the current folder.
std::optional<QString> noteFolderAsked(const QStringList& arguments);

// Holds one open note: its editor state and screen. Going away ends the
// editor: its final save starts and goes to `InkPage.done`, and the state
// lives on, unseen, until that save has finished.
class NoteEditorHost : public QWidget {
  Q_OBJECT
 public:
  explicit NoteEditorHost(InkPage page, QWidget* parent = nullptr);
  ~NoteEditorHost() override;
  EditorScreen& screen() { return *editorScreen; }
  InkPageState& editor() { return *state; }
  // Ends the editor where it stands (on exit): the final save runs now.
  void end();
  // The final save, once the editor has ended.
  const std::optional<QFuture<void>>& finalSave() const { return closing; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  std::unique_ptr<InkPageState> state;
  std::shared_ptr<NoteSave> saving;
  std::shared_ptr<NoteLoad> loading;
  EditorScreen* editorScreen = nullptr;
  std::optional<QFuture<void>> closing;
  // The canvas pages' last writes, once `end` has closed their screens.
  std::optional<QFuture<void>> canvasWrites;
};

}  // namespace plumwick
