/*
 * Makes per-user folders under a shared temporary folder and throws when one cannot be made or
 * trusted to belong to the user. The root is checked before a named folder inside it is made or
 * removed, so that work happens where other users cannot write.
 */
#include "app/platform/user_temp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/base/swap_file.h"

namespace plumwick {
namespace {

[[noreturn]] void fail(const QString& what, const QString& path, int e) {
  throw FileSystemError(what + ": " + QString::fromLocal8Bit(std::strerror(e)), path, e);
}

// A folder of ours under `path`, made with mode 0700 when missing; a link,
// a file or someone else's folder there is refused.
void ownFolder(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  // Creating first and accepting EEXIST leaves no gap between a test and the creation; what
  // already stands there is examined next.
  if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) fail("Could not create the folder", path, errno);
  struct stat st {};
  // lstat looks at a link itself, so a link to a folder fails the S_ISDIR test.
  if (::lstat(name.constData(), &st) != 0) fail("Could not read the folder", path, errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) fail("The folder is not this user's own", path, EPERM);
  // An existing folder with mode 0755 leaves 055 under this mask and is narrowed to 0700.
  if ((st.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
    fail("Could not make the folder private", path, errno);
}

}  // namespace

QString userTempRoot(const QString& parent) {
  const QString base = parent.isEmpty() ? QDir::tempPath() : parent;
  const QString root = QDir(base).filePath("plumwick-" + QString::number(::getuid()));
  ownFolder(root);
  return root;
}

QString userTempFolder(const QString& name, const QString& parent) {
  const QString folder = QDir(userTempRoot(parent)).filePath(name);
  ownFolder(folder);
  return folder;
}

QString freshUserTempFolder(const QString& name, const QString& parent) {
  const QString folder = QDir(userTempRoot(parent)).filePath(name);
  std::error_code e;
  // A folder that does not exist is no error here.
  std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(folder).toStdString()), e);
  if (e) fail("Could not empty the folder", folder, e.value());
  ownFolder(folder);
  return folder;
}

}  // namespace plumwick
