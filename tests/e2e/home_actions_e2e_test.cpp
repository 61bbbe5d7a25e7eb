// Deleting from a tile's menu in the real program, under an X server of its
// own: the note goes to the trash, and Undo in the snack bar brings it back
// to its folder with every file as it was; what stays in the trash goes at
// the first start after 30 days. Elements are found where the
// program, under automation, says it put them.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>

#include "app/library/note_library.h"
#include "app/model/page_entry.h"
#include "tests/e2e/program_helpers.h"
#include "tests/e2e/x_display_helpers.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using test::XDisplay;

namespace {

std::map<QString, QByteArray> contents(const QString& dir) {
  std::map<QString, QByteArray> out;
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    out[QDir(dir).relativeFilePath(file)] = test::readFile(file);
  }
  return out;
}

class HomeActionsE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
    ASSERT_TRUE(home.isValid());
  }

  // Waits until the element is reported since the last click, then clicks its centre.
  bool press(const QString& key) {
    std::optional<QRect> found;
    const bool there = test::waitUntil(
        [&] {
          const auto all = test::reportedElements(r.err.mid(mark));
          const auto it = all.find(key);
          if (it == all.end()) return false;
          found = it->second.box;
          return true;
        },
        30000);
    if (!there) {
      ADD_FAILURE() << "no element " << key.toStdString() << "\n" << r.err.right(6000).constData();
      return false;
    }
    mark = r.err.size();
    return x.click(found->center());
  }

  XDisplay x;
  QTemporaryDir home;
  test::Running r;
  qsizetype mark = 0;
};

}  // namespace

TEST_F(HomeActionsE2e, ANoteDeletedFromItsTileMenuComesBackWithItsFilesOnUndo) {
  const QString notes = home.filePath("notes");
  QString note;
  {
    NoteLibrary library(notes);
    note = library.createNote("Fractions", notes);
    library.writeManifest(note, {PageEntry::canvas()}, "Fractions");
  }
  test::writeFile(note + "/scribble.bin", QByteArray("\x00\x01\xfe\xff ink", 8));
  const auto before = contents(note);
  ASSERT_FALSE(before.empty());

  ASSERT_TRUE(test::startIn(r, x.programEnv(home.path()), {}));
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("home: library read") && r.sawLine("first frame drawn"); }, 30000))
      << r.err.constData();
  ASSERT_TRUE(x.window(r.process.processId())) << x.lastError().toStdString();

  ASSERT_TRUE(press("menu:Fractions"));
  ASSERT_TRUE(press("delete"));
  ASSERT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(note); }, 20000)) << r.err.right(3000).constData();
  ASSERT_TRUE(press("snack-action"));
  ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(note + "/scribble.bin"); }, 20000))
      << r.err.right(3000).constData();
  EXPECT_EQ(contents(note), before);

  r.process.terminate();
  ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(r.process.exitCode(), 0) << r.err.constData();
  EXPECT_EQ(contents(note), before);
}

// A pupil's whole road with the trash: a delete taken back from the snack,
// two deletes kept, and a start after the 30 days. The program reads the
// age of a trashed note from the stamp in its trash name, so the days pass
// by writing that stamp 31 days back while the program is closed.
TEST_F(HomeActionsE2e, ADeletedNoteIsUndoneThenTrashedAndGoneAfterThirtyDaysWhileANewerOneStays) {
  const QString notes = home.filePath("notes");
  QString fractions, decimals;
  {
    NoteLibrary library(notes);
    fractions = library.createNote("Fractions", notes);
    library.writeManifest(fractions, {PageEntry::canvas()}, "Fractions");
    decimals = library.createNote("Decimals", notes);
    library.writeManifest(decimals, {PageEntry::canvas()}, "Decimals");
  }
  const auto before = contents(fractions);

  auto start = [&](test::Running& run) {
    ASSERT_TRUE(test::startIn(run, x.programEnv(home.path()), {}));
    ASSERT_TRUE(
        test::waitUntil([&] { return run.sawLine("home: library read") && run.sawLine("first frame drawn"); }, 30000))
        << run.err.constData();
    ASSERT_TRUE(x.window(run.process.processId())) << x.lastError().toStdString();
  };
  auto quit = [&](test::Running& run) {
    run.process.terminate();
    ASSERT_TRUE(test::waitUntil([&] { return run.process.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(run.process.exitCode(), 0) << run.err.constData();
  };
  const QString trash = [&] {
    NoteLibrary library(notes);
    return library.trash();
  }();
  auto trashed = [&] { return QDir(trash).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); };

  ASSERT_NO_FATAL_FAILURE(start(r));
  // Deleted and taken back: the note is where it was, file for file.
  ASSERT_TRUE(press("menu:Fractions"));
  ASSERT_TRUE(press("delete"));
  ASSERT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(fractions); }, 20000)) << r.err.right(3000).constData();
  ASSERT_TRUE(press("snack-action"));
  ASSERT_TRUE(test::waitUntil([&] { return contents(fractions) == before; }, 20000)) << r.err.right(3000).constData();
  // Both deleted for good this time.
  ASSERT_TRUE(press("menu:Fractions"));
  ASSERT_TRUE(press("delete"));
  ASSERT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(fractions); }, 20000)) << r.err.right(3000).constData();
  ASSERT_TRUE(press("menu:Decimals"));
  ASSERT_TRUE(press("delete"));
  ASSERT_TRUE(test::waitUntil([&] { return trashed().size() == 2; }, 20000)) << r.err.right(3000).constData();
  ASSERT_NO_FATAL_FAILURE(quit(r));

  // Fractions went to the trash 31 days ago.
  QString old;
  for (const QString& name : trashed())
    if (name.endsWith("-Fractions")) old = name;
  ASSERT_FALSE(old.isEmpty()) << trashed().join(", ").toStdString();
  const qint64 stamp = old.section('-', 0, 0).toLongLong();
  const QString aged = QString::number(stamp - 31LL * 24 * 3600 * 1000) + "-Fractions";
  ASSERT_TRUE(QDir(trash).rename(old, aged));

  // The next start empties what is over 30 days old and keeps the rest.
  test::Running later;
  ASSERT_NO_FATAL_FAILURE(start(later));
  const QStringList left = trashed();
  ASSERT_EQ(left.size(), 1) << left.join(", ").toStdString();
  EXPECT_TRUE(left[0].endsWith("-Decimals"));
  EXPECT_FALSE(QFileInfo::exists(fractions));
  EXPECT_FALSE(QFileInfo::exists(decimals));
  ASSERT_NO_FATAL_FAILURE(quit(later));
}
