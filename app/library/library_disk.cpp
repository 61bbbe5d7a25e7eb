/*
 * Wraps the POSIX calls for looking at, listing and re-timing entries, and turns their failures
 * into FileSystemError with the path and errno. An entry that is gone is no failure when it is
 * looked at: vanished sorts out those codes, and the caller gets a missing status, false, or a
 * listing without it. The status calls examine a link itself, which therefore shows as
 * Kind::other. join and parentOf work on the text of a path and touch no disk.
 */
#include "app/library/library_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "app/base/swap_file.h"

namespace plumwick::LibraryDisk {
namespace {

[[noreturn]] void fail(const char* what, const QString& path, int code) {
  throw FileSystemError(QString::fromUtf8(what) + ": " + QString::fromLocal8Bit(std::strerror(code)), path, code);
}

std::int64_t micros(const timespec& t) {
  return std::int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

Kind kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return Kind::file;
  if (S_ISDIR(mode)) return Kind::folder;
  return Kind::other;
}

// Owns the open folder stream, so that it is closed on each way out of entries, the throwing ones
// included. Copying is off because two owners would close it twice.
class Dir {
 public:
  explicit Dir(DIR* d) : d(d) {}
  ~Dir() {
    if (d) ::closedir(d);
  }
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;
  DIR* get() const { return d; }

 private:
  DIR* d;
};

}  // namespace

bool vanished(int code) {
  return code == ENOENT || code == ENOTDIR;
}

Status statusOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
    if (vanished(errno)) return {};
    fail("Could not look at the entry", path, errno);
  }
  return {kindOfMode(st.st_mode), std::int64_t(st.st_size), micros(st.st_mtim), micros(st.st_ctim)};
}

std::vector<Entry> entries(const QString& folder) {
  Dir dir(::opendir(QFile::encodeName(folder).constData()));
  if (!dir.get()) fail("Could not read the folder", folder, errno);
  const int fd = ::dirfd(dir.get());
  std::vector<Entry> out;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno tells them apart, so it
    // must be zero before the call.
    errno = 0;
    const dirent* e = ::readdir(dir.get());
    if (!e) {
      if (errno != 0) fail("Could not read the folder", folder, errno);
      return out;
    }
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    const QString name = QFile::decodeName(e->d_name);
    // Decoding replaces bytes that are not UTF-8, and the replaced name is
    // another path: such an entry is left alone rather than half-handled.
    if (QFile::encodeName(name) != e->d_name) continue;
    struct stat st {};
    // Looked up relative to the open folder, so the answer belongs to the folder being listed even
    // if its path is renamed meanwhile.
    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (vanished(errno)) continue;
      fail("Could not look at the entry", join(folder, name), errno);
    }
    out.push_back({name, kindOfMode(st.st_mode)});
  }
}

bool isLink(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
    if (vanished(errno)) return false;
    fail("Could not look at the entry", path, errno);
  }
  return S_ISLNK(st.st_mode);
}

void removeLink(const QString& path) {
  if (!isLink(path)) fail("Could not remove the link", path, EINVAL);
  // unlink never removes a folder, should one take the link's place meanwhile.
  if (::unlink(QFile::encodeName(path).constData()) != 0) fail("Could not remove the link", path, errno);
}

void setModified(const QString& path, std::int64_t modifiedUs) {
  timespec times[2];
  // UTIME_OMIT leaves the access time as it is.
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = modifiedUs / 1000000;
  times[1].tv_nsec = long(modifiedUs % 1000000) * 1000;
  // Division rounds toward zero, but the nanoseconds must not be negative. For a time before the
  // epoch a second is borrowed: -1 microsecond gives 0 s and -1000 ns, which becomes -1 s and
  // 999999000 ns.
  if (times[1].tv_nsec < 0) {
    times[1].tv_sec -= 1;
    times[1].tv_nsec += 1000000000;
  }
  if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
    fail("Could not set the file's time", path, errno);
}

QString join(const QString& folder, const QString& name) {
  if (folder.endsWith(u'/')) return folder + name;
  return folder + u'/' + name;
}

// Slashes at the end are ignored, so "a/b/" gives "a". A bare name gives ".", and "/x" as well as
// "/" itself gives "/".
QString parentOf(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
  const qsizetype slash = p.lastIndexOf(u'/');
  if (slash < 0) return QStringLiteral(".");
  if (slash == 0) return QStringLiteral("/");
  return p.left(slash);
}

}  // namespace plumwick::LibraryDisk
