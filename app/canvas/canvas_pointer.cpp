// The canvas editor's pointer state machine: a press picks what it acts on
// in a fixed order (inline editor, pan, menu, line end handles, side dots,
// resize handles, nodes, lines, empty canvas), a drag past the start
// distance turns the pending mode into its gesture, and the release ends
// the gesture, records it, or handles the tap and the double tap. While a
// gesture runs, other pointers are ignored apart from touches, which count
// towards a pinch.
#include <QLineF>
#include <algorithm>

#include "app/canvas/canvas_editor_state.h"

namespace plumwick {
namespace {

using detail::Mode;

constexpr double hoverReach = 14;  // screen pixels around a node that show its dots
constexpr double minScale = 0.1;
constexpr double maxScale = 4.0;
// The inline editors' press areas: a group's title field, a line's label box.
constexpr double titleFieldHeight = 34;
constexpr double titleFieldWidth = 200;  // at least
constexpr double labelBoxWidth = 220;
constexpr double labelBoxHeight = 44;

double distance(QPointF a, QPointF b) {
  return QLineF(a, b).length();
}

bool within(const QRectF& r, QPointF p) {
  return r.left() <= p.x() && p.x() < r.right() && r.top() <= p.y() && p.y() < r.bottom();
}

CanvasCursor cursorFor(int bits) {
  using C = CanvasEditorState;
  switch (bits) {
    case C::leftEdge:
    case C::rightEdge:
      return CanvasCursor::resizeLeftRight;
    case C::topEdge:
    case C::bottomEdge:
      return CanvasCursor::resizeUpDown;
    case C::leftEdge | C::topEdge:
    case C::rightEdge | C::bottomEdge:
      return CanvasCursor::resizeUpLeftDown;
    case C::topEdge | C::rightEdge:
    case C::leftEdge | C::bottomEdge:
      return CanvasCursor::resizeUpRightDown;
    default:
      return CanvasCursor::basic;
  }
}

}  // namespace

bool CanvasEditorState::inEditorArea(QPointF p) const {
  if (editing) {
    const CNode* n = doc.node(*editing);
    if (!n) return false;
    if (!n->isGroup()) return within(n->rect, p);
    return within(QRectF(n->rect.left(), n->rect.top() - titleFieldHeight, std::max(n->rect.width(), titleFieldWidth),
                         titleFieldHeight),
                  p);
  }
  if (editingEdge) {
    const std::optional<EdgeGeom> g = geom(*editingEdge);
    if (!g) return false;
    const QPointF m = g->mid();
    return within(QRectF(m.x() - labelBoxWidth / 2, m.y() - labelBoxHeight / 2, labelBoxWidth, labelBoxHeight), p);
  }
  return false;
}

// The end handles of the selected line: a hit starts moving that end, with
// the other end's node as the loose line's fixed start.
bool CanvasEditorState::pressEndHandle(QPointF q, QPointF p) {
  if (!selectedEdge) return false;
  const CEdge* e = doc.edge(*selectedEdge);
  const std::optional<EdgeGeom> g = geom(*selectedEdge);
  if (!e || !g) return false;
  bool startHit = distance(view.toScreen(g->start), q) <= dotRadius();
  if (!startHit && distance(view.toScreen(g->end), q) > dotRadius()) return false;
  mode = Mode::reconnect;
  movingFrom = startHit;
  fromCard = startHit ? e->toNode : e->fromNode;
  const std::optional<CSide> stored = startHit ? e->toSide : e->fromSide;
  fromSide = stored ? *stored : nearestSide(doc.node(*fromCard)->rect, p);
  looseEnd = p;
  toCard.reset();
  toSide.reset();
  return true;
}

void CanvasEditorState::onDown(const PointerEvent& e) {
  if (hooks.stopGlide) hooks.stopGlide();
  kind = e.kind;
  if (e.kind == PointerKind::touch) {
    touches.set(e.pointer, e.position);
    if (touches.size() == 2) {
      longPress.stop();
      startPinch();
      return;
    }
    if (touches.size() > 2) return;
  }
  if (mode != Mode::none) return;
  pointer = e.pointer;
  downAt = lastAt = e.position;
  downGlobal = e.globalPosition;
  panel.reset();
  const QPointF q = e.position;
  const QPointF p = view.toCanvas(q);
  if (inEditorArea(p)) return;  // the inline editor takes it
  finishEdit();
  if ((e.buttons & PointerEvent::middleButton) || space()) {
    mode = Mode::pan;
    setCursor(CanvasCursor::grabbing);
    return;
  }
  if (e.buttons & PointerEvent::secondaryButton) {
    if (hooks.contextMenu) hooks.contextMenu(e.position, e.globalPosition);
    return;
  }
  if (pressEndHandle(q, p)) return;
  if (const std::optional<DotHit> dot = dotAt(q)) {
    mode = Mode::connect;
    fromCard = dot->node;
    fromSide = dot->side;
    looseEnd = p;
    toCard.reset();
    toSide.reset();
    bumpTick();
    return;
  }
  if (const std::optional<HandleHit> h = resizeAt(q)) {
    mode = Mode::resize;
    pressedCard = h->node;
    handle = h->bits;
    resizeFrom = doc.node(h->node)->rect;
    if (!selected.contains(h->node)) selectOnly(h->node);
  } else if (const std::optional<QString> node = nodeAt(p)) {
    pressedCard = node;
    wasSelected = selected.contains(*node);
    // A finger on an unselected card may be starting a pan: nothing changes yet.
    if (e.kind == PointerKind::touch && !wasSelected) {
      mode = Mode::touchCard;
      return;
    }
    if (shift()) {
      if (wasSelected)
        selected.remove(*node);
      else
        selected.insert(*node);
    } else if (!wasSelected) {
      selected = {*node};
    }
    selectedEdge.reset();
    toFront(*node);
    mode = Mode::pendingCard;
  } else if (const std::optional<QString> line = edgeAt(p)) {
    pressedEdge = line;
    selected.clear();
    selectedEdge = line;
    mode = Mode::pendingEdge;
  } else {
    mode = Mode::pendingEmpty;
    if (e.kind == PointerKind::touch) longPress.start(longPressUs, [this] { longPressFired(); });
    return;
  }
  changed();
}

void CanvasEditorState::panFrom(QPointF reference) {
  view.set(view.offset() + lastAt - reference, view.scale());
}

void CanvasEditorState::onMove(const PointerEvent& e) {
  if (e.kind == PointerKind::touch && touches.contains(e.pointer)) touches.set(e.pointer, e.position);
  if (mode == Mode::pinch) {
    pinch();
    return;
  }
  if (e.pointer != pointer) return;
  const QPointF previous = lastAt;
  lastAt = e.position;
  const bool started = distance(lastAt, downAt) >= dragStart();
  const QPointF p = view.toCanvas(lastAt);
  switch (mode) {
    case Mode::pan:
      panFrom(previous);
      break;
    case Mode::touchCard:
    case Mode::pendingEdge:
      if (started) {
        // The view catches up with the whole drag so far.
        mode = Mode::pan;
        panFrom(downAt);
      }
      break;
    case Mode::pendingEmpty:
      if (!started) break;
      if (e.kind == PointerKind::touch) {
        longPress.stop();
        mode = Mode::pan;
        panFrom(downAt);
      } else {
        mode = Mode::marquee;
        marqueeBase = shift() ? selected : IdSet();
        selectedEdge.reset();
        marqueeTo(p);
      }
      break;
    case Mode::marquee:
      marqueeTo(p);
      break;
    case Mode::pendingCard:
      if (started) {
        startMove();
        moveTo();
      }
      break;
    case Mode::move:
      moveTo();
      break;
    case Mode::resize:
      resizeTo();
      break;
    case Mode::connect:
    case Mode::reconnect: {
      looseEnd = p;
      // A moved end may come back to the fixed end's own node; a new line may not.
      toCard = nodeAt(p, mode == Mode::connect ? fromCard : std::nullopt);
      const CNode* target = toCard ? doc.node(*toCard) : nullptr;
      toSide = target ? std::optional<CSide>(nearestSide(target->rect, p)) : std::nullopt;
      changed();
      break;
    }
    case Mode::none:
    case Mode::pinch:
      break;
  }
}

void CanvasEditorState::onUp(const PointerEvent& e) {
  if (e.kind == PointerKind::touch) {
    touches.remove(e.pointer);
    if (mode == Mode::pinch) {
      if (touches.isEmpty()) mode = Mode::none;
      return;
    }
  }
  if (e.pointer != pointer) return;
  longPress.stop();
  pointer = -1;
  const bool cancelled = e.phase == PointerPhase::cancel;
  const QPointF p = view.toCanvas(e.position);
  const Mode was = mode;
  mode = Mode::none;
  guides.clear();
  if (cursor == CanvasCursor::grabbing) setCursor(CanvasCursor::defer);
  switch (was) {
    case Mode::move:
      // A cancelled move keeps where it got to, as one step.
      moveFrom.clear();
      push();
      break;
    case Mode::resize:
      push();
      break;
    case Mode::marquee:
      marquee.reset();
      break;
    case Mode::connect:
      if (!cancelled) dropArrow(e.position);
      fromCard.reset();
      break;
    case Mode::reconnect:
      if (!cancelled) dropReconnect();
      fromCard.reset();
      break;
    case Mode::touchCard:
    case Mode::pendingCard:
      if (cancelled) return;
      tapOnNode(e.position, p, was);
      break;
    case Mode::pendingEdge:
      if (!cancelled && pressedEdge && isDouble(e.position, *pressedEdge)) startLabelEdit(*pressedEdge);
      return;
    case Mode::pendingEmpty:
      if (cancelled) return;
      if (!shift()) {
        selected.clear();
        selectedEdge.reset();
      }
      if (isDouble(e.position, QString())) addCard(p);
      break;
    case Mode::none:
    case Mode::pan:
    case Mode::pinch:
      return;
  }
  changed();
}

void CanvasEditorState::tapOnNode(QPointF q, QPointF p, Mode was) {
  if (!pressedCard) return;
  const QString id = *pressedCard;
  if (was == Mode::touchCard) {
    if (doc.node(id)) {
      selectOnly(id);
      toFront(id);
    }
  } else if (wasSelected && !shift() && selected.size() > 1) {
    selected = {id};
  }
  if (!isDouble(q, id)) return;
  const CNode* n = doc.node(id);
  if (n && n->isGroup()) {
    if (within(groupLabelRect(*n), p))
      startEdit(id);
    else
      addCard(p);
  } else {
    startEdit(id);
  }
}

void CanvasEditorState::onHover(const PointerEvent& e) {
  kind = e.kind;
  pointerAt = e.position;
  if (mode != Mode::none) return;
  const QPointF q = e.position;
  const auto before = std::make_pair(hoverCard, hoverSide);
  const std::optional<HandleHit> h = resizeAt(q);
  // A finger does not hover: no node's dots show by reach.
  hoverCard = touchKind() ? std::nullopt : nodeAt(view.toCanvas(q), std::nullopt, hoverReach / view.scale());
  const std::optional<DotHit> dot = dotAt(q);
  hoverSide = dot ? std::optional<CSide>(dot->side) : std::nullopt;
  if (dot) hoverCard = dot->node;
  if (dot)
    setCursor(CanvasCursor::precise);
  else if (!h)
    setCursor(CanvasCursor::defer);
  else
    setCursor(cursorFor(h->bits));
  if (std::make_pair(hoverCard, hoverSide) != before) bumpTick();
}

void CanvasEditorState::onExit() {
  hoverCard.reset();
  hoverSide.reset();
  bumpTick();
}

void CanvasEditorState::longPressFired() {
  if (mode != Mode::pendingEmpty || distance(lastAt, downAt) >= dragStart()) return;
  mode = Mode::none;
  if (hooks.contextMenu) hooks.contextMenu(downAt, downGlobal);
}

// A pinch that cuts into another gesture keeps what that gesture did so far;
// the next recorded step takes it in.
void CanvasEditorState::startPinch() {
  mode = Mode::pinch;
  pointer = -1;
  marquee.reset();
  const QPointF a = touches.at(0).second;
  const QPointF b = touches.at(1).second;
  pinchDistance = std::max(distance(a, b), 1.0);
  pinchScale = view.scale();
  pinchAnchor = view.toCanvas((a + b) / 2);
}

void CanvasEditorState::pinch() {
  if (touches.size() < 2) return;
  const QPointF a = touches.at(0).second;
  const QPointF b = touches.at(1).second;
  const double s = std::clamp(pinchScale * distance(a, b) / pinchDistance, minScale, maxScale);
  view.set((a + b) / 2 - pinchAnchor * s, s);
}

}  // namespace plumwick
