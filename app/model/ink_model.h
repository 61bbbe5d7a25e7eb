#pragma once
// The pen dynamics filter: raw pen samples of one stroke in, smooth evenly
// timed points with smoothly changing widths out.
#include <QPointF>
#include <chrono>
#include <deque>
#include <optional>
#include <vector>

namespace plumwick {

// One filtered point of a stroke and the ink width there, in page units.
struct InkPoint {
  QPointF point;
  double width = 0;
};

// A spring-damper pen tip pulled toward each raw sample in fixed small steps.
// Slow samples are first calmed (averaged over the last 40 ms) against tremor.
// One model lives for one stroke; positions and widths are in page units.
class InkModel {
 public:
  // Time stamps of samples; only differences between them matter.
  using Time = std::chrono::microseconds;

  // scale: screen pixels per page unit at the start of the stroke (positive).
  InkModel(QPointF start, Time stamp, double width, double scale);

  // Feeds one raw sample; returns the sub-step points simulated for it.
  std::vector<InkPoint> move(QPointF at, Time stamp, double width);
  // Catch-up points from the tip to the last raw sample, ending with it.
  std::vector<InkPoint> tail() const;
  // The pen position predicted 10 ms after the last sample, when there is a
  // time span to predict from.
  std::optional<QPointF> ahead() const;

 private:
  // The simulated pen tip.
  struct PenState {
    QPointF position;
    QPointF velocity;  // page units per second
    double width = 0;
    double widthSpeed = 0;  // page units per second
  };
  // One raw sample of the calm window.
  struct Sample {
    QPointF position;
    double dt = 0;        // seconds since the previous sample
    double distance = 0;  // from the previous raw sample
  };

  static PenState step(const PenState& from, QPointF target, double targetWidth, double dt);
  // The calmed target of a new sample; records it in the window.
  QPointF calm(QPointF at, double dt);

  PenState state;
  QPointF raw;
  double rawWidth;
  QPointF calmAt;
  Time time;
  double slow;
  double fast;
  std::deque<Sample> window;
};

}  // namespace plumwick
