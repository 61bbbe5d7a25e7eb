// What pictures cost while the pages scroll: a frame of the pages area at
// 1280 x 800 over a note page holding 20 photographs of 2000 x 1500 pixels,
// scrolled 37 px a frame once every picture is decoded, beside the same
// frames of the page without its pictures; and the first frame after the
// decodes, which makes each picture's copy at the size it shows.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <memory>

#include "app/base/app_module.h"
#include "app/base/frame_clock.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_stack.h"
#include "app/model/ids.h"
#include "app/pdf/pdf_engine.h"
#include "app/tools/pictures.h"
#include "bench/bench_main.h"

using namespace plumwick;

namespace {

constexpr int viewW = 1280, viewH = 800;
constexpr int pictureCount = 20;
constexpr double step = 37;

// A photograph-like picture: smooth colour with grain, so the codec works as on a real one.
QImage photo(int seed) {
  QImage image(2000, 1500, QImage::Format_RGB32);
  QRandomGenerator rng{quint32(seed)};
  for (int y = 0; y < image.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int grain = int(rng.bounded(24));
      row[x] = qRgb((x / 8 + seed * 40 + grain) % 256, (y / 6 + grain) % 256, (x + y) / 14 % 256);
    }
  }
  return image;
}

// A note page with 20 pictures, two a row, 330 x 247.5 units each, its
// assets written in a folder of its own; or the same page without them.
struct Page {
  QTemporaryDir folder;
  ManualFrameClock clock;
  Lab flags;
  std::unique_ptr<InkPageState> state;
  std::unique_ptr<PageStack> stack;
  QImage target{viewW, viewH, QImage::Format_ARGB32_Premultiplied};
  double height = 0;

  explicit Page(bool pictures) {
    flags.set("sheet", false);
    InkPageState::Hooks hooks;
    hooks.animationsOff = [] { return true; };
    state = std::make_unique<InkPageState>(InkPage{}, clock, PdfEngine::shared(), flags, hooks);
    state->start();
    state->dir = QDir(folder.path());
    QList<Picture> list;
    for (int i = 0; pictures && i < pictureCount; ++i) {
      const QString path = "assets/" + newId() + ".jpg";
      QDir(folder.path()).mkpath("assets");
      photo(i).save(folder.filePath(path), "JPEG", 90);
      const double left = 20 + (i % 2) * 350, top = 20 + (i / 2) * 267.5;
      list << Picture(path, PageRect{left, top, left + 330, top + 247.5});
    }
    // A dot below the last row, so the page is as long without its pictures.
    Stroke dot(0xFF111111);
    dot.points = {QPointF(360, 20 + 10 * 267.5)};
    dot.widths = {2};
    auto page = std::make_shared<Pg>(PageEntry::flow());
    page->history = {std::make_shared<const Doc>(Doc({dot}, {}).withPictures(list))};
    state->pages = {page};
    state->settle(QSizeF(viewW, viewH));
    state->scale = viewW / 720.0;
    state->offset = QPointF(0, 0);
    height = page->height * state->scale;
    stack = std::make_unique<PageStack>(*state);
    state->pictures->paintInto(*stack);
    if (!pictures) return;
    // Every picture asked for, then decoded.
    for (const Picture& p : list) state->pictures->picImage(p.path);
    while (state->pictures->picLoads.value() < pictureCount) {
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
    }
  }
  ~Page() { state->dispose(); }
  void scroll() {
    double y = state->offset.y() - step;
    if (y < viewH - height) y = 0;
    state->offset.setY(y);
  }
  void frame() {
    target.fill(QColor(0xFFF1F3F5));
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setTransform(state->view());
    const QRectF visible = state->view().inverted().mapRect(QRectF(target.rect()));
    stack->paint(p, *stack->build(), visible);
  }
};

void ScrollFrame(benchmark::State& run, bool pictures) {
  Page page(pictures);
  // Every picture on screen once, so each has its copy at this zoom.
  for (int i = 0; i < 200; ++i) {
    page.scroll();
    page.frame();
  }
  for (auto _ : run) {
    page.scroll();
    page.frame();
    benchmark::DoNotOptimize(page.target.constBits());
  }
}

// The frame right after the decodes: the pictures on screen get their copies.
void FirstFrameAfterDecode(benchmark::State& run) {
  for (auto _ : run) {
    run.PauseTiming();
    auto page = std::make_unique<Page>(true);
    run.ResumeTiming();
    page->frame();
    benchmark::DoNotOptimize(page->target.constBits());
    run.PauseTiming();
    page.reset();
    run.ResumeTiming();
  }
}

}  // namespace

BENCHMARK_CAPTURE(ScrollFrame, twentyPictures, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScrollFrame, noPictures, false)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstFrameAfterDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  return plumwick::bench::runWithFonts(argc, argv);
}
