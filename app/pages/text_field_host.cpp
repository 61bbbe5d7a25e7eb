/*
 * Connects a TextField to Qt's widget world: key, mouse, focus, paint and input-method events go
 * in, and repaints, caret news and accessibility events come out. It works in two ways: painting
 * its field and taking the mouse itself, or serving a parent that paints and routes pointers while
 * the host supplies focus and text input. The field can be swapped or destroyed during the host's
 * life, so its connections are collected in links and handlers check for a null field. Focus has
 * to agree in three places, the widget, the controller's focus node and the field, and
 * focusField() passes the widget's state to the other two.
 */
#include "app/pages/text_field_host.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/design/ds_pressable.h"
#include "app/formula/formula_editor.h"
#include "app/model/line_styles.h"
#include "app/pages/text_focus.h"

namespace plumwick {

namespace {

// While a formula is open the focus is in it: the host reads as the
// formula, with its LaTeX as the value.
class TextFieldAccessible : public QAccessibleWidget {
 public:
  explicit TextFieldAccessible(TextFieldHost* host) : QAccessibleWidget(host, QAccessible::EditableText) {}
  QString text(QAccessible::Text t) const override {
    const TextField* f = static_cast<TextFieldHost*>(widget())->field();
    const FormulaEditor* open = f ? f->controller().formula() : nullptr;
    if (open && t == QAccessible::Name) return QStringLiteral("Formula");
    if (open && t == QAccessible::Value) return open->latex();
    return QAccessibleWidget::text(t);
  }
};

// Answers null for objects of other classes, so that Qt goes on to ask its other accessibility
// factories.
QAccessibleInterface* hostAccessible(const QString&, QObject* o) {
  auto* host = qobject_cast<TextFieldHost*>(o);
  return host ? new TextFieldAccessible(host) : nullptr;
}

}  // namespace

TextFieldHost::TextFieldHost(TextField& field, QWidget* parent) : QWidget(parent), paintsField(true) {
  installAccessibleOnce(hostAccessible);
  setAttribute(Qt::WA_InputMethodEnabled);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, moves arrive only while a button is held, which is all that a drag needs.
  setMouseTracking(false);
  setField(&field);
}

// Starts without a field; until setField() supplies one, events fall through to QWidget and input
// methods are told that they are disabled.
TextFieldHost::TextFieldHost(QWidget* parent, std::function<bool()> painting)
    : QWidget(parent), paintsField(false), parentPainting(std::move(painting)) {
  installAccessibleOnce(hostAccessible);
  setAttribute(Qt::WA_InputMethodEnabled);
  // The parent paints the fields and routes every pointer itself.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::ClickFocus);
}

TextFieldHost::~TextFieldHost() {
  // Qt would cut these only in the base destructor, when the members the handlers use are already
  // gone.
  for (const QMetaObject::Connection& c : links) disconnect(c);
}

bool TextFieldHost::painting() const {
  return inPaint || (parentPainting && parentPainting());
}

void TextFieldHost::setField(TextField* next) {
  if (next == textField) return;
  const bool focused = hasFocus();
  if (focused && textField) {
    // The reset comes while the old field is still connected, so whatever the input method sends
    // in reply reaches the text it belongs to.
    QGuiApplication::inputMethod()->reset();  // a preedit belongs to the old text
    focusField(false);
  }
  for (const QMetaObject::Connection& c : links) disconnect(c);
  links.clear();
  textField = next;
  connectField();
  formulaChanged();
  if (focused && textField) focusField(true);
  // Asked even when the new field is null, so the input method learns that input is now disabled.
  if (focused) QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

void TextFieldHost::connectField() {
  if (!textField) return;
  // In the other mode the parent paints, so updating this widget would redraw nothing.
  if (paintsField) links << connect(textField, &TextField::repaint, this, qOverload<>(&QWidget::update));
  links << connect(textField, &TextField::caretMoved, this, [this] {
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
  });
  links << connect(&textField->controller(), &PageText::changed, this, [this] { formulaChanged(); });
  // By the time destroyed is sent only the QObject part of the field is left, so the handler drops
  // the pointer without calling it.
  links << connect(textField, &QObject::destroyed, this, [this] {
    textField = nullptr;
    for (const QMetaObject::Connection& c : links) disconnect(c);
    links.clear();
  });
  if (TextFocus* node = textField->controller().focusNode()) {
    node->setBusy([this] { return painting(); });
    links << connect(node, &TextFocus::focusRequested, this, [this] { setFocus(Qt::OtherFocusReason); });
    links << connect(node, &TextFocus::changed, this, [this, node] {
      // Acts only when the text let go while the widget still holds the focus; if the widget lost
      // it first, there is nothing to hand back.
      if (node->hasFocus() || !hasFocus()) return;
      // The text gave the focus up: it goes back to the widget that paints it.
      if (!paintsField && parentWidget())
        parentWidget()->setFocus(Qt::OtherFocusReason);
      else
        clearFocus();
    });
  }
}

// Runs on every change of the text but goes on only if a formula opened, closed or changed its
// LaTeX, so ordinary typing raises no accessibility events.
void TextFieldHost::formulaChanged() {
  const FormulaEditor* open = textField ? textField->controller().formula() : nullptr;
  const QString latex = open ? open->latex() : QString();
  const bool opened = open != nullptr;
  if (opened == shownFormula && latex == shownLatex) return;
  const bool renamed = opened != shownFormula;
  // Stored even with accessibility off, so that a screen reader started later is not sent an old
  // change.
  shownFormula = opened;
  shownLatex = latex;
  if (!QAccessible::isActive()) return;
  if (renamed) {
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
  }
  // Closing a formula sends the empty string as the value.
  QAccessibleValueChangeEvent value(this, latex);
  QAccessible::updateAccessibility(&value);
}

// Needs a field: each caller checks for null first.
void TextFieldHost::focusField(bool focus) {
  if (TextFocus* node = textField->controller().focusNode()) node->take(focus);
  textField->setFocused(focus);
}

void TextFieldHost::paintEvent(QPaintEvent* event) {
  if (!paintsField || !textField) return;
  // Makes painting() true for the whole paint, which is what the focus node asks through its busy
  // test.
  inPaint = true;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(textField->origin());
  painter.scale(textField->scale(), textField->scale());
  const double s = textField->scale();
  const QRectF shown(event->rect());
  // The exposed rectangle is taken back to field units: with origin (10, 10) and scale 2, a corner
  // at pixel (30, 50) becomes (10, 20).
  textField->paint(painter, QRectF((shown.topLeft() - textField->origin()) / s, shown.size() / s));
  inPaint = false;
}

void TextFieldHost::keyPressEvent(QKeyEvent* event) {
  TextKeyEvent key;
  key.phase = event->isAutoRepeat() ? TextKeyEvent::Phase::repeat : TextKeyEvent::Phase::down;
  key.key = event->key();
  key.text = event->text();
  key.modifiers = event->modifiers();
  // QWidget's handler ignores the event, so a key the field did not use travels on to the parent.
  if (!textField || !textField->key(key)) QWidget::keyPressEvent(event);
}

void TextFieldHost::keyReleaseEvent(QKeyEvent* event) {
  TextKeyEvent key;
  key.phase = TextKeyEvent::Phase::up;
  key.key = event->key();
  key.text = event->text();
  key.modifiers = event->modifiers();
  if (!textField || !textField->key(key)) QWidget::keyReleaseEvent(event);
}

void TextFieldHost::mouse(QMouseEvent* event) {
  if (textField && paintsField) textField->pointer(PointerEvent::fromMouse(*event), event->modifiers());
}

void TextFieldHost::mousePressEvent(QMouseEvent* event) {
  if (!paintsField) return;
  // setFocus() runs focusInEvent() at once, so the field is already focused when it gets the
  // press.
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
  if (textField) textField->inputMethod(edit);
  event->accept();
}

QVariant TextFieldHost::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (!textField) return query == Qt::ImEnabled ? QVariant(false) : QWidget::inputMethodQuery(query);
  const TextValue& v = textField->controller().value();
  // The current line without the preedit, and positions in it.
  QString text = v.text;
  int caret = v.hasSelection() ? v.selection.extent : int(text.size());
  int anchor = v.hasSelection() ? v.selection.base : caret;
  if (v.isComposing()) {
    const int cs = std::min(v.composing.start, v.composing.end), ce = std::max(v.composing.start, v.composing.end);
    text.remove(cs, ce - cs);
    // Maps an offset to the text without the preedit. With the preedit at 3 to 5, offset 7 becomes
    // 5, 4 falls inside and becomes 3, and 2 stays.
    const auto outside = [cs, ce](int o) { return o >= ce ? o - (ce - cs) : std::min(o, cs); };
    caret = outside(caret);
    anchor = outside(anchor);
  }
  const TextRange line = lineAt(text, std::clamp(caret, 0, int(text.size())));
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      // Rounded outwards to whole pixels, so a thin caret at a small zoom still has an area.
      return textField->toPixels(textField->caretRect()).toAlignedRect();
    case Qt::ImSurroundingText:
      return text.mid(line.start, line.end - line.start);
    case Qt::ImCursorPosition:
      return std::clamp(caret - line.start, 0, line.end - line.start);
    // An anchor on another line is clamped to the edge of this one, since the surrounding text is
    // the caret's line alone.
    case Qt::ImAnchorPosition:
      return std::clamp(anchor - line.start, 0, line.end - line.start);
    // Cut from the whole text rather than the line, so a selection over several lines is reported
    // in full.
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
  // After a switch between windows the field was not unfocused, so this merely restarts its blink
  // with the caret visible.
  if (textField) focusField(true);
  QWidget::focusInEvent(event);
}

void TextFieldHost::focusOutEvent(QFocusEvent* event) {
  // Another window taking over leaves the text focused, as it comes back here.
  if (textField && event->reason() != Qt::ActiveWindowFocusReason) focusField(false);
  QWidget::focusOutEvent(event);
}

// With false, QWidget goes on to deliver Tab to keyPressEvent(), where the key hook can take it.
bool TextFieldHost::focusNextPrevChild(bool) {
  // Tab belongs to the text (indentation), not to focus traversal.
  return false;
}

}  // namespace plumwick
