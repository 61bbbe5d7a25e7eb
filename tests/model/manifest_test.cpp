/*
 * Checks the JSON form of a note's page list: what the reader accepts or refuses and what the
 * writer puts on disk. Cases in memory parse a literal, mostly through readText; cases on disk
 * work on plumwick.json in a temporary folder of their own, with await around read and write and
 * direct calls for readNow and writeNow. Reading is lenient about kind, title and auto but strict
 * about ids, paths and the page list. Bad content is reported as NoteFormatError, a failed write
 * as FileSystemError.
 */
#include "app/model/manifest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/base/json_text.h"
#include "app/base/swap_file.h"
#include "app/model/note_paths.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

using Json = nlohmann::ordered_json;

// Parsing and conversion happen in one call, so an EXPECT_THROW around it covers an error from
// either step.
Manifest readText(const char* text) {
  return Manifest::fromJson(parseJson(QByteArray(text)));
}

TEST(PageEntry, FactoriesMakeTheirFiles) {
  const QRegularExpression hex8("^[0-9a-f]{8}$");
  const PageEntry f = PageEntry::flow();
  EXPECT_TRUE(hex8.match(f.id).hasMatch()) << f.id.toStdString();
  EXPECT_EQ(f.kind, PageKind::flow);
  EXPECT_EQ(f.md, "pages/" + f.id + ".md");
  EXPECT_EQ(f.ink, "pages/" + f.id + ".ink.json");

  const PageEntry c = PageEntry::canvas();
  EXPECT_EQ(c.kind, PageKind::canvas);
  EXPECT_FALSE(c.md);
  EXPECT_EQ(c.ink, "pages/" + c.id + ".ink.json");

  // The side page's id is the owner's with an s added, but its files are named after the owner
  // with .side, not after that id.
  const PageEntry s = PageEntry::sideOf("p1");
  EXPECT_EQ(s.id, "p1s");
  EXPECT_EQ(s.md, "pages/p1.side.md");
  EXPECT_EQ(s.ink, "pages/p1.side.ink.json");

  std::set<QString> ids;
  for (int i = 0; i < 200; ++i) ids.insert(PageEntry::newId());
  EXPECT_GT(ids.size(), 195u);  // 2^32 ids: a repeat in 200 is all but impossible
}

TEST(PageEntry, ReadsKindsLeniently) {
  struct Case {
    const char* json;
    PageKind kind;
  };
  // An unknown kind, a missing one and one that is no string all read as flow instead of failing;
  // "map" is read as canvas.
  const Case cases[] = {
      {R"({"id":"a","kind":"flow"})", PageKind::flow},     {R"({"id":"a","kind":"pdf"})", PageKind::pdf},
      {R"({"id":"a","kind":"canvas"})", PageKind::canvas}, {R"({"id":"a","kind":"map"})", PageKind::canvas},
      {R"({"id":"a","kind":"sheet"})", PageKind::flow},    {R"({"id":"a"})", PageKind::flow},
      {R"({"id":"a","kind":3})", PageKind::flow},
  };
  for (const Case& c : cases) EXPECT_EQ(PageEntry::fromJson(parseJson(c.json)).kind, c.kind) << c.json;
}

TEST(PageEntry, SideIsReadOnlyFromAnObject) {
  // A side that is no object is dropped without an error. An object without an id is different: it
  // fails the whole manifest, as the strict reader's cases below show.
  EXPECT_FALSE(PageEntry::fromJson(parseJson(R"({"id":"a","side":"x"})")).side);
  EXPECT_FALSE(PageEntry::fromJson(parseJson(R"({"id":"a","side":null})")).side);
  const PageEntry e = PageEntry::fromJson(
      parseJson(R"({"id":"ab12cd34","side":{"id":"ab12cd34s","kind":"flow","md":"pages/ab12cd34.side.md"}})"));
  ASSERT_TRUE(e.side);
  EXPECT_EQ(e.side->id, "ab12cd34s");
  EXPECT_EQ(e.side->md, "pages/ab12cd34.side.md");
}

TEST(PageEntry, RoundTripsThroughItsJson) {
  PageEntry e = PageEntry::pdf("source/ab12cd34.pdf", 3);
  // The side is held by pointer and reading back allocates a new one, so the comparison below
  // holds because pages compare by content, not by address.
  e.side = std::make_shared<const PageEntry>(PageEntry::sideOf(e.id));
  EXPECT_EQ(PageEntry::fromJson(e.toJson()), e);
  const std::string s = e.toJson().dump();
  EXPECT_EQ(s, R"({"id":")" + e.id.toStdString() + R"(","kind":"pdf","ink":"pages/)" + e.id.toStdString() +
                   R"(.ink.json","src":"source/ab12cd34.pdf","index":3,"side":{"id":")" + e.id.toStdString() +
                   R"(s","kind":"flow","md":"pages/)" + e.id.toStdString() + R"(.side.md","ink":"pages/)" +
                   e.id.toStdString() + R"(.side.ink.json"}})");
}

TEST(Manifest, ReadsTitleAutoAndVersionAsTheRulesSay) {
  struct Case {
    const char* json;
    std::optional<QString> title;
    bool autoTitle;
  };
  // A blank title or one that is no string counts as none, but a real title keeps its outer
  // blanks. For auto only the JSON value true counts, not "true" or 1. An unexpected or absent v
  // does not stop the reading.
  const Case cases[] = {
      {R"({"v":2,"title":"   ","pages":[{"id":"a"}]})", std::nullopt, false},
      {R"({"v":2,"title":5,"pages":[{"id":"a"}]})", std::nullopt, false},
      {R"({"v":2,"title":" Maths ","pages":[{"id":"a"}]})", QString(" Maths "), false},
      {R"({"v":2,"auto":"true","pages":[{"id":"a"}]})", std::nullopt, false},
      {R"({"v":2,"auto":1,"pages":[{"id":"a"}]})", std::nullopt, false},
      {R"({"v":7,"title":"T","auto":true,"pages":[{"id":"a"}]})", QString("T"), true},
      {R"({"pages":[{"id":"a"}]})", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const Manifest m = readText(c.json);
    EXPECT_EQ(m.title, c.title) << c.json;
    EXPECT_EQ(m.autoTitle, c.autoTitle) << c.json;
    ASSERT_EQ(m.pages.size(), 1u);
    EXPECT_EQ(m.pages[0].id, "a");
  }
}

TEST(Manifest, EmptyPageListGivesTheDefaultAndDropsTheTitle) {
  const Manifest m = readText(R"({"v":2,"title":"Kept?","auto":true,"pages":[]})");
  EXPECT_EQ(m, Manifest::defaults());
  ASSERT_EQ(m.pages.size(), 1u);
  // The default page has a fixed id and fixed file names where the factories draw a random id.
  // That makes one defaults() equal to the next, which the comparison above relies on.
  EXPECT_EQ(m.pages[0].id, "p1");
  EXPECT_EQ(m.pages[0].md, "note.md");
  EXPECT_EQ(m.pages[0].ink, "note.ink.json");
  EXPECT_FALSE(m.title);
  EXPECT_FALSE(m.autoTitle);
}

TEST(Manifest, StrictReaderFailsOnBadShapes) {
  // One bad page fails the whole manifest, even when the page before it is good. An index must be
  // a JSON integer: 2.0 is refused although its value is whole. A null page list is an error,
  // unlike an empty one.
  const char* bad[] = {
      R"([])",
      R"("x")",
      R"({"v":2})",
      R"({"pages":{}})",
      R"({"pages":null})",
      R"({"pages":[5]})",
      R"({"pages":[{"kind":"flow"}]})",
      R"({"pages":[{"id":7}]})",
      R"({"pages":[{"id":"a","index":"2"}]})",
      R"({"pages":[{"id":"a","index":2.0}]})",
      R"({"pages":[{"id":"a","md":5}]})",
      R"({"pages":[{"id":"a","ink":[]}]})",
      R"({"pages":[{"id":"a","src":true}]})",
      R"({"pages":[{"id":"a"},{"id":"b","side":{"kind":"flow"}}]})",
      // Paths and ids that would leave the note folder.
      R"({"pages":[{"id":"a","md":"../../Other/note.md"}]})",
      R"({"pages":[{"id":"a","ink":"/home/x/.bashrc"}]})",
      R"({"pages":[{"id":"a","src":"C:\\Users\\x.pdf"}]})",
      R"({"pages":[{"id":"../a"}]})",
      R"({"pages":[{"id":""}]})",
      R"({"pages":[{"id":"a","side":{"id":"a/s"}}]})",
  };
  for (const char* json : bad) EXPECT_THROW(readText(json), std::exception) << json;
  EXPECT_THROW(readText(R"({"pages":[{"id":"a","md":"../x"}]})"), NoteFormatError);
}

TEST(Manifest, NullOptionalKeysReadAsAbsent) {
  const Manifest m = readText(R"({"pages":[{"id":"a","md":null,"ink":null,"src":null,"index":null}]})");
  EXPECT_FALSE(m.pages[0].md);
  EXPECT_FALSE(m.pages[0].ink);
  EXPECT_FALSE(m.pages[0].index);
}

TEST(Manifest, SideNestingIsBounded) {
  // Built from the inside out: 100 wraps around the innermost page give 101 levels, each valid by
  // itself, so depth is what has to be refused.
  std::string json = R"({"id":"a"})";
  for (int i = 0; i < 100; ++i) json = R"({"id":"a","side":)" + json + "}";
  EXPECT_THROW(Manifest::fromJson(parseJson(QByteArray::fromStdString(R"({"pages":[)" + json + "]}"))),
               NoteFormatError);
}

TEST(Manifest, WritesKeysInOrderCompactly) {
  Manifest m;
  PageEntry pdf;
  pdf.id = "ab12cd34";
  pdf.kind = PageKind::pdf;
  pdf.ink = "pages/ab12cd34.ink.json";
  pdf.src = "source/ab12cd34.pdf";
  // Zero is a real index, the first one, and must be written; a test for a non-zero value instead
  // of a present one would lose the key.
  pdf.index = 0;
  m.pages = {pdf};
  EXPECT_EQ(
      jsonBytes(m.toJson()),
      R"({"v":2,"pages":[{"id":"ab12cd34","kind":"pdf","ink":"pages/ab12cd34.ink.json","src":"source/ab12cd34.pdf","index":0}]})");
  m.title = "Maths";
  m.autoTitle = true;
  EXPECT_EQ(jsonBytes(m.toJson()).left(40), R"({"v":2,"title":"Maths","auto":true,"page)");
}

TEST(Manifest, MissingFileReadsAsDefault) {
  QTemporaryDir dir;
  EXPECT_EQ(test::await(Manifest::read(dir.path())), Manifest::defaults());
}

TEST(Manifest, WriteThenReadGivesTheSameManifest) {
  QTemporaryDir dir;
  Manifest m;
  m.pages = {PageEntry::flow(), PageEntry::canvas(), PageEntry::pdf("source/a.pdf", 2)};
  m.title = QString::fromUtf8(" Élan – ✓ ");
  test::await(m.write(dir.path()));
  // The new content goes to this temporary name first and is then renamed over the manifest, so
  // nothing may be left of it after a successful write.
  EXPECT_FALSE(QFile::exists(dir.filePath("plumwick.json.tmp")));
  EXPECT_EQ(test::await(Manifest::read(dir.path())), m);
  // The file is compact UTF-8, not escaped.
  EXPECT_TRUE(test::readFile(dir.filePath("plumwick.json")).contains("\"title\":\" \xC3\x89lan"));
}

TEST(Manifest, DamagedFileFailsTheReadAndStaysUntouched) {
  QTemporaryDir dir;
  test::writeFile(dir.filePath("plumwick.json"), "{\"pages\":[");
  // A damaged file must not read as the default the way a missing one does, or a later write could
  // replace what is still in it.
  EXPECT_THROW(test::await(Manifest::read(dir.path())), NoteFormatError);
  EXPECT_EQ(test::readFile(dir.filePath("plumwick.json")), "{\"pages\":[");
}

TEST(Manifest, NestingPastTheCapFailsAsCorrupt) {
  QTemporaryDir dir;
  test::writeFile(dir.filePath("plumwick.json"),
                  "{\"pages\":[{\"x\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}]}");
  EXPECT_THROW(Manifest::readNow(dir.path()), NoteFormatError);
}

TEST(Manifest, HostileFixtureFailsAsCorrupt) {
  QTemporaryDir dir;
  // Without this check a failed copy would leave the folder empty, and the read would give the
  // default instead of testing the fixture.
  ASSERT_TRUE(QFile::copy(test::fixture("model/escaping.plumwick.json"), dir.filePath("plumwick.json")));
  EXPECT_THROW(Manifest::readNow(dir.path()), NoteFormatError);
}

TEST(Manifest, WriteDoesNotCreateTheFolder) {
  QTemporaryDir dir;
  const QString gone = dir.filePath("gone");
  EXPECT_THROW(Manifest::defaults().writeNow(gone), FileSystemError);
  EXPECT_FALSE(QDir(gone).exists());
}

TEST(Manifest, FailedSwapKeepsThePreviousManifest) {
  // Stands in for the file system at the last step: the rename throws, and sleepMs returns at once
  // so that no pause slows the test.
  struct FailingRename : FileOps {
    void rename(const QString&, const QString& to) override { throw FileSystemError("refused", to, 13); }
    void sleepMs(int) override {}
  } ops;
  QTemporaryDir dir;
  Manifest old = Manifest::defaults();
  old.title = "Old";
  // This first write uses the real file operations and has to succeed, since its content is what
  // must survive the failed one.
  old.writeNow(dir.path());
  Manifest fresh = old;
  fresh.title = "New";
  EXPECT_THROW(fresh.writeNow(dir.path(), ops), FileSystemError);
  EXPECT_EQ(Manifest::readNow(dir.path()).title, "Old");
}

}  // namespace
}  // namespace plumwick
