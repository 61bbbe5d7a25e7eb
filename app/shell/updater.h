#pragma once
// The signed self-update: checking the manifest, downloading and installing.
#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace plumwick {

struct Highlight {
  QString title, text;
};

struct UpdateInfo {
  QString version, url, sha256;
  std::vector<Highlight> highlights;
};

struct UpdateNotice {
  UpdateInfo info;
  bool ready = false;  // an installer is downloaded and checks out
};

class Updater {
 public:
  Updater(QString version, QString manifestUrl, QString platform, QByteArray publicKey);
  virtual ~Updater() = default;
  // The updater of an ordinary run; its version is "" when updates are off.
  static Updater defaultUpdater(const QString& version = PLUMWICK_VERSION);

  bool supported() const { return !appVersion.isEmpty(); }
  const QString& version() const { return appVersion; }
  const QString& manifestUrl() const { return manifest; }
  const QString& platform() const { return platformKey; }
  const QByteArray& publicKey() const { return key; }

  // Starts the installer with relaunch off; true when it was started.
  virtual QFuture<bool> installOnExit();

 private:
  QString appVersion, manifest, platformKey;
  QByteArray key;
};

}  // namespace plumwick
