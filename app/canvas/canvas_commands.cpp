// The canvas editor's commands: adding cards and groups, grouping,
// duplicating, inserting copies, removing, selecting all, colour and line
// direction. Each looks its ids up in the document as it runs and skips
// what is gone; each that changes the document records one step.
#include <algorithm>

#include "app/canvas/canvas_editor_state.h"

namespace plumwick {
namespace {

QRectF centredOn(QPointF centre, double w, double h) {
  return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
}

}  // namespace

CanvasDoc CanvasEditorState::selectionDoc() const {
  CanvasDoc out;
  QSet<QString> ids;
  for (const CNode& n : doc.nodes)
    if (selected.contains(n.id)) {
      out.nodes.push_back(n);
      ids.insert(n.id);
    }
  for (const CEdge& e : doc.edges)
    if (ids.contains(e.fromNode) && ids.contains(e.toNode)) out.edges.push_back(e);
  return out;
}

CNode CanvasEditorState::addCard(QPointF point, const QString& text, bool edit) {
  finishEdit();
  CNode n;
  n.id = CanvasDoc::newId();
  n.type = QStringLiteral("text");
  n.rect = centredOn(point, cardWidth, cardHeight);
  n.text = text;
  doc.nodes.push_back(n);
  fresh.insert(n.id);
  selectOnly(n.id);
  if (edit)
    startEdit(n.id);  // the step is recorded when the edit ends
  else
    push();
  changed();
  return n;
}

void CanvasEditorState::addGroup(std::optional<QRectF> around) {
  finishEdit();
  const QRectF rect =
      around ? *around
             : centredOn(view.toCanvas(QPointF(size.width() / 2, size.height() / 2)), groupWidth, groupHeight);
  CNode g;
  g.id = CanvasDoc::newId();
  g.type = QStringLiteral("group");
  g.rect = rect;
  g.label = QString();
  // At the front: drawn behind everything.
  doc.nodes.insert(doc.nodes.begin(), g);
  fresh.insert(g.id);
  selectOnly(g.id);
  push();  // the untitled group is a step of its own
  startEdit(g.id);
  changed();
}

void CanvasEditorState::groupSelection() {
  std::optional<QRectF> box;
  for (const QString& id : selected)
    if (const CNode* n = doc.node(id)) box = box ? box->united(n->rect) : n->rect;
  if (!box) return;
  addGroup(box->adjusted(-groupMargin, -groupMargin, groupMargin, groupMargin));
}

void CanvasEditorState::duplicate() {
  if (selected.isEmpty()) return;
  const CanvasDoc copy = selectionDoc().clone();
  const std::optional<QRectF> bounds = copy.bounds();
  if (!bounds) return;
  insert(copy, bounds->center() + QPointF(duplicateStep, duplicateStep));
}

void CanvasEditorState::insert(const CanvasDoc& content, QPointF point) {
  if (&content == &doc) return insert(CanvasDoc(content), point);  // it grows as it is read
  finishEdit();
  const std::optional<QRectF> bounds = content.bounds();
  if (!bounds) return;
  const QPointF d = point - bounds->center();
  QHash<QString, QString> newIds;
  QStringList added;
  for (const CNode& from : content.nodes) {
    CNode n = from;
    n.id = CanvasDoc::newId();
    n.rect = from.rect.translated(d);
    newIds.insert(from.id, n.id);
    added << n.id;
    fresh.insert(n.id);
    if (n.isGroup()) {
      // Each in turn at the front, so the inserted groups end up reversed ahead of all.
      doc.nodes.insert(doc.nodes.begin(), std::move(n));
    } else {
      doc.nodes.push_back(std::move(n));
    }
  }
  for (const CEdge& from : content.edges) {
    if (!newIds.contains(from.fromNode) || !newIds.contains(from.toNode)) continue;
    CEdge e = from;
    e.id = CanvasDoc::newId();
    e.fromNode = newIds.value(from.fromNode);
    e.toNode = newIds.value(from.toNode);
    doc.edges.push_back(std::move(e));
  }
  selected.clear();
  for (const QString& id : added) selected.insert(id);
  selectedEdge.reset();
  push();
  changed();
}

void CanvasEditorState::removeSelection() {
  finishEdit();
  QSet<QString> nodes;
  for (const QString& id : selected)
    if (doc.node(id)) nodes.insert(id);
  const bool line = selectedEdge && doc.edge(*selectedEdge);
  if (selected.isEmpty() && !selectedEdge) return;
  // Node ids and line ids are apart, so a line's id never removes a node of
  // that name, nor a node's id a line.
  std::erase_if(doc.nodes, [&](const CNode& n) { return nodes.contains(n.id); });
  std::erase_if(doc.edges, [&](const CEdge& e) {
    return (line && e.id == *selectedEdge) || nodes.contains(e.fromNode) || nodes.contains(e.toNode);
  });
  selected.clear();
  selectedEdge.reset();
  panel.reset();
  push();
  changed();
}

void CanvasEditorState::selectAll() {
  finishEdit();
  selected.clear();
  for (const CNode& n : doc.nodes) selected.insert(n.id);
  selectedEdge.reset();
  changed();
}

void CanvasEditorState::setColour(const std::optional<QString>& colour) {
  for (const QString& id : selected)
    if (CNode* n = doc.node(id)) n->color = colour;
  if (selectedEdge)
    if (CEdge* e = doc.edge(*selectedEdge)) e->color = colour;
  push();
  changed();
}

void CanvasEditorState::setDirection(bool fromArrow, bool toArrow) {
  CEdge* e = selectedEdge ? doc.edge(*selectedEdge) : nullptr;
  if (!e) return;
  e->fromArrow = fromArrow;
  e->toArrow = toArrow;
  push();
  changed();
}

}  // namespace plumwick
