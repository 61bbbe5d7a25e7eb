#pragma once
// The eraser's rub-out geometry: the strokes of a page with everything under
// a disc cut away. Pure functions; the input is never changed.
#include <QList>
#include <QPointF>

#include "app/model/doc.h"

namespace plumwick {

// The strokes with every point inside the disc (distance below `radius`)
// dropped, and each stroke cut wherever a point was dropped or a segment
// passes under the disc. A touched stroke becomes its pieces of two or more
// points, in order; the first keeps the stroke's id, later ones get new ids.
// Untouched strokes are passed on as they are. When no stroke is touched the
// result is `strokes` itself, sharing its data, so a caller tells "nothing
// changed" with `result.isSharedWith(strokes)`; a changed result never shares
// the input's data.
// Only points with a width of their own are drawn, so only those are rubbed
// out: a touched stroke's pieces leave out points past its last width.
QList<Stroke> rubOut(const QList<Stroke>& strokes, QPointF centre, double radius);

// The distance from p to the segment from a to b.
double segmentDistance(QPointF a, QPointF b, QPointF p);

}  // namespace plumwick
