// The steps of the canvas editor's drag gestures: moving the selection with
// what its groups carry and with snapping to the other nodes, copying with
// Alt, resizing with minimum sizes and edge snapping, the marquee, dropping
// a new line (with a new card over empty canvas), moving a line end, and
// raising a card. Moves and resizes work from the rectangles at their start,
// so a drag never accumulates rounding, and record one step when it ends.
#include <QLineF>
#include <algorithm>
#include <cmath>

#include "app/canvas/canvas_editor_state.h"

namespace plumwick {
namespace {

using detail::Mode;

constexpr double snapPx = 6;      // screen pixels
constexpr double newLinePx = 12;  // a new line's drop lies at least this far from its start

bool within(const QRectF& r, QPointF p) {
  return r.left() <= p.x() && p.x() < r.right() && r.top() <= p.y() && p.y() < r.bottom();
}

bool holds(const QRectF& outer, const QRectF& inner) {
  return within(outer, inner.topLeft()) && within(outer, inner.bottomRight());
}

// The best snap found so far on one axis: the shift and where it goes.
struct SnapPick {
  double diff = 0;
  double target = 0;
  const CNode* node = nullptr;
};

void consider(std::optional<SnapPick>& best, const double (&candidates)[3], const double (&targets)[3], double reach,
              const CNode& node) {
  for (const double c : candidates)
    for (const double t : targets) {
      const double diff = t - c;
      // Strictly smaller, so among equals the first found stays.
      if (std::abs(diff) <= reach && (!best || std::abs(diff) < std::abs(best->diff))) best = SnapPick{diff, t, &node};
    }
}

}  // namespace

void CanvasEditorState::startMove() {
  mode = Mode::move;
  if (alt()) {
    // The copies land on what they copy and become the selection; their
    // step is taken back so that the copy and its move are one step.
    const CanvasDoc copy = selectionDoc().clone();
    if (const std::optional<QRectF> bounds = copy.bounds()) {
      const int at = historyAt;
      insert(copy, bounds->center());
      if (historyAt != at) {
        history.removeLast();
        historyAt = int(history.size()) - 1;
      }
    }
  }
  moveFrom.clear();
  const QStringList moved = carried(selected.values());
  for (const QString& id : moved)
    if (const CNode* n = doc.node(id)) moveFrom.insert(id, n->rect);
}

QStringList CanvasEditorState::carried(const QStringList& ids) const {
  QStringList out = ids;
  QSet<QString> in(ids.begin(), ids.end());
  for (bool grew = true; grew;) {
    grew = false;
    QList<const CNode*> groups;
    for (const CNode& n : doc.nodes)
      if (n.isGroup() && in.contains(n.id)) groups << &n;
    for (const CNode* g : groups)
      for (const CNode& n : doc.nodes)
        if (!in.contains(n.id) && n.id != g->id && holds(g->rect, n.rect)) {
          out << n.id;
          in.insert(n.id);
          grew = true;
        }
  }
  return out;
}

void CanvasEditorState::moveTo() {
  QPointF d = (lastAt - downAt) / view.scale();
  if (shift()) {
    if (std::abs(d.x()) >= std::abs(d.y()))
      d.setY(0);
    else
      d.setX(0);
  }
  guides.clear();
  if (!space()) {
    // Only the selection snaps; what it carries goes along without a say.
    QList<QRectF> boxes;
    QSet<QString> moving;
    moving.reserve(moveFrom.size());
    for (auto it = moveFrom.cbegin(); it != moveFrom.cend(); ++it) {
      moving.insert(it.key());
      if (selected.contains(it.key())) boxes << it.value().translated(d);
    }
    d += snap(boxes, moving);
  }
  for (CNode& n : doc.nodes) {
    const auto from = moveFrom.constFind(n.id);
    if (from != moveFrom.cend()) n.rect = from->translated(d);
  }
  changed();
}

QPointF CanvasEditorState::snap(const QList<QRectF>& boxes, const QSet<QString>& moving) {
  if (boxes.isEmpty()) return {};
  double l = boxes.front().left(), t = boxes.front().top(), r = boxes.front().right(), b = boxes.front().bottom();
  for (const QRectF& box : boxes) {
    l = std::min(l, box.left());
    t = std::min(t, box.top());
    r = std::max(r, box.right());
    b = std::max(b, box.bottom());
  }
  const double reach = snapPx / view.scale();
  const double xs[3] = {l, (l + r) / 2, r};
  const double ys[3] = {t, (t + b) / 2, b};
  std::optional<SnapPick> bestX, bestY;
  for (const CNode& n : doc.nodes) {
    if (moving.contains(n.id)) continue;
    const QRectF& nr = n.rect;
    const double tx[3] = {nr.left(), nr.center().x(), nr.right()};
    const double ty[3] = {nr.top(), nr.center().y(), nr.bottom()};
    consider(bestX, xs, tx, reach, n);
    consider(bestY, ys, ty, reach, n);
  }
  const QPointF correction(bestX ? bestX->diff : 0, bestY ? bestY->diff : 0);
  const QRectF moved = QRectF(QPointF(l, t), QPointF(r, b)).translated(correction);
  if (bestX) {
    const QRectF& nr = bestX->node->rect;
    guides.append({QPointF(bestX->target, std::min(moved.top(), nr.top())),
                   QPointF(bestX->target, std::max(moved.bottom(), nr.bottom()))});
  }
  if (bestY) {
    const QRectF& nr = bestY->node->rect;
    guides.append({QPointF(std::min(moved.left(), nr.left()), bestY->target),
                   QPointF(std::max(moved.right(), nr.right()), bestY->target)});
  }
  return correction;
}

void CanvasEditorState::resizeTo() {
  CNode* node = pressedCard ? doc.node(*pressedCard) : nullptr;
  if (!node) return;
  const QPointF d = (lastAt - downAt) / view.scale();
  double l = resizeFrom.left(), t = resizeFrom.top(), r = resizeFrom.right(), b = resizeFrom.bottom();
  if (handle & leftEdge) l = std::min(l + d.x(), r - minWidth);
  if (handle & rightEdge) r = std::max(r + d.x(), l + minWidth);
  if (handle & topEdge) t = std::min(t + d.y(), b - minHeight);
  if (handle & bottomEdge) b = std::max(b + d.y(), t + minHeight);
  const bool corner = (handle & (leftEdge | rightEdge)) && (handle & (topEdge | bottomEdge));
  if (shift() && corner && resizeFrom.height() > 0) {
    const double k = resizeFrom.width() / resizeFrom.height();
    if ((r - l) / (b - t) > k) {
      const double h = (r - l) / k;
      if (handle & topEdge)
        t = b - h;
      else
        b = t + h;
    } else {
      const double w = (b - t) * k;
      if (handle & leftEdge)
        l = r - w;
      else
        r = l + w;
    }
  }
  guides.clear();
  if (!space()) {
    // Each match compares with the edges snapped so far: the last one wins.
    const double reach = snapPx / view.scale();
    for (const CNode& n : doc.nodes) {
      if (&n == node) continue;
      for (const double v : {n.rect.left(), n.rect.right()}) {
        if ((handle & leftEdge) && std::abs(v - l) <= reach && r - v >= minWidth) l = v;
        if ((handle & rightEdge) && std::abs(v - r) <= reach && v - l >= minWidth) r = v;
      }
      for (const double v : {n.rect.top(), n.rect.bottom()}) {
        if ((handle & topEdge) && std::abs(v - t) <= reach && b - v >= minHeight) t = v;
        if ((handle & bottomEdge) && std::abs(v - b) <= reach && v - t >= minHeight) b = v;
      }
    }
  }
  node->rect = QRectF(QPointF(l, t), QPointF(r, b));
  changed();
}

void CanvasEditorState::marqueeTo(QPointF p) {
  const QRectF m = QRectF(view.toCanvas(downAt), p).normalized();
  marquee = m;
  IdSet next = marqueeBase;
  for (const CNode& n : doc.nodes) {
    // A group is taken only whole; any other node by a positive overlap.
    const bool taken = n.isGroup() ? holds(m, n.rect)
                                   : m.right() > n.rect.left() && n.rect.right() > m.left() &&
                                         m.bottom() > n.rect.top() && n.rect.bottom() > m.top();
    if (taken) next.insert(n.id);
  }
  selected = next;
  changed();
}

void CanvasEditorState::dropArrow(QPointF q) {
  const CNode* from = fromCard ? doc.node(*fromCard) : nullptr;
  if (!from) return;
  const QPointF a = sideAnchor(from->rect, fromSide);
  if (QLineF(q, view.toScreen(a)).length() < newLinePx) return;
  const QString source = from->id;
  // A target that vanished meanwhile counts as none: a line never ends at a missing node.
  const CNode* target = toCard ? doc.node(*toCard) : nullptr;
  if (target) {
    CEdge e;
    e.id = CanvasDoc::newId();
    e.fromNode = source;
    e.fromSide = fromSide;
    e.toNode = target->id;
    e.toSide = toSide ? *toSide : nearestSide(target->rect, view.toCanvas(q));
    doc.edges.push_back(e);
    push();
    return;
  }
  // A new card whose facing side's middle lies at the drop.
  const QPointF p = view.toCanvas(q);
  const QPointF v = p - a;
  CSide facing;
  QPointF topLeft;
  if (std::abs(v.x()) >= std::abs(v.y())) {
    facing = v.x() >= 0 ? CSide::left : CSide::right;
    topLeft = QPointF(v.x() >= 0 ? p.x() : p.x() - cardWidth, p.y() - cardHeight / 2);
  } else {
    facing = v.y() >= 0 ? CSide::top : CSide::bottom;
    topLeft = QPointF(p.x() - cardWidth / 2, v.y() >= 0 ? p.y() : p.y() - cardHeight);
  }
  CNode card;
  card.id = CanvasDoc::newId();
  card.type = QStringLiteral("text");
  card.rect = QRectF(topLeft, QSizeF(cardWidth, cardHeight));
  doc.nodes.push_back(card);
  fresh.insert(card.id);
  CEdge e;
  e.id = CanvasDoc::newId();
  e.fromNode = source;
  e.fromSide = fromSide;
  e.toNode = card.id;
  e.toSide = facing;
  doc.edges.push_back(e);
  startEdit(card.id);  // the step is recorded when the edit ends
}

void CanvasEditorState::dropReconnect() {
  CEdge* e = selectedEdge ? doc.edge(*selectedEdge) : nullptr;
  if (!e) return;
  const CNode* target = toCard ? doc.node(*toCard) : nullptr;
  if (!target) {
    const QString id = e->id;
    const auto it = std::find_if(doc.edges.begin(), doc.edges.end(), [&](const CEdge& x) { return x.id == id; });
    doc.edges.erase(it);
    selectedEdge.reset();
  } else if (movingFrom) {
    e->fromNode = target->id;
    e->fromSide = toSide;
  } else {
    e->toNode = target->id;
    e->toSide = toSide;
  }
  push();
}

void CanvasEditorState::toFront(const QString& id) {
  const auto it = std::find_if(doc.nodes.begin(), doc.nodes.end(), [&](const CNode& n) { return n.id == id; });
  if (it == doc.nodes.end() || it->isGroup()) return;
  std::rotate(it, it + 1, doc.nodes.end());
}

}  // namespace plumwick
