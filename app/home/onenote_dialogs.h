#pragma once
// The dialog of the OneNote import that chooses the notebooks to bring over.
#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/home/onenote_card.h"

namespace plumwick {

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

}  // namespace plumwick
