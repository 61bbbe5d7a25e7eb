// Importing 100 OneNote pages with ink, beside decoding their ink alone. The
// pages carry the shared ink files (three streams a page, taken in turn)
// and a text block; they come from memory instead of OneNote, so the figure
// is this program's own work: reading each page, laying it out and writing
// its note through the atomic replace, once with its flushes to the disk and
// once without them. The decode of the same streams shows how much of that
// is the ink.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "app/library/note_library.h"
#include "app/onenote/isf.h"
#include "app/onenote/onenote_import.h"

using namespace plumwick;

namespace {

constexpr int pageCount = 100;
constexpr int streamsPerPage = 3;

const QStringList inkFiles{"line.isf",  "line2.isf", "mess.isf",  "signature.isf", "test1.isf",
                           "test2.isf", "test3.isf", "test4.isf", "test5.isf",     "test6.isf",
                           "test7.isf", "test8.isf", "test9.isf"};

struct Pages {
  QList<QByteArray> streams;  // every ink stream, page by page
  QStringList xml;
  bool ok = false;
};

const Pages& pages() {
  static const Pages made = [] {
    Pages p;
    QList<QByteArray> ink;
    for (const QString& name : inkFiles) {
      QFile f(QString(PLUMWICK_SHARED_DIR) + "/fixtures/isf/" + name);
      if (!f.open(QIODevice::ReadOnly)) return p;
      ink.append(f.readAll());
    }
    for (int i = 0; i < pageCount; ++i) {
      QString xml = QStringLiteral(
                        "<?xml version=\"1.0\"?><one:Page xmlns:one=\"urn:x\" name=\"Page %1\">"
                        "<one:Title><one:OE><one:T><![CDATA[Page %1]]></one:T></one:OE></one:Title>"
                        "<one:Outline><one:Position x=\"36\" y=\"300\"/><one:Size width=\"300\" height=\"40\"/>"
                        "<one:OEChildren><one:OE><one:T><![CDATA[Notes on <span style='font-weight:bold'>page "
                        "%1</span>]]></one:T></one:OE></one:OEChildren></one:Outline>")
                        .arg(i);
      for (int k = 0; k < streamsPerPage; ++k) {
        const QByteArray& stream = ink[(i * streamsPerPage + k) % ink.size()];
        p.streams.append(stream);
        xml += "<one:InkDrawing><one:Data>" + QString::fromLatin1(stream.toBase64()) + "</one:Data></one:InkDrawing>";
      }
      p.xml.append(xml + "</one:Page>");
    }
    p.ok = true;
    return p;
  }();
  return made;
}

// The pages from memory, one at a time, as the page stream gives them.
class MemoryPages : public OneNotePageStream {
 public:
  explicit MemoryPages(const QStringList& xml) : xml(xml) {}
  QFuture<std::optional<OneNotePageItem>> next() override {
    if (at >= xml.size()) return QtFuture::makeReadyFuture(std::optional<OneNotePageItem>());
    const qsizetype i = at++;
    return QtFuture::makeReadyFuture(std::optional(OneNotePageItem{i, xml[i]}));
  }

 private:
  QStringList xml;
  qsizetype at = 0;
};

// Writes as the atomic replace does but leaves the flushes to the system,
// to tell this program's work from the disk's.
class UnflushedOps : public FileOps {
 public:
  void writeDurably(const QString& path, const QByteArray& bytes) override {
    QFile::remove(path);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
      throw FileSystemError("Could not write the file", path);
  }
  void syncFolder(const QString&) override {}
};

void importPages(benchmark::State& state, FileOps& ops) {
  const Pages& p = pages();
  if (!p.ok) return state.SkipWithError("the shared ink files are missing");
  OneNoteSection section{"Ink", {}, {}};
  for (int i = 0; i < pageCount; ++i) section.pages.append({"{P" + QString::number(i) + "}", {}, "Page"});
  const QList<OneNoteBook> books{{"{B}", "Bench", {section}}};
  oneNotePages = [&p](const QStringList&) { return std::make_unique<MemoryPages>(p.xml); };
  int written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    NoteLibrary library(dir.filePath("library"), ops);
    QDir().mkpath(library.root());
    state.ResumeTiming();
    QFuture<OneNoteImportResult> run = importOneNote(library, books, {});
    QEventLoop loop;
    QFutureWatcher<OneNoteImportResult> watcher;
    QObject::connect(&watcher, &QFutureWatcher<OneNoteImportResult>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(run);
    if (!run.isFinished()) loop.exec();
    written = run.result().pages;
    state.PauseTiming();
    dir.remove();
    state.ResumeTiming();
  }
  if (written != pageCount) state.SkipWithError("not every page was written");
  state.counters["pages"] = written;
  state.counters["per page"] = benchmark::Counter(double(state.iterations()) * pageCount,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ImportPagesWithInk(benchmark::State& state) {
  importPages(state, realFileOps());
}
BENCHMARK(BM_ImportPagesWithInk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportPagesWithInkUnflushed(benchmark::State& state) {
  UnflushedOps ops;
  importPages(state, ops);
}
BENCHMARK(BM_ImportPagesWithInkUnflushed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeTheSameInk(benchmark::State& state) {
  const Pages& p = pages();
  if (!p.ok) return state.SkipWithError("the shared ink files are missing");
  size_t points = 0;
  for (auto _ : state) {
    points = 0;
    for (const QByteArray& stream : p.streams)
      for (const IsfStroke& s : decodeIsf(stream)) points += s.xs.size();
    benchmark::DoNotOptimize(points);
  }
  state.counters["points"] = double(points);
}
BENCHMARK(BM_DecodeTheSameInk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
