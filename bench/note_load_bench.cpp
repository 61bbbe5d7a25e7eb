// Opening a note of worksheet pages in the editor until page 1's picture is
// there: a 500-page note beside a 1-page note in the same rounds. The editor
// reads every page's files and opens the PDF pages before it lays the pages
// out, so what a long note adds is what the pupil waits for on top.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "app/base/app_module.h"
#include "app/base/frame_clock.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/note_load.h"
#include "app/editor/note_save.h"
#include "app/editor/page_pictures.h"
#include "app/editor/undo_journal.h"
#include "bench/bench_main.h"
#include "bench/note_material.h"
#include "bench/paired_rounds.h"

namespace {

using namespace plumwick;

// A note of `pages` PDF pages of a worksheet, without ink.
struct Note {
  QTemporaryDir dir;

  explicit Note(int pages) {
    bench::writeBytes(dir.filePath("source/worksheet.pdf"), bench::worksheetPdf(pages));
    Manifest manifest;
    manifest.title = "Long";
    for (int p = 0; p < pages; ++p) manifest.pages.push_back(PageEntry::pdf("source/worksheet.pdf", p));
    manifest.writeNow(dir.path());
  }
};

// The seconds from the start of the editor until page 1 has its picture;
// `ready` gets those until the load has laid the pages out.
double openUntilPageOne(const Note& note, std::vector<double>& ready) {
  ManualFrameClock clock;
  Lab flags;
  InkPage page;
  page.folder = QDir(note.dir.path());
  InkPageState state(page, clock, PdfEngine::shared(), flags);
  auto save = NoteSave::attach(state);
  auto load = NoteLoad::attach(state, save);
  PagePictures pictures(state);
  journal::install(state);
  state.settle(QSizeF(1280, 800));
  clock.advance(1000000);  // the view rests
  // The editor's clock follows the wall clock, frames drawn as soon as asked.
  QElapsedTimer wall;
  wall.start();
  std::int64_t at = 0;
  bool loaded = false;
  state.start();
  while (state.pages.front()->picture.isNull() && state.pages.front()->picturePx == 0) {
    QCoreApplication::processEvents();
    if (!loaded && load->finished().isFinished()) {
      loaded = true;
      ready.push_back(double(wall.nsecsElapsed()) / 1e9);
    }
    const std::int64_t now = wall.nsecsElapsed() / 1000;
    clock.advance(now - at);
    at = now;
    clock.drawFrame();
  }
  const double seconds = double(wall.nsecsElapsed()) / 1e9;
  const bool shown = !state.pages.front()->picture.isNull();
  state.dispose();
  load->finished().waitForFinished();
  QCoreApplication::processEvents();
  for (const auto& [source, handle] : state.pdfs) PdfEngine::shared().close(handle).waitForFinished();
  PdfEngine::shared().drain();  // renders of other pages still queued are not the next round's
  return shown ? seconds : -1;
}

void ShowPageOneOf500(benchmark::State& state) {
  static const Note one(1);
  static const Note long500(500);
  std::vector<double> readyOne, ready500;
  bench::pairedRounds(
      state, [&] { return openUntilPageOne(one, readyOne); }, [&] { return openUntilPageOne(long500, ready500); });
  state.counters["ready_anchor_ms"] = bench::median(readyOne) * 1e3;
  state.counters["ready_ours_ms"] = bench::median(ready500) * 1e3;
  std::vector<double> more;
  for (std::size_t i = 0; i < readyOne.size() && i < ready500.size(); ++i) more.push_back(ready500[i] - readyOne[i]);
  state.counters["ready_more_ms"] = bench::median(more) * 1e3;
}
BENCHMARK(ShowPageOneOf500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithFonts(argc, argv, [] { PdfEngine::shared().shutdown(); });
}
