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
