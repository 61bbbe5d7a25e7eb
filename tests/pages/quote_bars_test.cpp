// Bars beside quoted lines, and the controllers the page records own.
#include "app/pages/quote_bars.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/editor/page_record.h"
#include "app/pages/page_texts.h"
#include "app/pages/text_field.h"

namespace plumwick {
namespace {

// Paints quote bars into an in-memory image and reads back the pixel rows they fill, then checks
// when a repaint is due and what a page's text holds when first made. The painting helper
// dereferences page.text, so a test calls textOf on the page before it. The clipboard here drops
// writes and answers each read at once with nothing.
class NoClipboard : public FormulaClipboard {
 public:
  void setText(const QString&) override {}
  void readText(std::function<void(std::optional<QString>)> done) override { done(std::nullopt); }
};

constexpr std::uint32_t accent = 0xFF2255DD;

// Paints the bars of the page's text with the field 20 units from the left;
// the rows (in field units) where the bar column holds the accent colour.
QList<int> barRows(Pg& page, bool withLayout) {
  ManualFrameClock clock;
  NoClipboard clipboard;
  TextField field(*page.text, clock, clipboard);
  TextStyle style;
  style.families = {"Nunito"};
  style.size = 17;
  style.height = 1.55;
  field.setStyle(style);
  field.setWidth(300);
  QImage image(340, 400, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the pixels are read. Only x is shifted, so image
    // rows equal field units, and column 6 lies 14 units left of the field.
    QPainter p(&image);
    p.translate(20, 0);
    QuoteBars(&page, accent).paint(p, withLayout ? field.layout().get() : nullptr);
  }
  QList<int> rows;
  // Rows are gathered top down, so first() and last() are the bar's upper and lower ends.
  for (int y = 0; y < image.height(); ++y)
    if (image.pixel(6, y) == QColor::fromRgba(accent).rgba()) rows.append(y);
  return rows;
}

TEST(QuoteBars, OneBarPerQuoteOfTwoOrMoreCharacters) {
  Pg page;
  PageText& text = textOf(page);
  // Mark ends are exclusive: 0 to 11 is "quoted line" without its newline, and 18 to 19 is the
  // lone "q".
  text.apply(Styled("quoted line\nplain\nq", {Mark(Kind::quote, 0, 11), Mark(Kind::quote, 18, 19)}),
             Selection::caret(0));
  const QList<int> rows = barRows(page, true);
  ASSERT_FALSE(rows.isEmpty());
  // The bar covers the first line only; the one-character quote has none.
  ManualFrameClock clock;
  NoClipboard clipboard;
  // Style and width must match those in barRows, or these line metrics would not describe the
  // painted rows.
  TextField field(text, clock, clipboard);
  TextStyle style;
  style.families = {"Nunito"};
  style.size = 17;
  style.height = 1.55;
  field.setStyle(style);
  field.setWidth(300);
  const LineMetrics first = field.layout()->lines()[0];
  EXPECT_LE(rows.last(), first.top + first.height + 1);
  EXPECT_GE(rows.first(), first.top - 1);

  // Without a layout no bar is painted, even though the quotes are still there.
  EXPECT_TRUE(barRows(page, false).isEmpty());
  text.apply(Styled("q", {Mark(Kind::quote, 0, 1)}), Selection::caret(0));
  EXPECT_TRUE(barRows(page, true).isEmpty());
}

TEST(QuoteBars, RepaintWhenPageOrColourDiffers) {
  Pg a, b;
  EXPECT_FALSE(QuoteBars(&a, accent).shouldRepaint(QuoteBars(&a, accent)));
  EXPECT_TRUE(QuoteBars(&a, accent).shouldRepaint(QuoteBars(&b, accent)));
  EXPECT_TRUE(QuoteBars(&a, accent).shouldRepaint(QuoteBars(&a, 0xFF000000)));
}

TEST(PageTexts, MadeOnFirstUseWithFocusAndBlank) {
  Pg page;
  PageText& text = textOf(page);
  // Comparing addresses shows that a second call returns the same object.
  EXPECT_EQ(&textOf(page), &text);
  EXPECT_EQ(text.focusNode(), page.focus.get());
  EXPECT_EQ(text.blockAir(), Pg::blockAir);
  EXPECT_EQ(text.version(), 0);
  EXPECT_FALSE(text.focused());
  EXPECT_EQ(text.formulaAt(), -1);
  EXPECT_DOUBLE_EQ(text.formulaSize(), 17 * 1.12);
}

}  // namespace
}  // namespace plumwick
