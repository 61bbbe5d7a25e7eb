/*
 * Shows a title as a pressable label and swaps in a line field over the same area while it is
 * edited. startEditing fills the field and starts watching the whole application for presses;
 * Return, loss of focus or a press elsewhere leads to commit, and Escape leads to cancel. Both
 * endings are guarded by isEditing, because one user action can reach them more than once. A new
 * title goes out through onRename only; the label keeps the old one until setTitle is called.
 */
#include "app/design/note_title.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <cmath>

#include "app/design/ds_field.h"
#include "app/design/ds_pressable.h"
#include "app/design/ds_text.h"

namespace plumwick {
namespace {

constexpr int maxTitle = 120;

bool isUndo(const QKeyEvent* e) {
  // The keypad bit is dropped, then the modifiers must match exactly, so Ctrl+Shift+Z is not taken
  // for undo.
  const auto m = e->modifiers() & ~Qt::KeypadModifier;
  return e->key() == Qt::Key_Z && (m == Qt::ControlModifier || m == Qt::MetaModifier);
}

bool isRedo(const QKeyEvent* e) {
  const auto m = e->modifiers() & ~Qt::KeypadModifier;
  if (e->key() == Qt::Key_Z)
    return m == (Qt::ControlModifier | Qt::ShiftModifier) || m == (Qt::MetaModifier | Qt::ShiftModifier);
  if (e->key() == Qt::Key_Y) return m == Qt::ControlModifier || m == Qt::MetaModifier;
  return false;
}

}  // namespace

QString cleanTitleText(const QString& text) {
  QString s = text;
  // simplified() handles tabs and line breaks, but other control characters, such as code 1, are
  // not white space and must become spaces first.
  for (QChar& c : s)
    if (c.unicode() < 32) c = ' ';
  s = s.simplified();
  // The cut can fall just after a space: if character 120 is one, trimming leaves 119.
  if (s.size() > maxTitle) s = s.left(maxTitle).trimmed();
  return s;
}

bool NoteTitleField::event(QEvent* e) {
  // Claim the undo, redo and cancel keys before any window shortcut sees them.
  if (e->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Accepting the override makes Qt deliver the key as an ordinary press, which keyPressEvent
    // then handles.
    if (isUndo(k) || isRedo(k) || k->key() == Qt::Key_Escape) {
      e->accept();
      return true;
    }
  }
  return QLineEdit::event(e);
}

void NoteTitleField::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    emit cancelled();
    return;
  }
  if (isUndo(e)) {
    undo();
    e->accept();
    return;
  }
  if (isRedo(e)) {
    redo();
    e->accept();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

NoteTitle::NoteTitle(QString t, std::function<void(const QString&)> rename, std::optional<DsTextStyle> st, QColor c,
                     QWidget* parent)
    : QWidget(parent), current(std::move(t)), onRename(std::move(rename)), style(std::move(st)), colour(c) {
  DsPressableConfig cfg;
  cfg.semanticLabel = "Rename note";
  cfg.radius = 12;
  cfg.pressScale = 0.98;
  cfg.focusRing = true;
  cfg.onTap = [this] { startEditing(); };
  cfg.builder = [this](QPainter& p, const QRectF& r, const DsPressState& s) {
    if (s.hovered) {
      p.setPen(Qt::NoPen);
      p.setBrush(argbColor(DsColors::quiet));
      p.drawRoundedRect(r, 12, 12);
    }
    const DsTextStyle ts = textStyle();
    const DsTextLines l = layoutText(current, ts, std::max(0.0, r.width() - 16), 1);
    paintTextLines(p, l, ts, QPointF(r.left() + 8, r.center().y() - l.height() / 2));
  };
  displayBox = new DsPressable(cfg, this);
  displayBox->setObjectName("rename-note");

  edit = new NoteTitleField(this);
  edit->setObjectName("note-title-field");
  edit->setMaxLength(maxTitle);
  applyFieldLook(edit, denseFieldLook(textStyle()));
  edit->hide();
  edit->installEventFilter(this);
  connect(edit, &QLineEdit::returnPressed, this, [this] {
    commit();
    edit->clearFocus();
  });
  connect(edit, &NoteTitleField::cancelled, this, &NoteTitle::cancel);
}

DsTextStyle NoteTitle::textStyle() const {
  return style ? *style : Ds::title(colour);
}

void NoteTitle::setTitle(const QString& t) {
  current = t;
  displayBox->update();
}

QSize NoteTitle::sizeHint() const {
  const DsTextStyle ts = textStyle();
  // The 16 is the 8 of padding the label's painter leaves on each side. The height is at least 44:
  // a line height of 18 gives 42, raised to 44, and 24 gives 48.
  return QSize(int(std::ceil(textWidth(current, ts))) + 16, std::max(44, int(std::ceil(ts.lineHeight())) + 24));
}

void NoteTitle::resizeEvent(QResizeEvent*) {
  displayBox->setGeometry(rect());
  edit->setGeometry(rect());
}

void NoteTitle::startEditing() {
  edit->setText(current);  // a fresh text: the field's own history starts here
  edit->selectAll();
  isEditing = true;
  // A press anywhere else commits, also where nothing takes the focus away.
  qApp->installEventFilter(this);
  displayBox->hide();
  edit->show();
  QPointer<NoteTitleField> f(edit);
  // Focus is taken on the next turn of the event loop, after the press that started the edit has
  // been dealt with. The edit may have ended by then, hence the visibility check.
  QTimer::singleShot(0, this, [f] {
    if (f && f->isVisible()) f->setFocus(Qt::OtherFocusReason);
  });
}

void NoteTitle::commit() {
  if (!isEditing) return;
  const QString cleaned = cleaner ? cleaner(edit->text()) : edit->text();
  // Cleared before the field is hidden, because hiding a focused field sends FocusOut, which would
  // enter commit again through eventFilter.
  isEditing = false;
  qApp->removeEventFilter(this);
  edit->hide();
  displayBox->show();
  // An emptied or unchanged title counts as no rename.
  if (cleaned.isEmpty() || cleaned == current) return;
  if (onRename) onRename(cleaned);
}

void NoteTitle::cancel() {
  if (!isEditing) return;
  // Must come before clearFocus, or the resulting FocusOut would commit the text being cancelled.
  isEditing = false;
  qApp->removeEventFilter(this);
  edit->clearFocus();
  edit->hide();
  displayBox->show();
}

bool NoteTitle::pressOutside(QObject* watched, QEvent* event) const {
  // The application filter also sees events sent to windows and other objects that are not
  // widgets, so the type is checked before the cast.
  if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  if (w == edit || edit->isAncestorOf(w) || w->window() != edit->window()) return false;
  // The position is tested as well as the receiver, since a press over the field can be delivered
  // to another widget of the window, such as its parent.
  const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
  return !QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(at);
}

bool NoteTitle::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit && event->type() == QEvent::FocusOut && isEditing) commit();
  if (isEditing && pressOutside(watched, event)) {
    edit->clearFocus();  // commits through the loss of focus when the field had it
    commit();
  }
  return false;
}

}  // namespace plumwick
