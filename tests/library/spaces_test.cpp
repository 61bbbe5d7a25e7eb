/*
 * Checks how spaces and their semesters are read from and written to a library folder on disk.
 * Tests lay out folders and small JSON files, call read(), newSpace() or newSemester(), then
 * compare the returned values with what lies on disk. State lives in the files: read() builds its
 * result from them, so a test reads again after a change. Space files that are damaged or carry
 * values of the wrong type give defaults, while a failing file layer gives an exception and leaves
 * the folder as it was. The term names are tested apart, as plain functions of a date.
 */
#include <gtest/gtest.h>

#include "tests/library/library_fixture.h"

namespace plumwick {
namespace {

using test::exists;
using test::folderNote;
using test::put;

struct SpacesFixture : test::LibraryFixture {
  // The clock is a lambda over the fixture's `now`, so a test moves time for `spaces` by changing
  // f.now. `root` and `ops` belong to the base and exist before this member is built.
  Spaces spaces{root, ops, [this] { return now; }};
};

// Noon as the default hour keeps a date clear of midnight; the one case that tests the boundary
// itself passes hour 0.
QDateTime local(int y, int m, int d, int h = 12) {
  return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// Neither folder makes a space: .Hidden has a space file but is hidden, and Maths has none. What
// remains is the root with its defaults and a single unnamed semester that is the root folder
// itself.
TEST(Spaces, ALibraryWithoutSpaceFilesIsOneSchoolSpace) {
  SpacesFixture f;
  put(f.at(".Hidden/space.json"), R"({"name":"Hidden"})");
  put(f.at("Maths/x.pdf"));
  const auto all = f.spaces.read();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].dir, f.root);
  EXPECT_EQ(all[0].name, "School");
  EXPECT_EQ(all[0].icon, "backpack");
  EXPECT_TRUE(all[0].usesSemesters);
  ASSERT_EQ(all[0].semesters.size(), 1u);
  EXPECT_EQ(all[0].current().dir, f.root);
  EXPECT_EQ(all[0].current().name, "");
}

// One unusable value costs only that value. In "A Job" the icon "house" is kept, while the number
// 7 as name gives the folder's name, the string "yes" gives false and the list as `first` gives an
// empty name. A file that cannot be parsed at all still marks its folder as a space, with every
// value at its default.
TEST(Spaces, MembersFallBackOneByOne) {
  SpacesFixture f;
  put(f.at("space.json"), R"({"icon":"rocket","first":"Year 1"})");
  put(f.at("b Club/space.json"), R"({"name":"Chess","icon":"globe","semesters":true})");
  put(f.at("A Job/space.json"), R"({"icon":"house","name":7,"semesters":"yes","first":[1]})");
  put(f.at("c/space.json"), "not json at all");
  put(f.at("d/space.json"), "\xff\xfe\x00");
  put(f.at("Deep/Inner/space.json"), "{}");  // only direct folders of the root
  const auto all = f.spaces.read();
  ASSERT_EQ(all.size(), 5u);
  struct Want {
    QString name, icon;
    bool semesters;
    QString first;
  };
  // The order is part of the check: the root leads, then the folders. The root's defaults differ
  // from the others': "School", "backpack" and semesters on, against the folder's name, "notebook"
  // and semesters off. The root's icon "rocket" is not taken over, but its `first` is.
  const Want want[] = {{"School", "backpack", true, "Year 1"},
                       {"A Job", "house", false, ""},
                       {"Chess", "globe", true, ""},
                       {"c", "notebook", false, ""},
                       {"d", "notebook", false, ""}};
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].name, want[i].name) << i;
    EXPECT_EQ(all[i].icon, want[i].icon) << i;
    EXPECT_EQ(all[i].usesSemesters, want[i].semesters) << i;
    EXPECT_EQ(all[i].semesters.at(0).name, want[i].first) << i;
  }
}

// The space's own folder stands first as the unnamed semester, ahead of one from 1990. A start
// with microseconds and one with a zone are both understood; "yesterday" is not, and that folder
// sorts like one without a start.
TEST(Spaces, SemestersByStartOldestFirst) {
  SpacesFixture f;
  put(f.at("Late/semester.json"), R"({"started":"2999-01-01T00:00:00.000"})");
  put(f.at("No start/semester.json"), "{}");  // the folder's status-change time: now
  put(f.at("Broken/semester.json"), R"({"started":"yesterday"})");
  put(f.at("Early/semester.json"), R"({"started":"1990-09-01T08:00:00.123456"})");
  put(f.at("Zoned/semester.json"), R"({"started":"2001-09-01T08:00:00Z"})");
  put(f.at(".Hidden/semester.json"), "{}");
  const auto all = f.spaces.read();
  QStringList names;
  for (const auto& s : all.at(0).semesters) names << s.name;
  ASSERT_EQ(names.size(), 6);
  EXPECT_EQ(names[0], "");
  EXPECT_EQ(names[1], "Early");
  EXPECT_EQ(names[2], "Zoned");
  // Both folders get their time from the moment they were made, a blink apart, so their order
  // between them is left open. Only their places, after 2001 and before 2999, are fixed.
  EXPECT_EQ(QStringList({names[3], names[4]}).count("No start") + QStringList({names[3], names[4]}).count("Broken"), 2);
  EXPECT_EQ(names[5], "Late");
  // The current semester is simply the last in order: a start in 2999 counts although the clock
  // has not reached it.
  EXPECT_EQ(all[0].current().dir, f.at("Late"));
}

TEST(Spaces, NewSpaceWritesItsFileWithTabs) {
  SpacesFixture f;
  // Blanks at the ends are dropped and runs inside become one, for the folder and the stored name
  // alike.
  const Space s = f.spaces.newSpace("  Chess   club ", "books", false);
  EXPECT_EQ(s.dir, f.at("Chess club"));
  // The whole file is compared, so tab indentation, the order of the keys and the lack of a final
  // newline are all fixed here.
  EXPECT_EQ(test::readFile(f.at("Chess club/space.json")),
            "{\n\t\"name\": \"Chess club\",\n\t\"icon\": \"books\",\n\t\"semesters\": false\n}");
  EXPECT_EQ(s.name, "Chess club");
  EXPECT_FALSE(exists(f.at("Chess club/space.json.tmp")));

  const Space blank = f.spaces.newSpace("   ", "house", true);
  EXPECT_EQ(blank.dir, f.at("Space"));
  EXPECT_EQ(blank.name, "Space");
  EXPECT_TRUE(blank.usesSemesters);
  // "Space" was taken by the blank name just before, so this one gets a number. With the root,
  // that makes the four spaces counted next.
  EXPECT_EQ(f.spaces.newSpace("Space", "house", true).dir, f.at("Space 2"));
  EXPECT_EQ(f.spaces.read().size(), 4u);
}

// A skeleton is the tree of subject folders with their folder.json files. PDFs, text files and
// note folders stay behind, so Algebra arrives with its folder.json alone and Plain arrives empty.
TEST(Spaces, NewSemesterNamesTheFirstOnceAndTakesSkeletons) {
  SpacesFixture f;
  Space work = f.spaces.newSpace("Work", "briefcase", true);
  put(work.dir + "/Maths/folder.json", R"({"color":1})");
  put(work.dir + "/Maths/Algebra/folder.json", R"({"color":2})");
  put(work.dir + "/Maths/Algebra/Week.pdf", "%PDF");
  folderNote(work.dir + "/Maths/Cells", "note");
  put(work.dir + "/Maths/Plain/notes.txt", "x");
  put(work.dir + "/Maths/.hidden/folder.json", "{}");

  const Semester s =
      f.spaces.newSemester(work, "Spring semester 2026", QString("Autumn semester 2025"), {work.dir + "/Maths"});
  EXPECT_EQ(s.dir, work.dir + "/Spring semester 2026");
  // The start is the fixture's clock as local time with milliseconds and no zone, the form that
  // read() sorts by.
  EXPECT_EQ(test::readFile(s.dir + "/semester.json"),
            "{\n\t\"started\": \"" +
                QDateTime::fromMSecsSinceEpoch(f.now).toString("yyyy-MM-dd'T'HH:mm:ss.zzz").toUtf8() + "\"\n}");
  EXPECT_EQ(test::namesIn(s.dir + "/Maths"), (QStringList{"Algebra", "Plain", "folder.json"}));
  EXPECT_EQ(test::namesIn(s.dir + "/Maths/Algebra"), QStringList{"folder.json"});
  EXPECT_EQ(test::readFile(s.dir + "/Maths/Algebra/folder.json"), R"({"color":2})");
  EXPECT_TRUE(test::namesIn(s.dir + "/Maths/Plain").isEmpty());

  // `work` is a value from before the semester was made, so it has to be read again. Index 1 is
  // Work, since the root takes index 0.
  work = f.spaces.read().at(1);
  EXPECT_EQ(work.semesters.at(0).name, "Autumn semester 2025");
  EXPECT_EQ(work.current().dir, s.dir);
  EXPECT_TRUE(test::readFile(work.dir + "/space.json").contains("\t\"icon\": \"briefcase\""));

  // The second semester needs a later start than the first: with equal starts the check of
  // current() below would hang on how ties are ordered.
  f.now += 1000;
  // "Other" has no effect, because the first semester already has a name and that name is set only
  // once.
  const Semester again = f.spaces.newSemester(work, "Spring semester 2026", QString("Other"), {});
  EXPECT_EQ(again.dir, work.dir + "/Spring semester 2026 2");
  work = f.spaces.read().at(1);
  EXPECT_EQ(work.semesters.at(0).name, "Autumn semester 2025");
  ASSERT_EQ(work.semesters.size(), 3u);
  EXPECT_EQ(work.current().dir, again.dir);
  // Nothing of "::" is usable as a folder name, so the fallback "Semester" is used. No name for
  // the first semester is given here.
  EXPECT_EQ(f.spaces.newSemester(work, "::", std::nullopt, {}).dir, work.dir + "/Semester");
}

// The root has no space.json at first, so naming its first semester has to create one. The failed
// attempt must leave neither that file nor its temporary one, and the same call then works once
// the disk has room.
TEST(Spaces, NewSemesterOfTheTopSpaceAndAFailingDisk) {
  SpacesFixture f;
  const Space top = f.spaces.read().at(0);
  f.ops.diskFull = true;
  EXPECT_THROW(f.spaces.newSemester(top, "Term", QString("First"), {}), FileSystemError);
  EXPECT_FALSE(exists(f.at("space.json")));
  EXPECT_FALSE(exists(f.at("space.json.tmp")));
  f.ops.diskFull = false;
  f.spaces.newSemester(top, "Term", QString("First"), {});
  const auto all = f.spaces.read();
  ASSERT_EQ(all.size(), 1u);
  // The file now exists for the sake of `first`, yet the space keeps its default name and is still
  // counted once.
  EXPECT_EQ(all[0].name, "School");
  EXPECT_EQ(all[0].semesters.at(0).name, "First");
  EXPECT_EQ(all[0].current().name, "Term");
}

TEST(Spaces, NewSemesterLeavesOutNamesThatAreNotUtf8) {
  SpacesFixture f;
  // The folder names below hold the lone byte E9, which is not valid UTF-8 and does not survive in
  // a QString. They are therefore built as raw bytes on the encoded root.
  const QByteArray root = QFile::encodeName(f.root);
  put(f.at("Maths/folder.json"), R"({"color":1})");
  put(f.at("Maths/Algebra/x.txt"));
  test::rawFolder(root + "/Maths/G\xe9om\xe9trie");
  test::rawFolder(root + "/Maths/G\xe9om\xe9trie/Week");
  const Semester s = f.spaces.newSemester(f.spaces.read().at(0), "Term 2", QString("Term 1"), {f.at("Maths")});
  EXPECT_EQ(test::namesIn(s.dir + "/Maths"), (QStringList{"Algebra", "folder.json"}));
  // The unreadable names are left out without stopping the call: the semester is complete
  // otherwise and becomes the current one.
  EXPECT_EQ(f.spaces.read().at(0).current().dir, s.dir);
}

// Each case breaks newSemester at a different stage, and the space must then look as if the call
// had never been made: same names, same bytes in space.json, one unnamed semester.
TEST(Spaces, FailedNewSemesterIsRolledBack) {
  struct Case {
    const char* what;
    std::function<void(test::FaultyOps&)> arm;
  };
  const Case cases[] = {
      {"second subject unreadable",
       [](test::FaultyOps& ops) {
         // History is second of the three subjects passed, so the failure falls in the middle of
         // the list and not at its start.
         ops.beforeRead = [](const QString& path) {
           if (path.endsWith("History/folder.json")) throw FileSystemError("Permission denied", path, EACCES);
         };
       }},
      {"first semester's name not written",
       [](test::FaultyOps& ops) {
         // `contains` also matches a temporary name such as space.json.tmp, so the write fails
         // whichever of the two it goes to.
         ops.beforeWrite = [](const QString& path) {
           if (path.contains("space.json")) throw FileSystemError("No space left on device", path, ENOSPC);
         };
       }},
  };
  for (const Case& c : cases) {
    SpacesFixture f;
    const Space work = f.spaces.newSpace("Work", "briefcase", true);
    const QByteArray spaceFile = test::readFile(work.dir + "/space.json");
    for (const char* subject : {"Maths", "History", "Art"}) put(work.dir + "/" + subject + "/folder.json", "{}");
    put(work.dir + "/History/Wars/x.txt");
    const QStringList before = test::namesIn(work.dir);
    c.arm(f.ops);
    EXPECT_THROW(f.spaces.newSemester(work, "Term 2", QString("Term 1"),
                                      {work.dir + "/Maths", work.dir + "/History", work.dir + "/Art"}),
                 FileSystemError)
        << c.what;
    // Fresh ops disarm the hook; otherwise it could still fail the reading below.
    f.ops = test::FaultyOps();
    EXPECT_EQ(test::namesIn(work.dir), before) << c.what;
    EXPECT_EQ(test::readFile(work.dir + "/space.json"), spaceFile) << c.what;
    const Space again = f.spaces.read().at(1);
    ASSERT_EQ(again.semesters.size(), 1u) << c.what;
    EXPECT_EQ(again.semesters[0].name, "") << c.what;
  }
}

// The year turns on 1 February and 1 August. January still belongs to the autumn before it, so 31
// January 2026 gives "Autumn semester 2025", while midnight on 1 February is already spring.
TEST(Spaces, TermNames) {
  const std::pair<QDateTime, QString> cases[] = {
      {local(2026, 1, 31), "Autumn semester 2025"},  {local(2026, 8, 1), "Autumn semester 2026"},
      {local(2026, 7, 1), "Spring semester 2026"},   {local(2026, 2, 1, 0), "Spring semester 2026"},
      {local(2026, 12, 31), "Autumn semester 2026"},
  };
  for (const auto& [when, name] : cases) EXPECT_EQ(Spaces::termName(when), name) << when.toString().toStdString();

  // The pair is the name for a new semester, then the term just before it. In December 2026 that
  // is spring 2027 after autumn 2026.
  EXPECT_EQ(Spaces::termNames(local(2026, 12, 20), {}),
            std::make_pair(QString("Spring semester 2027"), QString("Autumn semester 2026")));
  EXPECT_EQ(Spaces::termNames(local(2026, 6, 10), {}),
            std::make_pair(QString("Autumn semester 2026"), QString("Spring semester 2026")));
  // Names already in use push the proposal on term by term. In June 2026 autumn 2026 would be
  // next; as it is taken, spring 2027 is proposed, and the second name moves along with it.
  EXPECT_EQ(Spaces::termNames(local(2026, 6, 10), {"Autumn semester 2026"}),
            std::make_pair(QString("Spring semester 2027"), QString("Autumn semester 2026")));
  EXPECT_EQ(Spaces::termNames(local(2026, 6, 10), {"Autumn semester 2026", "Spring semester 2027"}),
            std::make_pair(QString("Autumn semester 2027"), QString("Spring semester 2027")));
}

}  // namespace
}  // namespace plumwick
