/*
 * Reads a note's PDF attachments on a worker thread and opens a chosen one in a second editor laid
 * over the current one. Construction starts the read, and show() offers what was found in a
 * dialog. A pick passes through saveThenOpen() to openSubNote(), and the future from show() then
 * finishes when that editor closes. Continuations run with this object as context, so they touch
 * its fields on its own thread and are dropped once it is destroyed.
 */
#include "app/editor/pdf_attachments.h"

#include <QEvent>
#include <QPromise>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "app/design/ds_button.h"
#include "app/design/ds_dialog.h"
#include "app/design/ds_menu.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/note_entry.h"

namespace plumwick {

namespace {

constexpr char32_t pdfGlyph = 0xE702;

// Keeps the sub-note's editor over the whole of the editor below it.
class FollowSize : public QObject {
 public:
  // Being a child of the follower, the filter is destroyed with it and needs no separate cleanup.
  FollowSize(QWidget* over, QWidget* follower) : QObject(follower), over(over), follower(follower) {
    over->installEventFilter(this);
    follower->setGeometry(over->rect());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning false afterwards lets the watched widget still handle its own resize.
    if (watched == over && event->type() == QEvent::Resize && follower) follower->setGeometry(over->rect());
    return false;
  }

 private:
  QPointer<QWidget> over, follower;
};

}  // namespace

PdfAttachments::PdfAttachments(InkPageState& s, QWidget* sc) : QObject(sc), state(s), screen(sc) {
  // The path is copied out first so that the worker never reads `state`.
  const QString folder = state.page.folder.path();
  QtConcurrent::run([folder] { return readPdfAttachments(folder); }).then(this, [this](std::vector<SubNote> found) {
    subNotes = std::move(found);
    readDone = true;
    emit changed();
  });
}

NoteEditorHost* PdfAttachments::opened() const {
  return nested.data();
}

QFuture<void> PdfAttachments::show() {
  // An empty list also covers a read still under way, so calling early does nothing.
  if (asking || nested || subNotes.empty() || !screen) return QtFuture::makeReadyFuture();
  asking = true;
  // The dialog answers with an index, so the rows and the later lookup share this one copy.
  const std::vector<SubNote> offered = subNotes;
  QFuture<DsResult> picked = showDialog(screen, [offered](DsDialogRoute& route) -> QWidget* {
    auto* list = new QWidget;
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (std::size_t i = 0; i < offered.size(); ++i) {
      DsMenuItem item;
      item.value = int(i);
      item.label = offered[i].title;
      item.icon = DsGlyph{pdfGlyph, IconStyle::Regular};
      item.key = "attachment:" + QString::number(i);
      col->addWidget(new DsMenuRow(
          item, [&route, i] { route.close(int(i)); }, i == 0));
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName("attachment-rows");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    scroll->setMinimumWidth(400);
    // Rows totalling 200 px give a 200 px area; 600 px of rows stop at 360 and scroll.
    scroll->setFixedHeight(std::min(360, list->sizeHint().height()));
    auto* close = new DsButton(
        "Close", [&route] { route.dismiss(); }, DsButtonKind::ghost, std::nullopt, 40);
    return new DialogFrame("PDF attachments", scroll, {close}, false, 400);
  });
  const QPointer<PdfAttachments> self(this);
  return picked
      .then(this,
            [self, offered](const DsResult& r) -> QFuture<void> {
              if (!self) return QtFuture::makeReadyFuture();
              // Cleared before the early returns, so a dismissed dialog can be shown again.
              self->asking = false;
              if (!r || !self->state.mounted()) return QtFuture::makeReadyFuture();
              const int at = r->toInt();
              if (at < 0 || at >= int(offered.size())) return QtFuture::makeReadyFuture();
              return self->saveThenOpen(offered[std::size_t(at)]);
            })
      .unwrap();
}

QFuture<void> PdfAttachments::saveThenOpen(const SubNote& sub) {
  // The note's own edits are ended and saved before the sub-note covers it.
  if (state.hooks.finishEdit) state.hooks.finishEdit(false, false);
  // Without a save hook the chain goes on at once.
  QFuture<void> saved = state.hooks.savedNow ? state.hooks.savedNow() : QtFuture::makeReadyFuture();
  const QPointer<PdfAttachments> self(this);
  return saved
      .then(this,
            [self, sub](QFuture<void> done) -> QFuture<void> {
              try {
                // Already finished here, so this doesn't block; it only rethrows a stored failure,
                // which a continuation taking the plain value would never get to handle.
                done.waitForFinished();
              } catch (...) {
                // A failed save says so itself and keeps trying; the sub-note opens anyway.
              }
              if (!self || !self->state.mounted()) return QtFuture::makeReadyFuture();
              return self->openSubNote(sub);
            })
      .unwrap();
}

QFuture<void> PdfAttachments::openSubNote(const SubNote& sub) {
  QWidget* over = screen->parentWidget() ? screen->parentWidget() : screen.data();
  auto closed = std::make_shared<QPromise<void>>();
  closed->start();
  // The close callback is built before the editor exists, so it reaches the editor through this
  // shared slot, filled in after construction.
  auto holder = std::make_shared<QPointer<NoteEditorHost>>();
  InkPage page;
  page.folder = QDir(sub.folder);
  page.title = sub.title;
  page.accent = state.accent();
  page.nested = true;
  page.onClose = [holder, closed] {
    NoteEditorHost* editor = *holder;
    if (!editor) return;
    // Emptying the slot first makes a repeated close return early, so the promise is finished
    // once.
    holder->clear();
    editor->end();
    editor->hide();
    // Deferred, because the callback may be running inside the editor's own code.
    editor->deleteLater();
    closed->finish();
  };
  auto* editor = new NoteEditorHost(std::move(page), over);
  *holder = editor;
  // Blocks show() until the editor is actually deleted, when the pointer turns null by itself.
  nested = editor;
  new FollowSize(over, editor);
  editor->show();
  editor->raise();
  return closed->future();
}

}  // namespace plumwick
