/*
 * Settles where the library root lies and reads folders, folder notes and PDF notes from the disk
 * for cards, listings and walks. A directory entry is first sorted by its kind and marker files; a
 * note then goes through one helper that builds its facts, or drops it when the file system fails.
 * Folder notes get theirs from the manifest, the file times and the first line of text, PDF notes
 * from the card lookup. That lookup is the shared state: it is copied under a mutex, and a scan or
 * search keeps its copy to the end. Paths relative to the root are checked part by part before
 * use.
 */
#include "app/library/note_library.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringDecoder>
#include <algorithm>

#include "app/base/json_text.h"
#include "app/library/library_disk.h"
#include "app/library/library_names.h"
#include "app/model/manifest.h"
#include "app/model/note_paths.h"

namespace plumwick {

using LibraryDisk::join;
using LibraryDisk::Kind;

namespace {

// Counted in UTF-16 units and without the ellipsis, so a shortened line has at most 91.
constexpr int snippetLimit = 90;

// The trash is a dot folder in the root, so this test is what keeps trashed notes out of listings
// and walks.
bool hidden(const QString& name) {
  return name.startsWith(u'.');
}

// A file named just ".pdf" is hidden and so no note; "Sets.PDF" is one.
bool pdfName(const QString& name) {
  return !hidden(name) && name.endsWith(u".pdf", Qt::CaseInsensitive);
}

// Takes off one ending only: "a.pdf.pdf" becomes "a.pdf".
QString withoutPdf(const QString& name) {
  return name.endsWith(u".pdf", Qt::CaseInsensitive) ? name.chopped(4) : name;
}

bool has(const QString& folder, const char* name) {
  return LibraryDisk::exists(join(folder, QString::fromLatin1(name)));
}

// The division drops what is below a millisecond, so sorting uses the microseconds and not this
// value.
QDateTime localTime(std::int64_t us) {
  return QDateTime::fromMSecsSinceEpoch(us / 1000);
}

// Page text must be UTF-8; anything else reads as no text.
std::optional<QString> utf8Text(const QByteArray& bytes) {
  // Stateless, because the bytes are the whole text: a sequence cut off at the end is then an
  // error and not kept for a next call.
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decode(bytes);
  if (decode.hasError()) return std::nullopt;
  return text;
}

// A path from the manifest as the note's loader resolves it: none when it
// leaves the note, also through a folder inside it that is a link.
std::optional<QString> insideNote(const QString& folder, const QString& relative) {
  try {
    return resolveNotePath(folder, relative);
  } catch (const NoteFormatError&) {
    return std::nullopt;
  }
}

// A cover is drawn from inside the note only, and never from a PDF that is
// itself a link. A cover that is missing still names its file.
std::optional<QString> coverInsideNote(const QString& folder, const QString& relative) {
  const auto path = insideNote(folder, relative);
  try {
    if (path && LibraryDisk::kindOf(*path) == Kind::other) return std::nullopt;
  } catch (const FileSystemError&) {
    // A path whose kind cannot be told is refused like a link.
    return std::nullopt;
  }
  return path;
}

QString firstUnits(const QString& s, qsizetype n) {
  // Cutting between the two halves of a surrogate pair would leave a broken character. With n = 90
  // and a pair at units 89 and 90, the result has 89 units.
  if (n > 0 && n < s.size() && s[n - 1].isHighSurrogate() && s[n].isLowSurrogate()) --n;
  return s.left(n);
}

}  // namespace

QString libraryFolderIn(const QString& documents, FileOps& ops) {
  const QString root = join(documents, "Plumwick");
  const QString old = join(documents, "trelvane");
  // Must come before makePath: once the new folder exists, the old one is no longer taken over.
  // When both are there, the old one stays as it is.
  if (!LibraryDisk::exists(root) && LibraryDisk::isFolder(old)) ops.renameNoReplace(old, root);
  ops.makePath(root);
  return root;
}

QString libraryFolder(const std::optional<QString>& folder, FileOps& ops) {
  if (folder) {
    ops.makePath(*folder);
    return *folder;
  }
  const QString home = qEnvironmentVariable("PLUMWICK_HOME");
  // A variable that is set but empty counts as not set.
  if (!home.isEmpty()) {
    const QString notes = join(home, "notes");
    ops.makePath(notes);
    return notes;
  }
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Qt gives an empty string when it cannot determine the location.
  if (documents.isEmpty()) documents = join(QDir::homePath(), "Documents");
  return libraryFolderIn(documents, ops);
}

QString samePath(const QString& path) {
  QString key = path;
  key.replace(u'\\', u'/');
  return key;
}

// The root is stored in clean form, without a trailing slash or ".." parts, because rel() cuts it
// off by its length alone.
NoteLibrary::NoteLibrary(QString root, FileOps& ops, std::function<std::int64_t()> clockMs)
    : rootDir(QDir::cleanPath(root)), ops(ops), clock(std::move(clockMs)) {}

void NoteLibrary::setCardLookup(CardLookup lookup) {
  std::lock_guard lock(lookupMutex);
  cardLookup = std::move(lookup);
}

// Hands out a copy, so the mutex is not held while a lookup runs.
CardLookup NoteLibrary::lookup() const {
  std::lock_guard lock(lookupMutex);
  return cardLookup;
}

std::int64_t NoteLibrary::nowMs() const {
  return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

// One of the two marker files is enough. Where both tests are made, this one goes before isNote,
// so a folder with markers of both kinds is a shelf there.
bool NoteLibrary::isShelf(const QString& folder) {
  return has(folder, "space.json") || has(folder, "semester.json");
}

// A bare note.md is enough, so a note without a manifest is still found.
bool NoteLibrary::isNote(const QString& folder) {
  return has(folder, Manifest::fileName) || has(folder, "note.md");
}

// The name is tested first, which spares the disk access for names that cannot match.
bool NoteLibrary::isPdfNote(const QString& path) {
  return pdfName(name(path)) && LibraryDisk::isFile(path);
}

bool NoteLibrary::isAnyNote(const QString& path) {
  return isPdfNote(path) || (LibraryDisk::isFolder(path) && isNote(path));
}

// Accepts both separators and ignores trailing ones: "/a/b/" gives "b", and a path of separators
// only gives an empty name.
QString NoteLibrary::name(const QString& path) {
  qsizetype end = path.size();
  while (end > 0 && (path[end - 1] == u'/' || path[end - 1] == u'\\')) --end;
  qsizetype start = end;
  while (start > 0 && path[start - 1] != u'/' && path[start - 1] != u'\\') --start;
  return path.mid(start, end - start);
}

// Asks the disk, because a folder called "x.pdf" keeps its full name while a file loses the
// ending.
QString NoteLibrary::noteName(const QString& note) {
  const QString n = name(note);
  return LibraryDisk::isFolder(note) ? n : withoutPdf(n);
}

// Does not check that the entity lies under the root. With the root "/lib", "/lib/Maths/Sets"
// gives "Maths/Sets", and the root itself gives an empty string.
QString NoteLibrary::rel(const QString& entity) const {
  QString r = entity.mid(rootDir.size());
  while (r.startsWith(u'/') || r.startsWith(u'\\')) r.remove(0, 1);
  r.replace(u'\\', u'/');
  return r;
}

// Does nothing unless the root itself carries a note's marker files. Once they have moved, the
// root is no note any more, so a further call returns here.
void NoteLibrary::migrate() {
  if (!LibraryDisk::isFolder(rootDir) || !isNote(rootDir)) return;
  const QString target = join(rootDir, Library::uniqueName(rootDir, "My first note"));
  ops.makeFolder(target);
  std::vector<QString> moved;
  try {
    // Only entries with these names move; everything else in the root stays.
    for (const char* part : {"note.md", "note.ink.json", Manifest::fileName, "pages", "source"}) {
      const QString from = join(rootDir, QString::fromLatin1(part));
      if (!LibraryDisk::exists(from)) continue;
      ops.renameNoReplace(from, join(target, QString::fromLatin1(part)));
      // Noted after the rename succeeded, so the way back touches only parts that really moved.
      moved.push_back(QString::fromLatin1(part));
    }
  } catch (...) {
    // A note split between the root and its new folder would be two broken
    // notes: put back what moved, so the next start tries again.
    for (const QString& part : moved) {
      // Each part is tried on its own, so one that cannot go back does not hold up the others.
      try {
        ops.renameNoReplace(join(target, part), join(rootDir, part));
      } catch (...) {
      }
    }
    // removeTree would delete a part that could not be moved back, so the folder goes only when it
    // is empty.
    try {
      if (LibraryDisk::entries(target).empty()) ops.removeTree(target);
    } catch (...) {
    }
    throw;
  }
}

// Catches file system errors only; other exceptions still reach the caller.
std::optional<NoteInfo> NoteLibrary::noteFacts(const QString& path, bool pdf, const CardLookup& cards) const {
  // One note that cannot be read (gone meanwhile, unreadable, damaged) drops
  // out of the listing; it must not take the rest of the folder with it.
  try {
    return pdf ? pdfInfo(path, cards) : info(path);
  } catch (const FileSystemError&) {
    return std::nullopt;
  }
}

Listing NoteLibrary::scan(const QString& folder) const {
  ops.makePath(folder);
  const CardLookup cards = lookup();
  Listing out;
  for (const auto& e : LibraryDisk::entries(folder)) {
    if (hidden(e.name)) continue;
    const QString path = join(folder, e.name);
    if (e.kind == Kind::file) {
      if (!pdfName(e.name)) continue;
      if (auto facts = noteFacts(path, true, cards)) out.notes.push_back(std::move(*facts));
      continue;
    }
    // Links and other special entries are neither listed nor followed.
    if (e.kind != Kind::folder) continue;
    // Covers the marker checks and the count too: a folder that fails in either is left out, and
    // the listing goes on.
    try {
      if (isShelf(path)) continue;
      if (isNote(path)) {
        if (auto facts = noteFacts(path, false, cards)) out.notes.push_back(std::move(*facts));
        continue;
      }
      const auto [notes, topics] = count(path);
      out.folders.push_back({path, e.name, folderColor(path), notes, topics});
    } catch (const FileSystemError&) {
    }
  }
  std::stable_sort(out.folders.begin(), out.folders.end(),
                   [](const FolderInfo& a, const FolderInfo& b) { return a.name.toLower() < b.name.toLower(); });
  // Compares the exact microseconds; notes with equal times keep the order in which the disk gave
  // them.
  std::stable_sort(out.notes.begin(), out.notes.end(),
                   [](const NoteInfo& a, const NoteInfo& b) { return a.modifiedUs > b.modifiedUs; });
  return out;
}

// Looks at direct children only: a folder with two notes and a topic holding five more gives {2,
// 1}. An unreadable folder throws, which scan() catches.
std::pair<int, int> NoteLibrary::count(const QString& folder) const {
  int notes = 0, topics = 0;
  for (const auto& e : LibraryDisk::entries(folder)) {
    if (hidden(e.name)) continue;
    const QString path = join(folder, e.name);
    if (e.kind == Kind::file) {
      if (pdfName(e.name)) ++notes;
    } else if (e.kind == Kind::folder && !isShelf(path)) {
      if (isNote(path))
        ++notes;
      else
        ++topics;
    }
  }
  return {notes, topics};
}

// The colour is optional, so a missing, damaged or unreadable folder.json gives none instead of
// failing the listing.
std::optional<std::uint32_t> NoteLibrary::folderColor(const QString& folder) const {
  try {
    const QString file = join(folder, "folder.json");
    if (!LibraryDisk::isFile(file)) return std::nullopt;
    const auto json = parseJson(ops.readWhole(file));
    if (!json.is_object()) return std::nullopt;
    const auto it = json.find("color");
    if (it == json.end() || !it->is_number_integer()) return std::nullopt;
    const auto v = it->get<std::int64_t>();
    // Written as an unsigned ARGB value; a signed 32-bit one means the same.
    if (v < -0x80000000LL || v > 0xFFFFFFFFLL) return std::nullopt;
    // The conversion wraps modulo 2^32: -16777216 and 4278190080 both become 0xFF000000.
    return std::uint32_t(v);
  } catch (...) {
    return std::nullopt;
  }
}

// Starts from defaults (note.md as text, one page, no cover, the folder name as title), lets the
// manifest replace them, then takes the date from the files and the snippet from the chosen text.
NoteInfo NoteLibrary::info(const QString& folder) const {
  std::optional<QString> textFile;
  if (has(folder, "note.md")) textFile = join(folder, "note.md");
  std::optional<QString> title;
  int pages = 1;
  std::optional<QString> coverPdf;
  int coverPage = 0;

  const QString manifestFile = join(folder, Manifest::fileName);
  if (LibraryDisk::isFile(manifestFile)) {
    // Each value falls back on its own: what was read before a bad value
    // stays, the bad one and everything after it keep their defaults.
    [&] {
      // A return in this block ends only the reading of the manifest. Date and snippet still
      // follow, so a note with a damaged manifest keeps its card.
      nlohmann::ordered_json json;
      try {
        json = parseJson(ops.readWhole(manifestFile));
      } catch (const JsonError&) {
        return;
      }
      if (!json.is_object()) return;
      if (const auto t = json.find("title"); t != json.end() && t->is_string()) {
        const QString text = QString::fromStdString(t->get<std::string>());
        if (!text.trimmed().isEmpty()) title = text;
      }
      const auto list = json.find("pages");
      if (list == json.end()) return;
      if (!list->is_array()) return;
      // An empty list counts as one page, the same as no list at all.
      pages = list->empty() ? 1 : int(list->size());
      if (list->empty()) return;
      const auto& first = list->front();
      if (!first.is_object()) return;
      const auto kind = first.find("kind");
      const auto src = first.find("src");
      if (kind != first.end() && *kind == "pdf" && src != first.end() && src->is_string()) {
        const auto source = coverInsideNote(folder, QString::fromStdString(src->get<std::string>()));
        if (!source) return;
        int index = 0;
        if (const auto i = first.find("index"); i != first.end()) {
          if (!i->is_number()) return;
          const double d = i->get<double>();
          // The range is tested before the conversion, since a double that does not fit an int has
          // no defined result. 2.7 gives 2, and -1 gives 0.
          index = d >= 0 && d < 1e9 ? int(d) : 0;
        }
        // Set only after the index was read, so an index that is not a number leaves the note
        // without a cover.
        coverPdf = source;
        coverPage = index;
      }
      // The first page with an "md" string decides the text file, and the search ends there. If
      // its path leaves the note, note.md stays.
      for (const auto& entry : *list) {
        if (!entry.is_object()) return;
        const auto md = entry.find("md");
        if (md == entry.end() || !md->is_string()) continue;
        if (const auto file = insideNote(folder, QString::fromStdString(md->get<std::string>()))) textFile = file;
        return;
      }
    }();
  }

  // Stays at -1 until a file is found; missing ones are passed over by consider().
  std::int64_t modified = -1;
  auto consider = [&](const QString& path) {
    const auto st = LibraryDisk::statusOf(path);
    if (st.kind == Kind::file) modified = std::max(modified, st.modifiedUs);
  };
  consider(manifestFile);
  consider(join(folder, "note.md"));
  consider(join(folder, "note.ink.json"));
  const QString pagesDir = join(folder, "pages");
  if (LibraryDisk::isFolder(pagesDir))
    for (const auto& e : LibraryDisk::entries(pagesDir))
      if (e.kind == Kind::file) consider(join(pagesDir, e.name));
  // Without a single content file the folder's own time serves. A folder that is gone throws, and
  // noteFacts() drops the note.
  if (modified < 0) {
    const auto st = LibraryDisk::statusOf(folder);
    if (st.kind != Kind::folder) throw FileSystemError("The note is gone", folder, ENOENT);
    modified = st.modifiedUs;
  }

  QString snippet;
  if (textFile) {
    if (LibraryDisk::isFile(*textFile)) {
      try {
        snippet = firstLine(utf8Text(ops.readWhole(*textFile)).value_or(QString()));
      } catch (const FileSystemError&) {
        if (!LibraryDisk::isFolder(folder)) throw;
        // An unreadable text file leaves the card without text, not the
        // folder without the note.
      }
    }
  }

  NoteInfo out;
  out.entity = folder;
  out.title = title.value_or(name(folder));
  out.modifiedUs = modified;
  out.modified = localTime(modified);
  out.pages = pages;
  out.snippet = snippet;
  out.coverPdf = coverPdf;
  out.coverPage = coverPage;
  return out;
}

NoteInfo NoteLibrary::pdfInfo(const QString& file, const CardLookup& cards) const {
  const auto st = LibraryDisk::statusOf(file);
  if (st.kind != Kind::file) throw FileSystemError("The note is gone", file, ENOENT);
  std::optional<CardFacts> facts;
  // The size and time go along so that the lookup can tell whether its facts fit the file as it is
  // now.
  if (cards) facts = cards(file, {st.size, st.modifiedUs});
  NoteInfo out;
  out.entity = file;
  out.title = withoutPdf(name(file));
  out.modifiedUs = st.modifiedUs;
  out.modified = localTime(st.modifiedUs);
  // Without a snippet the PDF is its own cover, from page 0. With no facts at all, the page count
  // stays 0.
  if (!facts || !facts->snippet) {
    out.pages = facts ? facts->pages : 0;
    out.coverPdf = file;
  } else {
    out.pages = facts->pages;
    out.snippet = *facts->snippet;
  }
  return out;
}

// Returns the first line that still has text once its marks are gone: "## **Limits** and _sums_"
// gives "Limits and sums".
QString NoteLibrary::firstLine(const QString& text) {
  static const QString bullets = QStringLiteral("#>*+-\u2022");
  for (const QString& raw : text.split(u'\n')) {
    qsizetype i = 0;
    while (i < raw.size() && (raw[i].isSpace() || bullets.contains(raw[i]))) ++i;
    // Skips a task box after the bullet: "- [x] Buy paper" gives "Buy paper".
    if (i + 2 < raw.size() && raw[i] == u'[' && (raw[i + 1] == u' ' || raw[i + 1] == u'x' || raw[i + 1] == u'X') &&
        raw[i + 2] == u']') {
      i += 3;
      while (i < raw.size() && raw[i].isSpace()) ++i;
    }
    QString line = raw.mid(i);
    // Only the doubled signs go, so "a = b" keeps its equals sign.
    line.remove(QStringLiteral("=="));
    line.remove(QStringLiteral("~~"));
    line.remove(u'*');
    line.remove(u'_');
    line.remove(u'`');
    line = line.trimmed();
    // Also passes over a rule such as "---", which consists of bullet characters only.
    if (line.isEmpty() || line.startsWith(QStringLiteral("<!--"))) continue;
    if (line.size() > snippetLimit) return firstUnits(line, snippetLimit) + QChar(0x2026);
    return line;
  }
  return {};
}

// No snippet means a card with a PDF cover; an empty one means a text card without text. pdfInfo()
// relies on this difference.
CardFacts NoteLibrary::cardFactsOf(const QString& folderNote) const {
  const NoteInfo i = info(folderNote);
  CardFacts facts{i.pages, std::nullopt};
  if (!i.coverPdf) facts.snippet = i.snippet;
  return facts;
}

// Whatever goes wrong with the manifest, the folder name stands in.
QString NoteLibrary::titleOf(const QString& folderNote) const {
  try {
    if (auto title = Manifest::readNow(folderNote).title) return *title;
  } catch (...) {
  }
  return name(folderNote);
}

std::optional<LatestNote> NoteLibrary::latest() const {
  const CardLookup cards = lookup();
  std::optional<LatestNote> best;
  auto offer = [&](std::optional<NoteInfo> facts, const QStringList& folders) {
    // Strictly newer, so of two notes with the same time the one visited first stays.
    if (facts && (!best || facts->modifiedUs > best->note.modifiedUs)) best = LatestNote{std::move(*facts), folders};
  };
  std::function<void(const QString&, const QStringList&)> walk = [&](const QString& folder, const QStringList& names) {
    std::vector<LibraryDisk::Entry> list;
    try {
      list = LibraryDisk::entries(folder);
    } catch (const FileSystemError&) {
      return;  // one unreadable folder hides only itself
    }
    for (const auto& e : list) {
      if (hidden(e.name)) continue;
      const QString path = join(folder, e.name);
      if (e.kind == Kind::file) {
        if (pdfName(e.name)) offer(noteFacts(path, true, cards), names);
        continue;
      }
      if (e.kind != Kind::folder) continue;
      bool shelf = false, note = false;
      try {
        // A shelf is walked into here, whereas scan() leaves it out.
        shelf = isShelf(path);
        note = !shelf && isNote(path);
      } catch (const FileSystemError&) {
        continue;
      }
      if (note)
        offer(noteFacts(path, false, cards), names);
      else
        walk(path, names + QStringList{e.name});
    }
  };
  if (LibraryDisk::isFolder(rootDir)) walk(rootDir, {});
  return best;
}

// Refuses empty, "." and ".." parts, so "/a", "a//b" and "a/../b" all give none. The last part may
// be missing on disk, so callers test what is there.
std::optional<QString> NoteLibrary::insideRoot(const QString& relative) const {
  if (relative.isEmpty() || relative.contains(u'\\') || relative.contains(QChar(0))) return std::nullopt;
  const QStringList parts = relative.split(u'/');
  QString path = rootDir;
  try {
    for (qsizetype i = 0; i < parts.size(); ++i) {
      const QString& part = parts[i];
      if (part.isEmpty() || part == u"." || part == u"..") return std::nullopt;
      path = join(path, part);
      // Checked at each step, because a link in the middle of the path would go unnoticed if only
      // the end were looked at.
      const Kind kind = LibraryDisk::kindOf(path);
      // A symbolic link on the way could lead anywhere on the disk.
      if (kind == Kind::other) return std::nullopt;
      if (i + 1 < parts.size() && kind != Kind::folder) return std::nullopt;
    }
  } catch (const FileSystemError&) {
    return std::nullopt;
  }
  return path;
}

// insideRoot() also accepts a missing entry or a plain folder, so the kind of note is tested here.
std::optional<QString> NoteLibrary::noteAt(const QString& relative) const {
  const auto path = insideRoot(relative);
  if (!path) return std::nullopt;
  try {
    if (isPdfNote(*path)) return path;
    if (LibraryDisk::isFolder(*path) && isNote(*path)) return path;
  } catch (const FileSystemError&) {
  }
  return std::nullopt;
}

// Lists a folder directly before its own subfolders, with depth 0 for the children of the starting
// folder.
std::vector<FolderAtDepth> NoteLibrary::allFolders(const QString& folder) const {
  std::vector<FolderAtDepth> out;
  std::function<void(const QString&, int)> walk = [&](const QString& dir, int depth) {
    std::vector<std::pair<QString, QString>> plain;  // (key, name)
    try {
      for (const auto& e : LibraryDisk::entries(dir)) {
        if (e.kind != Kind::folder || hidden(e.name)) continue;
        const QString path = join(dir, e.name);
        // Nothing below a shelf or a note is listed either, since the walk goes on only from the
        // folders collected here.
        if (isShelf(path) || isNote(path)) continue;
        plain.emplace_back(e.name.toLower(), e.name);
      }
    } catch (const FileSystemError&) {
      return;
    }
    std::stable_sort(plain.begin(), plain.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, n] : plain) {
      const QString path = join(dir, n);
      out.push_back({path, depth});
      walk(path, depth + 1);
    }
  };
  walk(folder, 0);
  return out;
}

// Gives folder notes only, in the disk's order, and leaves out PDF notes. The names to skip count
// just at the top level; the same name deeper down is walked.
std::vector<QString> NoteLibrary::folderNotes(const std::set<QString>& skipAtRoot) const {
  std::vector<QString> out;
  std::function<void(const QString&, bool)> walk = [&](const QString& dir, bool top) {
    std::vector<LibraryDisk::Entry> list;
    try {
      list = LibraryDisk::entries(dir);
    } catch (const FileSystemError&) {
      return;
    }
    for (const auto& e : list) {
      if (e.kind != Kind::folder || hidden(e.name)) continue;
      if (top && skipAtRoot.count(e.name)) continue;
      const QString path = join(dir, e.name);
      try {
        if (isNote(path)) {
          // A note's own subfolders, such as its pages, are not searched.
          out.push_back(path);
          continue;
        }
      } catch (const FileSystemError&) {
        continue;
      }
      walk(path, false);
    }
  };
  if (LibraryDisk::isFolder(rootDir)) walk(rootDir, true);
  return out;
}

}  // namespace plumwick
