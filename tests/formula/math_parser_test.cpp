/*
 * Parses short LaTeX strings with parseMath and checks the tree that comes back: node kinds, code
 * points, atom classes, colours, and the source range each node keeps. Ranges are offsets into the
 * input string, so most tests cut the text back out of it and compare. One helper walks the tree
 * to test that ranges nest, another to find the first node that fits a condition. Broken input is
 * held to the same range rules as complete formulas, and the last test also passes its random
 * trees on to layoutMath.
 */
#include "app/formula/math_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "app/formula/math_layout.h"
#include "tests/formula/math_helpers.h"

using namespace plumwick;
using K = MathNodeKind;

namespace {

// Every node's span lies inside its parent's and inside the text.
void expectNested(const MathNode& n, SourceRange outer, const QString& latex) {
  // The comparisons are not strict, so an empty span or one as wide as its parent passes. Siblings
  // are not compared with each other.
  EXPECT_LE(outer.start, n.range.start) << latex.toStdString();
  EXPECT_LE(n.range.end, outer.end) << latex.toStdString();
  EXPECT_LE(n.range.start, n.range.end) << latex.toStdString();
  // The children are held to this node's range rather than to `outer`; with the first call given
  // the whole text, that keeps each level inside the text too.
  for (const MathNode& k : n.kids) expectNested(k, n.range, latex);
}

// Looks at a node before its children, so the outermost, leftmost match wins. The result points
// into the tree passed in, which must outlive it: callers that read the node keep the root in a
// variable.
const MathNode* find(const MathNode& n, const std::function<bool(const MathNode&)>& pred) {
  if (pred(n)) return &n;
  for (const MathNode& k : n.kids)
    if (const MathNode* f = find(k, pred)) return f;
  return nullptr;
}

// The end offset is exclusive, so end minus start is the length, counted in QString's UTF-16
// units.
QString spanOf(const QString& latex, const MathNode& n) {
  return latex.mid(n.range.start, n.range.end - n.range.start);
}

}  // namespace

TEST(MathParser, SpansNestInTheirParents) {
  QStringList formulas = test::katexTableFormulas();
  formulas << "\\frac{a"
           << "x^"
           << "\\left("
           << "\\begin{cases}a"
           << "}{x}"
           << "\\"
           << "\\sqrt["
           << "\\ce{";
  for (const QString& f : formulas) expectNested(parseMath(f), {0, int(f.size())}, f);
}

TEST(MathParser, SymbolsCarryTheirSourceAndClass) {
  struct Case {
    const char16_t* latex;
    const char16_t* span;  // of the first symbol
    char32_t cp;
    AtomClass cls;
  };
  // The class is the symbol's own, before its neighbours count: a lone "-" is Bin here, though
  // layout spaces a leading sign as ordinary. Braces around a comma make it Ord and belong to its
  // span, while the braces and command of \mathbb{R} stay outside the span of "R".
  const Case cases[] = {
      {u"h", u"h", 0x210E, AtomClass::Ord},  // the Planck sign, the italic h slot is empty
      {u"x", u"x", 0x1D465, AtomClass::Ord},
      {u"\\alpha", u"\\alpha", 0x1D6FC, AtomClass::Ord},
      {u"\\varepsilon", u"\\varepsilon", 0x1D700, AtomClass::Ord},
      {u"\\phi", u"\\phi", 0x1D719, AtomClass::Ord},
      {u"\\Delta", u"\\Delta", 0x0394, AtomClass::Ord},
      {u"-", u"-", 0x2212, AtomClass::Bin},
      {u"\\cdot", u"\\cdot", 0x22C5, AtomClass::Bin},
      {u"\\le", u"\\le", 0x2264, AtomClass::Rel},
      {u"\\longrightleftharpoons", u"\\longrightleftharpoons", 0x21CC, AtomClass::Rel},
      {u"\\square", u"\\square", 0x25A1, AtomClass::Ord},
      {u"\\mathbb{R}", u"R", 0x211D, AtomClass::Ord},
      {u"\\mathbb{N}", u"N", 0x2115, AtomClass::Ord},
      {u"\\mathbb{A}", u"A", 0x1D538, AtomClass::Ord},
      {u"\\mathcal{F}", u"F", 0x2131, AtomClass::Ord},
      {u"\\mathbf{v}", u"v", 0x1D42F, AtomClass::Ord},
      {u"\\mathrm{d}", u"d", U'd', AtomClass::Ord},
      {u"3{,}5", u"3", U'3', AtomClass::Ord},
      {u"{,}", u"{,}", U',', AtomClass::Ord},
      {u"(", u"(", U'(', AtomClass::Open},
      {u"\\{", u"\\{", U'{', AtomClass::Open},
      {u"\\sum", u"\\sum", 0x2211, AtomClass::Op},
      {u"\U0001D400", u"\U0001D400", 0x1D400, AtomClass::Ord},
  };
  for (const Case& c : cases) {
    const QString latex = QString::fromUtf16(c.latex);
    const MathNode root = parseMath(latex);
    // Searching by kind reaches the letter whether or not a font command wraps it in another node.
    const MathNode* s = find(root, [](const MathNode& n) { return n.kind == K::Symbol; });
    ASSERT_NE(s, nullptr) << latex.toStdString();
    EXPECT_EQ(spanOf(latex, *s), QString::fromUtf16(c.span)) << latex.toStdString();
    EXPECT_EQ(s->cp, c.cp) << latex.toStdString();
    EXPECT_EQ(s->cls, c.cls) << latex.toStdString();
  }
}

TEST(MathParser, ScriptsTakeThePreviousAtomAsNucleus) {
  const MathNode r = parseMath(u"x_{1}^{2}{}^{3}");
  ASSERT_EQ(r.kids.size(), 2u);  // x_1^2, then ^3 on the empty group
  const MathNode& s = r.kids[0];
  EXPECT_EQ(s.kind, K::Scripts);
  EXPECT_TRUE(s.hasSub && s.hasSup);
  // The nucleus is the first child of a Scripts node; the sub and sup flags tell which scripts it
  // has.
  EXPECT_EQ(s.kids[0].cp, 0x1D465u);
  EXPECT_EQ(s.range.start, 0);
  // "x_{1}^{2}" is nine characters, so the span closes after the last brace, where "{}" begins.
  EXPECT_EQ(s.range.end, 9);
  // {}^{3}: the empty group is the nucleus.
  EXPECT_EQ(r.kids[1].kind, K::Scripts);
  EXPECT_EQ(r.kids[1].kids[0].kind, K::Group);
  EXPECT_TRUE(r.kids[1].kids[0].kids.empty());
  // x^2^3 reads as two scripts, not an error.
  const MathNode twice = parseMath(u"x^2^3");
  EXPECT_EQ(find(twice, [](const MathNode& n) { return n.kind == K::Error; }), nullptr);
}

TEST(MathParser, UnknownCommandsAreErrorsAndTheirArgumentsGroups) {
  const QString latex = "a\\foo{b}";
  const MathNode r = parseMath(latex);
  // The letter, the unknown command and the braces are three siblings: the error covers "\foo"
  // alone, and "{b}" is still parsed as a group.
  ASSERT_EQ(r.kids.size(), 3u);
  EXPECT_EQ(r.kids[1].kind, K::Error);
  EXPECT_EQ(spanOf(latex, r.kids[1]), "\\foo");
  EXPECT_EQ(r.kids[2].kind, K::Group);
  // Unfinished input is read as far as it goes, with no error.
  for (const char* f : {"\\frac{a", "x^", "\\frac", "{", "\\text{ab", "\\ce{H2"}) {
    const MathNode n = parseMath(QString(f));
    EXPECT_EQ(find(n, [](const MathNode& m) { return m.kind == K::Error; }), nullptr) << f;
  }
}

TEST(MathParser, ColourReachesToTheEndOfItsGroup) {
  const MathNode r = parseMath(u"{\\color{#C3CBD7}\\square x}y\\textcolor{blue}{z}");
  const MathNode& group = r.kids[0];
  // Neither \color nor the blank leaves a node of its own; the colour is stored on each node that
  // follows in the group.
  ASSERT_EQ(group.kids.size(), 2u);
  EXPECT_EQ(group.kids[0].colour, qRgb(0xC3, 0xCB, 0xD7));
  EXPECT_EQ(group.kids[1].colour, qRgb(0xC3, 0xCB, 0xD7));
  EXPECT_FALSE(r.kids[1].colour.has_value());
  EXPECT_EQ(r.kids[2].colour, qRgb(0, 0, 0xFF));
  // A colour that is no colour is shown as an error.
  EXPECT_EQ(parseMath(u"\\color{nocolour}x").kids[0].kind, K::Error);
}

TEST(MathParser, TextKeepsTheSpanOfEveryDecodedCharacter) {
  const QString latex = "\\text{a\\_b\\backslash{}}";
  const MathNode r = parseMath(latex);
  ASSERT_EQ(r.kids.size(), 1u);
  const MathNode& t = r.kids[0];
  EXPECT_EQ(t.kind, K::Text);
  EXPECT_EQ(t.text, "a_b\\");
  // One range for each decoded character, at the same index as in `text`: "\_" is one character
  // with a two-character span, and the "{}" that ends \backslash counts into its span.
  ASSERT_EQ(t.textRanges.size(), 4u);
  EXPECT_EQ(latex.mid(t.textRanges[1].start, t.textRanges[1].end - t.textRanges[1].start), "\\_");
  EXPECT_EQ(latex.mid(t.textRanges[3].start, t.textRanges[3].end - t.textRanges[3].start), "\\backslash{}");
  EXPECT_EQ(spanOf(latex, t), latex);
  // The text symbols for "^" and "~", and the older escapes, show the same.
  for (const char* shown : {"\\text{x\\textasciicircum{}2\\textasciitilde{}3}", "\\text{x\\^2\\~3}",
                            "\\text{x\\textasciicircum 2\\textasciitilde3}"}) {
    const QString text = QString::fromUtf8(shown);
    const MathNode n = parseMath(text);
    ASSERT_EQ(n.kids.size(), 1u) << shown;
    EXPECT_EQ(n.kids[0].text, "x^2~3") << shown;
    ASSERT_EQ(n.kids[0].textRanges.size(), 5u) << shown;
    // The span of the "^" runs from its backslash to the "2".
    const SourceRange caret = n.kids[0].textRanges[1];
    EXPECT_EQ(text[caret.start], u'\\') << shown;
    // Whatever ends the command, "{}" or a blank, must be swallowed into the caret's span, or the
    // end would not land on the "2".
    EXPECT_EQ(text[caret.end], u'2') << shown;
  }
}

TEST(MathParser, ChemistryIndicesAndChargesHangOnAPhantom) {
  struct Case {
    const char16_t* latex;
    const char16_t* shape;  // S symbol, _ index, ^ charge
  };
  // In H2O the H is S, the 2 is an index and the O is S, giving "S_S". A leading number as in 2H2O
  // is a plain symbol, and the blanks around a reaction arrow leave no Space node.
  const Case cases[] = {
      {u"\\ce{H2O}", u"S_S"},     {u"\\ce{Fe^{3+}}", u"SS^"},       {u"\\ce{SO4^{2-}}", u"SS_^"},
      {u"\\ce{NH4+}", u"SS_^"},   {u"\\ce{Ca(OH)2}", u"SSSSSS_"},   {u"\\ce{2H2O}", u"SS_S"},
      {u"\\ce{e-}", u"S^"},       {u"\\ce{NaCl(aq)}", u"SSSSSSSS"}, {u"\\ce{A -> B}", u"SSS"},
      {u"\\pu{m/s^-1}", u"SSS^"}, {u"\\pu{kg m}", u"SS S"},  // the blank is a thin space
  };
  for (const Case& c : cases) {
    const QString latex = QString::fromUtf16(c.latex);
    const MathNode r = parseMath(latex);
    ASSERT_EQ(r.kids.size(), 1u);
    QString shape;
    for (const MathNode& k : r.kids[0].kids) {
      if (k.kind == K::Symbol) shape += 'S';
      if (k.kind == K::Space) shape += ' ';
      if (k.kind == K::Scripts) {
        // A phantom nucleus adds no S, since the letter before it was already counted as a Symbol
        // of its own.
        if (!k.kids[0].phantom) shape += 'S';
        shape += k.hasSub ? "_" : "";
        shape += k.hasSup ? "^" : "";
      }
    }
    EXPECT_EQ(shape, QString::fromUtf16(c.shape)) << latex.toStdString();
  }
  // The charge's minus is the minus sign; the index keeps its height out.
  const MathNode so4 = parseMath(u"\\ce{SO4^{2-}}");
  const MathNode* minus = find(so4, [](const MathNode& n) { return n.cp == 0x2212; });
  ASSERT_NE(minus, nullptr);
  EXPECT_EQ(spanOf("\\ce{SO4^{2-}}", *minus), "-");
  // The flag sits on the index itself, not on the Scripts node around it, which is why the span is
  // just "4".
  const MathNode* index = find(so4, [](const MathNode& n) { return n.smashTop; });
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(spanOf("\\ce{SO4^{2-}}", *index), "4");
}

TEST(MathParser, DeepNestingStopsWithAnError) {
  // The helper `find` recurses once per level, so the tree returned must itself be shallow enough
  // to walk.
  const QString deep = QString("{").repeated(5000) + "x" + QString("}").repeated(5000);
  const MathNode r = parseMath(deep);
  EXPECT_NE(find(r, [](const MathNode& n) { return n.kind == K::Error; }), nullptr);
  // Here the nesting comes without braces, each \frac being the numerator of the one before, so a
  // depth limit that counted only groups would miss it. A single bare \frac gives no error.
  const QString fracs = QString("\\frac").repeated(3000);
  EXPECT_NE(find(parseMath(fracs), [](const MathNode& n) { return n.kind == K::Error; }), nullptr);
}

TEST(MathParser, RandomTokenSoupParsesAndLaysOutWithNestedSpans) {
  // Openers and closers are separate tokens, so most mixes are unbalanced. Errors in the tree are
  // therefore allowed; only spans and finite sizes are checked.
  const char* const tokens[] = {"\\frac",
                                "{",
                                "}",
                                "^",
                                "_",
                                "x",
                                "2",
                                "\\ce{",
                                "H2O",
                                "Fe^{3+}",
                                "\\left(",
                                "\\right)",
                                "\\text{",
                                "\\",
                                "&",
                                "\\\\",
                                "\\color{red}",
                                "#?",
                                "'",
                                "\\sqrt[",
                                "]",
                                "\\xrightarrow",
                                "\\overset",
                                "\\pu{",
                                "m/s^-1",
                                " ",
                                "\\alpha",
                                "\\begin{cases}",
                                "\\end{cases}",
                                "+",
                                "\\,",
                                "\\hat",
                                "\\mathbb",
                                "\\foo",
                                "\U0001D400",
                                "\\}"};
  // With a fixed seed, and a plain remainder instead of a library distribution, the same formulas
  // come up on every platform. Adding or removing a token changes them.
  std::mt19937 random(20261231);
  for (int round = 0; round < 1500; ++round) {
    QString latex;
    // Zero to 13 tokens, so the empty formula can come up too.
    const int n = int(random() % 14);
    for (int i = 0; i < n; ++i) latex += QString::fromUtf8(tokens[random() % std::size(tokens)]);
    const MathNode root = parseMath(latex);
    expectNested(root, {0, int(latex.size())}, latex);
    // Lays out the tree just checked rather than the string, so the item ranges below derive from
    // the same nodes.
    const MathLayout l = layoutMath(root, {}, MathFonts::shared());
    ASSERT_TRUE(std::isfinite(l.width) && std::isfinite(l.height) && std::isfinite(l.depth)) << latex.toStdString();
    for (const DisplayItem& it : l.items) {
      // The range is optional: an item without one has no source to check.
      if (!it.range) continue;
      ASSERT_TRUE(it.range->start >= 0 && it.range->end <= latex.size() && it.range->start <= it.range->end)
          << latex.toStdString();
    }
  }
}
