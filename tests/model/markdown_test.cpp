/*
 * Checks the conversion between stored Markdown and styled text in both directions. Reading tests
 * pass a string to parseMarkdown and compare the resulting text and marks; writing tests pass a
 * Styled to detail::chooseMarkdown or toMarkdown and feed the output back to the parser. The
 * writer has three modes, plain, escaped and tags, and the expected mode is part of the checked
 * result. Further tests cover bullet conversion for the editor and the private-use characters that
 * stand for escaped ones. The tests share just constants and mark builders, so they can run in any
 * order.
 */
#include "app/model/markdown.h"

#include <gtest/gtest.h>

#include "tests/model/styled_printing.h"

using namespace plumwick;
using detail::WriteMode;

namespace {

// A formula takes up one character in the text, this placeholder, and its LaTeX travels in the
// mark. Offsets after a formula therefore count it as 1, however long the LaTeX is.
const QString F = QString(QChar(formulaChar));
const QString bullet = QString(QChar(bulletChar));
const QString openTask = QString(QChar(openTaskChar));
const QString doneTask = QString(QChar(doneTaskChar));

Mark heading(int start, int end, int level) {
  return Mark(Kind::heading, start, end, std::int64_t(level));
}
// The colour is unsigned before it is widened, so a set alpha bit does not turn it negative:
// 0xFFFF0000 is stored as 4294901760. A signed 32-bit step in between would break equality with
// parsed marks.
Mark highlight(int start, int end, std::uint32_t argb = defaultHighlight) {
  return Mark(Kind::highlight, start, end, std::int64_t(argb));
}
Mark colour(int start, int end, std::uint32_t argb) {
  return Mark(Kind::color, start, end, std::int64_t(argb));
}
Mark link(int start, int end, const QString& target) {
  return Mark(Kind::link, start, end, target);
}
// The range is always one character, the placeholder F, so a row needs F at this offset in its
// text.
Mark formula(int start, const QString& latex) {
  return Mark(Kind::formula, start, start + 1, latex);
}

}  // namespace

// Mark offsets are half-open and count UTF-16 units of the text after delimiters and escapes are
// gone. In "a **b** c" the text is "a b c" and bold is 2 to 3; the emoji row ends at 2 because one
// emoji takes two units. A mark that spans lines comes back as one mark per line without the line
// feed, as in 0 to 1 and 2 to 3 for "a\nb".
TEST(Markdown, ReadsStoredText) {
  struct Case {
    const char* name;
    QString stored;
    // Delimiters without a partner stay in the text, so malformed input loses nothing: "<b>x" is
    // expected unchanged. A heading or quote with no text yields no mark at all, as "# " shows.
    Styled styled;
  } cases[] = {
      {"empty", "", Styled()},
      {"plain", "just text", Styled("just text", {})},
      {"crlf", "a\r\nb\rc", Styled("a\nb\rc", {})},
      {"heading", "## Intro", Styled("Intro", {heading(0, 5, 2)})},
      {"deep heading", "#### Deep", Styled("Deep", {heading(0, 4, 3)})},
      {"heading with many blanks", "#   x", Styled("x", {heading(0, 1, 1)})},
      {"seven hashes", "####### x", Styled("####### x", {})},
      {"hash without blank", "#x", Styled("#x", {})},
      {"empty heading", "# ", Styled("", {})},
      {"indented hash is no heading", " # x", Styled(" # x", {})},
      {"quote", "  >> quoted", Styled("quoted", {Mark(Kind::quote, 0, 6)})},
      {"quote keeps second blank", ">  x", Styled(" x", {Mark(Kind::quote, 0, 2)})},
      {"bullet", "- item", Styled(bullet + " item", {})},
      {"star bullet indented", "  * item", Styled("  " + bullet + " item", {})},
      {"done task", "* [X] x", Styled(doneTask + " x", {})},
      {"open task", "- [ ] x", Styled(openTask + " x", {})},
      {"bold", "a **b** c", Styled("a b c", {Mark(Kind::bold, 2, 3)})},
      {"bold with single star", "**a*b**", Styled("a*b", {Mark(Kind::bold, 0, 3)})},
      {"bold italic", "***x***", Styled("x", {Mark(Kind::bold, 0, 1), Mark(Kind::italic, 0, 1)})},
      {"italic star", "*x y*", Styled("x y", {Mark(Kind::italic, 0, 3)})},
      {"italic underscore", "_word_", Styled("word", {Mark(Kind::italic, 0, 4)})},
      {"snake case", "snake_case_name", Styled("snake_case_name", {})},
      {"strike", "~~s~~", Styled("s", {Mark(Kind::strike, 0, 1)})},
      {"highlight", "==h==", Styled("h", {highlight(0, 1)})},
      {"code span literal", "`**x**`", Styled("**x**", {Mark(Kind::code, 0, 5)})},
      {"code tag literal", "<code>*a*</code>", Styled("*a*", {Mark(Kind::code, 0, 3)})},
      {"simple tags", "<b>b</b><i>i</i><s>s</s>",
       Styled("bis", {Mark(Kind::bold, 0, 1), Mark(Kind::italic, 1, 2), Mark(Kind::strike, 2, 3)})},
      {"mismatched tag", "<b>x</i>", Styled("<b>x</i>", {})},
      {"unclosed tag", "<b>x", Styled("<b>x", {})},
      {"colour tag either case", "<span style=\"color:#ff00aa\">x</span>", Styled("x", {colour(0, 1, 0xFFFF00AA)})},
      {"highlight tag", "<mark style=\"background:#A0B1C2\">x</mark>", Styled("x", {highlight(0, 1, 0xFFA0B1C2)})},
      {"inner highlight wins", "<mark style=\"background:#FF0000\">a ==b== c</mark>",
       Styled("a b c", {highlight(0, 2, 0xFFFF0000), highlight(2, 3), highlight(3, 5, 0xFFFF0000)})},
      {"same tag ends at first close", "<b><b>x</b></b>", Styled("<b>x</b>", {Mark(Kind::bold, 0, 4)})},
      {"link", "[site](target)", Styled("site", {link(0, 4, "target")})},
      {"link with styled text", "[**a**](t)", Styled("a", {Mark(Kind::bold, 0, 1), link(0, 1, "t")})},
      {"escaped paren in target", "[a](x\\)y)", Styled("a", {link(0, 1, "x)y")})},
      {"formula", "$x^2$", Styled(F, {formula(0, "x^2")})},
      {"formula keeps escapes", "$a\\$b\\\\c$", Styled(F, {formula(0, "a\\$b\\\\c")})},
      {"money", "$5 and $6", Styled("$5 and $6", {})},
      {"dollar before digit", "$x$5", Styled("$x$5", {})},
      {"escapes", "\\*not\\* \\# a\\b", Styled("*not* # a\\b", {})},
      {"stray backslash", "x\\", Styled("x\\", {})},
      {"private use reads as ascii", QString(QChar(0xE02A)) + "x", Styled("*x", {})},
      {"fence copied", "```\n\\*\n**b**\n```\n**b**", Styled("```\n*\n**b**\n```\nb", {Mark(Kind::bold, 16, 17)})},
      {"unclosed fence", "```\n- a", Styled("```\n- a", {})},
      {"paragraph over lines", "**a\nb**", Styled("a\nb", {Mark(Kind::bold, 0, 1), Mark(Kind::bold, 2, 3)})},
      {"list line ends paragraph", "*a\n1. b*", Styled("*a\n1. b*", {})},
      {"prefix not read", "1. **first**", Styled("1. first", {Mark(Kind::bold, 3, 8)})},
      {"heading ends paragraph", "**a\n# b**", Styled("**a\nb**", {heading(4, 7, 1)})},
      {"emoji", "**\U0001F600**", Styled("\U0001F600", {Mark(Kind::bold, 0, 2)})},
      {"lone surrogate after bold", "**a** " + QString(QChar(0xD800)),
       Styled("a " + QString(QChar(0xD800)), {Mark(Kind::bold, 0, 1)})},
      {"lone surrogate inside italic", "*" + QString(QChar(0xDC00)) + "b* **c**",
       Styled(QString(QChar(0xDC00)) + "b c", {Mark(Kind::italic, 0, 2), Mark(Kind::bold, 3, 4)})},
  };
  // EXPECT_EQ does not stop the test, so one run reports each failing row, and the name tells
  // which one it was.
  for (const Case& c : cases) EXPECT_EQ(parseMarkdown(c.stored), c.styled) << c.name;
}

// Rows expect plain where the bare delimiters suffice, escaped where literal text would be taken
// for markup, and tags where neither works, such as italic around bold. Adding escapes too eagerly
// fails here as well: "#tag" has no blank after the hash, is no heading, and must stay unescaped.
TEST(Markdown, WritesFirstModeThatReadsBack) {
  struct Case {
    const char* name;
    // Marks here may cover more than can be stored. Bold over "bold " is written without the
    // trailing blank, bold over "1. first" starts after the list prefix, and bold inside a fence
    // is dropped.
    Styled styled;
    // Backslashes are doubled just where the reader would take them for an escape. The target
    // \\srv\share becomes \\\srv\share: the first backslash stands before another and is doubled,
    // the second stands before "s" and is not. Escapes are also read inside code and fences, so a
    // literal \* there needs its backslash doubled too.
    QString markdown;
    // Tells which attempt won, which the Markdown alone may not show: "$ x$" contains no tag, yet
    // its mode is tags.
    WriteMode mode;
    // False marks the rows where even the last mode loses something: the alpha of 0x80FF0000 has
    // no place in a six-digit colour, and "$ x$" is not read as a formula because of the blank
    // after the dollar.
    bool readsBack;
  } cases[] = {
      {"empty", Styled(), "", WriteMode::plain, true},
      {"plain text", Styled("a = b", {}), "a = b", WriteMode::plain, true},
      {"hash line", Styled("# not a heading", {}), "\\# not a heading", WriteMode::escaped, true},
      {"hash tag", Styled("#tag", {}), "#tag", WriteMode::plain, true},
      {"dash line", Styled("- not a bullet", {}), "\\- not a bullet", WriteMode::escaped, true},
      {"plus line", Styled("  + x", {}), "  \\+ x", WriteMode::escaped, true},
      {"bullet", Styled(bullet + " item", {}), "- item", WriteMode::plain, true},
      {"tasks", Styled(doneTask + " a\n" + openTask + " b", {}), "- [x] a\n- [ ] b", WriteMode::plain, true},
      {"literal task text", Styled("- [ ] x", {}), "\\- \\[ \\] x", WriteMode::escaped, true},
      {"heading", Styled("Intro", {heading(0, 5, 2)}), "## Intro", WriteMode::plain, true},
      {"hash inside heading", Styled("# x", {heading(0, 3, 1)}), "# # x", WriteMode::plain, true},
      {"quote", Styled("q", {Mark(Kind::quote, 0, 1)}), "> q", WriteMode::plain, true},
      {"bold trims blank", Styled("bold ", {Mark(Kind::bold, 0, 5)}), "**bold** ", WriteMode::plain, true},
      {"bold italic", Styled("x", {Mark(Kind::bold, 0, 1), Mark(Kind::italic, 0, 1)}), "***x***", WriteMode::plain,
       true},
      {"italic around bold", Styled("a b c", {Mark(Kind::italic, 0, 5), Mark(Kind::bold, 2, 3)}), "<i>a <b>b</b> c</i>",
       WriteMode::tags, true},
      {"code with backtick", Styled("a`b", {Mark(Kind::code, 0, 3)}), "<code>a`b</code>", WriteMode::tags, true},
      {"code keeps stars", Styled("a*b", {Mark(Kind::code, 0, 3)}), "`a*b`", WriteMode::plain, true},
      {"strike and highlight", Styled("s h", {Mark(Kind::strike, 0, 1), highlight(2, 3)}),
       "~~s~~ ==h==", WriteMode::plain, true},
      {"highlight colour", Styled("x", {highlight(0, 1, 0xFFFF0000)}), "<mark style=\"background:#FF0000\">x</mark>",
       WriteMode::plain, true},
      {"stars need escapes", Styled("*a*", {}), "\\*a\\*", WriteMode::escaped, true},
      {"link", Styled("site", {link(0, 4, "target")}), "[site](target)", WriteMode::plain, true},
      {"link target with paren", Styled("site", {link(0, 4, "a)b")}), "[site](a\\)b)", WriteMode::plain, true},
      {"link target with parens", Styled("Foo", {link(0, 3, "https://en.wikipedia.org/wiki/Foo_(bar)")}),
       "[Foo](https://en.wikipedia.org/wiki/Foo_(bar\\))", WriteMode::plain, true},
      {"link target with backslashes", Styled("s", {link(0, 1, "\\\\srv\\share")}), "[s](\\\\\\srv\\share)",
       WriteMode::plain, true},
      {"link target ending in backslash", Styled("s", {link(0, 1, "a\\")}), "[s](a\\\\)", WriteMode::plain, true},
      {"link target with backslash before paren", Styled("s", {link(0, 1, "a\\)")}), "[s](a\\\\\\))", WriteMode::plain,
       true},
      {"translucent colour", Styled("x", {colour(0, 1, 0x80FF0000)}), "<span style=\"color:#FF0000\">x</span>",
       WriteMode::tags, false},
      {"list prefix never styled", Styled("1. first", {Mark(Kind::bold, 0, 8)}), "1. **first**", WriteMode::plain,
       true},
      {"bold over a line feed", Styled("ab\ncd", {Mark(Kind::bold, 0, 5)}), "**ab**\n**cd**", WriteMode::plain, true},
      {"formula", Styled("x " + F, {formula(2, "x^2")}), "x $x^2$", WriteMode::plain, true},
      {"formula with blank", Styled(F, {formula(0, " x")}), "$ x$", WriteMode::tags, false},
      {"backslash star", Styled("a\\*b", {}), "a\\\\\\*b", WriteMode::escaped, true},
      {"backslash letter", Styled("a\\b", {}), "a\\b", WriteMode::plain, true},
      {"code keeps backslash", Styled("a\\*b", {Mark(Kind::code, 0, 4)}), "`a\\\\*b`", WriteMode::escaped, true},
      {"code ending in backslash", Styled("a\\ b", {Mark(Kind::code, 0, 2)}), "`a\\\\` b", WriteMode::escaped, true},
      {"fence keeps backslash", Styled("```\n\\*\n```", {}), "```\n\\\\*\n```", WriteMode::escaped, true},
      {"fence marks not stored", Styled("```\nab\n```", {Mark(Kind::bold, 4, 6)}), "```\nab\n```", WriteMode::plain,
       true},
      {"fence keeps dashes", Styled("```\n" + bullet + " x\n```", {}), "```\n" + bullet + " x\n```", WriteMode::plain,
       true},
      {"empty lines", Styled("a\n\nb\n", {}), "a\n\nb\n", WriteMode::plain, true},
  };
  for (const Case& c : cases) {
    const detail::Chosen chosen = detail::chooseMarkdown(c.styled);
    EXPECT_EQ(chosen.markdown, c.markdown) << c.name;
    EXPECT_EQ(chosen.mode, c.mode) << c.name;
    EXPECT_EQ(chosen.readsBack, c.readsBack) << c.name;
    // The public function has to return the same string as the chosen candidate, so the mode
    // checks above also hold for what callers get.
    EXPECT_EQ(toMarkdown(c.styled), c.markdown) << c.name;
    if (c.readsBack) {
      // Compares the text alone, because marks may legitimately come back trimmed: bold 0 to 5
      // over "bold " returns as 0 to 4 although readsBack is true.
      EXPECT_EQ(parseMarkdown(c.markdown).text(), c.styled.text()) << c.name;
    }
  }
}

TEST(Markdown, FallbacksReadBackSoundly) {
  // Colours are stored opaque.
  EXPECT_EQ(parseMarkdown(toMarkdown(Styled("x", {colour(0, 1, 0x80FF0000)}))),
            Styled("x", {colour(0, 1, 0xFFFF0000)}));
  // A formula that cannot be stored comes back as its text with the dollars.
  EXPECT_EQ(parseMarkdown(toMarkdown(Styled(F, {formula(0, " x")}))), Styled("$ x$", {}));
  // Deep levels stay headings, without an endless prefix.
  EXPECT_EQ(toMarkdown(Styled("x", {heading(0, 1, 1000000000)})), "###### x");
  // One to six hashes make a heading and levels past 3 are read as 3, so the huge level comes back
  // as 3. A seventh hash would turn the line into ordinary text, which is why the writer has to
  // stop at six.
  EXPECT_EQ(parseMarkdown("###### x"), Styled("x", {heading(0, 1, 3)}));
}

TEST(Markdown, WriterModesDifferOnlyInDelimitersAndEscapes) {
  // The marks are given out of text order on purpose of coverage: bold at 4 comes before code at
  // 0, and the output must still follow the text.
  const Styled s("*x* y", {Mark(Kind::bold, 4, 5), Mark(Kind::code, 0, 1)});
  EXPECT_EQ(detail::write(s, WriteMode::plain).markdown, "`*`x* **y**");
  // The star inside the code span gets no backslash, while the one after "x" does. Escaping is
  // decided by place, not by character alone.
  EXPECT_EQ(detail::write(s, WriteMode::escaped).markdown, "`*`x\\* **y**");
  // Tags mode keeps the escapes and changes the delimiters on top of them, so a literal star stays
  // protected there too.
  EXPECT_EQ(detail::write(s, WriteMode::tags).markdown, "<code>*</code>x\\* <b>y</b>");
  // Marks inside code are not written and not reported.
  const Styled inCode("abc", {Mark(Kind::code, 0, 3), Mark(Kind::bold, 1, 2)});
  const detail::Written w = detail::write(inCode, WriteMode::plain);
  EXPECT_EQ(w.markdown, "`abc`");
  // The reported marks have to match what the string really holds. If the bold from 1 to 2 were
  // still listed, a comparison with the parsed "`abc`" would find a difference that no mode could
  // remove.
  EXPECT_EQ(w.marks, QList<Mark>{Mark(Kind::code, 0, 3)});
}

// The rows in the table must convert in both directions without change. That includes a bullet
// with nothing after its blank, indentation made of tabs and spaces, and dashes inside a fence,
// which stay dashes while the same line after the fence is converted.
TEST(Markdown, BulletConversions) {
  struct Case {
    QString file;
    QString editor;
  } both[] = {
      {"- a", bullet + " a"},
      {"\t  - a", "\t  " + bullet + " a"},
      {"- [ ] a", openTask + " a"},
      {"- [x] a", doneTask + " a"},
      {"- [ ] ", openTask + " "},
      {"plain\n- b", "plain\n" + bullet + " b"},
      {"```\n- a\n```\n- b", "```\n- a\n```\n" + bullet + " b"},
      {"-a", "-a"},
  };
  for (const Case& c : both) {
    EXPECT_EQ(bulletsForEditor(c.file), c.editor) << c.file.toStdString();
    EXPECT_EQ(bulletsForFile(c.editor), c.file) << c.file.toStdString();
  }
  // Checked one way only, since several stored forms share one editor form: "+", "*" and a bullet
  // character before a task box are all accepted, but the way back writes "-", so "+ a" would
  // return as "- a".
  EXPECT_EQ(bulletsForEditor("+ a\n* [X] b\n" + bullet + " [x] c"),
            bullet + " a\n" + doneTask + " b\n" + doneTask + " c");
  // A box holding anything but a blank or an x is not a task, so just the dash is replaced and
  // "[y]" stays as text.
  EXPECT_EQ(bulletsForEditor("- [y] a"), bullet + " [y] a");
}

TEST(Markdown, EscapeHelpers) {
  // An escaped punctuation character moves to U+E000 plus its code, so later steps no longer see
  // it as markup: "*" is 0x2A and becomes U+E02A, the backslash 0x5C becomes U+E05C. A backslash
  // before a letter is no escape, so \a keeps both characters.
  EXPECT_EQ(detail::hideEscapes("\\*\\a\\\\"), QString(QChar(0xE02A)) + "\\a" + QChar(0xE05C));
  // The mapped range ends at U+E07F. U+E080 lies just past it and must come through untouched, or
  // private-use characters in a note would be changed.
  EXPECT_EQ(detail::showEscapes(QString(QChar(0xE02A)) + QChar(0xE07F) + QChar(0xE080)),
            QString("*") + QChar(0x7F) + QChar(0xE080));
  // Formulas need the backslash back instead of the bare character, since \$ means something else
  // to LaTeX than $ does. This is the counterpart of showEscapes for LaTeX source.
  EXPECT_EQ(detail::keepEscapes(QString(QChar(0xE024)) + "x"), "\\$x");
  EXPECT_EQ(detail::hexColour(0x80a0b1c2), "#A0B1C2");
  // Leading zeros must be kept: without padding 0x0F would give "#F" in place of six digits.
  EXPECT_EQ(detail::hexColour(0xFF00000F), "#00000F");
}

// Marks that overlap in ways tags cannot nest are stored in a form that reads
// back: code is cut where a mark starts or ends inside it, same-kind colours
// are stored as the colour that shows over each piece, and a formula before a
// digit gets "\?" after its closing "$".
TEST(Markdown, OverlapsAndFormulasBeforeDigitsReadBack) {
  const std::uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
  struct Case {
    const char* name;
    // Where marks of the same kind overlap, the later one shows. Red over 0 to 5 with blue over 1
    // to 3 is stored as red "a", blue "bc" and red "de", so three marks come back for two.
    Styled styled;
    // "$x$5" would be read as plain text, so the writer puts \? between the formula and the digit,
    // and the reader drops it again. Digits outside ASCII count as well. A real "\?5" after a
    // formula has its backslash doubled, which keeps it from being mistaken for that separator.
    QString markdown;
    Styled back;  // what shows, as marks that do not overlap
  } cases[] = {
      {"strike over part of code", Styled("ord", {Mark(Kind::code, 0, 2), Mark(Kind::strike, 1, 3)}), "`o`~~`r`d~~",
       Styled("ord", {Mark(Kind::code, 0, 2), Mark(Kind::strike, 1, 3)})},
      {"bold from inside code", Styled("abcd", {Mark(Kind::bold, 0, 2), Mark(Kind::code, 1, 4)}), "**a`b`**`cd`",
       Styled("abcd", {Mark(Kind::bold, 0, 2), Mark(Kind::code, 1, 4)})},
      {"highlight inside another", Styled("abcde", {highlight(0, 5, red), highlight(1, 3, blue)}),
       "<mark style=\"background:#FF0000\">a</mark><mark style=\"background:#0000FF\">bc</mark>"
       "<mark style=\"background:#FF0000\">de</mark>",
       Styled("abcde", {highlight(0, 1, red), highlight(1, 3, blue), highlight(3, 5, red)})},
      {"colours crossing", Styled("abcde", {colour(0, 3, red), colour(2, 5, blue)}),
       "<span style=\"color:#FF0000\">ab</span><span style=\"color:#0000FF\">cde</span>",
       Styled("abcde", {colour(0, 2, red), colour(2, 5, blue)})},
      {"default highlight around a colour", Styled("abc", {highlight(0, 3), highlight(1, 2, blue)}),
       "==a==<mark style=\"background:#0000FF\">b</mark>==c==",
       Styled("abc", {highlight(0, 1), highlight(1, 2, blue), highlight(2, 3)})},
      {"formula before a digit", Styled(F + "5", {formula(0, "x^2")}), "$x^2$\\?5",
       Styled(F + "5", {formula(0, "x^2")})},
      {"formula before another digit", Styled(F + "٣", {formula(0, "x")}), "$x$\\?٣",
       Styled(F + "٣", {formula(0, "x")})},
      {"formula before a digit in bold", Styled(F + "5", {formula(0, "x"), Mark(Kind::bold, 0, 2)}), "**$x$\\?5**",
       Styled(F + "5", {Mark(Kind::bold, 0, 2), formula(0, "x")})},
      {"formula before text", Styled(F + "?5", {formula(0, "x")}), "$x$?5", Styled(F + "?5", {formula(0, "x")})},
      {"formula before a backslash", Styled(F + "\\?5", {formula(0, "x")}), "$x$\\\\?5",
       Styled(F + "\\?5", {formula(0, "x")})},
  };
  for (const Case& c : cases) {
    const detail::Chosen chosen = detail::chooseMarkdown(c.styled);
    EXPECT_EQ(chosen.markdown, c.markdown) << c.name;
    EXPECT_TRUE(chosen.readsBack) << c.name;
    // Compares marks as well as text. Code cut into pieces has to be joined again: `o` and `r` are
    // stored apart but come back as one code mark from 0 to 2.
    EXPECT_EQ(parseMarkdown(chosen.markdown), c.back) << c.name;
  }
}

// What earlier writers stored reads as it did: "$" before a digit is no
// formula, and an escaped "?" after a formula is a "?" unless a digit follows
// (which no earlier writer stored: it never escaped "?").
TEST(Markdown, EarlierFormsAroundFormulasReadAsBefore) {
  EXPECT_EQ(parseMarkdown("$x^2$5"), Styled("$x^2$5", {}));
  EXPECT_EQ(parseMarkdown("costs $5 and $10"), Styled("costs $5 and $10", {}));
  // Before a letter the \? is an ordinary escape, so the question mark stays in the text.
  EXPECT_EQ(parseMarkdown("$x$\\?a"), Styled(F + "?a", {formula(0, "x")}));
  EXPECT_EQ(parseMarkdown("$x$?5"), Styled(F + "?5", {formula(0, "x")}));
  // The escape stands before the closing dollar here, not after it, so it separates nothing. The
  // digit still prevents a formula and the question mark is kept.
  EXPECT_EQ(parseMarkdown("$x\\?$5"), Styled("$x?$5", {}));
  // The opening dollar is escaped, so no formula ends before \? and the question mark must survive
  // even though a digit follows.
  EXPECT_EQ(parseMarkdown("\\$x$\\?5"), Styled("$x$?5", {}));
}
