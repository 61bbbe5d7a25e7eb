// The page list's slow roads: importing a 500-page PDF as pages of a note
// (copy, page count, annotation adoption, reopening, one manifest write),
// beside qpdf counting the pages of the same file in the same run; and the
// manifest write of a 500-page note.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "app/base/app_module.h"
#include "app/base/file_slots.h"
#include "app/base/frame_clock.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/note_save.h"
#include "app/editor/page_list.h"
#include "app/pdf/pdf_engine.h"
#include "bench/bench_main.h"
#include "bench/pdf_bench_helpers.h"

namespace {

using namespace plumwick;

constexpr int pages = 500;

template <class T>
void wait(const QFuture<T>& f) {
  while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// An editor over a one-page note in a folder of its own.
struct Note {
  QTemporaryDir dir;
  ManualFrameClock clock;
  Lab flags;
  std::unique_ptr<InkPageState> state;
  std::shared_ptr<NoteSave> save;

  Note() {
    InkPage page;
    page.folder = QDir(dir.path());
    InkPageState::Hooks hooks;
    hooks.animationsOff = [] { return true; };
    state = std::make_unique<InkPageState>(page, clock, PdfEngine::shared(), flags, hooks);
    state->start();
    state->dir = QDir(dir.path());
    auto first = std::make_shared<Pg>(PageEntry::flow());
    first->files.emplace(dir.path(), *first->entry, false);
    state->pages = {first};
    save = NoteSave::attach(*state);
    state->settle(QSizeF(1280, 800));
  }
  ~Note() {
    wait(save->idle());
    state->dispose();
  }
};

QString& pdfFile() {
  static QTemporaryDir dir;
  static QString path = [] {
    const QString p = dir.filePath("five-hundred.pdf");
    QFile f(p);
    if (f.open(QIODevice::WriteOnly)) f.write(bench::blankPages(pages));
    return p;
  }();
  return path;
}

void ImportA500PagePdfAsPages(benchmark::State& state) {
  const QString file = pdfFile();
  pickPdfFile() = [file] { return QtFuture::makeReadyFuture(std::optional<QString>(file)); };
  for (auto _ : state) {
    state.PauseTiming();
    auto note = std::make_unique<Note>();
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    wait(note->state->pageList->importPdf(0));
    wait(note->state->manifestWrite);
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    if (note->state->pages.size() != pages + 1) {
      state.SkipWithError("the import did not add every page");
      return;
    }
    state.PauseTiming();
    note.reset();
    state.ResumeTiming();
  }
  pickPdfFile() = {};
}
BENCHMARK(ImportA500PagePdfAsPages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The anchor: qpdf telling the page count of the same file, process start included.
void QpdfShowsThePageCount(benchmark::State& state) {
  const QString file = pdfFile();
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    QProcess qpdf;
    qpdf.start("qpdf", {"--show-npages", file});
    qpdf.waitForFinished(60000);
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    if (qpdf.exitStatus() != QProcess::NormalExit || qpdf.exitCode() != 0 ||
        qpdf.readAllStandardOutput().trimmed() != QByteArray::number(pages)) {
      state.SkipWithError("qpdf failed");
      return;
    }
  }
}
BENCHMARK(QpdfShowsThePageCount)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The manifest of a 500-page note written through the editor's chain, from
// the call until the file is in place.
void ManifestWriteOf500Pages(benchmark::State& state) {
  Note note;
  QList<PgRef> list;
  for (int i = 0; i < pages; ++i) list << std::make_shared<Pg>(PageEntry::pdf("source/0a1b2c3d.pdf", i));
  note.state->pages = list;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    wait(note.save->writeManifest());
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
  }
}
BENCHMARK(ManifestWriteOf500Pages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithFonts(argc, argv);
}
