/*
 * Checks the styled text model through tables of small texts. Marks are end-exclusive ranges over
 * a string, each with a kind and, for some kinds, a value. Lines, fences and list prefixes come
 * first, then normalize, which brings a list of marks into one canonical form, then replace and
 * plainText, which work on a whole Styled. Expected marks stand in canonical order, since lists
 * compare element by element.
 */
#include "app/model/styled.h"

#include <gtest/gtest.h>

#include "tests/model/styled_printing.h"

using namespace plumwick;

namespace {

const QString F = QString(QChar(formulaChar));
const QString nl = QStringLiteral("\n");

Mark heading(int start, int end, int level) {
  return Mark(Kind::heading, start, end, std::int64_t(level));
}
// The colour is taken unsigned, so 0xFFFF0000 widens to 4294901760 and not to a negative number.
Mark colour(int start, int end, std::uint32_t argb) {
  return Mark(Kind::color, start, end, std::int64_t(argb));
}

}  // namespace

TEST(StyledText, MarkOperationsAndTextForm) {
  // at keeps the kind and value and changes only the range, while sameStyle ignores the range.
  // Equal marks must also hash alike, or hashed containers would lose them.
  const Mark m(Kind::link, 1, 4, QStringLiteral("a.b"));
  EXPECT_EQ(m.at(2, 3), Mark(Kind::link, 2, 3, QStringLiteral("a.b")));
  EXPECT_TRUE(m.sameStyle(Mark(Kind::link, 7, 9, QStringLiteral("a.b"))));
  EXPECT_FALSE(m.sameStyle(Mark(Kind::link, 1, 4, QStringLiteral("c"))));
  EXPECT_TRUE(Mark(Kind::bold, 0, 1).sameStyle(Mark(Kind::bold, 5, 6)));
  EXPECT_FALSE(Mark(Kind::bold, 0, 1).sameStyle(Mark(Kind::italic, 0, 1)));
  EXPECT_NE(Mark(Kind::bold, 0, 1), Mark(Kind::bold, 0, 2));
  EXPECT_EQ(qHash(m), qHash(Mark(Kind::link, 1, 4, QStringLiteral("a.b"))));
  EXPECT_EQ(m.toString(), "link[1,4 a.b]");
  EXPECT_EQ(heading(0, 5, 2).toString(), "heading[0,5 2]");
  EXPECT_EQ(Styled("ab", {Mark(Kind::bold, 0, 2)}).toString(), "\"ab\" [bold[0,2]]");
}

// A line's end leaves out its line feed, so the next line starts at end + 1: "ab\n\ncd" gives 0 to
// 2, 3 to 3 and 4 to 6. Even an empty text has one line, and a final line feed opens an empty last
// one.
TEST(StyledText, LinesOf) {
  struct Case {
    QString text;
    QList<TextLine> lines;
  } cases[] = {
      {"", {{0, 0}}},           {"a", {{0, 1}}}, {"a\n", {{0, 1}, {2, 2}}}, {"ab\n\ncd", {{0, 2}, {3, 3}, {4, 6}}},
      {"\n", {{0, 0}, {1, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(linesOf(c.text), c.lines) << c.text.toStdString();
}

TEST(StyledText, FencedLines) {
  struct Case {
    QString text;
    std::set<int> fenced;
  } cases[] = {
      {"a\n```\nb\n```\nc", {1, 2, 3}},
      {"a\n  ```js\nb\nc", {1, 2, 3}},  // never closed: runs to the end
      {QString(QChar(0xFEFF)) + "```\nx\n```", {0, 1, 2}},
      {"``\nx", {}},
      {"a ```", {}},
      {"```\n```\n```", {0, 1, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(fencedLines(c.text), c.fenced) << c.text.toStdString();
}

// The prefix takes in leading blanks, the marker and one blank after it: two spaces, a tab, the
// bullet and a blank make 5. A marker with no blank after it is no prefix.
TEST(StyledText, ContentStartSkipsListPrefixes) {
  struct Case {
    QString line;
    int prefix;
  } cases[] = {
      {"plain", 0},
      {QString(QChar(bulletChar)) + " item", 2},
      {"  \t" + QString(QChar(bulletChar)) + " item", 5},
      {QString(QChar(bulletChar)) + "item", 0},
      {"1. first", 3},
      {"12) x", 4},
      {"(3) x", 4},
      {"a. x", 3},
      {"B) x", 3},
      {"iv. x", 4},
      {"(xii) x", 6},
      {"viii. x", 6},
      {"iiiii. x", 0},  // more than four roman letters
      {"ab. x", 0},
      {"1.x", 0},
      {"1.  two blanks", 3},  // the prefix takes exactly one blank
      {QString(QChar(openTaskChar)) + " todo", 2},
      {QString(QChar(doneTaskChar)) + " done", 2},
      {"- not editor form", 0},
      {"1.", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listPrefixLength(c.line), c.prefix) << c.line.toStdString();
    // The same line is set after "x\n", so it starts at 2 and contentStart must answer with a
    // position in the whole text: 2 + 4 = 6 for "12) x".
    const QString text = "x\n" + c.line + "\ny";
    EXPECT_EQ(contentStart(text, 2, 2 + int(c.line.size())), 2 + c.prefix) << c.line.toStdString();
  }
}

TEST(StyledText, NormalizeCases) {
  struct Case {
    const char* name;
    QString text;
    QList<Mark> in;
    QList<Mark> out;
  } cases[] = {
      {"empty text drops everything", "", {Mark(Kind::bold, 0, 3), heading(0, 0, 1)}, {}},
      {"reversed mark dropped", "abcdef", {Mark(Kind::bold, 5, 2)}, {}},
      {"beyond the text dropped", "abc", {Mark(Kind::bold, 5, 9)}, {}},
      {"clamped into the text", "abcdef", {Mark(Kind::bold, -3, 4)}, {Mark(Kind::bold, 0, 4)}},
      {"touching marks merge", "abcdef", {Mark(Kind::bold, 0, 3), Mark(Kind::bold, 3, 6)}, {Mark(Kind::bold, 0, 6)}},
      {"overlapping merge", "abcdef", {Mark(Kind::italic, 2, 5), Mark(Kind::italic, 0, 3)}, {Mark(Kind::italic, 0, 5)}},
      {"contained merges",
       "abcdef",
       {Mark(Kind::bold, 0, 6), Mark(Kind::bold, 1, 2), Mark(Kind::bold, 3, 4)},
       {Mark(Kind::bold, 0, 6)}},
      {"different colours stay",
       "abcdef",
       {colour(0, 4, 0xFFFF0000), colour(2, 6, 0xFF0000FF)},
       {colour(0, 4, 0xFFFF0000), colour(2, 6, 0xFF0000FF)}},
      {"same colour merges",
       "abcdef",
       {colour(0, 4, 0xFFFF0000), colour(2, 6, 0xFFFF0000)},
       {colour(0, 6, 0xFFFF0000)}},
      {"cut at line feeds", "ab\ncd", {Mark(Kind::bold, 0, 5)}, {Mark(Kind::bold, 0, 2), Mark(Kind::bold, 3, 5)}},
      {"piece of only a line feed vanishes", "ab\n\ncd", {Mark(Kind::code, 2, 4)}, {}},
      {"heading over parts of three lines", "ab\n\ncd", {heading(1, 5, 1)}, {heading(0, 2, 1), heading(4, 6, 1)}},
      {"later line mark replaces", "abc", {heading(0, 3, 2), Mark(Kind::quote, 1, 2)}, {Mark(Kind::quote, 0, 3)}},
      {"line mark skips empty line", "a\n\nb", {Mark(Kind::quote, 2, 4)}, {Mark(Kind::quote, 3, 4)}},
      {"formula of two characters dropped", F + F, {Mark(Kind::formula, 0, 2, QStringLiteral("x"))}, {}},
      {"formula on other character dropped", "a" + F, {Mark(Kind::formula, 0, 1, QStringLiteral("x"))}, {}},
      {"equal formulas become one",
       "a" + F,
       {Mark(Kind::formula, 1, 2, QStringLiteral("x")), Mark(Kind::formula, 1, 2, QStringLiteral("x"))},
       {Mark(Kind::formula, 1, 2, QStringLiteral("x"))}},
      {"sorted by start, kind, end",
       "abcdef",
       {Mark(Kind::italic, 0, 2), Mark(Kind::bold, 0, 4), Mark(Kind::strike, 1, 2), heading(0, 6, 1)},
       {Mark(Kind::bold, 0, 4), Mark(Kind::italic, 0, 2), heading(0, 6, 1), Mark(Kind::strike, 1, 2)}},
      {"values order ties",
       "abc",
       {colour(0, 3, 0xFF0000FF), colour(0, 3, 0xFF000001)},
       {colour(0, 3, 0xFF000001), colour(0, 3, 0xFF0000FF)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalize(c.text, c.in), c.out) << c.name;
    // A normal form must be a fixed point, or marks would drift each time they are normalized.
    EXPECT_EQ(normalize(c.text, c.out), c.out) << c.name << " (idempotent)";
  }
}

// Marks behind the replaced range move by the insert's length minus the removed length, and marks
// cut by it keep only the part outside. With 1 to 3 replaced by "XY", the bold 2 to 4 loses "c"
// and keeps "d", which is still at 3.
TEST(StyledText, ReplaceMovesMarks) {
  const Styled base("abcdef", {Mark(Kind::bold, 2, 4)});
  struct Case {
    const char* name;
    int start, end;
    QString insert;
    QString text;
    QList<Mark> marks;
  } cases[] = {
      {"insert at the end stays unstyled", 4, 4, "x", "abcdxef", {Mark(Kind::bold, 2, 4)}},
      {"insert at the start stays unstyled", 2, 2, "x", "abxcdef", {Mark(Kind::bold, 3, 5)}},
      {"insert inside extends", 3, 3, "x", "abcxdef", {Mark(Kind::bold, 2, 5)}},
      {"insert before shifts", 0, 0, "xy", "xyabcdef", {Mark(Kind::bold, 4, 6)}},
      {"range over the start", 1, 3, "XY", "aXYdef", {Mark(Kind::bold, 3, 4)}},
      {"range over the end", 3, 5, "Z", "abcZf", {Mark(Kind::bold, 2, 3)}},
      {"mark wholly inside vanishes", 1, 5, "Q", "aQf", {}},
      {"exact range vanishes", 2, 4, "Q", "abQef", {}},
      {"deletion inside shrinks", 2, 3, "", "abdef", {Mark(Kind::bold, 2, 3)}},
      {"clamped positions", -5, 99, "z", "z", {}},
  };
  for (const Case& c : cases) {
    // In the last case -5 and 99 are clamped to 0 and 6, so the whole text is replaced.
    const Styled r = replace(base, c.start, c.end, c.insert);
    EXPECT_EQ(r, Styled(c.text, c.marks)) << c.name;
  }
}

TEST(StyledText, ReplaceAddsStyles) {
  const Styled base("ab\ncd", {});
  EXPECT_EQ(replace(base, 1, 1, "xy", {{Kind::bold, {}}}), Styled("axyb\ncd", {Mark(Kind::bold, 1, 3)}));
  // A line kind styles the line on which the insert begins only.
  EXPECT_EQ(replace(base, 1, 1, "a\nb", {{Kind::heading, std::int64_t(2)}}), Styled("aa\nbb\ncd", {heading(0, 2, 2)}));
  // Nothing is added for a deletion.
  EXPECT_EQ(replace(base, 0, 1, "", {{Kind::bold, {}}}), Styled("b\ncd", {}));
  // Inline styles are cut at the inserted line feed.
  EXPECT_EQ(replace(base, 5, 5, "x\ny", {{Kind::italic, {}}}),
            Styled("ab\ncdx\ny", {Mark(Kind::italic, 5, 6), Mark(Kind::italic, 7, 8)}));
}

TEST(StyledText, PlainTextPutsLatexForPlaceholders) {
  // Only formula marks matter here: their placeholder gives way to the mark's value, and a
  // placeholder without such a mark is left out.
  EXPECT_EQ(plainText(Styled("no formula", {Mark(Kind::bold, 0, 2)})), "no formula");
  EXPECT_EQ(plainText(Styled("x = " + F + "!", {Mark(Kind::formula, 4, 5, QStringLiteral("a^2"))})), "x = a^2!");
  EXPECT_EQ(plainText(Styled("a" + F + "b", {})), "ab");
  EXPECT_EQ(plainText(Styled(F + F, {Mark(Kind::formula, 1, 2, QStringLiteral("y"))})), "y");
}
