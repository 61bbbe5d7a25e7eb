// The design-C home's grid. Scrolling a folder of 500 tiles whose PDF covers
// are already rendered: each frame moves the view 48 px on (making the tiles
// of rows that come near) and paints the viewport, against the same frame of
// an empty area of the same size; the goal is under 8 ms a frame. And the
// first paint of a folder of 2,000 notes against one of 10 in the same
// rounds: tiles are made only near the view, so the two should be close.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include "app/base/app_module.h"
#include "app/base/fonts.h"
#include "app/home/card_covers.h"
#include "app/home/tiles_c.h"
#include "bench/bench_main.h"
#include "bench/paired_rounds.h"
#include "bench/pdf_bench_helpers.h"

using namespace plumwick;

namespace {

constexpr QSize view(920, 700);  // the place of a 1280 × 800 window

std::vector<TileGridC::Item> notes(int count, const std::optional<QString>& cover) {
  std::vector<TileGridC::Item> items;
  items.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    NoteInfo n;
    n.entity = QString("/library/Note %1").arg(i);
    n.title = QString("Note %1").arg(i);
    n.modified = QDateTime::currentDateTime().addDays(-i);
    n.snippet = i % 3 ? "Notes of the lesson on waves, frequency and sound" : QString();
    if (cover && i % 2) n.coverPdf = *cover;
    items.push_back({n, 0xFF4F7CF7u + std::uint32_t(i % 5), {}});
  }
  return items;
}

// A scroll area like the home's notes place, shown once; its content is
// replaced as a rebuild of the home replaces it.
struct Place {
  QScrollArea area;
  QImage frame{view, QImage::Format_ARGB32_Premultiplied};
  Place() {
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.resize(view);
    area.show();
    QObject::connect(area.verticalScrollBar(), &QScrollBar::valueChanged, &area, [this] {
      if (auto* grid = qobject_cast<TileGridC*>(area.widget()))
        grid->setView(QRect(grid->mapFrom(area.viewport(), QPoint(0, 0)), area.viewport()->size()));
    });
    QCoreApplication::processEvents();
  }
  void show(QWidget* content) {
    area.setWidget(content);  // deletes the previous content
    area.verticalScrollBar()->setValue(0);
  }
  void paint() {
    QPainter p(&frame);
    area.render(&p);
  }
  // One frame of scrolling: 48 px on, wrapping at the end.
  void scrollFrame() {
    QScrollBar* bar = area.verticalScrollBar();
    bar->setValue(bar->value() + 48 > bar->maximum() ? 0 : bar->value() + 48);
    paint();
  }
};

QString coverPdf() {
  static QTemporaryDir dir;
  const QString path = dir.filePath("cover.pdf");
  if (!QFile::exists(path)) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bench::blankPages(1));
  }
  return path;
}

// Renders the cover once, as the home would have by now.
bool coverCached(const QString& pdf) {
  QWidget viewer;
  viewer.show();
  bool done = false;
  PdfCovers::shared().request(PdfCovers::coverKey(pdf, 0), pdf, 0, &viewer, [&](QImage) { done = true; });
  QElapsedTimer waited;
  waited.start();
  while (!done && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done;
}

void Scroll500TilesWithCachedCovers(benchmark::State& run) {
  const QString pdf = coverPdf();
  if (!coverCached(pdf)) {
    run.SkipWithError("the cover did not render");
    return;
  }
  Place tiles, empty;
  tiles.show(new TileGridC(notes(500, pdf), view.width(), {}));
  auto* blank = new QWidget;
  blank->setFixedSize(view.width(), tiles.area.widget()->height());
  empty.show(blank);
  // Every row has been near the view once, so the rounds measure steady scrolling.
  for (int i = 0; i < 400; ++i) tiles.scrollFrame();
  bench::pairedRounds(
      run, [&] { return bench::seconds([&] { empty.scrollFrame(); }); },
      [&] { return bench::seconds([&] { tiles.scrollFrame(); }); });
}

void FirstPaintFolderOf2000BesideOf10(benchmark::State& run) {
  const auto few = notes(10, std::nullopt), many = notes(2000, std::nullopt);
  Place place;
  auto firstPaint = [&](const std::vector<TileGridC::Item>& items) {
    return bench::seconds([&] {
      place.show(new TileGridC(items, view.width(), {}));
      place.paint();
    });
  };
  bench::pairedRounds(
      run, [&] { return firstPaint(few); }, [&] { return firstPaint(many); });
}

BENCHMARK(Scroll500TilesWithCachedCovers)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(FirstPaintFolderOf2000BesideOf10)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  setModuleDataDir(PLUMWICK_DATA_DIR);
  return bench::runIn<QApplication>(argc, argv, [] {});
}
