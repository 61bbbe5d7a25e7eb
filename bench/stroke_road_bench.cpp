// What one pen sample costs while writing on a full page: the sample taken
// into the stroke (the pen filter, spacing, tail and prediction) and the
// frame of the pages area that shows it, at 1280 x 800 over a page of 5,000
// committed strokes, with the wet stroke at 200 and at 2,000 points. A pen
// reports up to 240 samples a second, so a frame must stay under 8 ms.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "bench/editor_rig.h"

using namespace plumwick;

namespace {

using Writing = bench::WritingRig;

// Pen samples on a wet stroke kept at `points` points: back to its start
// every 50 samples; `frame` paints the pages area after each.
void samples(benchmark::State& run, bool frame) {
  const int points = int(run.range(0));
  Writing w;
  w.writeTo(points);
  const Stroke start = *w.state->stroke;
  const InkModel model = *w.state->model;
  const int emitted = w.state->emitted;
  int n = 0;
  for (auto _ : run) {
    if (++n % 50 == 0) {
      run.PauseTiming();
      w.state->stroke = start;
      *w.state->model = model;
      w.state->emitted = emitted;
      run.ResumeTiming();
    }
    w.state->add(w.sample(PointerPhase::move));
    if (frame) {
      w.paint();
      benchmark::DoNotOptimize(w.target.constBits());
    }
    benchmark::DoNotOptimize(w.state->stroke->points.constData());
  }
  run.counters["points"] = double(w.state->stroke->points.size());
}

void PenSample(benchmark::State& run) {
  samples(run, true);
}

// The sample alone, without the frame.
void AddOnly(benchmark::State& run) {
  samples(run, false);
}

}  // namespace

BENCHMARK(PenSample)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(AddOnly)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
