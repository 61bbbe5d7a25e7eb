/*
 * Keeps one order of undo steps over all pages. The journal holds only a kind and a page per step,
 * with journalAt counting the steps in force, while each page keeps its snapshots and the index of
 * the shown one. Recording cuts off the redo part, appends a snapshot to the page and a step to
 * the journal; undo and redo move journalAt and let apply() move the page's own index. Typing
 * arrives through the signals connected in wire(), and the restoring flag keeps restored text from
 * being recorded again.
 */
#include "app/editor/undo_journal.h"

#include "app/editor/ink_page_state.h"
#include "app/pages/page_texts.h"
#include "app/pages/text_box_tool.h"

namespace plumwick::journal {
namespace {

// Drops the redo part of the journal and of the working page's histories.
void dropRedo(InkPageState& s, Pg& page) {
  // journalAt is a count, while page.at and page.textAt are indexes of the shown entry, hence the
  // + 1 below. With journalAt 3 the steps 0 to 2 stay; with page.at 3 the snapshots 0 to 3 stay.
  s.journal.erase(s.journal.begin() + s.journalAt, s.journal.end());
  page.history.erase(page.history.begin() + page.at + 1, page.history.end());
  page.textHistory.erase(page.textHistory.begin() + page.textAt + 1, page.textHistory.end());
}

// Finds the shared reference for a plain page. A side page is found through the page that holds
// it; a page in neither place gives an empty reference.
PgRef refOf(InkPageState& s, Pg& page) {
  for (const PgRef& p : s.pages) {
    if (p.get() == &page) return p;
    if (p->side.get() == &page) return p->side;
  }
  return {};
}

void append(InkPageState& s, const QString& kind, Pg& page) {
  // Call this only after dropRedo(), so that the new step lands exactly at journalAt.
  s.journal.append({kind, refOf(s, page)});
  s.journalAt += 1;
}

void bringIntoView(InkPageState& s, Pg& page) {
  // A side page has no place of its own in the page list, so its parent is shown instead.
  Pg& main = page.parent ? *page.parent : page;
  if (PgRef ref = refOf(s, main)) s.showPage(ref, false);
}

void apply(InkPageState& s, const JournalStep& step, bool undo) {
  Pg& page = *step.page;
  if (step.kind == "i") {
    // enter() comes first because goTo() and current() work on the page that is current.
    s.enter(page);
    s.goTo(s.current().at + (undo ? -1 : 1));
    bringIntoView(s, page);
  } else if (step.kind == "t") {
    s.enter(page);
    Pg& p = s.current();
    p.textAt = std::clamp<int>(p.textAt + (undo ? -1 : 1), 0, p.textHistory.size() - 1);
    setText(s, p.textHistory[p.textAt]);
    bringIntoView(s, page);
  } else if (s.hooks.pageStep) {
    s.hooks.pageStep(step, undo);
  }
}

}  // namespace

void commit(InkPageState& s, DocRef doc, bool merge, bool redraw) {
  Pg& page = s.current();
  page.history.erase(page.history.begin() + page.at + 1, page.history.end());
  if (merge) {
    // Neither page.at nor the journal moves, so one undo takes back the earlier edit and this one
    // together.
    page.history[page.at] = std::move(doc);
  } else {
    // Must run before the append, since it erases everything behind page.at.
    dropRedo(s, page);
    page.history.append(std::move(doc));
    page.at += 1;
    append(s, "i", page);
  }
  if (redraw) emit s.rebuild();
  if (s.hooks.scheduleSave) s.hooks.scheduleSave();
}

void recordText(InkPageState& s) {
  Pg& page = s.current();
  const std::int64_t now = s.clock.nowUs();
  // Read before the journal changes, so the last line can rebuild only when undo or redo becomes
  // possible or impossible, not on every letter.
  const bool couldUndo = canUndo(s), couldRedo = canRedo(s);
  // Typing joins the last step only if nothing is left to redo and that step is text of this same
  // page. Each entry renews lastTextAt, so letters at 0, 0.9 and 1.8 seconds are one step although
  // the burst lasts longer than mergeUs.
  const bool merge = s.journalAt == s.journal.size() && s.journalAt > 0 && s.journal.back().kind == "t" &&
                     s.journal.back().page.get() == &page && now - s.lastTextAt < mergeUs;
  const TextSnap entry = page.text ? page.text->snap() : TextSnap();
  if (merge) {
    page.textHistory[page.textAt] = entry;
  } else {
    dropRedo(s, page);
    page.textHistory.append(entry);
    page.textAt += 1;
    append(s, "t", page);
  }
  s.lastTextAt = now;
  if (s.mounted() && (couldUndo != canUndo(s) || couldRedo != canRedo(s))) emit s.rebuild();
}

void textChanged(InkPageState& s) {
  Pg& page = s.current();
  // An input method's preedit is not taken in (neither saved nor a step of
  // its own) until it is committed: then the whole composition is one edit.
  const bool composing = page.text && page.text->value().isComposing();
  // textSeen filters out notifications that bring no new version of the text.
  if (page.files && page.text && page.text->version() != page.textSeen && !composing) {
    page.textSeen = page.text->version();
    s.work(page);
    if (s.hooks.scheduleTextSave) s.hooks.scheduleTextSave();
    if (!s.restoring) recordText(s);
  }
  s.afterLayout();
}

void setText(InkPageState& s, const TextSnap& entry) {
  PageText& text = textOf(s.current());
  // While the flag is up, a change reported by restore() is still scheduled for saving, but
  // textChanged() does not record it as a new step.
  s.restoring = true;
  text.restore(entry);
  s.restoring = false;
}

Pg& wire(InkPageState& s, Pg& page) {
  PageText& text = textOf(page);
  QPointer<InkPageState> self(&s);
  Pg* p = &page;
  QObject::connect(&text, &PageText::changed, &s, [self, p] {
    if (!self) return;
    // Only the working page's typing is recorded; a change in another page's text just leads to a
    // new layout.
    if (&self->current() == p)
      textChanged(*self);
    else
      self->afterLayout();
  });
  if (TextFocus* focus = page.focus.get()) {
    QObject::connect(focus, &TextFocus::changed, &s, [self, p, focus] {
      if (!self || !p->text) return;
      p->text->setFocused(focus->hasFocus());
      if (focus->hasFocus() && !self->editing) self->enter(*p);
    });
  }
  return page;
}

void undoAny(InkPageState& s) {
  // An open box walks its own history first.
  if (s.boxTool->undoStep()) return;
  // Called before the journal is read, so a step recorded by this hook is the one taken back.
  if (s.hooks.finishEdit) s.hooks.finishEdit(false, false);
  if (s.journalAt == 0) return;
  // A copy, because the handlers called below may change the journal.
  const JournalStep step = s.journal[s.journalAt - 1];
  // Moved before rebuild is emitted, so listeners that ask canUndo() or canRedo() get the new
  // answer.
  s.journalAt -= 1;
  emit s.rebuild();
  apply(s, step, true);
}

void redoAny(InkPageState& s) {
  if (s.boxTool->redoStep()) return;
  if (s.hooks.finishEdit) s.hooks.finishEdit(false, false);
  if (s.journalAt >= s.journal.size()) return;
  // journalAt, being a count, is also the index of the next step to redo.
  const JournalStep step = s.journal[s.journalAt];
  s.journalAt += 1;
  emit s.rebuild();
  apply(s, step, false);
}

bool canUndo(const InkPageState& s) {
  return s.journalAt > 0 || s.boxTool->canUndo();
}

bool canRedo(const InkPageState& s) {
  return s.journalAt < s.journal.size() || s.boxTool->canRedo();
}

std::optional<bool> undoKey(QKeyCombination keys) {
  const Qt::KeyboardModifiers mods = keys.keyboardModifiers() & ~Qt::KeypadModifier;
  const Qt::KeyboardModifiers shift = mods & Qt::ShiftModifier;
  const Qt::KeyboardModifiers command = mods & ~Qt::ShiftModifier;
  // Exactly one of Ctrl and Meta must be held: Ctrl+Alt+Z gives none. Shift is judged separately,
  // and the keypad flag is ignored.
  if (command != Qt::ControlModifier && command != Qt::MetaModifier) return std::nullopt;
  if (keys.key() == Qt::Key_Z) return !shift;
  if (keys.key() == Qt::Key_Y && !shift) return false;
  return std::nullopt;
}

bool byKey(InkPageState& s, QKeyCombination keys) {
  const std::optional<bool> undo = undoKey(keys);
  if (!undo) return false;
  if (*undo)
    undoAny(s);
  else
    redoAny(s);
  // True even when there was nothing to undo or redo: the key still counts as handled.
  return true;
}

void install(InkPageState& s) {
  s.hooks.wire = [&s](Pg& page) { wire(s, page); };
}

}  // namespace plumwick::journal
