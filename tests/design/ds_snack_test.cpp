#include "app/design/ds_snack.h"

#include <gtest/gtest.h>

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
    DsSnackHost::setTimeScaleForTest(0.01);
  }
  ~Screen() { DsSnackHost::setTimeScaleForTest(1); }
};

TEST(DsSnack, NewProblemReplacesTheShownOneAndGetsItsFullTime) {
  test::MotionScope still(true);
  Screen s;
  DsSnack::problem(s.inner, "Could not open the PDF", "Check that the file is a PDF and try again.");
  ASSERT_TRUE(s.host->current());
  EXPECT_EQ(s.host->current()->body().title, "Could not open the PDF");
  EXPECT_EQ(s.host->current()->durationMs(), 10000);
  DsSnack::problem(s.inner, "Could not save", "Try again.");
  // With motion off the first leaves at once; the second is the only one.
  ASSERT_TRUE(
      test::waitUntil([&] { return s.host->current() && s.host->current()->body().title == "Could not save"; }));
  int onScreen = 0;
  for (DsSnackBar* b : s.window.findChildren<DsSnackBar*>()) onScreen += b->isVisible() ? 1 : 0;
  EXPECT_EQ(onScreen, 1);
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(test::waitUntil([&] { return s.host->current() == nullptr; }, 2000));
  EXPECT_GE(t.elapsed(), 95);  // its full (scaled) 10 s
}

TEST(DsSnack, DoneAfterUndoSpendsTheUndoAction) {
  test::MotionScope moving(false);
  Screen s;
  int undone = 0;
  DsSnack::undo(s.inner, "Page deleted", [&] { ++undone; });
  DsSnackBar* offer = s.host->current();
  ASSERT_TRUE(offer && offer->actionButton());
  EXPECT_TRUE(offer->hasCountdownBar());
  EXPECT_TRUE(test::waitUntil([&] { return offer->countdownFraction() < 0.9; }, 1000));
  test::shot(offer, "snack_undo");
  QPointer<DsSnackBar> guard(offer);
  DsSnack::done(s.inner, "Saved a copy");
  EXPECT_TRUE(offer->leaving());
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
  EXPECT_FALSE(bar->hasCountdownBar());
  EXPECT_EQ(bar->durationMs(), 8000);
  bar->actionButton()->activate();
  bar->actionButton()->activate();
  EXPECT_EQ(undone, 1);
  EXPECT_TRUE(test::waitUntil([&] { return s.host->current() == nullptr; }, 1000));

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
  EXPECT_EQ(bar->geometry().bottom() + 1, 500 - 16);

  const QString longDetails =
      "first line of the error\nsecond line of the error that goes on and on and on "
      "and on and on\nthird line\nfourth line and more words to wrap around the bar";
  DsSnack::problem(s.inner, "Could not pack the note", "Try again.", longDetails);
  ASSERT_TRUE(test::waitUntil([&] { return s.host->current() && s.host->current()->body().details; }));
  const QStringList lines = s.host->current()->shownLines(300);
  ASSERT_EQ(lines.size(), 4);  // title, message, two lines of details
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
  test::shot(s.host->current(), "snack_problem_details");
}

TEST(DsSnack, NoHostShowsNothing) {
  QWidget lonely;
  EXPECT_NO_THROW(DsSnack::done(&lonely, "Saved a copy"));
  EXPECT_TRUE(lonely.findChildren<DsSnackBar*>().isEmpty());
}

}  // namespace
}  // namespace plumwick
