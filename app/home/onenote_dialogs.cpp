/*
 * Shows the choice of notebooks in a dialog and turns the answer into a list of notebooks, or none
 * when it is dismissed. NotebookChoiceView works on its own copy of the choice and rebuilds its
 * whole content from that copy after each tick, so texts, boxes and buttons agree. The dialog
 * closes with notebook ids only, and showNotebookChoice matches them against the books it copied
 * before opening.
 */
#include "app/home/onenote_dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/base/app_module.h"
#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_dialog.h"
#include "app/design/ds_label.h"
#include "app/home/future_await.h"
#include "app/home/imported_view.h"

namespace plumwick {

namespace {

QLabel* text(const QString& s, const DsTextStyle& style, bool wrap = true) {
  return dsLabel(s, style, wrap);
}

// Deleting a layout item does not delete its widget, so widgets are released separately, and with
// deleteLater because one may still be handling an event. A nested layout is its own item: it is
// emptied first and then goes with the same delete.
void clear(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    if (QLayout* inner = item->layout()) clear(inner);
    delete item;
  }
}

}  // namespace

NotebookChoiceView::NotebookChoiceView(NotebookChoice choice,
                                       std::function<void(std::optional<QList<OneNoteBook>>)> onClose, QWidget* parent)
    : QWidget(parent), chosen(std::move(choice)), close(std::move(onClose)) {
  setObjectName("notebook-choice");
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  rebuild();
}

void NotebookChoiceView::rebuild() {
  // The cast holds because the constructor installs a QVBoxLayout before the first rebuild; later
  // rebuilds empty that layout and keep it.
  auto* col = static_cast<QVBoxLayout*>(layout());
  clear(col);
  auto* intro = text(chosen.intro(), Ds::body(argbColor(DsColors::muted)));
  intro->setObjectName("choice-intro");
  col->addWidget(intro);
  for (const OneNoteBook& book : chosen.books()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* box = new QCheckBox;
    box->setObjectName("notebook:" + book.name);
    box->setAccessibleName(book.name);
    box->setChecked(chosen.ticked(book.id));
    box->setEnabled(chosen.canTick(book.id));
    const QString id = book.id;
    // Connected after setChecked, since restoring a tick would otherwise emit toggled, flip the
    // choice back and queue another rebuild.
    connect(box, &QCheckBox::toggled, this, [this, id] {
      chosen.toggle(id);
      // Later: the box that was ticked is still in its handler.
      QMetaObject::invokeMethod(
          this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    row->addWidget(box, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    // A notebook without new pages stays listed, but greyed and with its box disabled.
    const bool fresh = chosen.canTick(book.id);
    lines->addWidget(text(book.name, Ds::bodyStrong(argbColor(fresh ? DsColors::ink : DsColors::muted)), false));
    auto* second = text(oneNoteText::chooseLine(chosen.pagesOf(book.id)), Ds::small(argbColor(DsColors::muted)));
    second->setObjectName("pages:" + book.name);
    lines->addWidget(second);
    row->addLayout(lines, 1);
    col->addLayout(row);
  }
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  actions->addStretch(1);
  const bool allHere = chosen.allHere();
  auto* cancel = new DsButton(
      allHere ? "Close" : "Cancel", [this] { close(std::nullopt); }, DsButtonKind::ghost);
  cancel->setObjectName(allHere ? "Close" : "Cancel");
  actions->addWidget(cancel);
  // With every page already here there is nothing to bring, so "Close" is the only button.
  if (!allHere) {
    std::function<void()> bring;
    // The handler stays empty while the ticked notebooks have no new page between them.
    if (chosen.canBring()) bring = [this] { close(chosen.answer()); };
    auto* go = new DsButton(chosen.bringLabel(), bring, DsButtonKind::primary);
    go->setObjectName("Bring the chosen notebooks");
    actions->addWidget(go);
  }
  col->addSpacing(6);
  col->addLayout(actions);
}

QFuture<std::optional<QList<OneNoteBook>>> showNotebookChoice(QWidget* context, const NotebookChoice& choice) {
  // Copied because the continuation below runs after this function has returned, when the caller's
  // choice may be gone.
  const QList<OneNoteBook> books = choice.books();
  QFuture<DsResult> shown = showDialog(context, [choice](DsDialogRoute& route) -> QWidget* {
    auto* body = new NotebookChoiceView(choice, [r = QPointer<DsDialogRoute>(&route)](auto answer) {
      // The route can go before its body does, and an answer given after that is dropped.
      if (!r) return;
      if (!answer) return r->dismiss();
      QStringList ids;
      for (const OneNoteBook& b : *answer) ids << b.id;
      r->close(ids);
    });
    auto* frame = new DialogFrame("Bring notes from OneNote", body, {}, true, 460);
    if (automationRun()) traceKeyedElements(frame);
    return frame;
  });
  // A dismissed dialog gives no value, which differs from an empty list. Walking the books instead
  // of the ids keeps notebook order: ids C, A over books A, B, C give A, C.
  return shown.then([books](const DsResult& answer) -> std::optional<QList<OneNoteBook>> {
    if (!answer) return std::nullopt;
    const QStringList ids = answer->toStringList();
    QList<OneNoteBook> out;
    for (const OneNoteBook& b : books)
      if (ids.contains(b.id)) out.append(b);
    return out;
  });
}

}  // namespace plumwick
