/*
 * Loads and saves the ink and text of one page. The constructor resolves the paths and builds the
 * marker line; the blocking methods then do the work, and the future-returning ones run them on
 * the pool. Each pool job holds its own copy of the object, so the caller's may be gone before the
 * job ends.
 */
#include "app/model/note_files.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "app/base/json_text.h"
#include "app/base/pool_run.h"
#include "app/base/swap_file.h"
#include "app/model/ink_fast_read.h"
#include "app/model/markdown.h"
#include "app/model/note_paths.h"
#include "app/model/strict_json.h"

namespace plumwick {
namespace {

// A missing file gives nullopt, which the loaders turn into an empty page or text; a file that
// exists but cannot be read throws, so it is not mistaken for an empty one.
std::optional<QByteArray> readIfThere(const QString& path) {
  QFile file(path);
  if (!file.exists()) return std::nullopt;
  if (!file.open(QIODevice::ReadOnly)) throw FileSystemError("Could not read the file", path, int(file.error()));
  QByteArray bytes = file.readAll();
  // readAll has no failure result of its own; without this check a read cut short would pass as
  // the whole file.
  if (file.error() != QFileDevice::NoError) throw FileSystemError("Could not read the file", path, int(file.error()));
  return bytes;
}

}  // namespace

NoteFiles::NoteFiles(const QString& folder, const PageEntry& entry, bool sheet) {
  if (!entry.ink) throw NoteFormatError(("The page " + entry.id + " has no ink file").toStdString());
  ink = resolveNotePath(folder, *entry.ink);
  if (entry.md) text = resolveNotePath(folder, *entry.md);
  widePage = entry.kind == PageKind::pdf || sheet;
  // Only the last path segment goes in: "pages/a.ink.json" gives "<!-- ink: a.ink.json -->".
  markerLine = "<!-- ink: " + entry.ink->section(u'/', -1) + " -->";
}

void NoteFiles::write(const QString& file, const QByteArray& bytes, FileOps& ops) {
  SwapFile::writeWhole(file, bytes, ops);
}

Doc NoteFiles::loadNow() const {
  const auto bytes = readIfThere(ink);
  if (!bytes) return Doc();
  if (std::optional<Doc> quick = fastInkDoc(*bytes)) return std::move(*quick);
  return Doc::fromInkJson(strict::parse(*bytes, ink), widePage);
}

void NoteFiles::saveNow(const Doc& doc, FileOps& ops) const {
  // Built before either write, so a refusal leaves both files untouched.
  const QByteArray bytes = jsonBytes(doc.toInkJson());  // refuses a number that is not finite
  if (text && !QFileInfo::exists(*text)) saveTextNow(QString(), ops);
  write(ink, bytes, ops);
}

QString NoteFiles::loadTextNow() const {
  if (!text) return QString();
  const auto bytes = readIfThere(*text);
  if (!bytes) return QString();
  // Bad UTF-8 fails the load rather than being saved back with its bytes lost.
  // A leading U+FEFF is text the pupil typed, so it is kept, not taken as a mark.
  QStringDecoder decode(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString content = decode(*bytes);
  if (decode.hasError()) throw NoteFormatError(("The page text " + *text + " is not UTF-8").toStdString());
  content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Longest ending first: "Hi\n\n", marker, "\n" must come back as "Hi". Were the shorter endings
  // tried first, the blank line would stay in the text and grow with every load and save.
  for (const QString& ending : {"\n\n" + markerLine + "\n", markerLine + "\n", markerLine}) {
    if (content.endsWith(ending)) {
      content.chop(ending.size());
      break;
    }
  }
  return content;
}

void NoteFiles::saveTextNow(const QString& body, FileOps& ops) const {
  const QString stored = bulletsForFile(body);
  if (!text) return;
  // An empty body stores the marker line alone, which loadTextNow cuts back to "".
  const QString content = stored.isEmpty() ? markerLine + "\n" : stored + "\n\n" + markerLine + "\n";
  write(*text, content.toUtf8(), ops);
}

QFuture<Doc> NoteFiles::load() const {
  return poolRun([self = *this] { return self.loadNow(); });
}

QFuture<void> NoteFiles::save(const Doc& doc) const {
  return poolRun([self = *this, doc] { self.saveNow(doc); });
}

QFuture<QString> NoteFiles::loadText() const {
  return poolRun([self = *this] { return self.loadTextNow(); });
}

QFuture<void> NoteFiles::saveText(const QString& body) const {
  return poolRun([self = *this, body] { self.saveTextNow(body); });
}

}  // namespace plumwick
