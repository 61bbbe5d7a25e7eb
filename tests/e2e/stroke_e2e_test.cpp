// Writing on a page in the real program under an X server of its own: a
// stroke drawn with the mouse shows, is saved, survives a restart, and Ctrl+Z
// takes it back for good; a rough circle held still becomes a circle, and the
// lasso moves it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineF>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/model/doc.h"
#include "app/model/manifest.h"
#include "app/model/note_files.h"
#include "tests/e2e/editor_e2e_helpers.h"
#include "tests/e2e/program_helpers.h"
#include "tests/e2e/x_display_helpers.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using test::XDisplay;

namespace {

// Two zigzags on the first page, in window pixels, well clear of the page
// text's first line.
const std::vector<QPoint> strokeA{{290, 370}, {430, 450}, {570, 370}, {710, 450}};
const std::vector<QPoint> strokeB{{290, 540}, {430, 610}, {570, 540}, {710, 610}};

class StrokeE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
    ASSERT_TRUE(home.isValid());
    note = home.filePath("Fractions");
    ASSERT_TRUE(QDir().mkpath(note));
    Manifest::defaults().writeNow(note);
  }

  // Starts the program on the note and waits until its tool row is on screen.
  void open(test::Running& r) {
    QString why;
    const auto found = test::launchOn(r, x, x.programEnv(home.path()), {"--note", note}, test::editorReady(), &why);
    ASSERT_TRUE(found) << why.toStdString();
    frame = *found;
    const bool painted = test::waitUntil(
        [&] {
          barTop = test::designBarTop(x.grab(), frame);
          return barTop.has_value();
        },
        20000);
    if (!painted) keep(x.grab());
    ASSERT_TRUE(painted) << "the design bar was not painted; " << x.lastError().toStdString();
  }

  // Closes the window as the user would.
  void quit(test::Running& r) {
    const QString why = test::quitCleanly(r, 20000);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
  }

  // Clicks a control of the design bar where it paints and waits for its "on" look.
  void turnOn(test::DesignControl control, const char* name) {
    ASSERT_TRUE(barTop);
    const QPoint toggle = test::designControl(frame, *barTop, control);
    ASSERT_FALSE(test::designOn(x.grab(), frame, *barTop, control)) << name << " is on already";
    ASSERT_TRUE(x.click(toggle)) << x.lastError().toStdString();
    ASSERT_TRUE(x.moveTo(screen({1000, 680})));  // off the button, so its look is not the hover's
    ASSERT_TRUE(test::waitUntil([&] { return test::designOn(x.grab(), frame, *barTop, control); }, 10000))
        << name << " did not turn on";
  }
  // So that a mouse press writes.
  void letTheMouseDraw() { turnOn(test::DesignControl::hand, "\"Hand and mouse draw too\""); }

  QPoint screen(QPoint inWindow) const { return frame.topLeft() + inWindow; }

  std::vector<QPoint> onScreen(const std::vector<QPoint>& corners) const {
    std::vector<QPoint> out;
    for (const QPoint& p : corners) out.push_back(screen(p));
    return out;
  }

  // Points along a stroke's middle, its ends left out: the pen's tail may
  // end a stroke a little short of the last sample.
  std::vector<QPoint> checkPoints(const std::vector<QPoint>& corners) const {
    std::vector<QPoint> all = test::alongPolyline(onScreen(corners), 5);
    return {all.begin() + 3, all.end() - 3};
  }

  int inked(const QImage& shot, const std::vector<QPoint>& corners) const {
    return test::inkedCount(shot, checkPoints(corners));
  }
  bool drawn(const QImage& shot, const std::vector<QPoint>& corners) const {
    return inked(shot, corners) >= int(checkPoints(corners).size()) * 9 / 10;
  }
  // Waits until the screen shows `shown` and none of `gone`.
  // The last screenshot is kept beside the build when it does not.
  bool screenShows(const std::vector<std::vector<QPoint>>& shown, const std::vector<std::vector<QPoint>>& gone,
                   int timeoutMs = 10000) {
    QImage shot;
    const bool ok = test::waitUntil(
        [&] {
          shot = x.grab();
          if (shot.isNull()) return false;
          for (const auto& s : shown)
            if (!drawn(shot, s)) return false;
          for (const auto& s : gone)
            if (inked(shot, s) > 0) return false;
          return true;
        },
        timeoutMs);
    if (!ok) keep(shot);
    return ok;
  }

  void keep(const QImage& shot) const { test::keepShot(shot); }

  void draw(const std::vector<QPoint>& corners) {
    ASSERT_EQ(inked(x.grab(), corners), 0) << "ink before the stroke";
    ASSERT_TRUE(x.drag(test::alongPolyline(onScreen(corners), 6))) << x.lastError().toStdString();
    // Away from both strokes, so no pointer shape lies over them.
    ASSERT_TRUE(x.moveTo(screen({1000, 680}))) << x.lastError().toStdString();
  }

  // Draws the first segments of `corners` at speed, then the last slowly;
  // true when the first segments showed while the button was still down.
  bool drawWatchingTheWetInk(const std::vector<QPoint>& corners) {
    const std::vector<QPoint> head(corners.begin(), corners.end() - 1);
    const std::vector<QPoint> tail(corners.end() - 2, corners.end());
    EXPECT_EQ(inked(x.grab(), corners), 0) << "ink before the stroke";
    const auto drag = x.start("xdotool", test::dragArgs(test::alongPolyline(onScreen(head), 6), 8, true, false) +
                                             test::dragArgs(test::alongPolyline(onScreen(tail), 1.5), 20, false, true));
    bool wet = false;
    QImage shot;
    test::waitUntil(
        [&] {
          shot = x.grab();
          // Asked after the shot: a drag still running was pressed while it was taken.
          const bool pressed = drag->state() != QProcess::NotRunning;
          wet = pressed && drawn(shot, head);
          return wet || !pressed;
        },
        30000);
    if (!wet) keep(shot);
    EXPECT_TRUE(drag->waitForFinished(30000));
    EXPECT_EQ(drag->exitCode(), 0) << drag->readAllStandardError().constData();
    EXPECT_TRUE(x.moveTo(screen({1000, 680})));
    return wet;
  }

  QList<Stroke> strokesOnFile() const {
    try {
      return NoteFiles(note, Manifest::readNow(note).pages.at(0), false).loadNow().strokes();
    } catch (const std::exception&) {
      return {};
    }
  }
  bool fileHolds(qsizetype strokes, int timeoutMs = 10000) const {
    return test::waitUntil([&] { return strokesOnFile().size() == strokes; }, timeoutMs);
  }
  QByteArray inkFileBytes() const {
    try {
      QFile f(note + "/" + *Manifest::readNow(note).pages.at(0).ink);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    } catch (const std::exception&) {
      return {};
    }
  }

  XDisplay x;
  QTemporaryDir home;
  QString note;
  QRect frame;
  std::optional<int> barTop;
  mutable int kept = 0;
};

TEST_F(StrokeE2e, AMouseStrokeShowsIsSavedAndIsStillThereAfterARestart) {
  QList<Stroke> saved;
  {
    test::Running r;
    ASSERT_NO_FATAL_FAILURE(open(r));
    ASSERT_NO_FATAL_FAILURE(letTheMouseDraw());
    EXPECT_TRUE(drawWatchingTheWetInk(strokeA)) << "the stroke did not show while it was drawn";
    EXPECT_TRUE(screenShows({strokeA}, {})) << "the stroke is not on screen";
    ASSERT_TRUE(fileHolds(1)) << "the ink file holds " << strokesOnFile().size() << " strokes";
    saved = strokesOnFile();
    // The saved points have the drawn zigzag's shape, 420 by 80 pixels.
    const Stroke& s = saved.at(0);
    EXPECT_GE(s.points.size(), 10);
    QRectF box(s.points.at(0), QSizeF());
    for (const QPointF& p : s.points) box |= QRectF(p, QSizeF(0.001, 0.001));
    ASSERT_GT(box.height(), 0);
    EXPECT_NEAR(box.width() / box.height(), 420.0 / 80, 0.6);
    EXPECT_LT(s.points.first().x(), s.points.last().x());
    ASSERT_NO_FATAL_FAILURE(quit(r));
  }
  test::Running r;
  ASSERT_NO_FATAL_FAILURE(open(r));
  EXPECT_TRUE(screenShows({strokeA}, {})) << "the stroke is not drawn after the restart";
  EXPECT_EQ(strokesOnFile(), saved);
  ASSERT_NO_FATAL_FAILURE(quit(r));
  EXPECT_EQ(strokesOnFile(), saved);
}

TEST_F(StrokeE2e, AColourDotOfTheShelfInksTheNextStroke) {
  constexpr QRgb blue = 0xFF4F7CF7;
  test::Running r;
  ASSERT_NO_FATAL_FAILURE(open(r));
  ASSERT_NO_FATAL_FAILURE(letTheMouseDraw());
  // The shelf's row of dots sits 10 below the bar, 52 high; its blue dot by its colour.
  const QImage shot = x.grab();
  const int row = *barTop + 117 + 10 + 26;
  int left = -1, right = -1;
  for (int px = frame.left(); px < std::min(frame.right(), shot.width() - 1); ++px)
    if (shot.pixel(px, row) == blue) {
      if (left < 0) left = px;
      right = px;
    }
  ASSERT_GE(left, 0) << "no blue dot on the shelf";
  ASSERT_LT(right - left, 24) << "more than one blue thing in the shelf's row";
  ASSERT_TRUE(x.click(QPoint((left + right) / 2, row))) << x.lastError().toStdString();
  ASSERT_NO_FATAL_FAILURE(draw(strokeB));
  ASSERT_TRUE(fileHolds(1)) << "the ink file holds " << strokesOnFile().size() << " strokes";
  EXPECT_EQ(strokesOnFile().at(0).color, std::uint32_t(blue));
  ASSERT_NO_FATAL_FAILURE(quit(r));
}

TEST_F(StrokeE2e, CtrlZTakesTheLastStrokeBackAndThatSurvivesARestart) {
  QList<Stroke> first;
  {
    test::Running r;
    ASSERT_NO_FATAL_FAILURE(open(r));
    ASSERT_NO_FATAL_FAILURE(letTheMouseDraw());
    ASSERT_NO_FATAL_FAILURE(draw(strokeA));
    ASSERT_TRUE(fileHolds(1)) << "the ink file holds " << strokesOnFile().size() << " strokes";
    first = strokesOnFile();
    ASSERT_NO_FATAL_FAILURE(draw(strokeB));
    ASSERT_TRUE(screenShows({strokeA, strokeB}, {})) << "the strokes are not on screen";
    ASSERT_TRUE(fileHolds(2)) << "the ink file holds " << strokesOnFile().size() << " strokes";
    ASSERT_TRUE(x.key("ctrl+z")) << x.lastError().toStdString();
    EXPECT_TRUE(screenShows({strokeA}, {strokeB})) << "Ctrl+Z did not take the second stroke off the screen";
    EXPECT_TRUE(fileHolds(1)) << "the ink file holds " << strokesOnFile().size() << " strokes";
    EXPECT_EQ(strokesOnFile(), first);
    ASSERT_NO_FATAL_FAILURE(quit(r));
  }
  EXPECT_EQ(strokesOnFile(), first);
  test::Running r;
  ASSERT_NO_FATAL_FAILURE(open(r));
  EXPECT_TRUE(screenShows({strokeA}, {strokeB})) << "after the restart the screen is not the first stroke alone";
  EXPECT_EQ(strokesOnFile(), first);
  ASSERT_NO_FATAL_FAILURE(quit(r));
}

}  // namespace

namespace {

// Points on a circle about `centre`, the radius wandering by `wobble` as a hand's would.
std::vector<QPoint> circlePath(QPoint centre, double radius, double wobble, int steps) {
  std::vector<QPoint> out;
  for (int i = 0; i <= steps; ++i) {
    const double a = 2 * std::numbers::pi * i / steps;
    const double r = radius + wobble * std::sin(3 * a);
    out.push_back(centre + QPoint(int(std::lround(r * std::cos(a))), int(std::lround(r * std::sin(a)))));
  }
  return out;
}

// How far the points stray from the circle through the middle of their box.
double offCircle(const QList<QPointF>& points, double* radius = nullptr) {
  QRectF box(points.at(0), QSizeF());
  for (const QPointF& p : points) box |= QRectF(p, QSizeF(1e-9, 1e-9));
  double sum = 0;
  for (const QPointF& p : points) sum += QLineF(p, box.center()).length();
  const double r = sum / double(points.size());
  double most = 0;
  for (const QPointF& p : points) most = std::max(most, std::abs(QLineF(p, box.center()).length() - r));
  if (radius) *radius = r;
  return most;
}

}  // namespace

TEST_F(StrokeE2e, AHeldRoughCircleBecomesACircleThatTheLassoMovesAndUndoTakesBack) {
  test::Running r;
  ASSERT_NO_FATAL_FAILURE(open(r));
  ASSERT_NO_FATAL_FAILURE(letTheMouseDraw());
  const QPoint centre(520, 500);
  const std::vector<QPoint> circle = onScreen(circlePath(centre, 90, 5, 120));
  // Drawn, then held still with the button down while the shape shows, fills its ring and morphs.
  QStringList hold = test::dragArgs(circle, 8, true, false);
  hold << "sleep"
       << "1.2"
       << "mouseup"
       << "1";
  ASSERT_TRUE(x.run("xdotool", hold, 30000).has_value()) << x.lastError().toStdString();
  ASSERT_TRUE(x.moveTo(screen({1000, 680})));
  ASSERT_TRUE(fileHolds(1)) << "the ink file holds " << strokesOnFile().size() << " strokes";
  const Stroke snapped = strokesOnFile().at(0);
  double radius = 0;
  EXPECT_LE(offCircle(snapped.points, &radius), 2.0) << "the stroke was not snapped to a circle";
  EXPECT_GT(radius, 30);
  // One width throughout: the shape's.
  for (double w : snapped.widths) EXPECT_DOUBLE_EQ(w, snapped.widths.at(0));
  ASSERT_TRUE(test::waitUntil([&] { return !inkFileBytes().isEmpty(); }, 10000));
  const QByteArray snappedBytes = inkFileBytes();

  // A loop around it picks it; a drag from its middle moves it 100 px right.
  ASSERT_NO_FATAL_FAILURE(turnOn(test::DesignControl::lasso, "The lasso"));
  ASSERT_TRUE(x.drag(onScreen(circlePath(centre, 140, 0, 48)), 8)) << x.lastError().toStdString();
  std::vector<QPoint> along;
  for (int dx = 0; dx <= 100; dx += 5) along.push_back(screen(centre + QPoint(dx, 0)));
  ASSERT_TRUE(x.drag(along, 12)) << x.lastError().toStdString();
  ASSERT_TRUE(x.moveTo(screen({1000, 680})));
  std::optional<Stroke> moved;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        const QList<Stroke> now = strokesOnFile();
        if (now.size() != 1 || now.at(0) == snapped) return false;
        moved = now.at(0);
        return true;
      },
      10000))
      << "the moved stroke did not reach the file";
  ASSERT_EQ(moved->points.size(), snapped.points.size());
  EXPECT_EQ(moved->id, snapped.id);
  EXPECT_EQ(moved->widths, snapped.widths);
  const QPointF shift = moved->points.at(0) - snapped.points.at(0);
  for (qsizetype i = 0; i < snapped.points.size(); ++i)
    ASSERT_LT(QLineF(moved->points.at(i), snapped.points.at(i) + shift).length(), 1e-6) << i;
  EXPECT_EQ(shift.y(), 0);
  // 100 px in page units: the drawn circle's 90 px radius is `radius` units.
  EXPECT_NEAR(shift.x(), 100 * radius / 90, 4);

  // Undo takes the move back, the file as it was byte for byte; once more takes the circle.
  ASSERT_TRUE(x.key("ctrl+z")) << x.lastError().toStdString();
  EXPECT_TRUE(test::waitUntil([&] { return inkFileBytes() == snappedBytes; }, 10000))
      << "the first Ctrl+Z did not give back the circle where it was drawn";
  EXPECT_EQ(strokesOnFile(), QList<Stroke>{snapped});
  ASSERT_TRUE(x.key("ctrl+z")) << x.lastError().toStdString();
  EXPECT_TRUE(fileHolds(0)) << "the second Ctrl+Z left " << strokesOnFile().size() << " strokes";
  ASSERT_NO_FATAL_FAILURE(quit(r));
}
