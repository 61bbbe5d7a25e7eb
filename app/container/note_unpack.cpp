#include "app/container/note_unpack.h"

#include <QDir>
#include <map>
#include <optional>

#include "app/base/pool_run.h"
#include "app/base/swap_file.h"
#include "app/base/trace.h"
#include "app/container/engine_wait.h"
#include "app/container/folder_writer.h"
#include "app/container/zip_reader.h"
#include "app/model/doc.h"
#include "app/model/manifest.h"
#include "app/model/note_paths.h"
#include "app/model/strict_json.h"
#include "app/pdf/pdf_batches.h"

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

// The checks of what counts as a packed note, all made before anything is
// written. Gives the entries to write (by name, the last of each name wins)
// and the page bookkeeping, or nothing when the PDF is no packed note.
struct Checked {
  std::map<QString, int> entries;
  Json bookkeeping;
};

std::optional<Checked> check(const ZipReader& zip) {
  Checked out;
  // Names and declared sizes first: nothing is inflated before the total is known.
  std::uint64_t total = 0;
  const auto& entries = zip.entries();
  for (int i = 0; i < int(entries.size()); ++i) {
    const ZipReader::Entry& e = entries[std::size_t(i)];
    if (!e.regularFile) continue;
    if (!isSafeNotePath(e.name)) return std::nullopt;
    if (e.size > packedNoteLimit - total) return std::nullopt;  // total + size would pass the limit
    total += e.size;
    out.entries[e.name] = i;
  }
  try {
    const auto manifestAt = out.entries.find(QString::fromUtf8(Manifest::fileName));
    const auto bookkeepingAt = out.entries.find(bookkeepingName);
    if (manifestAt == out.entries.end() || bookkeepingAt == out.entries.end()) return std::nullopt;
    const Json manifest = strict::parse(zip.read(manifestAt->second), manifestAt->first);
    strict::object(manifest, "manifest");
    if (const auto title = manifest.find("title"); title != manifest.end() && !title->is_string()) return std::nullopt;
    // The strict reader of the note folder: page ids must be plain names and
    // every text, ink and source path, side pages included, a safe one.
    Manifest::fromJson(manifest);
    out.bookkeeping = strict::parse(zip.read(bookkeepingAt->second), bookkeepingAt->first);
    if (!out.bookkeeping.is_object()) return std::nullopt;
    for (const auto& [name, index] : out.entries) {
      if (!name.endsWith(u".ink.json")) continue;
      const Json ink = strict::parse(zip.read(index), name);
      strict::object(ink, "ink file");
      if (const Json* pictures = strict::optionalArray(ink, "pictures"))
        for (const Json& p : *pictures) Picture::fromJson(p);
    }
    // Every other entry must inflate to exactly its declared size too; they
    // are streamed, never held.
    for (const auto& [name, index] : out.entries)
      if (name != bookkeepingName) zip.stream(index, [](const char*, std::size_t) {});
  } catch (const ZipError&) {
    return std::nullopt;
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

bool unpack(PdfHandle document, const QString& folder, const std::function<void()>& makeFolder) {
  const NamedFiles files = settle(onPdfEngine("readAllOn", readAllOn, document));
  const QByteArray* zipBytes = embedded(files, zipName);
  if (!zipBytes) return false;
  std::optional<ZipReader> zip;
  try {
    zip.emplace(*zipBytes);
  } catch (const ZipError&) {
    return false;
  }
  std::optional<Checked> checked = check(*zip);
  if (!checked) return false;
  const Bookkeeping records = readBookkeeping(checked->bookkeeping);

  const bool foreign =
      settle(onPdfEngine("stripOurs", stripOurs, StripRequest{document, records.boxes, records.before}));
  QStringList remove{zipName, wordsName};
  for (const auto& attachment : records.attachments) remove << attachment.second;
  settle(onPdfEngine("deleteOn", deleteOn, DeleteRequest{document, remove}));
  crumb("unpack: encode");
  const QByteArray source = settle(PdfEngine::shared().saveToBytes(document));
  crumb("unpack: encoded");

  makeFolder();
  const FolderWriter writer(folder);
  for (const auto& [name, index] : checked->entries) {
    if (name == bookkeepingName) continue;
    writer.write(name, [&](const FolderWriter::Sink& sink) { zip->stream(index, sink); });
  }
  writer.write(sourceName, source);
  if (!foreign) writer.write(sourceName + ".adopted", QByteArray());

  for (const auto& [subFolder, file] : records.attachments) {
    const QByteArray* bytes = embedded(files, file);
    if (!subFolder || !isSafePageId(*subFolder) || !bytes) continue;
    const QString relative = ".attachments/" + *subFolder;
    const PdfHandle sub = settle(PdfEngine::shared().openMemory(*bytes));
    try {
      unpack(sub, resolveNotePath(folder, relative), [&] { writer.makeFolder(relative); });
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
  return unpack(document, folder, [&] { makeWithParents(folder); });
}

QFuture<bool> unpackNote(const QString& file, const QString& folder) {
  return poolRun([file, folder] {
    crumb("unpack " + file);
    const PdfHandle document = settle(PdfEngine::shared().openFile(file));
    bool result = false;
    try {
      result = unpackDocument(document, folder);
    } catch (...) {
      PdfEngine::shared().close(document).waitForFinished();
      throw;
    }
    PdfEngine::shared().close(document).waitForFinished();
    return result;
  });
}

}  // namespace plumwick
