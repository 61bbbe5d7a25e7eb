/*
 * Draws the PDF pages near the view as pictures, adds a sharper tile for the visible part at high
 * zoom, and loads raster layers. updateNear() decides which pages are near and arms a timer;
 * viewSettled() then starts a chain in which step() draws one picture at a time, the one closest
 * to the middle of the screen first, and a tile once no picture is due and the view rests. Results
 * come back on the UI thread, where the next step follows. state.rendering lets only one chain
 * run, and callbacks that use this object hold a weak reference to `life` and drop out once it is
 * gone.
 */
#include "app/editor/page_pictures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/base/trace.h"
#include "app/container/raster_layer.h"
#include "app/editor/highlight_marks.h"
#include "app/editor/ink_page_state.h"
#include "app/pages/pdf_text.h"
#include "app/pdf/pdf_provider.h"

namespace plumwick {

namespace {

constexpr double tileGrow = 0.25;

// The page's height in page units as its PDF page gives it.
double pdfHeight(const PdfPageRef& ref) {
  // A PDF page 600 wide and 800 high is 4/3 of Pg::width high here. A page without a width gets 0,
  // and renderTile() then skips it.
  return ref.info.width > 0 ? Pg::width * ref.info.height / ref.info.width : 0;
}

// Continuations run on the UI thread through an object that outlives the
// editor: a render may finish after the editor closed, and its result is
// then dropped by the guards inside.
QObject* ui() {
  return QCoreApplication::instance();
}

int pageNumber(const InkPageState& state, const Pg& page) {
  for (int i = 0; i < state.pages.size(); ++i)
    if (state.pages[i].get() == &page || state.pages[i]->side.get() == &page) return i + 1;
  return 0;
}

}  // namespace

PagePictures::PagePictures(InkPageState& state) : state(state) {
  std::weak_ptr<int> alive = life;
  state.hooks.updateNear = [this, alive] {
    if (!alive.expired()) updateNear();
  };
  loadExtras = [&state](Pg& page) { state.pdfText->loadPdfExtras(page); };
}

PagePictures::~PagePictures() {
  state.hooks.updateNear = nullptr;
}

std::vector<PgRef> PagePictures::refs() const {
  std::vector<PgRef> out;
  for (const PgRef& p : state.pages) {
    out.push_back(p);
    if (p->side) out.push_back(p->side);
  }
  return out;
}

// Returns the page's top edge on screen and puts its bottom edge in `e`: offset -100, top 200,
// scale 2 and height 300 give 300 and 900. A side page lies level with its parent.
double PagePictures::span(const Pg& page, double& e) const {
  const double top = page.parent ? page.parent->top : page.top;
  const double s = state.offset.y() + top * state.scale;
  e = s + page.height * state.scale;
  return s;
}

int PagePictures::wantPx() const {
  return std::clamp(int(std::ceil(state.scale * Pg::width * state.dpr)), minPx, maxPx);
}

int PagePictures::tilePx() const {
  return std::clamp(int(std::lround(state.scale * Pg::width * state.dpr)), 1, maxTilePx);
}

void PagePictures::updateNear() {
  const double H = state.viewport.height();
  const std::optional<QRectF> grab = state.grabRect.value();
  bool changed = false;
  for (const PgRef& ref : refs()) {
    Pg& p = *ref;
    double e = 0;
    const double s = span(p, e);
    const double top = p.parent ? p.parent->top : p.top;
    // A page under the grab rectangle becomes near and stays so, wherever it is on screen.
    const bool held = grab && grab->bottom() > top && grab->top() < top + p.height;
    if (!p.near) {
      if (held || (e > nearFrom * H && s < nearTo * H)) {
        p.near = true;
        changed = true;
        if (p.hasLayer) loadLayer(ref);
      }
    } else if (!held && (e < keepFrom * H || s > keepTo * H)) {
      p.near = false;
      changed = true;
      if (p.isPdf()) {
        p.leaveNear();
        p.layerMask.reset();
        p.maskW = p.maskH = 0;
      }
    }
  }
  if (changed && state.mounted()) state.layoutTick.bump();
  if (state.offset != state.lastOffset || state.scale != state.lastScale) {
    state.movedAt = state.clock.nowUs();
    state.lastOffset = state.offset;
    state.lastScale = state.scale;
  }
  std::weak_ptr<int> alive = life;
  // New near pages are drawn at once: a later call that changes nothing
  // must not put them off until the view rests, as the load's last one would.
  settleSoon = changed || (settleSoon && state.settleTimer.isActive());
  state.settleTimer.start(settleSoon ? 0 : settleUs, [this, alive] {
    if (alive.expired()) return;
    settleSoon = false;
    viewSettled();
  });
  state.extrasTimer.start(extrasUs, [this, alive] {
    if (alive.expired() || !loadExtras) return;
    for (const PgRef& p : refs())
      if (p->isPdf() && p->near && !p->extrasAsked) loadExtras(*p);
  });
}

void PagePictures::viewSettled() {
  if (state.mounted() && !state.pages.isEmpty() && std::abs(state.pages.back()->height - state.lastH) > 1)
    emit state.rebuild();
  renderNear();
}

void PagePictures::renderNear() {
  // A running chain looks at all pages anew at every step, so a second one is not needed; it does
  // keep the width in `want` until it ends.
  if (state.rendering) return;
  state.rendering = true;
  want = wantPx();
  step();
}

void PagePictures::finish(bool unsettled) {
  state.rendering = false;
  // The chain ended while the view still moved and so drew no tile; a later pass takes that up.
  if (unsettled && state.mounted()) {
    std::weak_ptr<int> alive = life;
    state.settleTimer.start(settleUs, [this, alive] {
      if (!alive.expired()) viewSettled();
    });
  }
}

void PagePictures::step() {
  if (!state.mounted()) return finish(false);
  const double H = state.viewport.height();
  const bool settled = state.clock.nowUs() - state.movedAt >= settleUs;
  PgRef best;
  int bestWidth = 0;
  double bestDistance = 0;
  for (const PgRef& ref : refs()) {
    Pg& p = *ref;
    if (!p.pdfPage || !p.near || p.rendering) continue;
    double e = 0;
    const double s = span(p, e);
    const bool onScreen = e > screenFrom * H && s < screenTo * H;
    // Without a picture, a page gets the full width only when on screen at rest, else a small one
    // first. With a picture, it is sharpened to the full width on screen and to at most
    // offScreenPx off it.
    int t;
    if (p.picture.isNull())
      t = onScreen && settled ? want : std::min(want, firstPx);
    else
      t = onScreen ? want : std::min(want, offScreenPx);
    // 1000 px still serve a target of 1100 (0.9 * 1100 = 990), so slight zooming draws nothing
    // anew. The 0 set by restale() always falls short.
    if (p.picturePx >= 0.9 * t) continue;
    const double distance = std::abs((s + e) / 2 - H / 2);
    if (!best || distance < bestDistance) best = ref, bestWidth = t, bestDistance = distance;
  }
  std::weak_ptr<int> alive = life;
  if (!best) {
    if (!settled) return finish(true);
    const bool started = renderTile([this, alive] {
      if (!alive.expired()) step();
    });
    if (!started) finish(false);
    return;
  }
  Pg& page = *best;
  page.rendering = true;
  const PdfPageRef ref = *page.pdfPage;
  // Taken together with the key before the render starts, so the key stored with the picture
  // matches the highlights drawn into it even if they change meanwhile.
  const QList<PdfHighlight> highlights = page.doc()->highlights();
  const int key = hlKey(highlights);
  const int t = bestWidth;
  auto watch = std::make_shared<QElapsedTimer>();
  watch->start();
  std::weak_ptr<Pg> weak = best;
  QFuture<QImage> job;
  try {
    job = renderPicture(state.pdf, ref, QRectF(0, 0, Pg::width, pdfHeight(ref)), t, QRect(), highlights);
  } catch (...) {
    page.rendering = false;
    state.rendering = false;
    throw;
  }
  // Takes the future itself, so it also runs after a render that threw; the exception then comes
  // out of f.result() below.
  job.then(ui(), [this, alive, weak, key, t, watch](QFuture<QImage> f) {
    if (alive.expired()) return;
    const PgRef p = weak.lock();
    if (p) {
      Trace::note("picture: page " + QString::number(pageNumber(state, *p)) + " at " + QString::number(t) + " px, " +
                  QString::number(watch->elapsed()) + " ms");
      QImage image;
      bool failed = false;
      try {
        if (f.isCanceled() || f.resultCount() == 0)
          failed = true;
        else
          image = f.result();
      } catch (...) {
        failed = true;
      }
      // A page that left the near range in the meantime drops the result, but its flag below is
      // cleared all the same.
      if (p->near) {
        if (!image.isNull()) {
          p->picture = image;
          p->pictureHl = key;
          p->picturePx = t;
          p->renderTick.bump();
        } else {
          // Nothing came back: the same render would give nothing again.
          p->picturePx = failedPx;
          (void)failed;
        }
      }
      p->rendering = false;
    }
    state.clock.afterNextFrame([this, alive] {
      if (!alive.expired()) step();
    });
  });
}

// Starts at most one tile and returns true, with `done` called when it has ended. On false nothing
// was started and `done` is not called, so the caller has to end the chain.
bool PagePictures::renderTile(std::function<void()> done) {
  const int full = tilePx();
  const double W = state.viewport.width(), H = state.viewport.height();
  for (const PgRef& ref : refs()) {
    Pg& p = *ref;
    if (!p.pdfPage || !p.near || p.rendering || p.picture.isNull()) continue;
    if (full <= 1.1 * p.picturePx) {
      p.tile = QImage();
      p.tilePx = 0;
      continue;
    }
    if (full == p.tileFailedPx) continue;
    const double height = pdfHeight(*p.pdfPage);
    const double x0 = p.left, y0 = p.parent ? p.parent->top : p.top;
    const double sc = state.scale;
    // The visible part in units of this page: with offset -100, scale 2, a view 800 wide and the
    // page at 0, it runs from 50 to 450, or to the page's edge if that comes first.
    double left = std::max(0.0, -state.offset.x() / sc - x0);
    double top = std::max(0.0, -state.offset.y() / sc - y0);
    double right = std::min(Pg::width, (W - state.offset.x()) / sc - x0);
    double bottom = std::min(height, (H - state.offset.y()) / sc - y0);
    if (right - left < 1 || bottom - top < 1) continue;
    // A tile within 5 % of the wanted size that still holds the visible part is kept; the unit of
    // slack takes up rounding.
    if (!p.tile.isNull() && std::abs(p.tilePx - full) <= 0.05 * full) {
      const QRectF g = p.tileRect.adjusted(-1, -1, 1, 1);
      auto inside = [&g](double x, double y) {
        return x >= g.left() && x < g.right() && y >= g.top() && y < g.bottom();
      };
      if (inside(left, top) && inside(right, bottom)) continue;
    }
    const double k = full / Pg::width;
    const double mx = (right - left) * tileGrow, my = (bottom - top) * tileGrow;
    const double gl = std::max(0.0, left - mx), gr = std::min(Pg::width, right + mx);
    const double gt = std::max(0.0, top - my), gb = std::min(height, bottom + my);
    if ((gr - gl) * k * (gb - gt) * k <= tileArea) left = gl, right = gr, top = gt, bottom = gb;
    // Widened to whole pixels, and `rect` is worked back from them so that the image fits it
    // exactly: at k = 2, 10.3 to 50.2 become pixels 20 to 101, w = 81, and the rect runs from 10
    // to 50.5.
    const int x = int(std::floor(left * k)), y = int(std::floor(top * k));
    const int w = int(std::ceil(right * k)) - x, h = int(std::ceil(bottom * k)) - y;
    if (w < 1 || h < 1) continue;
    p.rendering = true;
    const QList<PdfHighlight> highlights = p.doc()->highlights();
    const int key = hlKey(highlights);
    const QRectF rect(QPointF(x / k, y / k), QPointF((x + w) / k, (y + h) / k));
    auto watch = std::make_shared<QElapsedTimer>();
    watch->start();
    std::weak_ptr<int> alive = life;
    std::weak_ptr<Pg> weak = ref;
    QFuture<QImage> job;
    try {
      job = renderPicture(state.pdf, *p.pdfPage, rect, full, QRect(x, y, w, h), highlights);
    } catch (...) {
      p.rendering = false;
      state.rendering = false;
      throw;
    }
    job.then(ui(), [this, alive, weak, key, rect, full, w, h, watch, done](QFuture<QImage> f) {
      if (alive.expired()) return;
      if (const PgRef p = weak.lock()) {
        Trace::note("tile: page " + QString::number(pageNumber(state, *p)) + " " + QString::number(w) + "x" +
                    QString::number(h) + " px of " + QString::number(full) + ", " + QString::number(watch->elapsed()) +
                    " ms");
        QImage image;
        try {
          if (!f.isCanceled() && f.resultCount() > 0) image = f.result();
        } catch (...) {
        }
        if (p->near) {
          if (!image.isNull()) {
            p->tile = image;
            p->tileHl = key;
            p->tileRect = rect;
            p->tilePx = full;
            p->renderTick.bump();
          } else {
            p->tileFailedPx = full;
          }
        }
        p->rendering = false;
      }
      // Called even when the page is gone or the render failed, or the chain would stop with
      // state.rendering still set.
      done();
    });
    return true;
  }
  return false;
}

QFuture<QImage> PagePictures::renderPicture(PdfProvider& pdf, const PdfPageRef& ref, const QRectF& rect, int width,
                                            QRect area, const QList<PdfHighlight>& highlights) {
  if (highlights.isEmpty()) return pdf.renderImage(ref.doc, ref.index, width, area);
  return pdf.renderPixels(ref.doc, ref.index, width, area).then([rect, highlights](PdfPixels px) {
    // A buffer shorter than 4 bytes per pixel would be read past its end. The product is worked
    // out in qsizetype, as int could overflow.
    if (px.isNull() || px.bgra.size() < qsizetype(px.width) * px.height * 4) return QImage();
    multiplyHighlights(reinterpret_cast<std::uint8_t*>(px.bgra.data()), px.width, px.height, rect, highlights);
    // The image keeps the engine's bytes alive instead of copying them.
    auto* bytes = new QByteArray(std::move(px.bgra));
    QImage image(
        reinterpret_cast<const uchar*>(bytes->constData()), px.width, px.height, px.width * 4,
        QImage::Format_ARGB32_Premultiplied, [](void* b) { delete static_cast<QByteArray*>(b); }, bytes);
    // A null image has not taken over the cleanup, so the bytes are freed here.
    if (image.isNull()) delete bytes;
    return image;
  });
}

// The old picture and tile stay on show; a size of 0 only makes them count as too small, so the
// next pass draws them again.
void PagePictures::restale(Pg& page) {
  const int key = hlKey(page.doc()->highlights());
  bool marked = false;
  if (!page.picture.isNull() && page.pictureHl != key && page.picturePx != 0) page.picturePx = 0, marked = true;
  if (!page.tile.isNull() && page.tileHl != key && page.tilePx != 0) page.tilePx = 0, marked = true;
  if (marked && state.mounted()) {
    std::weak_ptr<int> alive = life;
    state.settleTimer.start(0, [this, alive] {
      if (!alive.expired()) viewSettled();
    });
  }
}

void PagePictures::loadLayer(const PgRef& ref) {
  Pg& p = *ref;
  if (!state.dir || !p.entry || !p.layer.isNull() || p.layerLoading) return;
  p.layerLoading = true;
  std::weak_ptr<int> alive = life;
  std::weak_ptr<Pg> weak = ref;
  plumwick::loadLayer(state.dir->absolutePath(), *p.entry)
      .then(ui(),
            [this, alive, weak](std::optional<RasterLayer> got) {
              const PgRef p = weak.lock();
              if (!p) return;
              // Cleared before the checks below, so that a layer dropped because the page left can
              // be loaded again later.
              p->layerLoading = false;
              if (!got || alive.expired() || !state.mounted() || !p->near) return;
              int columns = 0, rows = 0;
              auto mask = std::make_shared<const QBitArray>(layerCoverage(got->image, columns, rows));
              p->layer = got->image;
              p->layerRect = got->rect;
              p->layerMask = std::move(mask);
              p->maskW = columns;
              p->maskH = rows;
              p->cutTick.bump();
            })
      .onFailed(ui(), [weak] {
        if (const PgRef p = weak.lock()) p->layerLoading = false;
      });
}

// One bit per 8 x 8 block, set when any of its pixels has an alpha above 24. A 20 x 10 image gives
// 3 columns and 2 rows, and pixel (17, 9) sets bit 1 * 3 + 2 = 5.
QBitArray layerCoverage(const QImage& layer, int& columns, int& rows) {
  const QImage straight = layer.convertToFormat(QImage::Format_RGBA8888);
  columns = (straight.width() + 7) / 8;
  rows = (straight.height() + 7) / 8;
  QBitArray mask(columns * rows);
  for (int y = 0; y < straight.height(); ++y) {
    const uchar* line = straight.constScanLine(y);
    for (int x = 0; x < straight.width(); ++x)
      if (line[x * 4 + 3] > 24) mask.setBit((y / 8) * columns + x / 8);
  }
  return mask;
}

QImage layerWith(Pg& page, const Doc& doc) {
  if (page.layer.isNull()) return QImage();
  const QList<Stroke>& cuts = doc.cuts();
  if (cuts.isEmpty()) return page.layer;
  // bakedCuts holds a copy of the list, so its storage cannot be freed and reused, and the same
  // address and length mean the same cuts.
  if (!page.baked.isNull() && page.bakedCuts && page.bakedCuts->constData() == cuts.constData() &&
      page.bakedCuts->size() == cuts.size())
    return page.baked;
  page.baked = QImage();
  page.baked = bakeLayer(page.layer, page.layerRect, cuts);
  page.bakedCuts = cuts;
  return page.baked;
}

}  // namespace plumwick
