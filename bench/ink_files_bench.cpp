// Reading one page's ink file: 50 handwritten strokes of 100 points, as the
// editor's load, the pack and the unpack read every page. The program's
// reader (the quick one, with the strict reader behind it) beside the file
// read alone and the general JSON reader on the same bytes, in the same rounds.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/base/json_text.h"
#include "app/model/ink_fast_read.h"
#include "app/model/note_files.h"
#include "app/model/strict_json.h"
#include "bench/note_material.h"
#include "bench/paired_rounds.h"

namespace {

using namespace plumwick;

struct InkPage {
  QTemporaryDir dir;
  PageEntry entry = PageEntry::pdf("source/worksheet.pdf", 0);
  NoteFiles files{dir.path(), entry, false};
  QByteArray bytes;

  InkPage() {
    files.saveNow(Doc(bench::handwriting(0), {}));
    QFile file(dir.filePath(*entry.ink));
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  }
};

InkPage& page() {
  static InkPage p;
  return p;
}

QByteArray readBytes() {
  QFile file(page().dir.filePath(*page().entry.ink));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The editor's read of the page: the file, then the quick reader.
double programRead() {
  return bench::seconds([] {
    const Doc doc = page().files.loadNow();
    benchmark::DoNotOptimize(doc.strokes().constData());
  });
}

void ReadInkFile(benchmark::State& state) {
  bench::pairedRounds(
      state,
      [] {
        return bench::seconds([] {
          const QByteArray bytes = readBytes();
          benchmark::DoNotOptimize(bytes.constData());
        });
      },
      programRead);
  state.counters["bytes"] = double(page().bytes.size());
}
BENCHMARK(ReadInkFile)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(400);

// Beside the general reader: parsing the same bytes and taking the strokes.
void ReadInkFileBesideGeneralReader(benchmark::State& state) {
  bench::pairedRounds(
      state,
      [] {
        return bench::seconds([] {
          const Doc doc = Doc::fromInkJson(strict::parse(readBytes(), "ink"), true);
          benchmark::DoNotOptimize(doc.strokes().constData());
        });
      },
      programRead);
}
BENCHMARK(ReadInkFileBesideGeneralReader)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(400);

// The quick reader alone on bytes in memory.
void QuickReaderInMemory(benchmark::State& state) {
  const QByteArray& bytes = page().bytes;
  for (auto _ : state) {
    const std::optional<Doc> doc = fastInkDoc(bytes);
    if (!doc) state.SkipWithError("the quick reader gave up");
    benchmark::DoNotOptimize(doc->strokes().constData());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(QuickReaderInMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
