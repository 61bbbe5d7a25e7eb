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

// Editing mixed into typing keeps the run in place and the tree sound.
TEST(FormulaTyping, EditingKeepsTheRunInPlace) {
  const char16_t* const pool[] = {u"1", u"2", u" ", u"H", u"O", u"F", u"D", u"a", u"e", u"k", u"g", u"x", u"+",
                                  u"-", u"=", u"^", u"_", u"(", u")", u"/", u"[", u"]", u">", u"|", u"i", u"n"};
  std::mt19937 rng(2512);
  std::uniform_int_distribution<size_t> pick(0, std::size(pool) - 1);
  std::uniform_int_distribution<int> action(0, 29);
  for (int session = 0; session < 3000; ++session) {
    FormulaEditor e;
    qint64 now = 0;
    e.setClockForTest([&] { return now; });
    QStringList done;
    for (int n = 0; n < 20; ++n) {
      now += action(rng) * 100000;
      switch (action(rng)) {
        case 0:
          e.moveBy(-1, n % 2);
          done << "<left>";
          break;
        case 1:
          e.moveBy(1, n % 3 == 0);
          done << "<right>";
          break;
        case 2:
          e.backspace();
          done << "<bs>";
          break;
        case 3:
          e.deleteForward();
          done << "<del>";
          break;
        case 4:
          e.undo();
          done << "<undo>";
          break;
        case 5:
          e.redo();
          done << "<redo>";
          break;
        case 6:
          e.home(n % 2);
          done << "<home>";
          break;
        case 7:
          e.nextBox();
          done << "<tab>";
          break;
        case 8:
          e.paste(e.cut().value_or(QStringLiteral("\\frac{#@}{#?}")));
          done << "<cut+paste>";
          break;
        case 9:
          e.setCaret(e.positions()[static_cast<size_t>(n) % e.positions().size()], n % 2);
          done << "<set>";
          break;
        default: {
          const QString k = QString::fromUtf16(pool[pick(rng)]);
          done << k;
          e.type(k);
        }
      }
      ASSERT_TRUE(runBeforeCaret(e)) << done.join(u'\u00B7').toStdString();
      ASSERT_GE(e.index(), 0);
      ASSERT_LE(e.index(), e.row().size());
      e.display();
    }
    e.finish();
    ASSERT_EQ(e.openPiece(), nullptr) << done.join(u'\u00B7').toStdString();
    // Scripts typed next to each other read back as one, so the text settles on the first reading.
    const QString once = toLatex(*parseLatex(e.latex()));
    ASSERT_EQ(toLatex(*parseLatex(once)), once) << done.join(u'\u00B7').toStdString();
  }
}
