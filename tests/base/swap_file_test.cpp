/*
 * Covers replacing a file by way of a temporary neighbour, and the file operations underneath.
 * SwapFile writes the new bytes to the target path plus ".tmp" and then renames that over the
 * target, trying again when the rename is refused. FlakyOps slips into this path to refuse renames
 * or cut a write short, and counts the attempts. Other tests run the real operations in a
 * temporary folder.
 */
#include "app/base/swap_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace plumwick;

namespace {

// File operations that refuse a number of renames, or fill the disk while
// writing, and count the waits.
class FlakyOps : public FileOps {
 public:
  // Counts down with every refusal; at zero, renames go through to the real file system.
  int refuseRenames = 0;
  bool renameFailsOtherwise = false;
  bool diskFullAfterHalf = false;
  int renames = 0, sleeps = 0;

  void rename(const QString& from, const QString& to) override {
    ++renames;
    // Thrown after the count goes up, so the test can tell one attempt from several. The type is
    // not FileSystemError, which sets it apart from a refusal worth repeating.
    if (renameFailsOtherwise) throw std::logic_error("not a file-system error");
    if (refuseRenames > 0) {
      --refuseRenames;
      throw FileSystemError("Access denied", to, EACCES);
    }
    FileOps::rename(from, to);
  }
  void writeDurably(const QString& path, const QByteArray& bytes) override {
    if (diskFullAfterHalf) {
      // Half of the bytes really land on the disk, so there is a broken temporary file for the
      // caller to clear away.
      QFile f(path);
      f.open(QIODevice::WriteOnly);
      f.write(bytes.left(bytes.size() / 2));
      f.close();
      throw FileSystemError("No space left on device", path, ENOSPC);
    }
    FileOps::writeDurably(path, bytes);
  }
  void sleepMs(int ms) override {
    // Checks the length of the wait without sleeping, which keeps ten retries quick.
    EXPECT_EQ(ms, 50);
    ++sleeps;
  }
};

// The marker keeps a missing file apart from an empty one; the test that writes empty content
// depends on it.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeRaw(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

TEST(SwapFile, RetriesRefusedRenamesThenGivesUpAfterEleven) {
  struct Case {
    int refused;
    bool succeeds;
    int renames;
    int sleeps;
  };
  // Eleven tries have ten waits between them. With 10 refusals the eleventh rename succeeds; with
  // 11 the last try fails and no wait follows it. At 50 the counts stay the same, so the limit
  // holds whatever the number of refusals.
  const Case cases[] = {{0, true, 1, 0}, {3, true, 4, 3}, {10, true, 11, 10}, {11, false, 11, 10}, {50, false, 11, 10}};
  for (const auto& c : cases) {
    QTemporaryDir dir;
    const QString target = dir.filePath("state.json");
    writeRaw(target, "old");
    writeRaw(target + ".tmp", "new");
    FlakyOps ops;
    ops.refuseRenames = c.refused;
    if (c.succeeds) {
      EXPECT_NO_THROW(SwapFile::swapFor(target + ".tmp", target, ops)) << c.refused;
      EXPECT_EQ(readAll(target), "new");
    } else {
      EXPECT_THROW(SwapFile::swapFor(target + ".tmp", target, ops), FileSystemError) << c.refused;
      // Giving up must leave the former content in place.
      EXPECT_EQ(readAll(target), "old");
    }
    EXPECT_EQ(ops.renames, c.renames) << c.refused;
    EXPECT_EQ(ops.sleeps, c.sleeps) << c.refused;
  }
}

TEST(SwapFile, OtherFailuresReachTheCallerWithoutWaiting) {
  QTemporaryDir dir;
  const QString target = dir.filePath("a.json");
  writeRaw(target + ".tmp", "new");
  FlakyOps ops;
  ops.renameFailsOtherwise = true;
  EXPECT_THROW(SwapFile::swapFor(target + ".tmp", target, ops), std::logic_error);
  EXPECT_EQ(ops.renames, 1);
  EXPECT_EQ(ops.sleeps, 0);
}

TEST(SwapFile, WriteWholeLeavesOldOrNewNeverAMix) {
  QTemporaryDir dir;
  // The folder "sub" does not exist yet, so writeWhole has to make it first.
  const QString target = dir.filePath("sub/note.ink.json");
  SwapFile::writeWhole(target, "first");
  EXPECT_EQ(readAll(target), "first");
  EXPECT_FALSE(QFile::exists(target + ".tmp"));

  FlakyOps full;
  full.diskFullAfterHalf = true;
  // The content has 22 bytes, of which 11 reach the temporary file before the error. The target is
  // untouched because the rename comes after a complete write.
  EXPECT_THROW(SwapFile::writeWhole(target, "second, longer content", full), FileSystemError);
  EXPECT_EQ(readAll(target), "first");
  EXPECT_FALSE(QFile::exists(target + ".tmp"));

  FlakyOps refusing;
  // Eleven refusals use up every try, so this write fails in the swap and not in the writing.
  refusing.refuseRenames = 11;
  EXPECT_THROW(SwapFile::writeWhole(target, "third", refusing), FileSystemError);
  EXPECT_EQ(readAll(target), "first");

  // Empty content is a valid write and must not be taken for a missing one.
  SwapFile::writeWhole(target, "");
  EXPECT_EQ(readAll(target), "");
}

TEST(SwapFile, WriteWholeAsyncKeepsTheFailuresType) {
  QTemporaryDir dir;
  const QString target = dir.filePath("note.ink.json");
  SwapFile::writeWholeAsync(target, "first").waitForFinished();
  EXPECT_EQ(readAll(target), "first");

  FlakyOps full;
  full.diskFullAfterHalf = true;
  // The task works through this object on its own time, so the object must live until the future
  // has finished.
  QFuture<void> failed = SwapFile::writeWholeAsync(target, "second", full);
  try {
    // waitForFinished() throws again what the task stored. QtConcurrent wraps an exception not
    // derived from QException in QUnhandledException, which would end up in the last catch.
    failed.waitForFinished();
    ADD_FAILURE() << "the write did not fail";
  } catch (const FileSystemError& e) {
    EXPECT_EQ(e.code(), ENOSPC);
    // The error names the temporary file, since that is where the bytes were going.
    EXPECT_EQ(e.path(), target + ".tmp");
  } catch (...) {
    ADD_FAILURE() << "the failure lost its type";
  }
  EXPECT_EQ(readAll(target), "first");

  // A folder that cannot be made (a file stands in its place).
  writeRaw(dir.filePath("plain"), "x");
  EXPECT_THROW(SwapFile::writeWholeAsync(dir.filePath("plain/sub/x.json"), "y").waitForFinished(), FileSystemError);
}

TEST(SwapFile, ReplacesAnOldTemporaryFile) {
  QTemporaryDir dir;
  const QString target = dir.filePath("x.json");
  // The leftover is longer than the new text, so writing over it without cutting it first would
  // leave a tail.
  writeRaw(target + ".tmp", "stale leftover that is longer");
  SwapFile::writeWhole(target, "fresh");
  EXPECT_EQ(readAll(target), "fresh");
}

TEST(FileOps, RenameNoReplaceRefusesEveryExistingTarget) {
  QTemporaryDir dir;
  FileOps& ops = realFileOps();
  writeRaw(dir.filePath("a.pdf"), "a");
  writeRaw(dir.filePath("b.pdf"), "b");
  QDir().mkpath(dir.filePath("full/inner"));
  QDir().mkpath(dir.filePath("empty"));
  QDir().mkpath(dir.filePath("folder"));
  struct Case {
    const char* from;
    const char* to;
  };
  // A plain POSIX rename replaces an existing file and also an empty folder, so the first and
  // third pairs would succeed there and lose the target.
  for (const Case& c : {Case{"a.pdf", "b.pdf"}, Case{"folder", "full"}, Case{"folder", "empty"}, Case{"a.pdf", "empty"},
                        Case{"folder", "b.pdf"}}) {
    try {
      ops.renameNoReplace(dir.filePath(c.from), dir.filePath(c.to));
      ADD_FAILURE() << c.from << " over " << c.to;
    } catch (const FileSystemError& e) {
      // One code for all five pairs, where a plain rename would report a non-empty folder or a
      // clash of file and folder differently.
      EXPECT_EQ(e.code(), EEXIST) << c.from << " over " << c.to;
    }
  }
  // A refused rename leaves both source and target as they were.
  EXPECT_EQ(readAll(dir.filePath("a.pdf")), "a");
  EXPECT_EQ(readAll(dir.filePath("b.pdf")), "b");
  EXPECT_TRUE(QDir(dir.filePath("full/inner")).exists());

  ops.renameNoReplace(dir.filePath("a.pdf"), dir.filePath("c.pdf"));
  ops.renameNoReplace(dir.filePath("folder"), dir.filePath("moved"));
  EXPECT_EQ(readAll(dir.filePath("c.pdf")), "a");
  EXPECT_TRUE(QDir(dir.filePath("moved")).exists());
  EXPECT_THROW(ops.renameNoReplace(dir.filePath("gone"), dir.filePath("x")), FileSystemError);
}

TEST(FileOps, FoldersAndWholeReads) {
  QTemporaryDir dir;
  FileOps& ops = realFileOps();
  ops.makePath(dir.filePath("a/b/c"));
  ops.makePath(dir.filePath("a/b/c"));  // existing is fine
  // makeFolder treats an existing folder as an error, so a caller can tell that it made the folder
  // itself.
  EXPECT_THROW(ops.makeFolder(dir.filePath("a/b")), FileSystemError);
  ops.makeFolder(dir.filePath("a/d"));
  // Large enough to show that readWhole goes on to the end of the file.
  writeRaw(dir.filePath("a/b/c/f.txt"), QByteArray(200000, 'x'));
  EXPECT_EQ(ops.readWhole(dir.filePath("a/b/c/f.txt")).size(), 200000);
  EXPECT_THROW(ops.readWhole(dir.filePath("a/missing")), FileSystemError);
  ops.removeTree(dir.filePath("a/b"));
  ops.removeTree(dir.filePath("a/b"));  // missing is fine
  EXPECT_FALSE(QDir(dir.filePath("a/b")).exists());
  EXPECT_TRUE(QDir(dir.filePath("a/d")).exists());
}

TEST(SwapFile, NeverWritesThroughAPlantedTemporaryLink) {
  QTemporaryDir dir;
  const QString victim = dir.filePath("victim.txt");
  writeRaw(victim, "untouched");
  const QString target = dir.filePath("x.md");
  // Opening a link for writing follows it, so the bytes would land in victim.txt, and renaming the
  // link would turn the target into a link. The checks below cover both outcomes.
  ASSERT_TRUE(QFile::link(victim, target + ".tmp"));
  SwapFile::writeWhole(target, "new");
  EXPECT_EQ(readAll(target), "new");
  EXPECT_EQ(readAll(victim), "untouched");
  EXPECT_FALSE(QFileInfo(target).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(target + ".tmp"));
}

TEST(SwapFile, FailedSwapLeavesNoTemporaryFile) {
  QTemporaryDir dir;
  const QString target = dir.filePath("state.json");
  writeRaw(target, "old");
  FlakyOps ops;
  ops.refuseRenames = 11;
  // Here the temporary file was written in full, so removing it falls to the path taken after the
  // last refused rename.
  EXPECT_THROW(SwapFile::writeWhole(target, "new", ops), FileSystemError);
  EXPECT_EQ(readAll(target), "old");
  EXPECT_FALSE(QFileInfo::exists(target + ".tmp"));
}
