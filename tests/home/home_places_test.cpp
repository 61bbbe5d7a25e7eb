// The home's places, folders and refresh, and the checks that follow the
// boot, without widgets.
#include <gtest/gtest.h>

#include <QDir>

#include "app/base/device_state.h"
#include "app/base/swap_file.h"
#include "tests/home/home_fixture.h"

namespace plumwick::test {
namespace {

QStringList names(const Listing& listing) {
  QStringList out;
  for (const auto& f : listing.folders) out << f.name;
  for (const auto& n : listing.notes) out << n.title;
  return out;
}

// Refuses to make (and so to list) one folder, a given number of times.
class RefusingOps : public FileOps {
 public:
  QString folder;
  int refusals = 0;
  void makePath(const QString& path) override {
    // Only the exact path is refused, so parents and subfolders still work. The count drops before
    // the throw, which lets a test watch `refusals` to see that a read was tried.
    if (path == folder && refusals > 0) {
      --refusals;
      throw FileSystemError("Input/output error", path, 5);
    }
    FileOps::makePath(path);
  }
};

TEST(HomePlaces, UnsortedIsAFolderOfTheNotesPlaceAndBackGoesUpThenHome) {
  HomeFixture h;
  writeFolderNote(h.notes, "Fractions");
  LauncherState& s = h.boot();
  EXPECT_FALSE(s.back());  // the top of the notes place is the system's
  await(s.goPlace(Place::unsorted));
  EXPECT_TRUE(QFileInfo(h.at("Unsorted")).isDir());
  EXPECT_EQ(s.currentPlace(), Place::notes);
  ASSERT_EQ(s.trail().size(), 1u);
  EXPECT_EQ(s.trail()[0].name, "Unsorted");
  EXPECT_EQ(s.trail()[0].colour, 0xFF4F7CF7u);
  EXPECT_EQ(s.here(), h.at("Unsorted"));
  EXPECT_TRUE(s.back());
  // back() only says that it took the step; the trail and the listing change later, so both are
  // polled together.
  ASSERT_TRUE(waitUntil([&] { return s.trail().empty() && names(*s.listing()).contains("Fractions"); }));
  EXPECT_TRUE(s.movingBack());

  await(s.goPlace(Place::trash));
  EXPECT_EQ(s.currentPlace(), Place::trash);
  ASSERT_TRUE(s.trashed());
  // The trash is a place and not a folder on the trail, so going back from it changes the place.
  EXPECT_TRUE(s.back());
  ASSERT_TRUE(waitUntil([&] { return s.currentPlace() == Place::notes; }));
}

TEST(HomePlaces, ASpaceIsRememberedByItsPathAndTheRootSpaceAsEmpty) {
  HomeFixture h;
  writeFile(h.at("Home/space.json"), R"({"name":"Home"})");
  writeFolderNote(h.at("Home"), "Shopping");
  LauncherState& s = h.boot();
  // The root space is first in the list, so the only space made here is at index 1.
  const Space home = s.spaceList()[1];
  await(s.show(home, home.current()));
  EXPECT_EQ(s.deviceState()->space(), "Home");
  EXPECT_EQ(names(*s.listing()), QStringList{"Shopping"});
  await(s.show(s.spaceList()[0], s.spaceList()[0].current()));
  EXPECT_EQ(s.deviceState()->space(), "");
}

TEST(HomePlaces, AFailingReadIsTriedAgainFourTimesFourHundredMillisecondsApart) {
  struct Case {
    int refusals;
    bool shown;
  };
  // One read and four retries make five tries. Four refusals leave the fifth try to succeed; five
  // refusals use up every try.
  for (const Case& c : {Case{4, true}, Case{5, false}}) {
    // Declared before the fixture, which holds a pointer to it, so that it is destroyed after the
    // fixture.
    RefusingOps ops;
    HomeFixture h;
    h.ops = &ops;
    writeFolderNote(h.at("Physics"), "Waves");
    LauncherState& s = h.boot();
    ops.folder = h.at("Physics");
    ops.refusals = c.refusals;
    FolderInfo physics;
    physics.dir = h.at("Physics");
    physics.name = "Physics";
    QFuture<void> entering = s.enter(physics);
    int waits = 0;
    // The bound of 10 ends the loop with a wrong count if the refresh never stops retrying.
    while (!entering.isFinished() && waits < 10) {
      // Waits for the next refusal. With 5 refusals and no waits yet, that is the drop to 4; after
      // one wait it is the drop to 3. In the case of 4 refusals the fifth try succeeds, so there
      // the loop ends through isFinished().
      ASSERT_TRUE(waitUntil([&] { return entering.isFinished() || ops.refusals < c.refusals - waits; }));
      waitUntil([] { return false; }, 20);  // the failure reaches the refresh, which starts its wait
      // After the fifth refusal there is no further wait, so leaving here keeps `waits` at 4.
      if (entering.isFinished()) break;
      // The fixture's clock counts in microseconds: 399,999 and then 1 more make exactly 400 ms.
      h.clock.advance(399'999);
      waitUntil([] { return false; }, 10);
      EXPECT_FALSE(entering.isFinished());  // not before 400 ms
      h.clock.advance(1);
      ++waits;
    }
    ASSERT_TRUE(waitUntil([&] { return entering.isFinished(); }));
    EXPECT_EQ(waits, 4) << c.refusals;
    if (c.shown) {
      EXPECT_EQ(names(*s.listing()), QStringList{"Waves"});
    } else {
      // waitForFinished() rethrows the exception that the finished future carries.
      EXPECT_THROW(entering.waitForFinished(), FileSystemError);
      EXPECT_EQ(names(*s.listing()), QStringList{"Physics"});  // the last data read stay
    }
  }
}

TEST(HomePlaces, AReadThatEndsAfterTheFolderWasLeftIsDropped) {
  RefusingOps ops;
  HomeFixture h;
  h.ops = &ops;
  writeFolderNote(h.at("Physics"), "Waves");
  writeFolderNote(h.notes, "Fractions");
  LauncherState& s = h.boot();
  ops.folder = h.at("Physics");
  // One refusal makes the first read fail and leaves a retry pending on the fixture's clock while
  // the test walks away.
  ops.refusals = 1;
  FolderInfo physics;
  physics.dir = h.at("Physics");
  physics.name = "Physics";
  QFuture<void> entering = s.enter(physics);
  // Leaving before the refusal would test a cancelled first read and not a late retry.
  ASSERT_TRUE(waitUntil([&] { return ops.refusals == 0; }));
  await(s.goTo(0));
  const QStringList top = names(*s.listing());
  EXPECT_TRUE(top.contains("Fractions"));
  h.clock.advance(400'000);  // the retry reads Physics, which nobody shows now
  // The future of the abandoned folder still has to finish; comparing earlier would prove nothing
  // about the late read.
  ASSERT_TRUE(waitUntil([&] { return entering.isFinished(); }));
  EXPECT_EQ(names(*s.listing()), top);
}

TEST(HomePlaces, TheDefaultPdfProgramIsOfferedUntilDismissed) {
  struct Case {
    QByteArray state;
    bool answer, offered;
    int asked;
  };
  for (const Case& c :
       {Case{"{}", true, true, 1}, Case{"{}", false, false, 1}, Case{R"({"pdfDefaultDismissed":1})", true, false, 0}}) {
    HomeFixture h;
    int asked = 0;
    h.pdfDefault = [&] {
      ++asked;
      return QtFuture::makeReadyFuture(c.answer);
    };
    writeFile(h.state + "/state.json", c.state);
    LauncherState& s = h.boot();
    // In the second case nothing is offered from the start, so the count of questions is what
    // shows that the program was asked and said no.
    ASSERT_TRUE(waitUntil([&] { return s.offerPdfDefault() == c.offered && asked == c.asked; }));
    EXPECT_EQ(s.offerPdfDefault(), c.offered);
  }
}

TEST(HomePlaces, TheConversionAfterTheStartLeavesTheReopenedNoteUntilItCloses) {
  HomeFixture h;
  h.convertNotes = true;
  writeFolderNote(h.notes, "Essay", "first draft");
  writeFolderNote(h.at("Physics"), "Lab", "measurements");
  writeFolderNote(h.at("Unsorted"), "From mail", "kept");
  // Naming Essay as the last note makes the boot open it, which holds back its conversion.
  writeFile(h.state + "/state.json", R"({"last":"Essay"})");
  LauncherState& s = h.boot();
  // Lab.pdf proves that the conversion has already run, so Essay still being a folder below means
  // it was passed over and not merely late.
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(h.at("Physics/Lab.pdf")); }, 30000));
  ASSERT_TRUE(waitUntil([&] { return h.top() != nullptr; }));
  EXPECT_TRUE(QFileInfo(h.at("Essay")).isDir());
  EXPECT_TRUE(QFileInfo(h.at("Unsorted/From mail")).isDir());  // never converted in the inbox
  s.toHome();
  ASSERT_TRUE(h.settle(30000));
  EXPECT_TRUE(QFileInfo::exists(h.at("Essay.pdf")));
  EXPECT_FALSE(QFileInfo::exists(h.at("Essay")));
}

}  // namespace
}  // namespace plumwick::test

namespace plumwick::test {
namespace {

TEST(HomePlaces, ANoteOpenedAgainWhileItsCloseWaitsIsNotPackedUnderItsEditor) {
  HomeFixture h;
  h.convertNotes = true;
  writeFolderNote(h.at("Physics"), "Lab", "measurements");
  writeFile(h.state + "/state.json", R"({"last":"Physics/Lab"})");
  LauncherState& s = h.boot();
  ASSERT_TRUE(waitUntil([&] { return h.top() != nullptr; }, 30000));
  // The editor's final save is slow; meanwhile the pupil opens the note again.
  QPromise<void> saving;
  // A started but unfinished promise keeps the editor's save, and with it the close, pending until
  // finish().
  saving.start();
  h.editors.nextSave = saving.future();
  s.toHome();
  // The note counts as no longer open while its close is still waiting; the second open has to
  // fall into this gap.
  ASSERT_TRUE(waitUntil([&] { return !s.noteOpen(); }));
  s.act(s.open(h.at("Physics/Lab")), "open again");
  ASSERT_TRUE(waitUntil([&] { return h.top() != nullptr; }, 30000));
  saving.finish();
  // Packing would happen at the end of the first close, so the files are checked only once no
  // close is left.
  ASSERT_TRUE(waitUntil([&] { return !s.closingNotes(); }, 30000));
  EXPECT_TRUE(QFileInfo(h.at("Physics/Lab/plumwick.json")).isFile());
  EXPECT_FALSE(QFileInfo::exists(h.at("Physics/Lab.pdf")));
  EXPECT_EQ(s.openFolder(), h.at("Physics/Lab"));
  // Its second close packs it.
  s.toHome();
  ASSERT_TRUE(h.settle(30000));
  EXPECT_TRUE(QFileInfo::exists(h.at("Physics/Lab.pdf")));
  EXPECT_FALSE(QFileInfo::exists(h.at("Physics/Lab")));
}

}  // namespace
}  // namespace plumwick::test
