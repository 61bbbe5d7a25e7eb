/*
 * Checks how Markdown becomes runs of styled text and, from there, a paragraph that can be laid
 * out and painted. Most tests parse a text or build a Styled by hand, pass it to styledSpans with
 * a base style and the theme, and look up the run at a character offset. Where the joined runs are
 * compared with the styled text, they must match, since offsets into one are used on the other.
 * SpanOptions adds block air, selection, preview and a formula builder. Formulas travel as
 * placeholder characters, get their room from a FormulaLook and are drawn through its callback.
 */
#include "app/model/styled_display.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/model/markdown.h"
#include "tests/model/styled_printing.h"

namespace plumwick {
namespace {

const MdTheme theme(0xFF4F7CF7);

TextStyle base(double size = 17) {
  TextStyle s;
  s.families = {"Nunito"};
  s.size = size;
  s.height = 1.55;
  s.color = 0xFF111111;
  return s;
}

QString joined(const QList<Span>& spans) {
  QString out;
  for (const Span& s : spans) out += s.text;
  return out;
}

// The span that holds the character at offset.
const Span& at(const QList<Span>& spans, int offset) {
  int pos = 0;
  for (const Span& s : spans) {
    // pos is where the current span starts. Empty spans are passed over, as no offset falls inside
    // them.
    if (offset < pos + s.text.size()) return s;
    pos += int(s.text.size());
  }
  // Static because a reference to it is returned. The failure is recorded and the test can carry
  // on.
  static const Span none;
  ADD_FAILURE() << "no span at " << offset;
  return none;
}

QList<Span> spansOf(const QString& markdown, double blockAir = 0, double size = 17) {
  return markdownSpans(markdown, base(size), theme, blockAir);
}

TEST(StyledDisplay, OnlyTheAccentOfTheThemeVaries) {
  const MdTheme other(0xFF00AA00);
  EXPECT_EQ(other.accent, 0xFF00AA00u);
  EXPECT_EQ(other.muted, 0xFF9AA3AEu);
  EXPECT_EQ(other.quoteText, 0xFF6B7280u);
  EXPECT_EQ(other.codeBackground, 0xFFF3F5F7u);
}

TEST(StyledDisplay, LookOfMarksAndLines) {
  const Styled styled = parseMarkdown(
      "**b** *i* ~~s~~ `c` [l](https://x.org) see https://a.org/p. end\n"
      "### Small\n"
      "> quoted\n"
      "- item\n"
      "```\n"
      "code\n"
      "```");
  const QString& text = styled.text();
  const QList<Span> spans = styledSpans(styled, base(20), theme);
  EXPECT_EQ(joined(spans), text);
  // Finds the first occurrence, so the needles below carry a following blank or line break to hit
  // the intended letter and not one inside a word.
  auto find = [&](const QString& needle) { return int(text.indexOf(needle)); };
  EXPECT_EQ(at(spans, find("b ")).style.weight, 800);
  EXPECT_TRUE(at(spans, find("i ")).style.italic);
  EXPECT_TRUE(at(spans, find("s ")).style.strike);
  const TextStyle code = at(spans, find("c ")).style;
  EXPECT_EQ(code.families.first(), "Consolas");
  EXPECT_EQ(code.background, 0xFFF3F5F7u);
  const TextStyle link = at(spans, find("l ")).style;
  EXPECT_EQ(link.color, theme.accent);
  EXPECT_TRUE(link.underline);
  EXPECT_EQ(link.decorationColor, theme.accent);
  // A bare address is underlined up to, not including, the full stop.
  const int address = find("https://a.org/p");
  EXPECT_TRUE(at(spans, address).style.underline);
  // The address has 15 characters, so offset 14 is its last letter and 15 the full stop.
  EXPECT_TRUE(at(spans, address + 14).style.underline);
  EXPECT_FALSE(at(spans, address + 15).style.underline);
  EXPECT_FALSE(at(spans, find("see")).style.underline);
  // A level-3 heading at base 20 is 24 in weight 800.
  const TextStyle heading = at(spans, find("Small")).style;
  EXPECT_DOUBLE_EQ(*heading.size, 24);
  EXPECT_EQ(heading.weight, 800);
  const TextStyle quote = at(spans, find("quoted")).style;
  EXPECT_EQ(quote.color, 0xFF6B7280u);
  EXPECT_TRUE(quote.italic);
  const TextStyle bullet = at(spans, find("\u2022")).style;
  EXPECT_EQ(bullet.color, theme.accent);
  EXPECT_EQ(bullet.weight, 800);
  EXPECT_EQ(at(spans, find("item")).style.weight, 400);
  // Fence lines stay at the base size in grey; the lines inside shrink.
  const TextStyle fence = at(spans, find("```")).style;
  EXPECT_DOUBLE_EQ(*fence.size, 20);
  EXPECT_EQ(fence.color, theme.muted);
  const TextStyle inside = at(spans, find("code\n")).style;
  // 20 × 0.92 is 18.4; the colour stays that of the base style.
  EXPECT_DOUBLE_EQ(*inside.size, 20 * 0.92);
  EXPECT_EQ(inside.families.first(), "Consolas");
  EXPECT_EQ(inside.color, 0xFF111111u);
  EXPECT_EQ(inside.background, 0xFFF3F5F7u);
}

TEST(StyledDisplay, UrlNeedsItsScheme) {
  // The second text holds a full https address, but a letter stands right before it, so it must
  // not count as a link.
  for (const QString& t : {QString("www.a.org"), QString("xhttps://a.org"), QString("ftp://a.org")}) {
    const QList<Span> spans = spansOf(t);
    for (const Span& s : spans) EXPECT_FALSE(s.style.underline) << t.toStdString();
  }
}

TEST(StyledDisplay, TaskGlyphs) {
  // Offsets: glyph 0, blank 1, "done" 2 to 5, line break 6, indentation 7 and 8, glyph 9, blank
  // 10, "open" from 11. The text is given without marks, so the look has to come from the glyphs
  // themselves.
  const QString text = "\uE186 done\n  \uE45E open";
  const QList<Span> spans = styledSpans(Styled(text, {}), base(), theme);
  EXPECT_EQ(joined(spans), text);
  const TextStyle done = at(spans, 0).style;
  EXPECT_EQ(done.families, QStringList{"PhosphorFill"});
  EXPECT_EQ(done.color, theme.accent);
  EXPECT_DOUBLE_EQ(*done.size, 17 * 1.25);
  // Height is a multiple of the font size. Dividing by the factor that enlarges the glyph keeps
  // the line at 17 × 1.55 = 26.35.
  EXPECT_DOUBLE_EQ(*done.height, 1.55 / 1.25);
  const TextStyle doneText = at(spans, 2).style;
  EXPECT_EQ(doneText.color, theme.muted);
  EXPECT_TRUE(doneText.strike);
  EXPECT_EQ(doneText.decorationColor, theme.muted);
  EXPECT_FALSE(at(spans, 1).style.strike);  // the blank after the glyph
  const TextStyle open = at(spans, 9).style;
  EXPECT_EQ(open.families, QStringList{"PhosphorRegular"});
  EXPECT_EQ(open.color, 0xFF6B7280u);
  EXPECT_EQ(at(spans, 7).style, base());   // indentation
  EXPECT_EQ(at(spans, 12).style, base());  // open task text keeps the base look
  // With no line height the glyph takes 1.2 / 1.25.
  TextStyle noHeight = base();
  noHeight.height.reset();
  EXPECT_DOUBLE_EQ(*at(styledSpans(Styled(text, {}), noHeight, theme), 0).style.height, 1.2 / 1.25);
}

TEST(StyledDisplay, BlockAir) {
  struct Case {
    const char* markdown;
    int line;  // whose first character is checked
    double air;
    double height;  // expected line height multiple of that character
  };
  // Air is given in units but height is a multiple of the character's own size, so 16 becomes 16 /
  // 17, about 0.94. A level-1 heading is 1.7 times larger and needs just 16 / 28.9, about 0.55.
  const double raised = 1.55 + 16.0 / 17;
  // Air goes where a heading starts or a quote begins or ends. The first line, a heading after a
  // blank line and a quote line that follows another get none.
  const Case cases[] = {
      {"text\n# Head", 1, 16, 1.55 + 16.0 / (17 * 1.7)},
      {"# Head", 0, 16, 1.55},
      {"text\n\n# Head", 2, 16, 1.55},
      {"text\n> quote", 1, 16, raised},
      {"> quote\ntext", 1, 16, raised},
      {"> quote\n> more", 1, 16, 1.55},
      {"text\n# Head", 1, 0, 1.55},
      {"text\nmore", 1, 16, 1.55},
  };
  for (const Case& c : cases) {
    const Styled styled = parseMarkdown(c.markdown);
    SpanOptions options;
    options.blockAir = c.air;
    const QList<Span> spans = styledSpans(styled, base(), theme, options);
    EXPECT_EQ(joined(spans), styled.text()) << c.markdown;
    // Block air is carried by one character, so the check needs the offset at which the line
    // starts.
    const int start = linesOf(styled.text())[c.line].start;
    EXPECT_DOUBLE_EQ(*at(spans, start).style.height, c.height) << c.markdown;
    EXPECT_DOUBLE_EQ(*at(spans, start + 1).style.height, 1.55) << c.markdown;  // only the first grapheme
  }
  // With air, quotes keep the base colour and slant.
  SpanOptions airy;
  airy.blockAir = 16;
  const QList<Span> spans = styledSpans(parseMarkdown("> quote"), base(), theme, airy);
  EXPECT_FALSE(at(spans, 2).style.italic);
  EXPECT_EQ(at(spans, 2).style.color, 0xFF111111u);
}

TEST(StyledDisplay, SelectionAndPreview) {
  const Styled styled = parseMarkdown("- ab\n```\nxy\n```");
  SpanOptions options;
  // Reversed ends are put in order and the later one is exclusive: 7 and 1 select offsets 1 to 6,
  // so offset 7 below shows the code background again.
  options.selectionStart = 7;
  options.selectionEnd = 1;  // reversed still counts
  options.selectionColor = 0x400000FFu;
  // Covers offset 3 alone, inside the selection, to see which of the two colours wins.
  options.preview = Preview{3, 4, 0xFFFFFF00u};
  const QList<Span> spans = styledSpans(styled, base(), theme, options);
  EXPECT_EQ(joined(spans), styled.text());
  EXPECT_FALSE(at(spans, 0).style.background);            // before the selection
  EXPECT_EQ(at(spans, 1).style.background, 0x400000FFu);  // a list prefix, split
  EXPECT_EQ(at(spans, 3).style.background, 0x400000FFu);  // selection over preview
  EXPECT_EQ(at(spans, 6).style.background, 0x400000FFu);  // a fence line
  EXPECT_EQ(at(spans, 7).style.background, 0xFFF3F5F7u);
  // No colour, no background; a negative end is no selection.
  options.selectionColor.reset();
  // at() returns a reference into a temporary list here, which is good until the end of the
  // expression; do not keep it in a variable.
  EXPECT_EQ(at(styledSpans(styled, base(), theme, options), 2).style.background, std::nullopt);
  EXPECT_EQ(at(styledSpans(styled, base(), theme, options), 3).style.background, 0xFFFFFF00u);
  options.selectionColor = 0x400000FFu;
  options.selectionEnd = -1;
  EXPECT_EQ(at(styledSpans(styled, base(), theme, options), 2).style.background, std::nullopt);
}

TEST(StyledDisplay, LaterMarksWin) {
  const QString text = "abc";
  // Both marks cover the same letters and both set a background, so the result depends purely on
  // their order.
  const Styled styled(text, normalize(text, {Mark(Kind::code, 0, 3), Mark(Kind::highlight, 0, 3, 0xFFFF0000)}));
  EXPECT_EQ(at(styledSpans(styled, base(), theme), 1).style.background, 0xFFFF0000u);
}

TEST(StyledDisplay, Formulas) {
  // One U+FFFC character stands for the whole formula; its source is held by the mark over offsets
  // 2 to 3.
  const QString text = QString("a ") + QChar(0xFFFC) + ".";
  const Styled styled(text, {Mark(Kind::formula, 2, 3, QString("x^2"))});
  SpanOptions options;
  options.selectionStart = 0;
  options.selectionEnd = 4;
  options.selectionColor = 0x400000FFu;
  const QList<Span> spans = styledSpans(styled, base(), theme, options);
  const Span& f = at(spans, 2);
  ASSERT_TRUE(f.formula);
  EXPECT_EQ(f.text, QString(QChar(0xFFFC)));
  // The formula is drawn at 1.12 times the text size, 19.04 here. It takes the text colour and the
  // selection colour and remembers its offset.
  EXPECT_EQ(*f.formula, (FormulaSpan{"x^2", 17 * 1.12, 0xFF111111, 0x400000FFu, 2}));
  // Without size or colour in the style.
  const FormulaSpan bare = staticFormula("y", TextStyle{}, 0, std::nullopt);
  // 19.04 is 17 × 1.12, so a style without a size counts as 17.
  EXPECT_DOUBLE_EQ(bare.size, 19.04);
  EXPECT_EQ(bare.color, 0xFF171A1Fu);
  EXPECT_FALSE(bare.background);
  // A builder of the caller's own.
  options.formula = [](const QString& latex, const TextStyle&, int position, std::optional<std::uint32_t>) {
    return FormulaSpan{latex + "!", 30, 1, std::nullopt, position};
  };
  EXPECT_EQ(at(styledSpans(styled, base(), theme, options), 2).formula->latex, "x^2!");

  // The paraSpec places a placeholder of the formula's dimensions on its offset.
  const ParagraphSpec paraSpec = paragraphSpec(spans, base());
  // Fatal, because the lines below read the first placeholder.
  ASSERT_EQ(paraSpec.placeholders.size(), 1);
  EXPECT_EQ(paraSpec.placeholders[0].offset, 2);
  EXPECT_EQ(paraSpec.placeholders[0].box, FormulaLook().box("x^2", 17 * 1.12));
  // The boxes can also be had straight from the spans, and must agree with those in the
  // paragraph's own description.
  EXPECT_EQ(placeholdersOf(spans), QList<InlineBox>{paraSpec.placeholders[0].box});
  EXPECT_EQ(paraSpec.text, text);
}

TEST(StyledDisplay, FormulaLookIsTheCallers) {
  const FormulaLook code;
  const InlineBox stand = code.box("x^2", 19.04);
  EXPECT_GT(stand.width, 10);
  EXPECT_GT(stand.baseline, 0);
  EXPECT_GT(stand.height, stand.baseline);

  int painted = 0;
  FormulaLook look;
  // Width and baseline equal the size and height is twice that, so a mix-up between the three
  // would show.
  look.dimensions = [](const QString&, double size) { return InlineBox{size, 2 * size, size}; };
  look.painter = [&](QPainter&, const QRectF& r, const FormulaSpan& f) {
    EXPECT_EQ(f.latex, "x");
    EXPECT_NEAR(r.width(), 17 * 1.12, 1e-9);
    ++painted;
  };
  EXPECT_EQ(look.box("x", 10), (InlineBox{10, 20, 10}));
  const QList<Span> spans =
      styledSpans(Styled(QString(QChar(0xFFFC)), {Mark(Kind::formula, 0, 1, QString("x"))}), base(), theme);
  // The look passed here reserves the room; the one given to formulaPainter below does the
  // drawing. Both need the same look for the drawing to fit its box.
  const auto p = Paragraph::layout(paragraphSpec(spans, base(), look), 600);
  // The box is 38.08 high against 26.35 for a line of text, so the formula sets the height of the
  // line.
  EXPECT_NEAR(p->height(), 2 * 17 * 1.12, 1e-9);
  QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  p->paint(painter, {0, 0}, {}, formulaPainter(spans, look));
  EXPECT_EQ(painted, 1);
  // Without a look of its own a caller gets the stand-in, whatever others use.
  p->paint(painter, {0, 0}, {}, formulaPainter(spans));
  painter.end();
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(placeholdersOf(spans), QList<InlineBox>{code.box("x", 17 * 1.12)});
}

}  // namespace
}  // namespace plumwick
