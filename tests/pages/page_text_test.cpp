// The page text controller without a window: marks through edits, pending
// styles, the version counter, typing shortcuts and inline formulas.
#include "app/pages/page_text.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "../model/styled_printing.h"
#include "app/formula/formula_editor.h"
#include "app/model/markdown.h"
#include "app/pages/text_focus.h"

namespace plumwick {
namespace {

// The placeholder character as a string, so the expected texts below can be joined with plus. Each
// formula takes up exactly one such character in the text.
const QString F = QString(formulaChar);

// The mark spans just the placeholder, and the LaTeX source lives in the mark's value rather than
// in the text. An offset after a formula therefore counts it as one character, however long its
// source is.
Mark formulaMark(int at, const QString& latex) {
  return Mark(Kind::formula, at, at + 1, latex);
}

// What a field does for one typed character at the caret (or over the selection).
void type(PageText& ctl, const QString& ch, TextRange composing = {-1, -1}) {
  // Rereads the controller's value on each call, because the call before may have rewritten the
  // text. Without a selection the insertion point is the text's end, so tests that type this way
  // keep their caret there. With an open formula the placeholder is selected, so the character
  // replaces it in the value handed over.
  const TextValue v = ctl.value();
  const int s = v.hasSelection() ? v.selection.start() : int(v.text.size());
  const int e = v.hasSelection() ? v.selection.end() : s;
  ctl.setValue({v.text.left(s) + ch + v.text.mid(e), Selection::caret(s + int(ch.size())), composing});
}

// Sends one setValue per character. Shortcuts and formula opening react to single typed
// characters, so passing the whole string at once would test a paste instead.
void typeAll(PageText& ctl, const QString& text) {
  for (QChar c : text) type(ctl, QString(c));
}

// Hands back the same text with another selection, which is how a click or an arrow key reaches
// the controller.
void caretAt(PageText& ctl, int offset) {
  ctl.setValue({ctl.value().text, Selection::caret(offset)});
}

TEST(PageTextChange, CaretRuleAndFallback) {
  struct Case {
    TextValue old;
    QString text;
    detail::TextChange change;
  };
  // A change is the replaced range in the old text plus its replacement. For "aa" to "aaa" with
  // the caret at 1, a common prefix alone would give {2, 2, "a"}; the caret makes it {1, 1, "a"}.
  // For "abcd" to "abXd" without a caret, prefix "ab" and suffix "d" leave old range 2 to 3,
  // replaced by "X".
  const Case cases[] = {
      // Typing a letter beside an identical one lands at the caret.
      {{"aa", Selection::caret(1)}, "aaa", {1, 1, "a"}},
      // Backspace at the caret between copies of one letter.
      {{"aaa", Selection::caret(2)}, "aa", {1, 2, ""}},
      // No valid caret: common prefix and suffix.
      {{"abcd", {-1, -1}}, "abXd", {2, 3, "X"}},
      {{"abcd", {1, 3}}, "aZd", {1, 3, "Z"}},
      {{"", Selection::caret(0)}, "x", {0, 0, "x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(detail::findChange(c.old, c.text), c.change) << c.text.toStdString();
}

TEST(PageTextMarks, FollowEdits) {
  struct Case {
    const char* name;
    Styled start;
    TextValue before;  // the selection before the edit
    TextValue edit;
    Styled expected;
  };
  // Offsets in the expected marks refer to the text after the edit. In the deletion case "cd" goes
  // from "abcdef": bold 1 to 3 loses "c" and becomes 1 to 2, while italic 3 to 5 loses "d" and its
  // "e" moves to 2 to 3. In the replacement case X takes the style of "b", the first character
  // replaced, so bold ends at 2.
  const Case cases[] = {
      {"typing after a bold word continues bold",
       Styled("ab cd", {Mark(Kind::bold, 0, 2)}),
       {"ab cd", Selection::caret(2)},
       {"abx cd", Selection::caret(3)},
       Styled("abx cd", {Mark(Kind::bold, 0, 3)})},
      {"typing at the end of a link does not extend it",
       Styled("ab cd", {Mark(Kind::link, 0, 2, QString("x.org"))}),
       {"ab cd", Selection::caret(2)},
       {"abx cd", Selection::caret(3)},
       Styled("abx cd", {Mark(Kind::link, 0, 2, QString("x.org"))})},
      {"typing before a bold word is plain",
       Styled("ab", {Mark(Kind::bold, 0, 2)}),
       {"ab", Selection::caret(0)},
       {"xab", Selection::caret(1)},
       Styled("xab", {Mark(Kind::bold, 1, 3)})},
      {"a letter typed beside its twin lands at the caret",
       Styled("aa", {Mark(Kind::bold, 1, 2)}),
       {"aa", Selection::caret(1)},
       {"aaa", Selection::caret(2)},
       Styled("aaa", {Mark(Kind::bold, 2, 3)})},
      {"deleting across two marks",
       Styled("abcdef", {Mark(Kind::bold, 1, 3), Mark(Kind::italic, 3, 5)}),
       {"abcdef", {2, 4}},
       {"abef", Selection::caret(2)},
       Styled("abef", {Mark(Kind::bold, 1, 2), Mark(Kind::italic, 2, 3)})},
      {"replacing across marks takes the first character's styles",
       Styled("abcdef", {Mark(Kind::bold, 0, 3)}),
       {"abcdef", {1, 5}},
       {"aXf", Selection::caret(2)},
       Styled("aXf", {Mark(Kind::bold, 0, 2)})},
      {"a plain paste loses its placeholders",
       Styled("ab", {Mark(Kind::italic, 0, 2)}),
       {"ab", Selection::caret(1)},
       {"ax" + F + "yb", Selection::caret(4)},
       Styled("axyb", {Mark(Kind::italic, 0, 4)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageText ctl;
    // Only the selection of the before value is used; the text comes from the start value. The
    // caret must be set before the edit, since it decides where a letter typed next to its twin
    // went, and so whether a mark grows or moves.
    ctl.apply(c.start, c.before.selection);
    ctl.setValue(c.edit);
    EXPECT_EQ(ctl.styled(), c.expected);
  }
}

TEST(PageTextMarks, PastedPlaceholderPutsCaretAfterCleanText) {
  PageText ctl;
  ctl.apply(Styled("ab", {}), Selection::caret(1));
  // Both placeholders arrive without a formula mark and are dropped. They stand before the caret
  // at 4, so it moves back by two to 2, between "x" and "b".
  ctl.setValue({"a" + F + "x" + F + "b", Selection::caret(4)});
  EXPECT_EQ(ctl.value().text, "axb");
  EXPECT_EQ(ctl.value().selection, Selection::caret(2));
}

TEST(PageTextVersion, RaisedByTextAndMarksNeverByCaret) {
  PageText ctl;
  QSignalSpy told(&ctl, &PageText::changed);
  EXPECT_EQ(ctl.version(), 0);
  ctl.load("hello **world**", 2);
  const std::int64_t loaded = ctl.version();
  EXPECT_GT(loaded, 0);
  EXPECT_EQ(ctl.value().selection, Selection::caret(2));
  caretAt(ctl, 4);
  ctl.setValue({ctl.value().text, {0, 5}});
  EXPECT_EQ(ctl.version(), loaded);
  // One signal each from the load, the caret move and the new selection. Listeners hear about
  // selection changes too, so they need the version to tell whether content changed.
  EXPECT_EQ(told.count(), 3);
  // The selection 0 to 5 is still set, so "H" replaces "hello". Removal and insertion together
  // count as one version step.
  type(ctl, "H");
  EXPECT_EQ(ctl.version(), loaded + 1);
  // Formatting raises it and keeps the given selection.
  ctl.format(toggleStyle(ctl.styled(), {0, 1}, Kind::italic, std::nullopt));
  EXPECT_EQ(ctl.version(), loaded + 2);
  EXPECT_EQ(ctl.value().selection, (Selection{0, 1}));
  // Setting the same value again notifies but changes nothing.
  const int before = int(told.count());
  ctl.setValue(ctl.value());
  EXPECT_EQ(ctl.version(), loaded + 2);
  // Setting an equal value emits no signal, so the count stays where it was.
  EXPECT_EQ(told.count(), before);
}

TEST(PageTextLoad, ClampsCaretAndEndsByDefault) {
  PageText ctl;
  ctl.load("- item\n**b**");
  // The list dash becomes a bullet character and the bold stars vanish. That leaves six
  // characters, a line break and "b", eight in all, which is the default caret at the end.
  EXPECT_EQ(ctl.value().text, QString(bulletChar) + " item\nb");
  EXPECT_EQ(ctl.value().selection, Selection::caret(8));
  // Offsets outside the text are pulled to the nearest end: 99 becomes 3 in "abc", and -4 below
  // becomes 0.
  ctl.load("abc", 99);
  EXPECT_EQ(ctl.value().selection, Selection::caret(3));
  ctl.load("abc", -4);
  EXPECT_EQ(ctl.value().selection, Selection::caret(0));
  EXPECT_EQ(ctl.markdown(), "abc");
}

TEST(PageTextPending, SetByFormatClearedByEditCaretAndRestore) {
  PageText ctl;
  ctl.apply(Styled("ab ", {}), Selection::caret(3));
  // With a bare caret there is nothing to mark, so toggling bold changes no text and leaves a
  // pending style for the next typed character.
  ctl.format(toggleStyle(ctl.styled(), Selection::caret(3), Kind::bold, ctl.pending()));
  ASSERT_TRUE(ctl.pending().has_value());
  type(ctl, "x");
  // Only the new character is bold. The space before it stays plain, and the pending style is used
  // up by the edit.
  EXPECT_EQ(ctl.styled(), Styled("ab x", {Mark(Kind::bold, 3, 4)}));
  EXPECT_FALSE(ctl.pending().has_value());

  ctl.format(toggleStyle(ctl.styled(), Selection::caret(4), Kind::italic, std::nullopt));
  // Passes the pending set explicitly, so the caret check below does not depend on what
  // toggleStyle returned.
  ctl.format({ctl.styled(), Selection::caret(4), StyleSet{{Kind::italic, {}}}});
  ASSERT_TRUE(ctl.pending().has_value());
  caretAt(ctl, 1);
  EXPECT_FALSE(ctl.pending().has_value());

  // Taken while nothing is pending. The strike set afterwards must be gone after the restore,
  // while text, marks and selection match the snapshot.
  const TextSnap snap = ctl.snap();
  ctl.format({ctl.styled(), Selection::caret(1), StyleSet{{Kind::strike, {}}}});
  ctl.restore(snap);
  EXPECT_FALSE(ctl.pending().has_value());
  EXPECT_EQ(ctl.snap(), snap);
}

TEST(PageTextShortcuts, AppliedOnSingleTypedCharacters) {
  PageText ctl;
  ctl.apply(Styled(), Selection::caret(0));
  typeAll(ctl, "**word**");
  // The last star completes the pair. All four stars are removed, so bold covers 0 to 4 and the
  // caret goes from 8 to 4.
  EXPECT_EQ(ctl.styled(), Styled("word", {Mark(Kind::bold, 0, 4)}));
  EXPECT_EQ(ctl.value().selection, Selection::caret(4));

  PageText heading;
  heading.apply(Styled(), Selection::caret(0));
  typeAll(heading, "# ");
  // The marker is removed at the space, leaving an empty text. The heading has to outlast that,
  // because the title typed next must still get a level 1 mark.
  EXPECT_EQ(heading.value().text, "");
  typeAll(heading, "Title");
  EXPECT_EQ(heading.styled(), Styled("Title", {Mark(Kind::heading, 0, 5, std::int64_t(1))}));
}

TEST(PageTextShortcuts, SkippedWhileComposingAndForPastes) {
  PageText ctl;
  // One star short of a complete bold pair, so the next character would trigger the shortcut if it
  // were typed normally.
  ctl.apply(Styled("**word*", {}), Selection::caret(7));
  // The closing star arrives as part of an input method's composition.
  type(ctl, "*", {7, 8});
  EXPECT_EQ(ctl.value().text, "**word**");
  EXPECT_TRUE(ctl.marks().isEmpty());

  PageText pasted;
  pasted.apply(Styled(), Selection::caret(0));
  // The same eight characters as in the typing test, but in a single edit, so the stars stay as
  // text.
  pasted.setValue({"**word**", Selection::caret(8)});
  EXPECT_EQ(pasted.value().text, "**word**");
  EXPECT_TRUE(pasted.marks().isEmpty());
}

TEST(PageTextFormula, DollarAndLetterOpensEditorHoldingIt) {
  PageText ctl;
  ctl.apply(Styled(), Selection::caret(0));
  typeAll(ctl, "a $x");
  ASSERT_NE(ctl.formula(), nullptr);
  EXPECT_EQ(ctl.formulaAt(), 2);
  // The dollar waits as plain text until the letter follows. Then "$x" becomes one placeholder at
  // 2, which stays selected while the editor is open.
  EXPECT_EQ(ctl.value().text, "a " + F);
  EXPECT_EQ(ctl.value().selection, (Selection{2, 3}));
  EXPECT_EQ(ctl.formula()->latex(), "x");
  EXPECT_EQ(ctl.marks(), QList<Mark>{formulaMark(2, "x")});

  // Three more characters go into the formula; the text stays as it was.
  const std::int64_t v = ctl.version();
  // Each character arrives as an edit that replaces the selected placeholder. The controller
  // passes it to the editor and puts the placeholder and its selection back, so only the mark's
  // LaTeX and the version move.
  typeAll(ctl, "+1y");
  EXPECT_EQ(ctl.value().text, "a " + F);
  EXPECT_EQ(ctl.value().selection, (Selection{2, 3}));
  EXPECT_GT(ctl.version(), v);
  EXPECT_EQ(ctl.marks().front().string(), ctl.formula()->latex());
  EXPECT_TRUE(ctl.marks().front().string().startsWith("x+1"));

  // "$" closes it with the caret after it and is not inserted.
  type(ctl, "$");
  EXPECT_EQ(ctl.formula(), nullptr);
  EXPECT_EQ(ctl.formulaAt(), -1);
  EXPECT_EQ(ctl.value().text, "a " + F);
  EXPECT_EQ(ctl.value().selection, Selection::caret(3));
  EXPECT_FALSE(ctl.marks().front().string().isEmpty());
}

TEST(PageTextFormula, ListenerDroppingTheEditorMidTypeIsSafe) {
  PageText ctl;
  ctl.apply(Styled("a" + F, {formulaMark(1, "y")}), Selection::caret(0));
  ctl.openFormula(1);
  // An undo arriving from a listener while the formula takes a key.
  QObject::connect(&ctl, &PageText::changed, &ctl, [&] {
    // The check also ends any recursion: if restoring notifies this listener again, the editor is
    // already gone and nothing more happens.
    if (ctl.formula()) ctl.restore({{}, {"b", Selection::caret(1)}});
  });
  // Two characters replace the placeholder at once, so input may still be left over when the
  // listener drops the editor. The restored "b" must survive, with nothing from the old edit
  // written over it.
  ctl.setValue({"a12", Selection::caret(3)});
  EXPECT_EQ(ctl.formula(), nullptr);
  EXPECT_EQ(ctl.value().text, "b");
}

TEST(PageTextFormula, MoneyStaysTextAndTwoDollarsOpenEmpty) {
  PageText money;
  money.apply(Styled(), Selection::caret(0));
  // A digit after the dollar marks a price, so no editor opens, unlike with a letter.
  typeAll(money, "$5");
  EXPECT_EQ(money.formula(), nullptr);
  EXPECT_EQ(money.value().text, "$5");

  PageText empty;
  empty.apply(Styled(), Selection::caret(0));
  typeAll(empty, "$$");
  ASSERT_NE(empty.formula(), nullptr);
  EXPECT_EQ(empty.value().text, F);
  EXPECT_TRUE(empty.formula()->latex().isEmpty());
  // Closing an empty formula removes its placeholder.
  EXPECT_TRUE(empty.closeFormula());
  // An empty formula leaves nothing behind: placeholder, mark and selection all go, and the caret
  // returns to 0.
  EXPECT_EQ(empty.value().text, "");
  EXPECT_TRUE(empty.marks().isEmpty());
  EXPECT_EQ(empty.value().selection, Selection::caret(0));
}

TEST(PageTextFormula, ClickElsewhereClosesEmptyFormulaAndShiftsCaret) {
  PageText ctl;
  ctl.apply(Styled("ab cd", {}), Selection::caret(2));
  ctl.insertFormula();
  ASSERT_EQ(ctl.formulaAt(), 2);
  EXPECT_EQ(ctl.value().text, "ab" + F + " cd");
  // A click at 5 (after the placeholder) lands at 4 once it is gone.
  caretAt(ctl, 5);
  EXPECT_EQ(ctl.formula(), nullptr);
  EXPECT_EQ(ctl.value().text, "ab cd");
  EXPECT_EQ(ctl.value().selection, Selection::caret(4));
  // Before the placeholder the click stays.
  ctl.apply(Styled("ab cd", {}), Selection::caret(2));
  ctl.insertFormula();
  // Offset 1 lies before the placeholder at 2, so removing it does not shift the caret.
  caretAt(ctl, 1);
  EXPECT_EQ(ctl.value().selection, Selection::caret(1));
}

TEST(PageTextFormula, EditingElsewhereDropsEditWhenEmptyFormulaIsRemoved) {
  PageText ctl;
  ctl.apply(Styled("ab", {}), Selection::caret(2));
  ctl.insertFormula();
  // The edit was made against a text that still held the placeholder. Closing the empty formula
  // changes that text, so the edit is discarded whole and "X" does not appear.
  ctl.setValue({"Xab" + F, Selection::caret(1)});
  EXPECT_EQ(ctl.value().text, "ab");
}

TEST(PageTextFormula, LosingFocusClosesForward) {
  PageText ctl;
  // Focus is given first so that taking it away below is a real loss of focus.
  ctl.setFocused(true);
  ctl.apply(Styled("a" + F + "b", {formulaMark(1, "y")}), Selection::caret(0));
  ctl.openFormula(1);
  ASSERT_NE(ctl.formula(), nullptr);
  EXPECT_EQ(ctl.value().selection, (Selection{1, 2}));
  ctl.setFocused(false);
  EXPECT_EQ(ctl.formula(), nullptr);
  // Closing forward puts the caret behind the placeholder, at 2. The formula has content, so its
  // placeholder and mark stay.
  EXPECT_EQ(ctl.value().selection, Selection::caret(2));
  EXPECT_EQ(ctl.marks(), QList<Mark>{formulaMark(1, "y")});
}

TEST(PageTextFormula, OpenCloseRules) {
  PageText ctl;
  ctl.apply(Styled("a" + F + "b" + F, {formulaMark(1, "y"), formulaMark(3, "z")}), Selection::caret(0));
  ctl.openFormula(0);  // no formula mark there
  EXPECT_EQ(ctl.formula(), nullptr);

  // The third argument is typed into the editor as it opens. It lands after the existing "z", and
  // the mark is updated at once.
  ctl.openFormula(3, false, QStringLiteral("2"));
  ASSERT_NE(ctl.formula(), nullptr);
  EXPECT_EQ(ctl.marks()[1].string(), ctl.formula()->latex());
  EXPECT_TRUE(ctl.marks()[1].string().startsWith("z"));
  // Another opens: the first is closed backwards or forwards by its own rule.
  ctl.openFormula(1, true);
  // The formula at 3 is closed first. It is not empty, so its placeholder stays and offset 1 still
  // points at the right one.
  EXPECT_EQ(ctl.formulaAt(), 1);
  // The result tells whether the placeholder was removed. "y" is kept, so it is false, and closing
  // backwards puts the caret before the placeholder, at 1.
  EXPECT_FALSE(ctl.closeFormula(false));
  EXPECT_EQ(ctl.value().selection, Selection::caret(1));
  EXPECT_FALSE(ctl.closeFormula());  // nothing open

  // apply drops the editor without writing it back.
  ctl.openFormula(1);
  ctl.formula()->type("q");
  // Typing straight into the editor reaches the mark too, without going through setValue.
  const QString typed = ctl.marks()[0].string();
  // The new text has a formula at the same offset as the open editor. A late write from the old
  // editor would overwrite "w", which the next checks would catch.
  ctl.apply(Styled("a" + F, {formulaMark(1, "w")}), Selection::caret(0));
  EXPECT_EQ(ctl.formula(), nullptr);
  EXPECT_EQ(ctl.marks(), QList<Mark>{formulaMark(1, "w")});
  EXPECT_NE(typed, "w");
}

TEST(PageTextFormula, OpeningLaterFormulaAfterRemovedEmptyOne) {
  PageText ctl;
  ctl.apply(Styled("a" + F + "b" + F, {formulaMark(1, ""), formulaMark(3, "z")}), Selection::caret(0));
  ctl.openFormula(1);
  ctl.openFormula(3);
  // Opening the second formula closes the empty first one and removes its placeholder at 1. The
  // requested offset 3 was given for the old text, so it has to become 2.
  EXPECT_EQ(ctl.value().text, "ab" + F);
  EXPECT_EQ(ctl.formulaAt(), 2);
  EXPECT_EQ(ctl.value().selection, (Selection{2, 3}));
}

TEST(PageTextFormula, InsertFormulaFromSelectionOrAtEnd) {
  PageText ctl;
  ctl.apply(Styled("see x^2 here", {}), {4, 7});
  ctl.insertFormula();
  EXPECT_EQ(ctl.value().text, "see " + F + " here");
  ASSERT_EQ(ctl.formulaAt(), 4);
  // The three selected characters shrink to one placeholder, and their text is converted to LaTeX
  // as if it had been typed.
  EXPECT_EQ(ctl.marks().front().string(), latexFromTyped("x^2"));

  PageText invalid;
  invalid.apply(Styled("ab", {}), {-1, -1});
  invalid.insertFormula();
  // Without a valid selection the formula goes to the end of the text, here offset 2.
  EXPECT_EQ(invalid.formulaAt(), 2);
  EXPECT_EQ(invalid.value().text, "ab" + F);
}

TEST(PageTextFormula, TapAsksForFocusThroughNode) {
  // Declared before the controller, so it is destroyed after it and the controller's pointer stays
  // valid throughout.
  TextFocus node;
  PageText ctl(16);
  ctl.setFocusNode(&node);
  EXPECT_EQ(ctl.focusNode(), &node);
  EXPECT_EQ(ctl.blockAir(), 16);
  bool busy = true;
  node.setBusy([&] { return busy; });
  // Busy is still true here, yet the request is honoured; it is only giving up focus that busy
  // holds back.
  node.requestFocus();
  EXPECT_TRUE(node.hasFocus());
  node.unfocus();  // ignored while the screen is being drawn
  EXPECT_TRUE(node.hasFocus());
  busy = false;
  node.unfocus();
  EXPECT_FALSE(node.hasFocus());
}

TEST(PageTextCopied, InsertsPartWithItsFormulas) {
  PageText ctl;
  ctl.apply(Styled("ab", {Mark(Kind::bold, 0, 2)}), Selection::caret(1));
  const std::int64_t v = ctl.version();
  ctl.insertCopied(Styled("x" + F, {formulaMark(1, "k")}));
  // Unlike a plain paste, a copied part brings its marks, so the placeholder stays and its mark
  // moves from 1 to 2. The insertion lies inside the bold range, which grows from 2 to 4.
  EXPECT_EQ(ctl.styled(), Styled("ax" + F + "b", {Mark(Kind::bold, 0, 4), formulaMark(2, "k")}));
  EXPECT_EQ(ctl.value().selection, Selection::caret(3));
  EXPECT_GT(ctl.version(), v);
}

TEST(PageTextSpans, PreviewAndSelection) {
  PageText ctl;
  QSignalSpy told(&ctl, &PageText::changed);
  ctl.showPreview(TextPreview{{0, 2}, 0xFFFF0000});
  ctl.showPreview(TextPreview{{0, 2}, 0xFFFF0000});
  // An equal preview does not notify again; clearing it below does.
  EXPECT_EQ(told.count(), 1);
  ctl.showPreview(std::nullopt);
  EXPECT_EQ(told.count(), 2);

  ctl.apply(Styled("ab" + F, {formulaMark(2, "x")}), {0, 3});
  TextStyle base;
  base.size = 20;
  auto selected = [&] {
    int n = 0;
    // A formula span can carry its background in its own formula data rather than in the text
    // style, so both places are checked.
    for (const Span& s : ctl.buildTextSpan(base, false))
      if (s.style.background == ctl.selectionColor() || (s.formula && s.formula->background == ctl.selectionColor()))
        ++n;
    return n;
  };
  EXPECT_EQ(selected(), 0);  // not focused
  ctl.setFocused(true);
  EXPECT_GE(selected(), 2);  // the letters and the formula
  const QList<Span> spans = ctl.buildTextSpan(base, false);
  const auto f = std::find_if(spans.begin(), spans.end(), [](const Span& s) { return s.formula.has_value(); });
  ASSERT_NE(f, spans.end());
  // Formulas are drawn 1.12 times as large as the surrounding text, so 20 gives 22.4.
  EXPECT_DOUBLE_EQ(f->formula->size, 20 * 1.12);
  EXPECT_EQ(f->formula->color, 0xFF111111u);

  ctl.openFormula(2);
  // The open formula's placeholder is selected, but no selection colour is painted while its
  // editor is open.
  EXPECT_EQ(selected(), 0);
  // The controller learns the base size through buildTextSpan, so the spans must have been built
  // before this value is read.
  EXPECT_DOUBLE_EQ(ctl.formulaSize(), 20 * 1.12);
}

}  // namespace
}  // namespace plumwick
