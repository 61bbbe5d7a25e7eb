/*
 * Carries an update from the first check to the started installer, with hashing on worker threads
 * and network replies on the UI loop. run() first asks the updates folder what it already holds;
 * only when that settles nothing does it fetch the manifest and signature, download the installer
 * and record it in pending.json and whatsnew.json. install() reads pending.json afresh and starts
 * the installer it stands for. Those two files carry the state from one process to the next, while
 * the steps within a run share a copied Settings value and pass on empty results instead of
 * exceptions.
 */
#include "app/shell/updater.h"

#include <sodium.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QPromise>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/base/json_text.h"

namespace plumwick {
namespace {

using Settings = Updater::Settings;

// The continuations of the update steps run on the UI loop.
QObject* uiContext() {
  // Needs a living application object whose event loop turns; a continuation bound to it waits
  // until that loop gets to it.
  return QCoreApplication::instance();
}

// Splits the part before '+' at the dots, so "1.4.0+7" gives 1, 4, 0. One piece that is empty, not
// a number or too large for long long makes the whole version unreadable, as in "1..2" or "1.4b".
std::optional<std::vector<long long>> versionNumbers(const QString& version) {
  const QString head = version.section('+', 0, 0);
  std::vector<long long> numbers;
  for (const QString& piece : head.split('.')) {
    const QByteArray b = piece.toLatin1();
    const char* first = b.constData();
    const char* last = first + b.size();
    if (piece.size() != b.size() || first == last) return std::nullopt;
    if (*first == '+') ++first;
    long long n = 0;
    const auto [end, ec] = std::from_chars(first, last, n);
    // from_chars stops at the first character it can't use, so "4b" parses as 4 with `end` short
    // of `last`; that comparison is what rejects it.
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    numbers.push_back(n);
  }
  if (numbers.empty()) return std::nullopt;
  return numbers;
}

// The hex digits come out in lower case, the form UpdateInfo::fromJson brings the expected hash
// to, so the two can be compared as plain strings.
QString hexSha256(const QByteArray& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<unsigned long long>(bytes.size()));
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}

// Reads in pieces of 1 MiB, so a large installer is never held in memory whole. An unreadable file
// gives nothing, which compares unequal to any expected hash.
std::optional<QString> fileSha256(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  QByteArray chunk(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 n = f.read(chunk.data(), chunk.size());
    // A negative count is a read error and zero is the end of the file. Treating both as the end
    // would yield the hash of a partly read file.
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(chunk.constData()),
                              static_cast<unsigned long long>(n));
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}

bool signatureVerifies(const QByteArray& message, const QByteArray& signature, const QByteArray& key) {
  // sodium_init gives 0 the first time and 1 when the library is already set up, so only a
  // negative value is a failure.
  if (sodium_init() < 0) return false;
  // The verify call takes bare pointers and reads a fixed number of bytes from the signature and
  // the key, so a wrong length has to be refused before it.
  if (signature.size() != crypto_sign_BYTES || key.size() != crypto_sign_PUBLICKEYBYTES) return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                     reinterpret_cast<const unsigned char*>(message.constData()),
                                     static_cast<unsigned long long>(message.size()),
                                     reinterpret_cast<const unsigned char*>(key.constData())) == 0;
}

// The update files are read tolerantly: anything unusable is no info.
std::optional<UpdateInfo> readInfo(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  try {
    return UpdateInfo::fromJson(parseJson(f.readAll()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Writes in place; the readers treat a torn file as missing.
bool writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {}) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // Permissions are set while the file is still empty, so the content is never on disk under the
  // default ones. Leaving the argument out keeps the defaults.
  if (permissions && !f.setPermissions(permissions)) return false;
  // write() may only fill the buffer, so a full disk can show up as late as the flush; both must
  // succeed.
  const bool ok = f.write(bytes) == bytes.size() && f.flush();
  f.close();
  return ok && f.error() == QFileDevice::NoError;
}

// Gives the body of a 200 answer, or an UpdateFetchError in the future. The reply's signals and
// two timers all end in `finish`, and the first to get there decides the outcome. The caller's
// thread must run an event loop, since the whole transfer is driven by signals.
QFuture<QByteArray> fetch(const Settings& s, const QUrl& url, qint64 limit) {
  auto promise = std::make_shared<QPromise<QByteArray>>();
  promise->start();
  QFuture<QByteArray> future = promise->future();

  // A new client per fetch; deleting it drops its connections.
  auto* client = new QNetworkAccessManager();
  // Redirects are not followed: the installer must come from the host the
  // manifest was checked against, and anything but 200 is a failure.
  client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  QNetworkRequest request(url);
  if (!s.extraCas.isEmpty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(s.extraCas);
    request.setSslConfiguration(tls);
  }
  QNetworkReply* reply = client->get(request);
  // With a bounded buffer the reply stops reading from the network until readyRead empties it, so
  // the size check below can act while a body is still arriving.
  reply->setReadBufferSize(64 * 1024);

  // The handlers hold copies of these pointers and so work on one body and one flag, which outlive
  // this function.
  auto body = std::make_shared<QByteArray>();
  auto done = std::make_shared<bool>(false);
  // Both timers are children of the client and go away when it is deleted.
  auto* connectTimer = new QTimer(client);
  auto* headTimer = new QTimer(client);

  auto finish = [promise, body, done, client, reply](std::optional<QString> error) {
    // Aborting the reply below can emit `finished` again, and a timer may fire late; a promise
    // must not be completed twice.
    if (*done) return;
    *done = true;
    if (error)
      promise->setException(std::make_exception_ptr(UpdateFetchError(error->toStdString())));
    else
      promise->addResult(std::move(*body));
    // The result or exception has to be in place before this call, because it is what completes
    // the future.
    promise->finish();
    // Stopped from the loop, not from inside the reply's own signal.
    QTimer::singleShot(0, client, [client, reply] {
      if (reply->isRunning()) reply->abort();
      client->deleteLater();
    });
  };
  // True when the head is in and acceptable; fails the fetch otherwise.
  auto headOk = [reply, limit, finish]() -> bool {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status yet means that the head is not in; this is no failure, so the fetch goes on
    // waiting.
    if (!status.isValid()) return false;
    if (status.toInt() != 200) {
      finish("HTTP " + QString::number(status.toInt()));
      return false;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // A declared length over the limit ends the fetch before the body is read. The header may be
    // absent, so the handlers below also count the bytes they receive.
    if (length.isValid() && length.toLongLong() > limit) {
      finish(QStringLiteral("too large"));
      return false;
    }
    return true;
  };

  connectTimer->setSingleShot(true);
  headTimer->setSingleShot(true);
  QObject::connect(connectTimer, &QTimer::timeout, client,
                   [finish] { finish(QStringLiteral("connection timed out")); });
  QObject::connect(headTimer, &QTimer::timeout, client, [finish] { finish(QStringLiteral("no response")); });
  // Once the request is out, the connection stands, and from here to the head only the longer head
  // timer counts.
  QObject::connect(reply, &QNetworkReply::requestSent, connectTimer, &QTimer::stop);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, client, [connectTimer, headTimer, headOk, done] {
    connectTimer->stop();
    headTimer->stop();
    if (!*done) headOk();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, client, [reply, body, limit, done, headOk, finish] {
    if (*done || !headOk()) return;
    body->append(reply->readAll());
    if (body->size() > limit) finish(QStringLiteral("too large"));
  });
  QObject::connect(reply, &QNetworkReply::finished, client, [reply, body, limit, done, headOk, finish] {
    if (*done) return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status goes before the network error, so a missing page is reported as "HTTP 404" and
    // not in Qt's own wording.
    if (status.isValid() && !headOk()) return;
    if (reply->error() != QNetworkReply::NoError) {
      finish(reply->errorString());
      return;
    }
    if (!status.isValid()) {
      finish(QStringLiteral("no response"));
      return;
    }
    // Bytes that came with the end of the reply may not have had a readyRead of their own, so the
    // rest is taken here and counted against the limit too.
    body->append(reply->readAll());
    if (body->size() > limit)
      finish(QStringLiteral("too large"));
    else
      finish(std::nullopt);
  });
  connectTimer->start(Updater::connectTimeoutMs);
  headTimer->start(Updater::headTimeoutMs);
  return future;
}

// The manifest's offer, once its signature verifies; nothing otherwise.
std::optional<UpdateInfo> offerOf(const Settings& s, const QByteArray& manifest, const QByteArray& signature) {
  // The signature covers the raw bytes, so it is checked before parsing; an unsigned manifest
  // never reaches the JSON parser.
  if (!signatureVerifies(manifest, signature, s.publicKey)) return std::nullopt;
  nlohmann::ordered_json root;
  try {
    root = parseJson(manifest);
  } catch (const JsonError&) {
    return std::nullopt;
  }
  if (!root.is_object()) return std::nullopt;
  const std::string platform = s.platform.toStdString();
  const auto entry = root.find(platform);
  const auto version = root.find("version");
  if (entry == root.end() || !entry->is_object() || version == root.end() || !version->is_string()) return std::nullopt;
  // A correctly signed manifest of the same or an older version offers nothing, so replaying an
  // old one can't bring about a downgrade.
  if (!Updater::isNewer(QString::fromStdString(version->get<std::string>()), s.version)) return std::nullopt;
  // Version and highlights stand at the top of the manifest, url and sha256 under the platform's
  // name. They are gathered in one flat object, so that fromJson can apply the same type checks as
  // for the local files.
  nlohmann::ordered_json map = nlohmann::ordered_json::object();
  map["version"] = *version;
  if (const auto url = entry->find("url"); url != entry->end()) map["url"] = *url;
  if (const auto sha = entry->find("sha256"); sha != entry->end()) map["sha256"] = *sha;
  if (const auto hl = root.find("highlights"); hl != root.end()) map["highlights"] = *hl;
  const std::optional<UpdateInfo> info = UpdateInfo::fromJson(map);
  if (!info) return std::nullopt;

  const QUrl installer(info->url, QUrl::StrictMode);
  const QUrl home(s.manifestUrl);
  if (!installer.isValid() || installer.scheme() != "https" || installer.host().isEmpty() ||
      installer.host() != home.host())
    return std::nullopt;
  static const QRegularExpression hash("^[0-9a-f]{64}$");
  // fromJson has already turned the digits to lower case, so a hash written in capitals passes
  // here.
  if (!hash.match(info->sha256).hasMatch()) return std::nullopt;
  // Only the name check matters, hence the empty folder. isNewer ignores what follows '+', so
  // "2.0+a/b" gets as far as this line and is refused for its slash.
  if (!Updater::installerFile(QString(), info->version)) return std::nullopt;
  return info;
}

// Fetches the manifest, then its signature, and gives offerOf's answer. A failed fetch becomes an
// empty result, so callers may read the future without catching.
QFuture<std::optional<UpdateInfo>> checkWith(const Settings& s) {
  auto promise = std::make_shared<QPromise<std::optional<UpdateInfo>>>();
  promise->start();
  auto give = [promise](std::optional<UpdateInfo> info) {
    promise->addResult(std::move(info));
    promise->finish();
  };
  const QUrl manifestUrl(s.manifestUrl);
  // The continuation takes the future instead of its value; that way it also runs after a failed
  // fetch, and result() rethrows the error inside the try.
  fetch(s, manifestUrl, Updater::manifestLimit).then(uiContext(), [s, give](QFuture<QByteArray> f) {
    QByteArray manifest;
    try {
      manifest = f.result();
    } catch (const std::exception&) {
      give(std::nullopt);
      return;
    }
    fetch(s, QUrl(s.manifestUrl + ".sig"), Updater::signatureLimit)
        .then(uiContext(), [s, give, manifest](QFuture<QByteArray> sig) {
          try {
            give(offerOf(s, manifest, sig.result()));
          } catch (const std::exception&) {
            give(std::nullopt);
          }
        });
  });
  return promise->future();
}

// Gives the path of the written installer, or nothing when the version makes no file name, the
// fetch fails, the hash differs or the file can't be written.
QFuture<std::optional<QString>> downloadWith(const Settings& s, const UpdateInfo& info, const QString& folder) {
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  const std::optional<QString> target = Updater::installerFile(folder, info.version);
  if (!target) {
    promise->addResult(std::nullopt);
    promise->finish();
    return promise->future();
  }
  fetch(s, QUrl(info.url), Updater::installerLimit)
      .then(uiContext(), [info, target = *target, promise](QFuture<QByteArray> f) {
        QByteArray bytes;
        try {
          bytes = f.result();
        } catch (const std::exception&) {
          promise->addResult(std::nullopt);
          promise->finish();
          return;
        }
        // Hashing and writing up to 400 MiB stays off the UI loop.
        QtConcurrent::run([info, target, bytes = std::move(bytes)]() -> std::optional<QString> {
          // The hash is compared in memory, before writing, so bytes that don't match never become
          // a file in the updates folder.
          if (hexSha256(bytes) != info.sha256) return std::nullopt;
          if (!writeFile(target, bytes, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            // A failed write may leave part of the installer behind, which would only take up
            // space.
            QFile::remove(target);
            return std::nullopt;
          }
          return target;
        }).then(uiContext(), [promise](QFuture<std::optional<QString>> written) {
          std::optional<QString> path;
          try {
            path = written.result();
          } catch (const std::exception&) {
          }
          promise->addResult(std::move(path));
          promise->finish();
        });
      });
  return promise->future();
}

bool installerChecksOut(const QString& folder, const UpdateInfo& info) {
  const auto file = Updater::installerFile(folder, info.version);
  // A file that can't be read gives an empty hash, and an empty optional never equals the expected
  // text, so it counts as a mismatch.
  return file && QFileInfo(*file).isFile() && fileSha256(*file) == info.sha256;
}

// What the local files alone decide: a notice, nothing, or go to the network.
struct LocalOutcome {
  std::optional<UpdateNotice> notice;
  // Matters only without a notice: false then ends the run with nothing, true sends it on to the
  // manifest.
  bool goOnline = false;
};

LocalOutcome localStep(const Settings& s) {
  // Without the folder a download could not be kept, so the run ends here without using the
  // network.
  if (!QDir().mkpath(s.updatesFolder)) return {};
  const QDir dir(s.updatesFolder);
  if (const auto news = readInfo(dir.filePath("whatsnew.json")); news && news->version == s.version)
    return {UpdateNotice{*news, false}, false};
  if (const auto pending = readInfo(dir.filePath("pending.json"));
      pending && Updater::isNewer(pending->version, s.version)) {
    // A missing or altered installer falls through to the online check, and run() then clears the
    // leftovers and can download it again.
    if (installerChecksOut(s.updatesFolder, *pending)) return {UpdateNotice{*pending, true}, false};
  }
  return {std::nullopt, true};
}

}  // namespace

nlohmann::ordered_json Highlight::toJson() const {
  return {{"title", title.toStdString()}, {"text", text.toStdString()}};
}

std::optional<UpdateInfo> UpdateInfo::fromJson(const nlohmann::ordered_json& map) {
  if (!map.is_object()) return std::nullopt;
  // Gives the text under a key, or nothing when the key is missing or holds another type, so get()
  // is never called on a value that would make it throw.
  const auto text = [&](const char* key) -> std::optional<QString> {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
  };
  const auto version = text("version"), url = text("url"), sha = text("sha256");
  if (!version || !url || !sha) return std::nullopt;
  UpdateInfo info{*version, *url, sha->toLower(), {}};
  // A null list counts as absent and leaves the highlights empty; any other value that is not an
  // array rejects the whole info.
  if (const auto hl = map.find("highlights"); hl != map.end() && !hl->is_null()) {
    if (!hl->is_array()) return std::nullopt;
    for (const auto& entry : *hl) {
      if (!entry.is_object()) continue;
      const auto title = entry.find("title");
      const auto body = entry.find("text");
      if (title == entry.end() || body == entry.end() || !title->is_string() || !body->is_string()) continue;
      info.highlights.push_back(
          {QString::fromStdString(title->get<std::string>()), QString::fromStdString(body->get<std::string>())});
    }
  }
  return info;
}

// Uses the same keys as fromJson, which reads this text back from pending.json and whatsnew.json.
nlohmann::ordered_json UpdateInfo::toJson() const {
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const auto& h : highlights) items.push_back(h.toJson());
  return {{"version", version.toStdString()},
          {"url", url.toStdString()},
          {"sha256", sha256.toStdString()},
          {"highlights", std::move(items)}};
}

Updater::Updater(QString version, QString manifestUrl, QString platform, QByteArray publicKey)
    : cfg{std::move(version), std::move(manifestUrl), std::move(platform), std::move(publicKey), {}, {}} {}

Updater Updater::defaultUpdater(const QString& version) {
  return Updater(version, QStringLiteral(PLUMWICK_UPDATE_URL), QStringLiteral("linux"),
                 QByteArray::fromHex(PLUMWICK_UPDATE_KEY));
}

QString Updater::updatesFolder() const {
  // An empty setting means that no folder was chosen, and the default is worked out on each call.
  if (!cfg.updatesFolder.isEmpty()) return cfg.updatesFolder;
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/updates";
}

// Compares up to three numbers from the left, with missing ones as 0. So 1.10.0 is newer than
// 1.9.3, because 10 beats 9 as a number, while 1.4 and 1.4.0 are equal and neither is newer. If
// either version is unreadable the answer is false.
bool Updater::isNewer(const QString& candidate, const QString& current) {
  const auto a = versionNumbers(candidate), b = versionNumbers(current);
  if (!a || !b) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    const long long x = i < a->size() ? (*a)[i] : 0;
    const long long y = i < b->size() ? (*b)[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

std::optional<QString> Updater::installerFile(const QString& folder, const QString& version) {
  // The version names a file in the updates folder; it must not lead out of it.
  if (version.isEmpty() || version.contains('/') || version.contains('\\') || version.contains(QChar(0)))
    return std::nullopt;
  return QDir(folder).filePath("Plumwick-" + version + ".exe");
}

bool Updater::verified(const QString& folder, const UpdateInfo& info) {
  return installerChecksOut(folder, info);
}

void Updater::clean(const QString& folder) {
  const QDir dir(folder);
  for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
    // Links are left alone, and only regular files directly in the folder are considered.
    if (entry.isSymLink() || !entry.isFile()) continue;
    const QString path = entry.filePath();
    if (path.endsWith(".exe") || path.endsWith(".AppImage") || path.endsWith("pending.json")) QFile::remove(path);
  }
}

QFuture<QByteArray> Updater::get(const QUrl& url, qint64 limit) const {
  return fetch(cfg, url, limit);
}

QFuture<std::optional<UpdateInfo>> Updater::check() {
  // The copy gets the resolved folder, since `cfg` may hold an empty one.
  Settings s = cfg;
  s.updatesFolder = updatesFolder();
  return checkWith(s);
}

QFuture<std::optional<QString>> Updater::download(const UpdateInfo& info, const QString& folder) {
  return downloadWith(cfg, info, folder);
}

// Chains the local step, the check and the download; the first one to settle the matter gives the
// notice, and any failure on the way gives nothing.
QFuture<std::optional<UpdateNotice>> Updater::run() {
  if (!supported()) return QtFuture::makeReadyFuture(std::optional<UpdateNotice>());
  Settings s = cfg;
  s.updatesFolder = updatesFolder();

  auto promise = std::make_shared<QPromise<std::optional<UpdateNotice>>>();
  promise->start();
  auto give = [promise](std::optional<UpdateNotice> notice) {
    promise->addResult(std::move(notice));
    promise->finish();
  };
  // The local step may hash a whole installer, so it runs on a worker thread. Cleaning comes after
  // it, and only when no kept installer is to be offered.
  QtConcurrent::run([s] {
    LocalOutcome outcome = localStep(s);
    if (outcome.goOnline) clean(s.updatesFolder);
    return outcome;
  }).then(uiContext(), [s, give](QFuture<LocalOutcome> local) {
    LocalOutcome outcome;
    try {
      outcome = local.result();
    } catch (const std::exception&) {
      give(std::nullopt);
      return;
    }
    if (!outcome.goOnline) {
      give(outcome.notice);
      return;
    }
    checkWith(s).then(uiContext(), [s, give](QFuture<std::optional<UpdateInfo>> checked) {
      const std::optional<UpdateInfo> info = checked.result();
      if (!info) {
        give(std::nullopt);
        return;
      }
      downloadWith(s, *info, s.updatesFolder).then(uiContext(), [s, give, info](QFuture<std::optional<QString>> got) {
        if (!got.result()) {
          give(std::nullopt);
          return;
        }
        const QByteArray json = jsonBytes(info->toJson());
        const QDir dir(s.updatesFolder);
        // Both files are written only once the installer is in place. whatsnew.json already holds
        // the news of the new version, but localStep shows it only when that version runs.
        if (!writeFile(dir.filePath("pending.json"), json) || !writeFile(dir.filePath("whatsnew.json"), json)) {
          give(std::nullopt);
          return;
        }
        give(UpdateNotice{*info, true});
      });
    });
  });
  return promise->future();
}

QFuture<bool> Updater::install(bool exitAfter, bool relaunch) {
  const QString folder = updatesFolder();
  const QString version = cfg.version;
  return QtConcurrent::run([folder, version]() -> std::optional<QString> {
           const auto pending = readInfo(QDir(folder).filePath("pending.json"));
           // The files may have changed since the notice was given, perhaps in an earlier process,
           // so version and hash are checked again right before the start.
           if (!pending || !isNewer(pending->version, version) || !verified(folder, *pending)) return std::nullopt;
           return installerFile(folder, pending->version);
         })
      .then(uiContext(), [folder, exitAfter, relaunch](QFuture<std::optional<QString>> found) -> bool {
        std::optional<QString> installer;
        try {
          installer = found.result();
        } catch (const std::exception&) {
          return false;
        }
        if (!installer) return false;
        const QStringList arguments{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NOCANCEL", "/CLOSEAPPLICATIONS",
                                    relaunch ? "/relaunch=1" : "/relaunch=0"};
        // Started detached, the installer outlives this process, which it is there to replace.
        if (!QProcess::startDetached(*installer, arguments, folder)) return false;
        if (exitAfter) {
          // Ends at once: the exit handler and its wait must not run now.
          std::fflush(nullptr);
          std::_Exit(0);
        }
        return true;
      });
}

void Updater::installNow() {
  // The future is dropped, but the steps run on. When no installer can be started, the process
  // simply keeps running.
  install(true, true);
}

// The last step runs on the UI loop, so a caller waiting for the result there must keep that loop
// turning; a blocking wait would never end.
QFuture<bool> Updater::installOnExit() {
  return install(false, false);
}

QFuture<void> Updater::newsSeen() {
  // The path is worked out before the task starts, so the task doesn't touch the updater.
  const QString file = QDir(updatesFolder()).filePath("whatsnew.json");
  return QtConcurrent::run([file] { QFile::remove(file); });
}

}  // namespace plumwick
