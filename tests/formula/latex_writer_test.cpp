/*
 * Builds formula trees by hand and compares the LaTeX written from them, so a failure here does
 * not involve the reader. Two outputs are covered: toLatex gives the trimmed text that is stored,
 * while emitLatex gives untrimmed text with a record of which stretch came from which atom, row or
 * label. In its editing form, emitLatex also draws a coloured box where a row is empty.
 */
#include "app/formula/latex_writer.h"

#include <gtest/gtest.h>

#include "tests/formula/tree_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {
QString stored(RowPtr r) {
  return toLatex(*r);
}
// The flag asks for the editing form; only the text is kept here, the recorded ranges are dropped.
QString editing(RowPtr r) {
  return emitLatex(*r, true).latex;
}
}  // namespace

TEST(LatexWriter, WritesEachStructure) {
  EXPECT_EQ(stored(row(sym(u"x"), sup(row(sym(u"2"))))), "x^{2}");
  EXPECT_EQ(stored(row(sup(row(sym(u"2"))))), "{}^{2}");
  EXPECT_EQ(stored(row(sym(u"x"), subsup(row(sym(u"1")), row(sym(u"2"))))), "x_{1}^{2}");
  EXPECT_EQ(stored(row(frac(row(sym(u"a")), row(sym(u"b"))))), "\\frac{a}{b}");
  EXPECT_EQ(stored(row(frac(row(), row(sym(u"b"))))), "\\frac{}{b}");
  EXPECT_EQ(editing(row(frac(row(), row(sym(u"b"))))), "\\frac{{\\color{#C3CBD7}\\square}}{b}");
  EXPECT_EQ(stored(row()), "");
  EXPECT_EQ(editing(row()), "{\\color{#C3CBD7}\\square}");
  EXPECT_EQ(stored(row(root(row(sym(u"x")), row(sym(u"3"))))), "\\sqrt[3]{x}");
  EXPECT_EQ(stored(row(fence(u"(", u")", row(sym(u"x"))))), "\\left(x\\right)");
  EXPECT_EQ(stored(row(fence(u"(", u".", row(sym(u"x"))))), "\\left(x\\right.");
  EXPECT_EQ(stored(row(std::make_unique<Accent>("\\vec", row(sym(u"v"))))), "\\vec{v}");

  std::vector<std::vector<RowPtr>> cells(2);
  cells[0].push_back(row(sym(u"a")));
  cells[0].push_back(row(sym(u"b")));
  cells[1].push_back(row(sym(u"c")));
  cells[1].push_back(row(sym(u"d")));
  EXPECT_EQ(stored(row(std::make_unique<Grid>("pmatrix", std::move(cells)))),
            "\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}");
}

// A control word runs on over any letters after it, so \alpha and x need a blank between them. A
// digit gets one too, as in \cdot 2, and so does a letter outside ASCII. A bracket or another
// backslash ends the word by itself.
TEST(LatexWriter, SeparatesControlWordsOnlyBeforeLetters) {
  EXPECT_EQ(stored(row(sym(u"\\cdot"), sym(u"2"))), "\\cdot 2");
  EXPECT_EQ(stored(row(sym(u"\\alpha"), sym(u"\\,"))), "\\alpha\\,");
  EXPECT_EQ(stored(row(sym(u"\\alpha"), sym(u"("))), "\\alpha(");
  EXPECT_EQ(stored(row(sym(u"\\alpha"), sym(u"\\beta"))), "\\alpha\\beta");
  EXPECT_EQ(stored(row(sym(u"\\alpha"), sym(u"\u00E9"))), QString::fromUtf16(u"\\alpha \u00E9"));
}

TEST(LatexWriter, WritesPiecesByKind) {
  struct Case {
    RowPtr tree;
    const char16_t* latex;
  };
  // What a piece writes can depend on its neighbours: H2O gets a thin space after the digit 2 but
  // none after x, and CO becomes \ce{CO} here because an arrow label stands in the same tree. An
  // unknown unit such as xyz falls back to plain trimmed text. A subscript of several letters is
  // set upright with \mathrm, while a single letter or digits stay as they are.
  Case cases[] = {
      {row(piece(PieceKind::unit, u"m/s")), u"\\,\\pu{m/s}"},
      {row(piece(PieceKind::unit, u"degC")), u"\\,\\pu{\u00B0C}"},
      {row(piece(PieceKind::unit, u" xyz ")), u"xyz"},
      {row(piece(PieceKind::unit, u"%")), u"\\,\\pu{\\%}"},
      {row(sym(u"2"), piece(PieceKind::word, u"H2O")), u"2\\,\\ce{H2O}"},
      {row(sym(u"x"), piece(PieceKind::word, u"H2O")), u"x\\ce{H2O}"},
      {row(piece(PieceKind::word, u"Fe3+")), u"\\ce{Fe^{3+}}"},
      {row(piece(PieceKind::word, u"Delta")), u"\\Delta"},
      {row(piece(PieceKind::word, u"Area{}")), u"Area"},
      {row(piece(PieceKind::word, u"CO"), piece(PieceKind::label, u"")), u"\\ce{CO}\\longrightarrow"},
      {row(piece(PieceKind::label, u"heat")), u"\\xrightarrow{\\text{heat}}"},
      {row(piece(PieceKind::text, u"a_b")), u"\\text{a\\_b}"},
      {row(piece(PieceKind::raw, u"\\color{red}"), sym(u"x")), u"\\color{red}x"},
      {row(sym(u"a"), sub(row(sym(u"m"), sym(u"a"), sym(u"x")))), u"a_{\\mathrm{max}}"},
      {row(sym(u"a"), sub(row(sym(u"m")))), u"a_{m}"},
      {row(sym(u"a"), sub(row(sym(u"1"), sym(u"2")))), u"a_{12}"},
  };
  for (Case& c : cases) EXPECT_EQ(toLatex(*c.tree), QString::fromUtf16(c.latex));
}

TEST(LatexWriter, RecordsSpansOfAtomsRowsAndLabels) {
  RowPtr r = row(sym(u"\\alpha"), sym(u"x"), piece(PieceKind::label, u"heat"), sub(row(sym(u"a"), sym(u"b"))));
  const Emitted e = emitLatex(*r);
  EXPECT_EQ(e.latex, "\\alpha x\\xrightarrow{\\text{heat}}_{\\mathrm{ab}}");
  // Ranges are half-open offsets into e.latex: \alpha fills 0 to 6, so " x" is 6 to 8.
  const auto span = [&](SourceRange s) { return e.latex.mid(s.start, s.end - s.start); };
  EXPECT_EQ(span(e.atomRanges.at(r->at(1))), " x");  // the blank belongs to the x
  EXPECT_EQ(span(e.pieceRanges.at(r->at(2)->as<Piece>())), "heat");
  const MathRow* subRow = r->at(3)->as<Script>()->sub();
  // A row's range covers its atoms only; the \mathrm{} wrapped around them lies outside it.
  EXPECT_EQ(span(e.rowRanges.at(subRow)), "ab");
  EXPECT_EQ(span(e.atomRanges.at(subRow->at(1))), "b");
  EXPECT_EQ(span(e.rowRanges.at(r.get())), e.latex);

  Piece open(PieceKind::label, QString());
  RowPtr labelled = row();
  auto owned = std::make_unique<Piece>(PieceKind::label, QString());
  // Ranges are looked up by the piece's address, so the pointer is taken before ownership moves
  // into the row.
  Piece* label = owned.get();
  labelled->insert(0, std::move(owned));
  const Emitted typing = emitLatex(*labelled, true, label);
  EXPECT_EQ(typing.latex, "\\xrightarrow{{\\color{#C3CBD7}\\square}}");
  // The box text is 24 characters long, and the label's range starts at its opening brace.
  EXPECT_EQ(typing.latex.mid(typing.pieceRanges.at(label).start, 24), "{\\color{#C3CBD7}\\square}");
  // The piece passed here is equal in kind and value but is not the one in the tree. The label
  // being typed is matched by address, so this one is written as a plain empty arrow.
  EXPECT_EQ(emitLatex(*labelled, true, &open).latex, "\\longrightarrow");
}

TEST(LatexWriter, StoredFormIsTrimmedButRangesAreNot) {
  RowPtr r = row(sym(u"\\,"), sym(u"x"), sym(u" "));
  const Emitted e = emitLatex(*r);
  // "\\," takes two characters and x one, so the closing blank starts at 3, counted in the
  // untrimmed text.
  EXPECT_EQ(e.latex, "\\,x ");
  EXPECT_EQ(toLatex(*row(sym(u" "), sym(u"x"), sym(u" "))), "x");
  EXPECT_EQ(e.atomRanges.at(r->at(2)).start, 3);
}

TEST(LatexWriter, ChemistryFlagComesFromTheWholeTree) {
  EXPECT_FALSE(hasChemistry(*row(piece(PieceKind::word, u"CO"))));
  EXPECT_TRUE(hasChemistry(*row(piece(PieceKind::word, u"H2O"))));
  // The arrow sits inside a numerator, so the search has to go down into nested rows.
  EXPECT_TRUE(hasChemistry(*row(frac(row(sym(u"\\longrightleftharpoons")), row()))));
  EXPECT_TRUE(hasChemistry(*row(piece(PieceKind::label, u""))));
  // A label elsewhere lets CO count as chemistry.
  EXPECT_EQ(toLatex(*row(piece(PieceKind::word, u"CO"), piece(PieceKind::label, u"heat"))),
            "\\ce{CO}\\xrightarrow{\\text{heat}}");
}
