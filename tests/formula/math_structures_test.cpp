// Radicals, stretched delimiters, arrows, grids and binomials.
#include <gtest/gtest.h>
#include <hb-ot.h>

#include "app/formula/math_layout.h"
#include "tests/formula/math_helpers.h"

using namespace plumwick;

namespace {

const MathFonts& fonts() {
  return MathFonts::shared();
}

// Reads a constant of the shared fonts' MATH table, in the same unit as the layout's bounds, so
// tests compare the two directly.
double em(hb_ot_math_constant_t which) {
  return fonts().math().constant(which);
}

// The items whose span is exactly [start, end).
std::vector<const DisplayItem*> itemsOf(const MathLayout& l, int start, int end) {
  // The pointers lead into l.items, so the layout must outlive the result and stay unchanged.
  // Items without a source range are skipped.
  std::vector<const DisplayItem*> out;
  for (const DisplayItem& it : l.items)
    if (it.range && it.range->start == start && it.range->end == end) out.push_back(&it);
  return out;
}

// An empty list gives a null rectangle, which is how a test can tell that nothing was drawn for a
// span.
QRectF unite(const std::vector<const DisplayItem*>& items) {
  QRectF r;
  for (const DisplayItem* it : items) r = r.isNull() ? it->bounds : r.united(it->bounds);
  return r;
}

// The items inside [start, end).
QRectF inkWithin(const MathLayout& l, int start, int end) {
  // Containment, not equality, gathers nested pieces: in \sqrt{\frac{a}{b}} the window [6, 17)
  // takes in the letters at 12 and 15, while an item whose span starts at 0 stays out.
  QRectF r;
  for (const DisplayItem& it : l.items)
    if (it.range && it.range->start >= start && it.range->end <= end) r = r.isNull() ? it.bounds : r.united(it.bounds);
  return r;
}

}  // namespace

TEST(MathStructures, DelimitersCoverTheirContentAroundTheAxis) {
  const double axis = em(HB_OT_MATH_CONSTANT_AXIS_HEIGHT);
  struct Case {
    QString latex;
    int leftEnd;  // the \left<delimiter> span is [0, leftEnd)
  };
  const Case cases[] = {
      {"\\left(\\frac{1}{2}\\right)", 6},
      {"\\left[\\frac{\\frac{a}{b}}{\\frac{c}{d}}\\right]", 6},
      {"\\left\\{x^{2^{2}}_{n_{k}}\\right\\}", 7},
      {"\\left|\\begin{matrix}a\\\\b\\\\c\\\\d\\\\e\\end{matrix}\\right|", 6},
  };
  for (const Case& c : cases) {
    const MathLayout l = layoutMath(c.latex, {}, fonts());
    const QRectF body = inkWithin(l, c.leftEnd, int(c.latex.size()) - 7);
    const QRectF left = unite(itemsOf(l, 0, c.leftEnd));
    ASSERT_FALSE(left.isNull()) << c.latex.toStdString();
    // y grows downward from the baseline, so the axis lies at y = -axis. delta is the body's
    // farther reach from it: with axis 0.25, top -1.35 and bottom 0.7, the reaches are 1.1 and
    // 0.95, so delta is 1.1.
    const double delta = std::max(-body.top() - axis, body.bottom() + axis);
    // A delimiter centred on the axis needs 2 * delta to cover the body, and may fall a little
    // short. For delta 1.1 the floor is max(1.982, 1.7) = 1.982; the 0.5 allowance takes over once
    // 2 * delta passes about 5.05.
    const double least = std::max(2 * delta * 0.901, 2 * delta - 0.5);
    EXPECT_GE(left.height(), least - 1e-6) << c.latex.toStdString();
    EXPECT_NEAR(-(left.top() + left.bottom()) / 2, axis, 0.02) << c.latex.toStdString();
    EXPECT_EQ(test::errorItems(l), 0) << c.latex.toStdString();
  }
}

TEST(MathStructures, SmallFractionTakesAVariantTallMatrixAnAssembly) {
  const OtFont& m = fonts().math();
  const MathLayout small = layoutMath(u"\\left(\\frac{1}{2}\\right)", {}, fonts());
  const auto paren = itemsOf(small, 0, 6);
  ASSERT_EQ(paren.size(), 1u);
  EXPECT_NE(paren[0]->gid, m.glyph(U'('));
  bool isVariant = false;
  // A font may list the base glyph among its own variants, so this search alone would not prove
  // that the parenthesis grew; the gid comparison before it does.
  for (const GlyphVariant& v : m.variants(m.glyph(U'('), true)) isVariant = isVariant || v.gid == paren[0]->gid;
  EXPECT_TRUE(isVariant);

  const QString tall = "\\begin{pmatrix}a\\\\b\\\\c\\\\d\\\\e\\\\f\\end{pmatrix}";
  const MathLayout big = layoutMath(tall, {}, fonts());
  // The left parenthesis carries the span of the whole \begin{pmatrix}, 15 characters, because the
  // source has no character of its own for it.
  const int firstCell = int(QStringLiteral("\\begin{pmatrix}").size());
  const auto parts = itemsOf(big, 0, firstCell);
  std::vector<quint32> assembly;
  for (const AssemblyPart& p : m.assembly(m.glyph(U'('), true)) assembly.push_back(p.gid);
  // Fewer than two parts would let the join check at the end pass without comparing anything.
  ASSERT_GE(parts.size(), 3u);
  for (const DisplayItem* p : parts) EXPECT_NE(std::find(assembly.begin(), assembly.end(), p->gid), assembly.end());
  // The parts join: no gap between one part's ink and the next.
  std::vector<QRectF> boxes;
  for (const DisplayItem* p : parts) boxes.push_back(p->bounds);
  // Sorted from top to bottom, so that neighbours in the list are neighbours on the page whatever
  // order the layout emitted them in.
  std::sort(boxes.begin(), boxes.end(), [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
  for (size_t i = 1; i < boxes.size(); ++i) EXPECT_LE(boxes[i].top(), boxes[i - 1].bottom() + 1e-6);
}

TEST(MathStructures, MatricesAndCasesAreCentredOnTheAxis) {
  const double axis = em(HB_OT_MATH_CONSTANT_AXIS_HEIGHT);
  for (const QString latex : {"\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}", "\\begin{matrix}1\\\\2\\\\3\\end{matrix}",
                              "\\begin{cases}x&y\\\\z\\end{cases}", "\\begin{bmatrix}\\frac{1}{2}\\end{bmatrix}"}) {
    const MathLayout l = layoutMath(latex, {}, fonts());
    // Height is measured up and depth down from the baseline, so the box's middle sits at half
    // their difference: height 1.1 and depth 0.6 give 0.25.
    EXPECT_NEAR((l.height - l.depth) / 2, axis, 1e-6) << latex.toStdString();
    EXPECT_EQ(test::errorItems(l), 0) << latex.toStdString();
  }
  // Columns: cells of one column share a centre, 1 em between columns.
  const QString latex = "\\begin{matrix}a&bbb\\\\ccc&d\\end{matrix}";
  const MathLayout l = layoutMath(latex, {}, fonts());
  // \begin{matrix} takes 14 characters, which puts a at 14, ccc at 21 to 24 and d at 25. Changing
  // the formula means recounting these offsets.
  const QRectF a = inkWithin(l, 14, 15), d = inkWithin(l, 25, 26);
  const QRectF ccc = inkWithin(l, 21, 24);
  // The narrow a shares a column with the wide ccc, so left or right alignment would separate
  // their centres. Ink is compared, hence the loose tolerance.
  EXPECT_NEAR(a.center().x(), ccc.center().x(), 0.05);
  EXPECT_GT(d.left(), ccc.right() + 0.9);
}

TEST(MathStructures, RadicalKeepsTheFontsGapAndPlacesTheDegree) {
  // Each tuple holds the formula and the offsets of its body: \sqrt{ is 6 characters long,
  // \sqrt[3]{ is 9.
  for (const auto& [latex, bodyStart, bodyEnd] :
       {std::tuple{"\\sqrt{x}", 6, 7}, std::tuple{"\\sqrt{\\frac{a}{b}}", 6, 17},
        std::tuple{"\\sqrt[3]{x^{2}}", 9, 13}}) {
    const MathLayout l = layoutMath(QString::fromLatin1(latex), {}, fonts());
    const DisplayItem* bar = nullptr;
    // The start offset tells the radical's bar from a fraction's: in \sqrt{\frac{a}{b}} the
    // fraction begins only at 6.
    for (const DisplayItem& it : l.items)
      if (it.kind == DisplayItem::Kind::Rule && it.range && it.range->start == 0 && !bar) bar = &it;
    ASSERT_NE(bar, nullptr) << latex;
    const QRectF body = inkWithin(l, bodyStart, bodyEnd);
    EXPECT_GE(body.top() - bar->bounds.bottom(), em(HB_OT_MATH_CONSTANT_RADICAL_VERTICAL_GAP) - 1e-6) << latex;
    EXPECT_NEAR(bar->bounds.height(), em(HB_OT_MATH_CONSTANT_RADICAL_RULE_THICKNESS), 1e-9) << latex;
    EXPECT_LE(bar->bounds.left(), body.left() + 1e-6) << latex;
    EXPECT_GE(bar->bounds.right(), body.right() - 0.05) << latex;
    // The bar is not the top of the box: the font's extra ascender is added above it.
    EXPECT_NEAR(l.height, -bar->bounds.top() + em(HB_OT_MATH_CONSTANT_RADICAL_EXTRA_ASCENDER), 1e-6) << latex;
  }
  // The degree sits left of the sign, in script-script size, above its middle.
  const MathLayout l = layoutMath(u"\\sqrt[3]{x}", {}, fonts());
  const QRectF degree = inkWithin(l, 6, 7);
  // The sign's items span \sqrt[3], 8 characters, while the degree is the single character at 6.
  const QRectF sign = unite(itemsOf(l, 0, 8));
  EXPECT_LT(degree.left(), sign.center().x());
  EXPECT_LT(degree.bottom(), sign.center().y());
}

TEST(MathStructures, ArrowStretchesUnderItsLabel) {
  for (const QString label : {"a", "\\text{heat}", "\\text{a long label over it}"}) {
    const QString latex = "\\xrightarrow{" + label + "}";
    const MathLayout l = layoutMath(latex, {}, fonts());
    // The arrow's items carry the span of the whole command, so their union is its full width even
    // if it is built from several glyphs.
    const QRectF arrow = unite(itemsOf(l, 0, int(latex.size())));
    const QRectF text = inkWithin(l, 13, int(latex.size()) - 1);
    EXPECT_GE(arrow.width(), text.width()) << latex.toStdString();
    EXPECT_LT(text.bottom(), arrow.top()) << latex.toStdString();
  }
}

TEST(MathStructures, MiddleStretchesLikeItsFence) {
  const QString latex = "\\left(\\frac{a}{b}\\middle|c\\right)";
  const MathLayout l = layoutMath(latex, {}, fonts());
  const int at = int(latex.indexOf("\\middle"));
  // \middle| is 8 characters long.
  const QRectF bar = unite(itemsOf(l, at, at + 8));
  const QRectF left = unite(itemsOf(l, 0, 6));
  ASSERT_FALSE(bar.isNull());
  // A tenth of slack, since glyph sizes come in steps and the bar need not match the parenthesis
  // exactly.
  EXPECT_GE(bar.height(), left.height() * 0.9);
  EXPECT_EQ(test::errorItems(l), 0);
}

TEST(MathStructures, BinomialIsAStackInParentheses) {
  const MathLayout l = layoutMath(u"\\binom{n}{k}", {}, fonts());
  const QRectF n = inkWithin(l, 7, 8), k = inkWithin(l, 10, 11);
  const auto parens = itemsOf(l, 0, 6);
  ASSERT_EQ(parens.size(), 2u);
  // Both parentheses carry the span of \binom, so only their x positions tell left from right.
  const QRectF left = parens[0]->bounds.left() < parens[1]->bounds.left() ? parens[0]->bounds : parens[1]->bounds;
  const QRectF right = parens[0]->bounds.left() < parens[1]->bounds.left() ? parens[1]->bounds : parens[0]->bounds;
  EXPECT_LT(n.bottom(), k.top());
  EXPECT_LE(left.right(), std::min(n.left(), k.left()) + 1e-6);
  EXPECT_GE(right.left(), std::max(n.right(), k.right()) - 1e-6);
  EXPECT_GE(left.height(), 1.01 - 1e-6);
  // A fraction would draw a bar between n and k; a binomial must not.
  for (const DisplayItem& it : l.items) EXPECT_NE(it.kind, DisplayItem::Kind::Rule);
}
