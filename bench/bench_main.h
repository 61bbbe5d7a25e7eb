#pragma once
// The main of a benchmark program that lays out or draws text: the offscreen
// platform and the program's own fonts, so every layout uses the real faces.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QString>

#include "app/base/fonts.h"

namespace plumwick::bench {

// `after` runs once the benchmarks are done, while the application still
// exists. `App` is QApplication for benchmarks that use widgets.
template <class App, class After>
int runIn(int argc, char** argv, After after) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  App app(argc, argv);
  registerAppFonts(QString(PLUMWICK_DATA_DIR) + "/fonts");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  after();
  return 0;
}

template <class After = void (*)()>
int runWithFonts(
    int argc, char** argv, After after = [] {}) {
  return runIn<QGuiApplication>(argc, argv, after);
}

}  // namespace plumwick::bench
