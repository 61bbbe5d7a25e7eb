// The pages side panel of a 500-page PDF note at 1280 x 800: frames while its
// pictures render on the PDF worker, one per frame, and the list is scrolled
// a tile per frame. Each iteration is one frame: the events that arrived (the
// finished renders among them), the scroll, the paint of the visible list and
// the frame's end, which asks for the next picture. The anchor is the same
// frame once every picture asked for is in, so nothing renders.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <memory>

#include "app/base/app_module.h"
#include "app/base/frame_clock.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_list.h"
#include "app/editor/pages_panel.h"
#include "app/pdf/pdf_engine.h"
#include "bench/bench_main.h"
#include "bench/pdf_bench_helpers.h"

namespace {

using namespace plumwick;

constexpr int pages = 500;
constexpr int frameMs = 16;

template <class T>
T wait(const QFuture<T>& f) {
  while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return f.result();
}

struct PanelNote {
  QTemporaryDir dir;
  ManualFrameClock clock;
  Lab flags;
  std::unique_ptr<InkPageState> state;
  QWidget window;
  PagesPanel* panel = nullptr;
  QImage target{PagesPanel::maxWidth, 800, QImage::Format_ARGB32_Premultiplied};
  int scrolled = 0;

  PanelNote() {
    const QString path = dir.filePath("five-hundred.pdf");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bench::blankPages(pages));
    f.close();
    PdfEngine& pdf = PdfEngine::shared();
    const PdfHandle doc = wait(pdf.openFile(path));
    InkPage page;
    page.folder = QDir(dir.path());
    InkPageState::Hooks hooks;
    hooks.animationsOff = [] { return true; };
    state = std::make_unique<InkPageState>(page, clock, pdf, flags, hooks);
    state->start();
    state->dir = QDir(dir.path());
    QList<PgRef> list;
    for (int i = 0; i < pages; ++i) {
      auto p = std::make_shared<Pg>(PageEntry::pdf("source/five-hundred.pdf", i));
      PdfPageInfo info;
      info.width = 595;
      info.height = 842;
      p->pdfPage = PdfPageRef{doc, i, info};
      p->fixedH = 842 * Pg::width / 595;
      list << p;
    }
    state->pages = list;
    state->settle(QSizeF(1280, 800));
    window.resize(1280, 800);
    panel = new PagesPanel(*state, &window);
    state->pagesOpen = true;
    panel->place(QRect(0, 0, 1280, 800), false);
    QCoreApplication::processEvents();
  }
  ~PanelNote() {
    state->pagesOpen = false;
    panel->sync();
    state->dispose();
  }

  // One frame; returns its milliseconds.
  double frame() {
    QElapsedTimer t;
    t.start();
    QCoreApplication::processEvents();
    QScrollBar* bar = panel->scroller()->verticalScrollBar();
    scrolled = (scrolled + 214) % std::max(1, bar->maximum());
    bar->setValue(scrolled);
    QPainter p(&target);
    panel->tiles()->render(&p, QPoint(), QRegion(0, bar->value(), target.width(), target.height()));
    p.end();
    clock.drawFrame();
    return double(t.nsecsElapsed()) / 1e6;
  }
};

void run(benchmark::State& state, bool settledFirst) {
  PanelNote note;
  if (settledFirst) {
    // Every page's picture comes in before measuring.
    for (const PgRef& page : note.state->pages) note.panel->wantThumb(page);
    QElapsedTimer limit;
    limit.start();
    while ((note.panel->thumbsRunning() || note.panel->queued() > 0) && limit.elapsed() < 60000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
      note.clock.drawFrame();
    }
  }
  double worst = 0, total = 0;
  int frames = 0, stored = 0;
  QObject::connect(note.panel, &PagesPanel::thumbStored, [&stored] { ++stored; });
  QElapsedTimer pace;
  pace.start();
  for (auto _ : state) {
    // The frames keep the display's pace: the waiting is not timed, so the worker renders meanwhile.
    state.PauseTiming();
    const qint64 left = frameMs - pace.elapsed();
    if (left > 0) QThread::msleep(left);
    pace.restart();
    state.ResumeTiming();
    const double ms = note.frame();
    state.SetIterationTime(ms / 1000);
    worst = std::max(worst, ms);
    total += ms;
    ++frames;
  }
  state.counters["worst_ms"] = worst;
  state.counters["mean_ms"] = frames ? total / frames : 0;
  state.counters["pictures"] = stored;
  if (!settledFirst && stored == 0) state.SkipWithError("no picture came in");
  if (worst > frameMs) state.SkipWithError("a frame took longer than 16 ms");
}

void PanelFramesWhilePicturesRender(benchmark::State& state) {
  run(state, false);
}
BENCHMARK(PanelFramesWhilePicturesRender)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(600);

// The anchor: the same frames with nothing left to render.
void PanelFramesWithPicturesIn(benchmark::State& state) {
  run(state, true);
}
BENCHMARK(PanelFramesWithPicturesIn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(600);

}  // namespace

int main(int argc, char** argv) {
  return bench::runIn<QApplication>(argc, argv, [] {});
}
