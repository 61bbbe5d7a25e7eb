// From creating the launcher to the first frame of the home (its sidebar of
// places, its head and big buttons, drawn once the library and the device
// state are known), and on to the frame that shows the shown folder's listing: with an
// empty library, and with 2,000 notes in 100 folders (packed note PDFs, as
// the library keeps its filed notes, and the older folder notes). The boot
// reads the folder and walks the whole library for the note to continue
// with; the home does not wait for that.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include "app/base/app_module.h"
#include "app/base/fonts.h"
#include "app/container/pack_tools.h"
#include "app/home/home_screen.h"
#include "app/home/launcher.h"
#include "app/model/styled_display.h"
#include "app/model/text_box_geometry.h"
#include "bench/bench_main.h"
#include "bench/note_material.h"

using namespace plumwick;

namespace {

using Kind = bench::LibraryKind;

// A library of `folders` subjects with `each` notes in every one.
struct Library {
  QTemporaryDir dir;
  Library(Kind kind, int folders, int each) { bench::writeLibrary(notes(), kind, folders, each); }
  QString notes() const { return dir.filePath("notes"); }
  QString state() const { return dir.filePath("state"); }
};

// Brings the home up to date and draws the window, as its next frame would.
void drawNow(QWidget& window, Launcher& launcher) {
  launcher.home()->rebuild();
  benchmark::DoNotOptimize(window.grab());
}

void launchToHome(benchmark::State& run, Kind kind, int folders, int each, bool toListing) {
  Library library(kind, folders, each);
  for (auto _ : run) {
    QWidget window;
    window.resize(1280, 800);
    QElapsedTimer clock;
    clock.start();
    Launcher::Options options;
    options.adjust = [](LauncherState::Env& env) { env.convertNotes = false; };
    auto* launcher = new Launcher(library.notes(), library.state(), nullptr, options, &window);
    launcher->setGeometry(window.rect());
    window.show();
    auto reached = [&] {
      const LauncherState& s = launcher->state();
      return s.bootError() || (toListing ? s.listing().has_value() : s.booted());
    };
    while (!reached()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    drawNow(window, *launcher);
    run.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    while (!launcher->state().listing() && !launcher->state().bootError())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    if (launcher->state().bootError()) run.SkipWithError("the boot failed");
    delete launcher;
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
  }
}

void FirstFrameEmptyLibrary(benchmark::State& run) {
  launchToHome(run, Kind::empty, 0, 0, false);
}
void FirstFrame2000PdfNotesIn100Folders(benchmark::State& run) {
  launchToHome(run, Kind::pdfNotes, 100, 20, false);
}
void FirstFrame2000FolderNotesIn100Folders(benchmark::State& run) {
  launchToHome(run, Kind::folderNotes, 100, 20, false);
}
void ListingEmptyLibrary(benchmark::State& run) {
  launchToHome(run, Kind::empty, 0, 0, true);
}
void Listing2000PdfNotesIn100Folders(benchmark::State& run) {
  launchToHome(run, Kind::pdfNotes, 100, 20, true);
}
void Listing2000FolderNotesIn100Folders(benchmark::State& run) {
  launchToHome(run, Kind::folderNotes, 100, 20, true);
}

BENCHMARK(FirstFrameEmptyLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(FirstFrame2000PdfNotesIn100Folders)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(FirstFrame2000FolderNotesIn100Folders)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(ListingEmptyLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(Listing2000PdfNotesIn100Folders)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(Listing2000FolderNotesIn100Folders)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

int main(int argc, char** argv) {
  setModuleDataDir(PLUMWICK_DATA_DIR);
  return bench::runIn<QApplication>(argc, argv, [] {});
}
