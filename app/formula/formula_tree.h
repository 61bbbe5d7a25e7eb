#pragma once
// The formula tree: rows of atoms, where some atoms hold further rows. Rows own
// their atoms and atoms their rows; the parent links are plain pointers that
// the row operations keep right. Nodes are compared by identity.
#include <QString>
#include <memory>
#include <vector>

namespace plumwick {

class Atom;
using AtomPtr = std::unique_ptr<Atom>;
using AtomList = std::vector<AtomPtr>;

// Deepest nesting of rows below the root row that the reader builds and the
// editor creates; deeper input is kept as verbatim LaTeX.
inline constexpr int kMaxNesting = 100;

// An ordered row of atoms.
class MathRow {
 public:
  MathRow() = default;
  explicit MathRow(AtomList atoms);
  MathRow(const MathRow&) = delete;
  MathRow& operator=(const MathRow&) = delete;
  ~MathRow();

  // The atom that holds this row; nullptr for the root row.
  Atom* parent() const { return holderAtom; }

  int size() const { return static_cast<int>(atomList.size()); }
  bool isEmpty() const { return atomList.empty(); }
  Atom* operator[](int i) const { return atomList[static_cast<size_t>(i)].get(); }
  Atom* at(int i) const { return atomList[static_cast<size_t>(i)].get(); }
  Atom* last() const { return atomList.empty() ? nullptr : atomList.back().get(); }

  void insert(int index, AtomPtr atom);
  void insertAll(int index, AtomList atoms);
  AtomPtr removeAt(int index);
  AtomList removeRange(int start, int end);
  // Index by identity, or -1.
  int indexOf(const Atom* atom) const;

 private:
  friend class Atom;
  Atom* holderAtom = nullptr;
  AtomList atomList;
};

using RowPtr = std::unique_ptr<MathRow>;

enum class AtomKind { Sym, Take, Piece, Frac, Script, Root, Accent, Fence, Grid };

// The base of all atom kinds.
class Atom {
 public:
  explicit Atom(AtomKind kind) : atomKind(kind) {}
  Atom(const Atom&) = delete;
  Atom& operator=(const Atom&) = delete;
  virtual ~Atom() = default;

  AtomKind kind() const { return atomKind; }
  // The row that holds the atom; nullptr while it stands in none.
  MathRow* parent() const { return holderRow; }
  // The rows this atom holds, in their fixed order.
  virtual std::vector<MathRow*> rows() const { return {}; }

  template <class T>
  T* as() {
    return T::matches(atomKind) ? static_cast<T*>(this) : nullptr;
  }
  template <class T>
  const T* as() const {
    return T::matches(atomKind) ? static_cast<const T*>(this) : nullptr;
  }

 protected:
  // Takes a row into this atom (sets its parent).
  RowPtr adopt(RowPtr row);

 private:
  friend class MathRow;
  AtomKind atomKind;
  MathRow* holderRow = nullptr;
};

// One LaTeX token: a character, a control sequence, "{,}" or a font command
// with its argument ("\mathbb{R}").
class Sym : public Atom {
 public:
  explicit Sym(QString symbol) : Atom(AtomKind::Sym), symbol(std::move(symbol)) {}
  static bool matches(AtomKind k) { return k == AtomKind::Sym || k == AtomKind::Take; }
  QString symbol;

 protected:
  Sym(AtomKind kind, QString symbol) : Atom(kind), symbol(std::move(symbol)) {}
};

// The operand slot of a template; writes nothing.
class Take : public Sym {
 public:
  Take() : Sym(AtomKind::Take, QString()) {}
  static bool matches(AtomKind k) { return k == AtomKind::Take; }
};

// The kinds of typed runs, in the writer's fixed order.
enum class PieceKind { word, unit, label, text, raw };

// A typed run of text.
class Piece : public Atom {
 public:
  Piece(PieceKind kind, QString value) : Atom(AtomKind::Piece), pieceKind(kind), value(std::move(value)) {}
  static bool matches(AtomKind k) { return k == AtomKind::Piece; }
  PieceKind pieceKind;
  QString value;
};

class Frac : public Atom {
 public:
  Frac(RowPtr num, RowPtr den);
  static bool matches(AtomKind k) { return k == AtomKind::Frac; }
  std::vector<MathRow*> rows() const override { return {num.get(), den.get()}; }
  const RowPtr num;
  const RowPtr den;
};

// Attaches to the atom before it in its row; at least one of sub and sup.
class Script : public Atom {
 public:
  Script(RowPtr sub, RowPtr sup);
  static bool matches(AtomKind k) { return k == AtomKind::Script; }
  std::vector<MathRow*> rows() const override;
  MathRow* sub() const { return subRow.get(); }
  MathRow* sup() const { return supRow.get(); }
  // The row, made empty first when missing.
  MathRow& ensureSub();
  MathRow& ensureSup();
  void setSub(RowPtr row) { subRow = row ? adopt(std::move(row)) : nullptr; }
  void setSup(RowPtr row) { supRow = row ? adopt(std::move(row)) : nullptr; }

 private:
  RowPtr subRow;
  RowPtr supRow;
};

class Root : public Atom {
 public:
  Root(RowPtr body, RowPtr degree);
  static bool matches(AtomKind k) { return k == AtomKind::Root; }
  std::vector<MathRow*> rows() const override;
  const RowPtr body;
  MathRow* degree() const { return degreeRow.get(); }

 private:
  RowPtr degreeRow;
};

// \vec, \overline, \hat, \bar or \dot over a row.
class Accent : public Atom {
 public:
  Accent(QString cmd, RowPtr body);
  static bool matches(AtomKind k) { return k == AtomKind::Accent; }
  std::vector<MathRow*> rows() const override { return {body.get()}; }
  const QString cmd;
  const RowPtr body;
};

// A row between \left and \right delimiters; "." means none.
class Fence : public Atom {
 public:
  Fence(QString left, QString right, RowPtr body);
  static bool matches(AtomKind k) { return k == AtomKind::Fence; }
  std::vector<MathRow*> rows() const override { return {body.get()}; }
  QString left;
  QString right;
  const RowPtr body;
};

// An environment of cells (pmatrix, cases…); grid rows may differ in length.
class Grid : public Atom {
 public:
  Grid(QString env, std::vector<std::vector<RowPtr>> cells);
  static bool matches(AtomKind k) { return k == AtomKind::Grid; }
  std::vector<MathRow*> rows() const override;
  const QString env;
  const std::vector<std::vector<RowPtr>> cells;

 private:
  std::vector<std::vector<RowPtr>> adoptAll(std::vector<std::vector<RowPtr>> c);
};

inline RowPtr makeRow() {
  return std::make_unique<MathRow>();
}
RowPtr makeRow(AtomList atoms);
AtomPtr makeSym(const QString& symbol);

// Whether the tree under the row holds chemistry (a label, a chemical word, or
// one of the reaction arrows).
bool hasChemistry(const MathRow& row);

// Rows from the root down to `row` (0 for the root row).
int depthOf(const MathRow& row);
// Levels of rows below `row` (0 when no atom in it holds a row).
int nestingBelow(const MathRow& row);
int nestingOf(const Atom& atom);

}  // namespace plumwick
