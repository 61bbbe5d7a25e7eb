#include "app/base/frame_clock.h"

#include <QEvent>
#include <QTimer>

namespace plumwick {

FrameClock& FrameClock::instance() {
  static auto* clock = new FrameClock;  // lives for the process
  return *clock;
}

void FrameClock::watch(QObject* top, std::function<void()> ask) {
  askFrame = std::move(ask);
  if (window == top) return;
  if (window) window->removeEventFilter(this);
  window = top;
  if (window) window->installEventFilter(this);
}

void FrameClock::afterNextFrame(std::function<void()> callback) {
  callbacks.push_back(std::move(callback));
  if (window && askFrame) askFrame();
}

void FrameClock::onFrame(std::function<void(double, double)> listener) {
  listeners.push_back(std::move(listener));
}

bool FrameClock::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window && (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint) && !inFrame) {
    inFrame = true;
    raster.start();
    // Runs when the paint of this frame has finished.
    QTimer::singleShot(0, this, [this] { frameDone(); });
  }
  return false;
}

void FrameClock::frameDone() {
  inFrame = false;
  const double rasterMs = double(raster.nsecsElapsed()) / 1e6;
  const double buildMs = pendingBuildMs;
  pendingBuildMs = 0;
  const auto current = listeners;  // a listener may add another
  for (const auto& l : current) l(buildMs, rasterMs);
  auto due = std::move(callbacks);
  callbacks.clear();
  for (auto& c : due) c();
}

}  // namespace plumwick
