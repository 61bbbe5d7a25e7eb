#pragma once
// Paints a laid-out formula. Glyphs are drawn in device space with the raw
// font at the device size: CFF outlines drawn under a scaling transform come
// out too heavy, and the raster engine rounds y to whole device pixels anyway,
// so baselines and rules are snapped here, where the rounding is known.
#include <QPointF>
#include <QRgb>

#include "app/formula/math_layout.h"

class QPainter;

namespace plumwick {

// Paints `layout` with em (0, 0) at `originPx` (painter coordinates) and one
// em = `fontPx`; items without a colour of their own take `defaultColour`.
// `pixelRatio` is the grid snapped to when the painter's transform rotates or
// shears, so device space cannot be used.
void paintMath(QPainter& p, const MathLayout& layout, QPointF originPx, double fontPx, QRgb defaultColour,
               double pixelRatio);

}  // namespace plumwick
