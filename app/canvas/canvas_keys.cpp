/*
 * Turns shortcuts and context menu choices into calls on the editor state and the view navigation.
 * Nodes travel through the clipboard as the text of an encoded canvas document, and pasted text
 * that does not read as one becomes a card. menuFor settles the selection and keeps the node or
 * line under the point; runMenu relies on both, so it has to follow the menuFor call that built
 * the menu.
 */
#include "app/canvas/canvas_keys.h"

#include <QRectF>

#include "app/canvas/canvas_doc.h"
#include "app/canvas/canvas_editor_state.h"
#include "app/canvas/canvas_navigation.h"

namespace plumwick {

// The brace test turns ordinary text away before the parser runs. A document without nodes counts
// as no content too, because insert needs at least one.
std::optional<CanvasDoc> canvasContent(const QString& text) {
  const QString body = text.trimmed();
  if (!body.startsWith('{')) return std::nullopt;
  bool readable = false;
  CanvasDoc doc = CanvasDoc::parse(body.toUtf8(), &readable);
  if (!readable || doc.nodes.empty()) return std::nullopt;
  return doc;
}

bool CanvasKeys::onKey(const CanvasKey& k) {
  if (k.release) return false;
  // During an inline edit no key is taken here, so Backspace or Ctrl+Z cannot remove nodes or step
  // the history while text is being typed.
  if (state.editing || state.editingEdge) return false;
  if (k.ctrl) {
    switch (k.key) {
      case Qt::Key_Z:
        k.shift ? state.redo() : state.undo();
        return true;
      case Qt::Key_Y:
        state.redo();
        return true;
      case Qt::Key_A:
        state.selectAll();
        return true;
      case Qt::Key_C:
        copy();
        return true;
      case Qt::Key_X:
        copy(true);
        return true;
      case Qt::Key_V:
        paste();
        return true;
      case Qt::Key_D:
        state.duplicate();
        return true;
      case Qt::Key_Equal:
      case Qt::Key_Plus:
        nav.zoomBy(1.25);
        return true;
      case Qt::Key_Minus:
        nav.zoomBy(0.8);
        return true;
      case Qt::Key_0:
        nav.resetZoom();
        return true;
      default:
        return false;
    }
  }
  // Shift changes the character a digit key gives, such as ! for 1 on a US layout, so these two
  // tests go by `physical` instead of `key`.
  if (k.physical == 1 && k.shift) {
    nav.fit();
    return true;
  }
  if (k.physical == 2 && k.shift) {
    nav.zoomToSelection();
    return true;
  }
  switch (k.key) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      state.removeSelection();
      return true;
    case Qt::Key_Escape:
      // With nothing to clear, Escape is reported as not taken.
      if (state.selected.isEmpty() && !state.selectedEdge && !state.panel) return false;
      state.selected.clear();
      state.selectedEdge.reset();
      state.panel.reset();
      state.changed();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
      if (state.selected.size() == 1)
        state.startEdit(state.selected.front());
      else if (state.selectedEdge)
        state.startLabelEdit(*state.selectedEdge);
      return true;
    // Taken without an action: a held Space is read through space(), which suspends snapping
    // during a move or resize.
    case Qt::Key_Space:
      return true;
    default:
      return false;
  }
}

void CanvasKeys::copy(bool cut) {
  // With only a line selected this returns, so Ctrl+X leaves the line in place.
  if (state.selected.isEmpty()) return;
  const CanvasDoc content = state.selectionDoc();
  if (setClipboard) setClipboard(QString::fromUtf8(content.encode()));
  if (cut) state.removeSelection();
}

void CanvasKeys::paste() {
  const QString text = clipboardText ? clipboardText() : QString();
  if (text.isEmpty()) return;
  // Before any hover position is known the paste goes to the middle of the area: (400, 300) in one
  // of 800 x 600.
  const QPointF at = state.pointerAt.value_or(QPointF(state.size.width() / 2, state.size.height() / 2));
  const QPointF anchor = state.view.toCanvas(at);
  if (const auto content = canvasContent(text))
    state.insert(*content, anchor);
  else
    state.addCard(anchor, text, false);
}

QList<CanvasMenuItem> CanvasKeys::menuFor(QPointF local) {
  const QPointF p = state.view.toCanvas(local);
  menuNode = state.nodeAt(p);
  menuEdge.reset();
  if (!menuNode) menuEdge = state.edgeAt(p);
  if (menuNode) {
    // A node already in the selection keeps the others selected, so Duplicate or Remove covers
    // them all; a node outside it replaces the selection.
    if (!state.selected.contains(*menuNode)) {
      state.selected.clear();
      state.selected.insert(*menuNode);
      state.selectedEdge.reset();
    }
  } else if (menuEdge) {
    state.selectedEdge = menuEdge;
    state.selected.clear();
  }
  state.changed();
  QList<CanvasMenuItem> items;
  if (menuNode) {
    const CNode* only = state.selected.size() == 1 ? state.doc.node(state.selected.front()) : nullptr;
    if (only && (only->isText() || only->isGroup()))
      items.append({"edit", only->isGroup() ? "Rename group" : "Edit", 0xE3B4});
    items.append({"group-sel", "Create group", 0xE69C});
    items.append({"zoom", "Zoom to selection", 0xE30C});
    items.append({"dup", "Duplicate", 0xE1CA});
    items.append({"remove", "Remove", 0xE4A6, true});
  } else if (menuEdge) {
    items.append({"label", "Edit label", 0xE3B4});
    items.append({"zoom", "Zoom to selection", 0xE30C});
    items.append({"remove", "Remove", 0xE4A6, true});
  } else {
    items.append({"card", "Add card", 0xE348});
    items.append({"group", "Create group", 0xE69C});
    if (!state.doc.nodes.empty()) items.append({"paste", "Paste", 0xE1CA});
  }
  return items;
}

void CanvasKeys::runMenu(const QString& value, QPointF local) {
  const QPointF p = state.view.toCanvas(local);
  if (value == "card") {
    state.addCard(p);
  } else if (value == "group") {
    // Half the size is taken off to centre the frame on the click: at (300, 200) it spans 40 to
    // 560 across and 20 to 380 down.
    state.addGroup(QRectF(p.x() - 260, p.y() - 180, 520, 360));
  } else if (value == "paste") {
    // paste() reads its target from pointerAt, so without this the content would land at the last
    // hover position, not where the menu was opened.
    state.pointerAt = local;
    paste();
  } else if (value == "edit") {
    if (menuNode) state.startEdit(*menuNode);
  } else if (value == "group-sel") {
    state.groupSelection();
  } else if (value == "zoom") {
    nav.zoomToSelection();
  } else if (value == "dup") {
    state.duplicate();
  } else if (value == "remove") {
    state.removeSelection();
  } else if (value == "label") {
    if (menuEdge) state.startLabelEdit(*menuEdge);
  }
}

}  // namespace plumwick
