#include "app/container/note_pack.h"

#include <zip.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <set>
#include <stdexcept>

#include "app/base/json_text.h"
#include "app/base/pool_run.h"
#include "app/base/swap_file.h"
#include "app/base/trace.h"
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

void addPageFiles(QStringList& out, std::set<QString>& seen, const QString& folder, const PageEntry& entry) {
  auto add = [&](const std::optional<QString>& path) {
    if (path && isFileIn(folder, *path) && seen.insert(*path).second) out << *path;
  };
  add(entry.md);
  add(entry.ink);
  if (entry.kind == PageKind::canvas && isSafePageId(entry.id)) add("pages/" + entry.id + ".canvas");
  if (!entry.ink) return;
  add(layerName(*entry.ink, ".layer.png"));
  add(layerName(*entry.ink, ".layer.json"));
  const Doc doc = NoteFiles(folder, entry, false).loadNow();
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

// A libzip archive written into memory; every failure becomes an error.
class ZipOut {
 public:
  ZipOut() {
    zip_error_init(&error);
    source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!source) fail("Could not start the zip");
    archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    if (!archive) {
      zip_source_free(source);
      source = nullptr;
      fail("Could not start the zip");
    }
    zip_source_keep(source);  // read the bytes back after closing
  }
  ~ZipOut() {
    if (archive) zip_discard(archive);
    if (source) zip_source_free(source);
    zip_error_fini(&error);
  }
  void add(const QString& name, const QByteArray& bytes) {
    const QByteArray utf8 = name.toUtf8();
    // libzip reads the data when the archive closes; the map outlives that.
    zip_source_t* data = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    if (!data) fail("Could not add " + name + " to the zip");
    const zip_int64_t index = zip_file_add(archive, utf8.constData(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(data);
      fail("Could not add " + name + " to the zip");
    }
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6) < 0 ||
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(0100644) << 16) <
            0)
      fail("Could not add " + name + " to the zip");
  }
  QByteArray finish() {
    if (zip_close(archive) < 0) fail("Could not write the zip");
    archive = nullptr;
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

}  // namespace

QStringList filesOf(const QString& folder, const Manifest& manifest) {
  QStringList out;
  std::set<QString> seen;
  for (const PageEntry& entry : manifest.pages) {
    addPageFiles(out, seen, folder, entry);
    if (entry.side) addPageFiles(out, seen, folder, *entry.side);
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
    const QString name = sub.folder.split(QRegularExpression("[/\\\\]")).last();
    out.push_back({name, sub.title, packNote(sub.folder, tools)});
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
  ZipOut zip;
  for (const auto& [name, bytes] : files) zip.add(name, bytes);
  return zip.finish();
}

QByteArray packNote(const QString& folder, const PackTools& tools) {
  crumb("pack " + folder);
  const Manifest manifest = Manifest::readNow(folder);
  const std::vector<ExportPart> parts = exportPartsOf(folder, manifest);
  FileMap files;
  for (const QString& path : filesOf(folder, manifest)) files.emplace_back(path, readNoteFile(folder, path));
  bakeCuts(folder, manifest, files);
  const QString words = wordsOf(folder, manifest);

  const std::vector<PackedSubNote> subNotes = attachedNotes(folder, tools);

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
    for (const PackedSubNote& sub : subNotes) {
      const QString name = uniqueSubNoteName(taken, sub.title);
      taken << name;
      subFiles.emplace_back(name, sub.pdf);
      attachments.push_back({{"folder", strict::utf8(sub.folder)}, {"file", strict::utf8(name)}});
    }
    FileMap zipped{{QString::fromLatin1(Manifest::fileName), jsonBytes(packedManifest(manifest, info))},
                   {"pdf.json", jsonBytes(bookkeeping(info, attachments))}};
    zipped.insert(zipped.end(), files.begin(), files.end());
    // Compression is the heavy part; keep it off whichever thread asked.
    auto zipped_bytes = poolRun([zipped = std::move(zipped)] { return zipFiles(zipped); });
    zipped_bytes.waitForFinished();
    NamedFiles add{{"note.md", words.toUtf8()}, {"plumwick.zip", zipped_bytes.result()}};
    add.insert(add.end(), subFiles.begin(), subFiles.end());
    return {add, remove};
  };
  return exportNote(parts, hooks, info);
}

void writeNotePdf(const QString& folder, const QString& file, const PackTools& tools) {
  SwapFile::replaceFile(file, packNote(folder, tools));
}

QFuture<void> writeNotePdfAsync(const QString& folder, const QString& file, const PackTools& tools) {
  return poolRun([folder, file, &tools] { writeNotePdf(folder, file, tools); });
}

}  // namespace plumwick
