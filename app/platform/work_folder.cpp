#include "app/platform/work_folder.h"

#include <stdlib.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/base/swap_file.h"

namespace plumwick {

WorkFolder::WorkFolder(const QString& prefix, const QString& parent) {
  const QString base = parent.isEmpty() ? QDir::tempPath() : parent;
  QByteArray name = QFile::encodeName(QDir(base).filePath(prefix + "XXXXXX"));
  // mkdtemp creates the folder with mode 0700 and fails rather than reuse
  // anything that already stands under the name.
  if (!::mkdtemp(name.data())) {
    const int e = errno;
    throw FileSystemError("Could not create the work folder: " + QString::fromLocal8Bit(std::strerror(e)), base, e);
  }
  folder = QFile::decodeName(name);
}

WorkFolder::~WorkFolder() {
  remove();
}

QString WorkFolder::file(const QString& name) const {
  return folder + '/' + name;
}

void WorkFolder::remove() {
  if (folder.isEmpty()) return;
  // remove_all does not follow a link, neither the folder's own entries nor
  // the folder itself, so nothing outside it can be deleted through one.
  std::error_code ignored;
  std::filesystem::remove_all(QFile::encodeName(folder).toStdString(), ignored);
  folder.clear();
}

}  // namespace plumwick
