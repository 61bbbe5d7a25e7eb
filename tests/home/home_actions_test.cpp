// The home actions on a temporary library: delete with its undo, move with
// its undo and its refusals, rename, colour, restore from the trash, showing
// a folder, and the default-PDF offer's button and dismissal.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <map>

#include "app/base/device_state.h"
#include "app/home/launcher_state.h"
#include "app/library/note_store.h"
#include "tests/home/home_fixture.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

// Every file below `dir` by its relative path, with its bytes.
std::map<QString, QByteArray> contents(const QString& dir) {
  // Maps of this kind compare by path and bytes, so two equal ones mean equal trees. Hidden files
  // count, empty folders leave no trace, and a missing directory gives an empty map.
  std::map<QString, QByteArray> out;
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    out[QDir(dir).relativeFilePath(file)] = readFile(file);
  }
  return out;
}

// Gives true once the action has succeeded. A future that ends in an exception skips the
// continuation, so it reads as false when the 20 s are over; the tests rely on this to show that
// an action deals with its own failures.
bool finish(QFuture<void> action) {
  bool finished = false;
  action.then([&] { finished = true; });
  return waitUntil([&] { return finished; }, 20000);
}

// Looks at the folder on show and no deeper: folders by their name, then notes by their title.
// Before the first listing has come the answer is false.
bool listed(const LauncherState& s, const QString& name) {
  if (!s.listing()) return false;
  for (const FolderInfo& f : s.listing()->folders)
    if (f.name == name) return true;
  for (const NoteInfo& n : s.listing()->notes)
    if (n.title == name) return true;
  return false;
}

// Runs a top-level note, a note in a folder, a whole folder, and a note whose old name was taken
// in the meantime, each in a library of its own.
TEST(HomeActions, DeleteOffersAnUndoThatPutsTheItemBackInPlace) {
  struct Case {
    const char* entity;  // relative to the library
    const char* name;
    const char* takenMeanwhile;  // a new item of the same name, or null
    const char* restoredAt;
  };
  const Case cases[] = {
      {"Fractions", "Fractions", nullptr, "Fractions"},
      {"Maths/Halves", "Halves", nullptr, "Maths/Halves"},
      {"Maths", "Maths", nullptr, "Maths"},
      {"Maths/Halves", "Halves", "Maths/Halves", "Maths/Halves 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entity);
    HomeFixture h;
    writeFolderNote(h.notes, "Fractions", "three quarters");
    writeFolderNote(h.at("Maths"), "Halves", "one half");
    const QString entity = h.at(c.entity);
    const auto before = contents(entity);
    LauncherState& s = h.boot();
    ASSERT_TRUE(finish(s.deleteItem(entity, c.name)));
    EXPECT_FALSE(QFileInfo::exists(entity));
    ASSERT_EQ(h.undos.size(), 1u);
    EXPECT_EQ(h.undos[0].text, QString("Deleted \"%1\"").arg(c.name));
    // Takes the old place with a new note, so the undo has to step aside to "Halves 2" instead of
    // writing over it.
    if (c.takenMeanwhile) writeFolderNote(h.at("Maths"), "Halves", "a new one");
    // The undo is started but not awaited, which is why the result is waited for on the disk.
    h.undos[0].undo();
    const QString back = h.at(c.restoredAt);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(back); }, 20000));
    // Holds for "Halves 2" as well: the folder gets another name, but the bytes inside it, the
    // manifest's included, stay as they were.
    EXPECT_EQ(contents(back), before);
    // The home lists the top of the library here, so a note that came back inside Maths would not
    // be found by its title.
    if (QFileInfo(back).absolutePath() == h.notes) {
      EXPECT_TRUE(waitUntil([&] { return listed(s, c.name); }));
    }
  }
}

TEST(HomeActions, MoveRefusesItselfAndItsOwnFolderAndNamesThePlaceInItsUndo) {
  HomeFixture h;
  writeFolderNote(h.notes, "Fractions", "three quarters");
  writeFolderNote(h.at("Maths/Waves"), "Tides", "high and low");
  LauncherState& s = h.boot();
  const auto before = contents(h.notes);
  // Into itself, into a folder inside it and into the folder that holds it: nothing.
  for (const auto& [item, target] : {std::pair{"Maths", "Maths"}, std::pair{"Maths", "Maths/Waves"},
                                     std::pair{"Fractions", ""}, std::pair{"Maths/Waves/Tides", "Maths/Waves"}}) {
    // cleanPath drops the trailing slash an empty target can leave, so that the library folder is
    // compared in its plain form.
    ASSERT_TRUE(finish(s.moveInto(h.at(item), QDir::cleanPath(h.at(target)))));
  }
  EXPECT_EQ(contents(h.notes), before);
  // A refused move must not offer an undo, since there would be nothing to take back.
  EXPECT_TRUE(h.undos.empty());

  const auto note = contents(h.at("Fractions"));
  ASSERT_TRUE(finish(s.moveInto(h.at("Fractions"), h.at("Maths/Waves"))));
  EXPECT_EQ(contents(h.at("Maths/Waves/Fractions")), note);
  ASSERT_EQ(h.undos.size(), 1u);
  // The message names the last folder of the target alone, so Maths/Waves reads as Waves.
  EXPECT_EQ(h.undos[0].text, "Moved \"Fractions\" to Waves");
  // Into the folder the home shows at its top reads as "Notes".
  ASSERT_TRUE(finish(s.moveInto(h.at("Maths/Waves/Tides"), h.notes)));
  ASSERT_EQ(h.undos.size(), 2u);
  EXPECT_EQ(h.undos[1].text, "Moved \"Tides\" to Notes");
  EXPECT_TRUE(QFileInfo::exists(h.at("Tides")));
  // Undo acts on the remembered paths, in any order.
  h.undos[0].undo();
  // Started while the first undo may still be at work. The wait below therefore asks for both
  // notes, and then the whole library is compared with its state before the moves.
  h.undos[1].undo();
  ASSERT_TRUE(waitUntil(
      [&] { return QFileInfo::exists(h.at("Fractions")) && QFileInfo::exists(h.at("Maths/Waves/Tides")); }, 20000));
  EXPECT_EQ(contents(h.notes), before);
}

TEST(HomeActions, APdfNotesWorkingCopyFollowsItsMovesRenamesAndUndo) {
  HomeFixture h;
  const QString pdf = h.at("Waves.pdf");
  writePackedNote(pdf, "crest and trough");
  QDir().mkpath(h.at("Physics"));
  LauncherState& s = h.boot();
  NoteStore& store = *s.noteStore();
  // Opening the PDF makes the store create its working copy. Without one there would be nothing to
  // follow the moves below.
  ASSERT_TRUE(test::await(store.open(pdf), 20000).has_value());
  // The working copy of the PDF at `at` knows that it belongs to it.
  const auto attached = [&](const QString& at) {
    // Goes there and back: from the PDF's path to the folder of its working copy, and from that
    // folder to the PDF recorded for it. A copy left behind under the old path, or one that still
    // names the old PDF, fails the comparison.
    const auto holder = test::await(store.pdfOf(store.folderFor(at)), 20000);
    return holder && QDir::cleanPath(*holder) == QDir::cleanPath(at);
  };
  ASSERT_TRUE(attached(pdf));
  ASSERT_TRUE(finish(s.moveInto(pdf, h.at("Physics"))));
  const QString moved = h.at("Physics/Waves.pdf");
  ASSERT_TRUE(QFileInfo(moved).isFile());
  EXPECT_TRUE(attached(moved));
  ASSERT_EQ(h.undos.size(), 1u);
  EXPECT_EQ(h.undos[0].text, "Moved \"Waves\" to Physics");
  h.undos[0].undo();
  ASSERT_TRUE(waitUntil([&] { return QFileInfo(pdf).isFile(); }, 20000));
  // A second wait of its own, as the PDF can be back in place before its working copy has
  // followed.
  ASSERT_TRUE(waitUntil([&] { return attached(pdf); }, 20000));
  // The name is given without an ending, and the file keeps its .pdf.
  h.answer = "Tides";
  ASSERT_TRUE(finish(s.rename(pdf, "Waves")));
  ASSERT_TRUE(QFileInfo(h.at("Tides.pdf")).isFile());
  EXPECT_TRUE(attached(h.at("Tides.pdf")));
}

TEST(HomeActions, RenameKeepsTheNotesFilesAndABlankOrCancelledNameChangesNothing) {
  HomeFixture h;
  writeFolderNote(h.notes, "Fractions", "three quarters");
  QDir().mkpath(h.at("Maths"));
  LauncherState& s = h.boot();
  const auto note = contents(h.at("Fractions"));
  const auto before = contents(h.notes);
  // No value stands for a cancelled dialog, three spaces for a blank name. Both must leave every
  // file as it was.
  for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>("   ")}) {
    h.answer = answer;
    ASSERT_TRUE(finish(s.rename(h.at("Fractions"), "Fractions")));
    EXPECT_EQ(contents(h.notes), before);
  }
  EXPECT_EQ(h.asked.back().title, "Rename");
  EXPECT_EQ(h.asked.back().start, "Fractions");
  h.answer = "Quarters";
  ASSERT_TRUE(finish(s.rename(h.at("Fractions"), "Fractions")));
  ASSERT_TRUE(QFileInfo(h.at("Quarters")).isDir());
  // The manifest names the note, so only it may differ.
  auto renamed = contents(h.at("Quarters"));
  auto kept = note;
  // Taken out of both maps, so that what remains must agree byte for byte.
  renamed.erase("plumwick.json");
  kept.erase("plumwick.json");
  EXPECT_EQ(renamed, kept);
  EXPECT_EQ(firstPageText(h.at("Quarters")), "three quarters");
  // The listing is refreshed after the files have changed, so it is waited for. Asking for both
  // conditions rules out a list that shows the note under its old and its new name.
  EXPECT_TRUE(waitUntil([&] { return listed(s, "Quarters") && !listed(s, "Fractions"); }));
  h.answer = "Algebra";
  ASSERT_TRUE(finish(s.rename(h.at("Maths"), "Maths")));
  EXPECT_TRUE(QFileInfo(h.at("Algebra")).isDir());
  EXPECT_TRUE(h.undos.empty());  // renaming offers no undo
}

TEST(HomeActions, AColourPickedInTheDialogPersistsAndADismissedOneChangesNothing) {
  HomeFixture h;
  QDir().mkpath(h.at("Maths"));
  LauncherState& s = h.boot();
  // No value here means the colour dialog was dismissed. In that case not even a folder.json may
  // be written.
  h.colourAnswer.reset();
  ASSERT_TRUE(finish(s.pickColour(h.at("Maths"), 0xFF4F7CF7)));
  EXPECT_FALSE(QFileInfo::exists(h.at("Maths/folder.json")));
  h.colourAnswer = 0xFFF46AC2;
  ASSERT_TRUE(finish(s.pickColour(h.at("Maths"), 0xFF4F7CF7)));
  EXPECT_EQ(h.colourShown, (std::vector<std::uint32_t>{0xFF4F7CF7, 0xFF4F7CF7}));
  // A new start reads it back from the folder.
  LauncherState& again = h.boot();
  ASSERT_TRUE(again.listing());
  const auto maths = std::find_if(again.listing()->folders.begin(), again.listing()->folders.end(),
                                  [](const FolderInfo& f) { return f.name == "Maths"; });
  ASSERT_NE(maths, again.listing()->folders.end());
  // Compared as an optional, so a folder read back without any colour fails as well.
  EXPECT_EQ(maths->colour, std::optional<std::uint32_t>(0xFFF46AC2));
}

TEST(HomeActions, RestoreReturnsToTheRememberedPlaceOrTheLibraryAndSaysWhere) {
  struct Case {
    const char* entity;
    bool dropFolder;  // the folder it came from is deleted meanwhile
    const char* restoredAt;
    const char* said;
  };
  // In these messages the top of the library is called "My notes", while the undo text of a move
  // calls it "Notes".
  const Case cases[] = {
      {"Maths/Halves", false, "Maths/Halves", "Halves is back in Maths"},
      {"Maths/Halves", true, "Halves", "Halves is back in My notes"},
      {"Fractions", false, "Fractions", "Fractions is back in My notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.restoredAt));
    HomeFixture h;
    writeFolderNote(h.notes, "Fractions", "three quarters");
    writeFolderNote(h.at("Maths"), "Halves", "one half");
    const auto before = contents(h.at(c.entity));
    LauncherState& s = h.boot();
    // The "x" is deliberate: the message checked at the end says Halves or Fractions, so it cannot
    // have taken the name from this argument.
    ASSERT_TRUE(finish(s.deleteItem(h.at(c.entity), "x")));
    // With Maths gone, the remembered place no longer exists, and the note comes back at the top
    // of the library.
    if (c.dropFolder) {
      ASSERT_TRUE(QDir(h.at("Maths")).removeRecursively());
    }
    ASSERT_TRUE(finish(s.goPlace(Place::trash)));
    ASSERT_TRUE(waitUntil([&] { return s.trashed() && s.trashed()->size() == 1; }));
    // Copied, not referred to, because restoring changes the list that this item stands in.
    const Trashed item = s.trashed()->front();
    ASSERT_TRUE(finish(s.restoreTrashed(item)));
    EXPECT_EQ(contents(h.at(c.restoredAt)), before);
    ASSERT_TRUE(s.trashed());
    EXPECT_TRUE(s.trashed()->empty());
    ASSERT_FALSE(h.dones.isEmpty());
    EXPECT_EQ(h.dones.back(), c.said);
  }
}

TEST(HomeActions, ShowFolderGoesThroughTheRevealAndReportsItsFailure) {
  HomeFixture h;
  QStringList revealed;
  bool fail = false;
  // Takes the place of the system's file manager: it notes the path and fails on demand, with the
  // flag read at each call.
  h.reveal = [&](const QString& path) {
    revealed << path;
    if (fail)
      return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("The file was not found.")));
    return QtFuture::makeReadyFuture();
  };
  LauncherState& s = h.boot();
  ASSERT_TRUE(finish(s.showFolder(h.notes)));
  EXPECT_EQ(revealed, QStringList{h.notes});
  EXPECT_TRUE(h.problems.empty());
  fail = true;
  // finish would give false for a failed future, so this also shows that showFolder turns the
  // failure into a problem on the screen and ends normally itself.
  ASSERT_TRUE(finish(s.showFolder(h.notes)));
  ASSERT_EQ(h.problems.size(), 1u);
  EXPECT_EQ(h.problems[0].title, "Could not show the folder");
  // The user gets the path to open by hand, in place of the exception's own words.
  EXPECT_EQ(h.problems[0].message, "Open it yourself: " + h.notes);
}

TEST(HomeActions, ThePdfDefaultButtonSetsTheDefaultAndDismissingIsForGood) {
  HomeFixture h;
  bool isDefault = false;
  int asked = 0;
  // Answers whether the offer should be made, hence the negation: true while another program is
  // the default. The counter shows later whether the question was put at all.
  h.pdfDefault = [&] {
    ++asked;
    return QtFuture::makeReadyFuture(!isDefault);
  };
  bool refuse = false;
  h.setPdfDefault = [&] {
    if (refuse) return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("no such tool")));
    isDefault = true;
    return QtFuture::makeReadyFuture();
  };
  LauncherState& s = h.boot();
  ASSERT_TRUE(waitUntil([&] { return s.offerPdfDefault(); }));
  refuse = true;
  // A failed attempt raises a problem and leaves the offer standing, so the user can try again.
  ASSERT_TRUE(finish(s.openPdfDefaults()));
  EXPECT_TRUE(s.offerPdfDefault());
  ASSERT_EQ(h.problems.size(), 1u);
  EXPECT_EQ(h.problems[0].title, "Could not make Plumwick the PDF program");
  refuse = false;
  ASSERT_TRUE(finish(s.openPdfDefaults()));
  EXPECT_FALSE(s.offerPdfDefault());  // the check after it finds the program the default

  // Offered again (someone else took the default), then dismissed: never asked again.
  isDefault = false;
  LauncherState& t = h.boot();
  ASSERT_TRUE(waitUntil([&] { return t.offerPdfDefault(); }));
  t.dismissPdfDefault();
  EXPECT_FALSE(t.offerPdfDefault());
  // The offer goes at once, but the dismissal reaches state.json a little later. The next start
  // reads that file, so it has to be there first.
  ASSERT_TRUE(waitUntil([&] { return readFile(h.state + "/state.json").contains("pdfDefaultDismissed"); }));
  const int before = asked;
  LauncherState& u = h.boot();
  // Waits until this start has its listing, so that the unchanged counter below is not just the
  // result of looking too early.
  ASSERT_TRUE(h.drawUntil([&] { return u.listing().has_value(); }));
  EXPECT_FALSE(u.offerPdfDefault());
  EXPECT_EQ(asked, before);
}

}  // namespace
}  // namespace plumwick::test
