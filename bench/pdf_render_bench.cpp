// Rendering one A4 text page at 1440 px wide through the PDF layer, as the
// editor asks for a page picture, beside MuPDF's own renderer drawing the
// same page at the same size in the same rounds: its command-line program,
// whose default output is opaque, reports the time of each page drawn in
// its process (its RGBA output is given too). Two pages: 60 lines of a
// standard face, and a worksheet page with an embedded face; the layer keeps
// what it read of the pages it drew last, so the worksheet is also drawn a
// page after another (each drawn for the first time in a while).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/pdf/pdf_engine.h"
#include "bench/bench_main.h"
#include "bench/note_material.h"
#include "bench/paired_rounds.h"

namespace {

using plumwick::PdfEngine;
using plumwick::PdfHandle;

constexpr int width = 1440;

// An A4 page of 60 lines of Helvetica text.
QByteArray a4TextPage() {
  QByteArray content;
  for (int i = 0; i < 60; ++i)
    content += "BT /F1 10 Tf 56 " + QByteArray::number(800 - 12.5 * i) + " Td (Line " + QByteArray::number(i + 1) +
               ": The quick brown fox jumps over the lazy dog, pack my box with five dozen liquor jugs.) Tj ET\n";
  const std::vector<QByteArray> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  QByteArray out = "%PDF-1.7\n";
  std::vector<qsizetype> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += QByteArray::number(qulonglong(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = out.size();
  out += "xref\n0 6\n0000000000 65535 f \n";
  for (const qsizetype o : offsets) out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

const QString& pagePath(int which) {
  static QTemporaryDir dir;
  static const QString paths[3] = {dir.filePath("a4.pdf"), dir.filePath("worksheet.pdf"),
                                   dir.filePath("worksheet16.pdf")};
  static const bool written = [] {
    plumwick::bench::writeBytes(paths[0], a4TextPage());
    plumwick::bench::writeBytes(paths[1], plumwick::bench::worksheetPdf(1));
    plumwick::bench::writeBytes(paths[2], plumwick::bench::worksheetPdf(16));
    return true;
  }();
  (void)written;
  return paths[which];
}

constexpr int repeat = 40;  // pages drawn a round

// The mean seconds of one page as mutool draw reports them for `pages`
// (one-based, comma-separated); the first, cold, page is left out. Without
// an output it draws opaque RGB; `rgba` asks for alpha. -1 when it fails.
double mutoolPage(const QString& path, const QString& pages, bool rgba = false) {
  QStringList args{"draw", "-s", "t", "-w", QString::number(width)};
  if (rgba)
    args << "-c"
         << "rgba";
  args << path << pages;
  QProcess mutool;
  mutool.start("mutool", args);
  mutool.waitForFinished(60000);
  const QString out = QString::fromUtf8(mutool.readAllStandardOutput() + mutool.readAllStandardError());
  static const QRegularExpression line(R"(page \S+ \d+ (\d+)ms)");
  double sum = 0;
  int n = 0;
  for (auto it = line.globalMatch(out); it.hasNext();) {
    const double ms = it.next().captured(1).toDouble();
    if (n++ > 0) sum += ms;
  }
  return n < 2 ? -1 : sum / (n - 1) / 1000.0;
}

// Argument 0 and 1: the same page each time; 2: one page after another of
// 16, the same ones for both.
void LayerRenderBesideMutool(benchmark::State& state) {
  const QString& path = pagePath(int(state.range(0)));
  const int pages = state.range(0) == 2 ? 16 : 1;
  QStringList list{"1"};  // the cold page mutool leaves out
  for (int i = 0; i < repeat; ++i) list << QString::number(i % pages + 1);
  const QString asked = list.join(',');
  PdfEngine& engine = PdfEngine::shared();
  const PdfHandle h = engine.openFile(path).result();
  plumwick::bench::pairedRounds(
      state, [&] { return mutoolPage(path, asked); },
      [&] {
        double total = 0;
        for (int i = 0; i < repeat; ++i)
          total += plumwick::bench::seconds([&] {
            const QImage image = engine.renderImage(h, i % pages, width).result();
            benchmark::DoNotOptimize(image.constBits());
          });
        return total / repeat;
      });
  engine.close(h).waitForFinished();
}
BENCHMARK(LayerRenderBesideMutool)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

// mutool's RGBA output, which the earlier anchor asked for.
void MutoolDrawRgba(benchmark::State& state) {
  QStringList list;
  for (int i = 0; i <= repeat; ++i) list << "1";
  for (auto _ : state) {
    const double seconds = mutoolPage(pagePath(int(state.range(0))), list.join(','), true);
    if (seconds < 0) {
      state.SkipWithError("mutool draw gave no timings");
      break;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(MutoolDrawRgba)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return plumwick::bench::runWithFonts(argc, argv, [] { PdfEngine::shared().shutdown(); });
}
