#pragma once
// The signed self-update: checking the manifest, downloading and installing.
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <vector>

namespace plumwick {

// One "what is new" item.
struct Highlight {
  QString title, text;
  nlohmann::ordered_json toJson() const;
  bool operator==(const Highlight&) const = default;
};

// One offered version.
struct UpdateInfo {
  QString version, url, sha256;  // sha256: 64 lower-case hex digits
  std::vector<Highlight> highlights;

  // Nothing unless "version", "url" and "sha256" are texts and "highlights",
  // when present, is a list; entries that are not {title, text} are skipped.
  static std::optional<UpdateInfo> fromJson(const nlohmann::ordered_json& map);
  nlohmann::ordered_json toJson() const;
  bool operator==(const UpdateInfo&) const = default;
};

// What the home screen shows: a downloaded, verified installer (ready), or the
// news of the version that now runs.
struct UpdateNotice {
  UpdateInfo info;
  bool ready = false;
  bool operator==(const UpdateNotice&) const = default;
};

// A failed fetch: "HTTP <status>", "too large" or the network's own message.
class UpdateFetchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Updater {
 public:
  static constexpr qint64 manifestLimit = 100000;
  static constexpr qint64 signatureLimit = 1000;
  static constexpr qint64 installerLimit = 419430400;
  static constexpr int connectTimeoutMs = 60000;
  static constexpr int headTimeoutMs = 300000;

  Updater(QString version, QString manifestUrl, QString platform, QByteArray publicKey);
  virtual ~Updater() = default;
  // The updater of an ordinary run, from the build settings; its version is
  // "" when updates are off.
  static Updater defaultUpdater(const QString& version = PLUMWICK_VERSION);

  bool supported() const { return !cfg.version.isEmpty(); }
  const QString& version() const { return cfg.version; }
  const QString& manifestUrl() const { return cfg.manifestUrl; }
  const QString& platform() const { return cfg.platform; }
  const QByteArray& publicKey() const { return cfg.publicKey; }

  // The "updates" folder; by default under the application-support folder.
  QString updatesFolder() const;
  void setUpdatesFolder(const QString& folder) { cfg.updatesFolder = folder; }
  // Certificates trusted beside the system's, for a test server's own CA.
  void setExtraCaCertificates(const QList<QSslCertificate>& certificates) { cfg.extraCas = certificates; }

  // The whole check run; never fails, nothing when there is no update.
  virtual QFuture<std::optional<UpdateNotice>> run();
  // The signed manifest's offer of a newer version, or nothing.
  QFuture<std::optional<UpdateInfo>> check();
  // The verified installer's path in `folder`, or nothing.
  QFuture<std::optional<QString>> download(const UpdateInfo& info, const QString& folder);
  // Starts the installer with relaunch on and ends the process with code 0.
  virtual void installNow();
  // Starts the installer with relaunch off; true when it was started.
  virtual QFuture<bool> installOnExit();
  // Deletes "whatsnew.json"; failures are ignored.
  virtual QFuture<void> newsSeen();

  static bool isNewer(const QString& candidate, const QString& current);
  // "Plumwick-<version>.exe" in the folder; nothing for a version that would
  // not be one plain file name.
  static std::optional<QString> installerFile(const QString& folder, const QString& version);

  // The settings every step works from; copied into the steps so that they
  // never depend on the updater's lifetime.
  struct Settings {
    QString version, manifestUrl, platform;
    QByteArray publicKey;
    QString updatesFolder;
    QList<QSslCertificate> extraCas;
  };

 protected:
  // GET with a byte limit on the body; fails with UpdateFetchError.
  QFuture<QByteArray> get(const QUrl& url, qint64 limit) const;
  // Starts the pending installer; ends the process after it when exitAfter.
  QFuture<bool> install(bool exitAfter, bool relaunch);
  // The installer for `info` exists in the folder and its hash matches.
  static bool verified(const QString& folder, const UpdateInfo& info);
  // Deletes kept installers and "pending.json"; "whatsnew.json" stays.
  static void clean(const QString& folder);

  Settings cfg;
};

}  // namespace plumwick
