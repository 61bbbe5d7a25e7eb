// The update offer as the manifest (once signed) and the kept pending and
// news files give it: read as UpdateInfo, compared as versions and turned
// into the installer's file name, which never leaves the updates folder.
#include <QFileInfo>

#include "app/base/json_text.h"
#include "app/shell/updater.h"
#include "fuzz/fuzz_support.h"

using namespace plumwick;

namespace {

void checkVersion(const QString& version, const QByteArray& input) {
  (void)Updater::isNewer(version, QStringLiteral(PLUMWICK_VERSION));
  (void)Updater::isNewer(QStringLiteral(PLUMWICK_VERSION), version);
  FUZZ_CHECK(!Updater::isNewer(version, version), input);
  const QString folder = QStringLiteral("/updates");
  if (const std::optional<QString> file = Updater::installerFile(folder, version)) {
    FUZZ_CHECK(QFileInfo(*file).absolutePath() == folder, input + "\n-> " + file->toUtf8());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  nlohmann::ordered_json root;
  try {
    root = parseJson(bytes);
  } catch (const JsonError&) {
    return 0;
  }
  // The manifest keeps the installer under the platform's key.
  nlohmann::ordered_json map = root;
  if (root.is_object()) {
    if (const auto entry = root.find("linux"); entry != root.end() && entry->is_object()) {
      if (const auto url = entry->find("url"); url != entry->end()) map["url"] = *url;
      if (const auto sha = entry->find("sha256"); sha != entry->end()) map["sha256"] = *sha;
    }
    if (const auto version = root.find("version"); version != root.end() && version->is_string())
      checkVersion(QString::fromStdString(version->get<std::string>()), bytes);
  }
  const std::optional<UpdateInfo> info = UpdateInfo::fromJson(map);
  if (!info) return 0;
  checkVersion(info->version, bytes);
  const QByteArray saved = jsonBytes(info->toJson());
  FUZZ_CHECK(UpdateInfo::fromJson(parseJson(saved)) == info, bytes + "\n-> " + saved);
  return 0;
}
