// Cost of reading the library when the home opens: a library of 2,000 notes
// in 100 subject folders, half PDF notes (never opened: their cards come from
// the card cache) and half folder notes (manifest and page text read).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/library/note_library.h"

using namespace plumwick;

namespace {

// Makes the parent folders first: the path without its last section, so "/a/b/note.md" gives
// "/a/b".
void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(path.section('/', 0, -2));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
}

// `root` is initialised from `dir`, so `dir` has to stay declared above it. The temporary folder
// and everything in it go when the object is destroyed.
struct Library2000 {
  QTemporaryDir dir;
  QString root = dir.filePath("Plumwick");
  Library2000() {
    const QByteArray pdf(40000, 'p');
    for (int s = 0; s < 100; ++s) {
      const QString subject = root + QString("/Subject %1").arg(s);
      write(subject + "/folder.json", R"({"color":4280391411})");
      for (int n = 0; n < 20; ++n) {
        // Even numbers become PDFs and odd ones folder notes, so the 20 entries of a subject split
        // ten and ten, and 100 subjects give 2,000 notes.
        if (n % 2 == 0) {
          write(subject + QString("/Lesson %1.pdf").arg(n), pdf);
          continue;
        }
        const QString note = subject + QString("/Note %1").arg(n);
        write(
            note + "/plumwick.json",
            R"({"v":2,"title":"Week notes","pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})");
        write(note + "/note.md",
              "# Week notes\n\nSome text of the lesson, a few lines long.\n<!-- ink: note.ink.json -->\n");
        write(note + "/note.ink.json", R"({"strokes":[]})");
      }
    }
  }
};

// Built on the first call and then shared by the benchmarks, each of which calls it before its
// timed loop.
Library2000& library() {
  static Library2000 lib;
  return lib;
}

void withCards(NoteLibrary& lib) {
  // Answers the same facts for whatever file is asked about. The PDFs hold only filler bytes, so
  // their cards have to come from here.
  lib.setCardLookup([](const QString&, const FileStatus&) { return CardFacts{3, QString("From the cache")}; });
}

void BM_ScanRoot(benchmark::State& state) {
  NoteLibrary lib(library().root);
  withCards(lib);
  for (auto _ : state) benchmark::DoNotOptimize(lib.scan(lib.root()));
}
BENCHMARK(BM_ScanRoot)->Unit(benchmark::kMillisecond);

void BM_ScanEveryFolder(benchmark::State& state) {
  NoteLibrary lib(library().root);
  withCards(lib);
  std::size_t notes = 0;
  for (auto _ : state) {
    // Starts again each round, so the counter reports one pass over the 100 folders and not the
    // sum of the rounds.
    notes = 0;
    for (int s = 0; s < 100; ++s) notes += lib.scan(lib.root() + QString("/Subject %1").arg(s)).notes.size();
  }
  state.counters["notes"] = double(notes);
}
BENCHMARK(BM_ScanEveryFolder)->Unit(benchmark::kMillisecond);

void BM_Latest(benchmark::State& state) {
  NoteLibrary lib(library().root);
  withCards(lib);
  for (auto _ : state) benchmark::DoNotOptimize(lib.latest());
}
BENCHMARK(BM_Latest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
