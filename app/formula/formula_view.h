#pragma once
// The laid-out formula tied back to the formula tree: boxes of atoms, rows and
// label pieces, caret lines, selection boxes, pointer hits, Up and Down, and
// painting. Made for one written formula and one size, never changed after.
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/formula/formula_editor.h"
#include "app/formula/formula_keys.h"
#include "app/formula/latex_writer.h"
#include "app/formula/math_layout.h"

class QPainter;

namespace plumwick {

// Two coordinate systems: em, with (0, 0) at the left end of the baseline and
// y down, and field pixels from the top-left corner of the formula's field.
class FormulaGeometry : public VerticalGeometry {
 public:
  FormulaGeometry(Emitted emitted, double fontSize, const MathFonts& fonts = MathFonts::shared());
  // A geometry of LaTeX read into a tree it keeps, written in the editing form
  // (placeholder boxes in empty rows) or the stored form.
  static std::unique_ptr<FormulaGeometry> ofLatex(const QString& latex, double fontSize, bool editing,
                                                  const MathFonts& fonts = MathFonts::shared());

  static constexpr double pad = 1.5;

  const Emitted& emitted() const { return written; }
  double fontSize() const { return px; }
  const MathLayout& layout() const { return laidOut; }
  const std::unordered_map<const Atom*, QRectF>& atomBoxes() const { return atoms; }
  const std::unordered_map<const MathRow*, QRectF>& rowBoxes() const { return rows; }
  const std::unordered_map<const Piece*, QRectF>& pieceBoxes() const { return pieces; }

  // Where em (0, 0) lies in field pixels; its y is the baseline.
  QPointF origin() const;
  // The field's size in logical pixels.
  QSizeF size() const;
  // The caret line of a position, zero wide, in field pixels; `openLabel` is a
  // label piece being typed.
  QRectF caretRect(const Caret& caret, const Piece* openLabel = nullptr) const;
  // The box of the atoms [start, end) of `row`, or none when none has a box.
  std::optional<QRectF> selectionRect(const MathRow& row, int start, int end) const;
  // Of `positions` (not empty), the one nearest a point in field pixels.
  Caret nearest(const std::vector<Caret>& positions, QPointF point) const;
  std::optional<Caret> vertical(const std::vector<Caret>& positions, const Caret& caret, bool up) const override;
  // Paints with the field's top-left at the painter's (0, 0).
  void paint(QPainter& p, QRgb color, double pixelRatio) const;

 private:
  QRectF toPx(const QRectF& em) const;
  std::optional<QRectF> caretBand(const Atom* atom) const;

  std::shared_ptr<MathRow> ownTree;  // only for ofLatex
  Emitted written;
  double px;
  MathLayout laidOut;
  std::unordered_map<const Atom*, QRectF> atoms;
  std::unordered_map<const Atom*, std::pair<double, double>> atomBaselines;  // baseline y, glyph size
  std::unordered_map<const MathRow*, QRectF> rows;
  std::unordered_map<const Piece*, QRectF> pieces;
};

}  // namespace plumwick
