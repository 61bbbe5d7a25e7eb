#include "app/model/ink_model.h"

#include <algorithm>
#include <cmath>

namespace plumwick {

namespace {

// 32400/11 with damping 72 gives an underdamped spring (about two thirds of
// critical damping): a fast tip overshoots a little and settles.
constexpr double stiffness = 32400.0 / 11;
constexpr double damping = 72.0;
constexpr double subStepRate = 180.0;
constexpr int mostSubSteps = 45;
// A long pause is not simulated in full: the tip would simply have arrived.
constexpr double longestStep = 0.25;
constexpr double fallbackInterval = 1.0 / 120.0;
constexpr double calmWindow = 0.04;
// The speed band in screen pixels per second, divided by the view scale:
// 2096 and 2304 over the 25.4 millimetres of an inch. The fast end is
// written 23040 / 254 because 2304 / 25.4 rounds one bit higher, and the
// filter must place stroke points on exactly the same doubles.
constexpr double slowPixels = 2096 / 25.4;
constexpr double fastPixels = 23040.0 / 254;
static_assert(slowPixels == 82.51968503937009 && fastPixels == 90.70866141732283);
static_assert(stiffness == 2945.4545454545455);
constexpr double tailStep = 1.0 / 180.0;
constexpr int tailSteps = 20;
constexpr double tailReach = 0.05;
constexpr double predictionHistory = 0.019999;
constexpr double shortestPredictionBase = 0.02;
constexpr double predictionSpan = 0.01;

double length(QPointF v) {
  return std::sqrt(v.x() * v.x() + v.y() * v.y());
}

}  // namespace

InkModel::InkModel(QPointF start, Time stamp, double width, double scale)
    : state{start, QPointF(0, 0), width, 0},
      raw(start),
      rawWidth(width),
      calmAt(start),
      time(stamp),
      slow(slowPixels / scale),
      fast(fastPixels / scale) {}

InkModel::PenState InkModel::step(const PenState& from, QPointF target, double targetWidth, double dt) {
  // Semi-implicit Euler: the new velocity moves the position, which keeps the
  // spring stable at these step lengths.
  const QPointF acceleration = (target - from.position) * stiffness - from.velocity * damping;
  PenState next;
  next.velocity = from.velocity + acceleration * dt;
  next.position = from.position + next.velocity * dt;
  const double widthAcceleration = (targetWidth - from.width) * stiffness - damping * from.widthSpeed;
  next.widthSpeed = from.widthSpeed + widthAcceleration * dt;
  next.width = from.width + dt * next.widthSpeed;
  return next;
}

QPointF InkModel::calm(QPointF at, double dt) {
  window.push_back({at, dt, length(at - raw)});
  double total = 0;
  for (const Sample& s : window) total += s.dt;
  while (window.size() > 1 && total - window.front().dt >= calmWindow) {
    total -= window.front().dt;
    window.pop_front();
  }
  QPointF weighted(0, 0);
  double distance = 0;
  for (const Sample& s : window) {
    weighted += s.position * s.dt;
    distance += s.distance;
  }
  const QPointF mean = weighted / total;
  const double speed = distance / total;
  const double t = std::clamp((speed - slow) / (fast - slow), 0.0, 1.0);
  return mean + (at - mean) * t;
}

std::vector<InkPoint> InkModel::move(QPointF at, Time stamp, double width) {
  double dt = static_cast<double>((stamp - time).count()) / 1000000.0;
  if (!(dt > 0)) dt = fallbackInterval;
  time = stamp;
  const QPointF target = calm(at, dt);
  // Capped before the conversion: a long gap between stamps does not fit an int.
  const int n = static_cast<int>(std::ceil(std::min(subStepRate * dt, double(mostSubSteps))));
  const double stepLength = std::min(dt, longestStep) / n;
  std::vector<InkPoint> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const double f = static_cast<double>(i) / n;
    const QPointF towards = calmAt + (target - calmAt) * f;
    const double towardsWidth = rawWidth + f * (width - rawWidth);
    state = step(state, towards, towardsWidth, stepLength);
    out.push_back({state.position, state.width});
  }
  raw = at;
  rawWidth = width;
  calmAt = target;
  return out;
}

std::vector<InkPoint> InkModel::tail() const {
  std::vector<InkPoint> out;
  PenState tip = state;
  double h = tailStep;
  for (int tries = 0; tries < tailSteps; ++tries) {
    if (!(length(raw - tip.position) > tailReach)) break;
    const PenState next = step(tip, raw, rawWidth, h);
    const QPointF d = next.position - tip.position;
    const QPointF r = raw - tip.position;
    if (QPointF::dotProduct(r, d) > QPointF::dotProduct(d, d)) {
      out.push_back({next.position, next.width});
      tip = next;
    } else {
      // The step would pass the pen: try a shorter one from the same tip.
      h /= 2;
    }
  }
  out.push_back({raw, rawWidth});
  return out;
}

std::optional<QPointF> InkModel::ahead() const {
  if (window.empty()) return std::nullopt;
  size_t anchor = window.size() - 1;
  double span = 0;
  while (span < predictionHistory && anchor > 0) {
    span += window[anchor].dt;
    --anchor;
  }
  if (span == 0) return std::nullopt;
  const double divisor = std::max(span, shortestPredictionBase);
  return raw + (raw - window[anchor].position) * (predictionSpan / divisor);
}

}  // namespace plumwick
