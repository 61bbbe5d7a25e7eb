// Deleting from a tile's menu in the real program, under an X server of its
// own: the note goes to the trash, and Undo in the snack bar brings it back
// to its folder with every file as it was. Elements are found where the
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

// The latest place of every keyed element the program reported.
std::map<QString, QRect> elements(const QByteArray& err) {
  std::map<QString, QRect> out;
  for (const QByteArray& line : err.split('\n')) {
    if (!line.startsWith("element: ")) continue;
    const QList<QByteArray> parts = line.mid(9).split('\t');
    if (parts.size() < 2) continue;
    const QList<QByteArray> n = parts[1].split(' ');
    if (n.size() != 4) continue;
    out[QString::fromUtf8(parts[0])] = QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
  }
  return out;
}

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
          const auto all = elements(r.err.mid(mark));
          const auto it = all.find(key);
          if (it == all.end()) return false;
          found = it->second;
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
