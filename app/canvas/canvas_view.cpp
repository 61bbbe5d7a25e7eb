/*
 * Stores offset and scale before the one signal, so listeners read a matching pair.
 */
#include "app/canvas/canvas_view.h"

namespace plumwick {

void CanvasView::set(const QPointF& offset, double scale) {
  offsetValue = offset;
  scaleValue = scale;
  emit changed();
}

}  // namespace plumwick
