/*
 * Types keystrokes into a formula editor and compares the LaTeX it stores, the LaTeX it displays,
 * its caret, selection and undo steps with expected values. The table tests pass keys through a
 * helper that starts with a fresh editor per case and finishes it before reading the result, so no
 * state leaks between cases. The later tests drive an editor directly, because they look at states
 * that exist before finishing or that the stored LaTeX doesn't show.
 */
#include "app/formula/formula_editor.h"

#include <gtest/gtest.h>

#include "app/formula/latex_reader.h"
#include "tests/formula/tree_helpers.h"

using namespace plumwick;

namespace {
// Types each code point into a fresh editor, finishes, gives the stored LaTeX.
QString typed(const QString& keys) {
  FormulaEditor editor;
  for (qsizetype i = 0; i < keys.size();) {
    // A character beyond U+FFFF takes two QChars, so both halves go in as one key; sent singly,
    // each would be an invalid half character.
    const qsizetype n = keys[i].isHighSurrogate() ? 2 : 1;
    editor.type(keys.mid(i, n));
    i += n;
  }
  // Words still being typed are settled here: "Delta" stays as letters until finishing turns it
  // into \Delta.
  editor.finish();
  return editor.latex();
}

struct Case {
  const char16_t* keys;
  const char16_t* latex;
};

// EXPECT lets the remaining cases run after a mismatch, and the streamed keys tell which case
// failed, since they all share one line.
void expectAll(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(typed(QString::fromUtf16(c.keys)), QString::fromUtf16(c.latex))
        << QString::fromUtf16(c.keys).toStdString();
  }
}
}  // namespace

// Neighbouring cases pin where a slot ends. In "x^2+1" the plus leaves the filled exponent, while
// in "x^-1" the minus stays because the exponent is still empty. A space steps out of a slot, so
// "/1 2" skips the empty denominator and puts 2 after the fraction. A slash takes a bracketed
// group without its brackets: "((a)/b" keeps just the outer pair, which is closed although no ")"
// was typed for it.
TEST(FormulaEditor, TypesStructures) {
  expectAll({
      {u"a/b", u"\\frac{a}{b}"},
      {u"(a+b)/2", u"\\frac{a+b}{2}"},
      {u"(a+b)/(c+d)", u"\\frac{a+b}{c+d}"},
      {u"/", u"\\frac{}{}"},
      {u"/1 2", u"\\frac{1}{}2"},
      {u"a+2*b/", u"a+\\frac{2\\cdot b}{}"},
      {u"x^2/", u"\\frac{x^{2}}{}"},
      {u"x^2+1", u"x^{2}+1"},
      {u"x^-1", u"x^{-1}"},
      {u"x^2 y", u"x^{2}y"},
      {u"x^ y", u"x^{y}"},
      {u"x^", u"x^{}"},
      {u"e^-x", u"e^{-x}"},
      {u"x^2^3", u"x^{23}"},
      {u"x_n+1", u"x_{n+1}"},
      {u"x_i+y", u"x_{i}+y"},
      {u"x_i=", u"x_{i}="},
      {u"x_1,2", u"x_{1,2}"},
      {u"x_ ", u"x_{}"},
      {u"x_(", u"x_{\\left(\\right)}"},
      {u"sum_i=1^n", u"\\sum_{i=1}^{n}"},
      {u"|x|", u"\\left|x\\right|"},
      {u"a)", u"a)"},
      {u"(a", u"\\left(a\\right)"},
      {u"[a]b", u"\\left[a\\right]b"},
      {u"((a)/b", u"\\left(\\frac{a}{b}\\right)"},
  });
}

// Longer signs must win over their beginnings: "<=>" ends as one arrow, not \le followed by ">".
// Two dots stay dots and the third makes \ldots. A lone backslash leaves nothing in the result.
TEST(FormulaEditor, TypesSignsArrowsAndSpecialCharacters) {
  expectAll({
      {u"2*3", u"2\\cdot 3"},
      {u"a+-b", u"a\\pm b"},
      {u"a-+b", u"a\\mp b"},
      {u"a<=b", u"a\\le b"},
      {u"a>=b", u"a\\ge b"},
      {u"a!=b", u"a\\ne b"},
      {u"a~=b", u"a\\approx b"},
      {u"x...", u"x\\ldots"},
      {u"x..", u"x.."},
      {u"a->b", u"a\\to b"},
      {u"a=>b", u"a\\Rightarrow b"},
      {u"a<=>b", u"a\\Leftrightarrow b"},
      {u"{}~#$%&\\", u"\\{\\}\\sim\\#\\$\\%\\&"},
      {u"int x dx", u"\\int x\\,dx"},
      {u"a b", u"ab"},
  });
}

// Context decides the reading. "O2->" takes the minus as a charge and leaves ">", whereas the
// space in "O2 ->" ends the formula first and gives a reaction arrow. "e-" becomes an electron
// after Cu or H2O but stays plain after x. "Area" and "Xy+" guard against ordinary letters being
// taken for chemistry.
TEST(FormulaEditor, TypesChemistryAndUnits) {
  expectAll({
      {u"H2O", u"\\ce{H2O}"},
      {u"2H2O", u"2\\,\\ce{H2O}"},
      {u"Area", u"Area"},
      {u"5 kg", u"5\\,\\pu{kg}"},
      {u"5 kg m", u"5\\,\\pu{kg m}"},
      {u"5 m/s^-1", u"5\\,\\pu{m/s^-1}"},
      {u"5 x+", u"5x+"},
      {u"3,5 g", u"3,5\\,\\pu{g}"},
      {u"Ca(OH)2", u"\\ce{Ca(OH)2}"},
      {u"Fe3+", u"\\ce{Fe^{3+}}"},
      {u"Na+ ", u"\\ce{Na+}"},
      {u"CO2 ^", u"\\ce{CO2}\\uparrow"},
      {u"CaCO3 v", u"\\ce{CaCO3}\\downarrow"},
      {u"a->[heat]", u"a\\xrightarrow{\\text{heat}}"},
      {u"a->[]b", u"a\\longrightarrow b"},
      {u"a->[x", u"a\\xrightarrow{\\text{x}}"},
      {u"O2->", u"\\ce{O^{2-}}>"},
      {u"O2 ->", u"\\ce{O2}\\longrightarrow"},
      {u"H2 + O2 -> H2O", u"\\ce{H2}+\\ce{O2}\\longrightarrow\\ce{H2O}"},
      {u"Cu + e-", u"\\ce{Cu}+\\ce{e-}"},
      {u"x + e-", u"x+e-"},
      {u"H2O -> e-", u"\\ce{H2O}\\longrightarrow\\ce{e-}"},
      {u"Nb", u"\\ce{Nb}"},
      {u"Delta x", u"\\Delta x"},
      {u"NN", u"\\mathbb{N}"},
      {u"H2 <=>", u"\\ce{H2}\\longrightleftharpoons"},
      {u"Xy+", u"Xy+"},
  });
}

// Words are replaced as soon as they match, even inside longer input: "zeta" gives z\eta and "pin"
// gives \pi n. "infty" must still work although "inf" is already a shortcut.
TEST(FormulaEditor, AppliesShortcutWords) {
  expectAll({
      {u"alpha", u"\\alpha"},         {u"beta", u"\\beta"},
      {u"zeta", u"z\\eta"},           {u"pin", u"\\pi n"},
      {u"inf", u"\\infty"},           {u"infty", u"\\infty"},
      {u"inf+", u"\\infty+"},         {u"infa", u"\\infty a"},
      {u"sinx", u"\\sin x"},          {u"xx", u"\\times"},
      {u"sqrt2", u"\\sqrt{2}"},       {u"root3", u"\\sqrt[3]{}"},
      {u"absx", u"\\left|x\\right|"}, {u"vecv", u"\\vec{v}"},
      {u"barz", u"\\overline{z}"},    {u"30deg", u"30^{\\circ}"},
      {u"x_max", u"x_{\\max}"},       {u"x_ab", u"x_{\\mathrm{ab}}"},
      {u"x_Delta", u"x_{\\Delta}"},   {u"RR", u"\\mathbb{R}"},
  });
}

// "\frac12" is read as LaTeX, while the reaction has to go through the typing rules to gain its
// \ce parts and long arrow.
TEST(FormulaEditor, LatexFromTypedReadsOrTypes) {
  EXPECT_EQ(latexFromTyped("\\frac12"), "\\frac{1}{2}");
  EXPECT_EQ(latexFromTyped("x^2"), "x^{2}");
  EXPECT_EQ(latexFromTyped(""), "");
  EXPECT_EQ(latexFromTyped(QString::fromUtf16(u"\U0001D400+1")), QString::fromUtf16(u"\U0001D400+1"));
  EXPECT_EQ(latexFromTyped("H2O -> H2 + O2"), "\\ce{H2O}\\longrightarrow\\ce{H2}+\\ce{O2}");
}

TEST(FormulaEditor, StartsFromLatexWithTheCaretAtTheEnd) {
  FormulaEditor editor("\\frac{a}{b}+x");
  EXPECT_EQ(&editor.row(), &editor.root());
  // The fraction counts as one piece in its row, so fraction, plus and x put the caret at 3.
  EXPECT_EQ(editor.index(), 3);
  EXPECT_FALSE(editor.anchor());
  EXPECT_EQ(editor.lastTyped(), "");
  EXPECT_EQ(editor.latex(), "\\frac{a}{b}+x");
  editor.type("2");
  EXPECT_EQ(editor.latex(), "\\frac{a}{b}+x2");
  EXPECT_FALSE(editor.chemistry());
}

TEST(FormulaEditor, DisplayShowsBoxesAndTheOpenRun) {
  FormulaEditor editor;
  editor.type("/");
  EXPECT_EQ(editor.display().latex, "\\frac{{\\color{#C3CBD7}\\square}}{{\\color{#C3CBD7}\\square}}");
  FormulaEditor label;
  for (const char* k : {"a", "-", ">", "["}) label.type(k);
  // ASSERT stops the test here if the bracket after the arrow opened no label, as the checks below
  // depend on it.
  ASSERT_NE(label.openPiece(), nullptr);
  EXPECT_EQ(label.display().latex, "a\\xrightarrow{{\\color{#C3CBD7}\\square}}");
  EXPECT_TRUE(label.chemistry());
  FormulaEditor capital;
  for (const char* k : {"D", "e", "l", "t", "a"}) capital.type(k);
  EXPECT_EQ(capital.display().latex, "Delta");  // still being typed
  capital.finish();
  EXPECT_EQ(capital.display().latex, "\\Delta");
}

TEST(FormulaEditor, NotifiesAndRecordsEachKey) {
  FormulaEditor editor;
  qint64 now = 0;
  // Each reading moves the clock on by 1000, so the result doesn't depend on how fast the test
  // runs.
  editor.setClockForTest([&] { return now += 1000; });
  int notes = 0;
  QObject::connect(&editor, &FormulaEditor::changed, [&] { ++notes; });
  editor.type("a");
  editor.type("b");
  editor.type(" ");
  editor.type("c");
  EXPECT_EQ(notes, 4);
  EXPECT_EQ(editor.lastTyped(), "c");
  // a and b merge into one step; the space records its own, and so does the c after it.
  ASSERT_EQ(editor.undoStack().size(), 3u);
  EXPECT_EQ(editor.undoStack()[0].latex, "");
  EXPECT_EQ(editor.undoStack()[1].latex, "ab");
  EXPECT_EQ(editor.undoStack()[2].latex, "ab");
  // A step holds the state before its key: the space found the caret at index 2, behind a and b.
  EXPECT_EQ(editor.undoStack()[1].path, std::vector<int>{2});
  editor.finish();
  EXPECT_EQ(notes, 5);
}

// A path alternates between a piece's index in its row and a row's index in that piece, and ends
// with the caret's index. The script is a piece of its own after x, hence the 1 in the middle.
TEST(FormulaEditor, SnapshotPathLeadsToTheCaret) {
  FormulaEditor editor;
  for (const char* k : {"a", "+", "/", "x", "^"}) editor.type(k);
  editor.type(" ");  // not a burst: records where the caret stood before it
  // Root [a + frac]; the caret is in the frac's numerator (row 0), in x's script (row 0), at 0.
  EXPECT_EQ(editor.undoStack().back().path, (std::vector<int>{2, 0, 1, 0, 0}));
  EXPECT_EQ(editor.undoStack().back().latex, "a+\\frac{x^{}}{}");
}

TEST(FormulaEditor, UndoHistoryKeepsTheNewest200Steps) {
  FormulaEditor editor;
  // Spaces don't merge into one step as a run of letters can, so 205 of them exceed the limit by
  // five.
  for (int i = 0; i < 205; ++i) editor.type(" ");
  EXPECT_EQ(editor.undoStack().size(), 200u);
}

TEST(FormulaEditor, SelectionIsWrappedOrReplaced) {
  struct Sel {
    const char* key;
    const char* latex;
  };
  for (const Sel& s :
       {Sel{"/", "\\frac{a+b}{}"}, Sel{"(", "\\left(a+b\\right)"}, Sel{"|", "\\left|a+b\\right|"}, Sel{"x", "x"}}) {
    // Typing uses up the selection, so each key needs a new editor with a+b selected again.
    FormulaEditor editor("a+b");
    editor.selectAll();
    editor.type(s.key);
    editor.finish();
    EXPECT_EQ(editor.latex(), s.latex) << s.key;
    EXPECT_FALSE(editor.hasSelection());
  }
}

TEST(FormulaEditor, NestingStopsAtTheCap) {
  FormulaEditor editor;
  // Brackets alone go to three times the cap; scripts, a fraction and a root then try to go deeper
  // by other routes.
  for (int i = 0; i < 3 * kMaxNesting; ++i) editor.type("(");
  for (int i = 0; i < 3 * kMaxNesting; ++i) editor.type("x^");
  editor.type("y/");
  editor.type("sqrt");
  editor.finish();
  const RowPtr back = parseLatex(editor.latex());
  EXPECT_LE(nestingBelow(editor.root()), kMaxNesting);
  // Reading the stored LaTeX back and writing it again must change nothing, so a formula at the
  // cap survives being saved and loaded.
  EXPECT_EQ(toLatex(*back), editor.latex());
}
