#pragma once
// The scene of one canvas document in canvas units: the groups, then one
// layer of lines, then every other node, then the editor's overlay element,
// unclipped. The editor's screen paints it under its view transform, the
// preview under a fitting one; nothing that lies outside the painter's
// device is painted, so a large board costs what its visible part costs.
#include <QColor>
#include <QHash>
#include <QPainter>
#include <QRectF>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/canvas/canvas_doc.h"
#include "app/canvas/edge_geom.h"

namespace plumwick {

class FrameClock;
class Ticker;

namespace detail {

// How far each node added in this editing run has come in: from its first
// showing it fades and grows in once, over 120 ms on an ease-out cubic
// curve, on the clock's time. `repaint` is called on every frame of a fade.
class NodeFades {
 public:
  static constexpr int durationMs = 120;

  NodeFades(FrameClock& clock, std::function<void()> repaint);
  ~NodeFades();
  NodeFades(const NodeFades&) = delete;
  NodeFades& operator=(const NodeFades&) = delete;

  // 0 to 1; the first call for a node starts its fade. 1 at once while
  // reduced motion is on.
  double value(const QString& id);
  bool running() const;

 private:
  double progress(std::int64_t startedUs) const;

  FrameClock& clock;
  std::function<void()> repaint;
  QHash<QString, std::int64_t> started;  // microseconds on the clock
  std::int64_t lengthUs = 0;
  std::unique_ptr<Ticker> ticker;
};

struct Scene {
  const CanvasDoc* doc = nullptr;
  std::optional<QString> selectedEdge;     // drawn with a halo
  std::optional<QString> editing;          // its text or title is being edited inline
  std::optional<QString> labelEdge;        // its label is being edited inline
  std::optional<EdgeGeom> loose;           // the line being drawn to the pointer
  QSet<QString> lifted;                    // cards drawn with the lift shadow
  QSet<QString> fresh;                     // nodes that fade in when first shown
  std::function<void(QPainter&)> overlay;  // painted on top, in canvas units
  QColor accent;
  NodeFades* fades = nullptr;  // none: fresh nodes show at once

  // Paints what falls inside the painter's device (and clip).
  void paint(QPainter& painter) const;
  void paint(QPainter& painter, const QRectF& visible) const;
  // The part of the canvas the painter can reach, in canvas units.
  static QRectF visibleArea(const QPainter& painter);

 private:
  void place(QPainter& painter, const CNode& node, const QRectF& visible) const;
};

}  // namespace detail
}  // namespace plumwick
