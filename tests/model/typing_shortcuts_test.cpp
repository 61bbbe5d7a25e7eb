/*
 * Checks what a typed character sets off, with the caret just behind it. autoformat turns closed
 * inline markers, line markers and links into marks, and typedFormula turns dollar signs into
 * formula placeholders; both return nothing when the text is to stay as typed. Besides the new
 * text, autoformat gives the moved caret and the pending styles, and typedFormula gives the
 * formula's position, the keys typed so far and whether it is still open.
 */
#include "app/model/typing_shortcuts.h"

#include <gtest/gtest.h>

#include "tests/model/styled_printing.h"

using namespace plumwick;

namespace {

const QString F = QString(QChar(formulaChar));

Mark heading(int s, int e, int level) {
  return Mark(Kind::heading, s, e, std::int64_t(level));
}
Mark formula(int s, const QString& latex) {
  return Mark(Kind::formula, s, s + 1, latex);
}

// The caret right after the last typed character: the end of the text.
int end(const QString& text) {
  return int(text.size());
}

}  // namespace

TEST(TypingShortcuts, InlineMarkersBecomeStyles) {
  struct Case {
    QString typed;
    QString text;
    QList<Mark> marks;
    int caret;
  };
  // Only the pair closed at the caret converts, and its markers leave the text: "a **b**" loses
  // four characters, so "b" is at 2 and the caret goes from 7 to 3. In "***b**" the two asterisks
  // next to the content open the bold and the first stays. A code span keeps the markers inside
  // it.
  const Case cases[] = {
      {"a **b**", "a b", {Mark(Kind::bold, 2, 3)}, 3},
      {"a *b c*", "a b c", {Mark(Kind::italic, 2, 5)}, 5},
      {"(_x_", "(x", {Mark(Kind::italic, 1, 2)}, 2},
      {"~~gone~~", "gone", {Mark(Kind::strike, 0, 4)}, 4},
      {"==note==", "note", {Mark(Kind::highlight, 0, 4, std::int64_t(0xFFFEEAB7))}, 4},
      {"`x`", "x", {Mark(Kind::code, 0, 1)}, 1},
      {"` a *b* `", " a *b* ", {Mark(Kind::code, 0, 7)}, 7},
      {"***b**", "*b", {Mark(Kind::bold, 1, 2)}, 2},
      {"**a** **b**", "**a** b", {Mark(Kind::bold, 6, 7)}, 7},
      {QString::fromUtf16(u"«*é*"), QString::fromUtf16(u"«é"), {Mark(Kind::italic, 1, 2)}, 2},
  };
  for (const Case& c : cases) {
    const auto r = autoformat(Styled(c.typed, {}), end(c.typed));
    ASSERT_TRUE(r.has_value()) << c.typed.toStdString();
    EXPECT_EQ(r->styled, Styled(c.text, c.marks)) << c.typed.toStdString();
    EXPECT_EQ(r->caret, c.caret) << c.typed.toStdString();
    EXPECT_EQ(r->pending, StyleSet{}) << c.typed.toStdString();
  }
}

TEST(TypingShortcuts, TextThatStaysAsTyped) {
  // Reasons to leave text alone include a blank just inside the markers, an opening marker in the
  // middle of a word, nothing between the markers, a line marker not at the line's start, more
  // than three #, and a link without a label or target or with a blank in the target.
  const QString cases[] = {
      "**b **", "** b**",  "2*3*",  "a*b*", "snake_case_", "x_y_", "~~ a~~",   "==a ==", "``",    "**",         "*",
      "x # ",   "a\nx # ", "#### ", "#x",   " > ",         ">> ",  "[a](b c)", "[](x)",  "[a]()", "plain text",
  };
  for (const QString& typed : cases)
    EXPECT_FALSE(autoformat(Styled(typed, {}), end(typed)).has_value()) << typed.toStdString();
}

TEST(TypingShortcuts, PendingStylesDropTheNewStyleOnly) {
  const Styled s("**b**", {Mark(Kind::italic, 0, 5)});
  const auto r = autoformat(s, 5);
  ASSERT_TRUE(r.has_value());
  // The italic mark covered the markers too, so it shrinks with them from 0 to 5 down to 0 to 1.
  EXPECT_EQ(r->styled, Styled("b", {Mark(Kind::bold, 0, 1), Mark(Kind::italic, 0, 1)}));
  EXPECT_EQ(r->pending, (StyleSet{{Kind::italic, {}}}));
}

TEST(TypingShortcuts, ShortcutsMidTextKeepTheRest) {
  // The caret need not be at the end of the text.
  const Styled s("x **b** y\nz", {Mark(Kind::bold, 8, 9)});
  // The caret at 7 is just behind the closing markers. Four marker characters go, so the bold on
  // "y" moves from 8 to 4.
  const auto r = autoformat(s, 7);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->styled, Styled("x b y\nz", {Mark(Kind::bold, 2, 3), Mark(Kind::bold, 4, 5)}));
  EXPECT_EQ(r->caret, 3);
}

TEST(TypingShortcuts, LineShortcuts) {
  struct Case {
    Styled before;
    int caret;
    Styled after;
    int newCaret;
    StyleEntry style;
  };
  const StyleEntry quoteEntry{Kind::quote, {}};
  // The marker and its blank are removed, and the line gets the new style in place of an earlier
  // line style. An empty line can hold no mark, so after "## " the heading is found only in
  // pending.
  const Case cases[] = {
      {Styled("## ", {}), 3, Styled("", {}), 0, {Kind::heading, std::int64_t(2)}},
      {Styled("# rest", {}), 2, Styled("rest", {heading(0, 4, 1)}), 0, {Kind::heading, std::int64_t(1)}},
      {Styled("### ", {}), 4, Styled("", {}), 0, {Kind::heading, std::int64_t(3)}},
      {Styled("ab\n> cd", {}), 5, Styled("ab\ncd", {Mark(Kind::quote, 3, 5)}), 3, quoteEntry},
      {Styled("# ab", {Mark(Kind::quote, 0, 4)}),
       2,
       Styled("ab", {heading(0, 2, 1)}),
       0,
       {Kind::heading, std::int64_t(1)}},
      {Styled("ab\n## \ncd", {}), 6, Styled("ab\n\ncd", {}), 3, {Kind::heading, std::int64_t(2)}},
  };
  for (const Case& c : cases) {
    const auto r = autoformat(c.before, c.caret);
    ASSERT_TRUE(r.has_value()) << c.before.text().toStdString();
    EXPECT_EQ(r->styled, c.after);
    EXPECT_EQ(r->caret, c.newCaret);
    EXPECT_EQ(r->pending, StyleSet{c.style});
  }
}

TEST(TypingShortcuts, LinkShortcut) {
  const auto r = autoformat(Styled("see [site](a.b/x)", {}), 17);
  ASSERT_TRUE(r.has_value());
  // "[site](a.b/x)" shrinks from 13 characters to 4, so the caret goes from 17 to 8, the end of
  // the link.
  EXPECT_EQ(r->styled, Styled("see site", {Mark(Kind::link, 4, 8, QString("a.b/x"))}));
  EXPECT_EQ(r->caret, 8);
  EXPECT_EQ(r->pending, StyleSet{});

  // Marks around the shortcut stay where they are; the typed range is
  // replaced by the plain label.
  const auto around = autoformat(Styled("x [ab](t) y", {Mark(Kind::bold, 0, 1), Mark(Kind::italic, 9, 11)}), 9);
  ASSERT_TRUE(around.has_value());
  EXPECT_EQ(around->styled,
            Styled("x ab y", {Mark(Kind::bold, 0, 1), Mark(Kind::link, 2, 4, QString("t")), Mark(Kind::italic, 4, 6)}));
  EXPECT_EQ(around->caret, 4);

  // A formula and other styles inside the label stay with the label.
  const auto withFormula = autoformat(Styled("[a" + F + "](t)", {formula(2, "x^2"), Mark(Kind::bold, 1, 2)}), 7);
  ASSERT_TRUE(withFormula.has_value());
  EXPECT_EQ(withFormula->styled,
            Styled("a" + F, {Mark(Kind::bold, 0, 1), Mark(Kind::link, 0, 2, QString("t")), formula(1, "x^2")}));
  EXPECT_EQ(withFormula->caret, 2);
}

TEST(TypingShortcuts, TypedFormulasNeverTakeAnExistingFormula) {
  // "$", a formula, and a typed letter: the formula stays, nothing opens.
  const Styled started("$" + F + "x", {formula(1, "y")});
  EXPECT_FALSE(typedFormula(started, 3).has_value());
  // A closing "$" after "$", a formula and "+1" makes no formula of the placeholder.
  const Styled closed("$" + F + "+1$", {formula(1, "y")});
  EXPECT_FALSE(typedFormula(closed, 5).has_value());
  // A typed formula after an existing one is its own.
  const auto after = typedFormula(Styled(F + " $z", {formula(0, "y")}), 4);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->at, 2);
  // The "z" leaves the text and comes back in keys, while the open formula's mark has no LaTeX
  // yet.
  EXPECT_EQ(after->keys, "z");
  EXPECT_EQ(after->styled, Styled(F + " " + F, {formula(0, "y"), formula(2, "")}));
}

TEST(TypingShortcuts, NothingConvertsInCode) {
  // The fence is never closed, so the rest is code; 9, 13 and the end are the carets behind
  // "**b**", "$x$" and "$$".
  const QString fenced = "```\n**b** $x$ $$";
  const Styled inFence(fenced, {});
  EXPECT_FALSE(autoformat(inFence, 9).has_value());
  EXPECT_FALSE(typedFormula(inFence, 13).has_value());
  EXPECT_FALSE(typedFormula(inFence, end(fenced)).has_value());
  EXPECT_FALSE(autoformat(Styled("```\nx\n```\n", {}), 2).has_value());

  // After the closing fence the shortcuts work again.
  const QString closed = "```\nx\n```\n**b**";
  EXPECT_TRUE(autoformat(Styled(closed, {}), end(closed)).has_value());

  // A code mark up to the caret: the character was typed inside the span.
  const Styled inSpan("a **b** $$", {Mark(Kind::code, 0, 10)});
  EXPECT_FALSE(autoformat(inSpan, 7).has_value());
  EXPECT_FALSE(typedFormula(inSpan, 10).has_value());
  // Right after the span's end is outside it.
  EXPECT_TRUE(autoformat(Styled("c**b**", {Mark(Kind::code, 0, 1)}), 6).has_value());
}

TEST(TypingShortcuts, TypedFormulas) {
  struct Case {
    QString typed;
    int at;
    QString keys;
    bool open;
    QString text;
    QString latex;
  };
  // Two dollars open an empty formula, and one dollar opens a formula once a letter follows, also
  // after digits as in "$4a"; keys then hold what was typed behind the dollar. A closing dollar
  // turns the content into LaTeX at once, so "x^2" becomes "x^{2}", with open false and keys
  // empty.
  const Case cases[] = {
      {"$$", 0, "", true, F, ""},
      {"US$$", 2, "", true, "US" + F, ""},
      {"$x", 0, "x", true, F, ""},
      {"pay $4a", 4, "4a", true, "pay " + F, ""},
      {"$5 and $x", 7, "x", true, "$5 and " + F, ""},
      {"a $x^2$", 2, "", false, "a " + F, "x^{2}"},
      {"$1,5$", 0, "", false, F, "1,5"},
      {"($\\frac12$", 1, "", false, "(" + F, "\\frac{1}{2}"},
  };
  for (const Case& c : cases) {
    const auto r = typedFormula(Styled(c.typed, {}), end(c.typed));
    ASSERT_TRUE(r.has_value()) << c.typed.toStdString();
    EXPECT_EQ(r->at, c.at) << c.typed.toStdString();
    EXPECT_EQ(r->keys, c.keys) << c.typed.toStdString();
    EXPECT_EQ(r->open, c.open) << c.typed.toStdString();
    EXPECT_EQ(r->styled, Styled(c.text, {formula(c.at, c.latex)})) << c.typed.toStdString();
  }
}

TEST(TypingShortcuts, TypedTextThatStaysText) {
  // Amounts such as "$1,000" must stay, so digits alone open nothing. A single dollar right behind
  // a letter, digit or backslash does not open a formula, nor does one with a blank next to the
  // content.
  const QString cases[] = {
      "$5",     "$4.50", "$1,000", "$3'000", "a$x", "9$x", "\\$x", "$ x", "x$", "$x $", "$ x$", "a$x$", "\\$x$", "$$x$",
      "$#?\\$",  // a closed formula whose LaTeX comes out empty
      "plain",
  };
  for (const QString& typed : cases)
    EXPECT_FALSE(typedFormula(Styled(typed, {}), end(typed)).has_value()) << typed.toStdString();
}

TEST(TypingShortcuts, FormulaInsideTextMovesTheMarksAfterIt) {
  const Styled s("ab $x$ cd", {Mark(Kind::bold, 7, 9)});
  const auto r = typedFormula(s, 6);
  ASSERT_TRUE(r.has_value());
  // "$x$" is three characters and the placeholder one, so the bold moves back by two, from 7 to 5.
  EXPECT_EQ(r->styled, Styled("ab " + F + " cd", {formula(3, "x"), Mark(Kind::bold, 5, 7)}));
  EXPECT_EQ(r->at, 3);
  // A caret outside the text gives no result.
  EXPECT_FALSE(typedFormula(s, 99).has_value());
  EXPECT_FALSE(autoformat(s, -1).has_value());
}
