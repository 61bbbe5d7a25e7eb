#pragma once
// The key handler of an open inline formula. Keys come as plain values, so the
// whole table works without a window.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/formula/formula_editor.h"

namespace plumwick {

// One key event: its logical key (a Qt::Key), the text it types and the
// modifiers held at that moment.
struct FormulaKeyEvent {
  enum class Phase { down, repeat, up };
  Phase phase = Phase::down;
  int key = 0;
  QString text;
  Qt::KeyboardModifiers modifiers;
};

enum class KeyResult { handled, ignored };

// What Up and Down need of the laid-out formula.
class VerticalGeometry {
 public:
  virtual ~VerticalGeometry() = default;
  // Of `positions`, the best one above (`up`) or below `caret`, or none.
  virtual std::optional<Caret> vertical(const std::vector<Caret>& positions, const Caret& caret, bool up) const = 0;
};

// Plain text in and out of the clipboard. The read may answer later; it
// answers with none when the clipboard holds no text.
class FormulaClipboard {
 public:
  virtual ~FormulaClipboard() = default;
  virtual void setText(const QString& text) = 0;
  virtual void readText(std::function<void(std::optional<QString>)> done) = 0;
};

// The system clipboard; the read answers from the event loop.
FormulaClipboard& systemClipboard();

struct FormulaKeyHooks {
  // The geometry of the editor's current display form; built only for Up and Down.
  std::function<std::unique_ptr<VerticalGeometry>()> geometry;
  // Closes the formula, forward.
  std::function<void(bool forward)> close;
  // Leaves the formula: after it (true) or before it (false).
  std::function<void(bool after)> leave;
  // The system clipboard when none is given.
  FormulaClipboard* clipboard = nullptr;
};

KeyResult formulaKey(FormulaEditor& editor, const FormulaKeyEvent& event, const FormulaKeyHooks& hooks);

}  // namespace plumwick
