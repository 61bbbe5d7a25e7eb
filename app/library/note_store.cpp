#include "app/library/note_store.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <cerrno>
#include <chrono>

#include "app/base/json_text.h"
#include "app/container/annot_adoption.h"
#include "app/container/engine_wait.h"
#include "app/container/note_unpack.h"
#include "app/library/digest.h"
#include "app/library/library_disk.h"
#include "app/library/library_names.h"
#include "app/library/note_library.h"
#include "app/model/manifest.h"
#include "app/pdf/pdf_engine.h"

namespace plumwick {

using LibraryDisk::join;
using DiskKind = LibraryDisk::Kind;
using Json = nlohmann::ordered_json;

namespace {

const QString recordName = QStringLiteral(".store.json");
// The progress of a write-back. Its name ends like the record's, so that it
// never makes the folder count as changed.
const QString writingName = QStringLiteral(".writing.store.json");
const QString unpackEnding = QStringLiteral(".new");
const QString copiedSource = QStringLiteral("source/note.pdf");

std::int64_t realNowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QString absolute(const QString& path) {
  return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

QString fileName(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
  return p.mid(p.lastIndexOf(u'/') + 1);
}

void removeQuietly(FileOps& ops, const QString& path) {
  try {
    ops.removeTree(path);
  } catch (...) {
  }
}

std::optional<std::int64_t> integerOf(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return std::nullopt;
  return it->get<std::int64_t>();
}

// The JSON object of a small bookkeeping file; none when it is missing or
// not an object (damaged, not UTF-8). Other read failures throw: a folder
// whose record cannot be read must not be taken for one without a record.
std::optional<Json> readObject(FileOps& ops, const QString& file) {
  const auto st = LibraryDisk::statusOf(file);
  if (st.kind != DiskKind::file) return std::nullopt;
  QByteArray bytes;
  try {
    bytes = ops.readWhole(file);
  } catch (const FileSystemError& e) {
    if (LibraryDisk::vanished(e.code())) return std::nullopt;
    throw;
  }
  try {
    Json json = parseJson(bytes);
    if (!json.is_object()) return std::nullopt;
    return json;
  } catch (const JsonError&) {
    return std::nullopt;
  }
}

// What a write-back was doing: writing `pdf` with this "saved", and, once
// the new bytes were whole in the ".tmp", their size and time.
struct Writing {
  QString pdf;
  std::int64_t saved = 0;
  std::optional<LibraryDisk::Status> written;
};

// A failure of the write before the PDF is touched, said plainly: the
// caller shows it as the details of "could not be written yet".
FileSystemError plainly(const FileSystemError& e) {
  switch (e.code()) {
    case ENOSPC:
    case EDQUOT:
      return FileSystemError("The disk is full", e.path(), e.code());
    case EROFS:
    case EACCES:
    case EPERM:
      return FileSystemError("The folder cannot be written to", e.path(), e.code());
    default:
      return e;
  }
}

// The swap of the new PDF over the old one was refused to the end.
struct Refused {};

}  // namespace

QString stateFolder(const std::optional<QString>& given) {
  if (given) return *given;
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

struct NoteStore::State {
  QString rootDir;
  PackTools tools;
  FileOps& ops;
  std::function<std::int64_t()> clock;
  QString host;
  LibraryWorker& worker;
  mutable std::mutex lock;
  std::map<QString, int> openings;  // working folder -> openings not yet released

  State(QString root, PackTools tools, FileOps& ops, std::function<std::int64_t()> clock, QString host,
        LibraryWorker& worker)
      : rootDir(std::move(root)),
        tools(std::move(tools)),
        ops(ops),
        clock(std::move(clock)),
        host(std::move(host)),
        worker(worker) {}

  std::int64_t now() const { return clock ? clock() : realNowUs(); }

  QString folderFor(const QString& pdf) const {
    return join(rootDir, sha256Hex(QDir::cleanPath(samePath(absolute(pdf))).toUtf8()).left(16));
  }

  // In use

  void opened(const QString& folder) {
    std::lock_guard g(lock);
    ++openings[folder];
  }
  void released(const QString& folder) {
    std::lock_guard g(lock);
    const auto it = openings.find(folder);
    if (it != openings.end() && --it->second <= 0) openings.erase(it);
  }
  bool inUse(const QString& folder) const {
    std::lock_guard g(lock);
    return openings.count(folder) > 0;
  }
  void follow(const QString& from, const QString& to) {
    std::lock_guard g(lock);
    const auto it = openings.find(from);
    if (it == openings.end() || from == to) return;
    const int count = it->second;
    openings.erase(it);
    openings[to] += count;
  }

  // Records

  std::optional<StoreRecord> record(const QString& folder) const {
    const auto json = readObject(ops, join(folder, recordName));
    if (!json) return std::nullopt;
    const auto pdf = json->find("pdf");
    const auto size = integerOf(*json, "size"), modified = integerOf(*json, "modified"),
               saved = integerOf(*json, "saved");
    if (pdf == json->end() || !pdf->is_string() || !size || !modified || !saved) return std::nullopt;
    return StoreRecord{QString::fromStdString(pdf->get<std::string>()), *size, *modified, *saved};
  }

  void putRecord(const QString& folder, const StoreRecord& r) const {
    Json json = Json::object();
    json["pdf"] = r.pdf.toStdString();
    json["size"] = r.size;
    json["modified"] = r.modified;
    json["saved"] = r.saved;
    SwapFile::replaceFile(join(folder, recordName), jsonBytes(json), ops);
  }

  // The record with the PDF's facts as they were read, so a PDF that changed
  // while it was being read is not taken for the one that was read.
  void writeRecord(const QString& folder, const QString& pdf, const LibraryDisk::Status& facts,
                   std::int64_t saved) const {
    putRecord(folder, {pdf, facts.size, facts.modifiedUs, saved});
  }

  static bool same(const StoreRecord& r, const LibraryDisk::Status& facts) {
    return facts.kind == DiskKind::file && facts.size == r.size && facts.modifiedUs == r.modified;
  }

  // The newest time of a plain file below the folder that is later than
  // `after`, or none. Links and the bookkeeping files are not looked at.
  std::optional<std::int64_t> newestAfter(const QString& folder, std::int64_t after, bool first) const {
    std::optional<std::int64_t> newest;
    for (const auto& e : LibraryDisk::entries(folder)) {
      const QString path = join(folder, e.name);
      if (e.kind == DiskKind::folder) {
        if (const auto n = newestAfter(path, after, first); n && (!newest || *n > *newest)) newest = n;
      } else if (e.kind == DiskKind::file && !e.name.endsWith(recordName)) {
        const auto st = LibraryDisk::statusOf(path);
        if (st.kind == DiskKind::file && st.modifiedUs > after && (!newest || st.modifiedUs > *newest))
          newest = st.modifiedUs;
      }
      if (first && newest) return newest;
    }
    return newest;
  }

  bool changed(const QString& folder, const StoreRecord& r) const {
    return newestAfter(folder, r.saved, true).has_value();
  }

  // Write-backs

  std::optional<Writing> writing(const QString& folder) const {
    const auto json = readObject(ops, join(folder, writingName));
    if (!json) return std::nullopt;
    const auto pdf = json->find("pdf");
    const auto saved = integerOf(*json, "saved");
    if (pdf == json->end() || !pdf->is_string() || !saved) return Writing{};
    Writing w{QString::fromStdString(pdf->get<std::string>()), *saved, std::nullopt};
    const auto size = integerOf(*json, "size"), modified = integerOf(*json, "modified");
    if (size && modified) w.written = LibraryDisk::Status{DiskKind::file, *size, *modified, 0};
    return w;
  }

  void putWriting(const QString& folder, const Writing& w) const {
    Json json = Json::object();
    json["pdf"] = w.pdf.toStdString();
    json["saved"] = w.saved;
    if (w.written) {
      json["size"] = w.written->size;
      json["modified"] = w.written->modifiedUs;
    }
    SwapFile::replaceFile(join(folder, writingName), jsonBytes(json), ops);
  }

  // Settles what an interrupted write-back left: a PDF that was replaced gets
  // its record; otherwise the write-back did not land. True when a
  // write-back was found that did not land, so it is to be made again.
  bool settleWriting(const QString& folder) const {
    const auto w = writing(folder);
    if (!w) return false;
    bool landed = false;
    if (!w->pdf.isEmpty() && w->written) {
      const auto now = LibraryDisk::statusOf(w->pdf);
      if (now.kind == DiskKind::file && now.size == w->written->size && now.modifiedUs == w->written->modifiedUs) {
        writeRecord(folder, w->pdf, now, w->saved);
        landed = true;
      } else {
        const QString tmp = w->pdf + ".tmp";
        const auto left = LibraryDisk::statusOf(tmp);
        if (left.kind == DiskKind::file && left.size == w->written->size && left.modifiedUs == w->written->modifiedUs)
          ::unlink(QFile::encodeName(tmp).constData());
      }
    }
    if (!w->pdf.isEmpty()) removeScratch(w->pdf);
    ops.removeTree(join(folder, writingName));
    return !landed;
  }

  // The pack streams through scratch files beside the ".tmp" (its zip, the
  // sub-notes); a write-back cut off leaves them, named after the ".tmp".
  static void removeScratch(const QString& pdf) {
    const QString prefix = fileName(pdf) + ".tmp.";
    const QString dir = LibraryDisk::parentOf(pdf);
    try {
      for (const auto& e : LibraryDisk::entries(dir))
        if (e.kind == DiskKind::file && e.name.startsWith(prefix))
          ::unlink(QFile::encodeName(join(dir, e.name)).constData());
    } catch (const FileSystemError&) {
      // Left for the next settle.
    }
  }

  // Packs the folder's note and puts it in place of `target` through its
  // ".tmp". Throws Refused when the swap was refused after its retries;
  // failures before it throw, said plainly. Either way nothing is recorded.
  void writeNote(const QString& folder, const QString& target, std::int64_t saved) const {
    const QString tmp = target + ".tmp";
    const QByteArray tmpName = QFile::encodeName(tmp);
    Writing w{target, saved, std::nullopt};
    try {
      putWriting(folder, w);
      // Made new, then streamed into: a packed note is many megabytes and is
      // never held whole.
      ops.writeDurably(tmp, QByteArray());
      packNoteToFile(folder, tmp, tools);
      ops.syncFile(tmp);
      w.written = LibraryDisk::statusOf(tmp);
      putWriting(folder, w);
    } catch (const FileSystemError& e) {
      ::unlink(tmpName.constData());
      removeQuietly(ops, join(folder, writingName));
      throw plainly(e);
    } catch (...) {
      ::unlink(tmpName.constData());
      removeQuietly(ops, join(folder, writingName));
      throw;
    }
    try {
      SwapFile::swapFor(tmp, target, ops);
    } catch (const FileSystemError&) {
      ::unlink(tmpName.constData());
      removeQuietly(ops, join(folder, writingName));
      throw Refused{};
    }
    ops.syncFolder(LibraryDisk::parentOf(target));
    try {
      writeRecord(folder, target, *w.written, saved);
      ops.removeTree(join(folder, writingName));
    } catch (const FileSystemError&) {
      // The PDF holds the note; the next operation on this folder finishes
      // the record from what the write-back left.
    }
  }

  QString keepBothName(const QString& pdf) const {
    const QString dir = LibraryDisk::parentOf(pdf);
    QString base = fileName(pdf);
    if (base.endsWith(u".pdf", Qt::CaseInsensitive)) base.chop(4);
    const QString name = Library::cleanName(host.isEmpty() ? QSysInfo::machineHostName() : host);
    QString candidate = join(dir, base + " (" + name + ").pdf");
    for (qint64 n = 2; LibraryDisk::exists(candidate); ++n)
      candidate = join(dir, base + " (" + name + u' ' + QString::number(n) + ").pdf");
    return candidate;
  }

  QString keepBoth(const QString& folder, const QString& pdf) const {
    const QString second = keepBothName(pdf);
    try {
      writeNote(folder, second, now() - savedLeadUs);
    } catch (const Refused&) {
      throw FileSystemError("Could not write the second PDF", second, EACCES);
    }
    return second;
  }

  StoreSave save(const QString& folder) const {
    settleWriting(folder);
    const auto r = record(folder);
    if (!r || !changed(folder, *r)) return StoreSave::saved;
    const auto facts = LibraryDisk::statusOf(r->pdf);
    if (facts.kind != DiskKind::missing && !same(*r, facts)) {
      keepBoth(folder, r->pdf);
      return StoreSave::keptBoth;
    }
    try {
      writeNote(folder, r->pdf, now() - savedLeadUs);
    } catch (const Refused&) {
      return StoreSave::locked;
    }
    return StoreSave::saved;
  }

  std::optional<StoreSave> saveIfIdle(const QString& folder) const {
    settleWriting(folder);
    const auto r = record(folder);
    if (!r) return std::nullopt;
    const auto newest = newestAfter(folder, r->saved, false);
    if (!newest || now() - *newest < idleUs) return std::nullopt;
    return save(folder);
  }

  // Unpacking

  bool unpackInto(const QString& pdf, const QString& folder) const {
    const QString stopped = QStringLiteral("The PDF engine stopped before the note was opened");
    const PdfHandle doc = settle(PdfEngine::shared().openFile(pdf), stopped);
    bool packed = false;
    try {
      packed = unpackDocument(doc, folder);
    } catch (...) {
      PdfEngine::shared().close(doc).waitForFinished();
      throw;
    }
    PdfEngine::shared().close(doc).waitForFinished();
    return packed;
  }

  int pagesOf(const QString& pdf) const {
    const QString stopped = QStringLiteral("The PDF engine stopped before the PDF was read");
    const PdfHandle doc = settle(PdfEngine::shared().openFile(pdf), stopped);
    int pages = 0;
    try {
      pages = settle(PdfEngine::shared().pageCount(doc), stopped);
    } catch (...) {
      PdfEngine::shared().close(doc).waitForFinished();
      throw;
    }
    PdfEngine::shared().close(doc).waitForFinished();
    return pages;
  }

  // The unpack folder replaces the working folder, and the record follows.
  void takePlace(const QString& fresh, const QString& folder, const QString& pdf,
                 const LibraryDisk::Status& facts) const {
    ops.removeTree(folder);
    ops.renameNoReplace(fresh, folder);
    writeRecord(folder, pdf, facts, now());
  }

  std::optional<QString> open(const QString& pdf) {
    const QString folder = folderFor(pdf);
    settleWriting(folder);
    const auto r = record(folder);
    const auto facts = LibraryDisk::statusOf(pdf);
    if (r && same(*r, facts)) {
      opened(folder);
      return folder;
    }
    if (r && changed(folder, *r)) keepBoth(folder, r->pdf);
    const QString fresh = folder + unpackEnding;
    ops.removeTree(fresh);
    bool packed = false;
    try {
      packed = unpackInto(pdf, fresh);
    } catch (...) {
      removeQuietly(ops, fresh);
      throw;
    }
    if (!packed) {
      ops.removeTree(fresh);
      return std::nullopt;
    }
    takePlace(fresh, folder, absolute(pdf), facts);
    opened(folder);
    return folder;
  }

  std::optional<QString> adopt(const QString& pdf) {
    const QString folder = folderFor(pdf);
    const QString fresh = folder + unpackEnding;
    try {
      ops.removeTree(fresh);
      const auto facts = LibraryDisk::statusOf(pdf);
      const QString copy = join(fresh, copiedSource);
      ops.makePath(LibraryDisk::parentOf(copy));
      ops.writeDurably(copy, ops.readWhole(pdf));
      const int pages = pagesOf(copy);
      if (pages <= 0) throw PdfError("no pages");
      Manifest manifest;
      for (int i = 0; i < pages; ++i) manifest.pages.push_back(PageEntry::pdf(copiedSource, i));
      manifest.writeNow(fresh, ops);
      adoptNoteAnnotationsNow(fresh, manifest);
      takePlace(fresh, folder, absolute(pdf), facts);
    } catch (...) {
      removeQuietly(ops, fresh);
      return std::nullopt;
    }
    opened(folder);
    return folder;
  }

  void moved(const QString& oldPdf, const QString& newPdf, const std::optional<QString>& folder) {
    const QString from = folder.value_or(folderFor(oldPdf)), to = folderFor(newPdf);
    settleWriting(from);
    auto r = record(from);
    if (!r) return;
    if (to != from) {
      ops.removeTree(to);
      ops.renameNoReplace(from, to);
      follow(from, to);
    }
    r->pdf = absolute(newPdf);
    putRecord(to, *r);
  }

  std::optional<QString> pdfOf(const QString& folder) const {
    settleWriting(folder);
    const auto r = record(folder);
    if (!r) return std::nullopt;
    return r->pdf;
  }

  // Spared: open, or with an operation queued or running (an unpack folder
  // belongs to its working folder).
  bool spared(const QString& folder) const {
    const QString owner = folder.endsWith(unpackEnding) ? folder.chopped(unpackEnding.size()) : folder;
    return inUse(owner) || worker.busy(owner);
  }

  void sweep() const {
    if (!LibraryDisk::isFolder(rootDir)) return;
    for (const auto& e : LibraryDisk::entries(rootDir)) {
      if (e.kind != DiskKind::folder) continue;
      const QString folder = join(rootDir, e.name);
      if (spared(folder)) continue;
      try {
        if (settleWriting(folder)) {
          // A write-back that did not land is made again now, so edits
          // do not wait for the note to be opened once more.
          try {
            save(folder);
          } catch (const std::exception&) {
          }
          continue;
        }
        const auto r = record(folder);
        if (!r) {
          if (e.name.endsWith(unpackEnding)) ops.removeTree(folder);
          continue;
        }
        if (now() - r->saved <= keepUs) continue;
        if (changed(folder, *r)) continue;
        ops.removeTree(folder);
      } catch (const FileSystemError&) {
        // That folder stays as it is; the next start looks again.
      }
    }
  }
};

NoteStore::NoteStore(QString root, LibraryWorker& worker, PackTools tools, FileOps& ops,
                     std::function<std::int64_t()> clockUs, QString hostName)
    : state(std::make_shared<State>(QDir::cleanPath(root), std::move(tools), ops, std::move(clockUs),
                                    std::move(hostName), worker)),
      worker(worker) {}

QString NoteStore::rootIn(const QString& stateFolder) {
  return join(stateFolder, "open");
}

const QString& NoteStore::root() const {
  return state->rootDir;
}

QString NoteStore::folderFor(const QString& pdf) const {
  return state->folderFor(pdf);
}

QFuture<std::optional<QString>> NoteStore::open(const QString& pdf) {
  return worker.run(QStringList{folderFor(pdf)}, [s = state, pdf] { return s->open(pdf); });
}

QFuture<std::optional<QString>> NoteStore::adopt(const QString& pdf) {
  return worker.run(QStringList{folderFor(pdf)}, [s = state, pdf] { return s->adopt(pdf); });
}

QFuture<StoreSave> NoteStore::save(const QString& folder) {
  return worker.run(QStringList{folder}, [s = state, folder] { return s->save(folder); });
}

QFuture<std::optional<StoreSave>> NoteStore::saveIfIdle(const QString& folder) {
  // The tick comes again in 30 s; it never queues behind a write-back.
  if (busy(folder)) return QtFuture::makeReadyFuture(std::optional<StoreSave>());
  return worker.run(QStringList{folder}, [s = state, folder] { return s->saveIfIdle(folder); });
}

QFuture<void> NoteStore::moved(const QString& oldPdf, const QString& newPdf, const std::optional<QString>& folder) {
  return worker.run(QStringList{folder.value_or(folderFor(oldPdf)), folderFor(newPdf)},
                    [s = state, oldPdf, newPdf, folder] { s->moved(oldPdf, newPdf, folder); });
}

QFuture<std::optional<QString>> NoteStore::pdfOf(const QString& folder) {
  return worker.run(QStringList{folder}, [s = state, folder] { return s->pdfOf(folder); });
}

QFuture<void> NoteStore::sweep() {
  return worker.run([s = state] { s->sweep(); });
}

void NoteStore::release(const QString& folder) {
  state->released(folder);
}

bool NoteStore::busy(const QString& folder) const {
  return worker.busy(folder);
}

}  // namespace plumwick
