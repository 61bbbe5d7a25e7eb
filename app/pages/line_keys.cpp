/*
 * Decides for each key whether the text field, the caret's step into a formula or the open formula
 * gets it. With no formula open, only a plain left or right arrow next to a formula is used; with
 * one open, typed characters go on to the field and the other presses end here.
 */
#include "app/pages/line_keys.h"

#include "app/formula/formula_editor.h"
#include "app/formula/formula_view.h"
#include "app/model/styled.h"

namespace plumwick {

namespace {

// The keypad modifier is left out, so an arrow key that carries it still counts as plain.
constexpr Qt::KeyboardModifiers anyModifier =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The placeholder character alone is not enough; a formula mark must start at it.
bool placeholderAt(const PageText& text, int at) {
  const QString& t = text.value().text;
  if (at < 0 || at >= t.size() || t[at] != QChar(formulaChar)) return false;
  for (const Mark& m : text.marks())
    if (m.kind == Kind::formula && m.start == at) return true;
  return false;
}

KeyResult intoFormula(PageText& text, const FormulaKeyEvent& event, bool press) {
  const bool right = event.key == Qt::Key_Right;
  if (!press || (!right && event.key != Qt::Key_Left) || (event.modifiers & anyModifier)) return KeyResult::ignored;
  const TextValue& v = text.value();
  if (!v.hasSelection() || !v.selection.isCollapsed()) return KeyResult::ignored;
  const int caret = v.selection.base;
  // A formula takes one character of the text: with the caret at 5, right looks at 5 and left at
  // 4.
  const int at = right ? caret : caret - 1;
  if (!placeholderAt(text, at)) return KeyResult::ignored;
  text.openFormula(at, right);
  return KeyResult::handled;
}

}  // namespace

KeyResult lineKeys(PageText& text, const FormulaKeyEvent& event, FormulaClipboard* clipboard) {
  const bool press = event.phase != FormulaKeyEvent::Phase::up;
  FormulaEditor* editor = text.formula();
  if (!editor) return intoFormula(text, event, press);

  const bool command = event.modifiers & (Qt::ControlModifier | Qt::MetaModifier);
  const bool alt = event.modifiers & Qt::AltModifier;
  const bool printable = !event.text.isEmpty() && event.text[0].unicode() > 31 && event.text[0].unicode() != 127;
  // Ctrl with Alt still counts as typing, since AltGr arrives as both on Windows.
  if (press && printable && (!command || alt)) return KeyResult::ignored;
  if (press && event.key == Qt::Key_Backspace && editor->latex().isEmpty()) {
    text.closeFormula();
    return KeyResult::handled;
  }
  FormulaKeyHooks hooks;
  // The hooks borrow editor and text and must not outlive either.
  hooks.geometry = [editor, size = text.formulaSize()]() -> std::unique_ptr<VerticalGeometry> {
    return std::make_unique<FormulaGeometry>(editor->display(), size);
  };
  hooks.close = [&text](bool forward) { text.closeFormula(forward); };
  hooks.leave = [&text](bool after) { text.closeFormula(after); };
  hooks.clipboard = clipboard;
  const KeyResult result = formulaKey(*editor, event, hooks);
  // A release reports what formulaKey made of it; a press is claimed even if the formula ignored
  // it.
  if (!press) return result;
  // No key reaches the field while a formula is open.
  return KeyResult::handled;
}

}  // namespace plumwick
