#pragma once
// Figures beside their anchors. The machine is shared, so a figure and its
// anchor are taken in the same round, one right after the other (in turns,
// so neither always goes first), and the median of the rounds is given for
// both, with the median of the rounds' ratios.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <algorithm>
#include <vector>

namespace plumwick::bench {

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The seconds `work` takes.
template <class Work>
double seconds(Work&& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return double(timer.nsecsElapsed()) / 1e9;
}

// Each round calls `anchor` and `ours`, which give their seconds (or a
// negative value on failure). Ours is the benchmark's manual time; the
// counters are anchor_ms, ours_ms, ratio (ours / anchor) and more_ms (ours
// minus anchor), each the median over the rounds.
template <class Anchor, class Ours>
void pairedRounds(benchmark::State& state, Anchor&& anchor, Ours&& ours) {
  std::vector<double> a, o, r, d;
  bool oursFirst = false;
  for (auto _ : state) {
    double ta = 0, to = 0;
    if (oursFirst) {
      to = ours();
      ta = anchor();
    } else {
      ta = anchor();
      to = ours();
    }
    oursFirst = !oursFirst;
    if (ta < 0 || to < 0) {
      state.SkipWithError("a round failed");
      return;
    }
    state.SetIterationTime(to);
    a.push_back(ta);
    o.push_back(to);
    d.push_back(to - ta);
    if (ta > 0) r.push_back(to / ta);
  }
  state.counters["anchor_ms"] = median(a) * 1e3;
  state.counters["ours_ms"] = median(o) * 1e3;
  state.counters["ratio"] = median(r);
  state.counters["more_ms"] = median(d) * 1e3;
}

}  // namespace plumwick::bench
