#include "app/canvas/edge_painter.h"

#include <QHash>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <limits>

#include "app/canvas/canvas_colour.h"
#include "app/design/ds.h"
#include "app/design/ds_text.h"

namespace plumwick::detail {
namespace {

constexpr double lineWidth = 2.5;
constexpr double haloWidth = 10;
constexpr double haloOpacity = 0.22;
constexpr double labelWidth = 220;
constexpr int labelLinesShown = 3;
constexpr double labelPadX = 8;
constexpr double labelPadY = 4;
constexpr double labelRadius = 10;
constexpr double labelSize = 14;

DsTextStyle labelStyle(const std::optional<QColor>& own) {
  return Ds::label(own ? Ds::deep(*own) : QColor::fromRgba(canvasInk)).withSize(labelSize);
}

// The label's lines: wrapped at 220 units, the lines after the third left
// out without an ellipsis.
DsTextLines labelLines(const QString& text, const DsTextStyle& style) {
  DsTextLines lines = layoutText(text, style, labelWidth, std::numeric_limits<int>::max());
  if (lines.lines.size() > labelLinesShown) {
    lines.lines = lines.lines.mid(0, labelLinesShown);
    lines.cut = true;
    lines.width = 0;
    for (const QString& l : lines.lines) lines.width = std::max(lines.width, textWidth(l, style));
  }
  return lines;
}

QRectF boxAround(const QPointF& centre, const DsTextLines& lines) {
  const QSizeF size(lines.width + 2 * labelPadX, lines.height() + 2 * labelPadY);
  return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

// The curve lies inside the hull of its four points; the halo and the arrow
// heads reach a little further.
QRectF reachOf(const EdgeGeom& g) {
  const double m = std::max(haloWidth / 2, arrowLength) + 1;
  const QRectF hull = QPolygonF({g.start, g.c1, g.c2, g.end}).boundingRect();
  return hull.adjusted(-m, -m, m, m);
}

}  // namespace

void EdgePainter::paint(QPainter& painter, const QRectF& visible) const {
  if (!doc) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // One lookup table a paint: a board of many lines would otherwise scan the
  // nodes twice for each of them. The first node of an id wins, as in a lookup.
  QHash<QString, const CNode*> byId;
  byId.reserve(qsizetype(doc->nodes.size()));
  for (const CNode& n : doc->nodes)
    if (!byId.contains(n.id)) byId.insert(n.id, &n);
  const QColor fallback = lineColour(accent);
  const QSizeF widestLabel(labelWidth + 2 * labelPadX + 1,
                           labelLinesShown * labelStyle(std::nullopt).lineHeight() + 2 * labelPadY + 1);
  for (const CEdge& e : doc->edges) {
    const CNode* from = byId.value(e.fromNode);
    const CNode* to = byId.value(e.toNode);
    if (!from || !to) continue;
    const EdgeGeom g = edgeGeom(from->rect, to->rect, e.fromSide, e.toSide);
    const std::optional<QColor> own = canvasColour(e.color);
    const bool labelled = !e.label.isEmpty() && e.id != labelEdge;
    QRectF reach = reachOf(g);
    // A label box is never larger than three full lines, so hidden lines
    // are passed over without laying their labels out.
    if (labelled) reach |= QRectF(g.mid() - QPointF(widestLabel.width() / 2, widestLabel.height() / 2), widestLabel);
    if (!reach.intersects(visible)) continue;
    drawEdge(painter, g, own.value_or(fallback), accent, e.id == selectedEdge, e.fromArrow, e.toArrow);
    if (labelled) label(painter, g.mid(), e.label, own, accent);
  }
  if (loose) drawEdge(painter, *loose, fallback, accent, true, false, true);
  painter.restore();
}

void EdgePainter::drawEdge(QPainter& p, const EdgeGeom& geom, const QColor& colour, const QColor& accent, bool selected,
                           bool fromArrow, bool toArrow) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  if (selected) {
    QColor halo = accent;
    halo.setAlphaF(float(accent.alphaF() * haloOpacity));
    p.setPen(QPen(halo, haloWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(geom.path());
  }
  p.setPen(QPen(colour, lineWidth, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(geom.strokePath(fromArrow, toArrow));
  if (toArrow) arrowHead(p, geom.end, geom.endDir(), colour);
  if (fromArrow) arrowHead(p, geom.start, geom.startDir(), colour);
  p.restore();
}

void EdgePainter::arrowHead(QPainter& p, const QPointF& tip, const QPointF& direction, const QColor& colour) {
  const std::array<QPointF, 3> corners = arrowHeadPoints(tip, direction);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(corners.data(), int(corners.size()));
  p.restore();
}

QRectF EdgePainter::labelBox(const QPointF& centre, const QString& text) {
  return boxAround(centre, labelLines(text, labelStyle(std::nullopt)));
}

void EdgePainter::label(QPainter& p, const QPointF& centre, const QString& text, const std::optional<QColor>& own,
                        const QColor& accent) {
  const DsTextStyle style = labelStyle(own);
  const DsTextLines lines = labelLines(text, style);
  const QRectF box = boxAround(centre, lines);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::white);
  // Width 0 is the display's own thinnest line, at any zoom.
  p.setPen(QPen(cardBorder(own.value_or(accent)), 0));
  p.drawRoundedRect(box, labelRadius, labelRadius);
  paintTextLines(p, lines, style, box.topLeft() + QPointF(labelPadX, labelPadY));
  p.restore();
}

}  // namespace plumwick::detail
