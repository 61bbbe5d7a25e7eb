#pragma once
// The canvas editor's overlay, painted in screen pixels over the whole
// editor area: selection outlines, the connection target, the resize
// handle, side dots, line end handles, the marquee and snap guides. Canvas
// points go through the view; sizes stay the same at every zoom.
#include <QColor>
#include <QList>
#include <QPainter>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/canvas/canvas_doc.h"
#include "app/canvas/canvas_mode.h"

namespace plumwick {

class CanvasView;

namespace detail {

// What the overlay reads of the editor's state; the editor state fills it
// (CanvasEditorState::overlayState).
struct OverlayState {
  const CanvasDoc* doc = nullptr;
  const CanvasView* view = nullptr;
  QColor accent;
  QStringList selected;  // node ids, in selection order
  std::optional<QString> editing;
  std::optional<QString> editingEdge;  // the line whose label is edited
  Mode mode = Mode::none;
  std::optional<QString> toCard;  // the node a line is being connected to
  QStringList dotCards;           // the nodes that show side dots
  std::optional<QString> hoverCard;
  std::optional<CSide> hoverSide;
  std::optional<QString> selectedEdge;
  std::optional<QRectF> marquee;          // canvas units
  QList<QPair<QPointF, QPointF>> guides;  // canvas points
};

class OverlayPainter {
 public:
  static constexpr double outlineGap = 3;
  static constexpr double handleRadius = 5.5;
  static constexpr double dotRadius = 6;
  static constexpr double hoveredDotRadius = 8;
  static constexpr double endHandleRadius = 6;

  explicit OverlayPainter(const OverlayState& state) : state(state) {}
  void paint(QPainter& painter) const;

  const OverlayState& state;

 private:
  void outline(QPainter& painter, const QRectF& canvasRect, double radius) const;
  void circle(QPainter& painter, const QPointF& canvasPoint, double radius, const QColor& fill, double ring) const;
};

}  // namespace detail
}  // namespace plumwick
