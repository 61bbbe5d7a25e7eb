#pragma once
// A read-only picture of a canvas document, fitted into its box: the whole
// board with a margin of 24 units, scaled up or down and centred. The page
// view and the page thumbnails paint it; it takes no input, and it does not
// clip (lines that swing out of the board may leave the box).
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QTransform>
#include <optional>

#include "app/canvas/canvas_doc.h"

namespace plumwick {

class CanvasPreview {
 public:
  static constexpr double margin = 24;

  CanvasPreview(const CanvasDoc& doc, const QColor& accent) : doc(doc), accent(accent) {}

  // Paints into `box` (painter coordinates): the board, or "Empty canvas"
  // when it has no nodes.
  void paint(QPainter& painter, const QRectF& box) const;
  // Canvas units to painter coordinates for `box`; none without nodes.
  std::optional<QTransform> fitting(const QRectF& box) const;

  const CanvasDoc& doc;
  QColor accent;
};

}  // namespace plumwick
