/*
 * Builds the formula tree, changes its rows and measures it. Ownership runs downwards through
 * unique pointers, while the plain parent pointers run upwards: inserting into a row or adopting a
 * row sets them, and taking atoms out of a row clears them. The queries at the end walk the tree
 * by recursion through rows(), or climb it by the parent pointers.
 */
#include "app/formula/formula_tree.h"

#include <algorithm>

#include "app/formula/notation.h"

namespace plumwick {

MathRow::MathRow(AtomList atoms) {
  insertAll(0, std::move(atoms));
}

MathRow::~MathRow() = default;

// The atom must not be null and the index must lie in 0 to size(), as neither is checked. The
// parent is set first because the move empties the pointer.
void MathRow::insert(int index, AtomPtr atom) {
  atom->holderRow = this;
  atomList.insert(atomList.begin() + index, std::move(atom));
}

void MathRow::insertAll(int index, AtomList atoms) {
  for (auto& a : atoms) a->holderRow = this;
  atomList.insert(atomList.begin() + index, std::make_move_iterator(atoms.begin()),
                  std::make_move_iterator(atoms.end()));
}

AtomPtr MathRow::removeAt(int index) {
  AtomPtr a = std::move(atomList[static_cast<size_t>(index)]);
  atomList.erase(atomList.begin() + index);
  a->holderRow = nullptr;
  return a;
}

// Takes out the half-open range and hands its atoms to the caller: 1 to 3 of a, b, c, d returns b,
// c and leaves a, d. The moved-out slots stay null until the one erase after the loop. An empty or
// reversed range changes nothing.
AtomList MathRow::removeRange(int start, int end) {
  AtomList out;
  if (end <= start) return out;
  out.reserve(static_cast<size_t>(end - start));
  for (int i = start; i < end; ++i) {
    atomList[static_cast<size_t>(i)]->holderRow = nullptr;
    out.push_back(std::move(atomList[static_cast<size_t>(i)]));
  }
  atomList.erase(atomList.begin() + start, atomList.begin() + end);
  return out;
}

int MathRow::indexOf(const Atom* atom) const {
  for (size_t i = 0; i < atomList.size(); ++i) {
    if (atomList[i].get() == atom) return static_cast<int>(i);
  }
  return -1;
}

// The row must not be null; optional rows are tested by the callers.
RowPtr Atom::adopt(RowPtr row) {
  row->holderAtom = this;
  return row;
}

Frac::Frac(RowPtr n, RowPtr d) : Atom(AtomKind::Frac), num(adopt(std::move(n))), den(adopt(std::move(d))) {}

Script::Script(RowPtr sub, RowPtr sup) : Atom(AtomKind::Script) {
  setSub(std::move(sub));
  setSup(std::move(sup));
}

// Missing rows are left out, so a single entry may be either the sub or the sup; use sub() and
// sup() to tell them apart.
std::vector<MathRow*> Script::rows() const {
  std::vector<MathRow*> r;
  if (subRow) r.push_back(subRow.get());
  if (supRow) r.push_back(supRow.get());
  return r;
}

MathRow& Script::ensureSub() {
  if (!subRow) setSub(makeRow());
  return *subRow;
}

MathRow& Script::ensureSup() {
  if (!supRow) setSup(makeRow());
  return *supRow;
}

Root::Root(RowPtr b, RowPtr degree) : Atom(AtomKind::Root), body(adopt(std::move(b))) {
  if (degree) degreeRow = adopt(std::move(degree));
}

std::vector<MathRow*> Root::rows() const {
  if (degreeRow) return {degreeRow.get(), body.get()};
  return {body.get()};
}

Accent::Accent(QString c, RowPtr b) : Atom(AtomKind::Accent), cmd(std::move(c)), body(adopt(std::move(b))) {}

Fence::Fence(QString l, QString r, RowPtr b)
    : Atom(AtomKind::Fence), left(std::move(l)), right(std::move(r)), body(adopt(std::move(b))) {}

Grid::Grid(QString e, std::vector<std::vector<RowPtr>> c)
    : Atom(AtomKind::Grid), env(std::move(e)), cells(adoptAll(std::move(c))) {}

// Runs while the members are being initialised, since the cells are const afterwards; it touches
// only the rows passed in.
std::vector<std::vector<RowPtr>> Grid::adoptAll(std::vector<std::vector<RowPtr>> c) {
  for (auto& line : c) {
    for (auto& cell : line) cell = adopt(std::move(cell));
  }
  return c;
}

std::vector<MathRow*> Grid::rows() const {
  std::vector<MathRow*> r;
  for (const auto& line : cells) {
    for (const auto& cell : line) r.push_back(cell.get());
  }
  return r;
}

RowPtr makeRow(AtomList atoms) {
  return std::make_unique<MathRow>(std::move(atoms));
}

AtomPtr makeSym(const QString& symbol) {
  return std::make_unique<Sym>(symbol);
}

// Searches depth first and stops at the first hit. A word counts only when isChemical accepts it;
// a label always counts.
bool hasChemistry(const MathRow& row) {
  for (int i = 0; i < row.size(); ++i) {
    const Atom* a = row[i];
    if (const Piece* p = a->as<Piece>()) {
      if (p->pieceKind == PieceKind::label) return true;
      if (p->pieceKind == PieceKind::word && isChemical(p->value, false)) return true;
    } else if (const Sym* s = a->as<Sym>()) {
      if (s->symbol == u"\\longrightarrow" || s->symbol == u"\\longrightleftharpoons") return true;
    }
    for (const MathRow* r : a->rows()) {
      if (hasChemistry(*r)) return true;
    }
  }
  return false;
}

// Each step climbs from a holding atom to the atom that holds its row. A fraction's numerator in
// the root row gives 1. An atom that stands in no row ends the climb uncounted.
int depthOf(const MathRow& row) {
  int d = 0;
  for (const Atom* a = row.parent(); a && a->parent(); a = a->parent()->parent()) ++d;
  return d;
}

int nestingBelow(const MathRow& row) {
  int n = 0;
  for (int i = 0; i < row.size(); ++i) n = std::max(n, nestingOf(*row[i]));
  return n;
}

// Recurses in turn with nestingBelow: a fraction with a root in its numerator gives 2, one level
// for the numerator and one for the root's body; a plain symbol gives 0.
int nestingOf(const Atom& atom) {
  int n = 0;
  for (const MathRow* r : atom.rows()) n = std::max(n, 1 + nestingBelow(*r));
  return n;
}

}  // namespace plumwick
