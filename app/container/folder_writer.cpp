/*
 * Creates folders and files below a root by walking the relative path one segment at a time,
 * opening each folder through the descriptor of the one before. Both public operations check the
 * path first and share the same descent. Writing then opens the last segment in the folder
 * reached, streams the content through a sink and syncs it. Failed system calls surface as
 * FileSystemError.
 */
#include "app/container/folder_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <cerrno>

#include "app/base/swap_file.h"
#include "app/model/note_paths.h"

namespace plumwick {
namespace {

// A descriptor that is closed on every path.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The default code is evaluated at the call, so call this before anything else can change errno.
[[noreturn]] void fail(const char* message, const QString& path, int code = errno) {
  throw FileSystemError(message, path, code);
}

// Opens the folder `name` inside `parent`, making it when it is missing, and
// never following a link.
int openFolderIn(int parent, const QByteArray& name, const QString& path) {
  // EEXIST is no failure here: the openat below decides whether the existing entry is a real
  // folder.
  if (::mkdirat(parent, name.constData(), 0755) != 0 && errno != EEXIST) fail("Could not create the folder", path);
  const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) fail("Could not open the folder (a link or a file is in the way)", path);
  return fd;
}

// Descends from the root through the folders of `segments`, all but the last
// `skipLast`, and gives the descriptor of the folder reached.
int descend(const QString& root, const QStringList& segments, int skipLast) {
  Fd current;
  current.fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (current.fd < 0) fail("Could not open the folder", root);
  QString path = root;
  for (int i = 0; i < segments.size() - skipLast; ++i) {
    path += u'/' + segments[i];
    // The child is opened before its parent is closed, because openat needs the parent's
    // descriptor.
    const int next = openFolderIn(current.fd, QFile::encodeName(segments[i]), path);
    ::close(current.fd);
    current.fd = next;
  }
  // The caller now owns the descriptor; clearing the guard keeps its destructor from closing it.
  const int out = current.fd;
  current.fd = -1;
  return out;
}

}  // namespace

FolderWriter::FolderWriter(QString root) : rootFolder(std::move(root)) {}

void FolderWriter::makeFolder(const QString& relative) const {
  checkNotePath(relative);
  Fd folder;
  folder.fd = descend(rootFolder, relative.split(u'/'), 0);
}

void FolderWriter::write(const QString& relative, const std::function<void(const Sink&)>& fill) const {
  const QString path = resolveNotePath(rootFolder, relative);
  const QStringList segments = relative.split(u'/');
  Fd folder;
  folder.fd = descend(rootFolder, segments, 1);
  Fd file;
  // O_NONBLOCK keeps the open from waiting on a named pipe, which the S_ISREG test then refuses.
  file.fd = ::openat(folder.fd, QFile::encodeName(segments.last()).constData(),
                     O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (file.fd < 0) fail("Could not create the file", path);
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) fail("Could not create the file", path, EEXIST);
  fill([&](const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(file.fd, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail("Could not write the file", path);
      data += n;
      size -= std::size_t(n);
    }
  });
  if (::fsync(file.fd) != 0) fail("Could not write the file", path);
  // Taken out of the guard first, so a failing close is reported without a second close.
  const int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0) fail("Could not write the file", path);
}

void FolderWriter::write(const QString& relative, const QByteArray& bytes) const {
  write(relative, [&](const Sink& sink) { sink(bytes.constData(), std::size_t(bytes.size())); });
}

}  // namespace plumwick
