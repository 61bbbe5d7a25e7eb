// The printed text of a dense A4 page (50 lines of 80 characters): its
// characters and links loaded on the PDF engine's worker, as a page near the
// view asks for them, beside the engine's own command-line text extraction of
// the same page; and a mouse drag selecting across it, one move at a time,
// alone and with the frame it paints, beside the same frame at rest.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "app/base/app_module.h"
#include "app/base/frame_clock.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_stack.h"
#include "app/pages/pdf_text.h"
#include "app/pdf/pdf_engine.h"
#include "bench/bench_main.h"

using namespace plumwick;

namespace {

constexpr int lineCount = 50, lineLength = 80;
constexpr int viewW = 1280, viewH = 800;

QByteArray denseLine(int i) {
  static const QByteArray words[] = {"photosynthesis", "light",   "energy",  "chlorophyll", "leaf", "water",
                                     "carbon",         "dioxide", "glucose", "oxygen",      "cell", "plant"};
  QByteArray line = QByteArray::number(i + 1) + ".";
  for (int w = i; line.size() < lineLength; ++w) line += " " + words[w % 12];
  return line.left(lineLength);
}

QByteArray densePage() {
  QByteArray content;
  for (int i = 0; i < lineCount; ++i)
    content += "BT /F1 9 Tf 40 " + QByteArray::number(800 - 15.5 * i) + " Td (" + denseLine(i) + ") Tj ET\n";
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
    const QString p = dir.filePath("dense.pdf");
    QFile file(p);
    if (file.open(QIODevice::WriteOnly)) file.write(densePage());
    return p;
  }();
  return path;
}

// The editor on the dense page, scaled to the area's width.
struct Sheet {
  ManualFrameClock clock;
  Lab flags;
  std::unique_ptr<InkPageState> state;
  std::unique_ptr<PageStack> stack;
  PdfHandle doc = 0;
  QImage target{viewW, viewH, QImage::Format_ARGB32_Premultiplied};

  Sheet() {
    flags.set("sheet", false);
    state = std::make_unique<InkPageState>(InkPage{}, clock, PdfEngine::shared(), flags);
    state->start();
    doc = PdfEngine::shared().openFile(pagePath()).result();
    auto page = std::make_shared<Pg>(PageEntry::pdf("source/dense.pdf", 0));
    page->pdfPage = PdfPageRef{doc, 0, PdfEngine::shared().pageInfo(doc, 0).result()};
    page->fixedH = page->pdfPage->info.height * Pg::width / page->pdfPage->info.width;
    page->near = true;
    state->pages = {page};
    state->settle(QSizeF(viewW, viewH));
    state->scale = viewW / Pg::width;
    state->offset = QPointF(0, 0);
    page->picture = PdfEngine::shared().renderImage(doc, 0, viewW).result();
    page->picturePx = viewW;
    stack = std::make_unique<PageStack>(*state);
  }
  ~Sheet() {
    state.reset();
    PdfEngine::shared().close(doc).waitForFinished();
  }
  Pg& page() { return *state->pages[0]; }
  // Loads the text as a near page does, waiting on the UI loop for the end.
  void load() {
    page().extrasAsked = false;
    QFuture<void> done = state->pdfText->loadPdfExtras(page());
    while (!done.isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  PointerEvent mouse(PointerPhase phase, QPointF at, std::int64_t timeUs) const {
    PointerEvent e;
    e.kind = PointerKind::mouse;
    e.pointer = PointerEvent::mouseId;
    e.phase = phase;
    e.position = state->offset + state->scale * at;
    e.buttons = phase == PointerPhase::up ? 0 : PointerEvent::primaryButton;
    e.timeUs = timeUs;
    return e;
  }
  void frame() {
    target.fill(QColor(0xFFF1F3F5));
    QPainter p(&target);
    p.setTransform(state->view());
    const QRectF visible = state->view().inverted().mapRect(QRectF(target.rect()));
    stack->paint(p, *stack->build(), visible);
  }
};

// The two engine jobs a near page asks for, links first, as they run on the worker.
void PdfTextOnTheWorker(benchmark::State& run) {
  PdfEngine& engine = PdfEngine::shared();
  const PdfHandle h = engine.openFile(pagePath()).result();
  qsizetype characters = 0;
  for (auto _ : run) {
    QFuture<QVector<PdfLink>> links = engine.pageLinks(h, 0);
    QFuture<PdfPageText> text = engine.pageText(h, 0);
    characters = text.result().text.size();
    benchmark::DoNotOptimize(links.result().size());
  }
  engine.close(h).waitForFinished();
  run.counters["characters"] = double(characters);
}

// The whole load of a near page: both jobs, then the boxes in page units,
// the usability test and the records stored, on the UI loop.
void PdfTextLoadOfANearPage(benchmark::State& run) {
  Sheet s;
  for (auto _ : run) {
    s.load();
    benchmark::DoNotOptimize(s.page().pdfBoxes.constData());
  }
  if (s.page().pdfText.size() < lineCount * lineLength) run.SkipWithError("the text did not load");
  run.counters["characters"] = double(s.page().pdfText.size());
}

// mutool extracts the page's text `repeat` times in one run and reports each
// in whole milliseconds; the first (cold) one is dropped, the rest averaged.
void MutoolStextOfThePage(benchmark::State& run) {
  constexpr int repeat = 60;
  QStringList pages;
  for (int i = 0; i < repeat; ++i) pages << "1";
  for (auto _ : run) {
    QProcess mutool;
    mutool.start("mutool", {"draw", "-s", "t", "-F", "stext", "-o", "/dev/null", pagePath(), pages.join(',')});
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
      run.SkipWithError("mutool draw gave no timings");
      break;
    }
    run.SetIterationTime(sum / (n - 1) / 1000.0);
  }
}

// The points a drag passes: along every line and down the page, back and forth.
QList<QPointF> dragPath(const Pg& page) {
  QList<QPointF> path;
  for (int i = 0; i < page.pdfBoxes.size(); i += 7)
    if (!page.pdfBoxes[i].isEmpty()) path << page.pdfBoxes[i].center();
  return path;
}

void DragSelect(benchmark::State& run, bool paint) {
  Sheet s;
  s.load();
  const QList<QPointF> path = dragPath(s.page());
  if (path.size() < 100) {
    run.SkipWithError("the text did not load");
    return;
  }
  std::int64_t t = 0;
  s.state->down(s.mouse(PointerPhase::down, path[0], t));
  if (paint) s.frame();
  qsizetype step = 0;
  for (auto _ : run) {
    step = (step + 1) % path.size();
    s.state->move(s.mouse(PointerPhase::move, path[step], t += 8000));
    if (paint) s.frame();
    benchmark::DoNotOptimize(s.page().selection);
  }
  if (!s.page().selection) run.SkipWithError("nothing was selected");
  run.counters["boxes"] = double(s.page().pdfBoxes.size());
}

// The frame of the page with a selection over half of it and nothing moving.
void FrameAtRest(benchmark::State& run) {
  Sheet s;
  s.load();
  s.state->pdfText->pdfSelect(0, int(s.page().pdfText.size() / 2));
  s.frame();
  for (auto _ : run) {
    s.frame();
    benchmark::DoNotOptimize(s.target.constBits());
  }
}

}  // namespace

BENCHMARK(PdfTextOnTheWorker)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdfTextLoadOfANearPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MutoolStextOfThePage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(DragSelect, move, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DragSelect, moveAndFrame, true)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameAtRest)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return plumwick::bench::runWithFonts(argc, argv);
}
