// The trash of the library: trashed entries under "<ms>-<name>" in .trash,
// their places in .trash/.places.json, set-aside notes in .trash/.kept.
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>

#include "app/base/json_text.h"
#include "app/library/library_disk.h"
#include "app/library/library_names.h"
#include "app/library/note_library.h"

namespace plumwick {

using LibraryDisk::join;
using LibraryDisk::Kind;

namespace {

// The time stamp before the first "-" of a trash name; none for anything
// that is not ours (no dash, not all digits).
std::optional<std::int64_t> stampOf(const QString& name) {
  if (name.startsWith(u'.')) return std::nullopt;
  const qsizetype dash = name.indexOf(u'-');
  if (dash <= 0 || dash > 18) return std::nullopt;
  std::int64_t v = 0;
  for (qsizetype i = 0; i < dash; ++i) {
    const QChar c = name[i];
    if (c < u'0' || c > u'9') return std::nullopt;
    v = v * 10 + (c.unicode() - u'0');
  }
  return v;
}

QString withoutPdf(const QString& name) {
  return name.endsWith(u".pdf", Qt::CaseInsensitive) ? name.chopped(4) : name;
}

// The trash and its set-aside area take whole notes, so each must be a real
// folder of the library: through a link, a deleted note would leave the
// library for wherever it points, where neither the trash list nor the sweep
// ever sees it. A link is replaced (removing it touches nothing it points
// to); anything else that is not a folder is refused.
void makeRealFolder(const QString& path, FileOps& ops) {
  const Kind kind = LibraryDisk::kindOf(path);
  if (kind == Kind::folder) return;
  if (kind != Kind::missing) {
    if (!LibraryDisk::isLink(path)) throw FileSystemError("The trash is not a folder", path, ENOTDIR);
    LibraryDisk::removeLink(path);
  }
  try {
    ops.makeFolder(path);
  } catch (const FileSystemError& e) {
    if (e.code() != EEXIST || !LibraryDisk::isFolder(path)) throw;  // made meanwhile by another deletion
  }
}

}  // namespace

QString NoteLibrary::trash() const {
  return join(rootDir, ".trash");
}

QString NoteLibrary::kept() const {
  return join(trash(), ".kept");
}

QString NoteLibrary::placesFile() const {
  return join(trash(), ".places.json");
}

QString NoteLibrary::trashName(const QString& entryName) const {
  return QString::number(nowMs()) + u'-' + entryName;
}

void NoteLibrary::makeTrash() {
  ops.makePath(rootDir);
  makeRealFolder(trash(), ops);
}

QString NoteLibrary::trashItem(const QString& entry) {
  makeTrash();
  const QString parent = LibraryDisk::parentOf(entry);
  const QString place = parent.size() > rootDir.size() ? rel(parent) : QString();
  const QString target = join(trash(), trashName(name(entry)));
  ops.renameNoReplace(entry, target);
  try {
    auto list = places();
    list[name(target)] = place;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [key, value] : list) json[key.toStdString()] = value.toStdString();
    replaceFile(placesFile(), jsonBytes(json));  // a failed write keeps the old list whole
  } catch (...) {
    // The entry is in the trash all the same; without a place it restores
    // into the root.
  }
  return target;
}

std::map<QString, QString> NoteLibrary::places() const {
  std::map<QString, QString> out;
  try {
    const auto json = parseJson(ops.readWhole(placesFile()));
    if (!json.is_object()) return {};
    std::set<QString> present;
    for (const auto& e : LibraryDisk::entries(trash())) present.insert(e.name);
    for (const auto& [key, value] : json.items()) {
      const QString k = QString::fromStdString(key);
      if (!present.count(k)) continue;
      out[k] = QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
    }
  } catch (...) {
    return {};
  }
  return out;
}

std::vector<Trashed> NoteLibrary::trashed() const {
  if (!LibraryDisk::isFolder(trash())) return {};
  const auto list = places();
  std::vector<Trashed> out;
  for (const auto& e : LibraryDisk::entries(trash())) {
    const auto stamp = stampOf(e.name);
    if (!stamp) continue;
    QString shown = e.name.mid(e.name.indexOf(u'-') + 1);
    if (e.kind != Kind::folder) shown = withoutPdf(shown);
    const auto place = list.find(e.name);
    out.push_back({join(trash(), e.name), shown, QDateTime::fromMSecsSinceEpoch(*stamp),
                   place == list.end() ? QString() : place->second});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Trashed& a, const Trashed& b) { return a.trashedAt > b.trashedAt; });
  return out;
}

QString NoteLibrary::restore(const QString& trashedEntry, const QString& folder) {
  static const QRegularExpression stamp(QStringLiteral("^[0-9]+-"));
  QString entryName = name(trashedEntry);
  entryName.remove(stamp);
  const QString newName = LibraryDisk::isFolder(trashedEntry) ? Library::uniqueName(folder, entryName)
                                                              : Library::uniquePdfName(folder, withoutPdf(entryName));
  const QString target = join(folder, newName);
  ops.renameNoReplace(trashedEntry, target);
  return target;
}

QString NoteLibrary::restoreTrashed(const Trashed& item) {
  std::optional<QString> target = item.place.isEmpty() ? std::optional<QString>(rootDir) : insideRoot(item.place);
  if (!target || !LibraryDisk::isFolder(*target)) target = rootDir;
  return restore(item.entity, *target);
}

void NoteLibrary::setAside(const QString& folder) {
  makeTrash();
  makeRealFolder(kept(), ops);
  ops.renameNoReplace(folder, join(kept(), trashName(name(folder))));
}

void NoteLibrary::emptyOldTrash() {
  const std::int64_t limit = nowMs() - trashDays * 24 * 3600 * 1000;
  for (const QString& dir : {trash(), kept()}) {
    std::vector<LibraryDisk::Entry> list;
    try {
      if (!LibraryDisk::isFolder(dir)) continue;
      list = LibraryDisk::entries(dir);
    } catch (const FileSystemError&) {
      continue;
    }
    for (const auto& e : list) {
      const auto stamp = stampOf(e.name);
      if (!stamp || *stamp >= limit) continue;
      try {
        ops.removeTree(join(dir, e.name));
      } catch (const FileSystemError&) {
        // Runs before the home shows anything; the next start tries again.
      }
    }
  }
}

}  // namespace plumwick
