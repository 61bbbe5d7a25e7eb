// The home's short labels and grid numbers: relative times, counted nouns,
// the short date by calendar dates (a 23-hour day included), the saved
// line, and the widths, gaps and columns of the content and the tile grid.
#include "app/home/home_labels.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include "app/home/tile_grid.h"

namespace plumwick {
namespace {

TEST(TimeAgo, CountsWholeMinutesHoursAndDaysThenGivesTheDate) {
  const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
  struct Case {
    qint64 secondsBefore;
    const char* label;
  };
  // Rows sit on both sides of each step, and fractions are cut, not rounded: 23 h 59 min is still
  // "23 h ago". Days here are elapsed spans of 24 hours, unlike the calendar dates of shortDate.
  // At seven days the date takes over, 10 March less 7 being 3 March.
  const Case cases[] = {
      {-30, "just now"},  // the future
      {59, "just now"},
      {60, "1 min ago"},
      {59 * 60 + 59, "59 min ago"},
      {3600, "1 h ago"},
      {23 * 3600 + 59 * 60, "23 h ago"},
      {24 * 3600, "yesterday"},
      {47 * 3600 + 59 * 60, "yesterday"},
      {48 * 3600, "2 days ago"},
      {6 * 86400 + 23 * 3600, "6 days ago"},
      {7 * 86400, "3 Mar"},
  };
  for (const Case& c : cases) EXPECT_EQ(timeAgo(now.addSecs(-c.secondsBefore), now), c.label) << c.secondsBefore;
  // The year appears once it differs from the year of now.
  EXPECT_EQ(timeAgo(QDateTime(QDate(2024, 3, 3), QTime(9, 0)), now), "3 Mar 2024");
}

TEST(Count, AddsAnSExceptForOne) {
  EXPECT_EQ(count(0, "note"), "0 notes");
  EXPECT_EQ(count(1, "note"), "1 note");
  EXPECT_EQ(count(2, "page"), "2 pages");
}

// Freezes homeClock, which is shared by the whole program. TearDown runs even when an ASSERT ends
// a test early, so the real clock is back for the next one.
class ShortDate : public ::testing::Test {
 protected:
  void at(const QDateTime& now) {
    homeClock = [now] { return now; };
  }
  void TearDown() override {
    homeClock = [] { return QDateTime::currentDateTime(); };
  }
  const QTimeZone berlin{"Europe/Berlin"};
  QDateTime inBerlin(int y, int m, int d, int h, int min) const {
    return QDateTime(QDate(y, m, d), QTime(h, min), berlin);
  }
};

TEST_F(ShortDate, ComparesCalendarDatesNotElapsedTime) {
  // A machine without time zone data gives an invalid zone, and the rows below would mean nothing.
  ASSERT_TRUE(berlin.isValid());
  struct Case {
    QDateTime now, time;
    const char* label;
  };
  // The first row is 20 minutes apart yet "Yesterday", the second 23 h 40 min apart yet "Today".
  // On the 25-hour day, 0:00 to 23:59 spans 24 h 59 min and must still be "Today".
  const Case cases[] = {
      {inBerlin(2026, 6, 10, 0, 10), inBerlin(2026, 6, 9, 23, 50), "Yesterday"},
      {inBerlin(2026, 6, 10, 23, 50), inBerlin(2026, 6, 10, 0, 10), "Today"},
      // 29 March 2026 has 23 hours there: from its midnight to the next is less than a day.
      {inBerlin(2026, 3, 30, 10, 0), inBerlin(2026, 3, 29, 12, 0), "Yesterday"},
      {inBerlin(2026, 3, 30, 10, 0), inBerlin(2026, 3, 28, 12, 0), "28 Mar"},
      // 25 October 2026 has 25 hours.
      {inBerlin(2026, 10, 26, 0, 30), inBerlin(2026, 10, 25, 0, 10), "Yesterday"},
      {inBerlin(2026, 10, 25, 23, 59), inBerlin(2026, 10, 25, 0, 0), "Today"},
      {inBerlin(2026, 6, 10, 9, 0), inBerlin(2026, 3, 3, 9, 0), "3 Mar"},
      {inBerlin(2026, 1, 2, 9, 0), inBerlin(2025, 12, 28, 9, 0), "28 Dec 2025"},
      {inBerlin(2026, 6, 10, 9, 0), inBerlin(2026, 6, 12, 9, 0), "12 Jun"},  // after today
  };
  for (const Case& c : cases) {
    // shortDate takes no current time, so the clock has to be set before each call.
    at(c.now);
    EXPECT_EQ(shortDate(c.time), c.label) << c.now.toString().toStdString() << " / " << c.time.toString().toStdString();
  }
}

TEST_F(ShortDate, TheSavedLineSaysWhenAndWhere) {
  const QDateTime now = QDateTime::currentDateTime();
  // Holding the clock still keeps a midnight that passes during the test from changing the labels.
  at(now);
  const QDateTime morning(now.date(), QTime(0, 5));
  EXPECT_EQ(savedLine(morning, "/home/pupil/Plumwick").second, "Saved at 00:05");
  EXPECT_EQ(savedLine(morning, "/home/pupil/Plumwick").first, char32_t(0xE184));
  const auto cloud = savedLine(now.addDays(-1), "/home/pupil/OneDrive/Plumwick");
  EXPECT_EQ(cloud.second, "Saved on Yesterday in OneDrive");
  EXPECT_EQ(cloud.first, char32_t(0xE1B0));
}

TEST(ContentMetrics, GapsAndColumnsFollowTheWidth) {
  struct Case {
    double width, gap;
    int columns;
  };
  const Case cases[] = {{599, 12, 2}, {600, 16, 2}, {1120, 16, 4}, {1500, 16, 4}, {300, 12, 2}, {299, 12, 1}};
  for (const Case& c : cases) {
    const ContentMetrics m = contentMetrics(c.width);
    EXPECT_EQ(m.gap, c.gap) << c.width;
    EXPECT_EQ(m.columns, c.columns) << c.width;
    // For 1500 the content is capped at 1120, so four cards share 1120 - 3 * 16 = 1072 and each is
    // 268 wide.
    EXPECT_DOUBLE_EQ(m.cardWidth, (m.width - (c.columns - 1) * c.gap) / c.columns);
  }
  EXPECT_EQ(contentMetrics(1500).width, 1120);
}

TEST(GridC, ColumnsWidthsAndSpacingAtTheBreakpoints) {
  struct Case {
    double x;
    int columns;
    double width, spacing, rowGap;
  };
  // Columns and spacing fill the width exactly. Below 384 the tiles stretch: 2 * 183.5 + 16 = 383.
  // From 384 they stay 168 wide and the spacing takes the rest: 5 * 168 + 4 * 70 = 1120.
  const Case cases[] = {
      {240, 2, 112, 16, 24}, {300, 2, 142, 16, 24}, {383, 2, 183.5, 16, 24},
      {384, 2, 168, 48, 32}, {600, 3, 168, 48, 32}, {1120, 5, 168, 70, 32},
  };
  for (const Case& c : cases) {
    const GridC g = gridC(c.x);
    EXPECT_EQ(g.columns, c.columns) << c.x;
    EXPECT_DOUBLE_EQ(g.tileWidth, c.width) << c.x;
    EXPECT_DOUBLE_EQ(g.spacing, c.spacing) << c.x;
    EXPECT_EQ(g.rowGap, c.rowGap) << c.x;
  }
  EXPECT_NEAR(112 * previewRatio, 144.48, 1e-9);
}

TEST(GridC, RowsWrapAndTheirTilesStandOnOneBottomEdge) {
  // At 600 there are three columns, so the fourth tile wraps to a second row.
  const GridC g = gridC(600);
  const double folder = folderTileHeight(g.tileWidth), note = noteTileHeight(g.tileWidth);
  double total = 0;
  const auto rects = placeTiles(g, {folder, note, note, note}, &total);
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_DOUBLE_EQ(rects[0].bottom(), rects[1].bottom());
  // The folder tile is the shorter one, so it is pushed down by the difference to share the notes'
  // bottom edge.
  EXPECT_DOUBLE_EQ(rects[0].top(), note - folder);
  EXPECT_DOUBLE_EQ(rects[1].left(), 168 + 48);
  EXPECT_DOUBLE_EQ(rects[2].right(), 600);
  EXPECT_DOUBLE_EQ(rects[3].left(), 0);
  EXPECT_DOUBLE_EQ(rects[3].top(), note + 32);
  // The row gap counts between rows only; none follows the last row.
  EXPECT_DOUBLE_EQ(total, 2 * note + 32);
}

}  // namespace
}  // namespace plumwick
