#pragma once
// The small physics of the moving view: a velocity tracker for flicks and a
// friction simulation for the coast that follows one.
#include <QPointF>
#include <cstdint>
#include <deque>

namespace plumwick {

// Estimates a pointer's velocity from its recent positions: a straight line
// fitted by least squares through the samples of the last 100 ms, cut where
// the pointer paused for more than 40 ms (a finger that stopped has no speed).
class VelocityTracker {
 public:
  static constexpr std::int64_t windowUs = 100000;
  static constexpr std::int64_t pauseUs = 40000;
  static constexpr int maxSamples = 20;

  void add(std::int64_t timeUs, QPointF position);
  // Pixels per second; zero with fewer than two usable samples.
  QPointF velocity() const;
  // The velocity at `nowUs`: a pointer resting still sends no samples, so
  // none in the last 40 ms means it stopped.
  QPointF velocityAt(std::int64_t nowUs) const;

 private:
  struct Sample {
    std::int64_t timeUs;
    QPointF position;
  };
  std::deque<Sample> samples;
};

// A body that slides with a speed falling by the factor `drag` every second:
// v(t) = v0 * drag^t, x(t) = x0 + v0 * (drag^t - 1) / ln(drag).
class FrictionSimulation {
 public:
  // Below this speed, in pixels per second, the body has stopped.
  static constexpr double stoppedBelow = 1.0;

  FrictionSimulation(double drag, double position, double velocity);
  double x(double t) const;
  double dx(double t) const;
  bool isDone(double t) const;

 private:
  double logDrag;
  double x0;
  double v0;
};

}  // namespace plumwick
