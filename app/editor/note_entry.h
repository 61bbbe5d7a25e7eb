#pragma once
// A way into the page editor for one note folder, until the launcher opens
// notes itself: the folder comes from "--note <folder>" or PLUMWICK_OPEN.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace plumwick {

class NoteLoad;
class NoteSave;

class InkPageState;
class EditorScreen;

// The note folder asked for, made absolute against the current folder.
std::optional<QString> noteFolderAsked(const QStringList& arguments);

// Holds one open note: its editor state and screen.
class NoteEditorHost : public QWidget {
  Q_OBJECT
 public:
  NoteEditorHost(const QString& folder, QWidget* parent = nullptr);
  ~NoteEditorHost() override;
  EditorScreen& screen() { return *editorScreen; }
  InkPageState& editor() { return *state; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  std::unique_ptr<InkPageState> state;
  std::shared_ptr<NoteSave> saving;
  std::shared_ptr<NoteLoad> loading;
  EditorScreen* editorScreen = nullptr;
};

}  // namespace plumwick
