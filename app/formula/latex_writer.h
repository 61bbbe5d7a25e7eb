#pragma once
// Writes a formula tree as LaTeX and records, for every atom, row and arrow
// label, the span of the text it produced, so laid-out glyphs can be tied back
// to the tree.
#include <QString>
#include <unordered_map>

#include "app/formula/formula_tree.h"

namespace plumwick {

// A span of UTF-16 code units, start inclusive, end exclusive.
struct SourceRange {
  int start = 0;
  int end = 0;
  bool operator==(const SourceRange&) const = default;
};

// A formula's LaTeX with the spans its nodes wrote; refers to the tree's nodes
// by identity and owns none of them.
struct Emitted {
  QString latex;
  std::unordered_map<const Atom*, SourceRange> atomRanges;
  std::unordered_map<const MathRow*, SourceRange> rowRanges;
  // Label pieces: the span of their label text (or of its placeholder box).
  std::unordered_map<const Piece*, SourceRange> pieceRanges;
};

// The grey box written into empty rows while editing.
inline constexpr char16_t kPlaceholderBox[] = u"{\\color{#C3CBD7}\\square}";

// The writer (named emitLatex: `emit` is a Qt keyword). `editing` writes placeholder boxes into empty rows; `open` is
// the piece being typed, if any.
Emitted emitLatex(const MathRow& row, bool editing = false, const Piece* open = nullptr);
// The stored form: plain LaTeX without leading or trailing white space.
QString toLatex(const MathRow& row);
// LaTeX with the white space at both ends trimmed, but never the blank (or
// tab) of a control symbol such as the control space "\\ ", which is a symbol of its own.
QString trimLatex(QStringView latex);

}  // namespace plumwick
