#include "app/editor/glide_controller.h"

#include <algorithm>
#include <cmath>

namespace plumwick {

namespace {
constexpr double glideTau = 0.12;
constexpr double maxStep = 1.0 / 30;
constexpr double glideEnd = 0.5;
}  // namespace

GlideController::GlideController(FrameClock& c) : clock(c) {}

GlideController::~GlideController() = default;

void GlideController::setExtents(double minExtent, double maxExtent) {
  lo = minExtent;
  hi = std::max(minExtent, maxExtent);
  jumpTo(px);
}

void GlideController::jumpTo(double pixels) {
  const double next = std::clamp(pixels, lo, hi);
  if (next == px) return;
  px = next;
  emit moved(px);
}

void GlideController::pointerScroll(double delta) {
  if (delta == 0) return;
  leftPx += delta;
  ticker.reset();
  lastTick = 0;
  ticker = std::make_unique<Ticker>(clock, [this](std::int64_t elapsedUs) { tick(elapsedUs); });
  ticker->start();
}

void GlideController::tick(std::int64_t elapsedUs) {
  const double dt = std::min(double(elapsedUs - lastTick) / 1e6, maxStep);
  lastTick = elapsedUs;
  if (dt <= 0) return;
  const double step = leftPx * (1 - std::exp(-dt / glideTau));
  leftPx -= step;
  const double aimed = px + step;
  jumpTo(aimed);
  // Held at an end: the rest would only swallow the next step back.
  if (px != aimed) leftPx = 0;
  if (std::abs(leftPx) < glideEnd) stop();
}

void GlideController::drag() {
  stop();
}

void GlideController::dispose() {
  stop();
}

void GlideController::stop() {
  ticker.reset();
  leftPx = 0;
}

}  // namespace plumwick
