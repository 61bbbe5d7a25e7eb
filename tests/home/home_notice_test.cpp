// The home's frames and the grid's entrance: the notice card puts its
// actions beside the text from 760 of content width and under everything
// below it; the card frame follows `raised` and ends flat when lowered
// again at once; tiles enter one after another, or at once with reduced motion.
#include "app/home/home_notice.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>

#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/home/tiles_c.h"

namespace plumwick {
namespace {

QWidget* action(const QString& label) {
  auto* b = new DsButton(
      label, [] {}, DsButtonKind::primary);
  b->setObjectName(label);
  return b;
}

TEST(HomeNotice, ActionsStandBesideTheTextFromSevenHundredSixtyWide) {
  struct Case {
    int contentWidth;
    bool wide;
  };
  for (const Case c : {Case{759, false}, Case{760, true}}) {
    HomeNoticeConfig cfg;
    cfg.title = "Open PDFs in Plumwick";
    cfg.message = "Choose Plumwick for .pdf files.";
    cfg.actions = {action("Choose"), action("Later")};
    cfg.closeKey = "dismiss";
    cfg.closeLabel = "Dismiss";
    cfg.onClose = [] {};
    HomeNotice notice(cfg);
    const int width = c.contentWidth + 32;
    notice.resize(width, notice.heightForWidth(width));
    notice.show();
    EXPECT_EQ(notice.wide(), c.wide) << c.contentWidth;
    const QRect actions = notice.actionsRow()->geometry();
    const QRect text = notice.findChild<QLabel*>("notice-title")->parentWidget()->geometry();
    if (c.wide) {
      EXPECT_EQ(actions.top(), 16);
      EXPECT_GE(actions.left(), text.right() + 16);
      EXPECT_LE(actions.width(), c.contentWidth / 2);
    } else {
      EXPECT_GT(actions.top(), text.bottom());
      EXPECT_EQ(actions.left(), 16);
    }
    // The close button ends the heading row at its top.
    ASSERT_TRUE(notice.closeButton());
    EXPECT_EQ(notice.closeButton()->objectName(), "dismiss");
    EXPECT_EQ(notice.closeButton()->geometry().top(), 16);
    EXPECT_EQ(notice.closeButton()->geometry().right(), width - 16 - 1);
  }
}

TEST(HomeNotice, BelowComesFirstAndNarrowActionsAfterIt) {
  auto* below = new QLabel("Reading 3 notebooks");
  HomeNoticeConfig cfg;
  cfg.title = "OneNote";
  cfg.message = "Bring your notebooks over.";
  cfg.actions = {action("Start")};
  cfg.below = below;
  HomeNotice notice(cfg);
  notice.resize(400, notice.heightForWidth(400));
  notice.show();
  EXPECT_FALSE(notice.wide());
  EXPECT_GT(below->geometry().top(), notice.findChild<QLabel*>("notice-message")->parentWidget()->geometry().bottom());
  EXPECT_EQ(below->width(), 400 - 32);
  EXPECT_GE(notice.actionsRow()->geometry().top(), below->geometry().bottom() + 8);
  EXPECT_FALSE(notice.closeButton());  // no onClose, no close button

  HomeNoticeConfig plain;
  plain.title = "Saved";
  plain.message = "All notes are saved.";
  HomeNotice bare(plain);
  bare.resize(800, bare.heightForWidth(800));
  bare.show();
  EXPECT_FALSE(bare.actionsRow());
  EXPECT_FALSE(bare.closeButton());
  EXPECT_EQ(bare.height(), bare.findChild<QLabel*>("notice-message")->parentWidget()->geometry().bottom() + 1 + 16);
}

TEST(CardFrame, RaisedAndLoweredAgainAtOnceEndsFlat) {
  for (const bool reduced : {true, false}) {
    Ds::setReducedMotionForTest(reduced);
    CardFrame frame(200, 56, new QWidget);
    EXPECT_EQ(frame.size(), QSize(200, 56));
    frame.setRaised(true);
    frame.setRaised(false);
    EXPECT_FALSE(frame.raised());
    EXPECT_EQ(frame.raiseTarget(), 0.0);
    if (reduced) {
      EXPECT_EQ(frame.raise(), 0.0);
    }
    // Flat: the border is the light one and nothing falls outside the box.
    QImage flat(240, 100, QImage::Format_ARGB32_Premultiplied);
    flat.fill(Qt::transparent);
    QPainter p(&flat);
    CardFrame::paintFrame(p, QRectF(20, 20, 200, 56), 0);
    p.end();
    EXPECT_EQ(qAlpha(flat.pixel(120, 90)), 0);  // no shadow below
    QImage raised(240, 100, QImage::Format_ARGB32_Premultiplied);
    raised.fill(Qt::transparent);
    QPainter q(&raised);
    CardFrame::paintFrame(q, QRectF(20, 20, 200, 56), 1);
    q.end();
    EXPECT_GT(qAlpha(raised.pixel(120, 80)), 0);  // its shadow, 6 down
  }
  Ds::setReducedMotionForTest(std::nullopt);
}

NoteInfo note(const QString& title) {
  NoteInfo n;
  n.entity = "/nowhere/" + title;
  n.title = title;
  n.modified = QDateTime::currentDateTime();
  return n;
}

double opacityOf(QWidget* w) {
  auto* fade = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
  return fade ? fade->opacity() : 1.0;
}

TEST(Stagger, TilesEnterOneAfterAnotherAndARebuildTakesUpWhereTheyStand) {
  EXPECT_EQ(staggerDelayMs(0), 0);
  EXPECT_EQ(staggerDelayMs(3), 90);
  EXPECT_EQ(staggerDelayMs(9), 270);
  EXPECT_EQ(staggerDelayMs(40), 270);  // the ninth and later wait alike
  Ds::setReducedMotionForTest(false);
  std::vector<TileGridC::Item> items;
  for (int i = 0; i < 12; ++i) items.push_back({note(QString::number(i)), 0xFF4F7CF7, {}});
  {
    TileGridC entering(items, 600, {}, qint64(0));
    for (std::size_t i : {0u, 5u, 11u}) EXPECT_EQ(opacityOf(entering.tile(i)), 0.0) << i;
    // Each starts 5 % of its height below its place.
    const TileC* first = entering.tile(0);
    EXPECT_EQ(first->pos().y() + TileC::margin - int(entering.rects()[0].top()),
              int(std::round(first->height() * 0.05)));
  }
  {
    // Built anew 200 ms in: the first tile is well on, the fourth has begun, the tenth waits.
    TileGridC later(items, 600, {}, qint64(200));
    EXPECT_GT(opacityOf(later.tile(0)), 0.8);
    EXPECT_GT(opacityOf(later.tile(3)), 0.3);
    EXPECT_EQ(opacityOf(later.tile(9)), 0.0);
  }
  {
    TileGridC done(items, 600, {}, qint64(270 + 240));
    for (std::size_t i = 0; i < 12; ++i) EXPECT_FALSE(done.tile(i)->graphicsEffect()) << i;
  }
  Ds::setReducedMotionForTest(true);
  TileGridC reduced(items, 600, {}, qint64(0));
  for (std::size_t i = 0; i < 12; ++i) EXPECT_FALSE(reduced.tile(i)->graphicsEffect()) << i;
  Ds::setReducedMotionForTest(std::nullopt);
}

}  // namespace
}  // namespace plumwick
