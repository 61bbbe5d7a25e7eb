/*
 * Runs NoteFiles against real files in a temporary note folder. Each test binds one page entry to
 * its ink file and optional text file, saves or loads through it, and then compares the loaded
 * value or the raw bytes on disk. The asynchronous calls go through test::await, while loadNow and
 * saveNow are called directly. A large part of the tests is about refusals: bad paths, damaged
 * files and values that cannot be stored must throw and leave existing files as they were.
 */
#include "app/model/note_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <limits>

#include "app/base/json_text.h"
#include "app/model/note_paths.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

// Both paths derive from the id, relative to the note folder: "p" gives pages/p.md and
// pages/p.ink.json. Tests that need a broken entry change one field of this result.
PageEntry flowPage(const QString& id) {
  PageEntry e;
  e.id = id;
  e.md = "pages/" + id + ".md";
  e.ink = "pages/" + id + ".ink.json";
  return e;
}

// GoogleTest builds a new fixture for each test, so each starts with an empty folder that is
// removed afterwards. There is no "pages" folder at the start, so the first save has to create it.
class NoteFilesTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString folder() const { return dir.path(); }
  QString file(const QString& rel) const { return dir.filePath(rel); }
};

TEST_F(NoteFilesTest, BindsTheEntrysFiles) {
  const NoteFiles f(folder(), flowPage("ab12cd34"), true);
  EXPECT_EQ(f.inkFile(), file("pages/ab12cd34.ink.json"));
  EXPECT_EQ(f.textFile(), file("pages/ab12cd34.md"));
  EXPECT_EQ(f.marker(), "<!-- ink: ab12cd34.ink.json -->");

  PageEntry pdf = PageEntry::pdf("source/a.pdf", 0);
  const NoteFiles p(folder(), pdf, true);
  // The text file is optional, and a PDF page has none. Code that dereferences textFile() must
  // know that the entry has one, as flowPage entries do.
  EXPECT_FALSE(p.textFile());
  EXPECT_TRUE(p.wide());
  // A flow page is wide only with the "sheet" flag; a PDF page always.
  EXPECT_TRUE(f.wide());
  EXPECT_FALSE(NoteFiles(folder(), flowPage("ab12cd34"), false).wide());
  EXPECT_TRUE(NoteFiles(folder(), pdf, false).wide());

  PageEntry noInk = flowPage("x");
  noInk.ink.reset();
  // A missing ink path and one that climbs out of the folder are both refused by the constructor,
  // so no object exists through which such a path could be read or written.
  EXPECT_THROW(NoteFiles(folder(), noInk, true), NoteFormatError);
  PageEntry escaping = flowPage("x");
  escaping.ink = "../x.ink.json";
  EXPECT_THROW(NoteFiles(folder(), escaping, true), NoteFormatError);
}

// A page that was never saved is a normal state, not a failure: loading gives an empty Doc and an
// empty string.
TEST_F(NoteFilesTest, MissingFilesAreAnEmptyPageAndText) {
  const NoteFiles f(folder(), flowPage("ab12cd34"), true);
  EXPECT_TRUE(test::await(f.load()).isEmpty());
  EXPECT_EQ(test::await(f.loadText()), "");
}

TEST_F(NoteFilesTest, FirstSaveWritesTheInkFileAndAMarkerOnlyTextFile) {
  const NoteFiles f(folder(), flowPage("ab12cd34"), true);
  test::await(f.save(Doc()));
  EXPECT_EQ(test::readFile(file("pages/ab12cd34.ink.json")), R"({"v":1,"strokes":[],"texts":[]})");
  EXPECT_EQ(test::readFile(file("pages/ab12cd34.md")), "<!-- ink: ab12cd34.ink.json -->\n");
  EXPECT_FALSE(QFile::exists(file("pages/ab12cd34.ink.json.tmp")));
  // An existing text file is left alone by the ink save.
  test::await(f.saveText("abc"));
  test::await(f.save(Doc()));
  EXPECT_EQ(test::await(f.loadText()), "abc");
}

TEST_F(NoteFilesTest, SnapshotRoundTripsThroughTheInkFile) {
  const NoteFiles f(folder(), flowPage("p"), true);
  Stroke s(0xFF171A1F);
  // Two points with a single width is deliberate: the list lengths may differ, and the round trip
  // must neither pad nor cut them.
  s.points = {QPointF(1.25, 2), QPointF(3, 4)};
  s.widths = {2.2};
  Stroke cut(0xFF111111);
  cut.points = {QPointF(5, 5)};
  cut.widths = {24};
  const Doc d({s}, {TextBox(QPointF(10, 10), "- [ ] x", 1.55, 17, std::nullopt, 200.0, f.wide())},
              {PdfHighlight(0x80FFFF00, 1, 3, {{1, 2, 3, 4}})}, {cut},
              {Picture("assets/0123456789abcdef0123456789abcdef.jpg", {0, 0, 50.5, 60})});
  test::await(f.save(d));
  EXPECT_EQ(test::await(f.load()), d);
}

// Text that is not empty is followed by a blank line, the marker and a line feed; empty text
// leaves the marker alone. The two line feeds are added even if the text ends in one, so "abc\n"
// is stored with three and loses exactly two on loading.
TEST_F(NoteFilesTest, TextFileFormAndMarker) {
  const NoteFiles f(folder(), flowPage("ab12cd34"), true);
  struct Case {
    QString text;
    QByteArray stored;
  };
  const Case cases[] = {
      {"abc", "abc\n\n<!-- ink: ab12cd34.ink.json -->\n"},
      {"", "<!-- ink: ab12cd34.ink.json -->\n"},
      {"abc\n", "abc\n\n\n<!-- ink: ab12cd34.ink.json -->\n"},
      {QString::fromUtf8("\xE2\x80\xA2 milk\n\xEE\x91\x9E open\n\xEE\x86\x86 done"),
       "- milk\n- [ ] open\n- [x] done\n\n<!-- ink: ab12cd34.ink.json -->\n"},
      {QString::fromUtf8("```\n\xE2\x80\xA2 kept\n```\n  \xE2\x80\xA2 indented"),
       "```\n\xE2\x80\xA2 kept\n```\n  - indented\n\n<!-- ink: ab12cd34.ink.json -->\n"},
      // A fence opened after U+FEFF is still a fence: its bullet is code and stays.
      {QChar(0xFEFF) + QString::fromUtf8("```\n\xE2\x80\xA2 x\n```"),
       "\xEF\xBB\xBF```\n\xE2\x80\xA2 x\n```\n\n<!-- ink: ab12cd34.ink.json -->\n"},
  };
  for (const Case& c : cases) {
    test::await(f.saveText(c.text));
    EXPECT_EQ(test::readFile(*f.textFile()), c.stored) << c.text.toStdString();
  }
  test::await(f.saveText("abc\n"));
  EXPECT_EQ(test::await(f.loadText()), "abc\n");
}

// A leading U+FEFF belongs to the text. Decoding that drops it as a byte order mark would shorten
// the note on each load, and the second value would become empty.
TEST_F(NoteFilesTest, TextRoundTripsExactlyWithALeadingByteOrderMark) {
  const NoteFiles f(folder(), flowPage("ab12cd34"), true);
  for (const QString& text : {QString(QChar(0xFEFF)) + "abc", QString(QChar(0xFEFF)),
                              QChar(0xFEFF) + QString::fromUtf8("```\n\u2022 x\n```")}) {
    test::await(f.saveText(text));
    EXPECT_EQ(test::await(f.loadText()), text);
  }
}

// Before the marker just a complete pair of line endings is removed, so a single one stays:
// "abc\n" directly before the marker loads as "abc\n". A marker naming another ink file is the
// user's text and is kept.
TEST_F(NoteFilesTest, ReadingTextEndings) {
  const NoteFiles f(folder(), flowPage("ab12cd34"), true);
  struct Case {
    QByteArray stored;
    QString text;
  };
  const Case cases[] = {
      {"abc\r\n\r\n<!-- ink: ab12cd34.ink.json -->\r\n", "abc"},
      {"line\r\nnext", "line\nnext"},
      {"abc<!-- ink: ab12cd34.ink.json -->\n", "abc"},
      {"abc\n<!-- ink: ab12cd34.ink.json -->", "abc\n"},
      {"no marker here\n", "no marker here\n"},
      {"abc\n\n<!-- ink: other.ink.json -->\n", "abc\n\n<!-- ink: other.ink.json -->\n"},
  };
  for (const Case& c : cases) {
    test::writeFile(*f.textFile(), c.stored);
    EXPECT_EQ(test::await(f.loadText()), c.text) << c.stored.toStdString();
  }
}

TEST_F(NoteFilesTest, TextThatIsNotUtf8FailsRatherThanLosingBytes) {
  const NoteFiles f(folder(), flowPage("a"), true);
  test::writeFile(*f.textFile(), "caf\xE9");
  EXPECT_THROW(test::await(f.loadText()), NoteFormatError);
  // The file must still hold its bytes after the failed load. Replacing the lone E9 with a
  // substitute character would destroy it at the next save.
  EXPECT_EQ(test::readFile(*f.textFile()), "caf\xE9");
}

TEST_F(NoteFilesTest, PageWithoutTextFileWritesNoText) {
  const NoteFiles f(folder(), PageEntry::canvas(), true);
  test::await(f.saveText("ignored"));
  test::await(f.save(Doc()));
  // Listing the whole folder catches any extra file, such as a text file or a leftover temporary
  // one, which a check for one name would miss.
  EXPECT_EQ(QDir(file("pages")).entryList(QDir::Files), QStringList{QFileInfo(f.inkFile()).fileName()});
}

TEST_F(NoteFilesTest, DamagedInkFileFailsAndIsNotRewritten) {
  const NoteFiles f(folder(), flowPage("a"), true);
  const QByteArray damaged[] = {
      "{\"v\":1,\"strokes\":[{\"c\":1,\"p\":[1,2,3],\"w\":[]}]}",
      "{\"v\":1,\"strokes\":[",
      "{\"v\":1,\"strokes\":null}",
  };
  for (const QByteArray& bytes : damaged) {
    test::writeFile(f.inkFile(), bytes);
    EXPECT_THROW(test::await(f.load()), NoteFormatError) << bytes.toStdString();
    // Failing is not enough: the damaged bytes have to stay, since replacing them with an empty
    // page would lose whatever could still be recovered.
    EXPECT_EQ(test::readFile(f.inkFile()), bytes);
  }
}

TEST_F(NoteFilesTest, LinkedFolderInsideTheNoteIsRefused) {
  QTemporaryDir outside;
  ASSERT_TRUE(QFile::link(outside.path(), file("pages")));
  EXPECT_THROW(NoteFiles(folder(), flowPage("a"), true), NoteFormatError);
  EXPECT_TRUE(QDir(outside.path()).isEmpty());
  // The note folder's own ancestors may be links.
  QTemporaryDir real;
  // Here the note folder is itself a link, which is accepted; the refusal above concerns a link
  // below it. The text must arrive in the real folder behind the link.
  const QString linked = dir.filePath("linked-documents");
  ASSERT_TRUE(QFile::link(real.path(), linked));
  const NoteFiles f(linked, flowPage("b"), true);
  test::await(f.saveText("hello"));
  EXPECT_TRUE(QFileInfo::exists(real.filePath("pages/b.md")));
}

TEST_F(NoteFilesTest, PictureOutsideTheNoteFailsTheLoad) {
  const NoteFiles f(folder(), flowPage("a"), true);
  // QFile::copy does not create missing folders, so "pages" has to exist first.
  ASSERT_TRUE(QDir().mkpath(file("pages")));
  ASSERT_TRUE(QFile::copy(test::fixture("model/escaping-picture.ink.json"), f.inkFile()));
  EXPECT_THROW(f.loadNow(), NoteFormatError);
}

TEST_F(NoteFilesTest, NonFiniteNumberFailsTheSaveAndKeepsTheOldFile) {
  const NoteFiles f(folder(), flowPage("a"), true);
  test::await(f.save(Doc()));
  const QByteArray before = test::readFile(f.inkFile());
  Stroke s(1);
  // JSON has no form for infinity, so the save must fail instead of writing a number that could
  // not be loaded.
  s.points = {QPointF(0, std::numeric_limits<double>::infinity())};
  s.widths = {1};
  EXPECT_THROW(test::await(f.save(Doc({s}, {}))), JsonError);
  EXPECT_EQ(test::readFile(f.inkFile()), before);
  // Nothing half-done either: no text file for a fresh page whose save was refused.
  const NoteFiles fresh(folder(), flowPage("b"), true);
  EXPECT_THROW(fresh.saveNow(Doc({s}, {})), JsonError);
  // saveNow has to turn the page into JSON before it creates anything, otherwise the marker-only
  // text file would remain from a save that failed.
  EXPECT_FALSE(QFile::exists(*fresh.textFile()));
}

}  // namespace
}  // namespace plumwick
