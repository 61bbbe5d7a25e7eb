/*
 * Checks how text boxes are measured, hit-tested and changed. A box's text is laid out as Markdown
 * at a width that is fixed or follows from its position, and the rectangle adds 4 on each side,
 * which is the 8 in the sums below. The changing functions return a new box. The last two tests
 * check that layouts are reused for the same input but not for edited text.
 */
#include "app/model/text_box_geometry.h"

#include <gtest/gtest.h>

#include "tests/model/styled_printing.h"

namespace plumwick {
namespace {

// The program's look: the kit's primary colour as accent, the "sheet" flag on.
class TextBoxGeometry : public ::testing::Test {
 protected:
  const textBox::Look look{MdTheme(0xFF4F7CF7), true};
};

// At the default size and line height a line is 17 * 1.55 = 26.35 high, the figure the height
// checks use.
TextBox box(QString text = "", double x = 100, double size = 17, double lineHeight = 1.55,
            std::optional<double> fixed = std::nullopt, bool wide = false) {
  return TextBox(QPointF(x, 50), std::move(text), lineHeight, size, "b1", fixed, wide);
}

TEST_F(TextBoxGeometry, AutomaticWidth) {
  struct Case {
    double x;
    bool wide;
    bool sheet;
    double width;
  };
  // With both flags off the room ends at 712, since x 300 leaves 412; at 100 the room of 612 is
  // held to 600, and at 700 the 12 left is raised to 48. The wide flag moves that edge to 700 +
  // 492 = 1192, the sheet flag to 26900 + 162 = 27062.
  const Case cases[] = {
      {100, false, false, 600}, {300, false, false, 412}, {700, false, false, 48},   {700, true, false, 492},
      {100, false, true, 600},  {100, true, true, 600},   {26900, false, true, 162},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(textBox::autoWidthAt(QPointF(c.x, 0), c.wide, c.sheet), c.width) << c.x << " " << c.wide;
}

TEST_F(TextBoxGeometry, StyleIsNunitoAtTheBoxLook) {
  const TextStyle s = textBox::style(box("", 100, 22, 1.3));
  EXPECT_EQ(s.families, QStringList{"Nunito"});
  EXPECT_EQ(s.size, 22);
  EXPECT_EQ(s.height, 1.3);
  EXPECT_EQ(s.weight, 400);
  EXPECT_EQ(s.color, 0xFF111111u);
}

TEST_F(TextBoxGeometry, Rect) {
  // With no text the width is the padding alone, yet the height still has one line: 26.35 + 8 =
  // 34.35.
  const QRectF empty = box().rect(look);
  EXPECT_EQ(empty.topLeft(), QPointF(100, 50));
  EXPECT_DOUBLE_EQ(empty.width(), 8);
  EXPECT_NEAR(empty.height(), 26.35 + 8, 1e-9);

  // A fixed width holds whatever the text needs, so a short word and 400 unbroken letters both
  // give 250 + 8.
  EXPECT_DOUBLE_EQ(box("short", 100, 17, 1.55, 250).rect(look).width(), 258);
  EXPECT_DOUBLE_EQ(box(QString(400, 'w'), 100, 17, 1.55, 250).rect(look).width(), 258);

  // Automatic width: the widest line, at most the layout width.
  const QRectF one = box("Hello").rect(look);
  EXPECT_GT(one.width(), 8 + 20);
  EXPECT_LT(one.width(), 8 + 80);
  const QString many = QString("many words ").repeated(80);
  const TextBox wide = box(many, 300);
  ASSERT_DOUBLE_EQ(textBox::autoWidth(wide, look), 600);  // the "sheet" flag is on
  const QRectF wrapped = wide.rect(look);
  EXPECT_LE(wrapped.width(), 600 + 8);
  EXPECT_GT(wrapped.width(), 500);
  EXPECT_GT(wrapped.height(), 26.35 * 4);
  // Two lines of Markdown, one a heading.
  // Without the flag the box is as wide as the room to the page's right edge.
  EXPECT_DOUBLE_EQ(textBox::autoWidth(wide, textBox::Look(look.theme, false)), 412);
  EXPECT_LE(textBox::measureRect(wide, textBox::Look(look.theme, false)).width(), 412 + 8);
  EXPECT_NEAR(box("a\n# b").rect(look).height(), 26.35 + 17 * 1.7 * 1.55 + 8, 1e-9);
  // Measuring with no width uses 600.
  const double w = textBox::measure(many, textBox::style(box()), std::nullopt, look,
                                    [](const Paragraph& p) { return p.maxWidth(); });
  EXPECT_DOUBLE_EQ(w, 600);
}

TEST_F(TextBoxGeometry, IndexAt) {
  // The first line has 11 characters and its line feed sits at 11, so the second line runs from 12
  // to 23. Points beside the text give the nearer end of their line.
  const TextBox b = box("Hello world\nsecond line");
  EXPECT_EQ(textBox::indexAt(b, b.at() + QPointF(4, 4), look), 0);
  EXPECT_EQ(textBox::indexAt(b, b.at() + QPointF(1000, 10), look), 11);
  EXPECT_EQ(textBox::indexAt(b, b.at() + QPointF(1000, 40), look), 23);
  EXPECT_EQ(textBox::indexAt(b, b.at() + QPointF(-20, 40), look), 12);
}

TEST_F(TextBoxGeometry, Edited) {
  const TextBox b = box("old", 100, 22, 1.3, std::nullopt, true);
  const TextBox e = textBox::edited(b, QPointF(5, 6), "new", 120);
  EXPECT_EQ(e.id(), "b1");
  EXPECT_EQ(e.at(), QPointF(5, 6));
  EXPECT_EQ(e.text(), "new");
  EXPECT_EQ(e.fixedWidth(), 120);
  EXPECT_EQ(e.size(), 22);
  EXPECT_EQ(e.lineHeight(), 1.3);
  EXPECT_TRUE(e.wide());
  EXPECT_DOUBLE_EQ(e.rect(look).width(), 128);
}

TEST_F(TextBoxGeometry, StepSize) {
  struct Case {
    double size;
    int direction;
    double result;
  };
  // A step goes to the next size on a fixed scale, even from a size between two entries: 15 goes
  // up to 17 or down to 14. Direction 0 counts as down, and 60 and 2 land on the ends, 48 and 8.
  const Case cases[] = {{17, 1, 22}, {17, -1, 14}, {17, 0, 14},  {15, 1, 17}, {15, -1, 14},
                        {48, 1, 48}, {8, -1, 8},   {60, -1, 48}, {2, 1, 8}};
  for (const Case& c : cases) {
    const TextBox b = box("t", 100, c.size, 1.55, 200, true);
    const TextBox s = textBox::stepSize(b, c.direction);
    EXPECT_EQ(s.size(), c.result) << c.size << " " << c.direction;
    EXPECT_EQ(s.id(), b.id());
    EXPECT_EQ(s.fixedWidth(), b.fixedWidth());
    EXPECT_TRUE(s.wide());
  }
  // A bigger size measures anew.
  const TextBox b = box("Hello");
  const double before = b.rect(look).height();
  EXPECT_NEAR(textBox::stepSize(b, 1).rect(look).height(), 22 * 1.55 + 8, 1e-9);
  EXPECT_NEAR(before, 26.35 + 8, 1e-9);
}

TEST_F(TextBoxGeometry, StepHeight) {
  struct Case {
    double height;
    int delta;
    double result;
  };
  // Results stay within 1.0 and 2.5. They are compared exactly, so each has to be the very double
  // its literal denotes.
  const Case cases[] = {{1.55, 1, 1.7}, {1.55, -1, 1.4}, {2.5, 1, 2.5}, {1.0, -1, 1.0},
                        {2.45, 1, 2.5}, {1.3, 1, 1.4},   {1.3, -3, 1.0}};
  for (const Case& c : cases)
    EXPECT_EQ(textBox::stepHeight(box("t", 100, 17, c.height), c.delta).lineHeight(), c.result)
        << c.height << " " << c.delta;
}

TEST_F(TextBoxGeometry, LayoutsAreKeptPerTextStyleAndWidth) {
  const TextStyle s = textBox::style(17, 1.55);
  // The checks compare the returned pointers: the same one means the layout was kept, another that
  // the text was laid out again.
  const auto first = textBox::layout("**one** two", s, 300, look);
  EXPECT_EQ(textBox::layout("**one** two", s, 300, look), first);
  EXPECT_NE(textBox::layout("**one** two", s, 301, look), first);
  EXPECT_NE(textBox::layout("**one** two", textBox::style(22, 1.55), 300, look), first);
  const auto edited = textBox::layout("**one** twoo", s, 300, look);
  EXPECT_EQ(edited->paraSpec().text, "one twoo");
  // A look with another theme or a copy lays out anew.
  const textBox::Look red(MdTheme(0xFFFF0000), true);
  EXPECT_NE(textBox::layout("**one** two", s, 300, red), first);
  const textBox::Look copy = look;
  EXPECT_NE(textBox::layout("**one** two", s, 300, copy), first);
  // Only the last few are kept.
  for (int i = 0; i < textBox::LayoutMemo::capacity; ++i) textBox::layout(QString("text %1").arg(i), s, 300, look);
  // As many new texts as the memo holds have pushed the first layout out.
  EXPECT_NE(textBox::layout("**one** two", s, 300, look), first);
}

TEST_F(TextBoxGeometry, HitTestsOnAKeptLayoutFollowEdits) {
  TextBox b = box("alpha beta gamma delta");
  // Index 11 is the g of "gamma", after "alpha " and "beta "; the offset of 4 takes the point from
  // paragraph to box coordinates.
  const QPointF atGamma =
      b.at() + QPointF(4, 4) +
      textBox::layout(b.text(), textBox::style(b), textBox::layoutWidth(b, look), look)->caretRect({11}).center();
  EXPECT_EQ(textBox::indexAt(b, atGamma, look), 11);
  EXPECT_EQ(textBox::indexAt(b, atGamma, look), 11);
  b = textBox::edited(b, b.at(), "**alpha** beta gamma delta", std::nullopt);
  // The same point now falls into the word moved by the bold run's width.
  const auto fresh = Paragraph::layout(
      paragraphSpec(markdownSpans(b.text(), textBox::style(b), look.theme), textBox::style(b), look.formulas),
      textBox::layoutWidth(b, look));
  // fresh is laid out directly, past the kept layouts, so an index taken from a stale layout can
  // show up here.
  EXPECT_EQ(textBox::indexAt(b, atGamma, look), fresh->offsetAt(atGamma - b.at() - QPointF(4, 4)));
}

}  // namespace
}  // namespace plumwick
