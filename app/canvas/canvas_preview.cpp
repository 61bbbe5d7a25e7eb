/*
 * Fits the board's bounds plus a margin into a box and paints it there through a Scene that gets
 * only the document and the accent, so nothing is selected, edited or fading.
 */
#include "app/canvas/canvas_preview.h"

#include <algorithm>

#include "app/canvas/canvas_scene.h"
#include "app/design/ds.h"
#include "app/design/ds_text.h"

namespace plumwick {

std::optional<QTransform> CanvasPreview::fitting(const QRectF& box) const {
  const std::optional<QRectF> bounds = doc.bounds();
  if (!bounds) return std::nullopt;
  const QRectF board = bounds->adjusted(-margin, -margin, margin, margin);
  // The smaller ratio wins so that both sides fit: bounds of 400 by 200 become 448 by 248 with
  // margins and get 0.5 in a box of 224 by 248.
  const double s = std::min(box.width() / board.width(), box.height() / board.height());
  const QPointF at = box.center() - QPointF(board.width() * s / 2, board.height() * s / 2);
  return QTransform::fromTranslate(-board.left(), -board.top()) * QTransform::fromScale(s, s) *
         QTransform::fromTranslate(at.x(), at.y());
}

void CanvasPreview::paint(QPainter& painter, const QRectF& box) const {
  const std::optional<QTransform> fit = fitting(box);
  painter.save();
  if (!fit) {
    const DsTextStyle style = Ds::label();
    const DsTextLines line = layoutText(QStringLiteral("Empty canvas"), style, box.width(), 1);
    const QPointF at(box.left(), box.center().y() - line.height() / 2);
    paintTextLines(painter, line, style, at, Qt::AlignHCenter, box.width());
  } else if (fit->m11() > 0) {
    // Combining keeps the painter's own transform, in whose coordinates the box is given.
    painter.setTransform(*fit, true);
    detail::Scene scene;
    scene.doc = &doc;
    scene.accent = accent;
    scene.paint(painter);
  }
  painter.restore();
}

}  // namespace plumwick
