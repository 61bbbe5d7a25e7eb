// The saved note of a 100-page worksheet with handwriting on every page (50
// strokes of 100 points a page, 5,000 in all): saving it into its packed PDF
// and opening it again (unpacking into a working folder), in the warm
// process and as whole processes with their peak memory; qpdf rewriting the
// saved PDF; the library's write-back of the note into its PDF, as a whole
// process; and the size of what is saved. Each figure stands beside its
// anchor from the same rounds: qpdf rewriting the worksheet itself, or, for
// whole processes, the same program started and left idle.
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <filesystem>

#include "app/base/fonts.h"
#include "app/container/note_pack.h"
#include "app/container/note_unpack.h"
#include "app/container/pack_tools.h"
#include "app/library/library_worker.h"
#include "app/library/note_store.h"
#include "bench/child_runs.h"
#include "bench/note_material.h"
#include "bench/paired_rounds.h"
#include "bench/pdf_bench_helpers.h"

namespace {

using namespace plumwick;

constexpr int pageCount = 100;

const PackTools& tools() {
  return bench::worksheetTools();
}

// The note, its worksheet alone and its saved PDF, made once, and the saved
// note as a library PDF with its working folder in a store.
struct Material : bench::SavedNote {
  QString storeRoot = dir.filePath("store");
  QString libraryPdf = dir.filePath("library/note.pdf");
  QString working;

  Material() : SavedNote(pageCount) {
    QDir().mkpath(dir.filePath("library"));
    QFile::copy(saved, libraryPdf);
    LibraryWorker worker;
    NoteStore store(storeRoot, worker, tools());
    working = store.open(libraryPdf).result().value_or(QString());
    worker.drain();
    if (working.isEmpty()) throw std::runtime_error("the store did not open the note");
  }
  // An edit in the working folder that the write-back has not written: one
  // ink file newer than the last write-back.
  void edit() const {
    const QStringList inks = QDir(working + "/pages").entryList({"*.ink.json"}, QDir::Files, QDir::Name);
    QFile file(working + "/pages/" + inks.value(0));
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(QDateTime::currentDateTime().addSecs(1), QFileDevice::FileModificationTime))
      throw std::runtime_error("no ink file to edit");
  }
};

Material& material() {
  static Material m;
  return m;
}

double qpdfOnWorksheet() {
  return bench::qpdfSeconds(material().worksheet, material().scratch);
}

void clearOpened() {
  material().clearOpened();
}

// What weighs in the zip: the ink files, as stored and as deflated.
void inkWeight(benchmark::State& state) {
  FileMap inks;
  const QDir pages(material().folder + "/pages");
  for (const QString& name : pages.entryList({"*.ink.json"}, QDir::Files)) {
    QFile file(pages.filePath(name));
    if (file.open(QIODevice::ReadOnly)) inks.emplace_back("pages/" + name, file.readAll());
  }
  double bytes = 0;
  for (const auto& [name, content] : inks) bytes += double(content.size());
  state.counters["ink_MB"] = bytes / 1e6;
  state.counters["ink_zipped_MB"] = double(zipFiles(inks).size()) / 1e6;
}

// Saving in the warm program, on the pool as the program does.
void SaveNote(benchmark::State& state) {
  Material& m = material();
  bench::pairedRounds(state, qpdfOnWorksheet, [&] {
    return bench::seconds([&] { writeNotePdfAsync(m.folder, m.saved, tools()).waitForFinished(); });
  });
  state.counters["saved_MB"] = bench::fileMb(m.saved);
  state.counters["worksheet_MB"] = bench::fileMb(m.worksheet);
  inkWeight(state);
}
BENCHMARK(SaveNote)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

// Opening the saved note: unpacking it into a fresh working folder.
void OpenNote(benchmark::State& state) {
  Material& m = material();
  bench::pairedRounds(state, qpdfOnWorksheet, [&] {
    clearOpened();
    return bench::seconds([&] {
      if (!unpackNote(m.saved, m.opened).result()) throw std::runtime_error("no packed note");
    });
  });
  clearOpened();
}
BENCHMARK(OpenNote)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

// Whole processes: the time from start to exit, and the peak memory above
// the idle program's.
void wholeProcess(benchmark::State& state, const QStringList& args, const std::function<void()>& before) {
  std::vector<double> idle, peak;
  bench::pairedRounds(
      state,
      [&] {
        const bench::ChildRun run = bench::runChild({"idle"});
        idle.push_back(run.peakMb);
        return run.seconds;
      },
      [&] {
        before();
        const bench::ChildRun run = bench::runChild(args);
        peak.push_back(run.peakMb);
        return run.seconds;
      });
  state.counters["idle_MB"] = bench::median(idle);
  state.counters["peak_MB"] = bench::median(peak);
  state.counters["above_idle_MB"] = bench::median(peak) - bench::median(idle);
}

void SaveNoteWholeProcess(benchmark::State& state) {
  Material& m = material();
  wholeProcess(state, {"pack", m.folder, m.saved}, [] {});
}
BENCHMARK(SaveNoteWholeProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

void OpenNoteWholeProcess(benchmark::State& state) {
  Material& m = material();
  wholeProcess(state, {"unpack", m.saved, m.opened}, clearOpened);
  clearOpened();
}
BENCHMARK(OpenNoteWholeProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

// The library's write-back, which streams the pack into the PDF's ".tmp":
// its peak beside the pack's own (SaveNoteWholeProcess).
void WriteBackWholeProcess(benchmark::State& state) {
  Material& m = material();
  const QDateTime before = QFileInfo(m.libraryPdf).lastModified();
  wholeProcess(state, {"writeback", m.storeRoot, m.libraryPdf}, [&] { m.edit(); });
  if (QFileInfo(m.libraryPdf).lastModified() == before) state.SkipWithError("the write-back wrote nothing");
  state.counters["saved_MB"] = bench::fileMb(m.libraryPdf);
}
BENCHMARK(WriteBackWholeProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

// What the saved PDF costs another program that reads and writes it whole.
void QpdfRewritesSavedNote(benchmark::State& state) {
  Material& m = material();
  bench::pairedRounds(state, qpdfOnWorksheet, [&] { return bench::qpdfSeconds(m.saved, m.scratch); });
}
BENCHMARK(QpdfRewritesSavedNote)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// One thing done in a process of its own: "idle", "pack <folder> <pdf>",
// "unpack <pdf> <folder>" or "writeback <store root> <pdf>".
int child(const QStringList& args) {
  try {
    if (args.value(0) == "writeback" && args.size() == 3) {
      LibraryWorker worker;
      NoteStore store(args[1], worker, tools());
      const StoreSave result = store.save(store.folderFor(args[2])).result();
      worker.drain();
      if (result != StoreSave::saved) return 1;
    }
    if (const std::optional<int> code = bench::packChild(args)) return *code;
  } catch (const std::exception&) {
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::optional<QStringList> childArgs = bench::childArgs(argc, argv);
  int one = 1;
  QGuiApplication app(childArgs ? one : argc, argv);
  registerAppFonts(QString(PLUMWICK_DATA_DIR) + "/fonts");
  if (childArgs) {
    const int code = child(*childArgs);
    PdfEngine::shared().shutdown();
    bench::reportPeak();
    return code;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PdfEngine::shared().shutdown();
  return 0;
}
