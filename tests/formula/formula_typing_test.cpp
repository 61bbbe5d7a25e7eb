#include <gtest/gtest.h>

#include <random>

#include "app/formula/formula_editor.h"
#include "app/formula/latex_reader.h"
#include "tests/formula/tree_helpers.h"

using namespace plumwick;

namespace {

void keys(FormulaEditor& e, const QString& text) {
  for (QChar c : text) e.type(QString(c));
}

// Whether the open run, if any, stands just before the caret.
bool runBeforeCaret(const FormulaEditor& e) {
  const Piece* run = e.openPiece();
  return !run || (run->parent() == &e.row() && e.index() > 0 && e.row().at(e.index() - 1) == run);
}

}  // namespace

// Letters that close a unit run are typed again; the closing key then goes
// after them, into the run they may have opened.
TEST(FormulaTyping, KeysStayInOrderAfterANumberAndASpace) {
  const std::pair<const char*, const char*> cases[] = {
      {"2 H2+O2", "2\\,\\ce{H2}+\\ce{O2}"},
      {"3 NaCl=x", "3\\,\\ce{NaCl}=x"},
      {"(1 H)D", "\\left(1H\\right)D"},
      {"2 Ca(OH)2", "2\\,\\ce{Ca(OH)2}"},
      {"2 H  O", "2HO"},
      {"5 kg", "5\\,\\pu{kg}"},
      {"5 x+", "5x+"},
  };
  for (const auto& [typed, latex] : cases) {
    FormulaEditor e;
    for (QChar c : QString(typed)) {
      e.type(QString(c));
      EXPECT_TRUE(runBeforeCaret(e)) << typed << " at " << QString(c).toStdString();
    }
    e.finish();
    EXPECT_EQ(e.latex(), latex) << typed;
  }
}

// A "^" typed after a chemical-looking word that did not stay chemical opens
// the exponent, as after any other letters.
TEST(FormulaTyping, ACaretAfterAWordKeepsItsExponent) {
  const std::pair<const char*, const char*> cases[] = {
      {"x^=", "x^{=}"}, {"Fe^=", "Fe^{=}"},   {"Fe^ 2", "Fe^{2}"}, {"Fe^2", "Fe^{2}"}, {"C^0/", "\\frac{C^{0}}{}"},
      {"Fe^", "Fe^{}"}, {"Fe^+1", "Fe^{+1}"},
  };
  for (const auto& [typed, latex] : cases) {
    FormulaEditor e;
    keys(e, typed);
    e.finish();
    EXPECT_EQ(e.latex(), latex) << typed;
    EXPECT_EQ(toLatex(*parseLatex(e.latex())), e.latex()) << typed;
  }
}

// finish() settles every run, also one that settling a unit opened.
TEST(FormulaTyping, FinishLeavesNoRunOpen) {
  for (const char* typed : {"5 Delta", "2 H2", "3 NaCl", "5 kg"}) {
    FormulaEditor e;
    keys(e, typed);
    e.finish();
    EXPECT_EQ(e.openPiece(), nullptr) << typed;
    EXPECT_EQ(e.display().latex, e.latex()) << typed;
  }
  FormulaEditor moved;
  keys(moved, "5 Delta");
  moved.moveBy(-1);
  EXPECT_EQ(moved.openPiece(), nullptr);
  EXPECT_EQ(moved.display().latex, "5\\Delta");
}

// Random typing sessions never leave the open run anywhere but just before the caret.
TEST(FormulaTyping, TheOpenRunStaysJustBeforeTheCaret) {
  const char16_t* const pool[] = {u"1", u"2", u"0", u" ", u" ", u" ", u"H", u"O", u"N", u"C", u"F", u"D",
                                  u"a", u"e", u"l", u"k", u"g", u"m", u"x", u"s", u"+", u"-", u"=", u"^",
                                  u"_", u"(", u")", u"/", u"[", u"]", u">", u"*", u".", u",", u"|"};
  std::mt19937 rng(37);
  std::uniform_int_distribution<size_t> pick(0, std::size(pool) - 1);
  std::uniform_int_distribution<int> length(1, 14);
  int broken = 0;
  std::string first;
  for (int session = 0; session < 20000; ++session) {
    FormulaEditor e;
    QString typed;
    bool ok = true;
    for (int n = length(rng); n > 0 && ok; --n) {
      const QString k = QString::fromUtf16(pool[pick(rng)]);
      typed += k;
      e.type(k);
      ok = runBeforeCaret(e);
    }
    if (ok) {
      e.finish();
      ok = !e.openPiece();
    }
    if (!ok) {
      if (first.empty()) first = typed.toStdString();
      ++broken;
    }
  }
  EXPECT_EQ(broken, 0) << "first: \"" << first << "\"";
}
