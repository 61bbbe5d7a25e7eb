/*
 * Exercises the trash: trashItem moves an entry into .trash under a time stamp, .places.json
 * records the folder it came from, and listing, restoring and sweeping go by those two. f.now is
 * the clock, which tests move by hand to age entries or keep stamps apart. The failure tests break
 * single steps through f.ops and expect the entry itself to stay whole, at worst without its
 * recorded place. The link tests check that nothing lands or is deleted outside the library.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFileInfo>

#include "app/library/library_disk.h"
#include "tests/library/library_fixture.h"

namespace plumwick {
namespace {

using test::day;
using test::exists;
using test::folderNote;
using test::LibraryFixture;
using test::put;

// The name an entry gets in the trash, such as 5-Top.pdf for time 5. The first dash ends the
// stamp, so later dashes belong to the name.
QString stamped(std::int64_t ms, const QString& name) {
  return QString::number(ms) + "-" + name;
}

TEST(LibraryTrash, TrashRecordsThePlaceAndRestoresThere) {
  LibraryFixture f;
  put(f.at("Top.pdf"), "top");
  folderNote(f.at("Maths/Algebra/Week 1"), "week");
  const QString pdf = f.library.trashItem(f.at("Top.pdf"));
  EXPECT_EQ(pdf, f.at(".trash/" + stamped(f.now, "Top.pdf")));
  // Different stamps give the list below a definite order.
  f.now += 5;
  const QString note = f.library.trashItem(f.at("Maths/Algebra/Week 1"));
  EXPECT_FALSE(exists(f.at("Maths/Algebra/Week 1")));

  const auto list = f.library.trashed();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Week 1");  // newest first
  EXPECT_EQ(list[0].place, "Maths/Algebra");
  EXPECT_EQ(list[0].trashedAt.toMSecsSinceEpoch(), f.now);
  EXPECT_EQ(list[0].entity, note);
  EXPECT_EQ(list[1].name, "Top");
  // An empty place stands for the root.
  EXPECT_EQ(list[1].place, "");
  EXPECT_EQ(f.library.restoreTrashed(list[1]), f.at("Top.pdf"));
  EXPECT_EQ(test::readFile(f.at("Top.pdf")), "top");
  EXPECT_EQ(f.library.restoreTrashed(list[0]), f.at("Maths/Algebra/Week 1"));
  EXPECT_TRUE(f.library.trashed().empty());
}

TEST(LibraryTrash, RestoresIntoTheRootWhenThePlaceIsGoneOrOutside) {
  LibraryFixture f;
  folderNote(f.at("Maths/Old"), "x");
  put(f.at("Maths/Exam.pdf"));
  const QString trashedNote = f.library.trashItem(f.at("Maths/Old"));
  f.now += 1;
  const QString trashedPdf = f.library.trashItem(f.at("Maths/Exam.pdf"));
  f.now += 1;
  f.library.trashItem(f.at("Maths"));
  // The place of both is gone: they restore into the root.
  for (const auto& t : f.library.trashed())
    if (t.entity == trashedNote) {
      EXPECT_EQ(f.library.restoreTrashed(t), f.at("Old"));
    }
  EXPECT_TRUE(exists(f.at("Old/note.md")));
  f.library.trashItem(f.at("Old"));
  const QString again = f.library.trashed().at(0).entity;
  // Records that lead out of the library are not followed.
  QTemporaryDir outside;
  ASSERT_EQ(::symlink(outside.path().toUtf8(), f.at("Escape").toUtf8()), 0);
  // One record climbs out with .. and the other names a link in the root that leads outside.
  // Entries with such records go to the root instead, and the outside folder stays empty.
  const QString places =
      QString(R"({"%1":"../..","%2":"Escape"})").arg(QFileInfo(again).fileName(), QFileInfo(trashedPdf).fileName());
  put(f.at(".trash/.places.json"), places.toUtf8());
  for (const auto& t : f.library.trashed()) f.library.restoreTrashed(t);
  EXPECT_TRUE(exists(f.at("Old/note.md")));
  EXPECT_TRUE(exists(f.at("Exam.pdf")));
  EXPECT_EQ(test::namesIn(outside.path()), QStringList());
}

TEST(LibraryTrash, RestoreNeverReplacesATakenName) {
  LibraryFixture f;
  put(f.at("Exam.pdf"), "first");
  folderNote(f.at("Cells"), "first");
  const QString pdf = f.library.trashItem(f.at("Exam.pdf"));
  const QString folder = f.library.trashItem(f.at("Cells"));
  put(f.at("Exam.pdf"), "second");
  folderNote(f.at("Cells"), "second");
  // The number goes before .pdf, or at the end of a folder's name. The contents read below show
  // that the newcomer kept its name and the restored entry got the number.
  EXPECT_EQ(f.library.restore(pdf, f.root), f.at("Exam 2.pdf"));
  EXPECT_EQ(f.library.restore(folder, f.root), f.at("Cells 2"));
  EXPECT_EQ(test::readFile(f.at("Exam.pdf")), "second");
  EXPECT_EQ(test::readFile(f.at("Exam 2.pdf")), "first");
  EXPECT_EQ(test::readFile(f.at("Cells/note.md")), "second");
}

TEST(LibraryTrash, NamesStampsAndForeignEntries) {
  LibraryFixture f;
  put(f.at("a-b-c.PDF"));
  f.library.trashItem(f.at("a-b-c.PDF"));
  put(f.at(".trash/notes.txt"), "foreign");
  put(f.at(".trash/12x-odd.pdf"));
  put(f.at(".trash/-dash.pdf"));
  put(f.at(".trash/.5-hidden.pdf"));
  // A trash entry needs digits, a dash and a name. 12x has a letter in its stamp, -dash has no
  // stamp and .5 starts with a dot; such files are neither listed nor swept, however old.
  const auto list = f.library.trashed();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "a-b-c");

  f.now += 100 * day;
  f.library.emptyOldTrash();
  EXPECT_EQ(test::namesIn(f.at(".trash")),
            (QStringList{"-dash.pdf", ".5-hidden.pdf", ".places.json", "12x-odd.pdf", "notes.txt"}));
}

TEST(LibraryTrash, SweepKeepsExactlyThirtyDaysAndDropsOneMillisecondMore) {
  LibraryFixture f;
  for (const char* name : {"Kept.pdf", "Gone.pdf"}) put(f.at(name));
  folderNote(f.at("Kept note"), "x");
  folderNote(f.at("Gone note"), "x");
  f.library.trashItem(f.at("Gone.pdf"));
  f.library.trashItem(f.at("Gone note"));
  f.now += 1;
  f.library.trashItem(f.at("Kept.pdf"));
  f.library.trashItem(f.at("Kept note"));
  const std::int64_t keptAt = f.now;

  // Gone was trashed 1 ms before keptAt, so it is exactly 30 days old here and all four entries
  // stay.
  f.now = keptAt + 30 * day - 1;
  f.library.emptyOldTrash();
  EXPECT_EQ(f.library.trashed().size(), 4u);

  f.now = keptAt + 30 * day;  // Gone is 30 days and 1 ms old, Kept exactly 30 days
  f.library.emptyOldTrash();
  const auto list = f.library.trashed();
  ASSERT_EQ(list.size(), 2u);
  for (const auto& t : list) EXPECT_TRUE(t.name.startsWith("Kept")) << t.name.toStdString();
  EXPECT_TRUE(exists(f.at(".trash/.places.json")));
}

TEST(LibraryTrash, SweepEmptiesTheSetAsideAreaToo) {
  LibraryFixture f;
  const QString note = f.library.createNote("5 March", f.root, true);
  // An untouched new note goes to the kept area, where the same stamp and the same 30 days apply
  // but trashed does not look.
  ASSERT_TRUE(f.library.dropIfEmpty(note));
  EXPECT_TRUE(f.library.trashed().empty());  // never listed
  EXPECT_EQ(test::namesIn(f.library.kept()), QStringList{stamped(f.now, "5 March")});
  f.now += 30 * day;
  f.library.emptyOldTrash();
  EXPECT_EQ(test::namesIn(f.library.kept()).size(), 1);
  f.now += 1;
  f.library.emptyOldTrash();
  EXPECT_TRUE(test::namesIn(f.library.kept()).isEmpty());
  EXPECT_TRUE(exists(f.library.kept()));
}

TEST(LibraryTrash, BadPlaceListGivesRootAndIsReplacedAtTheNextDelete) {
  LibraryFixture f;
  put(f.at("Maths/a.pdf"));
  put(f.at("Maths/b.pdf"));
  f.library.trashItem(f.at("Maths/a.pdf"));
  put(f.at(".trash/.places.json"), "{broken");
  EXPECT_EQ(f.library.trashed().at(0).place, "");
  f.now += 1;
  f.library.trashItem(f.at("Maths/b.pdf"));
  // Nothing can be taken over from the broken list, so the new one starts with b alone. The entry
  // of a stays in the trash without a recorded place.
  EXPECT_EQ(test::readFile(f.at(".trash/.places.json")), QString(R"({"%1":"Maths"})").arg(stamped(f.now, "b.pdf")));
  // Records of entries that left the trash drop out at the next write.
  f.library.restoreTrashed(f.library.trashed().at(0));
  put(f.at("Maths/c.pdf"));
  f.now += 1;
  f.library.trashItem(f.at("Maths/c.pdf"));
  EXPECT_EQ(test::readFile(f.at(".trash/.places.json")), QString(R"({"%1":"Maths"})").arg(stamped(f.now, "c.pdf")));
}

TEST(LibraryTrash, PlaceListSurvivesAFailedWrite) {
  // One way for writing the place list to fail; arm sets the fault on the ops of a fresh fixture.
  struct Case {
    const char* what;
    std::function<void(test::FaultyOps&)> arm;
  };
  // The test for .places.json also matches the .tmp file beside it, so this can stop the write as
  // well as the rename onto the list.
  const auto refuse = [](const QString& path) {
    if (path.contains(".places.json")) throw FileSystemError("Permission denied", path, EACCES);
  };
  const Case cases[] = {
      {"disk full", [](test::FaultyOps& ops) { ops.diskFull = true; }},
      {"write refused", [&](test::FaultyOps& ops) { ops.beforeWrite = refuse; }},
      {"replace refused", [&](test::FaultyOps& ops) { ops.beforeRename = [&](auto&, auto& to) { refuse(to); }; }},
  };
  for (const Case& c : cases) {
    LibraryFixture f;
    put(f.at("Maths/a.pdf"));
    put(f.at("Maths/b.pdf"));
    f.library.trashItem(f.at("Maths/a.pdf"));
    const QByteArray before = test::readFile(f.at(".trash/.places.json"));
    c.arm(f.ops);
    f.now += 1;
    const QString b = f.library.trashItem(f.at("Maths/b.pdf"));
    // Clears the fault, so the checks below run on plain file operations.
    f.ops = test::FaultyOps();
    EXPECT_TRUE(exists(b)) << c.what;
    // Holds only if the new text is written beside the list and replaces it when complete; writing
    // in place would lose the record of a.
    EXPECT_EQ(test::readFile(f.at(".trash/.places.json")), before) << c.what;
    EXPECT_FALSE(exists(f.at(".trash/.places.json.tmp"))) << c.what;
    const auto list = f.library.trashed();
    ASSERT_EQ(list.size(), 2u) << c.what;
    EXPECT_EQ(list[0].place, "") << c.what;  // b lost only its own record
    EXPECT_EQ(list[1].place, "Maths") << c.what;
  }
}

TEST(LibraryTrash, DeletedNotesNeverLeaveTheLibraryThroughALink) {
  struct Case {
    const char* link;  // relative to the root
    bool outside;      // pointing out of the library, else nowhere
  };
  // The link sits at the trash or at the kept area and leads to a real folder or to nothing. A
  // dangling link looks absent to a check that follows it, yet blocks making a folder of that
  // name.
  const Case cases[] = {{".trash", true}, {".trash", false}, {".trash/.kept", true}, {".trash/.kept", false}};
  for (const Case& c : cases) {
    LibraryFixture f;
    QTemporaryDir outside;
    put(outside.filePath("theirs.txt"), "theirs");
    // For .trash/.kept the trash has to be made first, as symlink creates no parent folders.
    QDir().mkpath(QFileInfo(f.at(c.link)).path());
    const QString target = c.outside ? outside.path() : outside.filePath("missing");
    ASSERT_EQ(::symlink(target.toUtf8(), f.at(c.link).toUtf8()), 0);

    folderNote(f.at("Maths/Cells"), "cells");
    const QString trashed = f.library.trashItem(f.at("Maths/Cells"));
    // The path would start the same way even through a link, so the look into the outside folder
    // below is what shows where the note went.
    EXPECT_TRUE(trashed.startsWith(f.at(".trash/"))) << c.link;
    EXPECT_EQ(test::readFile(trashed + "/note.md"), "cells") << c.link;
    EXPECT_EQ(f.library.trashed().size(), 1u) << c.link;
    // An untouched new note is set aside inside the library as well.
    const QString blank = f.library.createNote("5 March", f.root, true);
    EXPECT_TRUE(f.library.dropIfEmpty(blank)) << c.link;
    EXPECT_EQ(test::namesIn(f.library.kept()).size(), 1u) << c.link;
    for (const QString& dir : {f.library.trash(), f.library.kept()}) EXPECT_TRUE(LibraryDisk::isFolder(dir)) << c.link;
    EXPECT_EQ(test::namesIn(outside.path()), QStringList{"theirs.txt"}) << c.link;

    // Past the 30-day limit, so the sweep really deletes, and theirs.txt has to outlive it.
    f.now += 31 * day;
    f.library.emptyOldTrash();
    EXPECT_TRUE(f.library.trashed().empty()) << c.link;
    EXPECT_TRUE(test::namesIn(f.library.kept()).isEmpty()) << c.link;
    EXPECT_EQ(test::readFile(outside.filePath("theirs.txt")), "theirs") << c.link;
  }

  // A trash that is some other file is refused; the entry stays put.
  LibraryFixture f;
  put(f.at(".trash"), "not a folder");
  folderNote(f.at("Maths/Cells"), "cells");
  EXPECT_THROW(f.library.trashItem(f.at("Maths/Cells")), FileSystemError);
  EXPECT_EQ(test::readFile(f.at("Maths/Cells/note.md")), "cells");
  EXPECT_EQ(test::readFile(f.at(".trash")), "not a folder");
}

TEST(LibraryTrash, FailuresLeaveTheEntryWhole) {
  LibraryFixture f;
  folderNote(f.at("Maths/Cells"), "cells");
  // Refuses a single rename; the next trashItem goes through without a reset.
  f.ops.refuseRenames = 1;
  EXPECT_THROW(f.library.trashItem(f.at("Maths/Cells")), FileSystemError);
  EXPECT_EQ(test::readFile(f.at("Maths/Cells/note.md")), "cells");
  EXPECT_TRUE(f.library.trashed().empty());

  // A full disk loses only the place record.
  f.ops.diskFull = true;
  const QString trashed = f.library.trashItem(f.at("Maths/Cells"));
  f.ops.diskFull = false;
  EXPECT_EQ(test::readFile(trashed + "/note.md"), "cells");
  EXPECT_EQ(f.library.trashed().at(0).place, "");

  // Two entries of one name trashed in the same millisecond: the second is
  // refused, never put over the first.
  folderNote(f.at("Maths/Cells"), "second");
  // The clock has not moved since, so this Cells would get the same stamped name as the one in the
  // trash.
  EXPECT_THROW(f.library.trashItem(f.at("Maths/Cells")), FileSystemError);
  EXPECT_EQ(test::readFile(trashed + "/note.md"), "cells");
  EXPECT_EQ(test::readFile(f.at("Maths/Cells/note.md")), "second");

  // A restore whose free name is taken just before the rename fails whole.
  f.ops.beforeRename = [&](const QString&, const QString& to) { put(to + "/note.md", "intruder"); };
  EXPECT_THROW(f.library.restore(trashed, f.at("Maths")), FileSystemError);
  // Left in place, the hook would also run for the restore below.
  f.ops.beforeRename = nullptr;
  EXPECT_EQ(test::readFile(trashed + "/note.md"), "cells");
  EXPECT_EQ(test::readFile(f.at("Maths/Cells 2/note.md")), "intruder");

  f.ops.readOnly = true;
  EXPECT_THROW(f.library.restore(trashed, f.at("Maths")), FileSystemError);
  EXPECT_TRUE(exists(trashed));
}

}  // namespace
}  // namespace plumwick
