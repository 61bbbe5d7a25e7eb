// What the writer stores reads back to the very same text: a stored formula
// never changes on the next save, and never stops being a formula inside the
// page's Markdown.
#include <gtest/gtest.h>

#include <random>

#include "app/formula/latex_reader.h"
#include "app/formula/latex_writer.h"
#include "app/model/markdown.h"
#include "app/model/styled.h"
#include "tests/formula/tree_helpers.h"

using namespace plumwick;

namespace {

const char16_t* const kPieces[] = {
    u"\\frac",
    u"{",
    u"}",
    u"^",
    u"_",
    u"\\left",
    u"\\right",
    u"(",
    u")",
    u"\\begin{pmatrix}",
    u"\\begin",
    u"\\begin{{",
    u"&",
    u"\\\\",
    u"\\end{pmatrix}",
    u"\\end",
    u"\\sqrt",
    u"[",
    u"]",
    u"\\ce{",
    u"\\text{",
    u"\\xrightarrow{",
    u"\\pu{",
    u"\\mathbb",
    u"\\color{red}",
    u"\\textcolor",
    u"x",
    u"H",
    u"h",
    u"w",
    u"2",
    u"\\",
    u"\\ ",
    u"\f",
    u"\v",
    u"\x01",
    u"%",
    u" ",
    u"\n",
    u"\t",
    u"\\,",
    u"{,}",
    u"\\vec",
    u"\\mathrm{",
    u"\\operatorname",
    u"O",
    u"+",
    u"=",
    u"\\to",
    u"|",
    u"\\}",
    u"\\{",
    u"\\%",
    u"\r",
    u"\\text",
    u"\\binom",
    u"\\hat",
    u"e",
    u"\\ce",
    u"\\xrightarrow",
    u"$",
    u"\\$",
    u"*",
};

// The formula as the page's Markdown stores it, read back.
std::optional<QString> throughMarkdown(const QString& latex) {
  const QString text = QString(QChar(formulaChar));
  const Styled page(text, {Mark(Kind::formula, 0, 1, latex)});
  const Styled back = parseMarkdown(toMarkdown(page));
  if (back.text() != text || back.marks().size() != 1 || back.marks()[0].kind != Kind::formula) return std::nullopt;
  return back.marks()[0].string();
}

void expectSettled(const QString& input) {
  const QString written = toLatex(*parseLatex(input));
  EXPECT_EQ(toLatex(*parseLatex(written)), written) << "input: " << input.toUtf8().toPercentEncoding().toStdString();
  if (!written.isEmpty()) {
    EXPECT_EQ(throughMarkdown(written), written) << "input: " << input.toUtf8().toPercentEncoding().toStdString();
  }
}

}  // namespace

TEST(LatexFixedPoint, ReproducersSettleOnTheFirstWrite) {
  const char16_t* const cases[] = {
      u"\\begin{{",     u"\\begin{{}a\\end{{}",   u"x\\ ",  u"\\ ",      u"x\\\f",   u"\v_x",
      u"\\pu{h\nw",     u"\\xrightarrow{\\text{", u"^x^x_", u"_\\ce{hO", u"a\\ \\ ", u"\\begin{a b}x\\end{a b}",
      u"\\pu{A^x^2_x}", u"\\pu{Y^2^2_Y",
  };
  for (const char16_t* c : cases) expectSettled(QString::fromUtf16(c));
  expectSettled(QString(150, u'{') + "x");
  // A literal "#" before "@" or "?", an atom that writes nothing among the
  // letters of a subscript, a thin space in a group before chemistry, a
  // lone backslash past a hundred braces, U+180E at the edge, which the
  // page's Markdown takes for blank, a word of plain digits before chemistry,
  // and a chemistry argument whose "{" no charge opened.
  const char16_t* const found[] = {u"#{@",          u"#{?",          u"\\#{@",         u"_{ft\\pu",
                                   u"x_{ab\\ce{{}", u"x_{ab#@}",     u"\\,{\\ce{H3",   u"x\u180E",
                                   u"\u180Ex",      u"\\pu{}\u180E", u"1\\ce1\\ce{W(", u"\\begin{a}_\\ce{^I{+"};
  for (const char16_t* c : found) expectSettled(QString::fromUtf16(c));
  expectSettled(QString(20, u'#') + QString(20, u'@'));
  expectSettled(QString(100, u'{') + "\\begin{\\");
  expectSettled(QStringLiteral("\\frac{").repeated(kMaxNesting + 5) + "\\begin{\\");
  expectSettled(QStringLiteral("\\frac{").repeated(kMaxNesting + 5) + "\\begin\\");
  expectSettled(QString(100, u'{') + "\\frac12");
}

// What the examples above lost, each save anew.
TEST(LatexFixedPoint, StoredFormsKeepWhatTheyShow) {
  // The "#" and "@" of a pair that is no slot.
  const QString hashes = toLatex(*parseLatex(QString(20, u'#') + QString(20, u'@')));
  EXPECT_EQ(hashes.count(u'#'), 19);
  EXPECT_EQ(hashes.count(u'@'), 19);
  EXPECT_EQ(toLatex(*parseLatex(QStringLiteral("#{@"))), "#{}@");
  // The thin space before chemistry that no digit asked for.
  EXPECT_EQ(test::shape(*parseLatex(toLatex(*parseLatex(QStringLiteral("\\,{\\ce{H3}}"))))),
            test::shape(*parseLatex(QStringLiteral("\\,{\\ce{H3}}"))));
  EXPECT_EQ(toLatex(*parseLatex(QStringLiteral("2\\,\\ce{H2O}"))), "2\\,\\ce{H2O}");
  // Letters of a subscript stay upright from the first save on.
  EXPECT_EQ(toLatex(*parseLatex(QStringLiteral("_{ft\\pu"))), "{}_{\\mathrm{ft}}");
  // Deep text keeps a closed environment name, and its Markdown form stays a formula.
  const QString deep = toLatex(*parseLatex(QString(100, u'{') + "\\begin{\\"));
  EXPECT_FALSE(deep.endsWith(u'\\')) << deep.toStdString();
  EXPECT_EQ(throughMarkdown(deep), deep);
}

TEST(LatexFixedPoint, ControlSpaceAtTheEndIsKept) {
  const QString written = toLatex(*parseLatex(QStringLiteral("x\\ ")));
  EXPECT_TRUE(written.startsWith("x\\ ")) << written.toStdString();
}

TEST(LatexFixedPoint, EnvironmentNamesAreLettersAndStars) {
  EXPECT_EQ(toLatex(*parseLatex(QStringLiteral("\\begin{pmatrix}a\\end{pmatrix}"))), "\\begin{pmatrix}a\\end{pmatrix}");
  EXPECT_EQ(toLatex(*parseLatex(QStringLiteral("\\begin{align*}a\\end{align*}"))), "\\begin{align*}a\\end{align*}");
  // Anything else writes back as it was read.
  const QString odd = toLatex(*parseLatex(QStringLiteral("\\begin{{}a\\end{{}")));
  EXPECT_LE(odd.size(), 24) << odd.toStdString();
}

TEST(LatexFixedPoint, RandomInputSettlesOnTheFirstWrite) {
  std::mt19937 rng(1231);
  for (int i = 0; i < 20000; ++i) {
    expectSettled(test::randomLatex(rng, 16, kPieces));
    if (HasFailure()) break;
  }
}
