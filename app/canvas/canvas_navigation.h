#pragma once
// Moving and zooming the canvas editor's view by everything but the drag
// pan: the wheel, touchpad pan and zoom, the zoom commands, fitting, and the
// glide that carries the view to a target over 220 ms. It changes only the
// view, never the document or the selection.
#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <memory>
#include <optional>

namespace plumwick {

class CanvasEditorState;
class Ticker;

class CanvasNavigation {
 public:
  static constexpr double minScale = 0.1;
  static constexpr double maxScale = 4.0;
  static constexpr int glideMs = 220;

  // Installs itself as the state's glide stop.
  explicit CanvasNavigation(CanvasEditorState& state);
  ~CanvasNavigation();
  CanvasNavigation(const CanvasNavigation&) = delete;
  CanvasNavigation& operator=(const CanvasNavigation&) = delete;

  // A wheel step at a point of the area.
  void onSignal(QPointF delta, QPointF local);
  void padStart();
  // A touchpad update: its pan since the last update, its scale since the start.
  void padMove(QPointF panDelta, double scale, QPointF local);

  void zoomBy(double factor);
  void resetZoom();
  void fit();
  void zoomToSelection();
  void fitTo(std::optional<QRectF> rect, bool glide = true, double maxFit = 1);
  void glideTo(QPointF offset, double scale, bool glide = true);
  void glideStep(std::int64_t elapsedUs);
  void stopGlide();
  bool gliding() const;

  // Whether glides are shown; false jumps at once, as with reduced motion.
  bool animate = true;

 private:
  QPointF centre() const;
  void zoomAbout(QPointF q, double s);

  CanvasEditorState& state;
  bool padZooming = false;
  double padScale = 1;
  std::unique_ptr<Ticker> glide;
  double fromScale = 1, toScale = 1;
  QPointF fromOffset, toOffset;
};

}  // namespace plumwick
