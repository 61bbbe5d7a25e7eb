/*
 * Draws the editing marks over the canvas: selection outlines, handles, side dots, the marquee and
 * guides. Positions go through the view's transform, while line widths and handle radii are given
 * directly, so they don't grow with the zoom. Nodes and edges are looked up by id on each paint,
 * and ids that aren't found are skipped. Later marks cover earlier ones.
 */
#include "app/canvas/overlay_painter.h"

#include "app/canvas/canvas_colour.h"
#include "app/canvas/canvas_view.h"
#include "app/canvas/card_view.h"
#include "app/canvas/edge_geom.h"

namespace plumwick::detail {
namespace {

constexpr double outlineWidth = 2;
constexpr double handleRing = 1.5;
constexpr double dotRing = 2;
constexpr double marqueeFill = 0.08;
constexpr double marqueeLine = 0.6;
constexpr CSide sides[] = {CSide::top, CSide::right, CSide::bottom, CSide::left};

QColor faded(QColor c, double opacity) {
  // Multiplies the alpha already there, so a translucent accent gets fainter still.
  c.setAlphaF(float(c.alphaF() * opacity));
  return c;
}

}  // namespace

void OverlayPainter::outline(QPainter& p, const QRectF& canvasRect, double radius) const {
  const QRectF r = state.view->rectToScreen(canvasRect).adjusted(-outlineGap, -outlineGap, outlineGap, outlineGap);
  // The corner scales with the zoom and then grows by the gap, keeping the outline parallel to the
  // card: radius 10 at scale 2 gives 20 plus the gap.
  const double corner = radius * state.view->scale() + outlineGap;
  p.setPen(QPen(state.accent, outlineWidth));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r, corner, corner);
}

void OverlayPainter::circle(QPainter& p, const QPointF& canvasPoint, double radius, const QColor& fill,
                            double ring) const {
  p.setPen(QPen(state.accent, ring));
  p.setBrush(fill);
  p.drawEllipse(state.view->toScreen(canvasPoint), radius, radius);
}

void OverlayPainter::paint(QPainter& p) const {
  if (!state.doc || !state.view) return;
  const CanvasDoc& doc = *state.doc;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  for (const QString& id : state.selected) {
    const CNode* n = doc.node(id);
    if (n && id != state.editing) outline(p, n->rect, n->isGroup() ? groupRadius : cardRadius);
  }
  if (state.toCard)
    if (const CNode* n = doc.node(*state.toCard)) outline(p, n->rect, cardRadius);
  // The corner handle needs exactly one selected node, with no edit open and no other mode active.
  if (state.selected.size() == 1 && !state.editing && state.mode == Mode::none)
    if (const CNode* n = doc.node(state.selected.front()))
      circle(p, n->rect.bottomRight(), handleRadius, Qt::white, handleRing);
  if (state.mode == Mode::none)
    for (const QString& id : state.dotCards) {
      const CNode* n = doc.node(id);
      if (!n) continue;
      for (const CSide side : sides) {
        // Both card and side must match, so at most one side of a card shows the larger, filled
        // dot.
        const bool hovered = state.hoverCard == id && state.hoverSide == side;
        circle(p, sideAnchor(n->rect, side), hovered ? hoveredDotRadius : dotRadius,
               hovered ? state.accent : QColor(Qt::white), dotRing);
      }
    }
  if (state.selectedEdge && state.mode != Mode::reconnect && !state.editingEdge)
    if (const CEdge* e = doc.edge(*state.selectedEdge)) {
      const CNode* from = doc.node(e->fromNode);
      const CNode* to = doc.node(e->toNode);
      if (from && to) {
        // Made from the same inputs as the painted line, so the handles sit on its true ends, at
        // the arrow tips and not at the shortened stroke.
        const EdgeGeom g = edgeGeom(from->rect, to->rect, e->fromSide, e->toSide);
        circle(p, g.start, endHandleRadius, Qt::white, dotRing);
        circle(p, g.end, endHandleRadius, Qt::white, dotRing);
      }
    }
  if (state.marquee) {
    const QRectF r = state.view->rectToScreen(*state.marquee);
    p.fillRect(r, faded(state.accent, marqueeFill));
    // Circles drawn earlier leave their fill brush set, and drawRect would paint over the faint
    // fill with it.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(faded(state.accent, marqueeLine), 0));  // the display's thinnest line
    p.drawRect(r);
  }
  // Guide ends are canvas points, mapped one by one; the pen stays one unit wide at any zoom.
  p.setPen(QPen(QColor::fromRgba(guideColour), 1, Qt::SolidLine, Qt::FlatCap));
  for (const auto& [a, b] : state.guides) p.drawLine(state.view->toScreen(a), state.view->toScreen(b));
  p.restore();
}

}  // namespace plumwick::detail
