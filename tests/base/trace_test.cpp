/*
 * Exercises the timing trace and the pinch log. Trace gathers lines, frame counts and view changes
 * in static state, stamped by a clock the fixture replaces, and report() turns them into text. The
 * pinch log writes to a file once one is set. Both have a line limit and need a reset between
 * tests.
 */
#include "app/base/trace.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace plumwick;

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Trace::resetForTest();
    // The clock reads the fixture's field, so it must not be called once the fixture is gone.
    Trace::setClockForTest([this] { return now; });
  }
  void TearDown() override { Trace::resetForTest(); }
  // Milliseconds; a test moves time on by assigning to it.
  qint64 now = 125;
};

TEST_F(TraceTest, LinePadsMillisecondsButNeverCuts) {
  // Numbers are padded to six places: 125 gets three spaces, while the seven digits of 1234567
  // push the text along.
  EXPECT_EQ(Trace::line(125, "x"), "   125 ms  x");
  EXPECT_EQ(Trace::line(1234567, "x"), "1234567 ms  x");
}

TEST_F(TraceTest, OnceWritesATextOnceNoteEveryTime) {
  Trace::once("x");
  Trace::once("x");
  Trace::note("y");
  Trace::note("y");
  EXPECT_EQ(Trace::lines(), (QStringList{"   125 ms  x", "   125 ms  y", "   125 ms  y"}));
}

TEST_F(TraceTest, KeepsAtMost120LinesAndAFullTraceMarksNothingSeen) {
  // 119 notes and "last" make 120; the next two calls find the trace full.
  for (int i = 0; i < 119; ++i) Trace::note("n");
  Trace::once("last");
  Trace::note("dropped");
  Trace::once("late");
  EXPECT_EQ(Trace::lines().size(), 120);
  EXPECT_EQ(Trace::lines().back(), "   125 ms  last");
  EXPECT_TRUE(Trace::report({}).endsWith("   125 ms  last"));
}

TEST_F(TraceTest, FrameTimesAreTruncatedBeforeTheSlowTest) {
  // 16.9 is cut to 16 and is not over the limit of 16, while 17.0 is. The raster time 40.2 is kept
  // as 40.
  Trace::frame(16.9, 3);
  Trace::frame(17.0, 40.2);
  const auto s = Trace::frameStats();
  EXPECT_EQ(s.frames, 2);
  EXPECT_EQ(s.slowBuilds, 1);
  EXPECT_EQ(s.slowRasters, 1);
  EXPECT_EQ(s.maxBuildMs, 17);
  EXPECT_EQ(s.maxRasterMs, 40);
}

TEST_F(TraceTest, ReportListsFactsStatisticsAndLines) {
  qputenv("XDG_SESSION_TYPE", "x11");
  qunsetenv("GDK_BACKEND");
  Trace::once("app started");
  Trace::frame(20, 1);
  Trace::viewChanges = 3;
  // Only the running time follows the new clock value, 2.3 s; the line already recorded keeps its
  // stamp of 125.
  now = 2345;
  ReportFacts facts{"Debian 12", 8, QSize(2560, 1440), 1.25};
  const QStringList lines = Trace::report(facts).split('\n');
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines[0], "Plumwick timing details");
  EXPECT_EQ(lines[1], "version 0.4.1, linux Debian 12");
  EXPECT_EQ(lines[2], "cpu cores 8, window 2560x1440 px, scale 1.25");
  EXPECT_TRUE(lines[3].startsWith("session x11, desktop ")) << lines[3].toStdString();
  EXPECT_TRUE(lines[3].contains("gdk backend -,"));
  EXPECT_EQ(lines[4],
            "running for 2.3 s: 1 frames, build over 16 ms: 1 (max 20 ms), raster over 16 ms: 0 (max 1 ms), view "
            "changes: 3");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "   125 ms  app started");

  // Without a window size the scale is left out as well, so the line ends after the question mark.
  facts.windowPixels.reset();
  EXPECT_TRUE(Trace::report(facts).contains("window ?\n"));
  facts = {"x", 1, QSize(10, 10), 1.0};
  EXPECT_TRUE(Trace::report(facts).contains("scale 1.0\n"));
}

TEST(PinchLog, WritesOnlyWithAFileAndAtMost601LinesARun) {
  resetPinchLogForTest();
  // These five calls leave no line and do not use up the limit, otherwise the last line below
  // would be "pan 595".
  for (int i = 0; i < 5; ++i) pinchLog("nowhere");
  QTemporaryDir dir;
  const QString file = dir.filePath("pinch-log.txt");
  QFile old(file);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("earlier run\n");
  old.close();
  setPinchLogFile(file);
  for (int i = 0; i < 700; ++i) pinchLog(QString("pan %1").arg(i));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  // One line from the earlier run, which is appended to, plus "pan 0" to "pan 600".
  ASSERT_EQ(lines.size(), 602);
  EXPECT_EQ(lines[0], "earlier run");
  EXPECT_TRUE(lines[1].endsWith(" pan 0"));
  EXPECT_TRUE(lines.back().endsWith(" pan 600"));
  EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d+ pan 0$)").match(lines[1]).hasMatch());
  resetPinchLogForTest();
}
