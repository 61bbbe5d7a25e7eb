// The folder chooser: which folders it offers for filing, moving and a new
// place, how its rows look and answer, and filing a note from the inbox
// through it, from the launcher's hook and from the editor's chip.
#include "app/home/folder_chooser.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTest>

#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_dialog.h"
#include "app/design/ds_popup.h"
#include "app/editor/editor_bars.h"
#include "app/editor/editor_screen.h"
#include "app/editor/filing_chip.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/note_entry.h"
#include "app/home/future_await.h"
#include "app/home/launcher.h"
#include "app/library/note_library.h"
#include "tests/home/home_fixture.h"

namespace plumwick::test {
namespace {

// Maths holds a note; Physics/Waves/Sound are plain folders; Unsorted holds
// the note from outside and a folder of its own.
struct Shelf {
  // Order matters here: root is built from dir, and library from root. When a Shelf goes out of
  // scope the temporary directory takes the whole tree with it.
  QTemporaryDir dir;
  QString root = dir.filePath("notes");
  NoteLibrary library{root};
  Shelf() {
    writeFolderNote(root + "/Maths", "Fractions");
    // mkpath makes the folders on the way too, so this one call gives Physics, Waves and Sound,
    // none of which holds a note.
    QDir().mkpath(root + "/Physics/Waves/Sound");
    writeFolderNote(root + "/Unsorted", "Worksheet");
    QDir().mkpath(root + "/Unsorted/Sub");
  }
  // Joins the parts without cleaning them, so an empty rel would leave a trailing slash. The row
  // helper below hands over root itself in that case.
  QString at(const QString& rel) const { return root + "/" + rel; }
};

// Compares whole lists, so a change in the order of the rows fails here just like a wrong label,
// depth or path.
TEST(FolderChooser, RowsForFilingMovingAndANewPlace) {
  Shelf s;
  const QString root = s.root;
  auto row = [&](QString key, bool top, QString label, int depth, QString rel, bool current = false) {
    return ChooserRow{key, top, label, depth, rel.isEmpty() ? root : s.at(rel), current};
  };
  // Rows for filing carry their whole path as the label and stay at depth 1, as in "Physics /
  // Waves / Sound". Rows for moving name the last folder alone and use the real depth, so the same
  // folder is "Sound" at depth 3 there.
  const std::vector<ChooserRow> filing = {
      row("file:root", true, "Notes", 0, ""),
      row("file:Maths", false, "Maths", 1, "Maths"),
      row("file:Physics", false, "Physics", 1, "Physics"),
      row("file:Physics/Waves", false, "Physics / Waves", 1, "Physics/Waves"),
      row("file:Physics/Waves/Sound", false, "Physics / Waves / Sound", 1, "Physics/Waves/Sound"),
  };
  struct Case {
    const char* what;
    // What is to be placed, or nothing when a place is picked for something new. With nothing
    // given the rows are those of filing, "file:" keys included, even though the filing flag is
    // false.
    std::optional<QString> thing;
    bool filing;
    std::vector<ChooserRow> rows;
  } cases[] = {
      // Neither Unsorted nor anything inside it is offered for filing.
      {"filing", s.at("Unsorted/Worksheet"), true, filing},
      {"a new place", std::nullopt, false, filing},
      // Moving lists the holder dimmed and leaves out the moved folder and
      // what lies inside it; Unsorted is a place like any other here.
      {"moving a folder",
       s.at("Physics/Waves"),
       false,
       {row("move:none", true, "Notes", 0, ""), row("move:Maths", false, "Maths", 1, "Maths"),
        row("move:Physics", false, "Physics", 1, "Physics", true),
        row("move:Unsorted", false, "Unsorted", 1, "Unsorted"),
        row("move:Unsorted/Sub", false, "Sub", 2, "Unsorted/Sub")}},
      {"moving a note",
       s.at("Maths/Fractions"),
       false,
       {row("move:none", true, "Notes", 0, ""), row("move:Maths", false, "Maths", 1, "Maths", true),
        row("move:Physics", false, "Physics", 1, "Physics"),
        row("move:Physics/Waves", false, "Waves", 2, "Physics/Waves"),
        row("move:Physics/Waves/Sound", false, "Sound", 3, "Physics/Waves/Sound"),
        row("move:Unsorted", false, "Unsorted", 1, "Unsorted"),
        row("move:Unsorted/Sub", false, "Sub", 2, "Unsorted/Sub")}},
  };
  for (const Case& c : cases) EXPECT_EQ(chooserRows(s.library, root, c.thing, c.filing), c.rows) << c.what;

  // Only the first component counts, in any case.
  EXPECT_TRUE(underUnsorted(s.library, s.at("Unsorted")));
  // Shelf makes no folder Old, so the answer has to hold for a path that is not on the disk.
  EXPECT_TRUE(underUnsorted(s.library, s.at("unsorted/Old")));
  EXPECT_FALSE(underUnsorted(s.library, s.at("Physics/Unsorted")));
  EXPECT_FALSE(underUnsorted(s.library, root));

  // The words depend on the filing flag, until a title of the caller's own is given, which then
  // replaces them.
  EXPECT_EQ(chooserTitle(true, std::nullopt), "Save to folder");
  EXPECT_EQ(chooserTitle(false, std::nullopt), "Move to");
  EXPECT_EQ(chooserTitle(true, QString("Put “Term 1” in")), "Put “Term 1” in");
}

TEST(FolderChooser, TheDialogAnswersTheTappedRowAndNothingOnCancelOrBeside) {
  // This override is static and outlives the test, so the last line hands back nullopt to lift it
  // for the tests that follow in the same process.
  Ds::setReducedMotionForTest(true);
  Shelf s;
  QWidget window;
  window.resize(1000, 700);
  window.show();
  // The moved note lies in Maths, which makes Maths the holder: its row is listed, but must not
  // answer.
  const auto rows = chooserRows(s.library, s.root, s.at("Maths/Fractions"), false);
  // Shows the dialog and runs the loop once, so that its route can be found right after. The
  // future stays open until a row, Cancel or a tap beside the dialog settles it.
  auto open = [&] {
    QFuture<std::optional<QString>> chosen = showFolderChooser(&window, rows, "Move to");
    QCoreApplication::processEvents();
    return chosen;
  };
  // value(0) gives null on an empty list, so this doubles as the check that the dialog has gone.
  auto routeNow = [&] { return DsOverlayRoute::openOn(&window).value(0); };

  QFuture<std::optional<QString>> chosen = open();
  ASSERT_TRUE(routeNow());
  auto* frame = routeNow()->findChild<DialogFrame*>("dialog");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->accessibleName(), "Move to");
  EXPECT_LE(frame->width(), 400);
  EXPECT_LE(routeNow()->findChild<QWidget*>("chooser-rows")->height(), 360);
  // A row three levels down sits two steps further in than a top-level one.
  EXPECT_EQ(MoveRow::indentFor(0), MoveRow::indentFor(1));
  // Each level below the first adds 16, so depth 3 is (3 - 1) * 16 = 32 further in than depth 1.
  EXPECT_EQ(MoveRow::indentFor(3), MoveRow::indentFor(1) + 32);
  // The holder cannot be chosen; another folder can.
  auto* holder = routeNow()->findChild<MoveRow*>("move:Maths");
  ASSERT_TRUE(holder);
  EXPECT_FALSE(holder->enabled());
  // Calls the slot directly, past any mouse handling, so the row itself has to refuse. The events
  // run next give a queued answer the chance to arrive before the future is checked.
  QMetaObject::invokeMethod(holder, "activate");
  QCoreApplication::processEvents();
  EXPECT_FALSE(chosen.isFinished());
  QMetaObject::invokeMethod(routeNow()->findChild<MoveRow*>("move:Physics/Waves"), "activate");
  EXPECT_EQ(await(chosen), s.at("Physics/Waves"));
  // routeNow takes the first route on the window. Opening the next dialog while this one is still
  // there could make the checks below look at the old one.
  ASSERT_TRUE(waitUntil([&] { return !routeNow(); }));

  chosen = open();
  for (DsButton* b : routeNow()->findChildren<DsButton*>())
    if (b->label() == "Cancel") QMetaObject::invokeMethod(b, "activate");
  EXPECT_EQ(await(chosen), std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return !routeNow(); }));

  chosen = open();
  // The frame is at most 400 wide in a window of 1000, so a point 3 pixels from the corner is
  // meant to fall beside it.
  QTest::mouseClick(routeNow(), Qt::LeftButton, {}, {3, 3});
  EXPECT_EQ(await(chosen), std::nullopt);
  Ds::setReducedMotionForTest(std::nullopt);
}

TEST(FolderChooser, FilingFromTheInboxRecordsTheChosenFolderAndSaysWhenItCannot) {
  HomeFixture h;
  const QString outside = h.dir.filePath("Worksheet.pdf");
  writeFile(outside, blankPdf(1));
  QDir().mkpath(h.at("Physics"));
  QDir().mkpath(h.at("Gone"));
  std::vector<ChooserRow> offered;
  QString asked;
  std::optional<QString> answer;
  // Stands in for the dialog. It keeps the rows and the title it was given and replies with what
  // answer holds at the moment of the call, so the test sets answer before each choose().
  h.showChooser = [&](std::vector<ChooserRow> rows, QString title) {
    offered = std::move(rows);
    asked = title;
    return readyFuture(answer);
  };
  LauncherState& s = h.boot();
  s.act(s.openExternal(outside), "outside");
  ASSERT_TRUE(waitUntil([&] { return h.top() != nullptr; }, 30000));
  const auto filing = h.top()->page().filing;
  ASSERT_TRUE(filing);

  answer = h.at("Physics");
  // The hook replies with a full path, while choose() gives back the label of the folder as seen
  // from the library.
  EXPECT_EQ(await(filing->choose()), "Physics");
  EXPECT_EQ(asked, "Save to folder");
  QStringList keys;
  for (const ChooserRow& r : offered) keys << r.key;
  // Unsorted is missing from the offer, and Gone comes before Physics although it was made after
  // it.
  EXPECT_EQ(keys, QStringList({"file:root", "file:Gone", "file:Physics"}));

  // The chosen folder went meanwhile: the problem, and the earlier choice stays.
  answer = h.at("Gone");
  // The folder is removed after it became the answer but before choose() acts on it, so the filing
  // itself has to notice.
  QDir(h.at("Gone")).removeRecursively();
  EXPECT_EQ(await(filing->choose()), std::nullopt);
  EXPECT_TRUE(h.problemShown("Could not file the PDF"));

  // Choosing records a target. The test looks for the note in Physics after going home and letting
  // the launcher settle, and Physics was the choice before the failed one.
  s.toHome();
  ASSERT_TRUE(h.settle(30000));
  EXPECT_TRUE(QFileInfo::exists(h.at("Physics/Worksheet/plumwick.json")));
  EXPECT_FALSE(QFileInfo::exists(h.at("Unsorted/Worksheet")));
}

TEST(FolderChooser, TheEditorsChipFilesThroughTheChooserOfTheLauncher) {
  Ds::setReducedMotionForTest(true);
  QTemporaryDir dir;
  const QString notes = dir.filePath("notes");
  QDir().mkpath(notes + "/Physics/Waves");
  const QString outside = dir.filePath("Worksheet.pdf");
  writeFile(outside, blankPdf(2));
  QWidget window;
  window.resize(1280, 800);
  Launcher::Options options;
  // adjust receives the launcher state's Env to change. With convertNotes off, the end of this
  // test looks for the note as a folder that holds plumwick.json.
  options.adjust = [](LauncherState::Env& env) { env.convertNotes = false; };
  auto* launcher = new Launcher(notes, dir.filePath("state"), nullptr, options, &window);
  launcher->setGeometry(window.rect());
  window.show();
  LauncherState& s = launcher->state();
  ASSERT_TRUE(waitUntil([&] { return s.listing().has_value(); }, 20000));
  s.act(s.openExternal(outside), "outside");
  // Null while no note is on top or its editor is not built yet. It is asked anew in each round of
  // the wait instead of being kept.
  auto editor = [&] {
    const auto top = s.navigator().top();
    return top ? launcher->editorOf(top) : nullptr;
  };
  ASSERT_TRUE(waitUntil([&] { return editor() && editor()->findChild<FilingChip*>("file-note"); }, 30000));
  FilingAction* action = editor()->findChild<FilingAction*>("filing-action");
  ASSERT_TRUE(action);
  QMetaObject::invokeMethod(action->chip(), "activate");
  MoveRow* waves = nullptr;
  // The assignment inside the condition is intended: it keeps the row that was found for the tap
  // below.
  ASSERT_TRUE(waitUntil([&] { return (waves = window.findChild<MoveRow*>("file:Physics/Waves")) != nullptr; }));
  EXPECT_FALSE(window.findChild<MoveRow*>("file:Unsorted"));
  QMetaObject::invokeMethod(waves, "activate");
  // The chip shows the same label as the chooser's row, with spaces around the slash, and not the
  // path on the disk.
  ASSERT_TRUE(waitUntil([&] { return action->filedTo() == "Physics / Waves"; }));

  // Closed, the note goes to that folder. (The tab's editor ends when it is
  // deleted later, which a test's loop has to let happen.)
  s.toHome();
  ASSERT_TRUE(waitUntil(
      [&] {
        // processEvents leaves deferred deletions alone when no event loop is running, so each
        // round delivers them itself. Without this the editor would stay alive and the wait would
        // run out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QFileInfo::exists(notes + "/Physics/Waves/Worksheet/plumwick.json");
      },
      30000));
  // The manifest may appear while the note is still being closed. The launcher is deleted after
  // that work has ended, too.
  ASSERT_TRUE(waitUntil([&] { return !s.noteOpen() && !s.closingNotes(); }, 30000));
  delete launcher;
  QCoreApplication::processEvents();
  Ds::setReducedMotionForTest(std::nullopt);
}

}  // namespace
}  // namespace plumwick::test
