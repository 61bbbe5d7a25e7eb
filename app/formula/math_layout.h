#pragma once
// Lays a math list out by TeX's rules on the MATH constants of the maths
// font, into a box and a flat list of items with their bounds and source
// spans. All lengths are in em of the formula's font size, y down from the
// baseline.
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QStringView>
#include <optional>
#include <vector>

#include "app/formula/latex_writer.h"
#include "app/formula/math_fonts.h"
#include "app/formula/math_parser.h"

namespace plumwick {

// TeX's four styles (display, text, script, script-script); cramped styles
// lower superscripts.
struct MathStyle {
  int level = 1;
  bool cramped = false;
  bool operator==(const MathStyle&) const = default;
};

struct LayoutSettings {
  QRgb errorColour = 0xFFCC0000;
  MathStyle style;  // inline formulas are set in text style
};

struct DisplayItem {
  enum class Kind { Glyph, TextGlyph, Rule };
  Kind kind = Kind::Glyph;
  const OtFont* font = nullptr;
  quint32 gid = 0;
  QPointF origin;   // the glyph's origin on its baseline
  double size = 1;  // the glyph's font size
  QRectF bounds;
  std::optional<SourceRange> range;
  std::optional<QRgb> colour;
};

struct MathLayout {
  double width = 0;
  double height = 0;
  double depth = 0;
  std::vector<DisplayItem> items;
};

// Lays out a LaTeX text; with fonts that failed to load the layout is empty.
MathLayout layoutMath(QStringView latex, const LayoutSettings& settings, const MathFonts& fonts);
MathLayout layoutMath(const MathNode& root, const LayoutSettings& settings, const MathFonts& fonts);

// The glyphs of a glyph stretched along one direction to at least `length`
// em (before `scale`): a size variant or an assembly of parts. Offsets run
// along the direction from the start (left, or bottom).
struct StretchedGlyph {
  struct Part {
    quint32 gid = 0;
    double offset = 0;
  };
  std::vector<Part> parts;
  double length = 0;
};
StretchedGlyph stretchGlyph(const OtFont& font, quint32 gid, double length, bool vertical, double scale);

}  // namespace plumwick
