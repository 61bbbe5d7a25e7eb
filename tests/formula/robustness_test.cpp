#include <gtest/gtest.h>

#include <random>

#include "app/formula/formula_editor.h"
#include "app/formula/latex_reader.h"
#include "app/formula/latex_writer.h"
#include "tests/formula/tree_helpers.h"

using namespace plumwick;

namespace {

const char16_t* const kTokens[] = {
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
    u"&",
    u"\\\\",
    u"\\end{pmatrix}",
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
    u"#?",
    u"#@",
    u"x",
    u"H",
    u"2",
    u"\\",
    u"\x01",
    u"\x02",
    u"\U0001D400",
    u"%",
    u" ",
    u"\n",
    u"\\,",
    u"{,}",
    u"\\vec",
    u"\\mathrm{",
    u"\\operatorname",
    u"O",
    u"+",
    u"-",
    u"\\longrightarrow",
    u"\\to",
    u".",
    u"|",
    u"\\}",
    u"\\{",
    u"\\%",
    u"\r",
    u"\\text",
    u"\\binom",
    u"\\overset",
    u"\\dfrac",
    u"\\hat",
    u"e",
    u"\\ce",
    u"\\xrightarrow",
    u"#",
    u"@",
    u"?",
    u"\\pu",
    u"f",
    u"t",
    u"\u180E",
    u"\\frac12",
    u"\\begin{\\",
};

// What opens one more level, for text that nests up to and past the cap.
const char16_t* const kOpeners[] = {u"{",       u"\\frac{",        u"x^{",  u"_", u"\\sqrt[",
                                    u"\\left(", u"\\begin{cases}", u"\\vec"};

}  // namespace

// Arbitrary text reads without failing, and what it writes is a fixed point
// from the first write on: read again, it writes the very same text.
TEST(FormulaRobustness, RandomLatexSettlesOnTheFirstWrite) {
  std::mt19937 rng(20261231);
  for (int i = 0; i < 40000; ++i) {
    const QString latex = test::randomLatex(rng, 24, kTokens);
    const QString written = toLatex(*parseLatex(latex));
    EXPECT_EQ(toLatex(*parseLatex(written)), written) << "input: " << latex.toStdString();
    emitLatex(*parseLatex(latex), true);
    if (HasFailure()) break;
  }
  // The same near and past the nesting cap.
  std::uniform_int_distribution<int> depth(kMaxNesting - 10, kMaxNesting + 20);
  std::uniform_int_distribution<size_t> opener(0, std::size(kOpeners) - 1);
  for (int i = 0; i < 400; ++i) {
    QString latex;
    for (int n = depth(rng); n > 0; --n) latex += QString::fromUtf16(kOpeners[opener(rng)]);
    latex += test::randomLatex(rng, 8, kTokens);
    const QString written = toLatex(*parseLatex(latex));
    EXPECT_EQ(toLatex(*parseLatex(written)), written) << "input: " << latex.toStdString();
    if (HasFailure()) break;
  }
}

const char16_t* const kKeys[] = {
    u"a", u"x", u"d", u"e", u"v",    u"H",          u"O", u"C", u"l",  u"s",      u"i",      u"n", u"q", u"r",
    u"t", u"p", u"1", u"2", u"0",    u"+",          u"-", u"=", u"<",  u">",      u"/",      u"^", u"_", u"(",
    u")", u"[", u"]", u"|", u"*",    u"{",          u"}", u"~", u"\\", u"#",      u"$",      u"%", u"&", u" ",
    u" ", u".", u",", u"!", u"\x01", u"\U0001F600", u"m", u"k", u"g",  u"\u00B0", u"\u00B5",
};

// Random key sequences never break the editor, and its stored text reads back as itself.
TEST(FormulaRobustness, RandomTypingKeepsTheTreeSound) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<size_t> pick(0, std::size(kKeys) - 1);
  std::uniform_int_distribution<int> action(0, 99);
  for (int i = 0; i < 600; ++i) {
    FormulaEditor editor;
    QStringList typed;
    for (int k = 0; k < 30; ++k) {
      const int a = action(rng);
      if (a == 0) {
        editor.selectAll();
        typed << "<all>";
      } else if (a == 1) {
        editor.finish();
        typed << "<finish>";
      } else {
        const QString key = QString::fromUtf16(kKeys[pick(rng)]).replace(QChar(1), QChar(0xD800));
        typed << key;
        editor.type(key);
      }
      editor.display();
    }
    editor.finish();
    const QString latex = editor.latex();
    EXPECT_EQ(toLatex(*parseLatex(latex)), latex) << typed.join(u'\u00B7').toStdString();
    if (HasFailure()) break;
  }
}

// Cases the random runs found: each must read back as it was written.
TEST(FormulaRobustness, WrittenTextReadsBackUnchanged) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      // A line break before letters is no control word: no space goes in.
      {u"\\\\x\\pu{ab}", u"\\\\xab"},
      // A "}" after a command closes its group and is no argument of it.
      {u"\\frac{\\overset}{x}", u"\\frac{\\overset{}{}}{x}"},
      // An unclosed font argument gets every missing brace.
      {u"\\mathbb{a{b{c", u"\\mathbb{a{b{c}}}"},
      // A unit that is none loses a last "^", which would take what follows.
      {u"\\pu{q^}y", u"qy"},
  };
  for (const auto& [in, out] : cases) {
    const QString once = toLatex(*parseLatex(QString::fromUtf16(in)));
    EXPECT_EQ(once, QString::fromUtf16(out)) << QString::fromUtf16(in).toStdString();
    EXPECT_EQ(toLatex(*parseLatex(once)), once) << QString::fromUtf16(in).toStdString();
  }
}

// A "^" typed into a word that never became a charge is an exponent.
TEST(FormulaRobustness, CaretOfAnEndedWordIsAnExponent) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"C^=", u"C^{=}"},
      {u"C^0/", u"\\frac{C^{0}}{}"},
  };
  for (const auto& [keys, latex] : cases) {
    FormulaEditor editor;
    for (QChar c : QString::fromUtf16(keys)) editor.type(QString(c));
    editor.finish();
    EXPECT_EQ(editor.latex(), QString::fromUtf16(latex)) << QString::fromUtf16(keys).toStdString();
    EXPECT_EQ(toLatex(*parseLatex(editor.latex())), editor.latex());
  }
}

// Deep nesting of every kind stays within the cap, also when written and read
// again, and does not exhaust the stack.
TEST(FormulaRobustness, DeepInputStaysBounded) {
  const char16_t* openers[] = {u"{", u"\\frac{", u"x^{", u"\\sqrt[", u"\\left(", u"\\begin{pmatrix}", u"^", u"_"};
  for (const char16_t* opener : openers) {
    const QString latex = QString::fromUtf16(opener).repeated(20000) + u'x';
    const RowPtr tree = parseLatex(latex);
    EXPECT_LE(nestingBelow(*tree), kMaxNesting + 1) << QString::fromUtf16(opener).toStdString();
    EXPECT_LE(nestingBelow(*parseLatex(toLatex(*tree))), kMaxNesting + 1);
  }
  FormulaEditor editor;
  for (int i = 0; i < 3000; ++i)
    editor.type(i % 3 == 0 ? QStringLiteral("(") : i % 3 == 1 ? QStringLiteral("/") : QStringLiteral("^"));
  editor.type(QStringLiteral("x"));
  EXPECT_LE(nestingBelow(editor.root()), kMaxNesting);
}
