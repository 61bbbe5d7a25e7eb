#pragma once
// The dialogs of the OneNote import: choosing the notebooks to bring over,
// and choosing the library folder a section goes to.
#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/home/onenote_card.h"

namespace plumwick {

class NoteLibrary;

// The body of the choose dialog; it rebuilds itself when a box is ticked.
// `close` ends the dialog with the ticked notebooks, or none.
class NotebookChoiceView : public QWidget {
  Q_OBJECT
 public:
  NotebookChoiceView(NotebookChoice choice, std::function<void(std::optional<QList<OneNoteBook>>)> close,
                     QWidget* parent = nullptr);
  const NotebookChoice& choice() const { return chosen; }

 private:
  void rebuild();
  NotebookChoice chosen;
  std::function<void(std::optional<QList<OneNoteBook>>)> close;
};

// Shows the choose dialog over the window of `context`.
QFuture<std::optional<QList<OneNoteBook>>> showNotebookChoice(QWidget* context, const NotebookChoice& choice);

// The folders a section may go to: the library root and every plain folder
// below it (no note folders, nothing hidden), in listing order, depth first.
QStringList libraryFolders(const QString& root, int depth = 4);

// Shows the library's folders in a dialog with this title: the chosen
// folder, or none when the pupil cancels.
QFuture<std::optional<QString>> chooseLibraryFolder(QWidget* context, QString root, QString title);

}  // namespace plumwick
