// Formulas in a paragraph of page text: the paragraph engine reserves the
// formula look's sizes and the look paints each formula into its place. The
// pictures are written to screenshots/ beside the test program for review.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include "app/formula/formula_elements.h"
#include "app/model/formatting.h"
#include "app/model/paragraph.h"
#include "app/model/styled_display.h"

using namespace plumwick;

namespace {

// The test asserts ten placeholders, so a formula added or removed here changes that count as
// well.
const char* const kTen[] = {
    "\\frac{a+b}{2}",
    "x_{1}^{2}",
    "\\sqrt[3]{x^{2}+1}",
    "\\left(\\frac{1}{2}\\right)",
    "\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}",
    "\\sum_{i=1}^{n}i",
    "\\ce{2H2 + O2 -> 2H2O}",
    "\\xrightarrow{\\text{heat}}",
    "\\vec{v}=\\binom{n}{k}",
    "\\left\\{\\begin{cases}x&x>0\\\\-x&x\\le 0\\end{cases}\\right.",
};

Styled paragraph() {
  QString text = "Some formulas in page text: ";
  QList<Mark> marks;
  int i = 0;
  for (const char* f : kTen) {
    // The mark is made before its character is appended, so the current length is the offset it
    // will stand at. The opening text has 28 characters, so the first mark covers 28 to 29.
    marks.append(Mark(Kind::formula, int(text.size()), int(text.size()) + 1, QString::fromLatin1(f)));
    text += QChar(0xFFFC);
    // Counting starts at one, so the longer filler follows the third, sixth and ninth formula.
    text += ++i % 3 == 0 ? ", and then some words. " : " and ";
  }
  text += "the end.";
  return Styled(text, normalize(text, marks));
}

TextStyle base() {
  TextStyle s;
  s.size = 17;
  s.height = 1.55;
  s.color = 0xFF111111;
  return s;
}

}  // namespace

TEST(FormulaParagraph, TenFormulasSitOnTheBaselineAtScaleOneAndThree) {
  const FormulaLook look = formulaLook();
  const QList<Span> spans = styledSpans(paragraph(), base(), MdTheme(0xFF4F7CF7));
  const ParagraphSpec input = paragraphSpec(spans, base(), look);
  ASSERT_EQ(input.placeholders.size(), 10);
  for (int k = 0; k < input.placeholders.size(); ++k) {
    // A placeholder's id is the index of its span, which is how the checks below find the formula
    // again.
    const Span& s = spans[input.placeholders[k].id];
    EXPECT_EQ(input.placeholders[k].box, InlineFormula::dimensions(s.formula->latex, s.formula->size));
  }
  const auto p = Paragraph::layout(input, 480);
  const QString shots = QCoreApplication::applicationDirPath() + "/screenshots";
  QDir().mkpath(shots);
  for (const int scale : {1, 3}) {
    QImage img(int(500 * scale), int((p->height() + 20) * scale), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(scale);
    img.fill(Qt::white);
    {
      // The block ends the painter before the image is saved and read.
      QPainter painter(&img);
      p->paint(painter, {10, 10}, {}, formulaPainter(spans, look));
    }
    img.save(QString("%1/formula_paragraph_x%2.png").arg(shots).arg(scale));
    // Every formula drew something inside its own rectangle, none of it red.
    for (const Placeholder& ph : input.placeholders) {
      const std::optional<QRectF> rect = p->placeholderRect(ph.id);
      ASSERT_TRUE(rect);
      EXPECT_NEAR(rect->width(), ph.box.width, 1e-6);
      EXPECT_NEAR(rect->height(), ph.box.height, 1e-6);
      // The rectangle is in paragraph units, but pixel() takes image pixels: add the margin of 10,
      // then multiply by the scale, so a left edge of 28 becomes 114 at scale 3. Rounding outward
      // keeps partly covered edge pixels, and the intersection keeps the loops inside the image.
      const QRect r = QRectF(rect->translated(10, 10).topLeft() * scale, rect->size() * scale)
                          .toAlignedRect()
                          .intersected(img.rect());
      int ink = 0, red = 0;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
          const QRgb px = img.pixel(x, y);
          if (qGray(px) < 128) ++ink;
          if (qRed(px) > 150 && qGreen(px) < 80) ++red;
        }
      // The floor grows with the area: more than 5 dark pixels at scale 1, more than 45 at scale
      // 3.
      EXPECT_GT(ink, 5 * scale * scale) << spans[ph.id].formula->latex.toStdString();
      EXPECT_EQ(red, 0) << spans[ph.id].formula->latex.toStdString();
    }
  }
}
