#include "app/pages/text_field_host.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/model/line_styles.h"
#include "app/pages/text_focus.h"

namespace plumwick {

TextFieldHost::TextFieldHost(TextField& field, QWidget* parent) : QWidget(parent), textField(field) {
  setAttribute(Qt::WA_InputMethodEnabled);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  connect(&field, &TextField::repaint, this, qOverload<>(&QWidget::update));
  connect(&field, &TextField::caretMoved, this, [this] {
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
  });
  if (TextFocus* node = field.controller().focusNode()) {
    node->setBusy([this] { return inPaint; });
    connect(node, &TextFocus::focusRequested, this, [this] { setFocus(Qt::OtherFocusReason); });
    connect(node, &TextFocus::changed, this, [this, node] {
      if (!node->hasFocus() && hasFocus()) clearFocus();
    });
  }
}

void TextFieldHost::paintEvent(QPaintEvent* event) {
  inPaint = true;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(textField.origin());
  painter.scale(textField.scale(), textField.scale());
  const double s = textField.scale();
  const QRectF shown(event->rect());
  textField.paint(painter, QRectF((shown.topLeft() - textField.origin()) / s, shown.size() / s));
  inPaint = false;
}

void TextFieldHost::keyPressEvent(QKeyEvent* event) {
  TextKeyEvent key;
  key.phase = event->isAutoRepeat() ? TextKeyEvent::Phase::repeat : TextKeyEvent::Phase::down;
  key.key = event->key();
  key.text = event->text();
  key.modifiers = event->modifiers();
  if (!textField.key(key)) QWidget::keyPressEvent(event);
}

void TextFieldHost::keyReleaseEvent(QKeyEvent* event) {
  TextKeyEvent key;
  key.phase = TextKeyEvent::Phase::up;
  key.key = event->key();
  key.text = event->text();
  key.modifiers = event->modifiers();
  if (!textField.key(key)) QWidget::keyReleaseEvent(event);
}

void TextFieldHost::mouse(QMouseEvent* event) {
  textField.pointer(PointerEvent::fromMouse(*event), event->modifiers());
}

void TextFieldHost::mousePressEvent(QMouseEvent* event) {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  mouse(event);
}

void TextFieldHost::mouseMoveEvent(QMouseEvent* event) {
  mouse(event);
}

void TextFieldHost::mouseReleaseEvent(QMouseEvent* event) {
  mouse(event);
}

void TextFieldHost::mouseDoubleClickEvent(QMouseEvent* event) {
  // The field counts clicks itself from the press times.
  mouse(event);
}

void TextFieldHost::inputMethodEvent(QInputMethodEvent* event) {
  ImeEdit edit;
  edit.preedit = event->preeditString();
  edit.commit = event->commitString();
  edit.replaceStart = event->replacementStart();
  edit.replaceLength = event->replacementLength();
  for (const QInputMethodEvent::Attribute& a : event->attributes()) {
    if (a.type == QInputMethodEvent::Cursor)
      edit.preeditCaret = a.start;
    else if (a.type == QInputMethodEvent::Selection && edit.preedit.isEmpty())
      edit.selection = Selection{a.start, a.start + a.length};
  }
  textField.inputMethod(edit);
  event->accept();
}

QVariant TextFieldHost::inputMethodQuery(Qt::InputMethodQuery query) const {
  const TextValue& v = textField.controller().value();
  // The current line without the preedit, and positions in it.
  QString text = v.text;
  int caret = v.hasSelection() ? v.selection.extent : int(text.size());
  int anchor = v.hasSelection() ? v.selection.base : caret;
  if (v.isComposing()) {
    const int cs = std::min(v.composing.start, v.composing.end), ce = std::max(v.composing.start, v.composing.end);
    text.remove(cs, ce - cs);
    const auto outside = [cs, ce](int o) { return o >= ce ? o - (ce - cs) : std::min(o, cs); };
    caret = outside(caret);
    anchor = outside(anchor);
  }
  const TextRange line = lineAt(text, std::clamp(caret, 0, int(text.size())));
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      return textField.toPixels(textField.caretRect()).toAlignedRect();
    case Qt::ImSurroundingText:
      return text.mid(line.start, line.end - line.start);
    case Qt::ImCursorPosition:
      return std::clamp(caret - line.start, 0, line.end - line.start);
    case Qt::ImAnchorPosition:
      return std::clamp(anchor - line.start, 0, line.end - line.start);
    case Qt::ImCurrentSelection:
      return text.mid(std::min(caret, anchor), std::abs(caret - anchor));
    case Qt::ImHints:
      return int(Qt::ImhMultiLine);
    case Qt::ImFont:
      return font();
    default:
      return QWidget::inputMethodQuery(query);
  }
}

void TextFieldHost::focusInEvent(QFocusEvent* event) {
  if (TextFocus* node = textField.controller().focusNode()) node->take(true);
  textField.setFocused(true);
  QWidget::focusInEvent(event);
}

void TextFieldHost::focusOutEvent(QFocusEvent* event) {
  if (TextFocus* node = textField.controller().focusNode()) node->take(false);
  textField.setFocused(false);
  QWidget::focusOutEvent(event);
}

bool TextFieldHost::focusNextPrevChild(bool) {
  // Tab belongs to the text (indentation), not to focus traversal.
  return false;
}

}  // namespace plumwick
