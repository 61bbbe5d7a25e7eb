// Opening and closing notes, without widgets: tabs and popups, the
// remembered view, the close handling of folder and PDF notes, and the
// exit's saves.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/base/device_state.h"
#include "app/container/note_unpack.h"
#include "app/home/future_await.h"
#include "app/library/note_store.h"
#include "app/model/manifest.h"
#include "tests/home/home_fixture.h"

namespace plumwick::test {
namespace {

// Opens the note and waits until its route is on the stack.
NoteRouteRef openNote(HomeFixture& h, const QString& note) {
  // The old top is remembered because a note may already be open: then the new route is told by
  // being a different one, not just by being there.
  const NoteRouteRef before = h.top();
  h.s->act(h.s->open(note), "open");
  // On a timeout the test is marked as failed but goes on, and the caller gets whatever route is
  // on top, possibly null.
  EXPECT_TRUE(waitUntil([&] { return h.top() != before && h.top() != nullptr; }, 30000)) << note.toStdString();
  return h.top();
}

// The text a packed note PDF holds on its first page.
QString textInPdf(const QString& pdf) {
  // Unpacked into a temporary folder that goes away with the function, so reading a note leaves
  // the library and the working copies untouched.
  QTemporaryDir aside;
  const QString folder = aside.filePath("n");
  // A PDF that can't be unpacked gives an empty text, which fails a comparison with the expected
  // words.
  if (!await(unpackNote(pdf, folder), 30000)) return {};
  return firstPageText(folder);
}

TEST(NoteOpening, NotesOpenAsTabsFromSixHundredPixelsAndAsPopupsBelow) {
  // Width and flag decide together: 599 is one pixel too narrow for tabs, 600 is just enough, and
  // 1280 still gives a popup when designC is off.
  struct Case {
    double width;
    bool designC;
    RouteKind kind;
  };
  for (const Case& c :
       {Case{599, true, RouteKind::popup}, Case{600, true, RouteKind::tab}, Case{1280, false, RouteKind::popup}}) {
    HomeFixture h;
    // Flag and screen size are set before the boot, so the state starts with them.
    h.flags.set("designC", c.designC);
    h.screen = QSizeF(c.width, 700);
    writeFolderNote(h.notes, "Fractions", "halves");
    h.boot();
    const NoteRouteRef route = openNote(h, h.at("Fractions"));
    EXPECT_EQ(route->kind(), c.kind) << c.width;
    // Only a tab is given onShown; a popup leaves it empty.
    EXPECT_EQ(bool(route->page().onShown), c.kind == RouteKind::tab);
    // Every opening records a tab, also as a popup.
    ASSERT_EQ(h.s->deviceState()->tabs().size(), 1u);
    // The record holds the path inside the library, not the full path on disk.
    EXPECT_EQ(h.s->deviceState()->tabs()[0].note, "Fractions");
  }
}

TEST(NoteOpening, APopupGrowsFromTheLastPressOrElseTheCentre) {
  HomeFixture h;
  h.screen = QSizeF(500, 800);
  writeFolderNote(h.notes, "A");
  writeFolderNote(h.notes, "B");
  h.boot();
  h.s->setLastTap(QPointF(375, 200));
  NoteRouteRef route = openNote(h, h.at("A"));
  // The alignment runs from -1 to 1 with 0 at the centre. On a screen of 500 by 800, x is 375 /
  // 250 - 1 = 0.5 and y is 200 / 400 - 1 = -0.5.
  EXPECT_EQ(route->alignment(), QPointF(0.5, -0.5));
  h.s->toHome();
  ASSERT_TRUE(h.settle());
  route = openNote(h, h.at("B"));
  // The press at (375, 200) served the first opening. No new one came before the second, so it
  // grows from the centre.
  EXPECT_EQ(route->alignment(), QPointF(0, 0));
}

TEST(NoteOpening, ASecondOpeningWhileANoteIsOpenDoesNothing) {
  HomeFixture h;
  h.screen = QSizeF(500, 800);
  writeFolderNote(h.notes, "A");
  writeFolderNote(h.notes, "B");
  h.boot();
  openNote(h, h.at("A"));
  // The refused opening still finishes its future, so a caller waiting for it doesn't hang.
  await(h.s->open(h.at("B")));
  EXPECT_EQ(h.s->navigator().stack().size(), 1u);
  EXPECT_EQ(h.s->openId(), "A");
}

TEST(NoteOpening, TabsOpenSwitchAndClose) {
  HomeFixture h;
  for (const char* name : {"A", "B"}) writeFolderNote(h.notes, name, QString(name) + " text");
  LauncherState& s = h.boot();
  // B is opened and drawn first, which makes it the first tab in the list; the test relies on that
  // order when it opens list()[0] later.
  EditorRecorder::draw(openNote(h, h.at("B")));
  s.toHome();
  ASSERT_TRUE(h.settle());
  const NoteRouteRef a = openNote(h, h.at("A"));
  EXPECT_TRUE(a->page().animate);  // from the home, with its entrance
  // A route counts as settled only after its editor has drawn, which the recorder does by hand
  // here.
  EXPECT_FALSE(a->settled());
  EditorRecorder::draw(a);
  EXPECT_TRUE(a->settled());
  ASSERT_EQ(s.noteTabs().list().size(), 2u);
  EXPECT_EQ(s.noteTabs().list()[0].note, "B");

  await(s.openTab("A"));  // the note already in the editor: nothing happens
  EXPECT_EQ(h.top(), a);

  // From inside the editor the tab of B replaces A, which stays until B has drawn.
  s.noteTabs().list()[0].onOpen();
  // A is still on the stack at this point, so the wait is for another route on top and not for an
  // empty place.
  ASSERT_TRUE(waitUntil([&] { return h.top() != a; }, 30000));
  const NoteRouteRef b = h.top();
  EXPECT_EQ(b->kind(), RouteKind::tab);
  EXPECT_TRUE(b->page().replace);
  // A switch between tabs has no entrance; only the opening from the home had one.
  EXPECT_FALSE(b->page().animate);
  EXPECT_TRUE(a->active());
  EXPECT_FALSE(b->settled());
  EditorRecorder::draw(b);
  // The first drawing of B is what takes A away. Ending A any earlier would leave the window
  // without a drawn note in between.
  EXPECT_FALSE(a->active());
  EXPECT_TRUE(b->settled());
  // A's closing work goes on after its route has gone, so the state is checked only when that has
  // ended too.
  ASSERT_TRUE(waitUntil([&] { return !s.closingNotes(); }));
  EXPECT_TRUE(s.noteOpen());
  EXPECT_EQ(s.openId(), "B");
  EXPECT_EQ(s.deviceState()->last(), "B");  // the superseded opening leaves it to the later one

  // Closing another tab only removes it; closing the one in the editor goes home.
  s.act(s.closeTab("A"), "close");
  ASSERT_TRUE(waitUntil([&] { return s.noteTabs().list().size() == 1; }));
  // Closing A's tab left the editor of B alone.
  EXPECT_TRUE(b->active());
  s.act(s.closeTab("B"), "close");
  ASSERT_TRUE(h.settle());
  EXPECT_FALSE(b->active());
  EXPECT_TRUE(s.noteTabs().list().empty());
  // With the open note's tab closed, there is no last note left to remember.
  EXPECT_FALSE(s.deviceState()->last());
}

TEST(NoteOpening, TabsOfVanishedNotesAreNotShownAndTitlesLoseTheirPdfEnding) {
  HomeFixture h;
  writePackedNote(h.at("Lab report.PDF"), "x");
  writeFolderNote(h.notes, "Gone");
  // Written before the boot, which reads the tabs from this file.
  writeFile(h.state + "/state.json",
            R"({"tabs":[{"note":"Lab report.PDF","colour":1,"used":1},{"note":"Gone","colour":2,"used":2}]})");
  QDir(h.at("Gone")).removeRecursively();
  LauncherState& s = h.boot();
  ASSERT_EQ(s.noteTabs().list().size(), 1u);
  // The ending is dropped whatever its case, here ".PDF".
  EXPECT_EQ(s.noteTabs().list()[0].title, "Lab report");
  EXPECT_EQ(s.deviceState()->tabs().size(), 2u);  // the record stays
  // Asking for the vanished note by name finishes quietly and puts no route on the stack.
  await(s.openTab("Gone"));
  EXPECT_EQ(h.top(), nullptr);
}

TEST(NoteOpening, TheRememberedViewIsGivenAndTheReportedOneStored) {
  HomeFixture h;
  writeFolderNote(h.notes, "Fractions");
  // The view is stored under the note's path in the library, the same key that view() is asked for
  // below.
  writeFile(h.state + "/state.json", R"({"views":{"Fractions":{"y":420.5,"zoom":1.75}}})");
  h.boot();
  const NoteRouteRef route = openNote(h, h.at("Fractions"));
  ASSERT_TRUE(route->page().view);
  EXPECT_DOUBLE_EQ(route->page().view->y, 420.5);
  EXPECT_DOUBLE_EQ(route->page().view->zoom, 1.75);
  route->page().onView(99, 2.5);
  // Read back straight after onView, with no wait: the report reaches the device state within the
  // call.
  const auto stored = h.s->deviceState()->view("Fractions");
  ASSERT_TRUE(stored);
  EXPECT_DOUBLE_EQ(stored->y, 99);
  EXPECT_DOUBLE_EQ(stored->zoom, 2.5);
}

TEST(NoteOpening, AFailedOpeningLetsGoOfTheGuardAndSaysSo) {
  struct Case {
    const char* name;
    // A function rather than a path, since each case gets its own fixture and has to build its
    // note in there. It runs after the boot, so the broken PDF appears in a library that is
    // already open.
    std::function<QString(HomeFixture&)> note;
    QString message;
  };
  const Case cases[] = {
      {"not a PDF at all",
       [](HomeFixture& h) {
         writeFile(h.at("Broken.pdf"), "this is no PDF");
         return h.at("Broken.pdf");
       },
       "Check that the file is a PDF and try again."},
      {"a note gone meanwhile", [](HomeFixture& h) { return h.at("Nowhere"); },
       "Check that the note is still there and try again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HomeFixture h;
    writeFolderNote(h.notes, "Fine");
    LauncherState& s = h.boot();
    const QString note = c.note(h);
    // The opening's future ends normally even though it failed; the failure shows up in the
    // problems instead.
    await(s.open(note), 30000);
    EXPECT_FALSE(s.noteOpen());
    EXPECT_EQ(h.top(), nullptr);
    ASSERT_TRUE(h.problemShown("Could not open the note"));
    EXPECT_EQ(h.problems.back().message, c.message);
    openNote(h, h.at("Fine"));  // the next opening is not blocked
  }
}

TEST(NoteOpening, AClosedFolderNoteIsRenamedOnlyOnceItsFinalSaveHasFinished) {
  HomeFixture h;
  writeFolderNote(h.notes, "Draft", "Sound travels", "Waves");
  h.boot();
  openNote(h, h.at("Draft"));
  // The test holds the editor's last save open with this promise and decides itself when it
  // finishes.
  QPromise<void> saving;
  saving.start();
  // Set before going home, because closing the note is what asks for the save.
  h.editors.nextSave = saving.future();
  h.s->toHome();
  ASSERT_TRUE(waitUntil([&] { return h.s->closingNotes(); }));
  // Long past the 5 s of the Part: the editor is still writing.
  for (int i = 0; i < 8; ++i) {
    // The clock counts in microseconds, so eight rounds make 8 s. The condition below is false on
    // purpose: it lets 20 ms of real time pass in each round, in which a rename that came too
    // early would show.
    h.clock.advance(1'000'000);
    waitUntil([] { return false; }, 20);
  }
  EXPECT_TRUE(QFileInfo::exists(h.at("Draft")));
  EXPECT_TRUE(h.s->closingNotes());
  saving.finish();
  ASSERT_TRUE(h.settle());
  EXPECT_FALSE(QFileInfo::exists(h.at("Draft")));
  // The folder takes the title from the manifest, "Waves", in place of its old name "Draft".
  EXPECT_TRUE(QFileInfo::exists(h.at("Waves")));
}

TEST(NoteOpening, AFailedFinalSaveLeavesTheNoteAloneAndSaysSo) {
  HomeFixture h;
  writeFolderNote(h.notes, "Draft", "Sound travels", "Waves");
  writePackedNote(h.at("Atoms.pdf"), "electrons");
  h.boot();
  for (const QString& note : {h.at("Draft"), h.at("Atoms.pdf")}) {
    openNote(h, note);
    // Set again for each note, just before it closes, so both the folder note and the PDF note
    // meet a failing save.
    h.editors.nextSave = QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("disk full")));
    h.s->toHome();
    ASSERT_TRUE(h.settle(30000));
  }
  // One problem for each note, so the first failure didn't keep the second from being reported.
  EXPECT_EQ(h.problems.size(), 2u);
  for (const auto& p : h.problems) EXPECT_EQ(p.title, "This note could not be saved");
  // Neither renamed, set aside nor written back.
  EXPECT_TRUE(QFileInfo::exists(h.at("Draft/plumwick.json")));
  EXPECT_FALSE(QFileInfo::exists(h.at("Waves")));
  // The PDF in the library still has its old text: after a failed save the working copy is not
  // packed over it.
  EXPECT_EQ(textInPdf(h.at("Atoms.pdf")), "electrons");
}

TEST(NoteOpening, AClosedPdfNoteIsWrittenBackUnderItsNewTitle) {
  HomeFixture h;
  writePackedNote(h.at("Waves.pdf"), "amplitude");
  LauncherState& s = h.boot();
  const NoteRouteRef route = openNote(h, h.at("Waves.pdf"));
  ASSERT_TRUE(bool(route->page().libraryPdf));
  const QString working = route->page().folder.path();
  // A PDF note is edited in an unpacked copy under the state folder; the PDF in the library
  // changes only when it is written back.
  EXPECT_TRUE(working.startsWith(h.state + "/open/"));
  // Text and title are changed directly in the working copy, in place of an editor, before the
  // closing packs it.
  writeFile(working + "/pages/t1.md", "frequency\n");
  Manifest m = Manifest::readNow(working);
  m.title = "Sound waves";
  m.writeNow(working);
  s.toHome();
  ASSERT_TRUE(h.settle(30000));
  EXPECT_FALSE(QFileInfo::exists(h.at("Waves.pdf")));
  EXPECT_EQ(textInPdf(h.at("Sound waves.pdf")), "frequency");
  ASSERT_EQ(s.deviceState()->tabs().size(), 1u);
  // The tab follows the file to its new name; with the old name it would point to a note that is
  // gone.
  EXPECT_EQ(s.deviceState()->tabs()[0].note, "Sound waves.pdf");
  EXPECT_FALSE(s.deviceState()->last());
  // Any problem reported on the way fails the test and is printed with its text.
  for (const auto& p : h.problems) ADD_FAILURE() << p.title.toStdString() << ": " << p.message.toStdString();
}

TEST(NoteOpening, AnUntouchedNewNoteIsSetAsideAndAWrittenOneBecomesAPdf) {
  HomeFixture h;
  // Turned on before the boot. With it, closing a written folder note packs it into a PDF.
  h.convertNotes = true;
  LauncherState& s = h.boot();
  s.act(s.newNote(), "new note");
  ASSERT_TRUE(waitUntil([&] { return h.top() != nullptr; }, 30000));
  const QString blank = h.top()->page().folder.path();
  s.toHome();
  ASSERT_TRUE(h.settle(30000));
  // Nothing was written into the new note, so closing it takes its folder out of the library
  // instead of making an empty PDF.
  EXPECT_FALSE(QFileInfo::exists(blank));
  EXPECT_TRUE(s.listing()->notes.empty());

  const QString written = writeFolderNote(h.notes, "Homework", "page 12");
  openNote(h, written);
  s.toHome();
  ASSERT_TRUE(h.settle(30000));
  // The PDF takes the folder's place; the two don't stay side by side.
  EXPECT_FALSE(QFileInfo::exists(written));
  EXPECT_EQ(textInPdf(h.at("Homework.pdf")), "page 12");
  ASSERT_TRUE(waitUntil([&] { return s.listing()->notes.size() == 1; }));
  EXPECT_EQ(s.listing()->notes[0].entity, h.at("Homework.pdf"));
}

TEST(NoteOpening, TheExitEndsEveryEditorAndWritesBackBeforeItLetsGo) {
  HomeFixture h;
  writePackedNote(h.at("Waves.pdf"), "amplitude");
  h.boot();
  // There is nothing to wait for at the exit until a note is open, so the hook is set only after
  // the opening.
  EXPECT_FALSE(exitHook());
  const NoteRouteRef route = openNote(h, h.at("Waves.pdf"));
  ASSERT_TRUE(exitHook());
  QPromise<void> saving;
  saving.start();
  h.editors.nextSave = saving.future();
  // Starts the exit without waiting for it, so the test can act between the request to save and
  // the end of the save.
  QFuture<void> exiting = (*exitHook())();
  ASSERT_EQ(h.editors.flushed.size(), 1u);
  EXPECT_EQ(h.editors.flushed[0], route);
  // The editor's last save lands, then the write-back takes it.
  writeFile(route->page().folder.path() + "/pages/t1.md", "the last second\n");
  QCoreApplication::processEvents();
  // The exit is held by the open promise alone; letting go here would lose what the editor is
  // still writing.
  EXPECT_FALSE(exiting.isFinished());
  saving.finish();
  await(exiting, 30000);
  // The text was written after the exit had begun and is still in the PDF, so the packing came
  // after the save.
  EXPECT_EQ(textInPdf(h.at("Waves.pdf")), "the last second");
}

TEST(NoteOpening, AnOutsidePdfBecomesANoteInUnsortedAndOpensAgainAsThatNote) {
  HomeFixture h;
  writeFolderNote(h.notes, "Fractions");
  LauncherState& s = h.boot();
  openNote(h, h.at("Fractions"));
  const QString outside = h.dir.filePath("mail/Physics_worksheet_3.pdf");
  writeFile(outside, blankPdf(3));
  s.act(s.openExternal(outside), "outside");
  // What was open closes first; the PDF waits for it in 60 ms steps.
  ASSERT_TRUE(waitUntil(
      [&] {
        // The waiting runs on the fixture's clock, which moves only when told to. Without this
        // step in each round the PDF would wait for ever.
        h.clock.advance(60'000);
        return h.top() && h.top()->page().folder.path() != h.at("Fractions");
      },
      30000));
  // The note's name comes from the file's, with the underscores turned into blanks and the ending
  // dropped.
  const QString note = h.at("Unsorted/Physics worksheet 3");
  EXPECT_EQ(h.top()->page().folder.path(), note);
  const Manifest m = Manifest::readNow(note);
  ASSERT_EQ(m.pages.size(), 3u);
  // Page indexes count from 0, so the third page has index 2.
  EXPECT_EQ(m.pages[2].index, 2);
  EXPECT_TRUE(QFileInfo::exists(note + "/" + *m.pages[0].src));
  EXPECT_TRUE(QFileInfo::exists(note + "/opened.json"));

  // Written in, it stays in the inbox when it closes, and the same bytes find it again.
  writeFile(note + "/" + *m.pages[0].ink, R"({"v":1,"strokes":[{"c":1,"p":[1,1,2,2],"w":[1,1]}],"texts":[]})");
  s.toHome();
  ASSERT_TRUE(h.settle(30000));
  // The note was written in, so closing it neither set it aside nor took it out of the inbox.
  ASSERT_EQ(s.unfiled().size(), 1u);
  s.act(s.openExternal(outside), "outside again");
  ASSERT_TRUE(waitUntil([&] { return h.top() != nullptr; }, 30000));
  EXPECT_EQ(h.top()->page().folder.path(), note);
  // A second import would have got the free name ending in " 2"; its absence shows that the first
  // note was used again.
  EXPECT_FALSE(QFileInfo::exists(h.at("Unsorted/Physics worksheet 3 2")));
}

}  // namespace
}  // namespace plumwick::test

namespace plumwick::test {
namespace {

TEST(NoteOpening, ThePdfGetterWritesTheNoteBackAndGivesItsLibraryPdf) {
  HomeFixture h;
  writePackedNote(h.at("Waves.pdf"), "amplitude");
  h.boot();
  const NoteRouteRef route = openNote(h, h.at("Waves.pdf"));
  writeFile(route->page().folder.path() + "/pages/t1.md", "wavelength\n");
  // The note stays open here: the getter packs the working copy on demand and gives the path in
  // the library, not that of the copy.
  EXPECT_EQ(await(route->page().libraryPdf(), 30000), h.at("Waves.pdf"));
  EXPECT_EQ(textInPdf(h.at("Waves.pdf")), "wavelength");
}

TEST(NoteOpening, ANoteWaitingInTheInboxGetsAFilingThatRecordsTheChosenFolder) {
  HomeFixture h;
  const QString outside = h.dir.filePath("Worksheet.pdf");
  writeFile(outside, blankPdf(1));
  writeFolderNote(h.at("Physics/Waves"), "Sound");  // a topic with a note in it
  std::optional<QString> chosen;
  // Captured by reference, so each case changes what the chooser gives just by setting the
  // variable.
  h.chooseFolder = [&](const QString&) { return readyFuture(chosen); };
  LauncherState& s = h.boot();
  s.act(s.openExternal(outside), "outside");
  ASSERT_TRUE(waitUntil([&] { return h.top() != nullptr; }, 30000));
  const auto filing = h.top()->page().filing;
  ASSERT_TRUE(filing);
  struct Case {
    std::optional<QString> folder;
    std::optional<QString> label;
  };
  // A dismissed chooser gives no label, a topic gives its path with " / " between the names, and
  // the library's top folder is called "Notes".
  for (const Case& c : {Case{std::nullopt, std::nullopt}, Case{h.at("Physics/Waves"), QString("Physics / Waves")},
                        Case{h.notes, QString("Notes")}}) {
    chosen = c.folder;
    EXPECT_EQ(await(filing->choose()), c.label);
  }
  // Closed, it goes where it was filed last; notes outside the inbox get no filing.
  s.toHome();
  ASSERT_TRUE(h.settle(30000));
  // The last choice was the top of the library, so the note lands there and not in Physics/Waves,
  // which was chosen before it. The move comes only with the closing.
  EXPECT_TRUE(QFileInfo::exists(h.at("Worksheet/plumwick.json")));
  EXPECT_FALSE(openNote(h, h.at("Physics/Waves/Sound"))->page().filing);
}

}  // namespace
}  // namespace plumwick::test
