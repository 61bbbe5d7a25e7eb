#pragma once
// The lines of a canvas: every edge's curve with its arrow heads and label,
// the selected one with a halo, and the loose line of a connection being
// drawn. Painted in canvas units under the painter's transform; the geometry
// is made anew on every paint, from the same functions the hit tests use.
#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

#include "app/canvas/canvas_doc.h"
#include "app/canvas/edge_geom.h"

namespace plumwick::detail {

class EdgePainter {
 public:
  // Paints every edge whose ends exist, in document order, then the loose
  // line. Lines that cannot reach `visible` are skipped.
  void paint(QPainter& painter, const QRectF& visible) const;

  static void drawEdge(QPainter& painter, const EdgeGeom& geom, const QColor& colour, const QColor& accent,
                       bool selected, bool fromArrow = false, bool toArrow = true);
  // A filled triangle with its tip at `tip`, pointing along the unit `direction`.
  static void arrowHead(QPainter& painter, const QPointF& tip, const QPointF& direction, const QColor& colour);
  // The label box centred on `centre`; `own` is the line's own colour, if any.
  static void label(QPainter& painter, const QPointF& centre, const QString& text, const std::optional<QColor>& own,
                    const QColor& accent);
  // Where the label box lies.
  static QRectF labelBox(const QPointF& centre, const QString& text);

  const CanvasDoc* doc = nullptr;
  std::optional<QString> selectedEdge;
  std::optional<QString> labelEdge;  // its label is being edited, so not drawn
  std::optional<EdgeGeom> loose;
  QColor accent;
};

}  // namespace plumwick::detail
