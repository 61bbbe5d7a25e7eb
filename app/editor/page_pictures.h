#pragma once
// What is drawn of PDF pages: which pages are near the view and hold their
// pictures, the one render loop that renders near pages nearest the window's
// centre first (small, then sharp), the zoom tile of the visible part once
// the view rests, and the raster ink layers of PDF pages.
#include <QBitArray>
#include <QFuture>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>

#include "app/editor/page_record.h"

namespace plumwick {

class InkPageState;
class PdfProvider;

class PagePictures {
 public:
  // Bands in viewport heights, widths in pixels, times in microseconds.
  static constexpr double nearFrom = -1.5, nearTo = 2.5;
  static constexpr double keepFrom = -3, keepTo = 4;
  static constexpr double screenFrom = -0.5, screenTo = 1.5;
  static constexpr std::int64_t settleUs = 60000;
  static constexpr std::int64_t extrasUs = 250000;
  static constexpr int minPx = 360, maxPx = 2000, firstPx = 480, offScreenPx = 720;
  static constexpr int failedPx = 0x100000;
  static constexpr int maxTilePx = 16000;
  static constexpr double tileArea = 1.6e7;

  // Installs itself as the state's near pass.
  explicit PagePictures(InkPageState& state);
  ~PagePictures();
  PagePictures(const PagePictures&) = delete;
  PagePictures& operator=(const PagePictures&) = delete;

  // Loads the PDF text and links of a near page (the PDF text unit installs it).
  std::function<void(Pg&)> loadExtras;

  void updateNear();
  void viewSettled();
  // Starts the render loop unless it runs.
  void renderNear();
  // Marks a page's picture or tile stale when its highlights changed.
  void restale(Pg& page);
  // Loads the page's raster layer once, when it has one.
  void loadLayer(const PgRef& page);

  // The wanted picture width at the current zoom.
  int wantPx() const;
  // The full-page width of a zoom tile at the current zoom.
  int tilePx() const;

  // Renders `rect` (page units) of the page at `width` pixels for the whole
  // page width; `area` (pixels of that rendering) defaults to all of it.
  // Highlights, when given, are multiplied into the pixels.
  static QFuture<QImage> renderPicture(PdfProvider& pdf, const PdfPageRef& ref, const QRectF& rect, int width,
                                       QRect area, const QList<PdfHighlight>& highlights);

 private:
  std::vector<PgRef> refs() const;
  void step();
  void finish(bool unsettled);
  // Starts one tile; false when no page needs one (then `done` is not called).
  bool renderTile(std::function<void()> done);
  double span(const Pg& page, double& e) const;

  InkPageState& state;
  std::shared_ptr<int> life = std::make_shared<int>(0);
  int want = 0;
  bool settleSoon = false;  // the settle timer runs at 0 for new near pages
};

// The layer to paint for snapshot `doc`: none without a layer, the layer
// itself without cuts, else the layer with the cuts cleared, baked again
// only when another cuts list is asked for.
QImage layerWith(Pg& page, const Doc& doc);

// The coverage mask of a layer: one bit per 8 x 8 block, set where a pixel
// has alpha above 24; gives the columns and rows.
QBitArray layerCoverage(const QImage& layer, int& columns, int& rows);

}  // namespace plumwick
