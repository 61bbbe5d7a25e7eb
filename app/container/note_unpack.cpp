#include "app/container/note_unpack.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>

#include "app/base/pool_run.h"
#include "app/base/swap_file.h"
#include "app/base/trace.h"
#include "app/container/engine_wait.h"
#include "app/container/folder_writer.h"
#include "app/container/pool_each.h"
#include "app/container/zip_reader.h"
#include "app/model/doc.h"
#include "app/model/ink_fast_read.h"
#include "app/model/manifest.h"
#include "app/model/note_paths.h"
#include "app/model/strict_json.h"
#include "app/pdf/pdf_batches.h"
#include "app/pdf/raw_annots.h"

namespace plumwick {
namespace {

using Json = nlohmann::ordered_json;

const QString zipName = QStringLiteral("plumwick.zip");
const QString bookkeepingName = QStringLiteral("pdf.json");
const QString wordsName = QStringLiteral("note.md");
const QString sourceName = QStringLiteral("source/note.pdf");

// The result of an engine job, waited for on this (pool) thread.
template <class T>
T settle(QFuture<T> future) {
  return plumwick::settle(std::move(future), "The PDF engine stopped before the note was unpacked");
}

[[noreturn]] void damaged(const std::string& what) {
  throw NoteFormatError("The packed note's page records are damaged: " + what);
}

// A member name of "boxes" or "before": a page number in decimal.
int pageNumber(const std::string& name) {
  bool ok = false;
  const int page = QString::fromStdString(name).toInt(&ok, 10);
  if (!ok || page < 0 || name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
    damaged("\"" + name + "\" is no page number");
  return page;
}

PdfBox boxOf(const Json& value, const std::string& page) {
  if (!value.is_array() || value.size() != 4) damaged("the box of page " + page + " is not four numbers");
  double n[4];
  for (int i = 0; i < 4; ++i) {
    if (!value[std::size_t(i)].is_number()) damaged("the box of page " + page + " is not four numbers");
    n[i] = value[std::size_t(i)].get<double>();
  }
  return {n[0], n[1], n[2], n[3]};
}

// An object member of pdf.json; absent or null counts as empty.
const Json* member(const Json& top, const char* key, bool wantArray) {
  const auto it = top.find(key);
  if (it == top.end() || it->is_null()) return nullptr;
  if (wantArray ? !it->is_array() : !it->is_object())
    damaged(std::string("\"") + key + "\" must be " + (wantArray ? "a list" : "an object"));
  return &*it;
}

struct Bookkeeping {
  std::map<int, PageBoxes> boxes;
  std::map<int, int> before;
  std::vector<std::pair<std::optional<QString>, QString>> attachments;  // (folder, file)
};

Bookkeeping readBookkeeping(const Json& top) {
  Bookkeeping out;
  if (const Json* boxes = member(top, "boxes", false)) {
    for (const auto& [name, value] : boxes->items()) {
      if (!value.is_object()) damaged("the boxes of page " + name + " are not an object");
      const auto media = value.find("media");
      if (media == value.end()) damaged("page " + name + " has no media box");
      PageBoxes b{boxOf(*media, name), std::nullopt};
      if (const auto crop = value.find("crop"); crop != value.end() && crop->is_array()) b.crop = boxOf(*crop, name);
      out.boxes[pageNumber(name)] = b;
    }
  }
  if (const Json* before = member(top, "before", false)) {
    for (const auto& [name, value] : before->items())
      out.before[pageNumber(name)] = strict::integer(*before, name.c_str());
  }
  if (const Json* attachments = member(top, "attachments", true)) {
    for (const Json& a : *attachments) {
      if (!a.is_object()) damaged("an attachment is not an object");
      const auto file = a.find("file");
      if (file == a.end() || !file->is_string()) damaged("an attachment has no file name");
      std::optional<QString> folder;
      if (const auto f = a.find("folder"); f != a.end() && f->is_string()) folder = strict::text(*f);
      out.attachments.emplace_back(folder, strict::text(*file));
    }
  }
  return out;
}

// The file of an open document, read in pieces on any thread, so that the
// authors of its annotations can be read from their bytes.
class RawSource {
 public:
  RawSource() = default;
  // A file that cannot be opened reads as nothing; the engine decides then.
  static RawSource ofFile(const QString& path) {
    RawSource out;
    out.fd = std::make_shared<Fd>(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    return out;
  }
  static RawSource ofBytes(QByteArray bytes) {
    RawSource out;
    out.bytes = std::move(bytes);
    return out;
  }
  bool usable() const { return (fd && fd->fd >= 0) || !bytes.isEmpty(); }
  // The bytes from `start` to `end`, fewer at the end of the file.
  QByteArray read(qint64 start, qint64 end) const {
    if (start < 0 || end <= start) return {};
    if (!fd) return bytes.mid(start, end - start);
    QByteArray out(end - start, Qt::Uninitialized);
    qint64 got = 0;
    while (got < out.size()) {
      const ssize_t n = ::pread(fd->fd, out.data() + got, std::size_t(out.size() - got), off_t(start + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
    out.truncate(got);
    return out;
  }

 private:
  struct Fd {
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
      if (fd >= 0) ::close(fd);
    }
    int fd = -1;
  };
  std::shared_ptr<Fd> fd;
  QByteArray bytes;
};

// Runs job(i) for i below count, in chunks, on the pool and here.
void inChunks(std::size_t count, std::size_t chunk, const std::function<void(std::size_t)>& job) {
  poolEach((count + chunk - 1) / chunk, [&](std::size_t c) {
    for (std::size_t i = c * chunk; i < std::min(count, (c + 1) * chunk); ++i) job(i);
  });
}

// One file of the zip to write.
struct Entry {
  int index = 0;
  // Inflated once and held, or (for a large file) inflated again to be written.
  std::optional<QByteArray> content;
};

// What the checks of a packed note give, all made before anything is
// written: the entries to write (by name, the last of each name wins) and
// the page bookkeeping.
struct Checked {
  std::map<QString, Entry> entries;
  Json bookkeeping;
};

// The regular entries that count (the last of each name), checked by name
// and declared size: nothing is inflated before the total is known.
std::optional<std::map<QString, Entry>> listed(const ZipReader& zip) {
  std::map<QString, Entry> out;
  std::uint64_t total = 0;
  const auto& entries = zip.entries();
  for (int i = 0; i < int(entries.size()); ++i) {
    const ZipReader::Entry& e = entries[std::size_t(i)];
    if (!e.regularFile) continue;
    if (!isSafeNotePath(e.name)) return std::nullopt;
    if (e.size > packedNoteLimit - total) return std::nullopt;  // total + size would pass the limit
    total += e.size;
    out[e.name] = {i, std::nullopt};
  }
  return out;
}

bool isJson(const QString& name) {
  return name.endsWith(u".ink.json") || name == bookkeepingName || name == QLatin1String(Manifest::fileName);
}

// Files up to this size are held once inflated, up to the budget in all;
// larger ones are only checked here and inflated again as they are written,
// so that a note of large pictures never sits in memory whole.
constexpr std::uint64_t heldFile = 8 << 20;
constexpr std::uint64_t heldBudget = 96 << 20;

// An ink file as a packed note must hold it: strict UTF-8 JSON holding an
// object whose pictures, if any, name safe paths. The quick reader takes the
// usual file; anything else goes to the strict reader.
bool inkFileIsSound(const QString& name, const QByteArray& bytes) {
  if (fastInkDoc(bytes)) return true;
  try {
    const Json ink = strict::parse(bytes, name);
    strict::object(ink, "ink file");
    if (const Json* pictures = strict::optionalArray(ink, "pictures"))
      for (const Json& p : *pictures) Picture::fromJson(p);
  } catch (const NoteFormatError&) {
    return false;
  }
  return true;
}

// Every entry inflated, several at a time with a reader on each thread, and
// each ink file checked as soon as it is; false when one does not read as it
// declares or an ink file is not sound. The JSON files are held.
bool inflate(const QByteArray& zipBytes, const ZipReader& directory, std::map<QString, Entry>& entries) {
  struct Work {
    const QString* name;
    Entry* entry;
    bool held;
    bool ink;
  };
  std::vector<Work> work;
  std::uint64_t held = 0;
  for (auto& [name, entry] : entries) {
    const std::uint64_t size = directory.entries()[std::size_t(entry.index)].size;
    const bool hold = isJson(name) || (size <= heldFile && held + size <= heldBudget);
    if (hold && !isJson(name)) held += size;
    work.push_back({&name, &entry, hold, name.endsWith(u".ink.json")});
  }
  std::atomic<bool> failed{false};
  const std::size_t readers =
      std::min<std::size_t>(work.size(), std::size_t(std::max(1, QThreadPool::globalInstance()->maxThreadCount())));
  poolEach(readers, [&](std::size_t r) {
    try {
      const ZipReader zip(zipBytes);
      for (std::size_t i = r; i < work.size() && !failed; i += readers) {
        Entry& e = *work[i].entry;
        if (work[i].held) {
          e.content = zip.read(e.index);
          if (work[i].ink && !inkFileIsSound(*work[i].name, *e.content)) failed = true;
        } else {
          zip.stream(e.index, [](const char*, std::size_t) {});
        }
      }
    } catch (const ZipError&) {
      failed = true;
    }
  });
  return !failed;
}

std::optional<Checked> check(const QByteArray& zipBytes) {
  Checked out;
  try {
    const ZipReader directory(zipBytes);
    std::optional<std::map<QString, Entry>> entries = listed(directory);
    if (!entries || !entries->count(QString::fromUtf8(Manifest::fileName)) || !entries->count(bookkeepingName) ||
        !inflate(zipBytes, directory, *entries))
      return std::nullopt;
    out.entries = std::move(*entries);
  } catch (const ZipError&) {
    return std::nullopt;
  }
  try {
    const QString manifestName = QString::fromUtf8(Manifest::fileName);
    const Json manifest = strict::parse(*out.entries.at(manifestName).content, manifestName);
    strict::object(manifest, "manifest");
    if (const auto title = manifest.find("title"); title != manifest.end() && !title->is_string()) return std::nullopt;
    // The strict reader of the note folder: page ids must be plain names and
    // every text, ink and source path, side pages included, a safe one.
    Manifest::fromJson(manifest);
    out.bookkeeping = strict::parse(*out.entries.at(bookkeepingName).content, bookkeepingName);
    if (!out.bookkeeping.is_object()) return std::nullopt;
  } catch (const NoteFormatError&) {
    return std::nullopt;
  }
  return out;
}

const QByteArray* embedded(const NamedFiles& files, const QString& name) {
  for (const auto& [n, bytes] : files)
    if (n == name) return &bytes;
  return nullptr;
}

// The note's own annotations and the others' told apart from the file's
// bytes where they lie plainly there, several at a time. `surveyed` lists
// every page's annotations (from position 0); those below the page's
// `before` count are not looked at.
struct ToldApart {
  std::map<int, std::map<int, bool>> known;
  std::vector<int> inkLists;  // the objects that the note's annotations name as their ink lists
};

ToldApart toldApart(QFuture<std::vector<RawAnnotPlace>> surveyed, const RawSource& source,
                    const std::map<int, int>& before) {
  ToldApart out;
  std::vector<RawAnnotPlace> all;
  try {
    all = settle(std::move(surveyed));
  } catch (const PdfError&) {
    return out;  // the engine reads every author then
  }
  std::vector<RawAnnotPlace> places;
  for (const RawAnnotPlace& place : all) {
    const auto keep = before.find(place.page);
    if (keep == before.end() || place.position >= keep->second) places.push_back(place);
  }
  std::vector<std::optional<bool>> ours(places.size());
  std::vector<int> lists(places.size());
  inChunks(places.size(), 64, [&](std::size_t i) {
    const RawAnnotPlace& place = places[i];
    ours[i] = rawIsOurs(source.read(place.start, place.end), place.number, place.generation, &lists[i]);
  });
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (!ours[i]) continue;
    out.known[places[i].page][places[i].position] = *ours[i];
    if (*ours[i] && lists[i] > 0) out.inkLists.push_back(lists[i]);
  }
  return out;
}

bool unpack(PdfHandle document, const QString& folder, const RawSource& source,
            const std::function<void()>& makeFolder) {
  NamedFiles files = settle(onPdfEngine("readAllOn", readAllOn, document));
  QByteArray zipBytes;
  for (auto& [name, bytes] : files)
    if (name == zipName) {
      zipBytes = std::move(bytes);
      break;
    }
  if (zipBytes.isNull()) return false;
  // Where the annotations lie in the file is looked up while the zip is read.
  QFuture<std::vector<RawAnnotPlace>> surveyed =
      source.usable() ? onPdfEngine("annotPlacesOn", annotPlacesOn, AnnotPlacesRequest{document, {}})
                      : QtFuture::makeReadyFuture(std::vector<RawAnnotPlace>());
  std::optional<Checked> checked = check(zipBytes);
  if (!checked) return false;
  const Bookkeeping records = readBookkeeping(checked->bookkeeping);

  ToldApart told = toldApart(surveyed, source, records.before);
  const bool foreign = settle(onPdfEngine(
      "stripOurs", stripOurs,
      StripRequest{document, records.boxes, records.before, std::move(told.known), std::move(told.inkLists)}));
  QStringList remove{zipName, wordsName};
  for (const auto& attachment : records.attachments) remove << attachment.second;
  settle(onPdfEngine("deleteOn", deleteOn, DeleteRequest{document, remove}));
  crumb("unpack: encode");
  const QByteArray pdf = settle(PdfEngine::shared().saveToBytes(document));
  crumb("unpack: encoded");

  makeFolder();
  const FolderWriter writer(folder);
  // Several files at a time: each is flushed to disk, and the disk takes
  // many flushes at once about as fast as one.
  std::vector<std::pair<QString, Entry>> writes;
  for (auto& [name, entry] : checked->entries)
    if (name != bookkeepingName) writes.emplace_back(name, std::move(entry));
  writes.push_back({sourceName, {-1, pdf}});
  if (!foreign) writes.push_back({sourceName + ".adopted", {-1, QByteArray()}});
  checked->entries.clear();
  poolEach(writes.size(), [&](std::size_t i) {
    auto& [name, entry] = writes[i];
    if (entry.content) {
      writer.write(name, *entry.content);
      entry.content.reset();
    } else {
      const ZipReader zip(zipBytes);
      writer.write(name, [&](const FolderWriter::Sink& sink) { zip.stream(entry.index, sink); });
    }
  });
  zipBytes = QByteArray();

  for (const auto& [subFolder, file] : records.attachments) {
    const QByteArray* bytes = embedded(files, file);
    if (!subFolder || !isSafePageId(*subFolder) || !bytes) continue;
    const QString relative = ".attachments/" + *subFolder;
    const PdfHandle sub = settle(PdfEngine::shared().openMemory(*bytes));
    try {
      unpack(sub, resolveNotePath(folder, relative), RawSource::ofBytes(*bytes), [&] { writer.makeFolder(relative); });
    } catch (...) {
      PdfEngine::shared().close(sub).waitForFinished();
      throw;
    }
    PdfEngine::shared().close(sub).waitForFinished();
  }
  return true;
}

void makeWithParents(const QString& folder) {
  if (!QDir().mkpath(folder)) throw FileSystemError("Could not create the folder", folder);
}

}  // namespace

bool unpackDocument(PdfHandle document, const QString& folder) {
  return unpack(document, folder, RawSource(), [&] { makeWithParents(folder); });
}

QFuture<bool> unpackNote(const QString& file, const QString& folder) {
  return poolRun([file, folder] {
    crumb("unpack " + file);
    const PdfHandle document = settle(PdfEngine::shared().openFile(file));
    bool result = false;
    try {
      result = unpack(document, folder, RawSource::ofFile(file), [&] { makeWithParents(folder); });
    } catch (...) {
      PdfEngine::shared().close(document).waitForFinished();
      throw;
    }
    PdfEngine::shared().close(document).waitForFinished();
    return result;
  });
}

}  // namespace plumwick
