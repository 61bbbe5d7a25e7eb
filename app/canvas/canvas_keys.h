#pragma once
// The canvas editor's keyboard shortcuts, its clipboard and the items of its
// context menu. The clipboard carries canvas content as JSON Canvas text, so
// copies between two boards keep every member of the file form.
#include <QList>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

#include "app/canvas/canvas_doc.h"

namespace plumwick {

class CanvasEditorState;
class CanvasNavigation;

// One key event as the shortcuts read it.
struct CanvasKey {
  int key = 0;        // Qt::Key, the logical key
  int physical = 0;   // 1 or 2 for the keys at the digits 1 and 2 of a US layout, else 0
  bool ctrl = false;  // Control or Meta
  bool shift = false;
  bool release = false;  // only presses and repeats act
};

// One entry of the context menu.
struct CanvasMenuItem {
  QString value;  // "card", "group", "paste", "edit", "group-sel", "zoom", "dup", "remove", "label"
  QString text;
  char32_t glyph = 0;
  bool danger = false;
};

class CanvasKeys {
 public:
  CanvasKeys(CanvasEditorState& state, CanvasNavigation& nav) : state(state), nav(nav) {}

  // Handled, or false to pass the key on.
  bool onKey(const CanvasKey& key);
  void copy(bool cut = false);
  void paste();
  // Picks the menu's target at a point of the area, adjusts the selection to
  // it and gives the items offered there.
  QList<CanvasMenuItem> menuFor(QPointF local);
  // Runs a picked item for the press at `local`.
  void runMenu(const QString& value, QPointF local);

  // The plain-text clipboard; the screen installs the system's.
  std::function<void(const QString&)> setClipboard;
  std::function<QString()> clipboardText;

 private:
  CanvasEditorState& state;
  CanvasNavigation& nav;
  std::optional<QString> menuNode;
  std::optional<QString> menuEdge;
};

// Canvas content on the clipboard: JSON Canvas text, after leading white
// space, whose object holds at least one node. None for any other text.
std::optional<CanvasDoc> canvasContent(const QString& text);

}  // namespace plumwick
