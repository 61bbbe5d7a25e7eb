/*
 * Wires a CanvasEditorState to a test's own fields and turns pointer scripts into events for it.
 * The constructor points the hooks and the change callback at the rig, so a test sets held keys
 * there and reads glide stops, menus and host copies back. The press, move, release and cancel
 * calls step the clock and then hand one event to the state, and drags and clicks are built from
 * them. The free functions make plain nodes and lines and check a document's ids and line ends.
 */
#include "tests/canvas/canvas_editor_helpers.h"

#include <QSet>

namespace plumwick::test {
namespace {

std::int64_t defaultId(PointerKind kind) {
  switch (kind) {
    case PointerKind::touch:
      return PointerEvent::touchIdBase + 1;
    case PointerKind::stylus:
    case PointerKind::invertedStylus:
      return PointerEvent::penId;
    case PointerKind::mouse:
      break;
  }
  return PointerEvent::mouseId;
}

}  // namespace

EditorRig::EditorRig(const CanvasDoc& doc, double scale, QPointF offset) {
  CanvasEditorState::Hooks hooks;
  // The lambdas hold this, so the rig must stay at one address for as long as the state may call
  // them.
  hooks.keys = [this] { return keys; };
  hooks.stopGlide = [this] { ++glideStops; };
  hooks.contextMenu = [this](QPointF local, QPointF global) { menus.append({local, global}); };
  CanvasEditor editor;
  editor.doc = doc;
  editor.title = "Canvas";
  editor.accent = QColor::fromRgba(0xFF4F7CF7);
  editor.onChanged = [this](CanvasDoc copy) { copies.push_back(std::move(copy)); };
  state = std::make_unique<CanvasEditorState>(std::move(editor), clock, std::move(hooks));
  // Expected positions rest on this area: with no offset at scale 1 its middle is canvas point
  // (500, 400).
  state->size = QSizeF(1000, 800);
  state->view.set(offset, scale);
}

PointerEvent EditorRig::event(PointerPhase phase, QPointF at, PointerKind kind, int buttons, std::int64_t id) const {
  PointerEvent e;
  // Two fingers down at once need ids of their own, since the default is the same for each touch.
  e.pointer = id >= 0 ? id : defaultId(kind);
  e.kind = kind;
  e.phase = phase;
  e.position = at;
  e.globalPosition = at + QPointF(100, 50);
  e.buttons = buttons >= 0
                  ? buttons
                  : (phase == PointerPhase::down || phase == PointerPhase::move ? PointerEvent::primaryButton : 0);
  e.timeUs = clock.nowUs();
  return e;
}

void EditorRig::down(QPointF at, PointerKind kind, int buttons, std::int64_t id) {
  // Time moves before the event is built, because event() stamps it with the clock's current time.
  wait(10);
  state->onDown(event(PointerPhase::down, at, kind, buttons, id));
}

void EditorRig::move(QPointF at, PointerKind kind, std::int64_t id) {
  wait(10);
  state->onMove(event(PointerPhase::move, at, kind, -1, id));
}

void EditorRig::up(QPointF at, PointerKind kind, std::int64_t id) {
  wait(10);
  state->onUp(event(PointerPhase::up, at, kind, -1, id));
}

void EditorRig::cancel(QPointF at, PointerKind kind, std::int64_t id) {
  wait(10);
  state->onUp(event(PointerPhase::cancel, at, kind, -1, id));
}

void EditorRig::hover(QPointF at, PointerKind kind) {
  state->onHover(event(PointerPhase::hover, at, kind, 0));
}

void EditorRig::drag(QPointF from, QPointF to, PointerKind kind, int steps) {
  down(from, kind);
  // Counting from 1 skips the pressed point and ends exactly on `to`: 0 to 100 in 4 steps gives
  // 25, 50, 75, 100.
  for (int i = 1; i <= steps; ++i) move(from + (to - from) * (double(i) / steps), kind);
  up(to, kind);
}

void EditorRig::click(QPointF at, PointerKind kind) {
  down(at, kind);
  up(at, kind);
}

QPointF EditorRig::screenOf(const QString& node, QPointF within) const {
  // The node must exist; `within` is a fraction of its size, (0.5, 0.5) being the middle.
  const QRectF r = state->doc.node(node)->rect;
  return screen(QPointF(r.left() + r.width() * within.x(), r.top() + r.height() * within.y()));
}

CNode card(const QString& id, const QRectF& rect, const QString& text) {
  CNode n;
  n.id = id;
  n.type = "text";
  n.rect = rect;
  n.text = text;
  return n;
}

CNode group(const QString& id, const QRectF& rect, const QString& title) {
  CNode n;
  n.id = id;
  n.type = "group";
  n.rect = rect;
  // An empty title leaves the label unset rather than set to empty text.
  if (!title.isEmpty()) n.label = title;
  return n;
}

CEdge line(const QString& id, const QString& from, const QString& to) {
  CEdge e;
  e.id = id;
  e.fromNode = from;
  e.toNode = to;
  return e;
}

std::string brokenRule(const CanvasDoc& doc) {
  QSet<QString> nodes, edges;
  for (const CNode& n : doc.nodes) {
    if (nodes.contains(n.id)) return ("two nodes named " + n.id).toStdString();
    nodes.insert(n.id);
  }
  // Runs after all node ids are gathered, so node order does not matter to a line.
  for (const CEdge& e : doc.edges) {
    if (edges.contains(e.id)) return ("two lines named " + e.id).toStdString();
    edges.insert(e.id);
    if (!nodes.contains(e.fromNode) || !nodes.contains(e.toNode))
      return ("line " + e.id + " ends at a missing node (" + e.fromNode + " -> " + e.toNode + ")").toStdString();
  }
  return {};
}

}  // namespace plumwick::test
