// The note store on a 100-page packed note whose PDF pages carry 10 strokes
// of 60 points each: opening it (unpacking into a fresh working copy) and
// writing it back after one more stroke, both through the store's worker as
// the launcher does; measured against qpdf rewriting the same packed PDF in
// the same run. And the card cache answering for 2,000 PDF notes: reading
// its file at start, the lookups of one listing, and the listing itself.
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <stdexcept>

#include "app/base/json_text.h"
#include "app/container/note_pack.h"
#include "app/library/card_cache.h"
#include "app/library/library_disk.h"
#include "app/library/note_store.h"
#include "app/model/note_files.h"
#include "bench/bench_main.h"
#include "bench/pdf_bench_helpers.h"

namespace {

using namespace plumwick;

// The write-back benchmark edits page index 50, so this has to stay above 50.
constexpr int pageCount = 100;

// Throws on a failed open or a short write, so an incomplete fixture stops the run and is never
// measured.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) throw std::runtime_error("write failed");
}

// A wave of 60 points, 10 apart, from x = 40 to x = 630. `k` picks the row: row 0 swings by 8
// around y = 40, row 9 around y = 580. The widths climb and wrap between 2 and 3.5; point 5, for
// example, gets 2 + (1.85 - 1.5) = 2.35.
Stroke strokeAt(int k, std::uint32_t colour) {
  Stroke s(colour);
  for (int i = 0; i < 60; ++i) {
    s.points.append(QPointF(40 + 10 * i, 40 + 60 * k + 8 * std::sin(i * 0.4)));
    s.widths.append(2 + std::fmod(i * 0.37, 1.5));
  }
  return s;
}

Doc inkedPage(int strokes) {
  QList<Stroke> list;
  for (int k = 0; k < strokes; ++k) list.append(strokeAt(k, 0xFF1D4ED8));
  return Doc(list, {});
}

// Static because `tools()` keeps its address for the rest of the run.
const textBox::Look& look() {
  static const textBox::Look l{MdTheme(0xFF4F7CF7)};
  return l;
}

const PackTools& tools() {
  static const PackTools t{&look(), {}, QStringLiteral(PLUMWICK_DATA_DIR "/fonts")};
  return t;
}

// The library: one packed note of 100 inked PDF pages.
struct PackedLibrary {
  // The paths below are initialised from `dir`, so it has to come first.
  QTemporaryDir dir;
  QString pdf = dir.filePath("library/Ink.pdf");
  QString state = dir.filePath("state");
  PackedLibrary() {
    const QString folder = dir.filePath("note");
    writeBytes(folder + "/source/book.pdf", bench::blankPages(pageCount));
    Manifest manifest;
    manifest.title = "Ink";
    const Doc doc = inkedPage(10);
    for (int p = 0; p < pageCount; ++p) {
      PageEntry entry = PageEntry::pdf("source/book.pdf", p);
      // Ids and ink paths are set by hand so that a benchmark can name a page's ink file without
      // reading the manifest: page index 50 writes "pages/p50.ink.json".
      entry.id = QString("p%1").arg(p);
      entry.ink = QString("pages/p%1.ink.json").arg(p);
      manifest.pages.push_back(entry);
      NoteFiles(folder, entry, false).saveNow(doc);
    }
    manifest.writeNow(folder);
    // Packing reads the note folder, so it has to follow the ink files and the manifest.
    writeBytes(pdf, packNote(folder, tools()));
  }
};

// Made on the first call and shared from then on. Benchmarks must leave its PDF unchanged, which
// is why the write-back works on a copy.
PackedLibrary& packed() {
  static PackedLibrary library;
  return library;
}

// Blocks the calling thread until the store's worker has finished, so a timer around it covers the
// whole job and not just the queueing.
template <class T>
T wait(QFuture<T> future) {
  future.waitForFinished();
  return future.result();
}

// Set by the qpdf benchmark and read by the two after it. Benchmarks run in the order they are
// registered, so that one has to stay first. If a filter leaves it out, this stays 0 and the
// ratios are not reported.
double qpdfSeconds = 0;

void QpdfRewritesThePackedNote(benchmark::State& state) {
  QTemporaryDir dir;
  qpdfSeconds = bench::timeQpdfRewrite(state, packed().pdf, dir.filePath("out.pdf"));
}
BENCHMARK(QpdfRewritesThePackedNote)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Unpacking into a working copy made afresh each round.
void OpenPackedNote100Pages(benchmark::State& state) {
  // The store works through this worker, so the worker is declared first and destroyed last.
  LibraryWorker worker;
  NoteStore store(NoteStore::rootIn(packed().state), worker, tools());
  double total = 0;
  for (auto _ : state) {
    // Removes the working copy of the round before, outside the timer, so that each open has to
    // unpack the note again.
    QDir(store.folderFor(packed().pdf)).removeRecursively();
    QElapsedTimer timer;
    timer.start();
    const auto folder = wait(store.open(packed().pdf));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!folder) state.SkipWithError("not opened");
    state.SetIterationTime(seconds);
    total += seconds;
    store.release(*folder);
  }
  // Mean seconds a round, divided by qpdf's: 1.0 s over 5 rounds is 0.2 s, and against 0.1 s for
  // qpdf the counter shows 2.
  if (qpdfSeconds > 0) state.counters["x_qpdf"] = total / double(state.iterations()) / qpdfSeconds;
}
BENCHMARK(OpenPackedNote100Pages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// One more stroke on page 50, then the write-back of the whole note.
void WriteBackAfterOneStroke100Pages(benchmark::State& state) {
  QTemporaryDir copy;
  const QString pdf = copy.filePath("Ink.pdf");
  // Saving rewrites the PDF, so this runs on a copy and the shared note keeps its ten strokes a
  // page.
  QFile::copy(packed().pdf, pdf);
  LibraryWorker worker;
  NoteStore store(NoteStore::rootIn(copy.filePath("state")), worker, tools());
  const QString folder = *wait(store.open(pdf));
  // Only the id and the ink path have to match what `PackedLibrary` gave page index 50, as only
  // this page's ink is saved through the entry.
  PageEntry page = PageEntry::pdf("source/note.pdf", 50);
  page.id = "p50";
  page.ink = "pages/p50.ink.json";
  NoteFiles files(folder, page, false);
  double total = 0;
  int round = 0;
  for (auto _ : state) {
    QList<Stroke> strokes = inkedPage(10).strokes();
    // The page is built anew each round, so it always has 11 strokes and the work does not grow.
    // The added stroke moves through rows 11, 12, 13 and back to 11, below the ten rows in use, so
    // the ink differs from that of the round before.
    strokes << strokeAt(11 + round++ % 3, 0xFFD97706);
    files.saveNow(Doc(strokes, {}));
    // The time is in microseconds: milliseconds times 1000, plus one second. Without the step
    // ahead, a save soon after the last one could take the ink file for unchanged.
    LibraryDisk::setModified(folder + "/pages/p50.ink.json",
                             QDateTime::currentMSecsSinceEpoch() * 1000 + 1000000);  // surely after "saved"
    QElapsedTimer timer;
    timer.start();
    // Only the save is timed; writing the changed ink file happens before the timer starts.
    const StoreSave result = wait(store.save(folder));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (result != StoreSave::saved) state.SkipWithError("not saved");
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["bytes"] = double(QFileInfo(pdf).size());
  if (qpdfSeconds > 0) state.counters["x_qpdf"] = total / double(state.iterations()) / qpdfSeconds;
}
BENCHMARK(WriteBackAfterOneStroke100Pages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// 2,000 PDF notes in one folder, each with its facts in the cache.
struct CardLibrary {
  QTemporaryDir dir;
  QString folder = dir.filePath("Plumwick/Maths");
  QString file = dir.filePath("state/cards.json");
  std::vector<QString> pdfs;
  std::vector<FileStatus> statuses;
  LibraryWorker worker;
  CardLibrary() {
    QDir().mkpath(folder);
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (int i = 0; i < 2000; ++i) {
      const QString pdf = folder + QString("/Lesson %1.pdf").arg(i);
      // Filler of 1,000 to 2,999 bytes, a different size for each file. No page count could be
      // read from it, so the facts have to come from the cache.
      writeBytes(pdf, QByteArray(1000 + i, 'p'));
      const auto st = LibraryDisk::statusOf(pdf);
      pdfs.push_back(pdf);
      statuses.push_back({st.size, st.modifiedUs});
      // The page counts run from 1 to 7 and are never 0, which the listing benchmark relies on to
      // tell a cached card from one without facts.
      json[samePath(pdf).toStdString()] = {st.size, st.modifiedUs, 1 + i % 7, "Fractions, decimals and percentages"};
    }
    writeBytes(file, jsonBytes(json));
  }
};

CardLibrary& cardLibrary() {
  static CardLibrary library;
  return library;
}

void CardCacheReads2000Entries(benchmark::State& state) {
  for (auto _ : state) {
    // A new object each round, so the file is read again every time. The lookup makes each round
    // deliver an answer from it.
    NoteCards cards(cardLibrary().file, cardLibrary().worker);
    benchmark::DoNotOptimize(cards.lookup(cardLibrary().pdfs[0], cardLibrary().statuses[0]));
  }
}
BENCHMARK(CardCacheReads2000Entries)->Unit(benchmark::kMillisecond);

void CardCacheAnswers2000Cards(benchmark::State& state) {
  const NoteCards cards(cardLibrary().file, cardLibrary().worker);
  for (auto _ : state) {
    int answered = 0;
    // Counts the answers, so that quick misses cannot pass for quick lookups.
    for (std::size_t i = 0; i < cardLibrary().pdfs.size(); ++i)
      answered += cards.lookup(cardLibrary().pdfs[i], cardLibrary().statuses[i]).has_value();
    if (answered != 2000) state.SkipWithError("a card was not answered");
  }
}
BENCHMARK(CardCacheAnswers2000Cards)->Unit(benchmark::kMicrosecond);

void ListFolderOf2000PdfNotesFromTheCache(benchmark::State& state) {
  const NoteCards cards(cardLibrary().file, cardLibrary().worker);
  NoteLibrary library(cardLibrary().dir.filePath("Plumwick"));
  // The library asks `cards` through this function, so `cards` is declared first and outlives the
  // library.
  library.setCardLookup(cards.lookupFunction());
  for (auto _ : state) {
    const Listing listing = library.scan(cardLibrary().folder);
    // A page count of 0 means the first card came without its cached facts, and the time would
    // then be that of another path.
    if (listing.notes.size() != 2000 || listing.notes.front().pages == 0) state.SkipWithError("cards missing");
  }
}
BENCHMARK(ListFolderOf2000PdfNotesFromTheCache)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return plumwick::bench::runWithFonts(argc, argv);
}
