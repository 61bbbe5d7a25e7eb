#include "app/tools/screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTest>

#include "app/base/file_slots.h"
#include "app/design/dock_button.h"
#include "app/editor/editor_bars.h"
#include "app/editor/editor_screen.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/pages_area.h"
#include "tests/editor/editor_helpers.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

// Swaps the clipboard and save sinks for the test's own, and puts them back.
struct PictureSlots {
  PictureSink copyWas = copyPictureToClipboard(), saveWas = savePictureAsFile();
  QList<QByteArray> copied, offered;
  bool copies = true, saves = true;
  PictureSlots() {
    copyPictureToClipboard() = [this](const QByteArray& png) {
      copied << png;
      return QtFuture::makeReadyFuture(copies);
    };
    savePictureAsFile() = [this](const QByteArray& png) {
      offered << png;
      return QtFuture::makeReadyFuture(saves);
    };
  }
  ~PictureSlots() {
    copyPictureToClipboard() = copyWas;
    savePictureAsFile() = saveWas;
  }
};

// A stroke of one colour: a thick diagonal inside the box.
DocRef markAt(QRectF box, QRgb colour) {
  Stroke s(colour);
  s.points = {box.topLeft(), box.center(), box.bottomRight()};
  s.widths = {6, 6, 6};
  return std::make_shared<const Doc>(QList<Stroke>{s}, QList<TextBox>{});
}

struct GrabRig {
  EditorRig rig{false};
  EditorScreen screen{*rig};
  PictureSlots sinks;
  QStringList said;
  explicit GrabRig(QList<PgRef> pages) {
    rig->pages = std::move(pages);
    screen.resize(1000, 905);
    screen.show();
    QCoreApplication::processEvents();
    screen.refresh();
    grab().done = [this](const QString& t) { said << t; };
  }
  Screenshot& grab() { return screen.screenshot(); }
  PagesArea& area() { return screen.pagesArea(); }
  QWidget& layer() { return *grab().layer(); }
  // Runs frames and timers until the condition holds; the picture's PNG is
  // encoded on the pool, which each step gives a moment.
  bool runUntil(const std::function<bool()>& done, int steps = 2000) {
    for (int i = 0; i < steps && !done(); ++i) {
      rig.clock.drawFrame();
      rig.clock.advance(25'000);
      waitUntil(done, 2);
    }
    return done();
  }
  void press(QPointF at) { QTest::mousePress(&layer(), Qt::LeftButton, {}, at.toPoint()); }
  void moveTo(QPointF at) {
    QMouseEvent e(QEvent::MouseMove, at, layer().mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&layer(), &e);
  }
  void release(QPointF at) { QTest::mouseRelease(&layer(), Qt::LeftButton, {}, at.toPoint()); }
};

// The bounds of the pixels near a colour.
QRect boundsOf(const QImage& image, QRgb colour) {
  QRect found;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour)) + std::abs(qBlue(p) - qBlue(colour)) <
          60)
        found |= QRect(x, y, 1, 1);
    }
  return found;
}

}  // namespace

TEST(Screenshot, TheButtonEscapeAndSmallDragsLeadThroughTheModes) {
  GrabRig r({textPage()});
  DockButton* button = r.screen.bars().button("Screenshot");
  ASSERT_TRUE(button);
  r.rig->textMode = true;
  r.grab().snapToggle();
  EXPECT_TRUE(r.grab().snapOn());
  EXPECT_FALSE(r.rig->textMode);
  EXPECT_TRUE(r.layer().isVisible());
  EXPECT_EQ(r.layer().objectName(), "screenshot-layer");
  EXPECT_EQ(r.layer().cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(r.layer().geometry(), r.area().geometry());
  EXPECT_TRUE(button->on());

  // A drag of less than 12 pixels either way grabs nothing; the mode stays on.
  r.press({300, 300});
  r.moveTo({400, 311});
  ASSERT_TRUE(r.rig->grabRect.value());
  r.release({400, 311});
  EXPECT_FALSE(r.rig->grabRect.value());
  EXPECT_TRUE(r.grab().snapOn());
  EXPECT_TRUE(r.sinks.copied.isEmpty());

  r.area().setFocus();
  QTest::keyClick(&r.area(), Qt::Key_Escape);
  EXPECT_FALSE(r.grab().snapOn());
  EXPECT_FALSE(r.layer().isVisible());
  EXPECT_FALSE(button->on());
  EXPECT_TRUE(r.said.isEmpty());
}

TEST(Screenshot, PointerBeyondTheEdgesScrollsUpToHalfAgainAsFast) {
  GrabRig r({textPage(), textPage(), textPage(), textPage(), textPage(), textPage(), textPage(), textPage()});
  const double H = r.rig->viewport.height();
  struct Case {
    double y;
    double moved;  // pixels a tick; positive moves the view toward the pages above
  };
  const Case cases[] = {{H / 2, 0}, {64, 0}, {H - 64, 0}, {H, -18}, {H + 32, -27}, {H + 200, -27}, {32, 9}, {0, 18}};
  r.grab().snapToggle();
  // Somewhere in the middle, so both ways have room.
  r.rig->offset.ry() = -1200;
  r.rig->viewChanged();
  for (const Case& c : cases) {
    r.press({500, H / 2});
    r.moveTo({500, c.y});
    const double before = r.rig->offset.y();
    r.rig.clock.advance(Screenshot::tickUs);
    EXPECT_NEAR(r.rig->offset.y() - before, c.moved, 1e-9) << c.y;
    r.grab().pointerCancel();
    r.release({500, H / 2});
  }
}

TEST(Screenshot, AGrabOverThreePagesWithEdgeScrollingIsTheirPaintingStacked) {
  const QRgb colours[] = {0xFFE0201C, 0xFF1FA83A, 0xFF2347D8};
  QList<PgRef> pages;
  for (int i = 0; i < 4; ++i) {
    PgRef p = textPage(900);
    if (i < 3) p->history = {markAt(QRectF(200 + 100 * i, 300, 160, 120), colours[i])};
    pages << p;
  }
  GrabRig r(pages);
  const Pg& first = *r.rig->pages[0];
  const Pg& third = *r.rig->pages[2];
  ASSERT_GT(first.height, 800);
  r.grab().snapToggle();
  // From above the first page's mark, down to the bottom edge until the third page is in view.
  const QTransform view = r.rig->view();
  const QPointF from = view.map(QPointF(first.left + 100, first.top + 250));
  r.press(from);
  const double H = r.rig->viewport.height();
  r.moveTo({from.x() + 500, H - 10});
  ASSERT_TRUE(r.runUntil([&] { return r.rig->view().map(QPointF(0, third.top + 500)).y() < H - 100; }))
      << "the edge did not scroll";
  const QPointF to = r.rig->view().map(QPointF(first.left + 600, third.top + 500));
  r.moveTo(to);
  r.release(to);
  ASSERT_TRUE(r.runUntil([&] { return !r.sinks.copied.isEmpty(); })) << "no picture";
  EXPECT_FALSE(r.grab().snapOn()) << "each grab ends the mode";
  EXPECT_EQ(r.said, QStringList({"Copied. Paste it into your chat."}));

  const QImage png = QImage::fromData(r.sinks.copied.front(), "PNG");
  ASSERT_FALSE(png.isNull());
  // The rectangle in page space, and the picture's scale.
  const QRectF R(QPointF(first.left + 100, first.top + 250), QPointF(first.left + 600, third.top + 500));
  const Pg* kept[] = {r.rig->pages[0].get(), r.rig->pages[1].get(), r.rig->pages[2].get()};
  double stackH = 2 * Screenshot::gap;
  for (const Pg* p : kept) stackH += (R & QRectF(p->left, p->top, Pg::width + p->shownExtra, p->height)).height();
  const double s = std::clamp(Screenshot::longSide / std::max(R.width(), stackH), 0.3, 3.0);
  EXPECT_NEAR(png.width(), R.width() * s, 1);
  EXPECT_NEAR(png.height(), stackH * s, 1);

  // Each page's mark where the editor paints it, moved into the stack. The
  // far pages were let go once the grab was over.
  for (int i = 0; i < 3; ++i) r.rig->pages[i]->near = true;
  double y = 0;
  for (int i = 0; i < 3; ++i) {
    Pg& p = *r.rig->pages[i];
    const QRectF clip = R & QRectF(p.left, p.top, Pg::width + p.shownExtra, p.height);
    QImage painted(int(std::ceil(clip.width() * s)), int(std::ceil(clip.height() * s)),
                   QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::white);
    {
      QPainter painter(&painted);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.scale(s, s);
      painter.translate(-clip.topLeft());
      // The pages area's own paint, with the clip as what is on screen.
      painter.setClipRect(clip);
      PageStack& stack = r.area().stack();
      stack.paint(painter, *stack.build(), clip);
    }
    const QRect expected = boundsOf(painted, colours[i]).translated(0, int(std::lround(y * s)));
    const QRect got = boundsOf(png, colours[i]);
    ASSERT_FALSE(expected.isEmpty()) << i;
    EXPECT_NEAR(got.left(), expected.left(), 2) << i;
    EXPECT_NEAR(got.top(), expected.top(), 2) << i;
    EXPECT_NEAR(got.right(), expected.right(), 2) << i;
    EXPECT_NEAR(got.bottom(), expected.bottom(), 2) << i;
    // The gap below each page but the last is white.
    if (i < 2) {
      const int gapY = int((y + clip.height() + Screenshot::gap / 2) * s);
      EXPECT_EQ(png.pixel(png.width() / 2, gapY), 0xFFFFFFFFu) << i;
    }
    y += clip.height() + Screenshot::gap;
  }
  // The third page as it shows on screen: its mark lies where the picture has it.
  const QImage shot = r.area().grab().toImage();
  const QRect onScreen = boundsOf(shot, colours[2]);
  ASSERT_FALSE(onScreen.isEmpty());
  const double dpr = shot.devicePixelRatio();
  const QPointF markTop = r.rig->view().inverted().map(QPointF(onScreen.topLeft()) / dpr);
  const QRect got = boundsOf(png, colours[2]);
  const double stackTop = y - (R & QRectF(third.left, third.top, Pg::width, third.height)).height() - Screenshot::gap;
  EXPECT_NEAR(got.left(), (markTop.x() - R.left()) * s, 2 + s);
  EXPECT_NEAR(got.top(), (stackTop + markTop.y() - third.top) * s, 2 + s);
}

TEST(Screenshot, TheClipboardRefusedOffersTheFileAndNothingOnAPageGivesAMessage) {
  struct Case {
    bool copies, saves;
    QStringList said;
    int offered;
  };
  const Case cases[] = {
      {false, true, {"Saved the picture"}, 1},
      {false, false, {}, 1},
  };
  for (const Case& c : cases) {
    GrabRig r({textPage()});
    r.sinks.copies = c.copies;
    r.sinks.saves = c.saves;
    const Pg& p = *r.rig->pages[0];
    bool finished = false;
    r.grab().snapToggle();
    r.grab().snapTake(QRectF(p.left + 10, p.top + 10, 100, 100)).then([&finished] { finished = true; });
    ASSERT_TRUE(r.runUntil([&] { return finished; }));
    EXPECT_EQ(r.sinks.copied.size(), 1);
    EXPECT_EQ(r.sinks.offered.size(), c.offered);
    EXPECT_EQ(r.said, c.said);
    EXPECT_FALSE(r.grab().snapOn());
  }
  // Left of the page, or only a sliver of 4 units of it.
  GrabRig r({textPage()});
  const Pg& p = *r.rig->pages[0];
  for (const QRectF& rect : {QRectF(p.left - 300, p.top, 200, 200), QRectF(p.left - 100, p.top, 104, 300)}) {
    r.said.clear();
    bool finished = false;
    r.grab().snapToggle();
    r.grab().snapTake(rect).then([&finished] { finished = true; });
    ASSERT_TRUE(r.runUntil([&] { return finished; }));
    EXPECT_EQ(r.said, QStringList({"Drag over a page to copy it"}));
  }
  EXPECT_TRUE(r.sinks.copied.isEmpty());
}

TEST(Screenshot, AHugeRectangleIsCappedInPixels) {
  // Forty pages stacked: 0.3 pixels a unit would still be far more than the cap.
  QList<PgRef> pages;
  for (int i = 0; i < 40; ++i) pages << textPage(30000);
  GrabRig r(pages);
  ASSERT_GT(r.rig->pages.back()->top, 39 * 30000);
  const Pg& last = *r.rig->pages.back();
  std::optional<QByteArray> png;
  bool finished = false;
  r.grab().snapPicture(QRectF(0, 0, 2000, last.top + last.height)).then([&](std::optional<QByteArray> b) {
    png = std::move(b);
    finished = true;
  });
  r.runUntil([&] { return finished; }, 300);
  ASSERT_TRUE(waitUntil([&] { return finished; }, 60000));
  ASSERT_TRUE(png);
  QBuffer bytes(&*png);
  const QSize size = QImageReader(&bytes, "PNG").size();
  EXPECT_LE(qint64(size.width()) * size.height(), Screenshot::mostPixels);
  EXPECT_GT(qint64(size.width()) * size.height(), Screenshot::mostPixels * 9 / 10);
}
