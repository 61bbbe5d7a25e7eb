#include "app/editor/page_pictures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <deque>

#include "app/editor/highlight_marks.h"
#include "tests/editor/editor_helpers.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

PdfPageInfo pageInfo(double width, double height) {
  PdfPageInfo info;
  info.width = width;
  info.height = height;
  return info;
}

// An engine that answers renders only when the test says so, in its order.
class QueuedPdf : public RecordingPdf {
 public:
  struct Ask {
    int page = 0;
    int width = 0;
    QRect area;
    bool pixels = false;
    std::shared_ptr<QPromise<QImage>> image;
    std::shared_ptr<QPromise<PdfPixels>> raw;
  };
  std::deque<Ask> asks;

  QFuture<QImage> renderImage(PdfHandle, int page, int width, QRect area) override {
    auto p = std::make_shared<QPromise<QImage>>();
    p->start();
    asks.push_back({page, width, area, false, p, nullptr});
    return p->future();
  }
  QFuture<PdfPixels> renderPixels(PdfHandle, int page, int width, QRect area) override {
    auto p = std::make_shared<QPromise<PdfPixels>>();
    p->start();
    asks.push_back({page, width, area, true, nullptr, p});
    return p->future();
  }

  // Answers the oldest ask with a white picture of the asked size.
  Ask answer() {
    Ask a = asks.front();
    asks.pop_front();
    const int h = a.area.isNull() ? int(std::lround(a.width * 842.0 / 595)) : a.area.height();
    const int w = a.area.isNull() ? a.width : a.area.width();
    if (a.pixels) {
      PdfPixels px{w, h, QByteArray(w * h * 4, char(0xff))};
      a.raw->addResult(px);
      a.raw->finish();
    } else {
      QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
      img.fill(Qt::white);
      a.image->addResult(img);
      a.image->finish();
    }
    settle();
    return a;
  }
  Ask fail() {
    Ask a = asks.front();
    asks.pop_front();
    a.image->setException(std::make_exception_ptr(PdfError("broken page")));
    a.image->finish();
    settle();
    return a;
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
};

struct PictureRig {
  ManualFrameClock clock;
  Lab flags;
  QueuedPdf pdf;
  std::unique_ptr<InkPageState> state;
  std::unique_ptr<PagePictures> pics;

  PictureRig() {
    InkPageState::Hooks hooks;
    hooks.animationsOff = [] { return true; };
    state = std::make_unique<InkPageState>(InkPage{}, clock, pdf, flags, std::move(hooks));
    pics = std::make_unique<PagePictures>(*state);
    state->start();
  }
  ~PictureRig() {
    pics.reset();
    state->dispose();
  }
  // A4 PDF pages stacked 20 units apart in a window of w x h at the given scale.
  void pages(int n, double scale = 1, double dpr = 1, double w = 1000, double h = 800) {
    QList<PgRef> list;
    for (int i = 0; i < n; ++i) {
      auto p = pdfPage(720 * 842.0 / 595);
      p->pdfPage = PdfPageRef{1, i, pageInfo(595, 842)};
      p->height = *p->fixedH;
      p->top = i * (p->height + 20);
      list << p;
    }
    state->pages = list;
    state->viewport = QSizeF(w, h);
    state->scale = scale;
    state->dpr = dpr;
    state->offset = QPointF(0, 0);
  }
  Pg& page(int i) { return *state->pages[i]; }
  // Moves the view as the user would; the near pass runs.
  void view(QPointF offset) {
    state->offset = offset;
    pics->updateNear();
  }
  void frame() {
    clock.drawFrame();
    QueuedPdf::settle();
  }
  // Answers whole-page renders, a frame after each, until a tile or nothing is asked.
  std::vector<std::pair<int, int>> pictures() {
    std::vector<std::pair<int, int>> order;
    while (!pdf.asks.empty() && pdf.asks.front().area.isNull()) {
      const auto a = pdf.answer();
      order.push_back({a.page, a.width});
      frame();
    }
    return order;
  }
};

}  // namespace

TEST(PagePictures, NearBandGrowsAndKeeps) {
  PictureRig rig;
  rig.pages(1);
  Pg& p = rig.page(0);
  p.top = 2100;
  const struct {
    double dy;
    bool near;
  } steps[] = {
      {0, false},     // top at 2100 px: outside 2.5 H
      {-99, false},   // 2001
      {-101, true},   // 1999: near
      {0, true},      // back at 2100: stays
      {-1100, true},  // far above: e = 1000 + 1018 > -3 H
      {1100, true},   // top 3200: still inside 4 H
      {1101, false},  // 3201: freed
  };
  for (const auto& s : steps) {
    rig.view(QPointF(0, s.dy));
    EXPECT_EQ(p.near, s.near) << "offset " << s.dy;
  }
}

TEST(PagePictures, FarPageDropsItsBitmapsAndMask) {
  PictureRig rig;
  rig.pages(1);
  Pg& p = rig.page(0);
  rig.view(QPointF(0, 0));
  ASSERT_TRUE(p.near);
  p.picture = QImage(10, 10, QImage::Format_ARGB32_Premultiplied);
  p.picturePx = 480;
  p.tile = p.picture;
  p.layer = p.picture;
  p.layerMask = std::make_shared<const QBitArray>(4);
  rig.view(QPointF(0, -5000));
  EXPECT_FALSE(p.near);
  EXPECT_TRUE(p.picture.isNull());
  EXPECT_TRUE(p.tile.isNull());
  EXPECT_TRUE(p.layer.isNull());
  EXPECT_EQ(p.picturePx, 0);
  EXPECT_FALSE(p.layerMask);
}

TEST(PagePictures, SmallFirstThenSharpOnceSettled) {
  PictureRig rig;
  rig.pages(1, 1, 1.5);
  EXPECT_EQ(rig.pics->wantPx(), 1080);
  rig.view(QPointF(0, 10));  // the view moved just now
  rig.clock.advance(0);      // the near set changed: settles at once
  ASSERT_EQ(rig.pdf.asks.size(), 1u);
  EXPECT_EQ(rig.pdf.asks.front().width, 480);
  rig.pdf.answer();
  EXPECT_EQ(rig.page(0).picturePx, 480);
  // With a picture on screen the wanted width follows at once.
  rig.frame();
  ASSERT_EQ(rig.pdf.asks.size(), 1u);
  EXPECT_EQ(rig.pdf.asks.front().width, 1080);
  rig.pdf.answer();
  EXPECT_EQ(rig.page(0).picturePx, 1080);
  EXPECT_GE(rig.page(0).renderTick.value(), 2);
  rig.frame();
  EXPECT_TRUE(rig.pdf.asks.empty());
  EXPECT_FALSE(rig.state->rendering);
}

// Pages that became near are drawn at once, even when the view is looked
// at again before the settle runs, as the load does right after it.
TEST(PagePictures, NewNearPagesAreNotPutOffByALaterLook) {
  PictureRig rig;
  rig.pages(1);
  rig.view(QPointF(0, 0));  // near now
  rig.view(QPointF(0, 0));  // nothing changed
  rig.clock.advance(0);
  EXPECT_EQ(rig.pdf.asks.size(), 1u);
  rig.pdf.answer();
  rig.frame();
  rig.pdf.asks.clear();
  // Once settled, a look that changes nothing waits for the view to rest.
  rig.view(QPointF(0, 5));
  rig.clock.advance(0);
  EXPECT_TRUE(rig.state->settleTimer.isActive());
}

TEST(PagePictures, FirstPictureOfAnOnScreenPageIsSharpWhenTheViewRests) {
  PictureRig rig;
  rig.pages(1, 1, 1.5);
  rig.state->lastScale = 1;  // the view has not moved since time 0
  rig.clock.advance(100000);
  rig.pics->renderNear();
  ASSERT_EQ(rig.pdf.asks.size(), 0u);  // not near yet
  rig.view(QPointF(0, 0));
  rig.clock.advance(0);
  ASSERT_EQ(rig.pdf.asks.size(), 1u);
  EXPECT_EQ(rig.pdf.asks.front().width, 1080);
}

TEST(PagePictures, NearestTheCentreFirstAndOffScreenAtMost720) {
  PictureRig rig;
  rig.pages(3, 2, 1, 1000, 800);             // want 1440; pages 2037 px tall
  rig.view(QPointF(0, -2057 - 1018 + 400));  // page 2 centred
  rig.clock.advance(100000);
  // The centred page first, small then sharp; the pages off screen, of
  // equal distance, in list order, small and then at most 720.
  const std::vector<std::pair<int, int>> order = rig.pictures();
  const std::vector<std::pair<int, int>> expected{{1, 480}, {1, 1440}, {0, 480}, {0, 720}, {2, 480}, {2, 720}};
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(rig.state->rendering);
}

TEST(PagePictures, ZoomTileWithMarginIsReusedOnSmallPans) {
  PictureRig rig;
  rig.pages(1, 4, 1);
  EXPECT_EQ(rig.pics->tilePx(), 2880);
  rig.view(QPointF(0, 0));
  rig.clock.advance(100000);
  EXPECT_EQ(rig.pictures().back().second, 2000);
  ASSERT_EQ(rig.pdf.asks.size(), 1u);
  const auto tile = rig.pdf.answer();
  EXPECT_EQ(tile.width, 2880);
  // Visible 250 x 200 units, 25 % more on the right and below (the left and top are the page's edge).
  EXPECT_EQ(tile.area, QRect(0, 0, 1250, 1000));
  EXPECT_EQ(rig.page(0).tilePx, 2880);
  EXPECT_EQ(rig.page(0).tileRect, QRectF(0, 0, 312.5, 250));
  EXPECT_TRUE(rig.pdf.asks.empty());
  EXPECT_FALSE(rig.state->rendering);

  rig.view(QPointF(-100, -80));  // 25 x 20 units: inside the margin
  rig.clock.advance(100000);
  EXPECT_TRUE(rig.pdf.asks.empty());
  rig.view(QPointF(-400, -80));  // 100 units: out of it
  rig.clock.advance(100000);
  ASSERT_EQ(rig.pdf.asks.size(), 1u);
  EXPECT_EQ(rig.pdf.asks.front().width, 2880);

  // Zooming back out drops the tile.
  rig.pdf.answer();
  rig.state->scale = 1;
  rig.view(QPointF(0, 0));
  rig.clock.advance(100000);
  EXPECT_TRUE(rig.page(0).tile.isNull());
}

TEST(PagePictures, FailedPageIsNotRetriedUntilFarAndNearAgain) {
  PictureRig rig;
  rig.pages(1);
  rig.view(QPointF(0, 0));
  rig.clock.advance(100000);
  ASSERT_EQ(rig.pdf.asks.size(), 1u);
  rig.pdf.fail();
  EXPECT_EQ(rig.page(0).picturePx, PagePictures::failedPx);
  EXPECT_FALSE(rig.page(0).rendering);
  rig.frame();
  rig.view(QPointF(0, 5));
  rig.clock.advance(100000);
  rig.frame();
  EXPECT_TRUE(rig.pdf.asks.empty());
  rig.view(QPointF(0, -6000));
  rig.view(QPointF(0, 0));
  rig.clock.advance(100000);
  EXPECT_EQ(rig.pdf.asks.size(), 1u);
}

TEST(PagePictures, ResultForAPageGoneFarIsDropped) {
  PictureRig rig;
  rig.pages(1);
  rig.view(QPointF(0, 0));
  rig.clock.advance(100000);
  ASSERT_EQ(rig.pdf.asks.size(), 1u);
  rig.view(QPointF(0, -6000));
  rig.pdf.answer();
  EXPECT_TRUE(rig.page(0).picture.isNull());
  EXPECT_EQ(rig.page(0).picturePx, 0);
  EXPECT_FALSE(rig.page(0).rendering);
}

TEST(PagePictures, NewHighlightRestalesAndMultipliesIntoTheRender) {
  PictureRig rig;
  rig.pages(1);
  rig.view(QPointF(0, 0));
  rig.clock.advance(100000);
  rig.pictures();
  Pg& p = rig.page(0);
  ASSERT_EQ(p.picturePx, 720);
  EXPECT_TRUE(rig.pdf.asks.empty());

  const PdfHighlight hl(0xFFFEEAB7, 0, 4, {PageRect{100, 100, 200, 120}});
  p.history = {std::make_shared<const Doc>(QList<Stroke>{}, QList<TextBox>{}, QList<PdfHighlight>{hl})};
  p.at = 0;
  rig.pics->restale(p);
  EXPECT_EQ(p.picturePx, 0);
  rig.clock.advance(0);
  ASSERT_EQ(rig.pdf.asks.size(), 1u);
  EXPECT_TRUE(rig.pdf.asks.front().pixels);
  rig.pdf.answer();
  ASSERT_FALSE(p.picture.isNull());
  EXPECT_EQ(p.pictureHl, hlKey(p.doc()->highlights()));
  const QRgb in = p.picture.pixel(150, 110), out = p.picture.pixel(150, 300);
  EXPECT_EQ(QColor(in), QColor(254, 234, 183));
  EXPECT_EQ(QColor(out), QColor(Qt::white));
  // The same highlights again: nothing to do.
  rig.pics->restale(p);
  EXPECT_EQ(p.picturePx, 720);
}

TEST(PagePictures, PageWithoutPdfIsNeverRendered) {
  PictureRig rig;
  rig.pages(1);
  rig.page(0).pdfPage.reset();
  rig.view(QPointF(0, 0));
  rig.clock.advance(100000);
  EXPECT_TRUE(rig.pdf.asks.empty());
  EXPECT_FALSE(rig.state->rendering);
}

TEST(PagePictures, LayerLoadsOnceWithItsMaskWhenThePageComesNear) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("pages");
  QImage layer(801, 600, QImage::Format_ARGB32);
  layer.fill(Qt::transparent);
  layer.setPixel(400, 300, qRgba(0, 0, 0, 255));
  ASSERT_TRUE(layer.save(dir.filePath("pages/p1.layer.png")));
  QFile info(dir.filePath("pages/p1.layer.json"));
  ASSERT_TRUE(info.open(QIODevice::WriteOnly));
  info.write(R"({"rect": [0, 0, 720, 539.3]})");
  info.close();

  PictureRig rig;
  rig.pages(1);
  rig.state->dir = QDir(dir.path());
  Pg& p = rig.page(0);
  p.entry->ink = "pages/p1.ink.json";
  p.hasLayer = true;
  rig.view(QPointF(0, 0));
  EXPECT_TRUE(p.layerLoading);
  ASSERT_TRUE(waitUntil([&] { return !p.layerLoading; }));
  ASSERT_FALSE(p.layer.isNull());
  EXPECT_EQ(p.layerRect, QRectF(QPointF(0, 0), QPointF(720, 539.3)));
  EXPECT_EQ(p.maskW, 101);
  EXPECT_EQ(p.maskH, 75);
  ASSERT_TRUE(p.layerMask);
  EXPECT_EQ(p.layerMask->count(true), 1);
  EXPECT_TRUE(p.layerMask->testBit(37 * 101 + 50));
  EXPECT_EQ(p.cutTick.value(), 1);
  rig.pics->loadLayer(rig.state->pages[0]);  // already there
  EXPECT_FALSE(p.layerLoading);

  // A page that left the near range while its layer loaded keeps none.
  rig.view(QPointF(0, -6000));
  EXPECT_TRUE(p.layer.isNull());
  rig.view(QPointF(0, 0));
  rig.view(QPointF(0, -6000));
  ASSERT_TRUE(waitUntil([&] { return !p.layerLoading; }));
  EXPECT_TRUE(p.layer.isNull());
}
