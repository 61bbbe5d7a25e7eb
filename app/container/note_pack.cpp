#include "app/container/note_pack.h"

#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <stdexcept>

#include "app/base/json_text.h"
#include "app/base/pool_run.h"
#include "app/base/swap_file.h"
#include "app/base/trace.h"
#include "app/container/pool_each.h"
#include "app/container/raster_layer.h"
#include "app/model/note_files.h"
#include "app/model/note_paths.h"
#include "app/model/strict_json.h"

namespace plumwick {

namespace {

using Json = nlohmann::ordered_json;

const QString packedSource = QStringLiteral("source/note.pdf");

// The ink file's name with its first ".ink.json" replaced.
QString layerName(const QString& ink, const QString& ending) {
  QString name = ink;
  const int at = name.indexOf(".ink.json");
  if (at < 0) return {};
  return name.replace(at, 9, ending);
}

bool isFileIn(const QString& folder, const QString& relative) {
  if (!isSafeNotePath(relative)) return false;
  const QFileInfo info(resolveNotePath(folder, relative));
  return info.isFile();
}

void addPageFiles(QStringList& out, std::set<QString>& seen, const QString& folder, const PageEntry& entry,
                  const InkDocs& inks) {
  auto add = [&](const std::optional<QString>& path) {
    if (path && isFileIn(folder, *path) && seen.insert(*path).second) out << *path;
  };
  add(entry.md);
  add(entry.ink);
  if (entry.kind == PageKind::canvas && isSafePageId(entry.id)) add("pages/" + entry.id + ".canvas");
  if (!entry.ink) return;
  add(layerName(*entry.ink, ".layer.png"));
  add(layerName(*entry.ink, ".layer.json"));
  const Doc doc = inks.of(folder, entry);
  for (const Picture& picture : doc.pictures()) add(picture.path);
}

QByteArray readNoteFile(const QString& folder, const QString& relative) {
  return realFileOps().readWhole(resolveNotePath(folder, relative));
}

Json boxJson(const PdfBox& box) {
  return Json::array({box.x0, box.y0, box.x1, box.y1});
}

Json packedManifest(const Manifest& manifest, const ExportInfo& info) {
  Manifest packed = manifest;
  std::size_t part = 0;
  for (PageEntry& entry : packed.pages) {
    if (entry.kind == PageKind::pdf) {
      PageEntry replaced;
      replaced.id = entry.id;
      replaced.kind = PageKind::pdf;
      replaced.ink = entry.ink;
      replaced.src = packedSource;
      replaced.index = info.outputIndex.at(part);
      replaced.side = entry.side;
      entry = replaced;
    }
    part += entry.side ? 2 : 1;
  }
  return packed.toJson();
}

Json bookkeeping(const ExportInfo& info, const Json& attachments) {
  Json boxes = Json::object();
  for (const auto& [page, box] : info.boxes) {
    Json entry = {{"media", boxJson(box.media)}};
    if (box.crop) entry["crop"] = boxJson(*box.crop);
    boxes[std::to_string(page)] = entry;
  }
  Json before = Json::object();
  for (const auto& [page, count] : info.before) before[std::to_string(page)] = count;
  return Json{{"v", 1}, {"boxes", boxes}, {"before", before}, {"attachments", attachments}};
}

FileMap::iterator findFile(FileMap& files, const QString& path) {
  return std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == path; });
}

bool isForbidden(QChar c) {
  return c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c);
}

QString cleanName(const QString& text, const QString& fallback = QStringLiteral("Untitled")) {
  QString name = text;
  for (QChar& c : name)
    if (isForbidden(c)) c = ' ';
  name = name.simplified();
  while (name.startsWith('.')) name.remove(0, 1);
  while (name.endsWith('.')) name.chop(1);
  name = name.trimmed();
  if (name.size() > 60) name = name.left(60).trimmed();
  return name.isEmpty() ? fallback : name;
}

// A file's bytes as a zip entry holds them: raw deflate, with the size and
// CRC of the original.
struct Deflated {
  QByteArray data;
  zip_uint64_t size = 0;
  zip_uint32_t crc = 0;
};

// The level of the zip's files. A page of handwriting is hundreds of
// kilobytes of numbers: the fast levels store it a twentieth larger than the
// usual one in a quarter of the time, and the zip is what the save waits for.
constexpr int zipLevel = 2;

// Deflates here rather than in libzip, so that files can be compressed
// several at a time and ahead of the archive; libzip itself compresses one
// after another when it closes.
Deflated deflated(const QByteArray& bytes) {
  Deflated out;
  out.size = zip_uint64_t(bytes.size());
  out.crc = zip_uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()), z_size_t(bytes.size())));
  z_stream z{};
  if (deflateInit2(&z, zipLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("Could not start compressing for the zip");
  out.data.resize(qsizetype(deflateBound(&z, uLong(bytes.size()))));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  z.avail_in = uInt(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data.data());
  z.avail_out = uInt(out.data.size());
  const int done = deflate(&z, Z_FINISH);
  const qsizetype written = qsizetype(z.total_out);
  deflateEnd(&z);
  if (done != Z_STREAM_END) throw std::runtime_error("Could not compress a file for the zip");
  out.data.truncate(written);
  out.data.squeeze();
  return out;
}

// Serves deflated data to libzip as already compressed, so that it copies
// the bytes into the archive instead of compressing them again.
// The data is let go once read to its end: the archive grows as the files
// shrink. A source opened again after that fails rather than give less.
zip_int64_t deflatedSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* source = static_cast<std::pair<Deflated*, zip_uint64_t>*>(state);
  Deflated& file = *source->first;
  switch (command) {
    case ZIP_SOURCE_OPEN:
      if (file.data.isNull() && file.size > 0) return -1;
      source->second = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const zip_uint64_t left = zip_uint64_t(file.data.size()) - source->second;
      const zip_uint64_t n = std::min(left, length);
      std::memcpy(data, file.data.constData() + source->second, n);
      source->second += n;
      return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
      if (source->second == zip_uint64_t(file.data.size())) file.data = QByteArray();
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = file.size;
      st->comp_size = zip_uint64_t(file.data.size());
      st->crc = file.crc;
      st->comp_method = ZIP_CM_DEFLATE;
      st->encryption_method = ZIP_EM_NONE;
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
      delete source;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    default:
      return -1;
  }
}

// A libzip archive written into memory, or into the file at `path`; every
// failure becomes an error.
class ZipOut {
 public:
  explicit ZipOut(const QString& path = QString()) {
    zip_error_init(&error);
    const QByteArray name = QFile::encodeName(path);
    zip_source_t* made = path.isEmpty() ? zip_source_buffer_create(nullptr, 0, 0, &error)
                                        : zip_source_file_create(name.constData(), 0, -1, &error);
    if (!made) fail("Could not start the zip");
    archive = zip_open_from_source(made, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
      zip_source_free(made);
      fail("Could not start the zip");
    }
    if (path.isEmpty()) {
      source = made;
      zip_source_keep(source);  // read the bytes back after closing
    }
  }
  ~ZipOut() {
    if (archive) zip_discard(archive);
    if (source) zip_source_free(source);
    zip_error_fini(&error);
  }
  // libzip reads the data when the archive closes, and lets it go; `file`
  // must outlive that.
  void add(const QString& name, Deflated& file) {
    const QByteArray utf8 = name.toUtf8();
    auto* state = new std::pair<Deflated*, zip_uint64_t>(&file, 0);
    zip_source_t* data = zip_source_function(archive, deflatedSource, state);
    if (!data) {
      delete state;
      fail("Could not add " + name + " to the zip");
    }
    const zip_int64_t index = zip_file_add(archive, utf8.constData(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(data);
      fail("Could not add " + name + " to the zip");
    }
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, zipLevel) < 0 ||
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(0100644) << 16) <
            0)
      fail("Could not add " + name + " to the zip");
  }
  // The archive's bytes; none when it went to a file.
  QByteArray finish() {
    if (zip_close(archive) < 0) fail("Could not write the zip");
    archive = nullptr;
    if (!source) return {};
    QByteArray out;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(source, &st) < 0 || zip_source_open(source) < 0) fail("Could not read the zip back");
    out.resize(qsizetype(st.size));
    const zip_int64_t got = zip_source_read(source, out.data(), st.size);
    zip_source_close(source);
    if (got != zip_int64_t(st.size)) fail("Could not read the zip back");
    return out;
  }

 private:
  [[noreturn]] void fail(const QString& what) {
    const char* reason = archive ? zip_strerror(archive) : zip_error_strerror(&error);
    throw std::runtime_error((what + ": " + QString::fromUtf8(reason)).toStdString());
  }
  zip_error_t error;
  zip_source_t* source = nullptr;
  zip_t* archive = nullptr;
};

// Scratch files, gone on every way out.
struct RemovedAtEnd {
  QStringList paths;
  ~RemovedAtEnd() {
    for (const QString& path : paths) QFile::remove(path);
  }
};

QString folderName(const QString& folder) {
  return folder.split(QRegularExpression("[/\\\\]")).last();
}

// A file for the zip: its bytes, or none when they are read from the
// folder as it is compressed.
struct ZipFile {
  QString path;
  std::optional<QByteArray> bytes;
};

// The files compressed for a zip on the pool from the moment this is made;
// it waits for the work when it goes. A file is read when its turn comes,
// its bytes are let go once compressed, and the compressed ones once
// zipped: a page of ink is large, and only a few are held at once.
class DeflatedFiles {
 public:
  DeflatedFiles(std::vector<ZipFile> taken, const QString& folder)
      : files(std::move(taken)), done(files.size()), work(files.size(), [this, folder](std::size_t i) {
          ZipFile& file = files[i];
          done[i] = deflated(file.bytes ? *file.bytes : readNoteFile(folder, file.path));
          file.bytes.reset();
        }) {}
  // The zip of `first`, then the files, as zipFiles makes it, or written to
  // the file at `path`. Once only.
  QByteArray zipAfter(const FileMap& first, const QString& path = QString()) {
    std::vector<Deflated> head(first.size());
    poolEach(first.size(), [&](std::size_t i) { head[i] = deflated(first[i].second); });
    work.finish();
    QByteArray out;
    {
      ZipOut zip(path);
      for (std::size_t i = 0; i < first.size(); ++i) zip.add(first[i].first, head[i]);
      for (std::size_t i = 0; i < files.size(); ++i) zip.add(files[i].path, done[i]);
      out = zip.finish();
    }
    done.clear();
    return out;
  }

 private:
  std::vector<ZipFile> files;
  std::vector<Deflated> done;
  PoolBatch work;  // last: it goes first, waiting for the jobs that fill `done`
};

}  // namespace

QStringList filesOf(const QString& folder, const Manifest& manifest, const InkDocs& inks) {
  QStringList out;
  std::set<QString> seen;
  for (const PageEntry& entry : manifest.pages) {
    addPageFiles(out, seen, folder, entry, inks);
    if (entry.side) addPageFiles(out, seen, folder, *entry.side, inks);
  }
  return out;
}

void bakeCuts(const QString& folder, const Manifest& manifest, FileMap& files) {
  for (const PageEntry& entry : manifest.pages) {
    if (entry.kind != PageKind::pdf || !entry.ink) continue;
    const auto picture = findFile(files, layerName(*entry.ink, ".layer.png"));
    const auto ink = findFile(files, *entry.ink);
    if (picture == files.end() || ink == files.end()) continue;
    Json object = strict::parse(ink->second, *entry.ink);
    strict::object(object, "ink file");
    QList<Stroke> cuts;
    if (const Json* list = strict::optionalArray(object, "cuts"))
      for (const Json& cut : *list) cuts << Stroke::fromJson(cut);
    if (cuts.isEmpty()) continue;
    const auto layer = readLayer(folder, entry);
    if (!layer) continue;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!bakeLayer(layer->image, layer->rect, cuts).save(&buffer, "PNG"))
      throw std::runtime_error("Could not encode the raster layer of page " + entry.id.toStdString());
    picture->second = png;
    object.erase("cuts");
    ink->second = jsonBytes(object);
  }
}

QString attachmentFolder(const QString& folder) {
  return QDir(folder).filePath(".attachments");
}

std::vector<SubNote> readPdfAttachments(const QString& folder) {
  std::vector<SubNote> out;
  const QString root = attachmentFolder(folder);
  const QFileInfo rootInfo(root);
  if (!rootInfo.isDir() || rootInfo.isSymLink()) return out;
  QStringList subs;
  for (const QFileInfo& info : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
    if (!info.isSymLink()) subs << info.filePath();
  std::sort(subs.begin(), subs.end());
  try {
    for (const QString& sub : subs) {
      // A sub-note made here holds source/attachment.pdf; one restored by an
      // unpack holds source/note.pdf. Both must survive the next pack.
      const QDir dir(sub);
      if (!QFileInfo(dir.filePath("source/attachment.pdf")).isFile() &&
          !QFileInfo(dir.filePath("source/note.pdf")).isFile())
        continue;
      const Manifest manifest = Manifest::readNow(sub);
      if (!manifest.title || manifest.pages.empty() || manifest.pages.front().kind != PageKind::pdf) continue;
      out.push_back({sub, *manifest.title});
    }
  } catch (const FileSystemError&) {
    return {};
  }
  return out;
}

std::vector<PackedSubNote> attachedNotes(const QString& folder, const PackTools& tools) {
  std::vector<PackedSubNote> out;
  for (const SubNote& sub : readPdfAttachments(folder)) {
    out.push_back({folderName(sub.folder), sub.title, packNote(sub.folder, tools)});
  }
  return out;
}

QString uniqueSubNoteName(const QStringList& taken, const QString& title) {
  const QString base = cleanName(title);
  QString name = base + ".pdf";
  for (int n = 2; taken.contains(name, Qt::CaseSensitive); ++n) name = base + QStringLiteral(" (%1).pdf").arg(n);
  return name;
}

QByteArray zipFiles(const FileMap& files) {
  std::vector<ZipFile> taken;
  for (const auto& [path, bytes] : files) taken.push_back({path, bytes});
  return DeflatedFiles(std::move(taken), QString()).zipAfter({});
}

namespace {

// The packed note's bytes, or nothing when it is written into `file`.
QByteArray packInto(const QString& folder, const PackTools& tools, const QString& file) {
  crumb("pack " + folder);
  const Manifest manifest = Manifest::readNow(folder);
  const InkDocs inks = InkDocs::read(folder, manifest);
  const std::vector<ExportPart> parts = exportPartsOf(folder, manifest, inks);
  const QStringList paths = filesOf(folder, manifest, inks);
  // Only the files of PDF pages with eraser cuts are read now, to bake them;
  // the rest are read as they are compressed.
  QStringList cutPaths;
  for (const PageEntry& entry : manifest.pages)
    if (entry.kind == PageKind::pdf && entry.ink && !inks.of(folder, entry).cuts().isEmpty())
      for (const QString& path : {*entry.ink, layerName(*entry.ink, ".layer.png")})
        if (paths.contains(path)) cutPaths << path;
  FileMap cutFiles(std::size_t(cutPaths.size()));
  poolEach(cutFiles.size(), [&](std::size_t i) {
    cutFiles[i] = {cutPaths[qsizetype(i)], readNoteFile(folder, cutPaths[qsizetype(i)])};
  });
  bakeCuts(folder, manifest, cutFiles);
  std::vector<ZipFile> files;
  for (const QString& path : paths) {
    const auto baked = findFile(cutFiles, path);
    files.push_back({path, baked == cutFiles.end() ? std::nullopt : std::optional<QByteArray>(baked->second)});
  }
  cutFiles.clear();
  const QString words = wordsOf(folder, manifest, inks);

  // Into a file, the zip and each sub-note go after the engine saved the
  // rest, from scratch files beside it; the engine holds stand-ins until then.
  RemovedAtEnd scratch;
  const QString zipPath = file.isEmpty() ? QString() : file + ".zip";
  std::vector<PackedSubNote> subNotes;
  std::vector<QString> subPaths;
  if (file.isEmpty()) {
    subNotes = attachedNotes(folder, tools);
  } else {
    scratch.paths << zipPath;
    for (const SubNote& sub : readPdfAttachments(folder)) {
      const QString path = file + QStringLiteral(".%1.pdf").arg(subPaths.size() + 1);
      scratch.paths << path;
      packInto(sub.folder, tools, path);
      subNotes.push_back({folderName(sub.folder), sub.title, {}});
      subPaths.push_back(path);
    }
  }
  std::vector<FileFill> fills;

  // The folder's files are compressed on the pool while the pages are made.
  DeflatedFiles deflating(std::move(files), folder);
  ExportInfo info;
  ExportHooks hooks;
  hooks.readFile = [&](const QString& path) { return readNoteFile(folder, path); };
  hooks.look = tools.look;
  hooks.formulaPng = tools.formulaPng;
  hooks.fontFolder = tools.fontFolder;
  hooks.attachments = [&](const PresentNames& present) -> AttachmentSet {
    const QStringList remove{"plumwick.zip", "note.md"};
    // The base document's own embedded files stay: a sub-note must not take
    // one of their names, or adding it would fail.
    QStringList taken;
    if (!subNotes.empty())
      for (const QString& name : present())
        if (!remove.contains(name)) taken << name;
    NamedFiles subFiles;
    Json attachments = Json::array();
    if (!file.isEmpty()) fills = {{"plumwick.zip", zipPath}};
    for (std::size_t i = 0; i < subNotes.size(); ++i) {
      const PackedSubNote& sub = subNotes[i];
      const QString name = uniqueSubNoteName(taken, sub.title);
      taken << name;
      subFiles.emplace_back(name, sub.pdf);
      if (i < subPaths.size()) fills.push_back({name, subPaths[i]});
      attachments.push_back({{"folder", strict::utf8(sub.folder)}, {"file", strict::utf8(name)}});
    }
    const FileMap bookkept{{QString::fromLatin1(Manifest::fileName), jsonBytes(packedManifest(manifest, info))},
                           {"pdf.json", jsonBytes(bookkeeping(info, attachments))}};
    NamedFiles add{{"note.md", words.toUtf8()}, {"plumwick.zip", deflating.zipAfter(bookkept, zipPath)}};
    add.insert(add.end(), subFiles.begin(), subFiles.end());
    return {add, remove};
  };
  if (file.isEmpty()) return exportNote(parts, hooks, info);
  hooks.fills = [&] { return fills; };
  exportNoteTo(parts, hooks, info, file);
  return {};
}

}  // namespace

QByteArray packNote(const QString& folder, const PackTools& tools) {
  return packInto(folder, tools, QString());
}

void packNoteToFile(const QString& folder, const QString& file, const PackTools& tools) {
  packInto(folder, tools, file);
}

void writeNotePdf(const QString& folder, const QString& file, const PackTools& tools) {
  // Written straight into the ".tmp": a packed note is many megabytes, and
  // it is never held whole. The ".tmp" is made new, as replaceFile makes it.
  const QString tmp = file + ".tmp";
  FileOps& ops = realFileOps();
  try {
    ops.writeDurably(tmp, QByteArray());
    packInto(folder, tools, tmp);
    ops.syncFile(tmp);
    SwapFile::swapFor(tmp, file, ops);
  } catch (...) {
    ::unlink(QFile::encodeName(tmp).constData());  // never leave a half-written sibling behind
    throw;
  }
  ops.syncFolder(QFileInfo(file).absolutePath());
}

QFuture<void> writeNotePdfAsync(const QString& folder, const QString& file, const PackTools& tools) {
  return poolRun([folder, file, &tools] { writeNotePdf(folder, file, tools); });
}

}  // namespace plumwick
