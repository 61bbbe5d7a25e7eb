// What lies under a point of the canvas editor: nodes, lines, side dots,
// resize handles and title tabs, and whether a tap is the second of a
// double tap. Every test is half-open: a left or top edge belongs to the
// node, a right or bottom edge does not.
#include <QLineF>
#include <cmath>

#include "app/canvas/canvas_editor_state.h"

namespace plumwick {
namespace {

constexpr CSide dotOrder[] = {CSide::top, CSide::right, CSide::bottom, CSide::left};
constexpr double lineReach = 10;    // screen pixels around a line
constexpr double edgeBand = 6;      // screen pixels either side of a node edge
constexpr double doubleTapPx = 12;  // the second release lies closer than this

bool within(double l, double t, double r, double b, QPointF p) {
  return l <= p.x() && p.x() < r && t <= p.y() && p.y() < b;
}

bool within(const QRectF& rect, QPointF p, double grow) {
  return within(rect.left() - grow, rect.top() - grow, rect.right() + grow, rect.bottom() + grow, p);
}

double distance(QPointF a, QPointF b) {
  return QLineF(a, b).length();
}

}  // namespace

std::optional<QString> CanvasEditorState::nodeAt(QPointF p, const std::optional<QString>& except, double slop) const {
  // Cards first, so a card over a group wins wherever the group stands in the list.
  for (auto it = doc.nodes.rbegin(); it != doc.nodes.rend(); ++it)
    if (!it->isGroup() && it->id != except && within(it->rect, p, slop)) return it->id;
  for (auto it = doc.nodes.rbegin(); it != doc.nodes.rend(); ++it)
    if (it->isGroup() && it->id != except && (within(it->rect, p, slop) || within(groupLabelRect(*it), p, 0)))
      return it->id;
  return std::nullopt;
}

QRectF CanvasEditorState::groupLabelRect(const CNode& g) {
  return QRectF(g.rect.left(), g.rect.top() - titleTabHeight, std::min(g.rect.width(), titleTabWidth), titleTabHeight);
}

std::optional<EdgeGeom> CanvasEditorState::geom(const QString& edgeId) const {
  const CEdge* e = doc.edge(edgeId);
  if (!e) return std::nullopt;
  const CNode* from = doc.node(e->fromNode);
  const CNode* to = doc.node(e->toNode);
  if (!from || !to) return std::nullopt;
  return edgeGeom(from->rect, to->rect, e->fromSide, e->toSide);
}

std::optional<QString> CanvasEditorState::edgeAt(QPointF p) const {
  double limit = lineReach / view.scale();
  std::optional<QString> found;
  for (const CEdge& e : doc.edges) {
    const CNode* from = doc.node(e.fromNode);
    const CNode* to = doc.node(e.toNode);
    if (!from || !to) continue;
    const double d = edgeGeom(from->rect, to->rect, e.fromSide, e.toSide).distanceTo(p);
    if (d <= limit) {
      found = e.id;
      limit = d;
    }
  }
  return found;
}

QStringList CanvasEditorState::dotCards() const {
  if (editing || editingEdge) return {};
  QStringList out;
  if (hoverCard) out << *hoverCard;
  if (selected.size() == 1 && selected.front() != hoverCard) out << selected.front();
  return out;
}

std::optional<CanvasEditorState::DotHit> CanvasEditorState::dotAt(QPointF q) const {
  for (const QString& id : dotCards()) {
    const CNode* n = doc.node(id);
    if (!n) continue;
    for (const CSide side : dotOrder)
      if (distance(view.toScreen(sideAnchor(n->rect, side)), q) <= dotRadius()) return DotHit{id, side};
  }
  return std::nullopt;
}

std::optional<CanvasEditorState::HandleHit> CanvasEditorState::resizeAt(QPointF q) const {
  if (selected.size() == 1)
    if (const CNode* n = doc.node(selected.front()))
      if (distance(view.toScreen(n->rect.bottomRight()), q) <= cornerRadius())
        return HandleHit{n->id, rightEdge | bottomEdge};
  // Touch has the corner handle only: a finger is too coarse for a 6-pixel band.
  if (touchKind()) return std::nullopt;
  const double a = edgeBand / view.scale();
  const QPointF p = view.toCanvas(q);
  const std::optional<QString> id = nodeAt(p, std::nullopt, a);
  const CNode* n = id ? doc.node(*id) : nullptr;
  if (!n) return std::nullopt;
  const QRectF& r = n->rect;
  if (!within(r, p, a) || within(r, p, -a)) return std::nullopt;
  int bits = 0;
  if (std::abs(p.x() - r.left()) <= a) bits |= leftEdge;
  if (std::abs(p.y() - r.top()) <= a) bits |= topEdge;
  if (std::abs(p.x() - r.right()) <= a) bits |= rightEdge;
  if (std::abs(p.y() - r.bottom()) <= a) bits |= bottomEdge;
  if (!bits) return std::nullopt;
  return HandleHit{n->id, bits};
}

bool CanvasEditorState::isDouble(QPointF q, const QString& key) {
  const std::int64_t now = clock.nowUs();
  const bool isSecond =
      lastTapId == key && lastTap && (now - *lastTap) / 1000 <= doubleTapMs && distance(q, lastTapAt) < doubleTapPx;
  lastTap = now;
  lastTapAt = q;
  // A third tap starts afresh instead of making a second double tap.
  lastTapId = isSecond ? std::nullopt : std::optional<QString>(key);
  return isSecond;
}

}  // namespace plumwick
