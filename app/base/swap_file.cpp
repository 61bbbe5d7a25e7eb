#include "app/base/swap_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "app/base/pool_run.h"

namespace plumwick {
namespace {

[[noreturn]] void throwErrno(const char* what, const QString& path) {
  const int e = errno;
  throw FileSystemError(QString::fromUtf8(what) + ": " + QString::fromLocal8Bit(std::strerror(e)), path, e);
}

class Fd {
 public:
  explicit Fd(int fd) : fd(fd) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd; }
  int release() {
    const int f = fd;
    fd = -1;
    return f;
  }

 private:
  int fd;
};

}  // namespace

FileSystemError::FileSystemError(const QString& message, const QString& path, int code)
    : std::runtime_error((message + " (" + path + ")").toStdString()), failedPath(path), errorCode(code) {}

void FileOps::rename(const QString& from, const QString& to) {
  if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
    throwErrno("Could not replace the file", to);
}

void FileOps::writeDurably(const QString& path, const QByteArray& bytes) {
  const QByteArray name = QFile::encodeName(path);
  // A new file every time, never written through a link or into a file that
  // something else planted under this name: whatever stands there goes first
  // (unlink removes a link itself, not what it points to).
  if (::unlink(name.constData()) != 0 && errno != ENOENT) throwErrno("Could not write the file", path);
  Fd fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (fd.get() < 0) throwErrno("Could not write the file", path);
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd.get(), p, size_t(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno("Could not write the file", path);
    }
    p += n;
    left -= n;
  }
  if (::fsync(fd.get()) != 0) throwErrno("Could not write the file", path);
  if (::close(fd.release()) != 0) throwErrno("Could not write the file", path);
}

void FileOps::syncFile(const QString& path) {
  Fd fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0) throwErrno("Could not write the file", path);
}

void FileOps::syncFolder(const QString& folder) {
  Fd fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());  // best effort: some file systems refuse it
}

void FileOps::sleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void FileOps::renameNoReplace(const QString& from, const QString& to) {
  const QByteArray src = QFile::encodeName(from), dst = QFile::encodeName(to);
  if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) throwErrno("Could not move the entry", to);
  // No atomic refusal on this file system. A link fails on an existing
  // target, so a file can still move without replacing; a folder cannot.
  struct stat st {};
  if (::lstat(src.constData(), &st) != 0) throwErrno("Could not move the entry", from);
  if (S_ISDIR(st.st_mode)) {
    errno = ENOTSUP;
    throwErrno("Could not move the entry", to);
  }
  if (::link(src.constData(), dst.constData()) != 0) throwErrno("Could not move the entry", to);
  if (::unlink(src.constData()) != 0) {
    const int e = errno;
    ::unlink(dst.constData());  // keep one whole entry, not two names of it
    errno = e;
    throwErrno("Could not move the entry", from);
  }
}

void FileOps::makeFolder(const QString& path) {
  if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0) throwErrno("Could not create the folder", path);
}

void FileOps::makePath(const QString& path) {
  std::error_code ec;
  std::filesystem::create_directories(QFile::encodeName(path).toStdString(), ec);
  if (ec) throw FileSystemError("Could not create the folder", path, ec.value());
}

void FileOps::removeTree(const QString& path) {
  std::error_code ec;
  std::filesystem::remove_all(QFile::encodeName(path).toStdString(), ec);
  if (ec) throw FileSystemError("Could not delete the entry", path, ec.value());
}

QByteArray FileOps::readWhole(const QString& path) {
  Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throwErrno("Could not read the file", path);
  QByteArray bytes;
  // Read in place at the size the file has, so that a large file is held
  // once rather than in a buffer that doubled past it; a file that grows
  // meanwhile is still read to its end.
  struct stat st {};
  qsizetype capacity = ::fstat(fd.get(), &st) == 0 && st.st_size > 0 ? qsizetype(st.st_size) + 1 : 65536;
  for (;;) {
    if (bytes.size() == capacity) capacity *= 2;
    const qsizetype at = bytes.size();
    bytes.resize(capacity);
    const ssize_t n = ::read(fd.get(), bytes.data() + at, size_t(capacity - at));
    if (n < 0) {
      bytes.resize(at);
      if (errno == EINTR) continue;
      throwErrno("Could not read the file", path);
    }
    bytes.resize(at + qsizetype(n));
    if (n == 0) {
      if (bytes.isEmpty()) return QByteArray();
      bytes.squeeze();
      return bytes;
    }
  }
}

FileOps& realFileOps() {
  static FileOps ops;
  return ops;
}

namespace SwapFile {

void swapFor(const QString& file, const QString& target, FileOps& ops) {
  for (int attempt = 0;; ++attempt) {
    try {
      ops.rename(file, target);
      return;
    } catch (const FileSystemError&) {
      if (attempt >= retries) throw;
    }
    ops.sleepMs(retryDelayMs);
  }
}

void replaceFile(const QString& target, const QByteArray& bytes, FileOps& ops) {
  const QString tmp = target + ".tmp";
  const QByteArray tmpName = QFile::encodeName(tmp);
  try {
    ops.writeDurably(tmp, bytes);
    swapFor(tmp, target, ops);
  } catch (...) {
    ::unlink(tmpName.constData());  // never leave a half-written or stale sibling behind
    throw;
  }
  ops.syncFolder(QFileInfo(target).absolutePath());
}

void writeWhole(const QString& target, const QByteArray& bytes, FileOps& ops) {
  const QString folder = QFileInfo(target).absolutePath();
  if (!QDir().mkpath(folder)) throw FileSystemError("Could not create the folder", folder, ENOENT);
  replaceFile(target, bytes, ops);
}

QFuture<void> writeWholeAsync(const QString& target, const QByteArray& bytes, FileOps& ops) {
  return poolRun([target, bytes, &ops]() { writeWhole(target, bytes, ops); });
}

}  // namespace SwapFile
}  // namespace plumwick
