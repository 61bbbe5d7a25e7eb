/*
 * Implements the file layer that fails on demand and the small helpers the library tests share.
 * The overrides run the test's hook where there is one, throw the error that is switched on, and
 * otherwise pass on to the real FileOps, so successful calls change the disk.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/library/library_disk.h"
#include "tests/library/library_fixture.h"

namespace plumwick::test {

// Both kinds of rename come through here first. The hook runs before the checks, so it may create
// the target or throw, and renames counts refused tries too. A read-only failure uses up no
// refusal.
void FaultyOps::renaming(const QString& from, const QString& to) {
  ++renames;
  if (beforeRename) beforeRename(from, to);
  if (readOnly) throw FileSystemError("Read-only file system", to, EROFS);
  if (refuseRenames > 0) {
    --refuseRenames;
    throw FileSystemError("Permission denied", to, EACCES);
  }
}

void FaultyOps::rename(const QString& from, const QString& to) {
  renaming(from, to);
  FileOps::rename(from, to);
}

void FaultyOps::renameNoReplace(const QString& from, const QString& to) {
  renaming(from, to);
  FileOps::renameNoReplace(from, to);
}

void FaultyOps::writeDurably(const QString& path, const QByteArray& bytes) {
  if (beforeWrite) beforeWrite(path);
  if (readOnly) throw FileSystemError("Read-only file system", path, EROFS);
  if (diskFull) {
    // Half of the bytes really reach the file, 2 of 5 for example, so callers have a remnant to
    // clean up.
    FileOps::writeDurably(path, bytes.left(bytes.size() / 2));
    throw FileSystemError("No space left on device", path, ENOSPC);
  }
  FileOps::writeDurably(path, bytes);
}

void FaultyOps::makeFolder(const QString& path) {
  if (readOnly) throw FileSystemError("Read-only file system", path, EROFS);
  FileOps::makeFolder(path);
}

void FaultyOps::makePath(const QString& path) {
  // A path that already exists needs no change, so it succeeds even when read-only.
  if (readOnly && !QDir(path).exists()) throw FileSystemError("Read-only file system", path, EROFS);
  FileOps::makePath(path);
}

QByteArray FaultyOps::readWhole(const QString& path) {
  if (beforeRead) beforeRead(path);
  return FileOps::readWhole(path);
}

void put(const QString& path, const QByteArray& bytes) {
  writeFile(path, bytes);
}

QString folderNote(const QString& folder, const QByteArray& md, const QByteArray& manifest) {
  put(folder + "/note.md", md);
  if (!manifest.isEmpty()) put(folder + "/plumwick.json", manifest);
  return folder;
}

void touch(const QString& path, std::int64_t ms) {
  LibraryDisk::setModified(path, ms * 1000);
}

bool exists(const QString& path) {
  return LibraryDisk::exists(path);
}

QStringList namesIn(const QString& folder) {
  QStringList out;
  for (const auto& e : LibraryDisk::entries(folder)) out << e.name;
  // Sorted by character code: "Lab 2.pdf" comes before "Lab.pdf", as a space precedes a dot.
  out.sort();
  return out;
}

void rawFolder(const QByteArray& path) {
  // A failed ASSERT leaves just this helper; the calling test runs on.
  ASSERT_EQ(::mkdir(path.constData(), 0755), 0) << path.toStdString();
}

void rawFile(const QByteArray& path, const QByteArray& bytes) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0) << path.toStdString();
  EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
  ::close(fd);
}

}  // namespace plumwick::test
