/*
 * Builds small note libraries on disk and checks what NoteLibrary reports about them. Each test
 * fills its own LibraryFixture with put and folderNote, sets times with touch once a file is
 * written, since writing would move them again, and compares the results with the tree it built.
 * Where a failure is needed in the middle of an operation, a hook in f.ops runs just before the
 * read or rename. The LibraryRoot tests cover how the root folder itself is found and tidied.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFileInfo>
#include <map>

#include "tests/library/library_fixture.h"

namespace plumwick {
namespace {

using test::exists;
using test::folderNote;
using test::LibraryFixture;
using test::put;
using test::touch;

// Returns the first note with that title, or null, so callers assert before they use it. The
// pointer leads into l and is good only while that listing lives.
const NoteInfo* noteTitled(const Listing& l, const QString& title) {
  for (const auto& n : l.notes)
    if (n.title == title) return &n;
  return nullptr;
}

TEST(LibraryScan, MissingFolderIsCreatedEmpty) {
  LibraryFixture f;
  const Listing l = f.library.scan(f.at("Maths/Algebra"));
  EXPECT_TRUE(l.folders.empty());
  EXPECT_TRUE(l.notes.empty());
  EXPECT_TRUE(QDir(f.at("Maths/Algebra")).exists());
}

TEST(LibraryScan, ListsNotesAndPlainFoldersOnly) {
  LibraryFixture f;
  put(f.at("Exam.PDF"), "%PDF");
  put(f.at(".secret.pdf"), "%PDF");
  put(f.at("Draft.pdf.tmp"), "%PDF");
  put(f.at("readme.txt"), "x");
  put(f.at(".trash/123-Old.pdf"), "%PDF");
  // The space marker outranks the note: Work also holds note.md and yet appears neither as a
  // folder nor as a note.
  put(f.at("Work/space.json"), "{}");
  put(f.at("Work/note.md"), "a space that also holds a note");
  put(f.at("Term 2/semester.json"), "{}");
  // 4294901760 is 0xFFFF0000, the value expected below. It does not fit in a signed 32-bit
  // integer, so it has to be read into something wider.
  put(f.at("Subject/folder.json"), R"({"color":4294901760})");
  put(f.at("biology/a.pdf"), "%PDF");
  folderNote(f.at("biology/Cells"), "cells");
  put(f.at("biology/Plants/x.txt"));
  put(f.at("biology/Shelf/semester.json"), "{}");
  put(f.at("biology/.hidden/x"));
  folderNote(f.at("Notes one"), "hello");
  // Both links lead to entries that are listed under their own names, so these are left out for
  // being links, not for a bad target.
  ASSERT_EQ(::symlink(f.at("biology").toUtf8(), f.at("Linked folder").toUtf8()), 0);
  ASSERT_EQ(::symlink(f.at("Exam.PDF").toUtf8(), f.at("Linked.pdf").toUtf8()), 0);
  touch(f.at("Exam.PDF"), test::startMs - test::day);
  touch(f.at("Notes one/note.md"), test::startMs);

  const Listing l = f.library.scan(f.root);
  ASSERT_EQ(l.folders.size(), 2u);
  EXPECT_EQ(l.folders[0].name, "biology");  // by lower-case name
  // a.pdf and Cells make the two notes, Plants the one topic. The semester shelf and the hidden
  // folder add to neither count.
  EXPECT_EQ(l.folders[0].notes, 2);
  EXPECT_EQ(l.folders[0].topics, 1);
  EXPECT_FALSE(l.folders[0].colour);
  EXPECT_EQ(l.folders[1].name, "Subject");
  EXPECT_EQ(l.folders[1].colour, 0xFFFF0000u);
  EXPECT_EQ(l.folders[1].dir, f.at("Subject"));
  ASSERT_EQ(l.notes.size(), 2u);
  EXPECT_EQ(l.notes[0].title, "Notes one");  // newest first
  EXPECT_EQ(l.notes[1].title, "Exam");
  EXPECT_EQ(l.notes[1].entity, f.at("Exam.PDF"));
}

TEST(LibraryScan, FolderColourFallsBackOnAnyFault) {
  LibraryFixture f;
  // A fault may not hide the folder or fail the scan; the folder just has no colour. Row f is no
  // fault: -16777216 taken as 32 bits is 0xFF000000. Row h is a whole number but needs more than
  // 32 bits.
  const std::map<QString, QByteArray> files = {
      {"a", R"({"color":"red"})"},
      {"b", "not json"},
      {"c", "[1]"},
      {"d", R"({"color":1.5})"},
      {"e", "\xff\xfe{}"},
      {"f", R"({"color":-16777216})"},
      {"g", R"({"other":1})"},
      {"h", R"({"color":99999999999})"},
  };
  for (const auto& [name, bytes] : files) put(f.at(name + "/folder.json"), bytes);
  put(f.at("i/x.txt"));
  std::map<QString, std::optional<std::uint32_t>> got;
  for (const auto& folder : f.library.scan(f.root).folders) got[folder.name] = folder.colour;
  ASSERT_EQ(got.size(), 9u);
  for (const auto& [name, colour] : got)
    if (name == "f")
      EXPECT_EQ(colour, 0xFF000000u);
    else
      EXPECT_FALSE(colour) << name.toStdString();
}

TEST(LibraryScan, FactsOfFolderNotes) {
  LibraryFixture f;
  // One folder note on disk and the facts a scan must give for it. Titles have to differ between
  // rows, since the results are looked up by title.
  struct Case {
    QString folder;
    QByteArray md;
    QByteArray manifest;
    QString title;
    int pages;
    QString snippet;
    QString cover;  // relative to the note; "" for none
    int coverPage;
  };
  // The pdf page gives the cover, with index 3.7 cut to 3. The flow page gives the snippet from
  // its own file, so the text of note.md is not used.
  const QByteArray pdfFirst =
      R"({"v":2,"title":"Lab","pages":[{"id":"a","kind":"pdf","src":"source/note.pdf","index":3.7},{"id":"b","kind":"flow","md":"pages/b.md"}]})";
  // Faults stay contained: a bad page list leaves the title usable, and an index that is a string
  // costs the cover while the page still counts. An empty list still gives one page. A blank title
  // falls back to the folder name, but a title with text keeps its outer blanks. Paths that climb
  // out of the note are ignored, and the snippet then comes from note.md.
  const Case cases[] = {
      {"Text only", "First line\nsecond", "", "Text only", 1, "First line", "", 0},
      {"Empty pages", "x", R"({"v":2,"title":"   ","pages":[]})", "Empty pages", 1, "x", "", 0},
      {"Cover", "ignored", pdfFirst, "Lab", 2, "from b", "source/note.pdf", 3},
      {"Bad json", "kept", "{not json", "Bad json", 1, "kept", "", 0},
      {"Pages not a list", "t", R"({"title":"Kept title","pages":7})", "Kept title", 1, "t", "", 0},
      {"Index not a number", "t",
       R"({"title":"T","pages":[{"kind":"pdf","src":"source/a.pdf","index":"3"},{"md":"other.md"}]})", "T", 2, "t", "",
       0},
      {"Outside cover", "t", R"({"pages":[{"kind":"pdf","src":"../../elsewhere.pdf","index":0}]})", "Outside cover", 1,
       "t", "", 0},
      {"Outside text", "mine", R"({"pages":[{"kind":"flow","md":"../Text only/note.md"}]})", "Outside text", 1, "mine",
       "", 0},
      {"Not utf8", "\xff\xfe bad", "", "Not utf8", 1, "", "", 0},
      {"Title kept untrimmed", "", R"({"title":"  Spaced ","pages":[{"kind":"flow"}]})", "  Spaced ", 1, "", "", 0},
  };
  for (const Case& c : cases) folderNote(f.at(c.folder), c.md, c.manifest);
  put(f.at("Cover/pages/b.md"), "from b");

  const Listing l = f.library.scan(f.root);
  EXPECT_EQ(l.notes.size(), std::size(cases));
  for (const Case& c : cases) {
    const NoteInfo* n = noteTitled(l, c.title);
    ASSERT_TRUE(n) << c.folder.toStdString();
    EXPECT_EQ(n->entity, f.at(c.folder));
    EXPECT_EQ(n->pages, c.pages) << c.folder.toStdString();
    EXPECT_EQ(n->snippet, c.snippet) << c.folder.toStdString();
    EXPECT_EQ(n->coverPdf.value_or(""), c.cover.isEmpty() ? "" : f.at(c.folder + "/" + c.cover))
        << c.folder.toStdString();
    EXPECT_EQ(n->coverPage, c.coverPage) << c.folder.toStdString();
  }
  // Card facts carry a text only when there is no cover: this note has a snippet in the scan, yet
  // gives no text here.
  EXPECT_EQ(f.library.cardFactsOf(f.at("Cover")), (CardFacts{2, std::nullopt}));
  EXPECT_EQ(f.library.cardFactsOf(f.at("Text only")), (CardFacts{1, QString("First line")}));
  // The title comes from the strict manifest reader: one it refuses gives
  // the folder's name.
  EXPECT_EQ(f.library.titleOf(f.at("Cover")), "Cover");
  EXPECT_EQ(f.library.titleOf(f.at("Bad json")), "Bad json");
  EXPECT_EQ(f.library.titleOf(f.library.createNote("5 March", f.root, true)), "5 March");
}

TEST(LibraryScan, CardFactsNeverLeaveTheNoteThroughALink) {
  LibraryFixture f;
  QTemporaryDir outside;
  put(outside.filePath("note.md"), "Outside text");
  put(outside.filePath("cover.pdf"), "%PDF");
  struct Case {
    QString folder;
    QByteArray manifest;
    const char* linkAt;  // made inside the note
    QString linkTo;
  };
  // These manifest paths stay inside the note by their spelling, so comparing strings is not
  // enough. A link on the way leads outside: a folder in two rows, the file itself in the third.
  const Case cases[] = {
      {"Linked text folder", R"({"pages":[{"kind":"flow","md":"sub/note.md"}]})", "sub", outside.path()},
      {"Linked cover folder", R"({"pages":[{"kind":"pdf","src":"sub/cover.pdf","index":0}]})", "sub", outside.path()},
      {"Cover is a link", R"({"pages":[{"kind":"pdf","src":"source/note.pdf","index":0}]})", "source/note.pdf",
       outside.filePath("cover.pdf")},
  };
  for (const Case& c : cases) {
    const QString note = folderNote(f.at(c.folder), "Own text", c.manifest);
    const QString link = note + "/" + c.linkAt;
    QDir().mkpath(QFileInfo(link).path());
    ASSERT_EQ(::symlink(c.linkTo.toUtf8(), link.toUtf8()), 0);
  }
  const Listing l = f.library.scan(f.root);
  ASSERT_EQ(l.notes.size(), std::size(cases));
  for (const Case& c : cases) {
    const NoteInfo* n = noteTitled(l, c.folder);
    ASSERT_TRUE(n) << c.folder.toStdString();
    // Refusing the path does not drop the note. It falls back to note.md and, having no cover,
    // shows that text on its card.
    EXPECT_EQ(n->snippet, "Own text") << c.folder.toStdString();
    EXPECT_FALSE(n->coverPdf) << c.folder.toStdString();
    EXPECT_EQ(f.library.cardFactsOf(f.at(c.folder)), (CardFacts{1, QString("Own text")})) << c.folder.toStdString();
  }
}

TEST(LibraryScan, NoteTimeIsItsNewestFile) {
  LibraryFixture f;
  const QString note = folderNote(f.at("N"), "x", R"({"v":2,"pages":[]})");
  put(note + "/note.ink.json", "{}");
  put(note + "/pages/p.canvas", "{}");
  put(note + "/source/big.pdf", "%PDF");  // not looked at
  // The times rise file by file, so the result must be the canvas at startMs - 2000. If source
  // were looked at, big.pdf would win with startMs.
  touch(note + "/note.md", test::startMs - 5000);
  touch(note + "/plumwick.json", test::startMs - 4000);
  touch(note + "/note.ink.json", test::startMs - 3000);
  touch(note + "/pages/p.canvas", test::startMs - 2000);
  touch(note + "/source/big.pdf", test::startMs);
  EXPECT_EQ(f.library.scan(f.root).notes.at(0).modifiedUs, (test::startMs - 2000) * 1000);

  // A page text that is only a link counts for nothing: the folder's own
  // time stands in, and the link is never read.
  const QString linked = f.at("Linked");
  QDir().mkpath(linked);
  ASSERT_EQ(::symlink((note + "/note.md").toUtf8(), (linked + "/note.md").toUtf8()), 0);
  // Must come after the link is made, because adding an entry changes the folder's own time.
  touch(linked, test::startMs - 9000);
  const Listing l = f.library.scan(f.root);
  ASSERT_EQ(l.notes.size(), 2u);
  EXPECT_EQ(l.notes[1].entity, linked);
  EXPECT_EQ(l.notes[1].modifiedUs, (test::startMs - 9000) * 1000);
  EXPECT_EQ(l.notes[1].snippet, "");
}

TEST(LibraryScan, SnippetIsTheFirstLineOfText) {
  LibraryFixture f;
  const QString ninety = QString(90, u'a');
  // Marks are dropped but the words inside them stay, struck ones too. Underscores go even inside
  // a word, so snake_case becomes snakecase. The limit is 90 units: 90 letters stay whole, 91
  // become 90 and an ellipsis.
  const std::pair<QByteArray, QString> cases[] = {
      {"\n\n<!-- ink: note.ink.json -->\nReal line", "Real line"},
      {"- [x] Ticked task", "Ticked task"},
      {"  * [ ]   open task", "open task"},
      {"## **Bold** ==mark== ~~gone~~ `code`", "Bold mark gone code"},
      {"> \xE2\x80\xA2 quoted bullet", "quoted bullet"},
      {"-#-# ", ""},
      {"__init__ snake_case", "init snakecase"},
      {ninety.toUtf8(), ninety},
      {(ninety + "b").toUtf8(), ninety + QChar(0x2026)},
      {"\t  \n   ", ""},
  };
  int i = 0;
  for (const auto& [md, snippet] : cases) folderNote(f.at(QString("n%1").arg(i++)), md);
  const Listing l = f.library.scan(f.root);
  // Counts from n0 again in the same order, which pairs each row with the folder made for it.
  i = 0;
  for (const auto& [md, snippet] : cases) {
    const NoteInfo* n = noteTitled(l, QString("n%1").arg(i++));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->snippet, snippet) << md.toStdString();
  }
}

TEST(LibraryScan, PdfCardsComeFromTheCardLookupOnly) {
  LibraryFixture f;
  // None of these files holds a real PDF, so page counts and texts can only come from the lookup.
  put(f.at("Plain.pdf"), "%PDF-1.7 not opened");
  put(f.at("Known.pdf"), "12345");
  put(f.at("Pages only.pdf"), "1");
  touch(f.at("Known.pdf"), test::startMs);
  std::vector<FileStatus> asked;
  f.library.setCardLookup([&](const QString& file, const FileStatus& st) -> std::optional<CardFacts> {
    asked.push_back(st);
    if (file.endsWith("Known.pdf")) {
      // The status describes the file on disk: the five bytes written above, and the touched time
      // in microseconds rather than milliseconds.
      EXPECT_EQ(st.size, 5);
      EXPECT_EQ(st.modifiedUs, test::startMs * 1000);
      return CardFacts{4, QString("Cached text")};
    }
    if (file.endsWith("Pages only.pdf")) return CardFacts{7, std::nullopt};
    return std::nullopt;
  });
  const Listing l = f.library.scan(f.root);
  EXPECT_EQ(asked.size(), 3u);
  const NoteInfo* plain = noteTitled(l, "Plain");
  const NoteInfo* known = noteTitled(l, "Known");
  const NoteInfo* pages = noteTitled(l, "Pages only");
  ASSERT_TRUE(plain && known && pages);
  // Without an answer the page count is 0 and the PDF serves as its own cover. A known text takes
  // the place of the cover, while a page count alone leaves the cover in.
  EXPECT_EQ(plain->pages, 0);
  EXPECT_EQ(plain->coverPdf, f.at("Plain.pdf"));
  EXPECT_EQ(known->pages, 4);
  EXPECT_EQ(known->snippet, "Cached text");
  EXPECT_FALSE(known->coverPdf);
  EXPECT_EQ(pages->pages, 7);
  EXPECT_EQ(pages->coverPdf, f.at("Pages only.pdf"));
}

TEST(LibraryScan, EntriesThatVanishOrCannotBeReadAreLeftOut) {
  LibraryFixture f;
  folderNote(f.at("Stays"), "stays");
  folderNote(f.at("Goes"), "goes");
  folderNote(f.at("Unreadable"), "secret");
  // For Goes the hook cuts the file name off the path and deletes the note's folder, so the read
  // that follows finds nothing. For Unreadable the folder stays and only the read fails.
  f.ops.beforeRead = [&](const QString& path) {
    if (path.contains("/Goes/")) {
      QDir(path.section('/', 0, -2)).removeRecursively();  // deleted by someone else mid-scan
    } else if (path.contains("/Unreadable/")) {
      throw FileSystemError("Permission denied", path, EACCES);
    }
  };
  const Listing l = f.library.scan(f.root);
  ASSERT_EQ(l.notes.size(), 2u);
  EXPECT_TRUE(noteTitled(l, "Stays"));
  // A note that still exists but cannot be read is listed without a snippet; the one that is gone
  // is dropped.
  const NoteInfo* unreadable = noteTitled(l, "Unreadable");
  ASSERT_TRUE(unreadable);
  EXPECT_EQ(unreadable->snippet, "");
  EXPECT_FALSE(noteTitled(l, "Goes"));

  // The hook is still active. Deep/Goes has the newest time but vanishes when it is read, so
  // latest has to move on to Stays, which is one second newer than Unreadable.
  folderNote(f.at("Deep/Goes"), "goes");
  test::touch(f.at("Deep/Goes/note.md"), test::startMs + 1000);
  test::touch(f.at("Stays/note.md"), test::startMs);
  test::touch(f.at("Unreadable/note.md"), test::startMs - 1000);
  const auto latest = f.library.latest();
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->note.title, "Stays");
}

TEST(LibraryScan, LatestSearchesEverySpaceAndSemester) {
  LibraryFixture f;
  EXPECT_FALSE(f.library.latest());
  put(f.at("Maths/Old.pdf"), "%PDF");
  touch(f.at("Maths/Old.pdf"), test::startMs - 3 * test::day);
  // Plan lies in a plain folder inside a semester inside a space, so the search has to enter the
  // shelves that a scan leaves out of its listing.
  folderNote(f.at("Work/Term 2/Project/Plan"), "plan");
  put(f.at("Work/space.json"), "{}");
  put(f.at("Work/Term 2/semester.json"), "{}");
  touch(f.at("Work/Term 2/Project/Plan/note.md"), test::startMs - test::day);
  put(f.at(".trash/1-Newer.pdf"), "%PDF");  // the trash is never searched
  const auto latest = f.library.latest();
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->note.title, "Plan");
  EXPECT_EQ(latest->folders, (QStringList{"Work", "Term 2", "Project"}));

  put(f.at("Top.pdf"), "%PDF");
  touch(f.at("Top.pdf"), test::startMs);
  EXPECT_EQ(f.library.latest()->note.entity, f.at("Top.pdf"));
  EXPECT_TRUE(f.library.latest()->folders.isEmpty());
}

TEST(LibraryScan, NoteAtStaysInsideTheLibrary) {
  LibraryFixture f;
  put(f.at("Maths/Exam.pdf"), "%PDF");
  folderNote(f.at("Maths/Cells"), "x");
  put(f.at("Maths/Plain/x.txt"));
  QTemporaryDir outside;
  folderNote(outside.filePath("Foreign"), "x");
  ASSERT_EQ(::symlink(outside.path().toUtf8(), f.at("Link").toUtf8()), 0);
  // The spelling counts as well as the target: Maths/../Maths/Cells would lead to a real note and
  // is still refused, as are a leading slash, a backslash and an empty path. Link/Foreign is a
  // real note too, but is reached through a link.
  const std::pair<QString, bool> cases[] = {
      {"Maths/Exam.pdf", true},
      {"Maths/Cells", true},
      {"Maths/Plain", false},
      {"Maths/Gone.pdf", false},
      {"../Plumwick/Maths/Cells", false},
      {"Maths/../Maths/Cells", false},
      {"Link/Foreign", false},
      {"", false},
      {"/Maths/Cells", false},
      {"Maths\\Cells", false},
  };
  for (const auto& [rel, found] : cases) {
    const auto note = f.library.noteAt(rel);
    EXPECT_EQ(bool(note), found) << rel.toStdString();
    if (found) {
      EXPECT_EQ(*note, f.at(rel));
    }
  }
  EXPECT_EQ(f.library.rel(f.at("Maths/Cells")), "Maths/Cells");
}

TEST(LibraryScan, WalksOverAllFoldersAndFolderNotes) {
  LibraryFixture f;
  put(f.at("b/B2/x.txt"));
  put(f.at("b/a1/deep/x.txt"));
  put(f.at("A/x.txt"));
  folderNote(f.at("b/Note"), "x");
  put(f.at("b/Shelf/semester.json"), "{}");
  folderNote(f.at("b/Shelf/InShelf"), "x");
  folderNote(f.at("Unsorted/Inbox note"), "x");
  folderNote(f.at(".trash/1-Trashed"), "x");
  folderNote(f.at("A/Nested"), "x");
  folderNote(f.at("A/Nested/Inner"), "x");  // inside a note: not entered
  const auto folders = f.library.allFolders(f.root);
  std::vector<std::pair<QString, int>> got;
  for (const auto& d : folders) got.emplace_back(f.library.rel(d.folder), d.depth);
  // A folder comes before its subfolders, and siblings go by lower-case name, so a1 comes before
  // B2. Depth 0 means right in the root. Notes and shelves are not folders for this walk.
  const std::vector<std::pair<QString, int>> want = {{"A", 0},         {"b", 0},    {"b/a1", 1},
                                                     {"b/a1/deep", 2}, {"b/B2", 1}, {"Unsorted", 0}};
  EXPECT_EQ(got, want);

  QStringList notes;
  // Unlike allFolders, this walk does enter shelves. It leaves out the top folder named in the
  // argument, the trash and whatever lies inside another note.
  for (const auto& n : f.library.folderNotes({"Unsorted"})) notes << f.library.rel(n);
  notes.sort();
  EXPECT_EQ(notes, (QStringList{"A/Nested", "b/Note", "b/Shelf/InShelf"}));
}

TEST(LibraryScan, NamesThatAreNotUtf8AreLeftOutEverywhere) {
  LibraryFixture f;
  // The names below are built as raw bytes, because a QString encoded to UTF-8 could not produce a
  // lone 0xE9.
  const QByteArray root = QFile::encodeName(f.root);
  put(f.at("Maths/Kept.pdf"), "%PDF");
  put(f.at("Maths/Topic/x.txt"));
  test::rawFile(root + "/Maths/Exam\xe9.pdf", "%PDF");
  // The literal is split before bre because b and e are hex digits and would be read as part of
  // the escape.
  test::rawFolder(root +
                  "/Maths/Alg\xe8"
                  "bre");
  test::rawFolder(root +
                  "/Maths/Alg\xe8"
                  "bre/Week");
  test::rawFolder(root + "/Cell\xff");
  test::rawFile(root + "/Cell\xff/note.md", "cells");
  test::rawFile(root + "/Top\xfe.pdf", "%PDF");
  test::touch(f.at("Maths/Kept.pdf"), test::startMs - test::day);

  // The folder's card counts what its own listing shows, and nothing else
  // offers an entry whose name cannot be given back to the file system.
  const Listing top = f.library.scan(f.root);
  ASSERT_EQ(top.folders.size(), 1u);
  EXPECT_EQ(top.folders[0].name, "Maths");
  EXPECT_TRUE(top.notes.empty());
  const Listing maths = f.library.scan(f.at("Maths"));
  EXPECT_EQ(top.folders[0].notes, int(maths.notes.size()));
  EXPECT_EQ(top.folders[0].topics, int(maths.folders.size()));
  EXPECT_EQ(top.folders[0].notes, 1);
  EXPECT_EQ(top.folders[0].topics, 1);

  std::vector<QString> folders;
  for (const auto& d : f.library.allFolders(f.root)) folders.push_back(f.library.rel(d.folder));
  EXPECT_EQ(folders, (std::vector<QString>{"Maths", "Maths/Topic"}));
  for (const QString& folder : folders) EXPECT_TRUE(QDir(f.at(folder)).exists()) << folder.toStdString();
  EXPECT_TRUE(f.library.folderNotes({}).empty());
  const auto latest = f.library.latest();
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->note.entity, f.at("Maths/Kept.pdf"));
}

TEST(LibraryScan, KindsOfEntry) {
  LibraryFixture f;
  put(f.at("a.Pdf"));
  put(f.at(".b.pdf"));
  // A folder with a PDF's extension is no PDF note, and noteName leaves its name whole.
  QDir().mkpath(f.at("folder.pdf"));
  folderNote(f.at("n"), "x");
  put(f.at("m/plumwick.json"), "{}");
  put(f.at("s/space.json"), "{}");
  EXPECT_TRUE(NoteLibrary::isPdfNote(f.at("a.Pdf")));
  EXPECT_FALSE(NoteLibrary::isPdfNote(f.at(".b.pdf")));
  EXPECT_FALSE(NoteLibrary::isPdfNote(f.at("folder.pdf")));
  EXPECT_TRUE(NoteLibrary::isAnyNote(f.at("n")));
  EXPECT_TRUE(NoteLibrary::isNote(f.at("m")));
  EXPECT_FALSE(NoteLibrary::isAnyNote(f.at("s")));
  EXPECT_TRUE(NoteLibrary::isShelf(f.at("s")));
  EXPECT_EQ(NoteLibrary::noteName(f.at("a.Pdf")), "a");
  EXPECT_EQ(NoteLibrary::noteName(f.at("folder.pdf")), "folder.pdf");
  // Nothing exists at this path, so the name comes from the text alone: backslashes separate, the
  // trailing one is ignored and .PDF goes like .pdf.
  EXPECT_EQ(NoteLibrary::noteName("C:\\x\\Old.PDF\\"), "Old");
  EXPECT_EQ(samePath("Maths\\Algebra/Week 1.pdf"), "Maths/Algebra/Week 1.pdf");
  EXPECT_NE(samePath("maths/a.pdf"), samePath("Maths/a.pdf"));
}

TEST(LibraryRoot, MigratesANoteLyingInTheRoot) {
  LibraryFixture f;
  folderNote(f.root, "old note", R"({"v":2,"pages":[]})");
  put(f.at("pages/p1.canvas"), "{}");
  put(f.at("Maths/x.pdf"));
  put(f.at("other.txt"));
  put(f.at("My first note/keep.txt"));
  f.library.migrate();
  // Only what belongs to the note moves. The name My first note is already taken by a folder, so
  // the note gets the number 2 and is not mixed with keep.txt.
  EXPECT_EQ(test::namesIn(f.at("My first note 2")), (QStringList{"note.md", "pages", "plumwick.json"}));
  EXPECT_EQ(test::namesIn(f.root), (QStringList{"Maths", "My first note", "My first note 2", "other.txt"}));
  f.library.migrate();  // nothing left to move
  EXPECT_FALSE(exists(f.at("My first note 3")));
}

TEST(LibraryRoot, FailedMigrationPutsEverythingBack) {
  LibraryFixture f;
  folderNote(f.root, "old note", R"({"v":2,"pages":[]})");
  put(f.at("note.ink.json"), "{}");
  int moves = 0;
  // Lets two entries reach the new folder and stops the third. Moving them back targets paths in
  // the root, which do not match, so the undo is neither counted nor stopped.
  f.ops.beforeRename = [&](const QString&, const QString& to) {
    if (to.contains("My first note") && ++moves == 3) throw FileSystemError("No space left", to, ENOSPC);
  };
  EXPECT_THROW(f.library.migrate(), FileSystemError);
  EXPECT_EQ(test::namesIn(f.root), (QStringList{"note.ink.json", "note.md", "plumwick.json"}));
}

TEST(LibraryRoot, RootFolderOfTheDocuments) {
  QTemporaryDir docs;
  put(docs.filePath("trelvane/Maths/a.pdf"));
  EXPECT_EQ(libraryFolderIn(docs.path()), docs.filePath("Plumwick"));
  EXPECT_TRUE(exists(docs.filePath("Plumwick/Maths/a.pdf")));
  EXPECT_FALSE(exists(docs.filePath("trelvane")));

  QTemporaryDir both;
  put(both.filePath("trelvane/old.pdf"));
  put(both.filePath("Plumwick/new.pdf"));
  // With both folders present nothing is renamed or merged, so the files in either stay where they
  // are.
  libraryFolderIn(both.path());
  EXPECT_TRUE(exists(both.filePath("trelvane/old.pdf")));
  EXPECT_FALSE(exists(both.filePath("Plumwick/old.pdf")));

  QTemporaryDir fresh;
  EXPECT_EQ(libraryFolder(fresh.filePath("a/b")), fresh.filePath("a/b"));
  EXPECT_TRUE(QDir(fresh.filePath("a/b")).exists());

  // The environment belongs to the whole process, so the old value is put back at the end. A null
  // array means the variable was not set, which differs from set but empty. The checks in between
  // are EXPECT, because a failing ASSERT would return before that.
  const QByteArray saved = qgetenv("PLUMWICK_HOME");
  qputenv("PLUMWICK_HOME", fresh.path().toUtf8());
  EXPECT_EQ(libraryFolder(), fresh.filePath("notes"));
  EXPECT_TRUE(QDir(fresh.filePath("notes")).exists());
  if (saved.isNull())
    qunsetenv("PLUMWICK_HOME");
  else
    qputenv("PLUMWICK_HOME", saved);
}

}  // namespace
}  // namespace plumwick
