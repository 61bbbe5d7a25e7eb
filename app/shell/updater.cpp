#include "app/shell/updater.h"

#include <QFuture>

namespace plumwick {

Updater::Updater(QString version, QString manifestUrl, QString platform, QByteArray publicKey)
    : appVersion(std::move(version)),
      manifest(std::move(manifestUrl)),
      platformKey(std::move(platform)),
      key(std::move(publicKey)) {}

Updater Updater::defaultUpdater(const QString& version) {
  return Updater(version, PLUMWICK_UPDATE_URL, "linux", QByteArray::fromHex(PLUMWICK_UPDATE_KEY));
}

QFuture<bool> Updater::installOnExit() { return QtFuture::makeReadyFuture(false); }

}  // namespace plumwick
