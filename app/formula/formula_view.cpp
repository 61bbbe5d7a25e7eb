/*
 * Lays out written LaTeX and maps what was drawn back to the tree through source ranges. The
 * constructor collects the boxes in em; the queries read them, and toPx converts results to field
 * pixels. Carets, hits and vertical moves all rest on caretRect, so they agree on where a position
 * lies. Painting starts from the same origin() as toPx, which keeps the caret and selection
 * aligned with the glyphs.
 */
#include "app/formula/formula_view.h"

#include <QPainter>
#include <cmath>

#include "app/formula/latex_reader.h"
#include "app/formula/math_paint.h"

namespace plumwick {

namespace {

void grow(QRectF& box, const QRectF& r, bool first) {
  box = first ? r : box.united(r);
}

bool contains(const SourceRange& outer, const SourceRange& inner) {
  return outer.start <= inner.start && inner.end <= outer.end;
}

}  // namespace

FormulaGeometry::FormulaGeometry(Emitted emitted, double fontSize, const MathFonts& fonts)
    : written(std::move(emitted)), px(fontSize) {
  laidOut = layoutMath(written.latex, LayoutSettings{}, fonts);
  for (const DisplayItem& it : laidOut.items) {
    // Items without source text are still painted but add to no box.
    if (!it.range || it.range->start == it.range->end) continue;
    const SourceRange r = *it.range;
    const bool glyph = it.kind != DisplayItem::Kind::Rule;
    for (const auto& [atom, span] : written.atomRanges) {
      // An item counts for all spans around it: the glyph of a numerator grows its own atom, the
      // numerator row, the fraction and the root row.
      if (!contains(span, r)) continue;
      const auto found = atoms.find(atom);
      grow(atoms[atom], it.bounds, found == atoms.end());
      // The first glyph in item order sets the atom's baseline; rules such as fraction bars have
      // none to give.
      if (glyph && !atomBaselines.count(atom)) atomBaselines[atom] = {it.origin.y(), it.size};
    }
    for (const auto& [row, span] : written.rowRanges) {
      if (!contains(span, r)) continue;
      const bool first = !rows.count(row);
      grow(rows[row], it.bounds, first);
    }
    for (const auto& [piece, span] : written.pieceRanges) {
      if (!contains(span, r)) continue;
      const bool first = !pieces.count(piece);
      grow(pieces[piece], it.bounds, first);
    }
  }
}

std::unique_ptr<FormulaGeometry> FormulaGeometry::ofLatex(const QString& latex, double fontSize, bool editing,
                                                          const MathFonts& fonts) {
  std::shared_ptr<MathRow> tree = parseLatex(latex);
  auto g = std::make_unique<FormulaGeometry>(emitLatex(*tree, editing), fontSize, fonts);
  // The maps are keyed by pointers into this tree, so the geometry must keep it alive.
  g->ownTree = std::move(tree);
  return g;
}

QPointF FormulaGeometry::origin() const {
  return {pad, std::max(laidOut.height, 0.75) * px + pad};
}

// The floors give an empty formula a usable field: at 20 px it is 15 wide (12 + 3) and 23 high (20
// + 3). The height floor must match the one in origin(), or the baseline would shift within the
// field.
QSizeF FormulaGeometry::size() const {
  return {std::max(laidOut.width * px + 2 * pad, 0.6 * px + 2 * pad),
          (std::max(laidOut.height, 0.75) + std::max(laidOut.depth, 0.25)) * px + 2 * pad};
}

QRectF FormulaGeometry::toPx(const QRectF& em) const {
  const QPointF o = origin();
  return QRectF(QPointF(o.x() + em.left() * px, o.y() + em.top() * px),
                QPointF(o.x() + em.right() * px, o.y() + em.bottom() * px));
}

// Symbols and typed runs get a band from their baseline and glyph size, not their ink, so the
// caret is equally tall beside "a" and "b". Other atoms use their whole box; an atom that drew
// nothing has no band.
std::optional<QRectF> FormulaGeometry::caretBand(const Atom* atom) const {
  const auto box = atoms.find(atom);
  if (box == atoms.end()) return std::nullopt;
  const bool glyphLike = atom->as<Sym>() || atom->as<Piece>();
  const auto base = atomBaselines.find(atom);
  if (glyphLike && base != atomBaselines.end()) {
    const auto [y, size] = base->second;
    return QRectF(QPointF(box->second.left(), y - 0.8 * size), QPointF(box->second.right(), y + 0.25 * size));
  }
  return box->second;
}

// Tries the open label, then the caret's neighbours, then the row's box, and last a fixed line at
// the baseline start, so there is always a caret to show.
QRectF FormulaGeometry::caretRect(const Caret& caret, const Piece* openLabel) const {
  auto line = [](double x, double top, double bottom) { return QRectF(QPointF(x, top), QPointF(x, bottom)); };
  if (openLabel) {
    if (const auto box = pieces.find(openLabel); box != pieces.end()) {
      const QRectF& b = box->second;
      const double x = openLabel->value.isEmpty() ? b.center().x() : b.right();
      return toPx(line(x, b.top() - 0.05, b.bottom() + 0.05));
    }
  }
  const MathRow* row = caret.row;
  if (row && !row->isEmpty()) {
    const std::optional<QRectF> before =
        caret.index - 1 >= 0 && caret.index - 1 < row->size() ? caretBand(row->at(caret.index - 1)) : std::nullopt;
    const std::optional<QRectF> after =
        caret.index >= 0 && caret.index < row->size() ? caretBand(row->at(caret.index)) : std::nullopt;
    if (before || after) {
      // Between two atoms the caret stands at the left edge of the following one and spans both
      // bands.
      const double x = after ? after->left() : before->right();
      double top = after ? after->top() : before->top();
      double bottom = after ? after->bottom() : before->bottom();
      if (before && after) {
        top = std::min(before->top(), after->top());
        bottom = std::max(before->bottom(), after->bottom());
      }
      return toPx(line(x, top, bottom));
    }
    // Neither neighbour drew anything: the row's box, else the baseline start.
  }
  if (row) {
    if (const auto box = rows.find(row); box != rows.end()) {
      const QRectF& b = box->second;
      // An empty row's box is that of its placeholder, so the caret goes to its middle.
      const double x = row->isEmpty() ? b.center().x() : b.left();
      return toPx(line(x, b.top() - 0.05, b.bottom() + 0.05));
    }
  }
  return toPx(line(0, -0.8, 0.25));
}

std::optional<QRectF> FormulaGeometry::selectionRect(const MathRow& row, int start, int end) const {
  std::optional<QRectF> out;
  // Bounds outside the row are clamped, and atoms without a box are skipped.
  for (int i = std::max(start, 0); i < std::min(end, row.size()); ++i) {
    const auto box = atoms.find(row.at(i));
    if (box == atoms.end()) continue;
    out = out ? out->united(box->second) : box->second;
  }
  if (!out) return std::nullopt;
  return toPx(out->adjusted(-0.04, -0.04, 0.04, 0.04));
}

// The score is the horizontal distance plus four times the distance above or below the line: 3 px
// aside and 2 px above gives 11. On a tie the earlier position wins.
Caret FormulaGeometry::nearest(const std::vector<Caret>& positions, QPointF point) const {
  Caret best = positions.empty() ? Caret{} : positions.front();
  double bestScore = INFINITY;
  for (const Caret& c : positions) {
    const QRectF line = caretRect(c);
    double score = std::abs(point.x() - line.left());
    if (point.y() < line.top()) score += 4 * (line.top() - point.y());
    if (point.y() > line.bottom()) score += 4 * (point.y() - line.bottom());
    // Lines shorter than the font size get half a pixel's advantage, so small rows win near ties.
    // A glyph of size 1 has a line of 1.05 em and gets none; one of size 0.7 has 0.735 em and
    // does.
    if (line.height() < px) score -= 0.5;
    if (score < bestScore) {
      bestScore = score;
      best = c;
    }
  }
  return best;
}

std::optional<Caret> FormulaGeometry::vertical(const std::vector<Caret>& positions, const Caret& caret, bool up) const {
  const QRectF from = caretRect(caret);
  std::optional<Caret> best;
  double bestScore = INFINITY;
  for (const Caret& c : positions) {
    if (c.row == caret.row) continue;
    const QRectF line = caretRect(c);
    const double middle = line.center().y();
    // The candidate's middle must lie beyond the current line's top or bottom, with one pixel of
    // slack; y grows downwards.
    if (up ? !(middle < from.top() + 1) : !(middle > from.bottom() - 1)) continue;
    // Height differences weigh double: 5 px aside and 12 px up scores 29 and beats 16 px straight
    // up, which scores 32.
    const double score = std::abs(line.left() - from.left()) + 2 * std::abs(middle - from.center().y());
    if (score < bestScore) {
      bestScore = score;
      best = c;
    }
  }
  return best;
}

void FormulaGeometry::paint(QPainter& p, QRgb color, double pixelRatio) const {
  paintMath(p, laidOut, origin(), px, color, pixelRatio);
}

}  // namespace plumwick
