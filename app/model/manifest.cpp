/*
 * Converts a note's manifest between its in-memory form and JSON, and loads or stores it in the
 * note's folder. Reading goes from the file's bytes through strict::parse to fromJson; writing
 * goes from toJson through jsonBytes to the file swap. The future-returning calls run the blocking
 * ones on the pool, so both share one path.
 */
#include "app/model/manifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/base/json_text.h"
#include "app/base/pool_run.h"
#include "app/base/swap_file.h"
#include "app/model/strict_json.h"

namespace plumwick {

Manifest Manifest::defaults() {
  PageEntry first;
  first.id = "p1";
  first.md = "note.md";
  first.ink = "note.ink.json";
  Manifest m;
  m.pages = {first};
  return m;
}

nlohmann::ordered_json Manifest::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["v"] = 2;
  if (title) j["title"] = strict::utf8(*title);
  // Left out when false; fromJson then keeps the member's default, false.
  if (autoTitle) j["auto"] = true;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const PageEntry& p : pages) list.push_back(p.toJson());
  j["pages"] = std::move(list);
  return j;
}

Manifest Manifest::fromJson(const nlohmann::ordered_json& json) {
  const auto& top = strict::object(json, "manifest");
  const auto& list = strict::array(top, "pages");
  Manifest m;
  for (const auto& element : list) m.pages.push_back(PageEntry::fromJson(element));
  if (m.pages.empty()) return defaults();  // a title beside no pages goes with them
  // A title that is not a string, or is blank such as "  ", leaves title unset instead of failing
  // the read.
  if (const auto it = top.find("title"); it != top.end() && it->is_string()) {
    const QString t = strict::text(*it);
    if (!t.trimmed().isEmpty()) m.title = t;  // kept as stored, blanks and all
  }
  if (const auto it = top.find("auto"); it != top.end() && it->is_boolean()) m.autoTitle = it->get<bool>();
  return m;
}

Manifest Manifest::readNow(const QString& folder) {
  const QString path = QDir(folder).filePath(fileName);
  QFile file(path);
  if (!file.exists()) return defaults();
  if (!file.open(QIODevice::ReadOnly)) throw FileSystemError("Could not read the file", path, int(file.error()));
  const QByteArray bytes = file.readAll();
  // readAll reports no failure itself, so without this check a partly read file would go on to the
  // parser.
  if (file.error() != QFileDevice::NoError) throw FileSystemError("Could not read the file", path, int(file.error()));
  return fromJson(strict::parse(bytes, path));
}

QFuture<Manifest> Manifest::read(const QString& folder) {
  return poolRun([folder] { return readNow(folder); });
}

void Manifest::writeNow(const QString& folder) const {
  writeNow(folder, realFileOps());
}

void Manifest::writeNow(const QString& folder, FileOps& ops) const {
  // Built before the swap, so an exception here leaves the stored manifest untouched.
  const QByteArray bytes = jsonBytes(toJson());
  // No mkpath: a folder that is gone must not be brought back by a late write.
  SwapFile::replaceFile(QDir(folder).filePath(fileName), bytes, ops);
}

QFuture<void> Manifest::write(const QString& folder) const {
  // The task owns its copy, so this manifest may change or be destroyed before the pool runs it.
  Manifest copy = *this;
  return poolRun([copy, folder] { copy.writeNow(folder); });
}

}  // namespace plumwick
