#pragma once
// The atomic replace of a file by its ".tmp" sibling, and the whole-file
// writes built on it. A target always holds either its old or its new whole
// content.
#include <QByteArray>
#include <QFuture>
#include <QString>
#include <stdexcept>

namespace plumwick {

// A failure of the file system itself (refused, missing, full); the only kind
// of failure that the replace retries.
class FileSystemError : public std::runtime_error {
 public:
  FileSystemError(const QString& message, const QString& path, int code = 0);
  const QString& path() const { return failedPath; }
  int code() const { return errorCode; }

 private:
  QString failedPath;
  int errorCode;
};

// The file operations the replace needs, so tests can make them fail.
class FileOps {
 public:
  virtual ~FileOps() = default;
  virtual void rename(const QString& from, const QString& to);
  // Writes the whole file as a new file and flushes it to the disk. Whatever
  // stood at the path before (a stale file, a link) is removed, never
  // written through.
  virtual void writeDurably(const QString& path, const QByteArray& bytes);
  // Flushes a file that was written in place (streamed into after
  // writeDurably made it) to the disk.
  virtual void syncFile(const QString& path);
  virtual void syncFolder(const QString& folder);
  virtual void sleepMs(int ms);
  // Renames `from` to `to` but never replaces: an existing `to` fails with
  // EEXIST. Where the file system cannot refuse atomically, a file falls back
  // to link and unlink; a folder cannot be linked and fails.
  virtual void renameNoReplace(const QString& from, const QString& to);
  // Creates one folder; an existing entry of that name fails with EEXIST.
  virtual void makeFolder(const QString& path);
  // Creates the folder with every missing parent; an existing folder is fine.
  virtual void makePath(const QString& path);
  // Deletes a file, or a folder with everything in it, never following a
  // symbolic link. A missing entry is fine.
  virtual void removeTree(const QString& path);
  // The whole content of a file.
  virtual QByteArray readWhole(const QString& path);
};
FileOps& realFileOps();

namespace SwapFile {
inline constexpr int retries = 10;
inline constexpr int retryDelayMs = 50;

// Renames `file` over `target`, replacing it. A file-system error is retried
// up to 10 times, 50 ms apart; any other failure, or the 11th file-system
// error, reaches the caller. Blocks: call it off the UI thread.
void swapFor(const QString& file, const QString& target, FileOps& ops = realFileOps());

// Writes `bytes` to `target` + ".tmp", flushes it, swaps it over `target` and
// syncs the folder; the ".tmp" never outlives a failure. The folder must
// exist. Blocks.
void replaceFile(const QString& target, const QByteArray& bytes, FileOps& ops = realFileOps());
// replaceFile, creating the folder first when it is missing. Blocks.
void writeWhole(const QString& target, const QByteArray& bytes, FileOps& ops = realFileOps());

// `writeWhole` on the thread pool; a failure reaches the future with its own
// type (a full disk stays a FileSystemError). `ops` must outlive the write.
QFuture<void> writeWholeAsync(const QString& target, const QByteArray& bytes, FileOps& ops = realFileOps());
}  // namespace SwapFile

}  // namespace plumwick
