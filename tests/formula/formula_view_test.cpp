// The formula view: boxes, caret lines, pointer hits, Up and Down, the inline
// formula's size and painting, the editable field and the export picture.
#include "app/formula/formula_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "app/formula/formula_elements.h"
#include "app/formula/latex_reader.h"
#include "app/formula/math_paint.h"
#include "tests/formula/tree_helpers.h"

using namespace plumwick;

namespace {

// One em is 20 pixels here; boxes come in ems and are multiplied by this before they are compared
// with carets.
constexpr double kSize = 20;
constexpr double kEps = 1e-9;

// Compares just the upper four bits of red and blue, so close shades still count: a red of 0xC3
// matches 0xC0 to 0xCF. An empty pixel reads as colour zero, and without the alpha test it would
// count as near-black ink.
int inkPixels(const QImage& img, QRgb colour) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb px = img.pixel(x, y);
      if (qAlpha(px) > 0 && (qRed(px) & 0xF0) == (qRed(colour) & 0xF0) && (qBlue(px) & 0xF0) == (qBlue(colour) & 0xF0))
        ++n;
    }
  return n;
}

// Rounds up, so a fraction of a pixel at the edge keeps its place: 15.2 wide becomes 16. The ratio
// enlarges only the pixel count and is not set on the image, so a caller using it scales what it
// paints.
QImage blankImage(QSizeF size, double dpr = 1) {
  QImage img(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)),
             QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

}  // namespace

// At size 20 the field is 15 by 23 with its origin at (1.5, 16.5), and the caret runs from 0.5 to
// 21.5: 16 above the baseline and 5 below.
TEST(FormulaGeometry, EmptyFormulaHasTheSmallestFieldAndACaretAtTheStart) {
  const RowPtr tree = parseLatex(u"");
  const FormulaGeometry g(emitLatex(*tree, false), kSize);
  EXPECT_NEAR(g.size().width(), 0.6 * kSize + 3, kEps);
  EXPECT_NEAR(g.size().height(), kSize + 3, kEps);
  EXPECT_EQ(g.origin(), QPointF(1.5, 0.75 * kSize + 1.5));
  const QRectF caret = g.caretRect({tree.get(), 0});
  EXPECT_NEAR(caret.left(), 1.5, kEps);
  EXPECT_NEAR(caret.width(), 0, kEps);
  EXPECT_NEAR(caret.top(), g.origin().y() - 0.8 * kSize, kEps);
  EXPECT_NEAR(caret.bottom(), g.origin().y() + 0.25 * kSize, kEps);
}

// An empty row has no atom to stand beside, so its caret takes the middle of the placeholder box
// and reaches 0.05 em, here one pixel, past its top and bottom.
TEST(FormulaGeometry, EmptyRowInEditingFormCaretsInItsPlaceholder) {
  const RowPtr tree = test::row(test::frac(test::row(), test::row(test::sym(u"2"))));
  const FormulaGeometry g(emitLatex(*tree, true), kSize);
  MathRow* num = tree->at(0)->as<Frac>()->num.get();
  ASSERT_TRUE(g.rowBoxes().count(num));
  const QRectF box = g.rowBoxes().at(num);
  const QRectF caret = g.caretRect({num, 0});
  const QPointF o = g.origin();
  EXPECT_NEAR(caret.left(), o.x() + box.center().x() * kSize, 1e-6);
  EXPECT_NEAR(caret.top(), o.y() + (box.top() - 0.05) * kSize, 1e-6);
  EXPECT_NEAR(caret.bottom(), o.y() + (box.bottom() + 0.05) * kSize, 1e-6);
}

TEST(FormulaGeometry, CaretBandsFollowTheirNeighbours) {
  // x^{2}: a symbol, then its script.
  const RowPtr tree = test::row(test::sym(u"x"), test::sup(test::row(test::sym(u"2"))), test::sym(u"y"));
  const FormulaGeometry g(emitLatex(*tree, true), kSize);
  const QPointF o = g.origin();
  const QRectF x = g.atomBoxes().at(tree->at(0)), script = g.atomBoxes().at(tree->at(1));
  // Index 1 lies between the symbol and its script, so the caret spans the bands of both. Y grows
  // downward from the baseline, which is why the higher top is the smaller number.
  const QRectF between = g.caretRect({tree.get(), 1});
  // The symbol's band: 0.8 em above its baseline to 0.25 below; the script's: its box.
  EXPECT_NEAR(between.top(), o.y() + std::min(-0.8, script.top()) * kSize, 1e-6);
  EXPECT_NEAR(between.bottom(), o.y() + std::max(0.25, script.bottom()) * kSize, 1e-6);
  // Across, a caret takes the left edge of the atom after it; at index 3 no atom follows, and the
  // right edge of the last one serves instead.
  EXPECT_NEAR(between.left(), o.x() + script.left() * kSize, 1e-6);
  EXPECT_NEAR(g.caretRect({tree.get(), 0}).left(), o.x() + x.left() * kSize, 1e-6);
  EXPECT_NEAR(g.caretRect({tree.get(), 3}).left(), o.x() + g.atomBoxes().at(tree->at(2)).right() * kSize, 1e-6);
  // Inside the exponent the caret is as short as the exponent's glyphs.
  MathRow* exponent = tree->at(1)->as<Script>()->sup();
  // A caret beside a full-size symbol is at least 1.05 em or 21 pixels tall; this one has to stay
  // under 16.
  EXPECT_LT(g.caretRect({exponent, 1}).height(), kSize * 0.8);
}

TEST(FormulaGeometry, SelectionCoversBoxesOrIsNone) {
  const RowPtr tree = test::row(test::sym(u"a"), test::sym(u"\\,"), test::sym(u"b"));
  const FormulaGeometry g(emitLatex(*tree, true), kSize);
  // Atoms 1 to 2 are only the thin space, which gives no rectangle. The wider range takes its
  // edges from a and b, each pushed out 0.04 em, or 0.8 pixels.
  EXPECT_FALSE(g.selectionRect(*tree, 1, 2));
  const std::optional<QRectF> all = g.selectionRect(*tree, 0, 3);
  ASSERT_TRUE(all);
  const QRectF a = g.atomBoxes().at(tree->at(0)), b = g.atomBoxes().at(tree->at(2));
  EXPECT_NEAR(all->left(), g.origin().x() + (a.left() - 0.04) * kSize, 1e-6);
  EXPECT_NEAR(all->right(), g.origin().x() + (b.right() + 0.04) * kSize, 1e-6);
}

TEST(FormulaGeometry, NearestPrefersSmallScriptsAndTheEarlierOnTies) {
  const RowPtr tree = test::row(test::sym(u"a"));
  const FormulaGeometry g(emitLatex(*tree, true), kSize);
  const std::vector<Caret> positions{{tree.get(), 0}, {tree.get(), 1}};
  // Midway both carets are equally far and the first in the list wins; half a pixel further right
  // the second is closer.
  const double mid = (g.caretRect(positions[0]).left() + g.caretRect(positions[1]).left()) / 2;
  EXPECT_EQ(g.nearest(positions, {mid, g.origin().y()}), positions[0]);
  EXPECT_EQ(g.nearest(positions, {mid + 0.5, g.origin().y()}), positions[1]);

  FormulaEditor editor(QStringLiteral("x^{2}"));
  const FormulaGeometry e(editor.display(), kSize);
  const Caret end = editor.positions().back();
  // A point above the exponent lands in it rather than at the row's end.
  MathRow* exponent = editor.root().at(1)->as<Script>()->sup();
  const QRectF inExp = e.caretRect({exponent, 1});
  const Caret hit = e.nearest(editor.positions(), {inExp.left() + 1, inExp.top() + 1});
  EXPECT_EQ(hit.row, exponent);
  EXPECT_NE(hit, end);
}

TEST(FormulaGeometry, VerticalMovesBetweenRowsOnly) {
  FormulaEditor single(QStringLiteral("abc"));
  const FormulaGeometry s(single.display(), kSize);
  for (const Caret& c : single.positions()) {
    // With a single row there is no other line to go to, so up (true) and down (false) both give
    // nothing.
    EXPECT_FALSE(s.vertical(single.positions(), c, true));
    EXPECT_FALSE(s.vertical(single.positions(), c, false));
  }
  FormulaEditor frac(QStringLiteral("\\frac{a}{b}"));
  const FormulaGeometry f(frac.display(), kSize);
  const Frac* fr = frac.root().at(0)->as<Frac>();
  const Caret inDen{fr->den.get(), 1};
  EXPECT_FALSE(f.vertical(frac.positions(), inDen, false));
  const std::optional<Caret> up = f.vertical(frac.positions(), inDen, true);
  ASSERT_TRUE(up);
  // Up may land in the numerator or in the row that holds the fraction, so the test asks only that
  // the caret leaves the denominator and that its middle lies above the old caret's top, with a
  // pixel of slack.
  EXPECT_NE(up->row, fr->den.get());
  EXPECT_LT(f.caretRect(*up).center().y(), f.caretRect(inDen).top() + 1);
  // From a numerator alone over its denominator, down reaches the denominator.
  FormulaEditor tall(QStringLiteral("\\frac{a}{b}"));
  const Frac* tf = tall.root().at(0)->as<Frac>();
  // Leaving the outer row out of the candidates forces the move to stay within the fraction.
  // Starting after a, it ends after b and not before it.
  const std::vector<Caret> rowsOnly{{tf->num.get(), 0}, {tf->num.get(), 1}, {tf->den.get(), 0}, {tf->den.get(), 1}};
  const FormulaGeometry t(tall.display(), kSize);
  const std::optional<Caret> down = t.vertical(rowsOnly, {tf->num.get(), 1}, false);
  ASSERT_TRUE(down);
  EXPECT_EQ(*down, (Caret{tf->den.get(), 1}));
}

TEST(InlineFormula, DimensionsEqualTheDrawnElement) {
  for (const QString latex : {"", "x", "\\frac{a}{b}", "\\sqrt[3]{x^{2}}", "\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}",
                              "\\frac{}{}", "\\ce{H2O}"}) {
    // Compared without tolerance: a paragraph reserves these dimensions before anything is
    // painted, so a difference would leave the drawing and its place out of step.
    const InlineBox box = InlineFormula::dimensions(latex, 19.04);
    const InlineFormula f{latex, 19.04, 0xFF000000, std::nullopt, nullptr};
    const std::unique_ptr<FormulaGeometry> g = f.geometry();
    EXPECT_EQ(box.width, g->size().width()) << latex.toStdString();
    EXPECT_EQ(box.height, g->size().height()) << latex.toStdString();
    EXPECT_EQ(box.baseline, g->origin().y()) << latex.toStdString();
    // The drawing stays inside the box.
    QImage big = blankImage(QSizeF(box.width + 40, box.height + 40));
    {
      QPainter p(&big);
      f.paint(p, QPointF(20, 20), false, 1);
    }
    for (int y = 0; y < big.height(); ++y)
      for (int x = 0; x < big.width(); ++x)
        if (qAlpha(big.pixel(x, y)) > 0) {
          EXPECT_TRUE(x >= 19 && x <= 21 + box.width && y >= 19 && y <= 21 + box.height)
              << latex.toStdString() << " ink at " << x << "," << y;
          x = big.width();
          y = big.height();
        }
  }
  // An empty formula shows its grey placeholder.
  const InlineFormula empty{"", 20, 0xFF000000, std::nullopt, nullptr};
  QImage img = blankImage(empty.geometry()->size());
  {
    QPainter p(&img);
    empty.paint(p, QPointF(0, 0), false, 1);
  }
  // The formula's own colour is black, so the grey counted here comes from the placeholder.
  EXPECT_GT(inkPixels(img, 0xFFC3CBD7), 10);
}

TEST(FormulaField, PaintsSelectionOrCaretAndPlacesTheCaretByPointer) {
  FormulaEditor editor(QStringLiteral("\\frac{ab}{c}"));
  FormulaField field{&editor, kSize, 0xFF000000};
  auto render = [&](bool showCaret) {
    const std::unique_ptr<FormulaGeometry> g = field.geometry();
    QImage img = blankImage(g->size());
    QPainter p(&img);
    field.paint(p, *g, showCaret, 1);
    return img;
  };
  EXPECT_GT(inkPixels(render(true), field.caretColor), 0);
  EXPECT_EQ(inkPixels(render(false), field.caretColor), 0);

  // A tap on the denominator puts the caret there; a drag back extends.
  const Frac* fr = editor.root().at(0)->as<Frac>();
  {
    const std::unique_ptr<FormulaGeometry> g = field.geometry();
    const QRectF den = g->caretRect({fr->den.get(), 1});
    field.pointer(den.center(), false);
  }
  EXPECT_EQ(editor.caret().row, fr->den.get());
  {
    const std::unique_ptr<FormulaGeometry> g = field.geometry();
    const QRectF num = g->caretRect({fr->num.get(), 0});
    field.pointer(num.center(), false);
    const QRectF numEnd = g->caretRect({fr->num.get(), 2});
    // True makes this a drag: the end at index 0 stays and the caret goes to index 2, which
    // selects both a and b.
    field.pointer(numEnd.center(), true);
  }
  EXPECT_TRUE(editor.hasSelection());
  const QImage selected = render(true);
  EXPECT_EQ(inkPixels(selected, field.caretColor | 0xFF000000), 0);  // no caret while selecting
  // Where only the selection tint lies over the transparent background, its alpha of 0x38 comes
  // through unchanged, so the tint can be counted by that value.
  int tinted = 0;
  for (int y = 0; y < selected.height(); ++y)
    for (int x = 0; x < selected.width(); ++x) tinted += qAlpha(selected.pixel(x, y)) == 0x38;
  EXPECT_GT(tinted, 10);
}

// A tap settles the waiting word before it finds its place: the word run
// "Area" becomes four letters, and a tap after them lands after them.
TEST(FormulaField, ATapSettlesTheWaitingWordFirst) {
  FormulaEditor editor;
  for (const char* k : {"A", "r", "e", "a"}) editor.type(k);
  FormulaField field{&editor, kSize, 0xFF000000};
  const QSizeF size = field.geometry()->size();
  // The point is worked out from the layout of the waiting word, which is one run in the row, yet
  // the caret has to end at index 4, counted in the letters that replace it.
  field.pointer(QPointF(size.width() + 5, size.height() / 2), false);
  EXPECT_EQ(editor.openPiece(), nullptr);
  EXPECT_EQ(editor.root().size(), 4);
  EXPECT_EQ(editor.index(), 4);
  // A tap between the r and the e puts the caret there.
  const std::unique_ptr<FormulaGeometry> g = field.geometry();
  field.pointer(g->caretRect({&editor.root(), 2}).center(), false);
  EXPECT_EQ(editor.index(), 2);
}

TEST(FormulaField, CaretBlinksAt530Ms) {
  // Shown for 530 ms and hidden for the next 530; each boundary already belongs to the phase it
  // starts, so 530 is hidden and 1060 shown.
  EXPECT_TRUE(caretShownAfter(0));
  EXPECT_TRUE(caretShownAfter(529));
  EXPECT_FALSE(caretShownAfter(530));
  EXPECT_FALSE(caretShownAfter(1059));
  EXPECT_TRUE(caretShownAfter(1060));
}

TEST(FormulaLookTest, GivesTheRealSizesAndPaintsTheOpenFormulaAsAField) {
  FormulaEditor editor(QStringLiteral("x"));
  // The callback names position 3 as the open formula. Both renders below pass the same text and
  // size, so the span's position alone decides between the field with its caret and the plain
  // formula.
  const FormulaLook look = formulaLook([&] { return OpenFormula{3, &editor, true}; });
  EXPECT_EQ(look.box("\\frac{1}{2}", 19.04), InlineFormula::dimensions("\\frac{1}{2}", 19.04));
  const InlineBox box = look.box("x", kSize);
  auto render = [&](int position) {
    QImage img = blankImage(QSizeF(box.width, box.height));
    QPainter p(&img);
    look.paint(p, QRectF(0, 0, box.width, box.height), FormulaSpan{"x", kSize, 0xFF000000, std::nullopt, position});
    return img;
  };
  EXPECT_GT(inkPixels(render(3), 0xFF4F7CF7), 0);
  EXPECT_EQ(inkPixels(render(0), 0xFF4F7CF7), 0);
}

TEST(FormulaPng, EmptyFormulaIsBlankAndOfTheSmallestSize) {
  const FormulaPicture pic = formulaPng("", kSize, 0xFF000000).result();
  // The size is in layout units, 15 by 23, while the PNG holds four pixels for each, 60 by 92.
  // Unlike the inline formula, the export draws no placeholder for empty text.
  EXPECT_EQ(pic.size, QSizeF(0.6 * kSize + 3, kSize + 3));
  const QImage img = QImage::fromData(pic.png, "PNG");
  EXPECT_EQ(img.size(), QSize(int(std::ceil((0.6 * kSize + 3) * 4)), int(std::ceil((kSize + 3) * 4))));
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ASSERT_EQ(qAlpha(img.pixel(x, y)), 0);
}

TEST(FormulaPng, PictureEqualsPaintingAtFourTimesTheSize) {
  const QString latex = "\\sqrt{\\frac{a^{2}}{b}}+\\ce{H2O}";
  const FormulaPicture pic = formulaPng(latex, 17, 0xFF203040).result();
  // Images of different pixel formats do not compare equal, and a loaded PNG brings its own
  // format, so it is converted to the one blankImage uses.
  const QImage img = QImage::fromData(pic.png, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const std::unique_ptr<FormulaGeometry> g = FormulaGeometry::ofLatex(latex, 17, false);
  EXPECT_EQ(pic.size, g->size());
  QImage direct = blankImage(g->size(), 4);
  {
    QPainter p(&direct);
    paintMath(p, g->layout(), g->origin() * 4, 17 * 4, 0xFF203040, 1);
  }
  ASSERT_EQ(img.size(), direct.size());
  // Two blank pictures would be equal too, so enough ink is required first.
  EXPECT_GT(inkPixels(img, 0xFF203040), 100);
  EXPECT_EQ(img, direct);
}

TEST(FormulaGeometry, CaretInAnOpenLabelStandsInItsSquareThenAtItsEnd) {
  FormulaEditor editor;
  for (const QChar c : QStringLiteral("a->[")) editor.type(QString(c));
  const Piece* label = editor.openPiece();
  ASSERT_NE(label, nullptr);
  ASSERT_EQ(label->pieceKind, PieceKind::label);
  {
    const FormulaGeometry g(editor.display(), kSize);
    ASSERT_TRUE(g.pieceBoxes().count(label));
    const QRectF box = g.pieceBoxes().at(label);
    // Passing the open run makes the caret follow that run's box: the middle while it is empty,
    // the right edge once it has text.
    const QRectF caret = g.caretRect(editor.caret(), label);
    EXPECT_NEAR(caret.left(), g.origin().x() + box.center().x() * kSize, 1e-6);
    EXPECT_NEAR(caret.top(), g.origin().y() + (box.top() - 0.05) * kSize, 1e-6);
  }
  editor.type(QStringLiteral("h"));
  // The run has to be the same object after the letter, since the lookup in the new layout still
  // uses the old pointer.
  ASSERT_EQ(editor.openPiece(), label);
  const FormulaGeometry g(editor.display(), kSize);
  const QRectF box = g.pieceBoxes().at(label);
  EXPECT_NEAR(g.caretRect(editor.caret(), label).left(), g.origin().x() + box.right() * kSize, 1e-6);
}
