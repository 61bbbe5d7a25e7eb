/*
 * Checks how short messages take turns at the foot of a window. A call on DsSnack names a widget
 * inside the window, the window's DsSnackHost shows one bar for it, and messages that arrive
 * meanwhile replace that bar or wait. Tests follow this through the host's current bar, its
 * waiting count and its barShown signal, and use waitUntil because a swap need not be finished
 * when the call returns. Motion is off where only the outcome matters, and on where a fading bar
 * or the countdown is itself under test. The time scale is shared by all hosts, so Screen sets it
 * and puts it back.
 */
#include "app/design/ds_snack.h"

#include <gtest/gtest.h>

#include <QGraphicsEffect>
#include <QTest>

#include "app/design/ds_pressable.h"
#include "design_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

// A window with a snack host and a screen inside it; durations run 100× fast.
struct Screen {
  QWidget window;
  QWidget* inner;
  DsSnackHost* host;
  Screen() {
    window.resize(700, 500);
    inner = new QWidget(&window);
    inner->setGeometry(0, 0, 700, 500);
    host = DsSnackHost::install(&window);
    window.show();
    // At 0.01 a bar of 10000 ms stays 100 ms, one of 8000 ms stays 80 ms and one of 4000 ms stays
    // 40 ms.
    DsSnackHost::setTimeScaleForTest(0.01);
  }
  // The scale is static and outlives this window, so without the reset later tests would run with
  // shortened times.
  ~Screen() { DsSnackHost::setTimeScaleForTest(1); }
};

TEST(DsSnack, NewProblemReplacesTheShownOneAndGetsItsFullTime) {
  test::MotionScope still(true);
  Screen s;
  DsSnack::problem(s.inner, "Could not open the PDF", "Check that the file is a PDF and try again.");
  ASSERT_TRUE(s.host->current());
  EXPECT_EQ(s.host->current()->body().title, "Could not open the PDF");
  // durationMs gives the unscaled time, so it reads 10000 even though the bar is gone after about
  // 100 ms.
  EXPECT_EQ(s.host->current()->durationMs(), 10000);
  DsSnack::problem(s.inner, "Could not save", "Try again.");
  // With motion off the first leaves at once; the second is the only one.
  ASSERT_TRUE(
      test::waitUntil([&] { return s.host->current() && s.host->current()->body().title == "Could not save"; }));
  int onScreen = 0;
  // Counts visible bars and not just bars, since findChildren also returns hidden ones.
  for (DsSnackBar* b : s.window.findChildren<DsSnackBar*>()) onScreen += b->isVisible() ? 1 : 0;
  EXPECT_EQ(onScreen, 1);
  // Started only once the second bar is up. Had that bar merely used up the rest of the first
  // one's time, it would close too early for the check below; 95 instead of 100 allows for the
  // moment between its showing and this start.
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(test::waitUntil([&] { return s.host->current() == nullptr; }, 2000));
  EXPECT_GE(t.elapsed(), 95);  // its full (scaled) 10 s
}

TEST(DsSnack, DoneAfterUndoSpendsTheUndoAction) {
  // With motion on, the replaced bar takes time to fade, which leaves a window in which its button
  // can still be pressed.
  test::MotionScope moving(false);
  Screen s;
  int undone = 0;
  DsSnack::undo(s.inner, "Page deleted", [&] { ++undone; });
  DsSnackBar* offer = s.host->current();
  ASSERT_TRUE(offer && offer->actionButton());
  EXPECT_TRUE(offer->hasCountdownBar());
  // Lets the countdown visibly run first, so the offer is replaced in the middle of its time.
  EXPECT_TRUE(test::waitUntil([&] { return offer->countdownFraction() < 0.9; }, 1000));
  test::shot(offer, "snack_undo");
  // A QPointer turns null when its object is deleted, so it can be tested later without touching a
  // dead bar.
  QPointer<DsSnackBar> guard(offer);
  DsSnack::done(s.inner, "Saved a copy");
  EXPECT_TRUE(offer->leaving());
  // Both ways in are tried on the leaving bar, the direct call and a real click, and neither may
  // run the undo.
  offer->actionButton()->activate();
  QTest::mouseClick(offer->actionButton(), Qt::LeftButton, {}, offer->actionButton()->rect().center());
  EXPECT_EQ(undone, 0);
  ASSERT_TRUE(test::waitUntil([&] { return s.host->current() && s.host->current()->body().title == "Saved a copy"; }));
  EXPECT_FALSE(guard);
  EXPECT_EQ(s.host->current()->durationMs(), 4000);
}

TEST(DsSnack, UndoPressCallsOnceAndClosesWithoutCountdownWhenStill) {
  test::MotionScope still(true);
  Screen s;
  int undone = 0;
  DsSnack::undo(s.inner, "Stroke erased", [&] { ++undone; });
  DsSnackBar* bar = s.host->current();
  ASSERT_TRUE(bar);
  // With motion off the bar has no countdown to draw, but it keeps its time limit of 8000 ms.
  EXPECT_FALSE(bar->hasCountdownBar());
  EXPECT_EQ(bar->durationMs(), 8000);
  bar->actionButton()->activate();
  // The second call comes before the event loop runs again, so the action has to be spent by the
  // first call itself and not by the bar closing.
  bar->actionButton()->activate();
  EXPECT_EQ(undone, 1);
  EXPECT_TRUE(test::waitUntil([&] { return s.host->current() == nullptr; }, 1000));

  // This offer is left alone: it must expire after 8000 × 0.01 = 80 ms without calling the action,
  // so the count stays at 1 from the first half.
  DsSnack::undo(s.inner, "Stroke erased", [&] { ++undone; });
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(test::waitUntil([&] { return s.host->current() == nullptr; }, 2000));  // still closes after 8 s
  EXPECT_GE(t.elapsed(), 75);
  EXPECT_EQ(undone, 1);
}

TEST(DsSnack, LinesOfAProblem) {
  test::MotionScope still(true);
  Screen s;
  DsSnack::problem(s.inner, "Could not open the PDF", "Check that the file is a PDF and try again.");
  DsSnackBar* bar = s.host->current();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->shownLines(300).size(), 2);
  EXPECT_EQ(bar->width(), 420);
  // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge: 500 -
  // 16 = 484.
  EXPECT_EQ(bar->geometry().bottom() + 1, 500 - 16);

  const QString longDetails =
      "first line of the error\nsecond line of the error that goes on and on and on "
      "and on and on\nthird line\nfourth line and more words to wrap around the bar";
  DsSnack::problem(s.inner, "Could not pack the note", "Try again.", longDetails);
  // Waits for details because the first problem was given none, so the old bar cannot pass for the
  // new one.
  ASSERT_TRUE(test::waitUntil([&] { return s.host->current() && s.host->current()->body().details; }));
  const QStringList lines = s.host->current()->shownLines(300);
  ASSERT_EQ(lines.size(), 4);  // title, message, two lines of details
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
  test::shot(s.host->current(), "snack_problem_details");
}

TEST(DsSnack, DetailsOfManyLinesShowTwoAndCutTheSecond) {
  test::MotionScope still(true);
  Screen s;
  const QChar ellipsis(0x2026);
  struct Case {
    const char* details;
    int detailLines;
    bool cut;
  };
  // Two lines of details fit. A third or fourth line leaves the second one cut, while a newline at
  // the very end starts no further line and so cuts nothing.
  const Case cases[] = {
      {"first line\nsecond line\nthird line", 2, true},
      {"first line\nsecond line\nthird line\nfourth line", 2, true},
      {"first line\nsecond line", 2, false},
      {"first line\nsecond line\n", 2, false},
      {"first line", 1, false},
  };
  for (const Case& c : cases) {
    DsSnack::problem(s.inner, "Could not pack the note", "Try again.", QString(c.details));
    // Title and message are the same in each case, so only the details tell whether this case's
    // bar has replaced the previous one.
    ASSERT_TRUE(test::waitUntil([&] {
      return s.host->current() && s.host->current()->body().details == QString(c.details);
    })) << c.details;
    DsSnackBar* bar = s.host->current();
    const QStringList lines = bar->shownLines(300);
    // Title and message take the first two lines: "first line" alone gives 2 + 1 = 3, and index 2
    // is where the details begin.
    ASSERT_EQ(lines.size(), 2 + c.detailLines) << c.details;
    EXPECT_EQ(lines.value(2), "first line") << c.details;
    if (c.detailLines == 2) {
      EXPECT_TRUE(lines.last().startsWith("second line")) << c.details;
      EXPECT_EQ(lines.last().endsWith(ellipsis), c.cut) << c.details;
      EXPECT_FALSE(lines.last().contains("third")) << c.details;
    }
  }
  // A wrapped paragraph with more after it is cut where the bar ends.
  const QString longFirst = "words that wrap " + QString("and go on ").repeated(12) + "\nmore";
  DsSnack::problem(s.inner, "Could not pack the note", "Try again.", longFirst);
  ASSERT_TRUE(test::waitUntil([&] { return s.host->current() && s.host->current()->body().details == longFirst; }));
  const QStringList lines = s.host->current()->shownLines(300);
  // The first paragraph is 136 characters long and fills both detail lines by wrapping, so "more"
  // gets no line of its own.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines.last().endsWith(ellipsis));
  EXPECT_FALSE(lines.last().contains("more"));
  test::shot(s.host->current(), "snack_details_cut");
}

TEST(DsSnack, CountdownBarSpansTheBodyRowNotTheAction) {
  // Motion has to be on, as a still bar has no countdown to measure.
  test::MotionScope moving(false);
  Screen s;
  DsSnackHost::setTimeScaleForTest(1);  // a full 8 s countdown: the bar is all but full when measured
  DsSnack::undo(s.inner, "Page deleted", [] {});
  DsSnackBar* bar = s.host->current();
  ASSERT_TRUE(bar && bar->hasCountdownBar() && bar->actionButton());
  bar->graphicsEffect()->setEnabled(false);  // the bar fades in; measure it as it ends up
  const QImage img = bar->grab().toImage();
  // Read after the picture was taken: the fraction only falls, so a value above 0.9 now means it
  // was above 0.9 in the picture too.
  ASSERT_GT(bar->countdownFraction(), 0.9);
  // The countdown bar is white at 0.35 over the bar's ink: a mid grey.
  const QRect line =
      test::matchBounds(img, test::near(QColor(105, 107, 111), 20), QRect(0, bar->height() - 20, bar->width(), 8));
  // The search took in 8 rows, starting 20 pixels above the bar's lower edge; an empty result
  // means the grey was not found there.
  ASSERT_FALSE(line.isEmpty());
  EXPECT_LE(line.height(), 3);
  EXPECT_NEAR(line.left(), 16, 1);
  const int actionLeft = bar->actionButton()->geometry().left();
  EXPECT_LT(line.right(), actionLeft);  // not under the action
  // Together with the line above this pins the right end: with an action at x = 340 it must lie
  // from 317 to 339.
  EXPECT_GT(line.right(), actionLeft - 24);
  test::shot(bar, "snack_countdown");
}

TEST(DsSnack, BurstShowsTheNewestNextAndKeepsActions) {
  test::MotionScope moving(false);  // a leaving bar takes its fade, so messages pile up behind it
  struct Case {
    const char* name;
    bool secondIsUndo;
    QStringList expect;
  };
  // "Saved" is on screen when the other two arrive. "Exported" is the newest and comes next in
  // both cases; "Copied" is dropped as a plain confirmation but still shown, last, when it carries
  // an undo.
  const Case cases[] = {
      {"stale confirmations are dropped", false, {"Saved", "Exported"}},
      {"an offer to undo follows the newest", true, {"Saved", "Exported", "Copied"}},
  };
  for (const Case& c : cases) {
    Screen s;
    QStringList shown;
    int undone = 0;
    // Connected before the first message, so the list also holds the bar that shows at once.
    QObject::connect(s.host, &DsSnackHost::barShown, [&](DsSnackBar* b) { shown << b->body().title; });
    DsSnack::done(s.inner, "Saved");
    if (c.secondIsUndo)
      DsSnack::undo(s.inner, "Copied", [&] { ++undone; });
    else
      DsSnack::done(s.inner, "Copied");
    DsSnack::done(s.inner, "Exported");
    ASSERT_TRUE(test::waitUntil([&] { return shown.size() >= 2; }, 3000)) << c.name;
    EXPECT_EQ(shown.value(1), "Exported") << c.name;  // straight after the leaving bar
    if (c.secondIsUndo) {
      ASSERT_TRUE(test::waitUntil([&] { return shown.size() >= 3; }, 3000)) << c.name;
      DsSnackBar* offer = s.host->current();
      ASSERT_TRUE(offer && offer->actionButton()) << c.name;
      // The offer had to wait its turn, and its action must still work when it finally shows.
      offer->actionButton()->activate();
      EXPECT_EQ(undone, 1) << c.name;
    }
    // Waits until nothing is shown or waiting, so a bar that should have been dropped would be in
    // the list before it is compared.
    ASSERT_TRUE(test::waitUntil([&] { return !s.host->current() && s.host->waiting() == 0; }, 3000)) << c.name;
    EXPECT_EQ(shown, c.expect) << c.name;
  }
}

TEST(DsSnack, NoHostShowsNothing) {
  QWidget lonely;
  // No host was installed on this window, so the message is dropped quietly and no bar is created
  // under it.
  EXPECT_NO_THROW(DsSnack::done(&lonely, "Saved a copy"));
  EXPECT_TRUE(lonely.findChildren<DsSnackBar*>().isEmpty());
}

}  // namespace
}  // namespace plumwick
