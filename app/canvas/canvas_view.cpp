#include "app/canvas/canvas_view.h"

namespace plumwick {

void CanvasView::set(const QPointF& offset, double scale) {
  offset_ = offset;
  scale_ = scale;
  emit changed();
}

}  // namespace plumwick
