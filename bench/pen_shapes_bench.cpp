// Cost of one snap look at a held stroke. It runs on the UI thread at every
// hold of the pen, so a stroke of 500 points must stay well under 1 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "app/tools/pen_shapes.h"

namespace {

constexpr double pi = std::numbers::pi;

// A shape sampled with n points, with a little deterministic shake.
QList<QPointF> stroke(int kind, int n) {
  QList<QPointF> pts;
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / (n - 1);
    const QPointF shake(0.6 * std::sin(i * 1.7), 0.6 * std::cos(i * 2.3));
    QPointF p;
    switch (kind) {
      case 0:  // circle: corner finding, then the recogniser
        p = QPointF(300 + 120 * std::cos(2 * pi * t), 300 + 120 * std::sin(2 * pi * t));
        break;
      case 1: {  // star: recogniser with its outline
        const double a = 2 * pi * t - pi / 2;
        const double spike = std::abs(std::fmod(t * 10, 2.0) - 1);
        p = QPointF(300, 300) + (50 + 100 * spike) * QPointF(std::cos(a), std::sin(a));
        break;
      }
      case 2:  // S-curve: every curve fit fails, then the Bezier chain
        p = QPointF(300 + 60 * std::sin(2 * pi * t), 200 + 180 * t - 24 * std::sin(4 * pi * t));
        break;
      default:  // wave
        p = QPointF(100 + 400 * t, 300 + 30 * std::sin(5 * pi * t));
        break;
    }
    pts.append(p + shake);
  }
  return pts;
}

void BM_SnapStroke(benchmark::State& state) {
  const QList<QPointF> pts = stroke(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(plumwick::snapStroke(pts));
}

}  // namespace

BENCHMARK(BM_SnapStroke)
    ->ArgNames({"kind", "points"})
    ->ArgsProduct({{0, 1, 2, 3}, {100, 500, 2000}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
