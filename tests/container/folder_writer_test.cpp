/*
 * Checks that FolderWriter creates files and folders below its root and refuses to leave it, by a
 * path or through a link. Each test works in its own temporary folder and compares complete path
 * listings, so a stray file fails it too. Two kinds of error are told apart: NoteFormatError for a
 * path that is not allowed, FileSystemError for what is found on disk.
 */
#include "app/container/folder_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/base/swap_file.h"
#include "app/model/note_paths.h"
#include "tests/container/container_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

// A note folder holding links that point outside it, as another program
// could have left them.
struct LinkedFolder {
  QTemporaryDir dir;
  QString root() const { return dir.filePath("note"); }
  QString outside() const { return dir.filePath("outside"); }
  LinkedFolder() {
    QDir().mkpath(root());
    QDir().mkpath(outside());
    test::writeFile(outside() + "/victim.txt", "untouched");
    // One link stands for a folder and one for a file, since the two are reached differently: as a
    // step on the way and as the target itself.
    EXPECT_TRUE(QFile::link(outside(), root() + "/pages"));
    EXPECT_TRUE(QFile::link(outside() + "/victim.txt", root() + "/note.md"));
  }
};

TEST(FolderWriter, WritesFilesAndFoldersBelowTheRoot) {
  QTemporaryDir dir;
  const FolderWriter writer(dir.path());
  writer.write("pages/a/b.md", "text");
  writer.write("empty.txt", QByteArray());
  writer.makeFolder(".attachments/Sheet");
  writer.write("pages/a/b.md", "again");  // an existing file is replaced
  EXPECT_EQ(test::treeOf(dir.path()),
            (QSet<QString>{"pages/", "pages/a/", "pages/a/b.md", "empty.txt", ".attachments/", ".attachments/Sheet/"}));
  EXPECT_EQ(test::readFile(dir.filePath("pages/a/b.md")), "again");
  // The file must not be writable by every user.
  EXPECT_EQ(QFile(dir.filePath("pages/a/b.md")).permissions() & QFile::WriteOther, 0);
}

TEST(FolderWriter, NeverWritesThroughALink) {
  LinkedFolder f;
  const FolderWriter writer(f.root());
  // A linked folder inside the note is refused by the path rule itself; the
  // writer's own walk refuses the rest.
  EXPECT_THROW(writer.write("pages/new.md", "x"), NoteFormatError);
  EXPECT_THROW(writer.makeFolder("pages/sub"), FileSystemError);
  EXPECT_THROW(writer.write("note.md", "overwritten"), FileSystemError);
  // A refused call must not leave anything behind either, such as an empty file or a new folder.
  EXPECT_EQ(test::treeOf(f.outside()), QSet<QString>{"victim.txt"});
  EXPECT_EQ(test::readFile(f.outside() + "/victim.txt"), "untouched");
}

TEST(FolderWriter, RefusesPathsOutsideTheRoot) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath("note"));
  const FolderWriter writer(dir.filePath("note"));
  // Covers parent steps, absolute paths, backslashes, a drive prefix, empty and "." segments and
  // the empty path.
  for (const char* path : {"../x", "/abs", "a\\b", "c:x", "a//b", ".", "pages/./x", "pages/../../x", ""})
    EXPECT_THROW(writer.write(path, "x"), NoteFormatError) << path;
  EXPECT_THROW(writer.makeFolder(".."), NoteFormatError);
  // Lists the folder above the root, where "../x" would have landed.
  EXPECT_EQ(test::treeOf(dir.path()), QSet<QString>{"note/"});
}

}  // namespace
}  // namespace plumwick
