#include "app/base/swap_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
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
  Fd fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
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

void FileOps::syncFolder(const QString& folder) {
  Fd fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());  // best effort: some file systems refuse it
}

void FileOps::sleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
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

void writeWhole(const QString& target, const QByteArray& bytes, FileOps& ops) {
  const QString folder = QFileInfo(target).absolutePath();
  if (!QDir().mkpath(folder)) throw FileSystemError("Could not create the folder", folder, ENOENT);
  const QString tmp = target + ".tmp";
  try {
    ops.writeDurably(tmp, bytes);
  } catch (...) {
    QFile::remove(tmp);  // never leave a half-written sibling behind
    throw;
  }
  swapFor(tmp, target, ops);
  ops.syncFolder(folder);
}

QFuture<void> writeWholeAsync(const QString& target, const QByteArray& bytes, FileOps& ops) {
  return poolRun([target, bytes, &ops]() { writeWhole(target, bytes, ops); });
}

}  // namespace SwapFile
}  // namespace plumwick
