#pragma once
// Formulas on screen and in pictures: the inline formula of a text (its
// placeholder size and its painting, read-only or open for editing), the
// editable field's painting and pointer, and the PNG picture for export. Text
// is painted by one widget through the paragraph engine, so these are painters
// into the placeholder's rectangle; the host gives the caret's blink phase.
#include <QByteArray>
#include <QFuture>
#include <QPointF>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/formula/formula_view.h"
#include "app/model/paragraph.h"
#include "app/model/styled_display.h"

class QPainter;

namespace plumwick {

// The caret of an open formula shows for 530 ms, hides for 530 ms, and starts
// shown again after every change and focus change.
inline constexpr int kCaretBlinkMs = 530;
bool caretShownAfter(qint64 msSinceRestart);

// The editable field of an open formula.
struct FormulaField {
  FormulaEditor* editor = nullptr;
  double fontSize = 0;
  QRgb color = 0xFF171A1F;
  static constexpr double caretWidth = 1.5;
  QRgb caretColor = 0xFF4F7CF7;
  QRgb selectionColor = 0x384F7CF7;

  // A fresh geometry of the editor's display form; valid until the next edit.
  std::unique_ptr<FormulaGeometry> geometry() const;
  // Selection, formula, then (when shown and nothing is selected) the caret,
  // with the field's top-left at the painter's (0, 0).
  void paint(QPainter& p, const FormulaGeometry& geometry, bool showCaret, double pixelRatio) const;
  // A tap or drag start (select false) places the caret at a point in field
  // pixels; a drag's updates (select true) extend the selection to it.
  void pointer(QPointF point, bool select) const;
};

// One formula in text.
struct InlineFormula {
  QString latex;
  double fontSize = 0;
  QRgb color = 0xFF171A1F;
  std::optional<QRgb> background;
  FormulaEditor* editor = nullptr;  // set while the formula is open

  // The placeholder the text layout reserves: the size of the read-only
  // formula and its baseline's distance from the top.
  static InlineBox dimensions(const QString& latex, double fontSize);
  // The geometry drawn: the editor's display form, else the LaTeX in editing
  // form (empty rows show their placeholder box).
  std::unique_ptr<FormulaGeometry> geometry() const;
  // Paints with its top-left at `topLeft`; `showCaret` is the open field's
  // blink phase.
  void paint(QPainter& p, QPointF topLeft, bool showCaret, double pixelRatio) const;
};

// The formula of a text that is open for editing: the offset of its
// placeholder, its editor and the caret's blink phase.
struct OpenFormula {
  int position = -1;
  FormulaEditor* editor = nullptr;
  bool showCaret = true;
};

// The formula sizes and painters the paragraph engine takes. `open`, when
// given, is asked at each paint which formula is open.
FormulaLook formulaLook(std::function<OpenFormula()> open = {});

// A formula drawn at four times its size, as PNG bytes, with its size in
// logical pixels.
struct FormulaPicture {
  QByteArray png;
  QSizeF size;
};
// Ready once the fonts it needs are loaded (or after 2 s without them); a
// picture that cannot be made or encoded fails the future.
QFuture<FormulaPicture> formulaPng(const QString& latex, double fontSize, QRgb color);

}  // namespace plumwick
