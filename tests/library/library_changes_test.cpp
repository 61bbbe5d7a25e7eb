/*
 * Exercises the operations of NoteLibrary that change the disk: creating, renaming, moving,
 * dropping and converting notes and folders. Each test works on a LibraryFixture, a temporary
 * library whose clock stands still, and compares returned paths with the names and bytes then on
 * disk. Faults are switched on through f.ops between steps, so that a test can show what remains
 * after a full disk, a refused rename or a name taken at the last moment. Two rules recur: a taken
 * name gets a number instead of replacing anything, and a failed change leaves the entry as it
 * was.
 */
#include <gtest/gtest.h>

#include "app/library/library_disk.h"
#include "app/library/note_pdf_packer.h"
#include "app/model/manifest.h"
#include "tests/library/library_fixture.h"
#include "tests/support/pdf_bytes.h"

namespace plumwick {
namespace {

using test::exists;
using test::folderNote;
using test::LibraryFixture;
using test::put;
using test::readFile;

// The page entry as createNote writes it. Manifests are compared byte for byte, so key order and
// spacing matter.
const QByteArray newPage = R"({"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"})";

TEST(LibraryChanges, CreateNoteAndItsManifest) {
  LibraryFixture f;
  // An empty name gives "Untitled" and writes no title to the manifest. Maths does not exist yet
  // and is made along the way.
  const QString first = f.library.createNote("", f.at("Maths"));
  EXPECT_EQ(first, f.at("Maths/Untitled"));
  EXPECT_EQ(readFile(first + "/plumwick.json"), R"({"v":2,"pages":[)" + newPage + "]}");
  EXPECT_EQ(f.library.createNote("  ", f.at("Maths")), f.at("Maths/Untitled 2"));

  // The folder name loses the colon, which the manifest's title keeps. The third argument adds
  // "auto":true, the mark dropIfEmpty later looks for.
  const QString dated = f.library.createNote("5 March: lab", f.root, true);
  EXPECT_EQ(dated, f.at("5 March lab"));
  EXPECT_EQ(readFile(dated + "/plumwick.json"),
            R"({"v":2,"title":"5 March: lab","auto":true,"pages":[)" + newPage + "]}");

  // With the fourth argument createNote makes just the empty folder and leaves the manifest to
  // writeManifest.
  const QString blank = f.library.createNote("Canvas", f.root, false, true);
  EXPECT_TRUE(test::namesIn(blank).isEmpty());
  f.library.writeManifest(blank, {PageEntry::canvas()}, QString("Canvas"));
  // The comparison stops where the page id begins, as this test does not pin its value.
  EXPECT_TRUE(readFile(blank + "/plumwick.json").startsWith(R"({"v":2,"title":"Canvas","pages":[{"id":)"));
  EXPECT_FALSE(exists(blank + "/plumwick.json.tmp"));
}

TEST(LibraryChanges, CreateFailuresLeaveNothingBehind) {
  LibraryFixture f;
  // On a full disk the folder can still be made and half of the manifest written before the error,
  // so createNote has to remove both again. When read-only, making the folder already fails.
  f.ops.diskFull = true;
  EXPECT_THROW(f.library.createNote("Lab", f.root), FileSystemError);
  EXPECT_TRUE(test::namesIn(f.root).isEmpty());
  f.ops.diskFull = false;
  f.ops.readOnly = true;
  EXPECT_THROW(f.library.createNote("Lab", f.root), FileSystemError);
  EXPECT_THROW(f.library.createFolder("Maths"), FileSystemError);
  EXPECT_TRUE(test::namesIn(f.root).isEmpty());
}

TEST(LibraryChanges, CreateFolderAndColourIt) {
  LibraryFixture f;
  // Nothing is left of "?*:" once the characters unfit for a name are removed, so the default name
  // is used; the next folder of that name gets the number 2.
  EXPECT_EQ(f.library.createFolder("?*:"), f.at("New subject"));
  EXPECT_EQ(f.library.createFolder("New subject"), f.at("New subject 2"));
  const QString topic = f.library.createFolder("Algebra", f.at("Maths"));
  EXPECT_EQ(topic, f.at("Maths/Algebra"));
  f.library.setFolderColor(topic, 0xFF2196F3u);
  // The colour is stored as an unsigned decimal: 0xFF2196F3 is 4280391411, which would not fit a
  // signed 32-bit integer.
  EXPECT_EQ(readFile(topic + "/folder.json"), R"({"color":4280391411})");
  EXPECT_EQ(f.library.scan(f.at("Maths")).folders.at(0).colour, 0xFF2196F3u);

  // The write breaks off half-way, so the old colour survives only if the bytes go to
  // folder.json.tmp first; that file must be gone afterwards too.
  f.ops.diskFull = true;
  EXPECT_THROW(f.library.setFolderColor(topic, 1), FileSystemError);
  EXPECT_EQ(readFile(topic + "/folder.json"), R"({"color":4280391411})");
  EXPECT_FALSE(exists(topic + "/folder.json.tmp"));
}

TEST(LibraryChanges, RenameFoldersAndPdfNotes) {
  LibraryFixture f;
  put(f.at("Maths/x.txt"));
  put(f.at("Physics/x.txt"));
  put(f.at("Exam.pdf"), "exam");
  put(f.at("Other.pdf"), "other");
  folderNote(f.at("Cells"), "x");
  struct Case {
    QString entry, name, result;
  };
  // The cases run in order on one library and build on each other. The fourth turns Maths into
  // "Physics 2", and the eighth turns Exam.pdf into "Other 2.pdf", which leaves Other.pdf in place
  // for the ninth. A PDF and a folder note count as bearing the same note name, hence "Cells
  // 2.pdf" beside the folder Cells.
  const Case cases[] = {
      {"Maths", "Maths", "Maths"},            // unchanged
      {"Maths", "  Maths:", "Maths"},         // cleans to the same name
      {"Maths", "", "Maths"},                 // empty keeps the name
      {"Maths", "Physics", "Physics 2"},      // taken
      {"Physics", "physics", "physics"},      // names differ by case here
      {"Exam.pdf", "Exam", "Exam.pdf"},       // the same note name
      {"Exam.pdf", "  ", "Exam.pdf"},         // blank title
      {"Exam.pdf", "Other", "Other 2.pdf"},   // another PDF bears it
      {"Other.pdf", "Cells", "Cells 2.pdf"},  // a folder note bears it
  };
  for (const Case& c : cases) {
    const QString result = f.library.rename(f.at(c.entry), c.name);
    EXPECT_EQ(result, f.at(c.result)) << c.entry.toStdString() << " -> " << c.name.toStdString();
    EXPECT_TRUE(exists(result));
  }
  // The bytes show that the right file moved and that neither PDF was overwritten.
  EXPECT_EQ(readFile(f.at("Other 2.pdf")), "exam");
  EXPECT_EQ(readFile(f.at("Cells 2.pdf")), "other");
}

TEST(LibraryChanges, RenameFolderNoteFollowsItsTitle) {
  LibraryFixture f;
  const QString note = f.library.createNote("Lab", f.root);
  EXPECT_EQ(f.library.renameNote(note, "Cell: biology"), f.at("Cell biology"));
  EXPECT_TRUE(readFile(f.at("Cell biology/plumwick.json")).contains(R"("title":"Cell: biology")"));

  // A numbered folder already agrees with its title and is not renamed back.
  const QString numbered = f.library.createNote("Cell biology", f.root);
  EXPECT_EQ(numbered, f.at("Cell biology 2"));
  // The title differs from the folder name "Cell biology 2" in letter case and in the number, and
  // still counts as agreeing.
  EXPECT_EQ(f.library.renameNote(numbered, "cell biology"), numbered);

  // The new title cannot be put into a manifest that does not parse, so the call throws and the
  // folder keeps its name.
  put(f.at("Broken/plumwick.json"), "{nope");
  EXPECT_THROW(f.library.renameNote(f.at("Broken"), "Fixed"), std::exception);
  EXPECT_TRUE(exists(f.at("Broken")));
}

TEST(LibraryChanges, SyncFolderNameRetriesABusyFolder) {
  struct Case {
    int refused, retries;
    QString result;
    std::vector<int> sleeps;
  };
  // One first try plus the given retries, with a sleep before each retry. Three refusals cost
  // three sleeps and the fourth try succeeds; with 20 refusals all 16 tries fail after 15 sleeps,
  // and the folder stays "Old". Zero retries means a single try and no sleep.
  const Case cases[] = {
      {0, 15, "Title", {}},
      {3, 15, "Title", {400, 400, 400}},
      {20, 15, "Old", std::vector<int>(15, 400)},
      {1, 0, "Old", {}},
  };
  for (const Case& c : cases) {
    LibraryFixture f;
    const QString note = f.library.createNote("Old", f.root);
    // Writing the manifest directly changes the title without renaming the folder, which is the
    // mismatch syncFolderName has to settle.
    Manifest m = Manifest::readNow(note);
    m.title = "Title";
    m.writeNow(note);
    f.ops.refuseRenames = c.refused;
    EXPECT_EQ(f.library.syncFolderName(note, 400, c.retries), f.at(c.result)) << c.refused;
    EXPECT_EQ(f.ops.sleeps, c.sleeps) << c.refused;
  }
  LibraryFixture f;
  const QString titled = f.library.createNote("Same", f.root, true);
  EXPECT_EQ(f.library.syncFolderName(titled, 400, 15), titled);
  EXPECT_TRUE(f.ops.sleeps.empty());
}

TEST(LibraryChanges, MoveAndCanMove) {
  LibraryFixture f;
  put(f.at("Maths/Algebra/x.txt"));
  put(f.at("Maths/Exam.pdf"), "exam");
  folderNote(f.at("Physics/Exam"), "folder note");
  // A folder may not go into itself or anything below it, nor an entry to where it already is;
  // std::nullopt stands for the library's root.
  EXPECT_FALSE(f.library.canMove(f.at("Maths"), f.at("Maths/Algebra")));
  EXPECT_FALSE(f.library.canMove(f.at("Maths"), f.at("Maths")));
  EXPECT_FALSE(f.library.canMove(f.at("Maths"), std::nullopt));
  EXPECT_FALSE(f.library.canMove(f.at("Maths/Exam.pdf"), f.at("Maths")));
  EXPECT_TRUE(f.library.canMove(f.at("Maths/Algebra"), std::nullopt));
  // "Maths 2" merely begins with the same letters as Maths and must not be taken for a folder
  // inside it.
  EXPECT_TRUE(f.library.canMove(f.at("Maths"), f.at("Maths 2")));

  // A move that canMove rules out returns the old path and does not throw.
  EXPECT_EQ(f.library.move(f.at("Maths"), f.at("Maths/Algebra")), f.at("Maths"));
  // The folder note Exam already bears the note name in Physics, so the PDF becomes "Exam 2.pdf"
  // although no Exam.pdf is there.
  EXPECT_EQ(f.library.move(f.at("Maths/Exam.pdf"), f.at("Physics")), f.at("Physics/Exam 2.pdf"));
  EXPECT_EQ(readFile(f.at("Physics/Exam 2.pdf")), "exam");
  EXPECT_EQ(f.library.move(f.at("Physics/Exam"), f.at("Maths/Algebra")), f.at("Maths/Algebra/Exam"));
  folderNote(f.at("Physics/Exam"), "second");
  EXPECT_EQ(f.library.move(f.at("Physics/Exam"), f.at("Maths/Algebra")), f.at("Maths/Algebra/Exam 2"));
}

TEST(LibraryChanges, MoveNeverReplacesAndFailsWhole) {
  LibraryFixture f;
  folderNote(f.at("Maths/Cells"), "mine");
  put(f.at("Maths/Exam.pdf"), "mine");
  QDir().mkpath(f.at("Physics"));
  // The free name is taken between choosing it and the rename.
  f.ops.beforeRename = [&](const QString& from, const QString& to) {
    // The hook runs after move has picked a free name and just before the real rename, so the
    // target now exists. A plain rename would replace the file Exam.pdf; the variant that refuses
    // must be used and report EEXIST.
    if (from.endsWith(".pdf"))
      put(to, "theirs");
    else
      folderNote(to, "theirs");
  };
  for (const char* entry : {"Maths/Cells", "Maths/Exam.pdf"}) {
    try {
      f.library.move(f.at(entry), f.at("Physics"));
      // Reached only when move returned instead of throwing.
      ADD_FAILURE() << entry;
    } catch (const FileSystemError& e) {
      EXPECT_EQ(e.code(), EEXIST);
      EXPECT_TRUE(QString(e.what()).startsWith("Could not move the entry")) << e.what();
    }
  }
  f.ops.beforeRename = nullptr;
  EXPECT_EQ(readFile(f.at("Maths/Cells/note.md")), "mine");
  EXPECT_EQ(readFile(f.at("Physics/Cells/note.md")), "theirs");
  EXPECT_EQ(readFile(f.at("Maths/Exam.pdf")), "mine");
  EXPECT_EQ(readFile(f.at("Physics/Exam.pdf")), "theirs");

  f.ops.readOnly = true;
  EXPECT_THROW(f.library.move(f.at("Maths/Cells"), f.at("Physics")), FileSystemError);
  EXPECT_THROW(f.library.rename(f.at("Maths/Cells"), "Biology"), FileSystemError);
  EXPECT_EQ(readFile(f.at("Maths/Cells/note.md")), "mine");
}

TEST(LibraryChanges, DropIfEmptyKeepsEveryNoteWithContent) {
  struct Case {
    const char* name;
    QByteArray manifest;  // "" for the new-note manifest with "auto"
    QByteArray md;
    QByteArray ink;
    bool dropped;
  };
  // A note whose text is nothing but this marker line counts as empty.
  const QByteArray marker = "\n<!-- ink: note.ink.json -->\n";
  const QByteArray emptyInk = R"({"strokes":[],"texts":[],"highlights":[],"cuts":[],"pictures":[]})";
  // A note is dropped only if its manifest says auto, it has one page, its text is missing or just
  // the marker, and its ink is missing or has empty lists. Whatever cannot be read or has an
  // unexpected form, such as texts being an object, counts as content, because a wrong guess would
  // take away someone's work.
  const Case cases[] = {
      {"marker only", "", marker, emptyInk, true},
      {"no files yet", "", {}, {}, true},
      {"a stroke", "", marker, R"({"strokes":[{"p":[1,2]}]})", false},
      {"a letter", "", "a" + marker, emptyInk, false},
      {"a picture", "", marker, R"({"pictures":[{"id":"x"}]})", false},
      {"odd list", "", marker, R"({"texts":{"a":1}})", false},
      {"not auto", R"({"v":2,"pages":[)" + newPage + "]}", marker, emptyInk, false},
      {"two pages",
       R"({"v":2,"auto":true,"pages":[)" + newPage + R"(,{"id":"p2","kind":"flow","md":"b.md","ink":"b.ink.json"}]})",
       marker, emptyInk, false},
      {"bad manifest", "{", marker, emptyInk, false},
      {"bad text", "", "\xff\xfe", emptyInk, false},
      {"bad ink", "", marker, "{", false},
  };
  for (const Case& c : cases) {
    LibraryFixture f;
    const QString note = f.library.createNote("5 March", f.root, true);
    // An empty manifest keeps the one createNote wrote. For text and ink the test is isNull, so {}
    // in a case means that no such file is made.
    if (!c.manifest.isEmpty()) put(note + "/plumwick.json", c.manifest);
    if (!c.md.isNull()) put(note + "/note.md", c.md);
    if (!c.ink.isNull()) put(note + "/note.ink.json", c.ink);
    EXPECT_EQ(f.library.dropIfEmpty(note), c.dropped) << c.name;
    EXPECT_EQ(exists(note), !c.dropped) << c.name;
    if (c.dropped) {
      // Dropping moves the folder into kept() under the clock's time and its old name, here
      // "1772704800000-5 March", so it can still be found.
      EXPECT_TRUE(exists(f.library.kept() + "/" + QString::number(f.now) + "-5 March/plumwick.json")) << c.name;
    }
  }
}

TEST(LibraryChanges, DropIfEmptyTriesSixteenTimes) {
  // 15 refusals is the last number that succeeds: 15 sleeps, then the sixteenth try. With 16 the
  // tries run out, there is no sleep after the last one, and the note stays.
  for (const int refused : {3, 15, 16}) {
    LibraryFixture f;
    const QString note = f.library.createNote("5 March", f.root, true);
    f.ops.refuseRenames = refused;
    const bool dropped = refused < 16;
    EXPECT_EQ(f.library.dropIfEmpty(note), dropped) << refused;
    EXPECT_EQ(f.ops.sleeps, std::vector<int>(std::min(refused, 15), 400)) << refused;
    EXPECT_EQ(exists(note), !dropped);
  }
}

// Stands in for the real packer and writes a short text in which the note's own text can be
// recognised. The during hook runs before anything is written, and with fail set a half-written
// .tmp file is left behind, so that convertToPdf's tidying is put to the test.
class FakePacker : public NotePacker {
 public:
  bool fail = false;
  std::function<void(const QString& file)> during;
  QStringList packed;
  void writeNotePdf(const QString& folder, const QString& file) override {
    packed << folder;
    if (during) during(file);
    if (fail) {
      put(file + ".tmp", "half");
      throw std::runtime_error("packing failed");
    }
    SwapFile::writeWhole(file, "%PDF packed " + test::readFile(folder + "/note.md"));
  }
};

TEST(LibraryChanges, ConvertToPdf) {
  LibraryFixture f;
  const QString note = folderNote(f.at("Maths/Lab"), "hello");
  // Dated a day before the fixture's clock, so the PDF's time can be seen to come from the note's
  // content and not from the conversion. The check below multiplies by 1000, from milliseconds to
  // microseconds.
  test::touch(note + "/note.md", test::startMs - test::day);
  put(f.at("Maths/Lab.pdf"), "older pdf");
  FakePacker packer;
  const auto pdf = f.library.convertToPdf(note, packer);
  ASSERT_TRUE(pdf);
  EXPECT_EQ(*pdf, f.at("Maths/Lab 2.pdf"));
  EXPECT_EQ(readFile(*pdf), "%PDF packed hello");
  EXPECT_EQ(LibraryDisk::statusOf(*pdf).modifiedUs, (test::startMs - test::day) * 1000);
  EXPECT_FALSE(exists(note));
  // The converted folder is set aside, not deleted.
  EXPECT_TRUE(exists(f.library.kept() + "/" + QString::number(f.now) + "-Lab/note.md"));
  EXPECT_EQ(readFile(f.at("Maths/Lab.pdf")), "older pdf");
  EXPECT_EQ(test::namesIn(f.at("Maths")), (QStringList{"Lab 2.pdf", "Lab.pdf"}));
}

TEST(LibraryChanges, ConvertToPdfWithTheProgramsPacker) {
  LibraryFixture f;
  const QString note = folderNote(f.at("Lab"), "Titration results\n");
  static const textBox::Look look{MdTheme(0xFF4F7CF7)};
  NotePdfPacker packer(look);
  const auto pdf = f.library.convertToPdf(note, packer);
  ASSERT_TRUE(pdf);
  // Starts at -1 so that the 0 expected below cannot be the initial value.
  int code = -1;
  const QByteArray check = test::runTool("qpdf", {"--check", *pdf}, &code);
  EXPECT_EQ(code, 0) << check.toStdString();
  EXPECT_TRUE(test::runTool("pdftotext", {*pdf, "-"}).contains("Titration results"));
  // The PDF carries its source as attachments, which pdfdetach lists by name.
  const QByteArray listed = test::runTool("pdfdetach", {"-list", *pdf});
  EXPECT_TRUE(listed.contains("note.md") && listed.contains("plumwick.zip")) << listed.toStdString();
}

TEST(LibraryChanges, FailedConversionLeavesTheFolderNoteAlone) {
  LibraryFixture f;
  const QString note = folderNote(f.at("Lab"), "hello");
  FakePacker packer;
  packer.fail = true;
  EXPECT_FALSE(f.library.convertToPdf(note, packer));
  EXPECT_EQ(test::namesIn(f.root), QStringList{"Lab"});
  // namesIn lists hidden names as well, so this also shows that no .converting.json mark is left
  // in the folder.
  EXPECT_EQ(test::namesIn(note), QStringList{"note.md"});

  // The set-aside fails: the new PDF goes again, or it would be made anew at
  // every start beside the folder.
  packer.fail = false;
  // Only moves into .kept fail, so packing succeeds and the conversion breaks at its last part,
  // setting the folder aside.
  f.ops.beforeRename = [&](const QString&, const QString& to) {
    if (to.contains("/.kept/")) throw FileSystemError("Permission denied", to, EACCES);
  };
  EXPECT_FALSE(f.library.convertToPdf(note, packer));
  EXPECT_EQ(test::namesIn(f.root), (QStringList{".trash", "Lab"}));
  EXPECT_EQ(readFile(note + "/note.md"), "hello");

  // A file that takes the chosen name while packing is never replaced.
  f.ops.beforeRename = nullptr;
  packer.during = [&](const QString&) { put(f.at("Lab.pdf"), "someone else's"); };
  EXPECT_FALSE(f.library.convertToPdf(note, packer));
  EXPECT_EQ(readFile(f.at("Lab.pdf")), "someone else's");
  // No "Lab 2.pdf" either: when the chosen name is lost during packing, this conversion gives up
  // and the folder note stays for a later one.
  EXPECT_EQ(test::namesIn(f.root), (QStringList{".trash", "Lab", "Lab.pdf"}));
  EXPECT_TRUE(exists(note + "/note.md"));
}

}  // namespace
}  // namespace plumwick
