// The launcher's boot, without widgets: its steps in order on the kinds of
// library a pupil has, what it shows first, and what it reopens.
#include <gtest/gtest.h>

#include <QDir>

#include "app/base/device_state.h"
#include "app/base/trace.h"
#include "app/container/pack_tools.h"
#include "app/library/library_worker.h"
#include "app/library/note_store.h"
#include "app/library/unsorted_inbox.h"
#include "app/model/styled_display.h"
#include "app/model/text_box_geometry.h"
#include "tests/home/home_fixture.h"

namespace plumwick::test {
namespace {

// Boots a LauncherState over prepared libraries and checks the steps it took, what it shows first
// and which note it opens. This list holds every boot step in the required order; bootOnly()
// filters the recorded steps down to these, and without() removes the opening steps that a given
// library does not call for. Library and state files are written before the boot because it reads
// them on its way. The editor may appear only after the boot has finished, so h.top() is polled
// when a note is expected.
const QStringList bootSteps{"home: starting",
                            "library folder",
                            "migrate",
                            "empty old trash",
                            "state folder",
                            "device state",
                            "spaces",
                            "note store and card cache",
                            "home: device state read",
                            "tabs read",
                            "inbox settled",
                            "reading the shown folder",
                            "open the outside PDF",
                            "open the note asked for",
                            "reopen the last note",
                            "home: library read",
                            "check the PDF program",
                            "convert folder notes"};

// The boot's own steps, in the order they were taken.
QStringList bootOnly(const QStringList& steps) {
  // Order and repeats are kept, so a step taken twice or too early fails the comparison.
  QStringList out;
  for (const QString& s : steps)
    if (bootSteps.contains(s)) out << s;
  return out;
}

QStringList without(QStringList steps, const QStringList& left) {
  for (const QString& s : left) steps.removeAll(s);
  return steps;
}

QStringList names(const Listing& listing) {
  QStringList out;
  for (const auto& f : listing.folders) out << f.name;
  for (const auto& n : listing.notes) out << n.title;
  return out;
}

void writeState(const QString& state, const QByteArray& json) {
  writeFile(state + "/state.json", json);
}

// A working copy left behind by a run that died: the store unpacked the
// PDF, the pupil changed the text, nothing was written back.
QString leaveWorkingCopy(const QString& state, const QString& pdf, const QString& text) {
  static const textBox::Look look{MdTheme(0xFF4F7CF7)};
  // Declared before the store that uses it, so that it is destroyed after the store.
  LibraryWorker worker;
  // The same root that the launcher derives from this state folder, which is how the next boot
  // finds the copy.
  NoteStore store(NoteStore::rootIn(state), worker, packToolsFor(look));
  const std::optional<QString> folder = await(store.open(pdf), 30000);
  // EXPECT and not ASSERT, because a GoogleTest ASSERT cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(folder);
  writeFile(*folder + "/pages/t1.md", text.toUtf8());
  worker.drain();
  return folder.value_or(QString());
}

TEST(LauncherBoot, TakesItsStepsInOrderOnEveryKindOfLibrary) {
  struct Case {
    const char* name;
    std::function<void(HomeFixture&)> prepare;
    QStringList expectedListing;
    QString shownSemester;  // relative to the library root; "" for the root
    bool reopens;
  };
  // Both lists name the steps that must be missing. With nothing to open, all three opening steps
  // are absent, which leaves 15 of the 18; when the last note is reopened only two are absent,
  // which leaves 16.
  const QStringList noOpen{"open the outside PDF", "open the note asked for", "reopen the last note"};
  const QStringList reopen{"open the outside PDF", "open the note asked for"};
  const Case cases[] = {
      {"an empty library, first start", [](HomeFixture&) {}, {}, "", false},
      {"spaces and semesters",
       [](HomeFixture& h) {
         // Adds a second space beside the root. The root space must still be the one shown, since
         // no space is remembered.
         writeFile(h.at("Home/space.json"), R"({"name":"Home","icon":"house","semesters":false})");
         // Spring 2026 started later than Autumn 2025, so it is the semester shown, and "Old note"
         // must not appear in the listing.
         writeFile(h.at("Autumn 2025/semester.json"), R"({"started":"2025-08-15T00:00:00"})");
         writeFile(h.at("Spring 2026/semester.json"), R"({"started":"2026-02-15T00:00:00"})");
         writeFolderNote(h.at("Autumn 2025"), "Old note", "old");
         writeFolderNote(h.at("Spring 2026/Physics"), "Waves", "wave");
         writeFolderNote(h.at("Spring 2026"), "Today", "today");
       },
       {"Physics", "Today"},
       "Spring 2026",
       false},
      {"a crash that left a working copy",
       [](HomeFixture& h) {
         // The order matters: the PDF has to exist before the store can unpack it, and the state
         // file then names it as the note to reopen.
         writePackedNote(h.at("Waves.pdf"), "as written back");
         leaveWorkingCopy(h.state, h.at("Waves.pdf"), "edited, never written back");
         writeState(h.state, R"({"last":"Waves.pdf"})");
       },
       {"Waves"},
       "",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HomeFixture h;
    c.prepare(h);
    LauncherState& s = h.boot();
    ASSERT_FALSE(s.bootError()) << s.bootError()->toStdString();
    EXPECT_EQ(bootOnly(h.steps), without(bootSteps, c.reopens ? reopen : noOpen));
    EXPECT_EQ(names(*s.listing()), c.expectedListing);
    // Even a library without semesters has a current one, whose folder is then the library root.
    ASSERT_TRUE(s.currentSemester());
    EXPECT_EQ(s.library()->rel(s.currentSemester()->dir), c.shownSemester);
    EXPECT_EQ(s.currentSpace()->dir, s.library()->root());
    if (c.reopens) {
      // The note is unpacked and opened in the background, hence the long limit.
      ASSERT_TRUE(waitUntil([&] { return h.top() != nullptr; }, 30000));
      // A reopened note is simply there at the start: neither its page nor the home's tiles play
      // their entrance.
      EXPECT_FALSE(h.top()->animate());
      EXPECT_FALSE(s.entrance());
      // The edits of the run that died are what the editor gets.
      EXPECT_EQ(firstPageText(h.top()->page().folder.path()), "edited, never written back");
    } else {
      EXPECT_EQ(h.top(), nullptr);
      EXPECT_TRUE(s.entrance());
      // The fixture's clock draws frames only when told to, so the state before the first frame
      // can be checked.
      h.clock.drawFrame();
      EXPECT_FALSE(s.entrance());  // the tiles enter only with the first frame
    }
  }
}

TEST(LauncherBoot, TracesItsThreeMilestonesInOrder) {
  // The trace is shared by the whole process, so lines from earlier tests would otherwise be
  // counted as well.
  Trace::resetForTest();
  HomeFixture h;
  h.boot();
  QStringList seen;
  // The outer loop follows the trace, so `seen` has the order of the lines and not that of the
  // milestone names.
  for (const QString& line : Trace::lines())
    for (const char* milestone : {"home: starting", "home: device state read", "home: library read"})
      if (line.endsWith(QString(" ms  ") + milestone)) seen << milestone;
  EXPECT_EQ(seen, (QStringList{"home: starting", "home: device state read", "home: library read"}));
}

TEST(LauncherBoot, ShowsTheRememberedSpaceOrElseTheRootSpace) {
  struct Case {
    QByteArray state;
    QString shown;
  };
  // A remembered space that no longer exists is treated like none at all: the root space is shown.
  for (const Case& c : {Case{R"({"space":"Home"})", "Home"}, Case{R"({"space":"Gone"})", ""}, Case{"{}", ""}}) {
    HomeFixture h;
    writeFile(h.at("Home/space.json"), R"({"name":"Home"})");
    writeFolderNote(h.at("Home"), "Shopping");
    writeState(h.state, c.state);
    LauncherState& s = h.boot();
    ASSERT_TRUE(s.currentSpace());
    EXPECT_EQ(s.relOf(*s.currentSpace()), c.shown) << c.state.constData();
    // The root and Home are both listed, whichever of them is shown.
    EXPECT_EQ(s.spaceList().size(), 2u);
  }
}

TEST(LauncherBoot, ReopensTheLastNoteAtTheNextStart) {
  HomeFixture h;
  writeFolderNote(h.notes, "Fractions", "halves");
  LauncherState& s = h.boot();
  s.act(s.open(h.at("Fractions")), "open");
  ASSERT_TRUE(waitUntil([&] { return h.top() != nullptr; }));
  EXPECT_TRUE(h.top()->animate());
  // The program dies with the note open.
  h.s.reset();
  // Cleared so that the check below sees only the steps of the second boot.
  h.steps.clear();
  LauncherState& again = h.boot();
  ASSERT_TRUE(waitUntil([&] { return h.top() != nullptr; }));
  EXPECT_TRUE(h.steps.contains("reopen the last note"));
  // Opened by hand the note animates, as checked above; reopened at the start it does not.
  EXPECT_FALSE(h.top()->animate());
  EXPECT_EQ(again.openId(), "Fractions");
  EXPECT_EQ(h.top()->page().folder.path(), h.at("Fractions"));
}

TEST(LauncherBoot, AnOutsidePdfWaitingAtStartIsOpenedInsteadOfTheLastNote) {
  HomeFixture h;
  // The last note waits untouched in the inbox: with an outside PDF to open
  // it is not spared, so settling takes it away.
  const QString last = writeFolderNote(h.at("Unsorted"), "Old scan", "");
  {
    NoteLibrary library(h.notes);
    Inbox(library).mark(last, "00", "old.pdf", "");
  }
  writeState(h.state, R"({"last":"Unsorted/Old scan"})");
  const QString outside = h.dir.filePath("Physics_worksheet_3.pdf");
  writeFile(outside, blankPdf(2));
  // Two PDFs compete here. The one that arrives by signal is opened, and the path set here is
  // cleared without being opened.
  startupPdf() = h.dir.filePath("ignored.pdf");
  LauncherState& s = h.make();
  // make() and start() are used instead of boot(), which would return only after the boot and so
  // too late for the signal to arrive during it.
  s.start();
  emit externalOpens().opened(outside);  // before the library is ready
  ASSERT_TRUE(h.drawUntil([&] { return h.top() != nullptr; }, 30000));
  EXPECT_FALSE(startupPdf());
  EXPECT_TRUE(h.steps.contains("open the outside PDF"));
  EXPECT_FALSE(h.steps.contains("reopen the last note"));
  // The outside PDF becomes a note in the inbox, named after the file without its ending and with
  // spaces for the underscores.
  const QString note = h.at("Unsorted/Physics worksheet 3");
  EXPECT_EQ(h.top()->page().folder.path(), note);
  EXPECT_FALSE(QFileInfo::exists(last));
}

TEST(LauncherBoot, OneBadFileNeverBlanksTheHome) {
  HomeFixture h;
  // Each damaged file is read at a different point of the boot: the device state, a space, a
  // note's text and an inbox mark.
  writeState(h.state, "{ not json");
  writeFile(h.at("Home/space.json"), "\xff\xfe garbage");
  writeFolderNote(h.notes, "Good", "fine");
  writeFolderNote(h.notes, "Latin", "");
  writeFile(h.at("Latin/note.md"), "caf\xe9");  // not UTF-8
  writeFolderNote(h.at("Unsorted"), "From mail", "x");
  // JSON cut off in the middle, inside a note that settling the inbox has to look at.
  writeFile(h.at("Unsorted/From mail/opened.json"), "[1, 2");
  LauncherState& s = h.boot();
  ASSERT_FALSE(s.bootError());
  EXPECT_TRUE(names(*s.listing()).contains("Good"));
  // Home still counts as a space although the contents of its space.json cannot be read.
  EXPECT_EQ(s.spaceList().size(), 2u);
}

TEST(LauncherBoot, AFailedBootShowsWhyAndTriesAgain) {
  HomeFixture h;
  // A plain file at this path means that the library folder can be neither made nor read, so the
  // boot fails at its start.
  writeFile(h.notes, "a file where the notes folder should be");
  LauncherState& s = h.boot();
  ASSERT_TRUE(s.bootError());
  EXPECT_FALSE(s.listing());  // nothing pretends the library was read
  EXPECT_TRUE(h.steps.contains("boot failed"));
  // The file has to go first, because the note's folders are made at the same path.
  QFile::remove(h.notes);
  writeFolderNote(h.notes, "Back again");
  // The same state object boots again; a successful run clears the error and fills the listing.
  s.retryBoot();
  ASSERT_TRUE(h.drawUntil([&] { return s.listing().has_value(); }, 20000));
  EXPECT_FALSE(s.bootError());
  EXPECT_EQ(names(*s.listing()), QStringList{"Back again"});
}

}  // namespace
}  // namespace plumwick::test
