// Cost of the pen filter and the stroke outline per pen sample: ink must keep
// up with a 240 Hz pen, so one sample's work has to stay well under 50 µs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "app/model/ink_model.h"
#include "app/model/stroke_outline.h"

using plumwick::InkModel;
using plumwick::InkPoint;

namespace {

constexpr int64_t penPeriodUs = 4167;  // 240 Hz

// Handwriting-like pen travel: loops moving right, about 100 units per second,
// wrapping back to the page's left edge.
QPointF penAt(int64_t i) {
  const double t = static_cast<double>(i) / 240.0;
  const double x = std::fmod(30 * t, 600) + 8 * std::sin(9 * t);
  return {60 + x, 300 + 12 * std::cos(7 * t) + 40 * std::floor(30 * t / 600)};
}

double pressureWidth(int64_t i) {
  const double p = 0.5 + 0.3 * std::sin(static_cast<double>(i) * 0.05);
  return 2.0 * (0.7 + 0.4242640687119285 * std::sin(p * M_PI / 2));
}

// A stroke as the editor keeps it: filtered points at least 0.3 units apart.
struct LiveStroke {
  std::vector<QPointF> points;
  std::vector<double> widths;
  size_t emitted = 0;

  void keep(const std::vector<InkPoint>& firm, const std::vector<InkPoint>& tail) {
    points.resize(emitted);
    widths.resize(emitted);
    for (const InkPoint& p : firm) {
      const QPointF d = p.point - points.back();
      if (d.x() * d.x() + d.y() * d.y() < 0.09) continue;
      points.push_back(p.point);
      widths.push_back(p.width);
    }
    emitted = points.size();
    for (const InkPoint& p : tail) {
      points.push_back(p.point);
      widths.push_back(p.width);
    }
  }
};

LiveStroke strokeOf(size_t count, InkModel& model, int64_t& sample) {
  LiveStroke s;
  s.points.push_back(penAt(0));
  s.widths.push_back(pressureWidth(0));
  s.emitted = 1;
  while (s.emitted < count) {
    ++sample;
    const std::vector<InkPoint> firm =
        model.move(penAt(sample), std::chrono::microseconds(sample * penPeriodUs), pressureWidth(sample));
    s.keep(firm, {});
  }
  s.points.resize(count);
  s.widths.resize(count);
  s.emitted = count;
  return s;
}

// The filter alone: one raw sample through the spring.
void BM_InkModelMove(benchmark::State& state) {
  InkModel model(penAt(0), std::chrono::microseconds(0), pressureWidth(0), 1.5);
  int64_t i = 0;
  for (auto _ : state) {
    ++i;
    benchmark::DoNotOptimize(model.move(penAt(i), std::chrono::microseconds(i * penPeriodUs), pressureWidth(i)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InkModelMove);

// What the stroke road asks of the filter per sample: move, tail and ahead.
void BM_InkModelSample(benchmark::State& state) {
  InkModel model(penAt(0), std::chrono::microseconds(0), pressureWidth(0), 1.5);
  int64_t i = 0;
  for (auto _ : state) {
    ++i;
    benchmark::DoNotOptimize(model.move(penAt(i), std::chrono::microseconds(i * penPeriodUs), pressureWidth(i)));
    benchmark::DoNotOptimize(model.tail());
    benchmark::DoNotOptimize(model.ahead());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InkModelSample);

// The outline of a whole stored stroke of n filtered points.
void BM_StrokeOutline(benchmark::State& state) {
  InkModel model(penAt(0), std::chrono::microseconds(0), pressureWidth(0), 1.5);
  int64_t sample = 0;
  const LiveStroke s = strokeOf(static_cast<size_t>(state.range(0)), model, sample);
  for (auto _ : state) benchmark::DoNotOptimize(plumwick::strokeOutline(s.points, s.widths));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StrokeOutline)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// One pen sample on a live stroke of about n points: filter it, replace the
// tail, taper the ends and outline the whole stroke again, as each frame does.
void BM_LiveSample(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  InkModel model(penAt(0), std::chrono::microseconds(0), pressureWidth(0), 1.5);
  int64_t sample = 0;
  LiveStroke s = strokeOf(n, model, sample);
  for (auto _ : state) {
    ++sample;
    const std::vector<InkPoint> firm =
        model.move(penAt(sample), std::chrono::microseconds(sample * penPeriodUs), pressureWidth(sample));
    s.keep(firm, model.tail());
    benchmark::DoNotOptimize(model.ahead());
    const std::vector<double> widths = plumwick::thinEnds(s.points, s.widths);
    benchmark::DoNotOptimize(plumwick::strokeOutline(s.points, widths));
    // Hold the stroke near n points so every iteration measures the same length.
    if (s.emitted > n + 50) {
      s.points.erase(s.points.begin() + 1, s.points.begin() + 51);
      s.widths.erase(s.widths.begin() + 1, s.widths.begin() + 51);
      s.emitted -= 50;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LiveSample)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
