/*
 * Checks a path and has the file shown selected through a D-Bus call, or opens its folder when
 * there is no session bus or the call fails. revealInFileManager turns the yes or no that showItem
 * reports into an error text.
 */
#include "host/note_files/file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace plumwick::host {

namespace {

bool openFolderOf(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace

void DesktopFileManager::showItem(const QString& path, std::function<void(bool shown)> done) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    // Without a bus `done` runs before showItem returns; otherwise it runs later, from the event
    // loop.
    done(openFolderOf(path));
    return;
  }
  QDBusMessage message = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                        "org.freedesktop.FileManager1", "ShowItems");
  message << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
  // A service that has not answered after 5000 ms counts as an error, which opens the folder
  // instead.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 5000));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, path, done] {
    watcher->deleteLater();
    if (watcher->isError())
      done(openFolderOf(path));
    else
      done(true);
  });
}

void revealInFileManager(FileManager& fileManager, const QString& path, std::function<void(QString error)> done) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isAbsolute() || !info.exists()) {
    done(fileNotFoundText);
    return;
  }
  fileManager.showItem(info.absoluteFilePath(),
                       [done](bool shown) { done(shown ? QString() : fileManagerFailedText); });
}

}  // namespace plumwick::host
