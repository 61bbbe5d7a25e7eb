#pragma once
// The one undo journal of the editor: every step (a content snapshot, a burst
// of typing, a page added, deleted, moved, a side page attached or removed)
// is appended in the order the pupil made it, whichever page it touched, so
// undo always takes back the last step and makes its page current. Each page
// keeps its own histories; the journal only orders them.
#include <QKeyCombination>
#include <optional>

#include "app/editor/page_record.h"

namespace plumwick {

class InkPageState;

namespace journal {

// Typing within this long of the last text step joins it.
inline constexpr std::int64_t mergeUs = 1'000'000;

// A new content snapshot of the working page; with `merge` it replaces the
// shown one and adds no step. Schedules the ink save.
void commit(InkPageState& state, DocRef doc, bool merge = false, bool redraw = true);
// Records the working page's text; a burst of typing is one step.
void recordText(InkPageState& state);
// The working page's text controller changed.
void textChanged(InkPageState& state);
// Restores the working page's text without recording it (it is saved).
void setText(InkPageState& state, const TextSnap& entry);
// Listens to a page's text and focus; returns the page.
Pg& wire(InkPageState& state, Pg& page);

void undoAny(InkPageState& state);
void redoAny(InkPageState& state);
bool canUndo(const InkPageState& state);
bool canRedo(const InkPageState& state);
// Ctrl or Meta with Z undoes; with Shift+Z or Y redoes. True for undo, false
// for redo, none for any other combination.
std::optional<bool> undoKey(QKeyCombination keys);
// Undoes or redoes when `keys` is an undo key; false for any other.
bool byKey(InkPageState& state, QKeyCombination keys);

// Fills the state's hooks for wiring pages and recording typing.
void install(InkPageState& state);

}  // namespace journal
}  // namespace plumwick
