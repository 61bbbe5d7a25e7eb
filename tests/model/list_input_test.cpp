/*
 * Checks how list markers count on and how one edit of a text changes its list lines: Enter, a
 * typed blank, a paste or a toggled task box. The marker arithmetic in detail is tested first and
 * by itself. The later cases hand formatEditUpdate the value before and after an edit and compare
 * text and selection together; type() builds such a pair for one character added at the end.
 * Carets count UTF-16 units, and a dot or box is one unit.
 */
#include "app/model/list_input.h"

#include <gtest/gtest.h>

#include "tests/model/styled_printing.h"

using namespace plumwick;

namespace {

const QString openBox = QString(QChar(openTaskChar));
const QString doneBox = QString(QChar(doneTaskChar));
const QString dot = QString(QChar(bulletChar));

// Types one character at the end of the text, as a text field would, and
// lets the formatter decide.
EditValue type(const QString& before, const QString& ch) {
  // The formatter sees two values and no key, so the old caret has to stand exactly where the new
  // character goes in.
  const EditValue oldValue{before, Selection::caret(int(before.size()))};
  const QString text = before + ch;
  return MarkdownInput().formatEditUpdate(oldValue, {text, Selection::caret(int(text.size()))});
}

}  // namespace

namespace plumwick {
// GoogleTest finds this by argument-dependent lookup, so it belongs in the namespace of EditValue
// and not in the unnamed one above.
void PrintTo(const EditValue& v, std::ostream* os) {
  *os << '"' << v.text.toStdString() << "\" (" << v.selection.base << ", " << v.selection.extent << ")";
}
}  // namespace plumwick

TEST(ListInput, RomanNumerals) {
  struct Case {
    std::int64_t value;
    QString text;
  };
  const Case cases[] = {{1, "i"},   {4, "iv"},   {9, "ix"},         {14, "xiv"},        {40, "xl"},
                        {90, "xc"}, {400, "cd"}, {1994, "mcmxciv"}, {3999, "mmmcmxcix"}};
  for (const Case& c : cases) {
    EXPECT_EQ(detail::toRoman(c.value), c.text);
    EXPECT_EQ(detail::fromRoman(c.text), c.value);
    EXPECT_EQ(detail::fromRoman(c.text.toUpper()), c.value);
  }
  // Letters that add up are not enough: "iiii" would sum to 4 and "vv" to 10, but those are
  // spelled iv and x. An empty string is no numeral, not zero.
  for (const char* no : {"iiii", "vx", "iiv", "", "abc", "ic", "vv"})
    EXPECT_EQ(detail::fromRoman(no), std::nullopt) << no;
  EXPECT_EQ(detail::toRoman(0), "");
}

TEST(ListInput, NextMarker) {
  struct Case {
    QString current;
    std::optional<QString> previous;
    QString next;
  };
  // The letters i, v and x are numerals too, and the marker above decides: "i" after "h" gives
  // "j", "v" after "iv" gives "vi". With none above, "i" counts as a numeral but "v" as a letter.
  // The long run of nines is past the 64-bit range, so the count must not depend on such an
  // integer.
  const Case cases[] = {
      {"1", std::nullopt, "2"},
      {"9", std::nullopt, "10"},
      {"09", std::nullopt, "10"},
      {"0", std::nullopt, "1"},
      {"99999999999999999999999", std::nullopt, "100000000000000000000000"},
      {"c", "b", "d"},
      {"i", "h", "j"},
      {"I", "H", "J"},
      {"i", std::nullopt, "ii"},
      {"I", std::nullopt, "II"},
      {"iv", std::nullopt, "v"},
      {"v", "iv", "vi"},
      {"V", "IV", "VI"},
      {"v", std::nullopt, "w"},
      {"x", "w", "y"},
      {"x", "ix", "xi"},
      {"ii", "i", "iii"},
      {"xlix", std::nullopt, "l"},
      {"z", std::nullopt, "aa"},
      {"Z", std::nullopt, "AA"},
      {"a", std::nullopt, "b"},
      {"ab", std::nullopt, "ab"},  // neither number, letter nor numeral
  };
  for (const Case& c : cases)
    EXPECT_EQ(detail::nextMarker(c.current, c.previous), c.next)
        << c.current.toStdString() << " after " << c.previous.value_or("none").toStdString();
}

TEST(ListInput, EnterContinuesTheList) {
  struct Case {
    QString before;
    QString after;
  };
  // The new item repeats the indent and punctuation of its line, but puts one blank after the
  // marker even where that line has two. A done box is followed by an open one. A line starting
  // with a typed - or + stays as it is, while the new item gets the dot.
  const Case cases[] = {
      {"1. a", "1. a\n2. "},
      {"(a) x", "(a) x\n(b) "},
      {"z. w", "z. w\naa. "},
      {"Z) w", "Z) w\nAA) "},
      {"9) a", "9) a\n10) "},
      {"- a", "- a\n" + dot + " "},
      {"+ a", "+ a\n" + dot + " "},
      {"  " + dot + " a", "  " + dot + " a\n  " + dot + " "},
      {openBox + " a", openBox + " a\n" + openBox + " "},
      {"\t" + doneBox + " a", "\t" + doneBox + " a\n\t" + openBox + " "},
      {"b. y\nc. x", "b. y\nc. x\nd. "},
      {"h. y\ni. x", "h. y\ni. x\nj. "},
      {"i. x", "i. x\nii. "},
      {"\ni. x", "\ni. x\nii. "},
      {"iv. x", "iv. x\nv. "},
      {"iv. y\nv. x", "iv. y\nv. x\nvi. "},
      {"IV. y\nV. x", "IV. y\nV. x\nVI. "},
      {"v. x", "v. x\nw. "},
      {"- h\ni. x", "- h\ni. x\nii. "},  // a bullet before is no marker
      {"1.  two blanks", "1.  two blanks\n2. "},
  };
  for (const Case& c : cases) {
    const EditValue r = type(c.before, "\n");
    EXPECT_EQ(r.text, c.after) << c.before.toStdString();
    // The caret has to move behind the inserted marker; left right after the line feed, the next
    // letter would land in front of it.
    EXPECT_EQ(r.selection, Selection::caret(int(c.after.size()))) << c.before.toStdString();
  }
}

TEST(ListInput, EnterAfterAnEmptyItemEndsTheList) {
  // An item without text goes as a whole, with indent, marker and blanks, and the typed line feed
  // goes too: "1. a\n2. " plus Enter gives "1. a\n", hence caret 5.
  for (const QString& item : {QString("2. "), QString("- "), dot + " ", "  " + openBox + " ", QString("(c)   ")}) {
    const EditValue r = type("1. a\n" + item, "\n");
    EXPECT_EQ(r.text, "1. a\n") << item.toStdString();
    EXPECT_EQ(r.selection, Selection::caret(5)) << item.toStdString();
  }
}

TEST(ListInput, EnterOutsideListsChangesNothing) {
  // Near misses of an item: an unclosed bracket in "(1. x", no blank after the marker in "1.a" and
  // "-a", no punctuation in "1 a", a marker that does not count in "ab) x", and two texts inside
  // an open code fence.
  for (const char* line : {"(1. x", "a", "1.a", "", "```\n1. a", "x\n```\n- a", "-a", "ab) x", "1 a"}) {
    const QString typed = QString(line) + "\n";
    EXPECT_EQ(type(line, "\n"), (EditValue{typed, Selection::caret(int(typed.size()))})) << line;
  }
  // After the closing fence lists work again.
  EXPECT_EQ(type("```\nx\n```\n- a", "\n").text, "```\nx\n```\n- a\n" + dot + " ");
}

TEST(ListInput, EnterInsideALineCarriesTheRestIntoTheNewItem) {
  // Caret 4 lies between a and b. The line feed moves it to 5 and the marker "2. " adds three,
  // which gives 8, just before the b.
  const EditValue oldValue{"1. ab", Selection::caret(4)};
  const EditValue r = MarkdownInput().formatEditUpdate(oldValue, {"1. a\nb", Selection::caret(5)});
  EXPECT_EQ(r, (EditValue{"1. a\n2. b", Selection::caret(8)}));
}

TEST(ListInput, TypedBulletsAndTaskBoxes) {
  struct Case {
    QString before;
    EditValue after;
  };
  // A box replaces the dot, the blank and the brackets at once: with the typed blank six
  // characters shrink to two, so the caret goes from 6 to 2. A sign after other text or in a fence
  // leaves the blank as typed.
  const Case cases[] = {
      {"-", {dot + " ", Selection::caret(2)}},
      {"  *", {"  " + dot + " ", Selection::caret(4)}},
      {"a\n+", {"a\n" + dot + " ", Selection::caret(4)}},
      {dot + " [x]", {doneBox + " ", Selection::caret(2)}},
      {dot + " [X]", {doneBox + " ", Selection::caret(2)}},
      {"\t" + dot + " [ ]", {"\t" + openBox + " ", Selection::caret(3)}},
      {"a -", {"a - ", Selection::caret(4)}},
      {"--", {"-- ", Selection::caret(3)}},
      {"```\n-", {"```\n- ", Selection::caret(6)}},
      {dot + " [y]", {dot + " [y] ", Selection::caret(6)}},
  };
  for (const Case& c : cases) EXPECT_EQ(type(c.before, " "), c.after) << c.before.toStdString();

  // "- [ ] " typed key by key becomes an open task.
  QString text;
  // Each result is fed back in, so by the time the brackets arrive the line starts with a dot, no
  // longer with "- ". The blank between the brackets must pass unchanged.
  for (const QChar ch : QString("- [ ] ")) text = type(text, ch).text;
  EXPECT_EQ(text, openBox + " ");
}

TEST(ListInput, PastedFileFormTakesEditorForm) {
  const QString pasted = "- a\n- [ ] b";
  const EditValue r =
      MarkdownInput().formatEditUpdate({"", Selection::caret(0)}, {pasted, Selection::caret(int(pasted.size()))});
  EXPECT_EQ(r, (EditValue{dot + " a\n" + openBox + " b", Selection::caret(7)}));

  // Offsets map through the conversion; a missing selection stays missing.
  const QString withText = "- [x] done\nend";
  // Offset 12 lies after the e of "end". The box form is four characters shorter, so 12 maps to 8.
  const EditValue mapped = MarkdownInput().formatEditUpdate({"end", Selection::caret(0)}, {withText, {-1, 12}});
  EXPECT_EQ(mapped, (EditValue{doneBox + " done\nend", {-1, 8}}));

  // Without file-form bullets the paste stays as it is.
  const EditValue plain{"abc", {1, 2}};
  EXPECT_EQ(MarkdownInput().formatEditUpdate({"", Selection::caret(0)}, plain), plain);
  const EditValue fenced{"```\n- a", Selection::caret(7)};
  EXPECT_EQ(MarkdownInput().formatEditUpdate({"", Selection::caret(0)}, fenced), fenced);
}

TEST(ListInput, PasteConvertsOnlyTheLinesItBrought) {
  struct Case {
    const char* name;
    EditValue before;
    EditValue after;
    EditValue expected;
  };
  // In the last case a common prefix alone would mislead: both texts begin with "- ", so the paste
  // would seem to be "b\n- " at offset 2 and the old line would be converted. The carets, 0 before
  // and 4 after, show that "- b\n" came in front.
  const Case cases[] = {
      // A stored literal "- " line (it reads as text) stays text when a paste lands elsewhere.
      {"old literal line",
       {"- not a bullet\n", Selection::caret(15)},
       {"- not a bullet\n- x", Selection::caret(18)},
       {"- not a bullet\n" + dot + " x", Selection::caret(18)}},
      {"paste mid-line", {"ab", Selection::caret(1)}, {"a- xb", Selection::caret(4)}, {"a- xb", Selection::caret(4)}},
      // The caret maps through the pasted prefix only: it stays after the box.
      {"box before old text",
       {" abc", Selection::caret(0)},
       {"- [x] abc", Selection::caret(5)},
       {doneBox + " abc", Selection::caret(1)}},
      {"paste over a selection",
       {"- a\nzz", {4, 6}},
       {"- a\n- b\n- c", Selection::caret(11)},
       {"- a\n" + dot + " b\n" + dot + " c", Selection::caret(11)}},
      {"same start as the old line",
       {"- a", Selection::caret(0)},
       {"- b\n- a", Selection::caret(4)},
       {dot + " b\n- a", Selection::caret(4)}},
  };
  for (const Case& c : cases) EXPECT_EQ(MarkdownInput().formatEditUpdate(c.before, c.after), c.expected) << c.name;
}

TEST(ListInput, OtherEditsPassThrough) {
  const MarkdownInput input;
  const EditValue oldValue{"1. a", Selection::caret(4)};
  // Only the selection moved.
  EXPECT_EQ(input.formatEditUpdate(oldValue, {"1. a", Selection::caret(1)}), (EditValue{"1. a", Selection::caret(1)}));
  // A deletion, a replaced selection, a letter.
  EXPECT_EQ(input.formatEditUpdate(oldValue, {"1. ", Selection::caret(3)}), (EditValue{"1. ", Selection::caret(3)}));
  // Enter over the selected "ab" replaces text instead of adding one character, so the line feed
  // stays bare and no "2. " follows.
  EXPECT_EQ(input.formatEditUpdate({"1. ab", {3, 5}}, {"1. \n", Selection::caret(4)}),
            (EditValue{"1. \n", Selection::caret(4)}));
  EXPECT_EQ(input.formatEditUpdate(oldValue, {"1. ab", Selection::caret(5)}),
            (EditValue{"1. ab", Selection::caret(5)}));
  // The new character is not the one before the caret.
  EXPECT_EQ(input.formatEditUpdate(oldValue, {"1. a\n", Selection::caret(3)}),
            (EditValue{"1. a\n", Selection::caret(3)}));
  EXPECT_EQ(input.formatEditUpdate(oldValue, {"1. a\n", {4, 5}}), (EditValue{"1. a\n", {4, 5}}));
}

TEST(ListInput, ToggleTaskAt) {
  const QString text = "x\n  " + openBox + " a\n" + doneBox + " b";
  const EditValue value{text, Selection::caret(1)};
  const int glyph = 4;
  // Both edges of the glyph count as a hit, 4 before it and 5 behind it. The text keeps its
  // length, so the selection needs no shift.
  for (const int offset : {glyph, glyph + 1}) {
    const auto ticked = toggleTaskAt(value, offset);
    ASSERT_TRUE(ticked.has_value()) << offset;
    EXPECT_EQ(ticked->text, "x\n  " + doneBox + " a\n" + doneBox + " b");
    EXPECT_EQ(ticked->selection, value.selection);
  }
  EXPECT_FALSE(toggleTaskAt(value, glyph + 2).has_value());  // after the blank
  EXPECT_FALSE(toggleTaskAt(value, glyph - 1).has_value());  // in the indent
  EXPECT_FALSE(toggleTaskAt(value, 0).has_value());
  EXPECT_FALSE(toggleTaskAt(value, -1).has_value());
  EXPECT_FALSE(toggleTaskAt(value, int(text.size()) + 1).has_value());
  const int done = int(text.lastIndexOf(doneBox));
  EXPECT_EQ(toggleTaskAt(value, done)->text, "x\n  " + openBox + " a\n" + openBox + " b");
  EXPECT_FALSE(toggleTaskAt({openBox, Selection::caret(0)}, 0).has_value());  // no blank after the glyph
}
