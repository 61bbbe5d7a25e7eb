/*
 * Checks the update card from its text and grid arithmetic up to clicks on a live widget. The
 * widget tests give FixedUpdater a fixed notice, let UpdateState::start() fetch it and build the
 * card from state.notice(), so start() must be awaited before the card is made. Clicks travel back
 * through the card and the state to the updater, whose counters show which request arrived. Layout
 * is measured at chosen widths, with a frame of 17 on each side of the content.
 */
#include "app/shell/update_card.h"

#include <gtest/gtest.h>

#include <QTest>

#include "tests/support/test_support.h"

using namespace plumwick;

namespace {

// An updater that offers a fixed notice and records the install request
// instead of ending the process.
struct FixedUpdater : Updater {
  explicit FixedUpdater(std::optional<UpdateNotice> n)
      : Updater("0.4.1", "https://127.0.0.1:1/latest.json", "linux", QByteArray(32, 'k')), offer(std::move(n)) {}
  std::optional<UpdateNotice> offer;
  int installs = 0, newsSeenCalls = 0;
  // The future is already finished when it is returned, so awaiting start() depends on no file or
  // network work.
  QFuture<std::optional<UpdateNotice>> run() override {
    QPromise<std::optional<UpdateNotice>> p;
    p.start();
    p.addResult(offer);
    p.finish();
    return p.future();
  }
  void installNow() override { ++installs; }
  QFuture<void> newsSeen() override {
    ++newsSeenCalls;
    return QtFuture::makeReadyFuture();
  }
};

std::vector<Highlight> highlights(int n) {
  std::vector<Highlight> h;
  for (int i = 0; i < n; ++i)
    h.push_back({"Title " + QString::number(i), "Some words about item " + QString::number(i)});
  return h;
}

// The final true marks an installer that is ready; news() passes false and carries 0.4.1, the
// version FixedUpdater runs as.
UpdateNotice ready(int n = 0) {
  return {{"0.5.0", "https://h/x.exe", QString(64, 'a'), highlights(n)}, true};
}
UpdateNotice news(int n = 0) {
  return {{"0.4.1", "https://h/x.exe", QString(64, 'a'), highlights(n)}, false};
}

TEST(UpdateCard, ContentByKindOfNotice) {
  const UpdateCardContent r = updateCardContent(ready());
  EXPECT_EQ(r.title, "Plumwick 0.5.0 is ready");
  EXPECT_EQ(r.message, "It installs by itself when you close Plumwick. Your notes stay as they are.");
  EXPECT_TRUE(r.restartAction);
  EXPECT_EQ(r.closeLabel, "Hide update until next time");
  EXPECT_TRUE(r.highlights.empty());

  const UpdateCardContent n = updateCardContent(news(6));
  EXPECT_EQ(n.title, "Plumwick is now 0.4.1");
  EXPECT_EQ(n.message, "Here is what is new.");
  EXPECT_FALSE(n.restartAction);
  EXPECT_EQ(n.closeLabel, "Dismiss update news");
  // Six highlights go in and the first four are kept, in order.
  EXPECT_EQ(n.highlights, highlights(4));
}

TEST(UpdateCard, HighlightsGridColumnsAndFlow) {
  const HighlightsGrid six = highlightsGrid(900, highlights(6));
  EXPECT_EQ(six.columns, 3);
  // Two gaps of 16 leave 868 of the 900, so each item is about 289.33 wide.
  EXPECT_DOUBLE_EQ(six.itemWidth, (900 - 32) / 3.0);
  ASSERT_EQ(six.items.size(), 4u);
  EXPECT_DOUBLE_EQ(six.items[1].left(), six.itemWidth + 16);
  EXPECT_DOUBLE_EQ(six.items[2].left(), 2 * (six.itemWidth + 16));
  // The fourth item wraps to the start of a second row, at least 12 below the first.
  EXPECT_DOUBLE_EQ(six.items[3].left(), 0);
  EXPECT_GE(six.items[3].top(), six.items[0].bottom() + 12);
  EXPECT_DOUBLE_EQ(six.height, six.items[3].bottom());

  struct Case {
    double width;
    int count, columns;
  };
  // Three items go from one column straight to three between 639 and 640, and a single item stays
  // in one column even at 1200. For 700 with two columns the item width is (700 - 16) / 2 = 342.
  for (const Case c : {Case{700, 2, 2}, Case{600, 2, 1}, Case{639, 3, 1}, Case{640, 3, 3}, Case{1200, 1, 1}}) {
    const HighlightsGrid g = highlightsGrid(c.width, highlights(c.count));
    EXPECT_EQ(g.columns, c.columns) << c.width << " " << c.count;
    EXPECT_DOUBLE_EQ(g.itemWidth, (c.width - (c.columns - 1) * 16) / c.columns);
  }
  EXPECT_TRUE(highlightsGrid(900, {}).items.empty());
}

TEST(UpdateCard, ReadyCardRestartsAndHides) {
  auto up = std::make_shared<FixedUpdater>(ready());
  UpdateState state(up);
  test::await(state.start());
  UpdateCard card(&state, *state.notice());
  // The home test in update_state_test.cpp finds the card by this name.
  EXPECT_EQ(card.objectName(), "update-card");
  card.resize(900, card.heightForWidth(900));
  card.show();
  EXPECT_FALSE(card.grid());  // no highlights, no grid

  DsButton* restart = card.restartButton();
  ASSERT_TRUE(restart);
  EXPECT_EQ(restart->label(), "Restart now");
  EXPECT_EQ(restart->kind(), DsButtonKind::tonal);
  EXPECT_DOUBLE_EQ(restart->boxRect().height(), 40);
  QTest::mouseClick(restart, Qt::LeftButton, {}, restart->rect().center());
  EXPECT_EQ(up->installs, 1);

  DsIconButton* close = card.closeButton();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->accessibleName(), "Hide update until next time");
  QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
  EXPECT_FALSE(state.notice());
  EXPECT_EQ(up->newsSeenCalls, 0);  // a ready update is only hidden
}

TEST(UpdateCard, NewsCardDismissesForGoodAndShowsTheGrid) {
  auto up = std::make_shared<FixedUpdater>(news(2));
  UpdateState state(up);
  test::await(state.start());
  UpdateCard card(&state, *state.notice());
  // 734 less 17 on each side leaves 700, the width at which two highlights get two columns.
  card.resize(734, card.heightForWidth(734));  // 700 for the content
  card.show();
  EXPECT_FALSE(card.restartButton());
  ASSERT_TRUE(card.grid());
  EXPECT_EQ(card.grid()->columns, 2);
  DsIconButton* close = card.closeButton();
  EXPECT_EQ(close->accessibleName(), "Dismiss update news");
  QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
  EXPECT_FALSE(state.notice());
  EXPECT_EQ(up->newsSeenCalls, 1);
}

TEST(UpdateCard, RestartStandsBesideTheTextOnlyWhenWide) {
  auto up = std::make_shared<FixedUpdater>(ready(3));
  UpdateState state(up);
  test::await(state.start());
  UpdateCard card(&state, *state.notice());
  card.show();
  // These widths straddle the switch: from 760 the button stands beside the text, at 759 it goes
  // below. The 34 added is the frame of 17 on both sides.
  for (const int content : {759, 760}) {
    card.resize(content + 34, card.heightForWidth(content + 34));
    const QRectF restart = card.restartButton()->geometry(), close = card.closeButton()->geometry();
    EXPECT_DOUBLE_EQ(close.right(), content + 17);
    if (content >= 760) {
      EXPECT_DOUBLE_EQ(restart.top(), 17);
      EXPECT_DOUBLE_EQ(restart.right(), close.left() - 8);
      EXPECT_LE(restart.width(), content / 2.0);
    } else {
      EXPECT_DOUBLE_EQ(restart.left(), 17);
      EXPECT_GT(restart.top(), close.bottom());
      EXPECT_NEAR(restart.bottom() + 17, card.heightForWidth(content + 34), 1);
    }
  }
}

}  // namespace
