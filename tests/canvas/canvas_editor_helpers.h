#pragma once
// A canvas editor state on a hand-stepped clock with held keys that a test
// sets, the host's received copies, and pointer scripts: presses, drags and
// releases of the mouse, a pen or fingers at screen points.
#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "app/base/frame_clock.h"
#include "app/base/pointer_event.h"
#include "app/canvas/canvas_doc.h"
#include "app/canvas/canvas_editor_state.h"

namespace plumwick::test {

struct EditorRig {
  ManualFrameClock clock;
  HeldKeys keys;
  std::vector<CanvasDoc> copies;             // what the host received, in order
  QList<std::pair<QPointF, QPointF>> menus;  // context menus opened: local, global
  int glideStops = 0;
  std::unique_ptr<CanvasEditorState> state;

  explicit EditorRig(const CanvasDoc& doc = CanvasDoc(), double scale = 1, QPointF offset = {});
  CanvasEditorState& s() { return *state; }
  CanvasDoc& doc() { return state->doc; }

  // One pointer event; time moves on by `stepMs` first so taps do not all share an instant.
  PointerEvent event(PointerPhase phase, QPointF at, PointerKind kind = PointerKind::mouse, int buttons = -1,
                     std::int64_t id = -1) const;
  void down(QPointF at, PointerKind kind = PointerKind::mouse, int buttons = -1, std::int64_t id = -1);
  void move(QPointF at, PointerKind kind = PointerKind::mouse, std::int64_t id = -1);
  void up(QPointF at, PointerKind kind = PointerKind::mouse, std::int64_t id = -1);
  void cancel(QPointF at, PointerKind kind = PointerKind::mouse, std::int64_t id = -1);
  void hover(QPointF at, PointerKind kind = PointerKind::mouse);
  // Press, move in `steps` even steps, release.
  void drag(QPointF from, QPointF to, PointerKind kind = PointerKind::mouse, int steps = 4);
  void click(QPointF at, PointerKind kind = PointerKind::mouse);
  // Moves time on, firing what falls due.
  void wait(int ms) { clock.advance(std::int64_t(ms) * 1000); }

  // The screen point of a canvas point.
  QPointF screen(QPointF canvas) const { return state->view.toScreen(canvas); }
  QPointF screenOf(const QString& node, QPointF within = {0.5, 0.5}) const;
};

// A text card or group with an id at a rectangle.
CNode card(const QString& id, const QRectF& rect, const QString& text = {});
CNode group(const QString& id, const QRectF& rect, const QString& title = {});
CEdge line(const QString& id, const QString& from, const QString& to);
// Checks the document rules a reader relies on: unique ids, every line
// between nodes of the document. Empty when they hold, else what broke.
std::string brokenRule(const CanvasDoc& doc);

}  // namespace plumwick::test
