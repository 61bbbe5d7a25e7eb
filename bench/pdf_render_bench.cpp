// Rendering one A4 text page at 1440 px wide through the PDF layer, as the
// editor asks for a page picture, beside MuPDF's own opaque rendering of the
// same page at the same size: in this process, in the same rounds, and as
// the engine's command-line renderer reports it (its default output is
// opaque; its RGBA output is given too). Two pages: 60 lines of a standard
// face, and a worksheet page with an embedded face; the layer keeps what it
// read of the pages it drew last, so the worksheet is also drawn a page
// after another (each drawn for the first time in a while).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/pdf/pdf_engine.h"
#include "bench/bench_main.h"
#include "bench/note_material.h"
#include "bench/paired_rounds.h"

// The anchor is the engine itself, so this one benchmark calls it directly.
extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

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

// MuPDF drawing the page opaque (RGB, no alpha) on white, as its own
// renderer does by default: load the page, draw it, drop it.
class MupdfItself {
 public:
  explicit MupdfItself(const QString& path) : ctx(fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT)) {
    fz_register_document_handlers(ctx);
    doc = pdf_open_document(ctx, QFile::encodeName(path).constData());
  }
  ~MupdfItself() {
    pdf_drop_document(ctx, doc);
    fz_drop_context(ctx);
  }
  double render(int index) {
    return plumwick::bench::seconds([&] {
      fz_page* page = fz_load_page(ctx, &doc->super, index);
      const fz_rect bounds = fz_bound_page(ctx, page);
      const float scale = width / (bounds.x1 - bounds.x0);
      const fz_matrix ctm = fz_scale(scale, scale);
      fz_pixmap* pix = fz_new_pixmap_from_page(ctx, page, ctm, fz_device_rgb(ctx), 0);
      benchmark::DoNotOptimize(pix->samples);
      fz_drop_pixmap(ctx, pix);
      fz_drop_page(ctx, page);
    });
  }

 private:
  fz_context* ctx;
  pdf_document* doc = nullptr;
};

// Argument 0 and 1: the same page each round; 2: each round the next page
// of 16, the same for both.
void LayerRenderBesideMupdf(benchmark::State& state) {
  const QString& path = pagePath(int(state.range(0)));
  const int pages = state.range(0) == 2 ? 16 : 1;
  MupdfItself mupdf(path);
  PdfEngine& engine = PdfEngine::shared();
  const PdfHandle h = engine.openFile(path).result();
  int round = 0, anchorRound = 0;
  plumwick::bench::pairedRounds(
      state, [&] { return mupdf.render(anchorRound++ % pages); },
      [&] {
        return plumwick::bench::seconds([&] {
          const QImage image = engine.renderImage(h, round++ % pages, width).result();
          benchmark::DoNotOptimize(image.constBits());
        });
      });
  engine.close(h).waitForFinished();
}
BENCHMARK(LayerRenderBesideMupdf)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(400);

// mutool draw renders the page `repeat` times in one run and reports each in
// whole milliseconds; the first (cold) one is dropped, the rest averaged.
// Without an output it draws opaque RGB; `rgba` asks for alpha.
void mutoolDraw(benchmark::State& state, bool rgba) {
  constexpr int repeat = 60;
  QStringList pages;
  for (int i = 0; i < repeat; ++i) pages << "1";
  QStringList args{"draw", "-s", "t", "-w", QString::number(width)};
  if (rgba)
    args << "-c"
         << "rgba";
  args << pagePath(int(state.range(0))) << pages.join(',');
  for (auto _ : state) {
    QProcess mutool;
    mutool.start("mutool", args);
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

void MutoolDraw(benchmark::State& state) {
  mutoolDraw(state, false);
}
BENCHMARK(MutoolDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void MutoolDrawRgba(benchmark::State& state) {
  mutoolDraw(state, true);
}
BENCHMARK(MutoolDrawRgba)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return plumwick::bench::runWithFonts(argc, argv, [] { PdfEngine::shared().shutdown(); });
}
