// Rendering one A4 text page at 1440 px wide through the PDF layer, beside
// the engine's own command-line renderer drawing the same page.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/pdf/pdf_engine.h"

namespace {

using plumwick::PdfEngine;
using plumwick::PdfHandle;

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

const QString& pagePath() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString p = dir.filePath("a4.pdf");
    QFile file(p);
    if (file.open(QIODevice::WriteOnly)) file.write(a4TextPage());
    return p;
  }();
  return path;
}

void LayerRenderA4At1440(benchmark::State& state) {
  PdfEngine& engine = PdfEngine::shared();
  const PdfHandle h = engine.openFile(pagePath()).result();
  for (auto _ : state) {
    const QImage image = engine.renderImage(h, 0, 1440).result();
    benchmark::DoNotOptimize(image.constBits());
  }
  engine.close(h).waitForFinished();
}
BENCHMARK(LayerRenderA4At1440)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// mutool draw renders the page `repeat` times in one run and reports each in
// whole milliseconds; the first (cold) one is dropped, the rest averaged.
void MutoolDrawA4At1440(benchmark::State& state) {
  constexpr int repeat = 60;
  QStringList pages;
  for (int i = 0; i < repeat; ++i) pages << "1";
  for (auto _ : state) {
    QProcess mutool;
    mutool.start("mutool", {"draw", "-s", "t", "-w", "1440", "-c", "rgba", pagePath(), pages.join(',')});
    mutool.waitForFinished(60000);
    const QString out = QString::fromUtf8(mutool.readAllStandardOutput() + mutool.readAllStandardError());
    static const QRegularExpression line(R"(page \S+ 1 (\d+)ms)");
    double sum = 0;
    int n = 0;
    for (auto it = line.globalMatch(out); it.hasNext();) {
      const double ms = it.next().captured(1).toDouble();
      if (n++ > 0) sum += ms;
    }
    if (n < 2) {
      state.SkipWithError("mutool draw gave no timings");
      break;
    }
    state.SetIterationTime(sum / (n - 1) / 1000.0);
  }
}
BENCHMARK(MutoolDrawA4At1440)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
