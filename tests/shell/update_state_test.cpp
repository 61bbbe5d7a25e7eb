/*
 * Checks how a notice lives in UpdateState and reaches the window: found by start(), announced by
 * changed, shown as a card, dropped by dismiss() and installed through requestExit(). The fixture
 * writes its files into a temporary updates folder, so the prepare calls have to come before
 * start(). The first tests drive UpdateState alone, the last three a whole PlumwickApp. Files and
 * widgets may change later than the call that causes it, so those checks poll with waitUntil.
 */
#include "app/shell/update_state.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/base/json_text.h"
#include "app/shell/plumwick_app.h"
#include "app/shell/update_card.h"
#include "tests/support/test_support.h"

using namespace plumwick;

namespace {

// Gives 64 lower-case hex digits, the form in which UpdateInfo keeps a hash.
QString sha256Hex(const QByteArray& bytes) {
  unsigned char d[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(d), sizeof d).toHex());
}

// An updater of 0.4.1 whose updates folder is prepared by the test; nothing
// here reaches a network (the manifest address points nowhere).
class UpdateStateTest : public ::testing::Test {
 protected:
  // The folder has to exist before the prepare methods copy or write files into it.
  void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder())); }
  std::shared_ptr<Updater> updater() {
    auto u = std::make_shared<Updater>("0.4.1", "https://127.0.0.1:1/latest.json", "linux", QByteArray(32, 'k'));
    u->setUpdatesFolder(folder());
    return u;
  }
  QString folder() const { return dir.filePath("updates"); }
  QString file(const QString& name) const { return folder() + "/" + name; }

  // A verified pending installer of 0.5.0: the stand-in that records its
  // arguments.
  UpdateInfo prepareReady() {
    const QByteArray installer = test::readFile(QString(PLUMWICK_BUILD_DIR) + "/test-programs/installer_recorder");
    EXPECT_FALSE(installer.isEmpty());
    // QFile::copy carries the permissions over, so the recorder can still be executed under its
    // new name.
    EXPECT_TRUE(
        QFile::copy(QString(PLUMWICK_BUILD_DIR) + "/test-programs/installer_recorder", file("Plumwick-0.5.0.exe")));
    // The hash is taken from the recorder's own bytes, so the copy in the folder passes
    // verification.
    const UpdateInfo info{"0.5.0", "https://127.0.0.1:1/x.exe", sha256Hex(installer), {{"Pens", "Faster"}}};
    test::writeFile(file("pending.json"), jsonBytes(info.toJson()));
    // A real download leaves this file beside pending.json too. While 0.4.1 runs, the pending
    // 0.5.0 is what gets offered, not its news.
    test::writeFile(file("whatsnew.json"), jsonBytes(info.toJson()));
    return info;
  }
  UpdateInfo prepareNews() {
    // The version equals the running one, which makes this news and not an offer. The hash is
    // filler of the right length, as there is no installer to compare it with.
    const UpdateInfo info{"0.4.1", "https://127.0.0.1:1/x.exe", QString(64, 'a'), {}};
    test::writeFile(file("whatsnew.json"), jsonBytes(info.toJson()));
    return info;
  }

  QTemporaryDir dir;
};

TEST_F(UpdateStateTest, NewsIsShownAndDismissingDeletesItOnce) {
  const UpdateInfo news = prepareNews();
  UpdateState state(updater());
  QSignalSpy changed(&state, &UpdateState::changed);
  EXPECT_FALSE(state.notice());
  const auto notice = test::await(state.start());
  ASSERT_TRUE(notice);
  EXPECT_EQ(*notice, (UpdateNotice{news, false}));
  EXPECT_EQ(state.notice(), notice);
  EXPECT_EQ(changed.count(), 1);

  state.dismiss();
  EXPECT_FALSE(state.notice());
  EXPECT_EQ(changed.count(), 2);
  // The file may go only after dismiss() has returned, so its absence is polled for.
  EXPECT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(file("whatsnew.json")); }));
  state.dismiss();  // nothing left to dismiss
  EXPECT_EQ(changed.count(), 2);
}

TEST_F(UpdateStateTest, HidingAReadyUpdateDeletesNothing) {
  prepareReady();
  UpdateState state(updater());
  const auto notice = test::await(state.start());
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->ready);
  state.dismiss();
  EXPECT_FALSE(state.notice());
  // Lets work queued by dismiss() run first, so that a deletion would show in the checks below.
  QCoreApplication::processEvents();
  for (const char* name : {"pending.json", "whatsnew.json", "Plumwick-0.5.0.exe"})
    EXPECT_TRUE(QFileInfo::exists(file(name))) << name;
}

TEST_F(UpdateStateTest, ChecksOncePerRun) {
  struct Counting : Updater {
    using Updater::Updater;
    int runs = 0;
    QFuture<std::optional<UpdateNotice>> run() override {
      ++runs;
      return Updater::run();
    }
  };
  auto u = std::make_shared<Counting>("", "https://127.0.0.1:1/latest.json", "linux", QByteArray());
  UpdateState state(u);
  QSignalSpy changed(&state, &UpdateState::changed);
  EXPECT_FALSE(test::await(state.start()));
  // The second start() still delivers a result, but the run count stays at 1.
  EXPECT_FALSE(test::await(state.start()));
  EXPECT_EQ(u->runs, 1);
  EXPECT_EQ(changed.count(), 0);  // nothing found, nothing changed
}

// Closing the window with a ready update installs it, relaunch off, and then
// lets the window close.
TEST_F(UpdateStateTest, ExitWithAReadyUpdateInstallsItThenCloses) {
  prepareReady();
  PlumwickApp app(QString(dir.filePath("notes")), QString(dir.filePath("state")), updater());
  ASSERT_TRUE(test::await(app.updates().start()));
  bool allowed = false;
  app.requestExit([&] { allowed = true; });
  // The callback comes after requestExit() has returned, because the installer is dealt with
  // first.
  EXPECT_TRUE(test::waitUntil([&] { return allowed; }));
  const QString args = file("Plumwick-0.5.0.exe.args");
  // The recorder writes its arguments from its own process, so the file can appear after the
  // window was allowed to close.
  ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(args); }));
  EXPECT_EQ(test::readFile(args), "/VERYSILENT\n/SUPPRESSMSGBOXES\n/NOCANCEL\n/CLOSEAPPLICATIONS\n/relaunch=0\n");
}

// The home shows the notice's card once the check found one, and lets it go
// when the notice is dismissed.
TEST_F(UpdateStateTest, TheHomeShowsTheNoticeCardUntilItIsDismissed) {
  prepareNews();
  PlumwickApp app(QString(dir.filePath("notes")), QString(dir.filePath("state")), updater());
  app.resize(1000, 700);
  app.show();
  // The card is looked up afresh on each call, since it is created and destroyed during the test
  // and a kept pointer would dangle.
  auto card = [&] { return app.findChild<UpdateCard*>("update-card"); };
  // The home is built some time after show(); without this wait the missing card below would prove
  // nothing.
  ASSERT_TRUE(test::waitUntil([&] { return app.findChild<QWidget*>("launcher") != nullptr; }));
  EXPECT_FALSE(card());
  ASSERT_TRUE(test::await(app.updates().start()));
  ASSERT_TRUE(test::waitUntil([&] { return card() && card()->isVisible(); }));
  EXPECT_EQ(card()->content().title, updateCardContent(*app.updates().notice()).title);
  app.updates().dismiss();
  EXPECT_TRUE(test::waitUntil([&] { return !card(); }));
}

TEST_F(UpdateStateTest, ExitWithNewsOnlyStartsNothing) {
  prepareNews();
  PlumwickApp app(QString(dir.filePath("notes")), QString(dir.filePath("state")), updater());
  ASSERT_TRUE(test::await(app.updates().start()));
  bool allowed = false;
  app.requestExit([&] { allowed = true; });
  // With nothing to install the callback has run before requestExit() returns, so no wait is
  // needed here.
  EXPECT_TRUE(allowed);
}

}  // namespace
