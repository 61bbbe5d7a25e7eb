// Making notes and folders from the home: every one lands in the shown
// folder with a clean free name, in the formats on disk, and opens in the
// editor; a blank folder name makes nothing; a PDF that is no PDF says so.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "app/base/file_slots.h"
#include "app/home/launcher_state.h"
#include "app/library/library_names.h"
#include "app/model/manifest.h"
#include "tests/home/home_fixture.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

// Waits for a new top route and gives its note folder.
QString openedFolder(HomeFixture& h, std::size_t shownBefore) {
  // The caller passes how many editors had been shown before its action, so an earlier one is not
  // taken for the new one. On a timeout the empty path makes the caller's comparison fail.
  if (!waitUntil([&] { return h.editors.shown.size() > shownBefore; }, 30000)) return {};
  return h.editors.shown.back()->page().folder.path();
}

TEST(NoteCreation, NewNotesOfOneDayGetFreeDateNamesInTheShownFolder) {
  HomeFixture h;
  QDir().mkpath(h.at("Physics"));
  LauncherState& s = h.boot();
  const auto physics = std::find_if(s.listing()->folders.begin(), s.listing()->folders.end(),
                                    [](const FolderInfo& f) { return f.name == "Physics"; });
  ASSERT_NE(physics, s.listing()->folders.end());
  s.act(s.enter(*physics), "enter");
  // Both are needed: the new note goes into the folder shown, and the listing may not be there yet
  // when the folder changes.
  ASSERT_TRUE(waitUntil([&] { return s.here() == h.at("Physics") && s.listing(); }));
  const QString today = Library::dateName(QDateTime::currentDateTime());
  s.act(s.newNote(), "note");
  const QString first = openedFolder(h, 0);
  EXPECT_EQ(first, h.at("Physics/" + today));
  s.toHome();
  // The first note has to be fully closed before the text is written into it and the second is
  // asked for; otherwise its closing could overlap with both.
  ASSERT_TRUE(h.settle(30000));
  // Written in, so it stays when it closes, and the next one needs another name.
  writeFile(first + "/" + *Manifest::readNow(first).pages[0].md, "Waves");
  s.act(s.newNote(), "note");
  const QString second = openedFolder(h, 1);
  // The first note keeps the plain date, so the second gets the same date followed by " 2".
  EXPECT_EQ(second, h.at("Physics/" + today + " 2"));
  EXPECT_EQ(Manifest::readNow(second).pages.at(0).kind, PageKind::flow);
}

// The same call asks for a subject at the top of the library and for a topic inside a folder; only
// the folder shown differs.
TEST(NoteCreation, AFolderIsASubjectAtTheTopATopicInsideAndNeedsAName) {
  HomeFixture h;
  LauncherState& s = h.boot();
  struct Case {
    std::optional<QString> answer;
    bool made;
  };
  // Dismissed, blank and white space make nothing; a name with a slash is cleaned.
  const Case cases[] = {{std::nullopt, false}, {"", false}, {"  \t ", false}, {"Maths/Algebra", true}};
  for (const Case& c : cases) {
    h.answer = c.answer;
    bool finished = false;
    // Each question is waited out before the next answer is set. An answer that makes nothing
    // leaves no trace on disk to wait for, so the end of the future is the only sign.
    s.newFolder().then([&] { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
  }
  // All four rounds asked, also those that made nothing.
  ASSERT_EQ(h.asked.size(), 4u);
  EXPECT_EQ(h.asked[0].title, "New subject");
  EXPECT_EQ(h.asked[0].hint, "For example: Physics");
  EXPECT_EQ(h.asked[0].start, "");
  // Four answers, one folder: only "Maths/Algebra" counts as a name.
  ASSERT_TRUE(waitUntil([&] { return s.listing()->folders.size() == 1; }));
  // A copy, because entering the folder below replaces the listing this entry comes from.
  const FolderInfo made = s.listing()->folders[0];
  EXPECT_FALSE(made.name.contains('/'));
  EXPECT_TRUE(QFileInfo(made.dir).isDir());
  // The parent is the notes folder itself, so the slash in the name did not turn into a folder
  // Maths with Algebra inside it.
  EXPECT_EQ(QFileInfo(made.dir).absolutePath(), QFileInfo(h.notes).absoluteFilePath());

  s.act(s.enter(made), "enter");
  ASSERT_TRUE(waitUntil([&] { return s.here() == made.dir; }));
  h.answer = "Waves";
  s.act(s.newFolder(), "topic");
  ASSERT_TRUE(waitUntil([&] { return QFileInfo(made.dir + "/Waves").isDir(); }));
  EXPECT_EQ(h.asked.back().title, "New topic");
  EXPECT_EQ(h.asked.back().hint, "For example: Waves");
}

TEST(NoteCreation, ACanvasNoteHoldsOneCanvasPageAndOpensItsCanvas) {
  HomeFixture h;
  writeFolderNote(h.notes, "Canvas", "an older one");
  LauncherState& s = h.boot();
  s.act(s.newMapNote(), "canvas");
  const QString note = openedFolder(h, 0);
  EXPECT_EQ(note, h.at("Canvas 2"));  // the name is taken
  EXPECT_TRUE(h.editors.shown.back()->page().openMap);
  const Manifest m = Manifest::readNow(note);
  ASSERT_EQ(m.pages.size(), 1u);
  EXPECT_EQ(m.pages[0].kind, PageKind::canvas);
  // Only the folder name gets the number; the title in the manifest stays "Canvas".
  EXPECT_EQ(m.title, "Canvas");
}

// Puts a fixed answer in place of the PDF chooser for as long as it lives. The chooser is shared
// by the whole program, so the earlier one is put back at the end; otherwise later tests would get
// this answer too.
class PdfChoice {
 public:
  explicit PdfChoice(std::optional<QString> path) {
    saved = pickPdfFile();
    // The path is captured by value, so the chooser doesn't depend on the constructor's argument.
    // Its future is finished from the start and no dialog opens.
    pickPdfFile() = [path] { return QtFuture::makeReadyFuture(path); };
  }
  ~PdfChoice() { pickPdfFile() = saved; }

 private:
  FileChooser saved;
};

TEST(NoteCreation, AChosenPdfBecomesAFolderNoteInTheShownFolderNotInUnsorted) {
  HomeFixture h;
  QDir().mkpath(h.at("Biology"));
  LauncherState& s = h.boot();
  s.act(s.enter(s.listing()->folders.at(0)), "enter");
  ASSERT_TRUE(waitUntil([&] { return s.here() == h.at("Biology"); }));
  const QString outside = h.dir.filePath("mail/Cells worksheet.pdf");
  writeFile(outside, blankPdf(2));
  // Has to be in place before importPdf() asks, and stays until the end of the test.
  PdfChoice choice(outside);
  s.act(s.importPdf(), "pdf");
  const QString note = openedFolder(h, 0);
  EXPECT_EQ(note, h.at("Biology/Cells worksheet"));
  const Manifest m = Manifest::readNow(note);
  // One note page for each page of the PDF, and blankPdf(2) makes two.
  ASSERT_EQ(m.pages.size(), 2u);
  EXPECT_EQ(m.pages[1].kind, PageKind::pdf);
  EXPECT_TRUE(QFileInfo::exists(note + "/" + *m.pages[0].src));
  EXPECT_TRUE(s.unfiled().empty());
  EXPECT_FALSE(QFileInfo::exists(note + "/opened.json"));  // no inbox record
  // The import copies: the chosen file stays where it was.
  EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST(NoteCreation, APdfThatIsNoPdfIsReportedAndLeavesNothingBehind) {
  HomeFixture h;
  LauncherState& s = h.boot();
  const QString outside = h.dir.filePath("notes.pdf.txt");
  writeFile(outside, "not a pdf");
  {
    // The block ends this choice before the next one is made, so each saves and restores the same
    // original chooser.
    PdfChoice choice(outside);
    bool finished = false;
    s.importPdf().then([&] { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }, 30000));
  }
  EXPECT_TRUE(h.problemShown("Could not import the PDF"));
  EXPECT_EQ(h.problems.back().message, "Check that the file is a PDF and try again.");
  EXPECT_TRUE(h.editors.shown.empty());
  // The rejected file is called notes.pdf.txt, so a folder left by the import would have "notes"
  // in its name.
  EXPECT_TRUE(QDir(h.notes).entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter("notes").isEmpty());
  // Without a choice nothing happens at all.
  PdfChoice none(std::nullopt);
  bool finished = false;
  s.importPdf().then([&] { finished = true; });
  ASSERT_TRUE(waitUntil([&] { return finished; }));
  // Still the one problem from the broken file: closing the chooser is not reported as a failure.
  EXPECT_EQ(h.problems.size(), 1u);
}

TEST(CardActions, RenameMoveColourAndDeleteChangeTheLibraryAndTheListing) {
  HomeFixture h;
  const QString note = writeFolderNote(h.notes, "Fractions", "halves");
  QDir().mkpath(h.at("Maths"));
  LauncherState& s = h.boot();
  // Runs an action to its end and says whether it got there in 20 s. The checks on disk that
  // follow rely on the action having finished.
  auto run = [&](QFuture<void> action) {
    bool finished = false;
    action.then([&] { finished = true; });
    return waitUntil([&] { return finished; }, 20000);
  };
  // A rename asks with the name as its start; a blank answer keeps it.
  h.answer = "  ";
  ASSERT_TRUE(run(s.rename(note, "Fractions")));
  EXPECT_EQ(h.asked.back().start, "Fractions");
  // The blank answer ended the rename without an error, and the note is still under its old name.
  EXPECT_TRUE(QFileInfo::exists(note));
  h.answer = "Halves";
  ASSERT_TRUE(run(s.rename(h.at("Maths"), "Maths")));
  EXPECT_TRUE(QFileInfo(h.at("Halves")).isDir());
  // Moved into the folder the chooser gives.
  QString asked;
  h.showChooser = [&](std::vector<ChooserRow>, QString title) {
    asked = title;
    return QtFuture::makeReadyFuture(std::optional<QString>(h.at("Halves")));
  };
  // The chooser is set first and the state made after it. From here on the test works through t,
  // taken from h.s after make(), and no longer through s.
  h.make();
  LauncherState& t = *h.s;
  t.start();
  ASSERT_TRUE(h.drawUntil([&] { return t.listing().has_value(); }));
  ASSERT_TRUE(run(t.moveTo(note)));
  EXPECT_EQ(asked, "Move to…");
  EXPECT_TRUE(QFileInfo::exists(h.at("Halves/Fractions")));
  // A folder can't be moved into itself.
  EXPECT_FALSE(t.canMove(h.at("Halves"), h.at("Halves")));
  // Looks the folder up afresh on each call, because a new listing makes older pointers into it
  // invalid. Null means either that there is no listing or that the folder isn't in it.
  auto halves = [&]() -> const FolderInfo* {
    if (!t.listing()) return nullptr;
    for (const FolderInfo& f : t.listing()->folders)
      if (f.name == "Halves") return &f;
    return nullptr;
  };
  h.colourAnswer = 0xFF38C793;
  ASSERT_TRUE(run(t.pickColour(h.at("Halves"), 0xFF38C793)));
  // The action's end doesn't promise a new listing, so the colour is waited for where the home
  // reads it.
  ASSERT_TRUE(waitUntil([&] { return halves() && halves()->colour; }));
  EXPECT_EQ(*halves()->colour, 0xFF38C793u);
  ASSERT_TRUE(run(t.deleteItem(h.at("Halves"), "Halves")));
  EXPECT_FALSE(QFileInfo::exists(h.at("Halves")));
  // The listing is checked as well, because halves() is also null while there is none, which would
  // pass as a deletion.
  ASSERT_TRUE(waitUntil([&] { return t.listing() && !halves(); }));
}

}  // namespace
}  // namespace plumwick::test
