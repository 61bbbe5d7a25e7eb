/*
 * Keeps spaces and their semesters as plain folders marked by small JSON files, so the folder tree
 * is the only store and each read scans it afresh. read() lists the root and hands the marked
 * folders to space(), which orders their semesters by start time. newSpace() and newSemester()
 * write the same files that space() reads back, and newSemester() copies subject folders through
 * skeleton(). Damaged or missing JSON gives defaults instead of an error. termNames() works from
 * dates alone and touches no disk.
 */
#include "app/library/spaces.h"

#include <QDir>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

#include "app/base/json_text.h"
#include "app/library/library_disk.h"
#include "app/library/library_names.h"
#include "app/library/note_library.h"

namespace plumwick {

using LibraryDisk::join;
using LibraryDisk::Kind;

namespace {

// The icon names space() accepts; a stored name outside this list is replaced by a default when
// read.
const QStringList iconKeys = {"backpack", "house", "briefcase", "books", "notebook", "globe"};

QString text(const nlohmann::ordered_json& v) {
  return QString::fromStdString(v.get<std::string>());
}

// A stored value of the expected type, else none: a wrongly typed member
// reads as missing rather than failing every space.
std::optional<QString> textMember(const nlohmann::ordered_json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return text(*it);
}

// An ISO-8601 date and time in microseconds since the epoch: local time
// unless it names a zone, any number of fraction digits.
std::optional<std::int64_t> parseStarted(const QString& s) {
  // Only the date is required. Time parts left out are captured as empty strings, which toInt()
  // turns into 0, so a bare date means midnight.
  static const QRegularExpression re(QStringLiteral(
      R"(^([+-]?[0-9]{4,6})-([0-9]{2})-([0-9]{2})(?:[T ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?)? ?(Z|z|[+-][0-9]{2}(?::?[0-9]{2})?)?$)"));
  const auto m = re.match(s.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  const int h = m.captured(4).toInt(), min = m.captured(5).toInt(), sec = m.captured(6).toInt();
  if (!date.isValid() || h > 23 || min > 59 || sec > 59) return std::nullopt;
  // Padded or cut to six digits: ".5" gives 500000 and ".1234567" gives 123456.
  const QString fraction = (m.captured(7) + "000000").left(6);
  const int micros = fraction.toInt();
  const QTime time(h, min, sec);
  QDateTime at;
  const QString zone = m.captured(8);
  if (zone.isEmpty()) {
    at = QDateTime(date, time);
  } else if (zone == u"Z" || zone == u"z") {
    at = QDateTime(date, time, QTimeZone::utc());
  } else {
    // "+05:30" becomes "+0530", so 5 hours and 30 minutes, or 19800 seconds; "-05" has only three
    // characters, so its minutes are 0 and the offset is -18000.
    const QString digits = QString(zone).remove(u':');
    const int sign = zone.startsWith(u'-') ? -1 : 1;
    const int hours = digits.mid(1, 2).toInt(), minutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
    at = QDateTime(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)));
  }
  if (!at.isValid()) return std::nullopt;
  // The time was built from whole seconds, so adding the micros here counts the fraction just
  // once.
  return at.toMSecsSinceEpoch() * 1000 + micros;
}

// Midnight on the 15th, the given number of months away. Counting from the 1st keeps addMonths()
// from shortening a day such as the 31st.
QDateTime fifteenth(const QDateTime& when, int monthsLater) {
  const QDate d = when.date();
  const QDate first = QDate(d.year(), d.month(), 1).addMonths(monthsLater);
  return QDateTime(QDate(first.year(), first.month(), 15), QTime(0, 0));
}

}  // namespace

Spaces::Spaces(QString root, FileOps& ops, std::function<std::int64_t()> clockMs)
    : rootDir(QDir::cleanPath(root)), ops(ops), clock(std::move(clockMs)) {}

std::int64_t Spaces::nowMs() const {
  return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

// The last part of a path, with either kind of slash. Without a slash lastIndexOf() gives -1, so
// the cut starts at 0 and the whole text is returned.
QString Spaces::name(const QString& folder) {
  QString p = folder;
  while (p.endsWith(u'/') || p.endsWith(u'\\')) p.chop(1);
  const qsizetype cut = std::max(p.lastIndexOf(u'/'), p.lastIndexOf(u'\\'));
  return p.mid(cut + 1);
}

// Callers can look up members without checking first: a file that is missing, unreadable,
// malformed or not an object comes back as an empty object.
nlohmann::ordered_json Spaces::json(const QString& file) const {
  try {
    if (!LibraryDisk::isFile(file)) return nlohmann::ordered_json::object();
    auto value = parseJson(ops.readWhole(file));
    if (value.is_object()) return value;
  } catch (...) {
  }
  return nlohmann::ordered_json::object();
}

void Spaces::write(const QString& file, const nlohmann::ordered_json& value) {
  SwapFile::writeWhole(file, QByteArray::fromStdString(value.dump(1, '\t')), ops);
}

std::vector<Space> Spaces::read() const {
  ops.makePath(rootDir);
  std::vector<std::pair<QString, QString>> found;  // (key, name)
  for (const auto& e : LibraryDisk::entries(rootDir)) {
    if (e.kind != Kind::folder || e.name.startsWith(u'.')) continue;
    try {
      // The presence of space.json alone makes a folder a space; its content may be damaged and
      // then yields defaults.
      if (LibraryDisk::exists(join(join(rootDir, e.name), "space.json"))) found.emplace_back(e.name.toLower(), e.name);
    } catch (const FileSystemError&) {
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // The root itself is the first space. It is read outside the try, so a failure there reaches the
  // caller, while a failing subfolder is just left out.
  std::vector<Space> out{space(rootDir, true)};
  for (const auto& [key, n] : found) {
    try {
      out.push_back(space(join(rootDir, n), false));
    } catch (const FileSystemError&) {
      // gone meanwhile, or unreadable: that space alone is left out
    }
  }
  return out;
}

Space Spaces::space(const QString& dir, bool top) const {
  const auto j = json(join(dir, "space.json"));
  std::vector<std::pair<std::int64_t, QString>> semesters;
  for (const auto& e : LibraryDisk::entries(dir)) {
    if (e.kind != Kind::folder || e.name.startsWith(u'.')) continue;
    const QString folder = join(dir, e.name);
    try {
      const QString file = join(folder, "semester.json");
      if (!LibraryDisk::exists(file)) continue;
      const auto s = json(file);
      std::optional<std::int64_t> started;
      if (const auto it = s.find("started"); it != s.end())
        started = parseStarted(it->is_string() ? text(*it) : QString::fromStdString(it->dump()));
      // Without a usable "started" the folder's own change time decides the order; both are in
      // microseconds, so they compare directly.
      if (!started) started = LibraryDisk::statusOf(folder).changedUs;
      semesters.emplace_back(*started, folder);
    } catch (const FileSystemError&) {
    }
  }
  std::stable_sort(semesters.begin(), semesters.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  Space out;
  out.dir = dir;
  out.name = textMember(j, "name").value_or(top ? QStringLiteral("School") : name(dir));
  const auto icon = textMember(j, "icon");
  out.icon = icon && iconKeys.contains(*icon) ? *icon : QString(top ? "backpack" : "notebook");
  const auto uses = j.find("semesters");
  out.usesSemesters = uses != j.end() && uses->is_boolean() ? uses->get<bool>() : top;
  // The space's own folder stands first in the list, ahead of the dated semesters, and its name
  // stays empty until "first" is stored. newSemester() relies on this position.
  out.semesters.push_back({dir, textMember(j, "first").value_or(QString())});
  for (const auto& [at, folder] : semesters) out.semesters.push_back({folder, name(folder)});
  return out;
}

Space Spaces::newSpace(const QString& spaceName, const QString& icon, bool usesSemesters) {
  ops.makePath(rootDir);
  const QString folder = join(rootDir, Library::uniqueName(rootDir, Library::cleanName(spaceName, "Space")));
  ops.makeFolder(folder);
  const QString title = Library::cleanTitle(spaceName);
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["name"] = (title.isEmpty() ? name(folder) : title).toStdString();
  j["icon"] = icon.toStdString();
  j["semesters"] = usesSemesters;
  // Written last: until space.json exists, read() passes over the folder.
  write(join(folder, "space.json"), j);
  return space(folder);
}

Semester Spaces::newSemester(const Space& space, const QString& semesterName, const std::optional<QString>& firstName,
                             const std::vector<QString>& takeOver) {
  // Created before the try, so the cleanup below can only remove a folder that this call made.
  const QString folder = join(space.dir, Library::uniqueName(space.dir, Library::cleanName(semesterName, "Semester")));
  ops.makeFolder(folder);
  // A half-made semester would stand as the space's newest, with only some
  // of its subjects: a failure takes the new folder away again, and the
  // space's own file changes last, so a failure leaves it as it was.
  try {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs());
    nlohmann::ordered_json s = nlohmann::ordered_json::object();
    // Carries no zone, so parseStarted() reads it back as local time.
    s["started"] = now.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")).toStdString();
    write(join(folder, "semester.json"), s);
    for (const QString& subject : takeOver) skeleton(subject, join(folder, name(subject)));

    const QString spaceFile = join(space.dir, "space.json");
    auto j = json(spaceFile);
    // The first semester gets a name only when both the caller's Space and the file read just now
    // have none, so a name stored since the caller's read is not overwritten.
    const bool unnamed = space.semesters.empty() || space.semesters.front().name.isEmpty();
    const auto stored = textMember(j, "first");
    if (unnamed && firstName && !(stored && !stored->isEmpty())) {
      j["first"] = firstName->toStdString();
      write(spaceFile, j);
    }
  } catch (...) {
    // A failing cleanup is swallowed so that the caller gets the first error.
    try {
      ops.removeTree(folder);
    } catch (...) {
    }
    throw;
  }
  return {folder, name(folder)};
}

// Copies the subfolder tree and each folder.json, but no notes, shelves, dot folders or other
// files.
void Spaces::skeleton(const QString& source, const QString& target) {
  ops.makePath(target);
  const QString colour = join(source, "folder.json");
  if (LibraryDisk::isFile(colour)) ops.writeDurably(join(target, "folder.json"), ops.readWhole(colour));
  for (const auto& e : LibraryDisk::entries(source)) {
    if (e.kind != Kind::folder || e.name.startsWith(u'.')) continue;
    const QString sub = join(source, e.name);
    if (NoteLibrary::isNote(sub) || NoteLibrary::isShelf(sub)) continue;
    skeleton(sub, join(target, e.name));
  }
}

// August to December belong to that year's autumn, January to the autumn begun the year before,
// February to July to spring: January 2026 gives "Autumn semester 2025".
QString Spaces::termName(const QDateTime& when) {
  const QDate d = when.toLocalTime().date();
  if (d.month() >= 8) return "Autumn semester " + QString::number(d.year());
  if (d.month() == 1) return "Autumn semester " + QString::number(d.year() - 1);
  return "Spring semester " + QString::number(d.year());
}

// Suggests a name for the new semester and one for the term before it. Looking 60 days ahead, 10
// July 2025 becomes 8 September, giving "Autumn semester 2025" and "Spring semester 2025". If that
// autumn is already in `names`, the date steps to 15 March 2026 and the pair is "Spring semester
// 2026" and "Autumn semester 2025". Six months always switch between autumn and spring, so no term
// is skipped; the second name is not checked against `names`.
std::pair<QString, QString> Spaces::termNames(const QDateTime& when, const QStringList& names) {
  QDateTime at = when.toLocalTime().addSecs(5184000);
  while (names.contains(termName(at))) at = fifteenth(at, 6);
  return {termName(at), termName(fifteenth(at, -6))};
}

}  // namespace plumwick
