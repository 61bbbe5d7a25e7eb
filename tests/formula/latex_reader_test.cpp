/*
 * Reads LaTeX into formula trees and checks the result from two sides: the text the tree writes
 * back, and a compact printout of its shape. The text side looks for fixed points, where one read
 * and one write give the input again. The shape side shows what was understood, which text alone
 * can hide when several inputs write alike. The later tests feed cut, unbalanced and very deep
 * input, for which the reader must still return a tree nested no deeper than kMaxNesting.
 */
#include "app/formula/latex_reader.h"

#include <gtest/gtest.h>

#include "app/formula/latex_writer.h"
#include "tests/formula/tree_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {
// One read followed by one write; text that equals its own reread has settled and stays the same
// on later rounds.
QString reread(const QString& latex) {
  return toLatex(*parseLatex(latex));
}
QString shapeOf(const QString& latex) {
  return shape(*parseLatex(latex));
}
}  // namespace

// The stored forms the writer produces read back into trees that write the
// same text again.
TEST(LatexReader, StoredFormsSurviveReadingAndWriting) {
  // These are already in the writer's own spelling, with braces around script and fraction parts.
  // Shorthand such as \frac12 would fail here, as it comes back as \frac{1}{2}.
  const char16_t* forms[] = {
      u"x^{2}",
      u"{}^{2}",
      u"x_{1}^{2}",
      u"\\frac{a}{b}",
      u"\\frac{}{b}",
      u"\\sqrt[3]{x}",
      u"\\sqrt{x+1}",
      u"\\left(x\\right)",
      u"\\left(x\\right.",
      u"\\left\\langle x\\right|",
      u"\\left\\{a\\right\\}",
      u"\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}",
      u"\\begin{cases}a\\\\b&c\\end{cases}",
      u"\\vec{v}+\\overline{z}+\\hat{n}+\\bar{x}+\\dot{y}",
      u"\\cdot 2",
      u"\\alpha\\,",
      u"5\\,\\pu{m/s}",
      u"\\,\\pu{\u00B0C}",
      u"7\\,\\pu{\\%}",
      u"2\\,\\ce{H2O}",
      u"x\\ce{H2O}",
      u"\\ce{Fe^{3+}}",
      u"\\ce{SO4^{2-}}",
      u"\\ce{Ca(OH)2}",
      u"\\ce{CO2}\\uparrow",
      u"\\ce{H2}\\xrightarrow{\\text{heat}}\\ce{H2O}",
      u"\\xrightarrow{\\text{a\\_b \\backslash{} \\{\\}}}",
      u"a\\longrightarrow b",
      u"\\ce{N2}\\longrightleftharpoons\\ce{NH3}",
      u"\\text{a\\_b}",
      u"\\text{d}x",
      u"a_{\\mathrm{max}}",
      u"x_{\\max}",
      u"\\mathbb{R}",
      u"\\color{red}x",
      u"\\operatorname{f}(x)",
      u"\\overset{a}{b}",
      u"\\ce{A -> B}",
      u"3{,}5",
      u"\\int x\\,dx",
      u"\\sum_{i=1}^{n}",
      u"30^{\\circ}",
      u"\\left|x\\right|",
      u"\\infty a",
      u"\\frac{\\frac{1}{2}}{\\sqrt[n]{\\left(a+b\\right)^{2}}}",
  };
  for (const char16_t* f : forms) {
    const QString latex = QString::fromUtf16(f);
    EXPECT_EQ(reread(latex), latex) << latex.toStdString();
  }
}

// Different spellings may share one tree: \dfrac and \frac12 both become a plain fraction, and #?
// leaves an empty row. The thin space in 2\,\ce{H2O} or \,\pu{m/s} is left out of the tree,
// because the writer adds it again; of the two in \,\,\pu{m} one stays.
TEST(LatexReader, BuildsTheTreeShapes) {
  // In the printed shape brackets hold a row and blanks part its atoms. A script lists its
  // subscript first, so {x^2}_3 gives script_^([3] [2]) although the superscript was read first. A
  // grid gives the number of cells in each row before the cells: a\\b&c prints 1,2 and then [a]
  // [b] [c].
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"x^{2}", u"[x script^([2])]"},
      {u"{}^{2}", u"[script^([2])]"},
      {u"x_1^2", u"[x script_^([1] [2])]"},
      {u"x^2^3", u"[x script^([2]) script^([3])]"},
      {u"2\\,\\ce{H2O}", u"[2 word:H2O]"},
      {u"\\,\\pu{m/s}", u"[unit:m/s]"},
      {u"\\ce{Fe^{3+}}", u"[word:Fe3+]"},
      {u"\\ce{A -> B}", u"[raw:\\ce{A -> B}]"},
      {u"\\xrightarrow{\\text{heat}}", u"[label:heat]"},
      {u"\\xrightarrow{}", u"[raw:\\xrightarrow{}]"},
      {u"\\sqrt[#?]{#?}", u"[root([] [])]"},
      {u"\\left|#?\\right|", u"[fence||([])]"},
      {u"\\frac{#@}{#?}", u"[frac([take] [])]"},
      {u"a_{\\mathrm{max}}", u"[a script_([m a x])]"},
      {u"\\mathrm{d}x", u"[text:d x]"},
      {u"\\begin{cases}a\\\\b&c\\end{cases}", u"[grid:cases:1,2([a] [b] [c])]"},
      {u"\\dfrac{1}{2}", u"[frac([1] [2])]"},
      {u"\\frac12", u"[frac([1] [2])]"},
      {u"x^\\alpha", u"[x script^([\\alpha])]"},
      {u"\\operatorname{f}(x)", u"[raw:\\operatorname{f} ( x )]"},
      {u"{\\color{red}x}", u"[raw:\\color{red} x]"},
      {u"{ab}", u"[a b]"},
      {u"\\mathbb R", u"[\\mathbb{R}]"},
      {u"a \n\tb\rc", u"[a b \r c]"},
      {u"\\left(a\\rightarrow b\\right)", u"[fence()([a \\rightarrow b])]"},
      {u"\\begin{pmatrix}a\\endash\\end{pmatrix}", u"[grid:pmatrix:1([a \\endash])]"},
      {u"\U0001D400x", u"[\U0001D400 x]"},
      {u"%$&", u"[% $ &]"},
      // A group keeps a script inside it from joining one before it, and a
      // thin space before it from being taken for chemistry's or a unit's;
      // so does "{}" between them.
      {u"x^2{_3}", u"[x script^([2]) script_([3])]"},
      {u"\\,{\\ce{H2O}}", u"[\\, word:H2O]"},
      {u"\\,{}\\ce{H2O}", u"[\\, word:H2O]"},
      {u"\\,{}\\pu{m}", u"[\\, unit:m]"},
      {u"\\,\\,\\pu{m}", u"[\\, unit:m]"},
      {u"{a\\,\\pu{m}}", u"[a unit:m]"},
      {u"{x^2}_3", u"[x script_^([3] [2])]"},
      {u"{x^2_3}", u"[x script_^([3] [2])]"},
  };
  for (const auto& [latex, want] : cases) {
    EXPECT_EQ(shapeOf(QString::fromUtf16(latex)), QString::fromUtf16(want)) << QString::fromUtf16(latex).toStdString();
  }
}

TEST(LatexReader, ReadsMalformedInputAsFarAsItGoes) {
  // Input that ends early is closed where it stops, and a missing argument becomes an empty row,
  // so \frac alone gives frac([] []). A \left with no delimiter takes ".", as does a \right that
  // never comes. A stray "}" vanishes, while a stray "]", "&" or "\\" stays as an atom.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"\\left(a}b", u"[fence(.([a b])]"},
      {u"{ab", u"[a b]"},
      {u"a}]&\\\\", u"[a ] & \\\\]"},
      {u"\\frac", u"[frac([] [])]"},
      {u"\\sqrt", u"[root([])]"},
      {u"^", u"[script^([])]"},
      {u"\\begin{pmatrix}a&b", u"[grid:pmatrix:2([a] [b])]"},
      {u"\\foo{x}", u"[\\foo x]"},
      {u"x\\", u"[x]"},
      {u"x\\\ny", u"[x y]"},
      {u"\\left", u"[fence..([])]"},
      {u"\\left   ", u"[fence..([])]"},
      {u"\\left\\", u"[fence..([])]"},
      {u"\\left(x\\right", u"[fence(.([x])]"},
      {u"\\color{red", u"[raw:\\color{red}]"},
      {u"\\color{a\\", u"[raw:\\color{a}]"},
      {u"\\text{a\\", u"[text:a]"},
      {u"\\ce{H2O", u"[word:H2O]"},
      {u"\\mathbb", u"[\\mathbb{}]"},
      {u"#", u"[#]"},
  };
  for (const auto& [latex, want] : cases) {
    EXPECT_EQ(shapeOf(QString::fromUtf16(latex)), QString::fromUtf16(want)) << QString::fromUtf16(latex).toStdString();
  }
  // Text written back from malformed input reads back the same.
  const char16_t* settled[] = {u"\\left(\\color{red\\right)", u"\\begin{a\\", u"\\xrightarrow{\\text{a}",
                               u"{\\color{x"};
  for (const char16_t* f : settled) {
    // The first write may differ from the broken input, so only the written text is held to the
    // fixed point.
    const QString once = reread(QString::fromUtf16(f));
    EXPECT_EQ(reread(once), once) << QString::fromUtf16(f).toStdString();
  }
}

// Plain groups add no structure, so however many there are, what they hold
// is read as it would be without them.
TEST(LatexReader, PlainGroupsAddNoDepth) {
  // If plain groups counted as depth, kMaxNesting + 20 of them would put the inner formula past
  // the limit and change its shape. They are also never closed, which must make no difference
  // either.
  for (const char16_t* inner : {u"\\frac12", u"\\sqrt[3]x", u"x^\\alpha", u"\\begin{cases}a\\end{cases}"}) {
    const QString plain = QString::fromUtf16(inner);
    EXPECT_EQ(shapeOf(QString(kMaxNesting + 20, u'{') + plain), shapeOf(plain)) << plain.toStdString();
  }
}

TEST(LatexReader, DeepNestingEndsCleanlyAndStaysBounded) {
  // Far beyond kMaxNesting, so recursion without a limit would show itself here by using up the
  // stack.
  const int n = 5000;
  const QString braces = QString(n, u'{') + "x" + QString(n, u'}');
  // Braces carry no structure and add no depth, so the text settles at once.
  EXPECT_EQ(reread(braces), "x");
  const QString opened = QString(n, u'{');
  EXPECT_NO_THROW(reread(opened));

  QString fracs;
  for (int i = 0; i < n; ++i) fracs += "\\frac{";
  fracs += "x";
  // Each round closes one numerator and adds an empty denominator, so the text is balanced and
  // only its depth is unusual.
  for (int i = 0; i < n; ++i) fracs += "}{}";
  const QString once = reread(fracs);
  EXPECT_EQ(reread(once), once);
  EXPECT_LE(depthOf(*parseLatex(once)), kMaxNesting);
  EXPECT_LE(nestingBelow(*parseLatex(once)), kMaxNesting);

  // Heads such as \left( and \sqrt[ open a new level at each repeat and are never closed.
  // \left(\right. closes itself, so its copies stand side by side and stress the length of a row
  // instead of its depth.
  const char16_t* heads[] = {u"\\left(", u"\\sqrt[", u"x^", u"\\begin{pmatrix}", u"\\vec", u"\\left(\\right."};
  for (const char16_t* head : heads) {
    QString deep;
    for (int i = 0; i < n; ++i) deep += QString::fromUtf16(head);
    const RowPtr tree = parseLatex(deep);
    EXPECT_LE(nestingBelow(*tree), kMaxNesting) << QString::fromUtf16(head).toStdString();
    const QString written = toLatex(*tree);
    EXPECT_EQ(reread(written), written) << QString::fromUtf16(head).toStdString();
  }
}

TEST(LatexReader, EveryTruncationOfAFormulaEndsCleanly) {
  const QString full =
      "\\left(\\frac{a}{b}\\right)^{2}+\\sqrt[3]{x_{\\mathrm{max}}}\\xrightarrow{\\text{heat}}\\ce{Fe^{3+}}"
      "\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}\\color{red}\\,\\pu{m/s}\\text{a\\_b}";
  // Both ends are included: length 0 is the empty formula and full.size() the whole one. Cuts in
  // between also fall inside command names and arguments.
  for (qsizetype len = 0; len <= full.size(); ++len) {
    const QString cut = full.left(len);
    const RowPtr tree = parseLatex(cut);
    ASSERT_TRUE(tree);
    // Forms written from a cut settle at once, or after one more round when a
    // cut argument left an empty label.
    const QString once = toLatex(*tree);
    const QString twice = reread(once);
    EXPECT_EQ(reread(twice), twice) << cut.toStdString();
    EXPECT_TRUE(twice == once || once.contains("{\\text{}}")) << cut.toStdString();
  }
}
