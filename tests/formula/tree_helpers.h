#pragma once
// Short builders for formula trees in tests.
#include <QString>
#include <ostream>

#include "app/formula/formula_tree.h"

namespace plumwick::test {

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
