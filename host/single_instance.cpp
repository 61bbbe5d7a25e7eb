/*
 * Derives the lock and socket names from the program's path and takes the lock. The path is
 * normalised by mutexName and hashed by instanceKey; the result, placed in the given folder, is
 * the stem that both files share, so processes started from the same path meet at the same lock.
 */
#include "host/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace plumwick::host {

// "C:\Apps\Pw" ends up as "c//apps/pw" behind the prefix, since the colon and the backslash each
// become a slash.
QString mutexName(const QString& programPath) {
  QString suffix = programPath;
  for (QChar& c : suffix) {
    const char16_t u = c.unicode();
    if (u == u'\\' || u == u':')
      c = QChar(u'/');
    else if (u >= u'A' && u <= u'Z')
      c = QChar(char16_t(u + (u'a' - u'A')));
  }
  return QStringLiteral("Local\\ch.orvo.plumwick:") + suffix;
}

QString instanceKey(const QString& mutexName) {
  const QByteArray digest = QCryptographicHash::hash(mutexName.toUtf8(), QCryptographicHash::Sha256);
  // 16 bytes make 32 hex digits, so the stem has 35 characters however long the path is.
  return QStringLiteral("pw-") + QString::fromLatin1(digest.left(16).toHex());
}

QString runtimeFolder() {
  const QString home = qEnvironmentVariable("PLUMWICK_HOME");
  if (home.isEmpty()) return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  const QString folder = QDir(home).filePath("run");
  QDir().mkpath(folder);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return folder;
}

// `base` must stay declared before `lock`, whose file name is built from it.
SingleInstance::SingleInstance(const QString& programPath, const QString& folder)
    : base(QDir(folder).filePath(instanceKey(mutexName(programPath)))), lock(base + ".lock") {
  lock.setStaleLockTime(0);  // only a dead holder makes the lock stale
}

bool SingleInstance::acquire() {
  // tryLock(0) does not wait for another holder. The isLocked test lets the holder call this again
  // and still get true.
  return lock.isLocked() || lock.tryLock(0);
}

}  // namespace plumwick::host
