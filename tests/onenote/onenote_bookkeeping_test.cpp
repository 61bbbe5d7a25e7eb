// The record of what came over from OneNote: the places file in the library
// root and the notebook records in notebook folders, read tolerantly, found
// by content, and never trusted to name a folder outside the library.
#include "app/onenote/onenote_bookkeeping.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/base/json_text.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using Json = nlohmann::ordered_json;

namespace {

// Every test gets its own temporary folder, with the library one level below it. That leaves room
// beside the library for folders that count as outside it but are still cleaned up with the rest.
// The member dir has to stay declared before library, which is built from its path.
class Bookkeeping : public ::testing::Test {
 protected:
  QString root() const { return dir.filePath("library"); }
  QString at(const QString& relative) const { return root() + "/" + relative; }
  // A failed assertion here ends only this helper; the test that called it goes on, marked as
  // failed.
  void folder(const QString& relative) const { ASSERT_TRUE(QDir().mkpath(at(relative))); }
  void file(const QString& relative, const QByteArray& bytes) const { test::writeFile(at(relative), bytes); }
  // The id goes into the JSON text unescaped, so it must not contain quotes or backslashes.
  void record(const QString& relative, const QString& notebookId) const {
    file(relative + "/.onenote.json", R"({"notebook":")" + notebookId.toUtf8() + R"(","pages":{}})");
  }
  QByteArray placesBytes() const { return test::readFile(at(".onenote-places.json")); }

  void SetUp() override { QDir().mkpath(root()); }

  QTemporaryDir dir;
  NoteLibrary library{dir.filePath("library")};
};

// The name comes first and the groups around it second, the other way round from the key "Term
// 1/Week 1".
const OneNoteSection week1{"Week 1", {"Term 1"}, {}};

// Refuses every rename, as a file held open by another program would.
class RefusingOps : public FileOps {
 public:
  void rename(const QString&, const QString& to) override { throw FileSystemError("refused", to, 13); }
  // Returns at once, so that waiting between attempts costs the tests no time.
  void sleepMs(int) override {}
};

}  // namespace

TEST(OneNoteSectionKey, JoinsGroupsAndNameUnescaped) {
  EXPECT_EQ(oneNoteSectionKey(week1), "Term 1/Week 1");
  EXPECT_EQ(oneNoteSectionKey({"Maths", {}, {}}), "Maths");
  // Slashes inside a name stay as they are, so the key cannot be split back into groups and name.
  EXPECT_EQ(oneNoteSectionKey({"a/b", {"x", "y"}, {}}), "x/y/a/b");
}

TEST_F(Bookkeeping, ReadsABrokenPlacesFileAsEmpty) {
  struct Case {
    const char* name;
    // No value means that there is no file, which is a different case from a file without content.
    std::optional<QByteArray> bytes;
    // An entry that is no object, such as "a":2, is returned as it stands: reading checks the file
    // as a whole, and placesOf below puts single entries right.
    Json expected;
  };
  const Case cases[] = {
      {"missing", std::nullopt, Json::object()},
      {"an array", QByteArray("[1,2]"), Json::object()},
      {"cut off", QByteArray("{"), Json::object()},
      {"empty", QByteArray(""), Json::object()},
      {"not UTF-8", QByteArray("{\"a\":\"\xFF\"}"), Json::object()},
      {"an object", QByteArray(R"({"b":{"into":{},"pages":{"p":true},"x":1},"a":2})"),
       Json::parse(R"({"b":{"into":{},"pages":{"p":true},"x":1},"a":2})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the file of the case before, or "missing" would depend on the order of the list.
    QFile::remove(at(".onenote-places.json"));
    if (c.bytes) file(".onenote-places.json", *c.bytes);
    EXPECT_EQ(detail::readPlaces(library), c.expected);
  }
}

TEST(OneNotePlacesOf, MakesAnEntryWithObjectMembersAndKeepsTheRest) {
  // n1 is no object at all and must be replaced; n2 has one member of the wrong type, and only
  // that one may be reset.
  Json places = Json::parse(R"({"n1":5,"n2":{"into":[],"pages":{"p":true},"keep":"me"}})");
  Json& made = detail::placesOf(places, "n1");
  EXPECT_EQ(made, Json::parse(R"({"into":{},"pages":{}})"));
  made["pages"]["q"] = true;  // the entry lives in the map
  EXPECT_EQ(places["n1"]["pages"], Json::parse(R"({"q":true})"));
  EXPECT_EQ(detail::placesOf(places, "n2"), Json::parse(R"({"into":{},"pages":{"p":true},"keep":"me"})"));
  // The ordered JSON type keeps its members in a vector, so adding n3 can move the others. The
  // reference made must not be used from here on.
  detail::placesOf(places, "n3");
  // Comparing the text also checks the order: existing entries keep their place and new ones go to
  // the end.
  EXPECT_EQ(places.dump(), R"({"n1":{"into":{},"pages":{"q":true}},"n2":{"into":{},"pages":{"p":true},"keep":"me"},)"
                           R"("n3":{"into":{},"pages":{}}})");
}

TEST_F(Bookkeeping, ReadsANotebookRecordOrAFreshOne) {
  // What a folder without a usable record gives: the id that was asked for and no pages. Every
  // case but the last must end here, without an error.
  const Json fresh = Json::parse(R"({"notebook":"{B1}","pages":{}})");
  struct Case {
    const char* name;
    std::optional<QByteArray> bytes;
    Json expected;
  };
  const Case cases[] = {
      {"missing", std::nullopt, fresh},
      {"pages as a list", QByteArray(R"({"notebook":"{B1}","pages":["a"]})"), fresh},
      {"no pages", QByteArray(R"({"notebook":"{B1}"})"), fresh},
      {"not JSON", QByteArray("pages"), fresh},
      {"a list", QByteArray("[]"), fresh},
      // Taken as read: another notebook's id is not compared here.
      {"a record", QByteArray(R"({"notebook":"{B2}","pages":{"p":true},"extra":[1]})"),
       Json::parse(R"({"notebook":"{B2}","pages":{"p":true},"extra":[1]})")},
  };
  folder("Year 8");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(at("Year 8/.onenote.json"));
    if (c.bytes) file("Year 8/.onenote.json", *c.bytes);
    EXPECT_EQ(detail::readRecord(at("Year 8"), "{B1}"), c.expected);
  }
}

TEST_F(Bookkeeping, WritesCompactJsonThroughTheAtomicReplace) {
  folder("Year 8");
  Json record = detail::readRecord(at("Year 8"), "{B1}");
  // P1 goes in before P0, so the text below shows that pages keep the order in which they were
  // added; a sorted map would write P0 first.
  record["pages"]["{P1}"] = true;
  record["pages"]["{P0}"] = true;
  detail::writeRecord(at("Year 8"), record);
  EXPECT_EQ(test::readFile(at("Year 8/.onenote.json")), R"({"notebook":"{B1}","pages":{"{P1}":true,"{P0}":true}})");
  EXPECT_EQ(detail::readRecord(at("Year 8"), "{B1}"), record);
  // The new content is written beside the record and then renamed over it. No such file may stay
  // behind, neither here nor after the refused rename below.
  EXPECT_FALSE(QFile::exists(at("Year 8/.onenote.json.tmp")));

  // A refused replace leaves the old file whole and reaches the caller.
  RefusingOps refusing;
  Json more = record;
  more["pages"]["{P2}"] = true;
  EXPECT_THROW(detail::writeRecord(at("Year 8"), more, refusing), FileSystemError);
  EXPECT_EQ(detail::readRecord(at("Year 8"), "{B1}"), record);
  EXPECT_FALSE(QFile::exists(at("Year 8/.onenote.json.tmp")));
}

TEST_F(Bookkeeping, FindsANotebookFolderByItsRecordDownToFourLevels) {
  // Counted from the root, d is on the fourth level and e on the fifth. Both have a record, so
  // only the depth decides which is found.
  folder("a/b/c/d/e");
  record("a/b/c/d", "{four}");
  record("a/b/c/d/e", "{five}");
  EXPECT_EQ(detail::findBookFolder(root(), "{four}"), at("a/b/c/d"));
  EXPECT_EQ(detail::findBookFolder(root(), "{five}"), std::nullopt);
  folder("x/y");
  record("x/y", "{three}");
  EXPECT_EQ(detail::findBookFolder(root(), "{three}"), at("x/y"));
  // A start folder that does not exist gives no result rather than an error.
  EXPECT_EQ(detail::findBookFolder(at("nowhere"), "{three}"), std::nullopt);
}

TEST_F(Bookkeeping, DoesNotSearchInsideRecordsNotesHiddenFoldersOrLinks) {
  struct Case {
    const char* name;
    // Puts the thing that should stop the search into Other; the record looked for then goes one
    // level below it. The last two cases do nothing here, because the loop builds their folders
    // itself.
    std::function<void()> make;
  };
  const QString outside = dir.filePath("outside");
  const Case cases[] = {
      {"another notebook's folder", [&] { record("Other", "{other}"); }},
      {"a broken record", [&] { file("Other/.onenote.json", "{broken"); }},
      {"a note folder", [&] { file("Other/note.md", "# Note"); }},
      {"a hidden folder", [] {}},
      {"a link out of the library", [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both trees are built anew for each case, since anything left from the one before could hide
    // or reveal the record.
    QDir(root()).removeRecursively();
    QDir(outside).removeRecursively();
    folder("");
    const QString name = c.name;
    if (name == "a hidden folder") {
      record(".hidden/Year 8", "{B1}");
    } else if (name == "a link out of the library") {
      QDir().mkpath(outside + "/Year 8");
      test::writeFile(outside + "/Year 8/.onenote.json", R"({"notebook":"{B1}","pages":{}})");
      // The folder behind the link has the right id at a depth that the search would reach, so
      // finding nothing shows that the link was not followed.
      ASSERT_TRUE(QFile::link(outside, at("Linked")));
    } else {
      c.make();
      record("Other/Year 8", "{B1}");
    }
    EXPECT_EQ(detail::findBookFolder(root(), "{B1}"), std::nullopt);
  }
}

TEST_F(Bookkeeping, AChosenPlaceCountsWhileItsFolderIsThere) {
  folder("Maths/Algebra");
  // The place of Week 2 is a number and Week 3 has none; both must read as no choice made.
  Json entry = Json::parse(R"({"into":{"Term 1/Week 1":"Maths/Algebra","Term 1/Week 2":7},"pages":{}})");
  EXPECT_EQ(detail::into(library, entry, week1), at("Maths/Algebra"));
  EXPECT_EQ(detail::into(library, entry, {"Week 2", {"Term 1"}, {}}), std::nullopt);
  EXPECT_EQ(detail::into(library, entry, {"Week 3", {"Term 1"}, {}}), std::nullopt);
  QDir(at("Maths/Algebra")).removeRecursively();
  // The entry itself has not changed: the folder is looked up at each call, so a choice lapses
  // when its folder goes.
  EXPECT_EQ(detail::into(library, entry, week1), std::nullopt);
}

TEST_F(Bookkeeping, RefusesAChosenPlaceOutsideTheLibrary) {
  // Folders that exist, so only the path's own form can refuse them.
  const QString outside = dir.filePath("outside");
  QDir().mkpath(outside + "/inner");
  folder("Maths");
  ASSERT_TRUE(QFile::link(outside, at("Linked")));
  ASSERT_TRUE(QFile::link(outside, at("Maths/Deep")));
  const QString cases[] = {
      outside,                            // absolute
      "../outside",                       // up and out
      "Maths/../../outside",              // up and out on the way
      "Maths/..",                         // ".." that stays in is still refused
      "./Maths",                          // not a plain path
      "Maths//",                          // empty parts
      "Linked",                           // a link out of the root
      "Linked/inner",                     // through a link
      "Maths/Deep/inner",                 // through a link further down
      "Maths\\..\\..\\outside",           // Windows separators
      QString("Maths") + QChar(0) + "x",  // NUL
  };
  for (const QString& place : cases) {
    SCOPED_TRACE(place.toStdString());
    // The place goes through the file on disk, as one edited by hand would. The JSON writer
    // escapes the backslashes and the NUL, so they arrive unchanged.
    file(".onenote-places.json", jsonBytes(Json{{"{B1}", {{"into", {{"Term 1/Week 1", place.toStdString()}}}}}}));
    Json places = detail::readPlaces(library);
    EXPECT_EQ(detail::into(library, detail::placesOf(places, "{B1}"), week1), std::nullopt);
    // The same refusal has to hold for the function that callers use, where the place is left out
    // of the map.
    const auto here = oneNoteHere(library, {OneNoteBook{"{B1}", "Year 8", {week1}}});
    EXPECT_TRUE(here.at("{B1}").into.empty());
  }
}

TEST_F(Bookkeeping, TellsWhatIsHereOfEachNotebook) {
  const OneNoteBook book{"{B1}",
                         "Year 8",
                         {{"Maths", {}, {{"p1", "", ""}, {"p2", "", ""}, {"p3", "", ""}}},
                          {"Week 1", {"Term 1"}, {{"p4", "", ""}, {"p5", "", ""}}}}};
  const OneNoteBook other{"{B2}", "Science", {{"Cells", {}, {{"c1", "", ""}}}}};
  folder("Year 8 moved/Maths");
  // The folder no longer has the notebook's name, so it can only be found by the id in its record.
  // The page "gone" is in none of the notebook's sections.
  file("Year 8 moved/.onenote.json", R"({"notebook":"{B1}","pages":{"p1":true,"p4":true,"gone":true}})");
  folder("Algebra");
  // Page p5 is recorded here and not in the notebook folder. "Nowhere" does not exist, so the
  // choice for Maths must not show up in the result.
  file(".onenote-places.json",
       R"({"{B1}":{"into":{"Term 1/Week 1":"Algebra","Maths":"Nowhere"},"pages":{"p5":true}}})");

  const auto here = oneNoteHere(library, {book, other});
  ASSERT_EQ(here.size(), 2u);
  const OneNoteHere& b1 = here.at("{B1}");
  EXPECT_EQ(b1.folder, at("Year 8 moved"));
  // The pages of both records together, "gone" included, as this set is not compared with the
  // notebook's own list.
  EXPECT_EQ(b1.here, (std::set<QString>{"p1", "p4", "gone", "p5"}));
  EXPECT_EQ(b1.into, (std::map<QString, QString>{{"Term 1/Week 1", at("Algebra")}}));
  const OneNoteHere& b2 = here.at("{B2}");
  EXPECT_EQ(b2.folder, std::nullopt);
  EXPECT_TRUE(b2.here.empty());
  EXPECT_TRUE(b2.into.empty());

  // Ids of pages OneNote no longer lists are not counted.
  const auto counts = oneNotePagesHere(library, {book, other});
  // The first number is the pages still to come, the second those already here. Of the five
  // listed, p1, p4 and p5 are here and p2 and p3 are not.
  EXPECT_EQ(counts.at("{B1}"), (OneNotePagesHere{2, 3}));
  EXPECT_EQ(counts.at("{B2}"), (OneNotePagesHere{1, 0}));
  // Only read: nothing was written.
  EXPECT_EQ(placesBytes(), R"({"{B1}":{"into":{"Term 1/Week 1":"Algebra","Maths":"Nowhere"},"pages":{"p5":true}}})");
}

TEST_F(Bookkeeping, ChoosingAPlaceKeepsEverythingElseOfThePlacesFile) {
  folder("Maths/Algebra");
  folder("Maths/Geometry");
  // B1 comes second, has no "into" and has a member of its own, "x". All of that must outlast the
  // writing, with "into" added at the end of the entry.
  file(".onenote-places.json", R"({"{B2}":{"into":{},"pages":{"c":true}},"{B1}":{"pages":{"p":true},"x":1}})");
  chooseOneNotePlace(library, "{B1}", week1, at("Maths/Algebra"));
  // The same section again: the second choice replaces the first instead of standing beside it.
  chooseOneNotePlace(library, "{B1}", week1, at("Maths/Geometry"));
  chooseOneNotePlace(library, "{B3}", {"Cells", {}, {}}, at("Maths"));
  EXPECT_EQ(placesBytes(), R"({"{B2}":{"into":{},"pages":{"c":true}},)"
                           R"("{B1}":{"pages":{"p":true},"x":1,"into":{"Term 1/Week 1":"Maths/Geometry"}},)"
                           R"("{B3}":{"into":{"Cells":"Maths"},"pages":{}}})");
  Json places = detail::readPlaces(library);
  EXPECT_EQ(detail::into(library, detail::placesOf(places, "{B1}"), week1), at("Maths/Geometry"));

  // A broken file is overwritten with what could be read: nothing, and the
  // new choice.
  file(".onenote-places.json", "{\"{B1}\":");
  chooseOneNotePlace(library, "{B1}", week1, at("Maths/Algebra"));
  EXPECT_EQ(placesBytes(), R"({"{B1}":{"into":{"Term 1/Week 1":"Maths/Algebra"},"pages":{}}})");

  // A folder outside the library is no place; a refused write reaches the
  // caller and leaves the file as it was.
  EXPECT_THROW(chooseOneNotePlace(library, "{B1}", week1, dir.filePath("outside")), std::invalid_argument);
  // This path begins with the library's own path and still leads out of it, so comparing
  // beginnings would not be enough.
  EXPECT_THROW(chooseOneNotePlace(library, "{B1}", week1, at("Maths/../../outside")), std::invalid_argument);
  RefusingOps refusing;
  EXPECT_THROW(chooseOneNotePlace(library, "{B1}", week1, at("Maths"), refusing), FileSystemError);
  // Unchanged after all three refusals, the two bad folders and the failed rename.
  EXPECT_EQ(placesBytes(), R"({"{B1}":{"into":{"Term 1/Week 1":"Maths/Algebra"},"pages":{}}})");
}
