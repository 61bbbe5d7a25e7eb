/*
 * Traces a closed outline from the bottom left over the top, using each upper corner of the
 * rectangle as the control point of its curve.
 */
#include "app/design/tab_shape.h"

namespace plumwick {

QPainterPath tabShape(const QRectF& r, double round) {
  QPainterPath shape;
  shape.moveTo(r.bottomLeft());
  shape.lineTo(r.left(), r.top() + round);
  shape.quadTo(r.topLeft(), QPointF(r.left() + round, r.top()));
  shape.lineTo(r.right() - round, r.top());
  shape.quadTo(r.topRight(), QPointF(r.right(), r.top() + round));
  shape.lineTo(r.bottomRight());
  shape.closeSubpath();
  return shape;
}

}  // namespace plumwick
