/*
 * Checks the start-up and exit logic of the shell together with small design helpers, mostly by
 * calling free functions and comparing their return values. The exit tests go further: they
 * install a hook that returns a future, ask a PlumwickApp to exit and watch when its callback is
 * run. Hook, wait limit and motion override are state shared by the whole process, so the tests
 * that change them must put them back, or later tests would run with the leftovers.
 */
#include "app/shell/app_main.h"

#include <gtest/gtest.h>

#include <QPromise>
#include <QSignalSpy>
#include <QWidget>

#include "app/base/app_module.h"
#include "app/design/ds.h"
#include "app/design/error_screen.h"
#include "app/design/palette.h"
#include "app/shell/plumwick_app.h"
#include "app/shell/update_state.h"
#include "tests/support/test_support.h"

using namespace plumwick;

TEST(StartupPdf, FirstArgumentEndingInPdfWhateverItsCase) {
  struct Case {
    std::vector<QString> args;
    std::optional<QString> pdf;
  };
  // The first match wins and the ending is compared without regard to case: "--foo" is skipped and
  // REPORT.PDF is taken before D:\b.pdf. A bare ".pdf" counts, while "a.pdf.txt" merely contains
  // the ending and does not.
  const Case cases[] = {
      {{"--foo", "C:\\Work\\REPORT.PDF", "D:\\b.pdf"}, QString("C:\\Work\\REPORT.PDF")},
      {{".pdf"}, QString(".pdf")},
      {{"notes.txt", "a.pdf.txt"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(firstPdfArgument(c.args), c.pdf);
}

TEST(OpenChannel, OnlyOpenWithATextReachesTheStreamAndEveryCallIsAnswered) {
  // The spy has to be connected before the calls, because it records just what is emitted from
  // then on.
  QSignalSpy spy(&externalOpens(), &ExternalOpens::opened);
  struct Case {
    MethodCall call;
    bool reaches;
  };
  const Case cases[] = {{{"open", "/home/p/a.pdf"}, true}, {{"open", 42}, false}, {{"close", "/x.pdf"}, false}};
  for (const auto& c : cases) {
    // Starts empty for each call, so the assertion below fails if a call returns without having
    // been answered.
    std::optional<MethodReply> reply;
    handleOpenCall(c.call, MethodResult([&](const QByteArray& b) { reply = decodeReply(b); }));
    ASSERT_TRUE(reply);
    // An ignored call gets the same null success as an accepted one; the sender cannot tell them
    // apart by the reply.
    EXPECT_EQ(reply->kind, MethodReply::Kind::Success);
    EXPECT_TRUE(reply->value.isNull());
  }
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].toString(), "/home/p/a.pdf");
}

TEST(Lab, HasTwoFlagsOnAndRefusesOthers) {
  EXPECT_TRUE(lab().designC());
  EXPECT_TRUE(lab().sheet());
  EXPECT_THROW(lab()["other"], std::out_of_range);
}

TEST(IfEmpty, FallsBackOnlyForAnEmptyList) {
  EXPECT_EQ(ifEmpty<int>({}, {1, 2}), (std::vector<int>{1, 2}));
  EXPECT_EQ(ifEmpty<int>({3}, {1, 2}), (std::vector<int>{3}));
}

TEST(ErrorScreen, TextKeepsFirstFourSourceLines) {
  // Frame #1 names no source position and is passed over without using up one of the four places.
  // Frames #0, #2, #3 and #4 fill them, so #5 and #6 are cut off.
  const QString trace =
      "#0 plumwick::a() at app/editor/ink_page.cpp:10\n"
      "#1 libc start\n"
      "#2 plumwick::b() at app/home/launcher.cpp:20\n"
      "#3 plumwick::c() at host/main.cpp:3\n"
      "#4 plumwick::d() at common/method_channel.cpp:9\n"
      "#5 plumwick::e() at app/pdf/x.cpp:1\n"
      "#6 plumwick::f() at app/pdf/y.cpp:2";
  EXPECT_EQ(errorScreenText("boom", trace),
            "Something went wrong on this screen.\n\nboom\n\n#0 plumwick::a() at app/editor/ink_page.cpp:10\n"
            "#2 plumwick::b() at app/home/launcher.cpp:20\n#3 plumwick::c() at host/main.cpp:3\n"
            "#4 plumwick::d() at common/method_channel.cpp:9");
  EXPECT_EQ(errorScreenText("boom"), "Something went wrong on this screen.\n\nboom");
}

TEST(ErrorScreen, FailingBuildShowsTheErrorViewAndRebuildRecovers) {
  bool fail = true;
  QWidget parent;
  // The builder captures the flag by reference, so the rebuild below runs the same builder with
  // the new value and succeeds.
  GuardedScreen screen(
      [&](QWidget* p) -> QWidget* {
        if (fail) throw std::runtime_error("no home");
        return new QWidget(p);
      },
      &parent);
  ASSERT_TRUE(screen.errorView());
  EXPECT_EQ(screen.errorView()->text(), "Something went wrong on this screen.\n\nno home");
  fail = false;
  screen.rebuild();
  EXPECT_FALSE(screen.errorView());
  EXPECT_TRUE(screen.content());
}

// Shortens the wait for the exit hook to 300 ms, so that giving up on a hook can be tested
// quickly.
class ExitHandler : public ::testing::Test {
 protected:
  void SetUp() override { PlumwickApp::exitWaitMs = 300; }
  void TearDown() override {
    // The hooks capture locals of the test body by reference. Those are gone by now, so a hook
    // left installed would leave dangling references for the next exit request.
    exitHook().reset();
    PlumwickApp::exitWaitMs = PlumwickApp::exitHookWaitMs;
  }
  std::shared_ptr<Updater> off = std::make_shared<Updater>(Updater::defaultUpdater(""));
};

TEST_F(ExitHandler, WaitsForTheHookThenAllows) {
  QPromise<void> hook;
  exitHook() = [&] { return hook.future(); };
  PlumwickApp app(QString("/n"), QString("/s"), off);
  bool allowed = false;
  app.requestExit([&] { allowed = true; });
  // Gives a callback that was queued too early the chance to run, so that the check after it means
  // something.
  QCoreApplication::processEvents();
  EXPECT_FALSE(allowed);
  hook.start();
  hook.finish();
  // 250 ms is less than the 300 ms limit, so the permission has to come from the finished hook and
  // not from the wait running out.
  EXPECT_TRUE(test::waitUntil([&] { return allowed; }, 250));
}

TEST_F(ExitHandler, HookThatNeverEndsIsGivenUpAfterTheWait) {
  QPromise<void> never;
  exitHook() = [&] { return never.future(); };
  PlumwickApp app(QString("/n"), QString("/s"), off);
  bool allowed = false;
  app.requestExit([&] { allowed = true; });
  // Half of the 300 ms limit: the exit must still be held back here, and be released within the
  // longer wait that follows.
  EXPECT_FALSE(test::waitUntil([&] { return allowed; }, 150));
  EXPECT_TRUE(test::waitUntil([&] { return allowed; }, 1000));
  // Ends the future while the app still exists. The promise outlives the app, and its destructor
  // would otherwise cancel a future that was never finished.
  never.start();
  never.finish();
}

TEST_F(ExitHandler, HookThatThrowsAtOnceGoesStraightOn) {
  exitHook() = []() -> QFuture<void> { throw std::runtime_error("gone"); };
  PlumwickApp app(QString("/n"), QString("/s"), off);
  bool allowed = false;
  app.requestExit([&] { allowed = true; });
  // No events are processed in between, so the callback must have run inside requestExit itself.
  EXPECT_TRUE(allowed);
}

TEST(RootScreen, UpdateCheckIsScheduledOnlyWhenUpdatesAreOn) {
  PlumwickApp off(QString("/n"), QString("/s"), std::make_shared<Updater>(Updater::defaultUpdater("")));
  EXPECT_FALSE(off.updateCheckScheduled());
  // Given no updater, the app supplies one of its own, which reports itself as supported.
  PlumwickApp on(std::nullopt, std::nullopt, nullptr);
  EXPECT_TRUE(on.updateCheckScheduled());
  EXPECT_TRUE(on.updates().updater().supported());
}

TEST(Tokens, ColourFunctionsAndPalette) {
  // The amount runs from white at 0 to the full colour at 1, and 0.13 is used when it is left out.
  EXPECT_EQ(colorArgb(Ds::tint(argbColor(0xFF4F7CF7), 0)), 0xFFFFFFFFu);
  EXPECT_EQ(colorArgb(Ds::tint(argbColor(0xFF4F7CF7), 1)), 0xFF4F7CF7u);
  EXPECT_EQ(colorArgb(Ds::tint(argbColor(0xFF4F7CF7))), colorArgb(Ds::tint(argbColor(0xFF4F7CF7), 0.13)));
  EXPECT_EQ(colourName(0xFF38C793, penFamilies()), "Green");
  // Names need an exact match of all 32 bits: one step in blue (93 to 94) or another alpha (FF to
  // 80) already gives the fallback "Colour".
  EXPECT_EQ(colourName(0xFF38C794, penFamilies()), "Colour");
  EXPECT_EQ(colourName(0x8038C793, penFamilies()), "Colour");
  EXPECT_EQ(colourName(0xFFC3D2FA, highlighterFamilies()), "Blue");
  EXPECT_EQ(colourName(0xFF38C793, {}), "Colour");
  EXPECT_TRUE(colourInts({}).empty());
  EXPECT_EQ(colourInts({2, 1}), (std::vector<std::int64_t>{2, 1}));
  EXPECT_EQ(Ds::small().color, argbColor(0xFF5E6672));
  EXPECT_EQ(Ds::heading().color, argbColor(0xFF171A1F));
  Ds::setReducedMotionForTest(true);
  EXPECT_EQ(Ds::motion(nullptr, 80), 0);
  Ds::setReducedMotionForTest(false);
  EXPECT_EQ(Ds::motion(nullptr, 80), 80);
  // Clears the override, which would otherwise keep deciding for later tests whether a duration
  // such as 80 becomes 0.
  Ds::setReducedMotionForTest(std::nullopt);
}
