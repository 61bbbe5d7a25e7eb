/*
 * Drives the undo journal over blank flow pages and checks what each step records, restores and
 * saves. Ink steps enter through `journal::commit`, text steps through changes to a page's text
 * value once `journal::wire` has run for that page. Both kinds share the state's one `journal`
 * list, with `journalAt` as the position in it, while each page keeps its own `history` and
 * `textHistory`. Undo and redo therefore have to move the shared position and the right page's
 * history together. Time passes only through `wait`, which decides whether typing merges.
 */
#include "app/editor/undo_journal.h"

#include <gtest/gtest.h>

#include "app/editor/ink_page_state.h"
#include "app/pages/page_texts.h"
#include "tests/editor/editor_helpers.h"

namespace plumwick::test {
namespace {

// The save hooks capture `this`, so a rig must stay where it was constructed; moving it would
// leave them counting into the old object.
struct JournalRig {
  int textSaves = 0;
  int inkSaves = 0;
  std::unique_ptr<EditorRig> rig;

  // The hooks are filled in first because the editor rig takes them in its constructor.
  explicit JournalRig(int count = 3) {
    InkPageState::Hooks hooks;
    hooks.scheduleSave = [this] { ++inkSaves; };
    hooks.scheduleTextSave = [this] { ++textSaves; };
    rig = std::make_unique<EditorRig>(false, InkPage{}, hooks);
    QList<PgRef> pages;
    for (int i = 0; i < count; ++i) {
      PageEntry entry = PageEntry::flow();
      entry.md = entry.id + ".md";
      entry.ink = entry.id + ".ink.json";
      auto p = std::make_shared<Pg>(entry);
      p->files.emplace("/nowhere", entry, false);
      pages.append(p);
    }
    rig->show(pages);
    for (const PgRef& p : pages) journal::wire(st(), *p);
  }
  // One star opens the unique_ptr, the other is the editor rig's own access to its page state.
  InkPageState& st() { return **rig; }
  Pg& page(int i) { return *st().pages[i]; }
  // Commits a whole new Doc, the current strokes plus one empty stroke, so every call adds an
  // entry to the page's history: `at` goes from 0 to 1 on a fresh page.
  void stroke(int i) {
    st().enter(page(i));
    QList<Stroke> strokes = page(i).doc()->strokes();
    strokes.append(Stroke());
    journal::commit(st(), std::make_shared<const Doc>(strokes, QList<TextBox>{}));
  }
  // Appends at the end wherever the caret was, and sets text and caret in one value, so the
  // journal sees a single change.
  void type(int i, const QString& more) {
    st().enter(page(i));
    PageText& text = textOf(page(i));
    const QString next = text.value().text + more;
    text.setValue(TextValue{next, Selection{int(next.size()), int(next.size())}});
  }
  // Moves the caret, then types at it, as the field does.
  void typeAt(int i, int at, const QString& more) {
    st().enter(page(i));
    PageText& text = textOf(page(i));
    // The text is unchanged here, so this records no step; only the second value below does.
    text.setValue(TextValue{text.value().text, Selection::caret(at)});
    QString next = text.value().text;
    next.insert(at, more);
    text.setValue(TextValue{next, Selection::caret(at + int(more.size()))});
  }
  QString text(int i) { return textOf(page(i)).value().text; }
  Selection selection(int i) { return textOf(page(i)).value().selection; }
  // The clock counts in microseconds: 0.5 becomes 500000, and the cast drops any fraction.
  void wait(double seconds) { rig->clock.advance(std::int64_t(seconds * 1e6)); }
};

TEST(UndoJournal, stepsOnDifferentPagesUndoInOrderAndMakeTheirPageCurrent) {
  JournalRig r;
  r.stroke(2);
  r.wait(2);
  r.type(0, "Hi");
  EXPECT_EQ(r.st().journal.size(), 2);
  journal::undoAny(r.st());
  EXPECT_EQ(r.st().index, 0);
  EXPECT_EQ(r.text(0), "");
  EXPECT_EQ(r.page(2).at, 1);
  // The step left is the stroke on page 2, so undoing it has to leave page 0 and make page 2
  // current. The redos below run oldest first, stroke then text, and end on page 0.
  journal::undoAny(r.st());
  EXPECT_EQ(r.st().index, 2);
  EXPECT_EQ(r.page(2).at, 0);
  EXPECT_FALSE(journal::canUndo(r.st()));
  journal::undoAny(r.st());  // nothing left: no change
  EXPECT_EQ(r.st().journalAt, 0);
  journal::redoAny(r.st());
  journal::redoAny(r.st());
  EXPECT_EQ(r.page(2).at, 1);
  EXPECT_EQ(r.text(0), "Hi");
  EXPECT_EQ(r.st().index, 0);
  EXPECT_FALSE(journal::canRedo(r.st()));
}

TEST(UndoJournal, typingMergesWithinOneSecond) {
  struct Case {
    double pause;
    int keys;
    int steps;
  };
  // A pause of exactly 1.0 starts a new step, while 0.999999 still merges. Ten keys 0.8 apart span
  // 7.2 seconds and stay one step, so the second is measured from the previous key, not from the
  // first.
  for (const Case& c : {Case{0.5, 2, 1}, Case{1.0, 2, 2}, Case{0.8, 10, 1}, Case{0.999999, 3, 1}}) {
    JournalRig r(1);
    for (int k = 0; k < c.keys; ++k) {
      if (k) r.wait(c.pause);
      r.type(0, "a");
    }
    EXPECT_EQ(r.st().journal.size(), c.steps) << c.pause;
    journal::undoAny(r.st());
    // One merged step undoes to empty text (2 - 2 = 0 letters); with two steps only the last key
    // goes (2 - 1 = 1).
    EXPECT_EQ(r.text(0), QString(c.keys - (c.steps == 1 ? c.keys : 1), 'a')) << c.pause;
  }
}

TEST(UndoJournal, undoAndRedoPutTheCaretWhereItWasAfterEachStep) {
  JournalRig r(1);
  r.type(0, "ab");
  r.wait(2);
  r.typeAt(0, 1, "X");  // "aXb", the caret after the X
  r.wait(2);
  r.typeAt(0, 0, "Y");  // "YaXb", the caret after the Y
  PageText& text = textOf(r.page(0));
  text.setValue(TextValue{text.value().text, Selection{1, 3}});  // moving alone is no step
  ASSERT_EQ(r.st().journal.size(), 3);

  // Undo brings back the caret as the earlier edit left it, not the 1 to 3 selection made since: X
  // went in at 1, so the caret returns to 2.
  journal::undoAny(r.st());
  EXPECT_EQ(r.text(0), "aXb");
  EXPECT_EQ(r.selection(0), Selection::caret(2));
  journal::undoAny(r.st());
  EXPECT_EQ(r.text(0), "ab");
  EXPECT_EQ(r.selection(0), Selection::caret(2));
  journal::undoAny(r.st());
  EXPECT_EQ(r.text(0), "");
  EXPECT_FALSE(textOf(r.page(0)).value().hasSelection());  // a new page's entry has none
  journal::redoAny(r.st());
  journal::redoAny(r.st());
  EXPECT_EQ(r.text(0), "aXb");
  EXPECT_EQ(r.selection(0), Selection::caret(2));
  journal::redoAny(r.st());
  EXPECT_EQ(r.text(0), "YaXb");
  EXPECT_EQ(r.selection(0), Selection::caret(1));
}

TEST(UndoJournal, aNewEditAfterUndoDropsTheRedo) {
  JournalRig r(1);
  r.type(0, "one");
  r.wait(2);
  r.stroke(0);
  journal::undoAny(r.st());
  journal::undoAny(r.st());
  EXPECT_TRUE(journal::canRedo(r.st()));
  r.stroke(0);
  EXPECT_FALSE(journal::canRedo(r.st()));
  // The new stroke cuts both histories back to the undone point: ink holds the blank Doc and this
  // stroke, text only its starting entry, with "one" gone.
  EXPECT_EQ(r.page(0).history.size(), 2);
  EXPECT_EQ(r.page(0).textHistory.size(), 1);
  journal::undoAny(r.st());
  r.wait(0.2);
  r.type(0, "x");  // after an undo the text starts a new step, dropping the stroke's redo
  EXPECT_EQ(r.st().journal.size(), 1);
  EXPECT_EQ(r.page(0).history.size(), 1);
}

TEST(UndoJournal, restoringAndLoadingTextRecordNothing) {
  JournalRig r(1);
  PageText& text = textOf(r.page(0));
  // Marks the version the load will reach as already seen, which has to happen before the load for
  // the change not to count as typing.
  r.page(0).textSeen = text.version() + 1;
  text.load("loaded");
  EXPECT_EQ(r.st().journal.size(), 0);
  EXPECT_EQ(r.textSaves, 0);
  r.type(0, "!");
  EXPECT_EQ(r.textSaves, 1);
  journal::undoAny(r.st());
  // Undo moves only the position; the step stays in the list for redo.
  EXPECT_EQ(r.st().journal.size(), 1);
  EXPECT_EQ(r.textSaves, 2);  // the restored text is saved
}

TEST(UndoJournal, eraserMergeAddsNoStep) {
  JournalRig r(1);
  r.stroke(0);
  // With the last argument true the commit joins the stroke's step: the journal stays at 1 and the
  // history at 2 entries, yet a second ink save is scheduled.
  journal::commit(r.st(), std::make_shared<const Doc>(), true);
  EXPECT_EQ(r.st().journal.size(), 1);
  EXPECT_EQ(r.page(0).history.size(), 2);
  EXPECT_EQ(r.inkSaves, 2);
}

TEST(UndoJournal, pageStepsGoToTheirHook) {
  JournalRig r(2);
  QList<std::pair<QString, bool>> seen;
  r.st().hooks.pageStep = [&](const JournalStep& step, bool undo) { seen.append({step.kind, undo}); };
  r.st().journal.append({"d", r.st().pages[1]});
  // The step was appended by hand, so the position must be moved past it too, or undo would find
  // nothing behind it.
  r.st().journalAt = 1;
  journal::undoAny(r.st());
  journal::redoAny(r.st());
  EXPECT_EQ(seen, (QList<std::pair<QString, bool>>{{"d", true}, {"d", false}}));
}

// True means undo, false redo, and no value that the keys are not a shortcut. Modifiers must match
// exactly, so an extra Alt, or Ctrl and Meta together, gives no value.
TEST(UndoJournal, undoKeys) {
  struct Case {
    QKeyCombination keys;
    std::optional<bool> undo;
  };
  const Case cases[] = {
      {Qt::ControlModifier | Qt::Key_Z, true},
      {Qt::MetaModifier | Qt::Key_Z, true},
      {Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z, false},
      {Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_Z, false},
      {Qt::ControlModifier | Qt::Key_Y, false},
      {Qt::MetaModifier | Qt::Key_Y, false},
      {Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Y, std::nullopt},
      {Qt::ControlModifier | Qt::AltModifier | Qt::Key_Z, std::nullopt},
      {Qt::ControlModifier | Qt::MetaModifier | Qt::Key_Z, std::nullopt},
      {QKeyCombination(Qt::Key_Z), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(journal::undoKey(c.keys), c.undo) << c.keys.toCombined();
}

}  // namespace
}  // namespace plumwick::test
