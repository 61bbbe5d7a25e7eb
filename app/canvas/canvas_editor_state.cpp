/*
 * Keeps the live state of a canvas editor: the document, the selection, the one open text edit and
 * an undo history of encoded documents. A command alters doc and calls push, which records a step
 * and tells the host if the encoded text differs, and then changed, which asks for a redraw. Typed
 * text waits in field until finishEdit stores it in the document, so undo, redo and the start of
 * another edit finish the open one first.
 */
#include "app/canvas/canvas_editor_state.h"

#include <cmath>

#include "app/canvas/card_view.h"

namespace plumwick {

CanvasEditorState::CanvasEditorState(CanvasEditor editorValue, FrameClock& clockRef, Hooks hooksValue)
    : editor(std::move(editorValue)), clock(clockRef), hooks(std::move(hooksValue)), doc(editor.doc.clone()) {
  // push reads the current entry, so the history must hold the opening state before any command
  // runs.
  history.append(doc.encode());
  connect(&view, &CanvasView::changed, this, &CanvasEditorState::bumpTick);
}

CanvasEditorState::~CanvasEditorState() = default;

void CanvasEditorState::dispose() {
  longPress.stop();
}

bool CanvasEditorState::shift() const {
  // Without a keys hook each modifier reads as not held.
  return hooks.keys && hooks.keys().shift;
}

bool CanvasEditorState::ctrl() const {
  return hooks.keys && hooks.keys().ctrl;
}

bool CanvasEditorState::alt() const {
  return hooks.keys && hooks.keys().alt;
}

bool CanvasEditorState::space() const {
  // While text is typed a space is a character, never a pan.
  return hooks.keys && hooks.keys().space && !editing && !editingEdge;
}

// Comparing encoded text means that a move from 10 to 10.3 is no step, as both are written as 10.
// With five entries and historyAt at 2, a change drops entries 3 and 4 and becomes the new entry
// 3.
bool CanvasEditorState::push() {
  QByteArray s = doc.encode();
  if (s == history[historyAt]) return false;
  history.erase(history.begin() + historyAt + 1, history.end());
  history.append(std::move(s));
  historyAt = int(history.size()) - 1;
  if (editor.onChanged) editor.onChanged(doc.clone());
  return true;
}

void CanvasEditorState::goTo(int i) {
  finishEdit();
  if (i < 0 || i >= history.size()) return;
  doc = CanvasDoc::parse(history[i]);
  historyAt = i;
  // The restored document may lack nodes that were selected, so only ids still found in it stay
  // selected.
  IdSet kept;
  for (const QString& id : selected)
    if (doc.node(id)) kept.insert(id);
  selected = kept;
  if (selectedEdge && !doc.edge(*selectedEdge)) selectedEdge.reset();
  changed();
  if (editor.onChanged) editor.onChanged(doc.clone());
}

void CanvasEditorState::undo() {
  // Finish before reading historyAt: an edit open at entry 4 is recorded as entry 5, and undo then
  // returns to 4 and takes back just that edit.
  finishEdit();
  if (historyAt > 0) goTo(historyAt - 1);
}

void CanvasEditorState::redo() {
  // If this records a change, the later entries are gone and there is nothing left to redo.
  finishEdit();
  if (historyAt < history.size() - 1) goTo(historyAt + 1);
}

void CanvasEditorState::changed() {
  bumpTick();
  emit rebuildNeeded();
}

// Enough by itself when just the view moves; changed adds the rebuild signal for a new document or
// selection.
void CanvasEditorState::bumpTick() {
  ++tick;
  emit tickChanged();
}

void CanvasEditorState::setCursor(CanvasCursor next) {
  if (next == cursor) return;
  cursor = next;
  emit cursorChanged();
}

void CanvasEditorState::selectOnly(const QString& id) {
  selected = {id};
  selectedEdge.reset();
}

void CanvasEditorState::startEdit(const QString& id) {
  const CNode* n = doc.node(id);
  if (!n || !(n->isText() || n->isGroup())) return;
  if (editing || editingEdge) {
    finishEdit();
    // finishEdit calls out to the host, which could alter the document, so the earlier pointer is
    // not used again.
    n = doc.node(id);
    if (!n) return;
  }
  editing = id;
  editingGroup = n->isGroup();
  panel.reset();
  selectOnly(id);
  // A title is selected whole so typing replaces it; a card's text goes on after its end.
  field.text = editingGroup ? n->label.value_or(QString()) : n->text;
  field.selectionStart = editingGroup ? 0 : int(field.text.size());
  field.selectionEnd = int(field.text.size());
  changed();
  if (hooks.focusField) hooks.focusField();
}

void CanvasEditorState::startLabelEdit(const QString& id) {
  if (!doc.edge(id)) return;
  if (editing || editingEdge) finishEdit();
  const CEdge* e = doc.edge(id);
  if (!e) return;
  editingEdge = id;
  selectedEdge = id;
  selected.clear();
  panel.reset();
  field.text = e->label;
  field.selectionStart = 0;
  field.selectionEnd = int(field.text.size());
  changed();
  if (hooks.focusField) hooks.focusField();
}

void CanvasEditorState::finishEdit() {
  if (!editing && !editingEdge) return;
  // Both ids are cleared before anything is called, so a hook that comes back into finishEdit
  // returns at once and the text is not stored twice.
  const std::optional<QString> node = std::exchange(editing, std::nullopt);
  const std::optional<QString> edge = std::exchange(editingEdge, std::nullopt);
  if (node) {
    if (CNode* n = doc.node(*node)) {
      if (n->isGroup())
        n->label = field.text.trimmed();
      else
        n->text = field.text;
    }
  }
  if (edge)
    if (CEdge* e = doc.edge(*edge)) e->label = field.text.trimmed();
  // Records nothing when the text ends up as it was.
  push();
  if (hooks.focusEditor) hooks.focusEditor();
  changed();
}

detail::OverlayState CanvasEditorState::overlayState() const {
  detail::OverlayState s;
  // These two are pointers to the live objects, so the result must not outlive this state.
  s.doc = &doc;
  s.view = &view;
  s.accent = editor.accent;
  s.selected = selected.values();
  s.editing = editing;
  s.editingEdge = editingEdge;
  s.mode = mode;
  s.toCard = toCard;
  s.dotCards = dotCards();
  s.hoverCard = hoverCard;
  s.hoverSide = hoverSide;
  s.selectedEdge = selectedEdge;
  s.marquee = marquee;
  s.guides = guides;
  return s;
}

std::optional<EdgeGeom> CanvasEditorState::looseLine() const {
  if (!fromCard) return std::nullopt;
  const CNode* from = doc.node(*fromCard);
  if (!from) return std::nullopt;
  const CNode* to = toCard ? doc.node(*toCard) : nullptr;
  // Over a card's side the line snaps to that side's anchor; otherwise it ends at the loose point.
  if (to && toSide) return looseGeom(from->rect, fromSide, sideAnchor(to->rect, *toSide), toSide);
  return looseGeom(from->rect, fromSide, looseEnd, std::nullopt);
}

double CanvasEditorState::dragStart() const {
  return touchKind() ? 8 : 4;
}

double CanvasEditorState::dotRadius() const {
  return touchKind() ? 22 : 12;
}

double CanvasEditorState::cornerRadius() const {
  return touchKind() ? 22 : 10;
}

void CanvasEditorState::typed(const QString& text) {
  field.text = text;
  if (!editing || editingGroup) return;
  CNode* n = doc.node(*editing);
  if (!n) return;
  // A measured height of 100 needs 126: a card 120 high grows to 126, one 130 high stays. Cards
  // never shrink here when text is deleted. Neither text nor height is recorded yet; finishEdit
  // makes both one step.
  const double needed = detail::typedTextHeight(text, n->rect.width() - 32) + 24 + 2;
  if (needed <= n->rect.height()) return;
  n->rect.setHeight(std::ceil(needed));
  changed();
}

}  // namespace plumwick
