/*
 * Checks the editing operations on styled text, a string plus marks that each cover a range of it.
 * Toggling a style takes the selection, or the word around a caret, and changes the marks there;
 * where a caret touches no word, it changes a set of pending styles instead. Other tests cover
 * which styles hold at a position, how links are stored and opened, and how a part is copied with
 * its formulas. Offsets count UTF-16 units and ranges exclude their end. Many tests are tables
 * whose rows compare the complete result, so unwanted side effects show up too.
 */
#include "app/model/formatting.h"

#include <gtest/gtest.h>

#include "tests/model/styled_printing.h"

using namespace plumwick;

namespace {

const QString F = QString(QChar(formulaChar));
// Colours are 64-bit because 0xFFFF0000 does not fit a signed 32-bit integer.
constexpr std::int64_t kRed = 0xFFFF0000;
constexpr std::int64_t kBlue = 0xFF0000FF;
constexpr std::int64_t kYellow = 0xFFFEEAB7;

// The end is exclusive: bold(0, 5) covers all of "hello".
Mark bold(int s, int e) {
  return Mark(Kind::bold, s, e);
}
Mark italic(int s, int e) {
  return Mark(Kind::italic, s, e);
}
Mark link(int s, int e, const QString& target) {
  return Mark(Kind::link, s, e, target);
}
// A formula takes up exactly one character of the text, formulaChar, and its LaTeX source lives in
// the mark's value.
Mark formula(int s, const QString& latex) {
  return Mark(Kind::formula, s, s + 1, latex);
}
// The base may lie after the extent, which makes a backward selection.
Selection sel(int base, int extent) {
  return {base, extent};
}

}  // namespace

// A caret grows in both directions over letters, digits and underscores, including letters outside
// ASCII; a selection that is not empty is returned as it is, with its ends in order. A caret past
// the end is clamped first: 9 in "ab" becomes 2, which touches the word and gives 0 to 2.
TEST(Formatting, WordOrTakesTheWordAroundACaret) {
  struct Case {
    QString text;
    Selection selection;
    TextRange range;
  };
  const Case cases[] = {
      {"hello world", Selection::caret(2), {0, 5}},
      {"hello world", Selection::caret(5), {0, 5}},   // right after a word
      {"hello world", Selection::caret(6), {6, 11}},  // right before one
      {"a  b", Selection::caret(2), {2, 2}},          // between two blanks
      {"snake_case1 x", Selection::caret(3), {0, 11}},
      {QString::fromUtf16(u"größe!"), Selection::caret(1), {0, 5}},
      {"abc def", sel(5, 1), {1, 5}},  // a backward selection is its range
      {"", Selection::caret(0), {0, 0}},
      {"ab", Selection::caret(9), {0, 2}},  // clamped into the text
  };
  for (const Case& c : cases) EXPECT_EQ(wordOr(c.text, c.selection), c.range) << c.text.toStdString();
}

TEST(Formatting, CutKeepsThePartsOutsideTheRange) {
  // Cutting 3 to 6 splits the bold 0 to 10 into 0 to 3 and 6 to 10, and shortens the italic 2 to 4
  // to 2 to 3. The code mark overlaps as well but stays whole, since its kind is not in the list.
  const QList<Mark> marks{bold(0, 10), italic(2, 4), Mark(Kind::code, 3, 5), bold(12, 14)};
  EXPECT_EQ(detail::cut(marks, {Kind::bold, Kind::italic}, 3, 6),
            (QList<Mark>{bold(0, 3), bold(6, 10), italic(2, 3), Mark(Kind::code, 3, 5), bold(12, 14)}));
  // Touching is not overlapping.
  EXPECT_EQ(detail::cut(marks, {Kind::bold}, 10, 12), marks);
}

TEST(Formatting, HasStyleIgnoresBlanks) {
  const Styled s("a b  c", {italic(0, 1), italic(2, 3), Mark(Kind::color, 5, 6, kRed)});
  // The blank at 1 has no italic but is skipped, so the two separate marks count as one styled
  // range.
  EXPECT_TRUE(hasStyle(s, Kind::italic, 0, 3));
  EXPECT_FALSE(hasStyle(s, Kind::italic, 0, 6));
  EXPECT_TRUE(hasStyle(s, Kind::bold, 3, 5));  // only blanks: every style
  // An empty range counts as unstyled, unlike a range that holds only blanks.
  EXPECT_FALSE(hasStyle(s, Kind::italic, 1, 1));
  EXPECT_TRUE(hasStyle(s, Kind::color, 4, 6, kRed));
  EXPECT_FALSE(hasStyle(s, Kind::color, 4, 6, kBlue));
  // Without a value, a colour mark of any value will do.
  EXPECT_TRUE(hasStyle(s, Kind::color, 4, 6));
}

TEST(Formatting, ToggleStyleOnWordsAndRanges) {
  struct Case {
    const char* name;
    Styled before;
    Selection selection;
    Kind kind;
    MarkValue value;
    QList<Mark> marks;
  };
  // Whether a toggle adds or removes depends on hasStyle over the range. That explains the rows
  // with blanks: in "a   b" the range 1 to 4 is all blanks and so counts as bold, and the toggle
  // removes; where there was no bold, nothing is added. A highlight is removed if any overlaps the
  // range, whatever its colour; the one at 3 to 4 only touches 0 to 3 and stays. A colour is
  // removed only when the same value is given, otherwise it is replaced.
  const Case cases[] = {
      {"caret inside a word", Styled("hello", {}), Selection::caret(2), Kind::bold, {}, {bold(0, 5)}},
      {"caret right after a word", Styled("hello world", {}), Selection::caret(5), Kind::bold, {}, {bold(0, 5)}},
      {"bold word turns off", Styled("hello", {bold(0, 5)}), Selection::caret(1), Kind::bold, {}, {}},
      {"italic over blank gap counts as italic",
       Styled("a b", {italic(0, 1), italic(2, 3)}),
       sel(0, 3),
       Kind::italic,
       {},
       {}},
      {"only blanks count as bold and lose it",
       Styled("a   b", {bold(0, 5)}),
       sel(1, 4),
       Kind::bold,
       {},
       {bold(0, 1), bold(4, 5)}},
      {"only blanks without bold add none", Styled("a   b", {}), sel(1, 4), Kind::bold, {}, {}},
      {"partly bold range becomes bold", Styled("abcd", {bold(0, 1)}), sel(0, 3), Kind::bold, {}, {bold(0, 3)}},
      {"any highlight in the range removes all",
       Styled("abcd", {Mark(Kind::highlight, 1, 2, kYellow), Mark(Kind::highlight, 3, 4, kRed)}),
       sel(0, 3),
       Kind::highlight,
       kBlue,
       {Mark(Kind::highlight, 3, 4, kRed)}},
      {"highlight added in the given colour",
       Styled("abcd", {}),
       sel(0, 3),
       Kind::highlight,
       kBlue,
       {Mark(Kind::highlight, 0, 3, kBlue)}},
      {"red over blue gives red",
       Styled("abcd", {Mark(Kind::color, 0, 4, kBlue)}),
       sel(1, 3),
       Kind::color,
       kRed,
       {Mark(Kind::color, 0, 1, kBlue), Mark(Kind::color, 1, 3, kRed), Mark(Kind::color, 3, 4, kBlue)}},
      {"red over red removes the colour",
       Styled("abcd", {Mark(Kind::color, 0, 4, kRed)}),
       sel(0, 4),
       Kind::color,
       kRed,
       {}},
      {"over a line feed the mark is cut",
       Styled("ab\ncd", {}),
       sel(1, 4),
       Kind::strike,
       {},
       {Mark(Kind::strike, 1, 2), Mark(Kind::strike, 3, 4)}},
  };
  for (const Case& c : cases) {
    const FormatResult r = toggleStyle(c.before, c.selection, c.kind, std::nullopt, c.value);
    // The text is compared along with the marks, so a toggle must not alter a character.
    EXPECT_EQ(r.styled, Styled(c.before.text(), c.marks)) << c.name;
    EXPECT_EQ(r.selection, c.selection) << c.name;
    // With a word or a range to work on, the change goes into the marks and no pending set is
    // made.
    EXPECT_FALSE(r.pending.has_value()) << c.name;
  }
}

TEST(Formatting, ToggleStyleOutsideWordsChangesPendingStyles) {
  const Styled blanks("a  b", {});
  // Offset 2 lies between two blanks and touches no word, so the text stays as it is and bold is
  // only noted for later.
  const FormatResult first = toggleStyle(blanks, Selection::caret(2), Kind::bold, std::nullopt);
  EXPECT_EQ(first.styled, blanks);
  EXPECT_EQ(first.selection, Selection::caret(2));
  EXPECT_EQ(first.pending, (StyleSet{{Kind::bold, {}}}));
  const FormatResult second = toggleStyle(blanks, Selection::caret(2), Kind::bold, first.pending);
  // The second toggle leaves an empty set, which is not the same as no set: it says that no style
  // applies.
  EXPECT_EQ(second.pending, StyleSet{});

  // After a bold and italic blank at the end: the blank's styles without bold.
  const Styled trailing("ab ", {bold(0, 3), italic(0, 3)});
  EXPECT_EQ(toggleStyle(trailing, Selection::caret(3), Kind::bold, std::nullopt).pending,
            (StyleSet{{Kind::italic, {}}}));

  // A colour counts as present only with the same value; a highlight with any.
  const PendingStyles blue = StyleSet{{Kind::color, kBlue}, {Kind::highlight, kBlue}};
  EXPECT_EQ(toggleStyle(blanks, Selection::caret(2), Kind::color, blue, kRed).pending,
            (StyleSet{{Kind::highlight, kBlue}, {Kind::color, kRed}}));
  EXPECT_EQ(toggleStyle(blanks, Selection::caret(2), Kind::highlight, blue, kRed).pending,
            (StyleSet{{Kind::color, kBlue}}));
}

TEST(Formatting, StylesAtContinuesAroundTheCaret) {
  const Styled s("ab cd ef", {bold(0, 2), link(3, 5, "x"), italic(3, 8)});
  // A caret takes its styles from the character before it, so at 0 there are none although the
  // bold begins there.
  EXPECT_EQ(stylesAt(s, 0, 0), StyleSet{});
  EXPECT_EQ(stylesAt(s, 1, 1), (StyleSet{{Kind::bold, {}}}));
  EXPECT_EQ(stylesAt(s, 2, 2), (StyleSet{{Kind::bold, {}}}));  // right after the bold
  EXPECT_EQ(stylesAt(s, 4, 4), (StyleSet{{Kind::link, QString("x")}, {Kind::italic, {}}}));
  // A link stops at its end, while other styles carry on. The italic remains here because it runs
  // to 8.
  EXPECT_EQ(stylesAt(s, 5, 5), (StyleSet{{Kind::italic, {}}}));  // right after the link
  // A range takes the styles of the characters in it, so the link counts although the range ends
  // where the link does.
  EXPECT_EQ(stylesAt(s, 4, 5), (StyleSet{{Kind::link, QString("x")}, {Kind::italic, {}}}));
  const Styled line("ab\ncd", {Mark(Kind::heading, 0, 2, std::int64_t(1)), bold(0, 2)});
  EXPECT_EQ(stylesAt(line, 1, 1), (StyleSet{{Kind::bold, {}}}));  // line kinds are not continued
}

TEST(Formatting, SetLinkTrimsAndClears) {
  const Styled text("see a.b/x now", {});
  const Styled linked = setLink(text, 4, 9, "  a.b/x ");
  EXPECT_EQ(linked.marks(), (QList<Mark>{link(4, 9, "a.b/x")}));
  EXPECT_EQ(linkAt(linked, 6), QString("https://a.b/x"));
  // A blank target removes the link, and another target replaces the old one instead of adding a
  // second mark.
  EXPECT_EQ(setLink(linked, 4, 9, "  ").marks(), QList<Mark>{});
  EXPECT_EQ(setLink(linked, 4, 9, "other").marks(), (QList<Mark>{link(4, 9, "other")}));
}

TEST(Formatting, LinkAtCleansTargets) {
  struct Case {
    QString target;
    std::optional<QString> opened;
  };
  const Case cases[] = {
      {"url", std::nullopt},
      {" ", std::nullopt},
      {"mailto:a", "mailto:a"},
      {"https://x.y", "https://x.y"},
      {"svn+ssh://h/p", "svn+ssh://h/p"},
      {"a.b/x", "https://a.b/x"},
      {"1ab:c", "https://1ab:c"},  // a scheme begins with a letter
  };
  for (const Case& c : cases)
    EXPECT_EQ(linkAt(Styled("abc", {link(0, 3, c.target)}), 1), c.opened) << c.target.toStdString();
}

TEST(Formatting, LinkAtPositionsAndTouchingLinks) {
  const Styled s("abcdef", {link(0, 3, "first"), link(3, 6, "second")});
  EXPECT_EQ(linkAt(s, 0), QString("https://first"));
  // Offset 3 is both the end of the first link and the start of the second, and both would match
  // on their own.
  EXPECT_EQ(linkAt(s, 3), QString("https://second"));  // the later one wins
  EXPECT_EQ(linkAt(s, 6), QString("https://second"));  // end of the text
  EXPECT_EQ(linkAt(s, -1), std::nullopt);
  EXPECT_EQ(linkAt(s, 7), std::nullopt);
  const Styled alone("ab cd", {link(0, 2, "t")});
  EXPECT_EQ(linkAt(alone, 2), QString("https://t"));  // right after its end
  EXPECT_EQ(linkAt(alone, 3), std::nullopt);
}

// Addresses typed as plain text are found without a link mark. The address here runs from 6 to 18,
// and both ends count as inside, so the loop includes `last`.
TEST(Formatting, LinkAtFindsBareAddresses) {
  const QString text = "x\nsee http://a.b/c. next\nhttps://d.e";
  const Styled s(text, {});
  const int first = int(text.indexOf("http://"));
  const int last = first + int(QString("http://a.b/c").size());
  EXPECT_EQ(linkAt(s, first - 1), std::nullopt);
  for (int offset = first; offset <= last; ++offset) EXPECT_EQ(linkAt(s, offset), QString("http://a.b/c")) << offset;
  EXPECT_EQ(linkAt(s, last + 1), std::nullopt);  // after the full stop
  EXPECT_EQ(linkAt(s, int(text.size())), QString("https://d.e"));
  EXPECT_EQ(linkAt(s, 0), std::nullopt);  // another line
  // The closing bracket is not part of the address, as with the full stop above.
  EXPECT_EQ(linkAt(Styled("(http://x.y/a)", {}), 3), QString("http://x.y/a"));
  EXPECT_EQ(linkAt(Styled("xhttp://a.b", {}), 3), std::nullopt);  // not at a word boundary
  // A scheme with nothing after it is no address.
  EXPECT_EQ(linkAt(Styled("http:// a", {}), 2), std::nullopt);
}

TEST(Formatting, ActiveStyles) {
  const QString task = QString(QChar(openTaskChar)) + " t";
  // The lines start at 0, 7, 13 and 17. Bullet, number and task are recognised from the characters
  // at the start of a line, while the heading is a mark.
  const QString text = QString::fromUtf16(u"• item\n1. ab\n") + task + "\nhead";
  const Styled s(text, {bold(10, 12), Mark(Kind::heading, int(text.size()) - 4, int(text.size()), std::int64_t(2))});
  EXPECT_EQ(activeStyles(s, Selection::caret(0), std::nullopt), QStringList{"bullet"});
  EXPECT_EQ(activeStyles(s, sel(10, 12), std::nullopt), (QStringList{"bold", "number"}));
  // Offset 12 is the end of the second line, right after the bold "ab", so both the style and the
  // line's kind are reported.
  EXPECT_EQ(activeStyles(s, Selection::caret(12), std::nullopt), (QStringList{"bold", "number"}));
  EXPECT_EQ(activeStyles(s, Selection::caret(15), std::nullopt), QStringList{"task"});
  EXPECT_EQ(activeStyles(s, Selection::caret(int(text.size())), std::nullopt), QStringList{"heading"});
  // Offsets outside the text give an empty list and are not clamped, unlike in wordOr.
  EXPECT_EQ(activeStyles(s, Selection::caret(-1), std::nullopt), QStringList{});
  EXPECT_EQ(activeStyles(s, sel(0, int(text.size()) + 1), std::nullopt), QStringList{});
  // Pending styles stand for the caret's styles, line kinds included.
  const PendingStyles pending = StyleSet{{Kind::italic, {}}, {Kind::quote, {}}};
  EXPECT_EQ(activeStyles(Styled("ab\n", {bold(0, 2)}), Selection::caret(3), pending), (QStringList{"italic", "quote"}));
  // An empty pending set overrides the text: without it the caret right after the bold would
  // report bold.
  EXPECT_EQ(activeStyles(Styled("ab", {bold(0, 2)}), Selection::caret(2), StyleSet{}), QStringList{});
}

TEST(Formatting, CopyPartKeepsFormulas) {
  const Styled s("x = " + F + "!" + F, {bold(0, 1), formula(4, "a^2"), formula(6, "b")});
  const CopiedPart whole = copyPart(s, 0, 6);
  EXPECT_EQ(whole.plain, "x = $a^2$!");
  // Only the formula mark goes into the part; the bold on "x" is left behind. In the plain text
  // the formula character is replaced by its source between dollar signs.
  EXPECT_EQ(whole.part, Styled("x = " + F + "!", {formula(4, "a^2")}));
  const CopiedPart tail = copyPart(s, 3, 7);
  EXPECT_EQ(tail.plain, " $a^2$!$b$");
  // Marks move with the start of the copy: formulas at 4 and 6 land at 1 and 3 when copying from
  // 3.
  EXPECT_EQ(tail.part.marks(), (QList<Mark>{formula(1, "a^2"), formula(3, "b")}));
  EXPECT_EQ(copyPart(s, 5, 5).part, Styled());
}

// Each channel is lightened on its own: 0x00 becomes 0xAB and 0xFF stays, so pure red keeps its
// red while green and blue rise to 0xAB. Alpha goes through the same mapping, which is why a fully
// transparent input comes out with alpha 0xAB.
TEST(Formatting, PastelOf) {
  EXPECT_EQ(pastelOf(0xFF000000), 0xFFABABABu);
  EXPECT_EQ(pastelOf(0xFFFFFFFF), 0xFFFFFFFFu);
  EXPECT_EQ(pastelOf(0xFFFF0000), 0xFFFFABABu);
  EXPECT_EQ(pastelOf(0x00000000), 0xABABABABu);
}
