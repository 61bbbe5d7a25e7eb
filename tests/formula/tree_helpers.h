#pragma once
// Short builders for formula trees in tests.
#include <QString>
#include <cstddef>
#include <ostream>
#include <random>

#include "app/formula/formula_tree.h"

namespace plumwick::test {

// Up to `maxPieces` pieces drawn from `pieces`; the characters 1 and 2 stand
// for a lone high and a lone low surrogate.
template <std::size_t N>
QString randomLatex(std::mt19937& rng, int maxPieces, const char16_t* const (&pieces)[N]) {
  std::uniform_int_distribution<int> count(0, maxPieces);
  std::uniform_int_distribution<std::size_t> pick(0, N - 1);
  QString out;
  for (int n = count(rng); n > 0; --n) out += QString::fromUtf16(pieces[pick(rng)]);
  return out.replace(QChar(1), QChar(0xD800)).replace(QChar(2), QChar(0xDC00));
}

inline void addAll(AtomList&) {}
template <class... Rest>
void addAll(AtomList& list, AtomPtr first, Rest... rest) {
  list.push_back(std::move(first));
  addAll(list, std::move(rest)...);
}

template <class... A>
RowPtr row(A... atoms) {
  AtomList list;
  addAll(list, std::move(atoms)...);
  return makeRow(std::move(list));
}

inline AtomPtr sym(const char16_t* s) {
  return makeSym(QString::fromUtf16(s));
}
inline AtomPtr piece(PieceKind k, const char16_t* v) {
  return std::make_unique<Piece>(k, QString::fromUtf16(v));
}
inline AtomPtr frac(RowPtr n, RowPtr d) {
  return std::make_unique<Frac>(std::move(n), std::move(d));
}
inline AtomPtr sup(RowPtr r) {
  return std::make_unique<Script>(nullptr, std::move(r));
}
inline AtomPtr sub(RowPtr r) {
  return std::make_unique<Script>(std::move(r), nullptr);
}
inline AtomPtr subsup(RowPtr b, RowPtr p) {
  return std::make_unique<Script>(std::move(b), std::move(p));
}
inline AtomPtr root(RowPtr body, RowPtr degree = nullptr) {
  return std::make_unique<Root>(std::move(body), std::move(degree));
}
inline AtomPtr fence(const char16_t* l, const char16_t* r, RowPtr body) {
  return std::make_unique<Fence>(QString::fromUtf16(l), QString::fromUtf16(r), std::move(body));
}

// A compact text picture of a tree, for comparing shapes.
QString shape(const MathRow& row);

}  // namespace plumwick::test

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
