#pragma once
// Frames of the main window: callbacks after the next drawn frame, and the
// build and raster time of each frame for the timing trace.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

namespace plumwick {

class FrameClock : public QObject {
  Q_OBJECT
 public:
  static FrameClock& instance();

  // Watches the top-level window `window`; `askFrame` asks it for a frame.
  // The clock stays below the widget layer, so the shell says how to ask.
  void watch(QObject* window, std::function<void()> askFrame);
  // Runs once after the next drawn frame (asks for one).
  void afterNextFrame(std::function<void()> callback);
  // Time spent bringing screens up to date before the next frame.
  void addBuildTime(double ms) { pendingBuildMs += ms; }
  void onFrame(std::function<void(double buildMs, double rasterMs)> listener);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void frameDone();

  QPointer<QObject> window;
  std::function<void()> askFrame;
  std::vector<std::function<void()>> callbacks;
  std::vector<std::function<void(double, double)>> listeners;
  QElapsedTimer raster;
  bool inFrame = false;
  double pendingBuildMs = 0;
};

}  // namespace plumwick
