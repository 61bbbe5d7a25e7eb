/*
 * Pins down how headings, quotes and list prefixes are applied to the lines a selection touches.
 * Line styles are marks beside the text, so toggling them leaves text and selection alone, while
 * lists are characters in the text, so toggling them shifts both marks and selection. A caret on
 * an empty line has nothing to mark, and there the choice travels in the pending styles, which the
 * caller passes back in on the next call.
 */
#include "app/model/line_styles.h"

#include <gtest/gtest.h>

#include "tests/model/styled_printing.h"

using namespace plumwick;

namespace {

// Each prefix is two characters long, the marker and a space, which is where the offsets shifted
// by 2 in the list tests come from.
const QString bullet = QString(QChar(bulletChar)) + u' ';
const QString openTask = QString(QChar(openTaskChar)) + u' ';
const QString doneTask = QString(QChar(doneTaskChar)) + u' ';

// Ranges are half-open character offsets without the line feed: heading(0, 5, 1) covers the whole
// of "hello".
Mark heading(int s, int e, int level) {
  return Mark(Kind::heading, s, e, std::int64_t(level));
}
Mark quote(int s, int e) {
  return Mark(Kind::quote, s, e);
}
// The pending counterpart of a heading mark: the same kind and level, but no range.
StyleEntry headingEntry(int level) {
  return {Kind::heading, std::int64_t(level)};
}

}  // namespace

// The text has lines at 0 to 2, 3 to 5, the empty one at 6 and 7 to 9. Offsets outside the text
// are clamped to its ends, so 99 finds the last line and -4 the first.
TEST(LineStyles, LineAtAndSelectedLines) {
  const QString text = "ab\ncd\n\nef";
  EXPECT_EQ(lineAt(text, 0), (TextRange{0, 2}));
  EXPECT_EQ(lineAt(text, 2), (TextRange{0, 2}));  // its own line feed
  EXPECT_EQ(lineAt(text, 3), (TextRange{3, 5}));
  EXPECT_EQ(lineAt(text, 6), (TextRange{6, 6}));
  EXPECT_EQ(lineAt(text, 99), (TextRange{7, 9}));
  EXPECT_EQ(lineAt(text, -4), (TextRange{0, 2}));

  EXPECT_EQ(detail::selLines(text, {0, 3}), (TextRange{0, 2}));  // ends just after a line feed
  // A backward selection covers the same lines as a forward one.
  EXPECT_EQ(detail::selLines(text, {4, 1}), (TextRange{0, 5}));
  // Only a selection with some length gives up the line after the feed; a caret at 3 belongs to
  // the line that starts there.
  EXPECT_EQ(detail::selLines(text, Selection::caret(3)), (TextRange{3, 5}));
  EXPECT_EQ(detail::selLines(text, Selection::caret(6)), (TextRange{6, 6}));
  EXPECT_EQ(detail::selLines(text, {6, 7}), (TextRange{6, 6}));
}

// Heading and quote exclude each other on a line, so each of them replaces the other, while inline
// marks are untouched.
TEST(LineStyles, HeadingStepsThroughLevelsAndQuoteToggles) {
  struct Case {
    const char* name;
    QList<Mark> before;
    Kind kind;
    QList<Mark> after;
  };
  const Case cases[] = {
      {"normal to title", {}, Kind::heading, {heading(0, 5, 1)}},
      {"title to heading", {heading(0, 5, 1)}, Kind::heading, {heading(0, 5, 2)}},
      {"heading to subheading", {heading(0, 5, 2)}, Kind::heading, {heading(0, 5, 3)}},
      {"subheading to normal", {heading(0, 5, 3)}, Kind::heading, {}},
      {"quote to title", {quote(0, 5)}, Kind::heading, {heading(0, 5, 1)}},
      {"heading to quote", {heading(0, 5, 2)}, Kind::quote, {quote(0, 5)}},
      {"quote to normal", {quote(0, 5)}, Kind::quote, {}},
      {"inline marks stay", {Mark(Kind::bold, 1, 3)}, Kind::quote, {quote(0, 5), Mark(Kind::bold, 1, 3)}},
  };
  for (const Case& c : cases) {
    const Styled before("hello", c.before);
    // A pending bold goes in, yet the result carries no pending styles, because the line has text
    // and the mark was set directly.
    const FormatResult r = toggleLineStyle(before, Selection::caret(2), c.kind, StyleSet{{Kind::bold, {}}});
    EXPECT_EQ(r.styled, Styled("hello", c.after)) << c.name;
    EXPECT_EQ(r.selection, Selection::caret(2)) << c.name;
    EXPECT_FALSE(r.pending.has_value()) << c.name;
  }
}

TEST(LineStyles, LineStylesOverSeveralLines) {
  // The empty middle line gets no mark.
  const Styled three("ab\n\ncd", {});
  EXPECT_EQ(toggleLineStyle(three, {0, 6}, Kind::quote, std::nullopt).styled.marks(),
            (QList<Mark>{quote(0, 2), quote(4, 6)}));
  // All lines take the level after the highest one among them.
  const Styled mixed("ab\ncd\nef", {heading(0, 2, 1), heading(3, 5, 2)});
  // The highest level among the lines is 2, so all three get level 3, including the last, which
  // had no heading.
  EXPECT_EQ(toggleLineStyle(mixed, {1, 7}, Kind::heading, std::nullopt).styled.marks(),
            (QList<Mark>{heading(0, 2, 3), heading(3, 5, 3), heading(6, 8, 3)}));
  // Quote turns off when every line mark touched is a quote, even if some
  // lines have none; one heading among them turns it on for all.
  EXPECT_EQ(toggleLineStyle(Styled("ab\ncd", {quote(0, 2)}), {0, 5}, Kind::quote, std::nullopt).styled.marks(),
            QList<Mark>{});
  EXPECT_EQ(toggleLineStyle(Styled("ab\ncd", {quote(0, 2), heading(3, 5, 1)}), {0, 5}, Kind::quote, std::nullopt)
                .styled.marks(),
            (QList<Mark>{quote(0, 2), quote(3, 5)}));
  // A selection ending right after a line feed leaves the next line alone.
  EXPECT_EQ(toggleLineStyle(Styled("ab\ncd", {}), {0, 3}, Kind::heading, std::nullopt).styled.marks(),
            (QList<Mark>{heading(0, 2, 1)}));
}

TEST(LineStyles, EmptyLineChangesOnlyPendingStyles) {
  // The caret at 3 stands on the empty last line. The title above it does not count, so the first
  // press gives level 1 and not 2.
  const Styled s("ab\n", {heading(0, 2, 1)});
  const FormatResult first = toggleLineStyle(s, Selection::caret(3), Kind::heading, std::nullopt);
  EXPECT_EQ(first.styled, s);
  EXPECT_EQ(first.selection, Selection::caret(3));
  EXPECT_EQ(first.pending, StyleSet{headingEntry(1)});
  // The name comes from the pending styles, since the empty line has no mark to read it from.
  EXPECT_EQ(lineStyleName(s, Selection::caret(3), first.pending), "Title");

  // Further presses step on from the pending level and end in normal text.
  const FormatResult second = toggleLineStyle(s, Selection::caret(3), Kind::heading, first.pending);
  EXPECT_EQ(second.pending, StyleSet{headingEntry(2)});
  const FormatResult third = toggleLineStyle(s, Selection::caret(3), Kind::heading, second.pending);
  const FormatResult fourth = toggleLineStyle(s, Selection::caret(3), Kind::heading, third.pending);
  EXPECT_EQ(third.pending, StyleSet{headingEntry(3)});
  // The cycle ends in an empty set, not in nullopt: pending styles exist and say that there are
  // none.
  EXPECT_EQ(fourth.pending, StyleSet{});

  // Inline pending styles are kept; a quote replaces a pending heading.
  const PendingStyles inlineAndHeading = StyleSet{{Kind::bold, {}}, headingEntry(2)};
  const FormatResult quoted = toggleLineStyle(s, Selection::caret(3), Kind::quote, inlineAndHeading);
  EXPECT_EQ(quoted.pending, (StyleSet{{Kind::bold, {}}, {Kind::quote, {}}}));
  EXPECT_EQ(toggleLineStyle(s, Selection::caret(3), Kind::quote, quoted.pending).pending, (StyleSet{{Kind::bold, {}}}));
}

// Sets the given style outright, with no stepping or toggling. The selection from 1 to 4 touches
// both lines only in part, yet both get the level over their full length.
TEST(LineStyles, SetLineStyleFromTheMenu) {
  const Styled s("ab\ncd\n", {heading(0, 2, 1), quote(3, 5), Mark(Kind::italic, 0, 1)});
  EXPECT_EQ(setLineStyle(s, {1, 4}, Kind::heading, std::int64_t(2), std::nullopt).styled.marks(),
            (QList<Mark>{Mark(Kind::italic, 0, 1), heading(0, 2, 2), heading(3, 5, 2)}));
  // No kind means normal text: heading and quote go, the italic stays.
  EXPECT_EQ(setLineStyle(s, {1, 4}, std::nullopt, {}, std::nullopt).styled.marks(),
            (QList<Mark>{Mark(Kind::italic, 0, 1)}));
  const FormatResult empty = setLineStyle(s, Selection::caret(6), Kind::quote, {}, StyleSet{headingEntry(1)});
  EXPECT_EQ(empty.styled, s);
  EXPECT_EQ(empty.pending, (StyleSet{{Kind::quote, {}}}));
  EXPECT_EQ(setLineStyle(s, Selection::caret(6), std::nullopt, {}, StyleSet{headingEntry(1)}).pending, StyleSet{});
}

// A pending line style wins over the mark on the line. Pending styles that hold only inline ones
// leave the decision to the mark. Levels above 3 are still named "Subheading".
TEST(LineStyles, LineStyleName) {
  struct Case {
    QList<Mark> marks;
    PendingStyles pending;
    QString name;
  };
  const Case cases[] = {
      {{}, std::nullopt, "Normal text"},
      {{heading(0, 5, 1)}, std::nullopt, "Title"},
      {{heading(0, 5, 2)}, std::nullopt, "Heading"},
      {{heading(0, 5, 3)}, std::nullopt, "Subheading"},
      {{heading(0, 5, 5)}, std::nullopt, "Subheading"},
      {{quote(0, 5)}, std::nullopt, "Quote"},
      {{quote(0, 5)}, StyleSet{{Kind::bold, {}}, headingEntry(2)}, "Heading"},
      {{quote(0, 5)}, StyleSet{{Kind::bold, {}}}, "Quote"},  // pending without line style
  };
  for (const Case& c : cases)
    EXPECT_EQ(lineStyleName(Styled("hello", c.marks), Selection::caret(1), c.pending), c.name);
}

// Indentation before the marker is skipped, and a space must follow it: "1.a" and a lone bullet
// character are plain text, while a task prefix with nothing after it already counts.
TEST(LineStyles, KindOf) {
  struct Case {
    QString line;
    std::optional<ListStyle> kind;
  };
  const Case cases[] = {
      {bullet + "a", ListStyle::bullet},
      {"  " + bullet + "a", ListStyle::bullet},
      {openTask + "a", ListStyle::task},
      {doneTask, ListStyle::task},
      {"1. a", ListStyle::number},
      {"(b) a", ListStyle::number},
      {"iv) a", ListStyle::number},
      {"a", std::nullopt},
      {"1.a", std::nullopt},
      {QString(QChar(bulletChar)), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(kindOf(c.line), c.kind) << c.line.toStdString();
}

// A list style is removed when the selected lines all have it; otherwise each of them gets it,
// replacing another prefix. In the case that starts at 5, "c" has no number, so "2. b" is
// renumbered to "1. b", and the line above the selection keeps its own number.
TEST(LineStyles, ToggleListPrefixes) {
  struct Case {
    const char* name;
    QString before;
    Selection selection;
    ListStyle style;
    QString after;
  };
  const Case cases[] = {
      {"numbers", "a\nb\nc", {0, 5}, ListStyle::number, "1. a\n2. b\n3. c"},
      {"numbers again remove them", "1. a\n2. b\n3. c", {0, 14}, ListStyle::number, "a\nb\nc"},
      {"bullets replace numbers", "1. a\nb", {0, 6}, ListStyle::bullet, bullet + "a\n" + bullet + "b"},
      {"task keeps the indent", "  x", Selection::caret(3), ListStyle::task, "  " + openTask + "x"},
      {"done task counts as task and is removed", doneTask + "x", Selection::caret(0), ListStyle::task, "x"},
      {"empty lines are included", "a\n\nb", {0, 4}, ListStyle::number, "1. a\n2. \n3. b"},
      {"numbers start at 1 on the selection", "1. a\n2. b\nc", {5, 11}, ListStyle::number, "1. a\n1. b\n2. c"},
      {"roman items count as numbered", "\tiv) a", Selection::caret(6), ListStyle::number, "\ta"},
      {"roman items turn to bullets", "\tiv) a", Selection::caret(6), ListStyle::bullet, "\t" + bullet + "a"},
  };
  for (const Case& c : cases) {
    const FormatResult r = toggleList(Styled(c.before, {}), c.selection, c.style);
    EXPECT_EQ(r.styled.text(), c.after) << c.name;
    EXPECT_FALSE(r.pending.has_value()) << c.name;
  }
}

// Offsets behind a prefix move by the change in length, here 3 to 9 when two prefixes of three
// characters go in. An offset inside a replaced prefix lands at the end of the new one: a caret at
// 1 in a bullet goes to 3 for "1. ", and to 0 if the prefix is removed. Backward selections stay
// backward.
TEST(LineStyles, ToggleListMovesTheSelectionAndKeepsLineStyles) {
  struct Case {
    QString before;
    Selection selection;
    ListStyle style;
    Selection after;
  };
  const Case cases[] = {
      {"a", Selection::caret(1), ListStyle::bullet, Selection::caret(3)},
      {"a", Selection::caret(0), ListStyle::bullet, Selection::caret(2)},
      {bullet + "a", Selection::caret(1), ListStyle::number, Selection::caret(3)},
      {bullet + "a", Selection::caret(0), ListStyle::number, Selection::caret(0)},
      {"a\nb", {3, 1}, ListStyle::number, {9, 4}},
      {"a\nb", {3, 0}, ListStyle::number, {9, 3}},  // an offset at an empty part moves
      {"1. a\n2. b", {9, 1}, ListStyle::number, {3, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(toggleList(Styled(c.before, {}), c.selection, c.style).selection, c.after) << c.before.toStdString();

  // The heading grows over the new prefix, from 0 to 4, because it belongs to the whole line. The
  // bold only shifts by the two prefixes, from 3 to 7, and does not take in the bullet before it.
  const Styled titled("ab\ncd", {heading(0, 2, 1), Mark(Kind::bold, 3, 5)});
  EXPECT_EQ(toggleList(titled, {0, 5}, ListStyle::bullet).styled,
            Styled(bullet + "ab\n" + bullet + "cd", {heading(0, 4, 1), Mark(Kind::bold, 7, 9)}));
}
