// What a pen stroke costs on a full page: a frame of the pages area at
// 1280 px while a 200-point stroke is drawn over 5,000 committed strokes,
// committing that stroke and undoing it as the pupil waits for each (the
// editor's step and the frame that shows it), and a near PDF page rendered
// through the render loop beside the same render asked of the engine directly.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>

#include "app/base/app_module.h"
#include "app/base/frame_clock.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_painters.h"
#include "app/editor/page_pictures.h"
#include "app/editor/page_stack.h"
#include "app/editor/undo_journal.h"
#include "app/pdf/pdf_engine.h"
#include "bench/editor_rig.h"
#include "bench/ink_samples.h"
#include "bench/paired_rounds.h"

using namespace plumwick;

namespace {

constexpr int viewW = 1280, viewH = 800;
constexpr double pageH = 1018;

QList<Stroke> pageOfInk(int count) {
  return bench::pageOfInk(count, pageH);
}

// The page at the width of the pages area, its top on screen.
struct Frame {
  QImage target{viewW, viewH, QImage::Format_ARGB32_Premultiplied};
  double scale = viewW / 720.0;
  StrokeOutlines outlines;
  InkRaster raster;
  InkPainter::Options clip;

  Frame() {
    clip.clipHeight = pageH;
    target.fill(QColor(0xFFF1F3F5));
  }
  void paint(const QList<Stroke>& committed, const std::optional<Stroke>& live, bool cached = true) {
    QPainter p(&target);
    p.setTransform(QTransform(scale, 0, 0, scale, 0, -100));
    const QRectF visible = p.transform().inverted().mapRect(QRectF(0, 0, viewW, viewH));
    paintPaper(p, QRectF(0, 0, 720, pageH));
    InkPainter(committed, clip).paint(p, outlines, cached ? &raster : nullptr, visible);
    InkPainter::Options liveClip = clip;
    liveClip.live = [&live] { return live; };
    InkPainter(QList<Stroke>{}, liveClip).paint(p, outlines);
  }
};

// A frame while the pen is down: the wet stroke has 200 points, and its end
// moves with every frame as the pen's last sample does.
void FrameWhileDrawing(benchmark::State& state) {
  const QList<Stroke> committed = pageOfInk(5000);
  QRandomGenerator rng(7);
  const Stroke full = bench::scribble(rng, QPointF(300, 300), 200);
  Frame frame;
  frame.paint(committed, std::nullopt);  // the page as it was before the pen went down
  int n = 0;
  for (auto _ : state) {
    Stroke live = full;
    live.points.last() += QPointF(0.3 * (n % 5), 0.2 * (n % 3));
    ++n;
    frame.paint(committed, live);
    benchmark::DoNotOptimize(frame.target.constBits());
  }
}

void FullRepaintWithoutCache(benchmark::State& state) {
  const QList<Stroke> committed = pageOfInk(5000);
  Frame frame;
  frame.paint(committed, std::nullopt, false);  // outlines built once
  for (auto _ : state) {
    frame.paint(committed, std::nullopt, false);
    benchmark::DoNotOptimize(frame.target.constBits());
  }
}

// What the pupil waits for when the pen comes up at the end of a 200-point
// stroke over 5,000 others: the editor commits it and the next frame shows it.
void CommitStroke(benchmark::State& state) {
  bench::WritingRig w;
  for (auto _ : state) {
    w.writeTo(200);
    w.paint();  // the last frame with the stroke wet
    const PointerEvent up = w.sample(PointerPhase::up);
    state.SetIterationTime(bench::seconds([&] {
      w.state->endStroke(up, false);
      w.paint();
    }));
    journal::undoAny(*w.state);  // the page as it was, for the next round
    w.paint();
  }
  benchmark::DoNotOptimize(w.target.constBits());
}

// Undoing the stroke just drawn, the last step, until the frame shows the
// page without it.
void UndoStroke(benchmark::State& state) {
  bench::WritingRig w;
  for (auto _ : state) {
    w.writeTo(200);
    w.state->endStroke(w.sample(PointerPhase::up), false);
    w.paint();
    state.SetIterationTime(bench::seconds([&] {
      journal::undoAny(*w.state);
      w.paint();
    }));
  }
  benchmark::DoNotOptimize(w.target.constBits());
}

// -- The render loop --

QByteArray a4Page() {
  QByteArray content;
  for (int i = 0; i < 50; ++i)
    content += "BT /F1 11 Tf 60 " + QByteArray::number(790 - 14.5 * i) + " Td (" + QByteArray::number(i + 1) +
               ". Worksheet line with words to read and a gap to fill in by hand ______) Tj ET\n";
  content += "0.5 w 60 60 m 535 60 l S\n";
  const QByteArray objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
      "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  QByteArray out = "%PDF-1.7\n";
  QList<qsizetype> at;
  for (int i = 0; i < 5; ++i) {
    at << out.size();
    out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = out.size();
  out += "xref\n0 6\n0000000000 65535 f \n";
  for (qsizetype o : at) out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

PdfHandle openPage() {
  static const PdfHandle handle = [] { return PdfEngine::shared().openMemory(a4Page()).result(); }();
  return handle;
}

constexpr int renderWidth = 1440;  // a page at zoom 2

void DirectRender(benchmark::State& state) {
  PdfEngine& engine = PdfEngine::shared();
  const PdfHandle h = openPage();
  for (auto _ : state) {
    const QImage image = engine.renderImage(h, 0, renderWidth).result();
    benchmark::DoNotOptimize(image.constBits());
  }
}

void RenderLoopNearPage(benchmark::State& state) {
  PdfEngine& engine = PdfEngine::shared();
  const PdfHandle h = openPage();
  ManualFrameClock clock;
  Lab flags;
  InkPageState::Hooks hooks;
  hooks.animationsOff = [] { return true; };
  InkPageState editor(InkPage{}, clock, engine, flags, hooks);
  PagePictures pictures(editor);
  editor.start();
  auto page = std::make_shared<Pg>(PageEntry::pdf("source/a.pdf", 0));
  page->pdfPage = PdfPageRef{h, 0, engine.pageInfo(h, 0).result()};
  page->height = 720 * 842.0 / 595;
  page->near = true;
  editor.pages = {page};
  editor.viewport = QSizeF(viewW, viewH);
  editor.scale = renderWidth / 720.0;
  editor.offset = QPointF(0, 0);
  clock.advance(1000000);  // the view rests
  for (auto _ : state) {
    page->picture = QImage();
    page->picturePx = 0;
    pictures.renderNear();
    while (page->picturePx == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    clock.drawFrame();  // the loop's wait for a frame, then it ends
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(page->picture.constBits());
  }
  if (editor.rendering) state.SkipWithError("the render loop did not end");
  editor.dispose();
}

}  // namespace

BENCHMARK(FrameWhileDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(FullRepaintWithoutCache)->Unit(benchmark::kMillisecond);
BENCHMARK(CommitStroke)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(UndoStroke)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(DirectRender)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderLoopNearPage)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
