// The changes to the library on disk. Every move and rename refuses to
// replace an existing entry; only the atomic replace of a file through its
// ".tmp" sibling overwrites.
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include "app/base/json_text.h"
#include "app/library/library_disk.h"
#include "app/library/library_names.h"
#include "app/library/note_library.h"
#include "app/model/manifest.h"
#include "app/model/note_paths.h"

namespace plumwick {

using LibraryDisk::join;
using LibraryDisk::Kind;

namespace {

QString utf8OrThrow(const QByteArray& bytes, const QString& path) {
  // Stateless makes a character cut off at the end of the bytes an error too, instead of being
  // held back for a next call.
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decode(bytes);
  if (decode.hasError()) throw JsonError(("not UTF-8: " + path).toStdString());
  return text;
}

// For clean-up after a failure: an error in here must not take the place of the one being handled.
void removeQuietly(FileOps& ops, const QString& path) {
  try {
    ops.removeTree(path);
  } catch (...) {
  }
}

}  // namespace

void NoteLibrary::replaceFile(const QString& target, const QByteArray& bytes) {
  SwapFile::replaceFile(target, bytes, ops);
}

QString NoteLibrary::createNote(const QString& noteName, const QString& folder, bool autoName, bool blank) {
  ops.makePath(folder);
  const QString note = join(folder, Library::uniqueName(folder, Library::cleanName(noteName)));
  ops.makeFolder(note);
  // A blank note is the bare folder, with no manifest and no page written.
  if (blank) return note;
  PageEntry page;
  page.id = "p1";
  page.kind = PageKind::flow;
  page.md = "note.md";
  page.ink = "note.ink.json";
  try {
    // An automatic name is also stored as the title, as it was given and before cleaning, with the
    // flag that dropIfEmpty asks for. A chosen name gives no title, so the folder's name alone
    // carries it.
    writeManifest(note, {page}, autoName ? std::optional<QString>(noteName) : std::nullopt, autoName);
  } catch (...) {
    // A folder without its manifest would show as an empty subject.
    removeQuietly(ops, note);
    throw;
  }
  return note;
}

void NoteLibrary::writeManifest(const QString& noteFolder, const std::vector<PageEntry>& pages,
                                const std::optional<QString>& title, bool autoName) {
  Manifest m;
  m.pages = pages;
  m.title = title;
  m.autoTitle = autoName;
  m.writeNow(noteFolder, ops);
}

QString NoteLibrary::createFolder(const QString& folderName, const std::optional<QString>& inside) {
  const QString dir = inside.value_or(rootDir);
  ops.makePath(dir);
  const QString folder = join(dir, Library::uniqueName(dir, Library::cleanName(folderName, "New subject")));
  ops.makeFolder(folder);
  return folder;
}

void NoteLibrary::setFolderColor(const QString& folder, std::uint32_t colour) {
  // The file is written anew as a whole, so "color" is its one key afterwards.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["color"] = colour;
  replaceFile(join(folder, "folder.json"), jsonBytes(json));
}

QString NoteLibrary::rename(const QString& entry, const QString& newName) {
  if (LibraryDisk::kindOf(entry) == Kind::file) return renameNote(entry, newName);
  const QString current = name(entry);
  const QString wanted = Library::cleanName(newName, current);
  if (wanted == current) return entry;
  const QString parent = LibraryDisk::parentOf(entry);
  const QString target = join(parent, Library::uniqueName(parent, wanted));
  ops.renameNoReplace(entry, target);
  return target;
}

// A PDF has just its file name to change. A folder note keeps the full title in its manifest, up
// to 120 characters, and the folder name, at most 60, is derived from it. The title is saved
// first, so it stands even when the folder cannot be renamed yet; the result is the path the note
// has at the end.
QString NoteLibrary::renameNote(const QString& note, const QString& newTitle) {
  const QString title = Library::cleanTitle(newTitle);
  if (title.isEmpty()) return note;
  if (LibraryDisk::kindOf(note) == Kind::file) {
    const QString current = noteName(note);
    const QString wanted = Library::cleanName(title, current);
    if (wanted == current) return note;
    const QString parent = LibraryDisk::parentOf(note);
    const QString target = join(parent, Library::uniquePdfName(parent, wanted));
    ops.renameNoReplace(note, target);
    return target;
  }
  Manifest m = Manifest::readNow(note);
  m.title = title;
  m.writeNow(note, ops);
  return syncFolderName(note);
}

// True when the folder name is the wanted name, in any letter case, or that name with a number
// behind it as uniqueName adds. Without the number, a folder "Biology 2" titled "Biology" beside
// another "Biology" would find both names taken and become "Biology 3", and move on again at each
// later sync.
bool NoteLibrary::agrees(const QString& folderName, const QString& wanted) {
  const QRegularExpression pattern("^" + QRegularExpression::escape(wanted) + "( [0-9]+)?$",
                                   QRegularExpression::CaseInsensitiveOption);
  return pattern.match(folderName).hasMatch();
}

// The flag says whether the matter is settled: true when there is no title, when the name agrees
// or when the rename worked, false when a file-system error makes another try worthwhile. Other
// exceptions pass through.
std::pair<QString, bool> NoteLibrary::syncFolderNameAttempt(const QString& folderNote) {
  try {
    const Manifest m = Manifest::readNow(folderNote);
    if (!m.title) return {folderNote, true};
    const QString current = name(folderNote);
    const QString wanted = Library::cleanName(*m.title, current);
    if (agrees(current, wanted)) return {folderNote, true};
    const QString parent = LibraryDisk::parentOf(folderNote);
    const QString target = join(parent, Library::uniqueName(parent, wanted));
    ops.renameNoReplace(folderNote, target);
    return {target, true};
  } catch (const FileSystemError&) {
    return {folderNote, false};  // still held open, or the name was taken meanwhile
  }
}

// Tries once and then up to `retries` times more: with 3 there are at most four attempts and three
// sleeps between them. After the last failure the old path comes back, which is still where the
// note is.
QString NoteLibrary::syncFolderName(const QString& folderNote, int everyMs, int retries) {
  for (int attempt = 0;; ++attempt) {
    const auto [result, agreed] = syncFolderNameAttempt(folderNote);
    if (result != folderNote || attempt >= retries || agreed) return result;
    ops.sleepMs(everyMs);
  }
}

// No folder means the library's root. Paths are compared as text, and a move to where the entry
// already lies is refused as well.
bool NoteLibrary::canMove(const QString& entry, const std::optional<QString>& folder) const {
  const QString target = folder.value_or(rootDir);
  if (target == LibraryDisk::parentOf(entry)) return false;
  if (target == entry) return false;
  // The separator matters: "/lib/Maths" must not go into "/lib/Maths/Algebra", but "/lib/Maths 2"
  // merely begins with the same letters and is allowed.
  if (target.startsWith(entry + u'/') || target.startsWith(entry + u'\\')) return false;
  return true;
}

QString NoteLibrary::move(const QString& entry, const QString& folder) {
  if (!canMove(entry, folder)) return entry;
  // A PDF passes its bare note name because uniquePdfName adds the extension, so that a number
  // lands before ".pdf" and not behind it.
  const QString newName = LibraryDisk::kindOf(entry) == Kind::file ? Library::uniquePdfName(folder, noteName(entry))
                                                                   : Library::uniqueName(folder, name(entry));
  const QString target = join(folder, newName);
  ops.renameNoReplace(entry, target);
  return target;
}

// Sets a note aside only when it was named automatically and has one flow page with neither text
// nor ink content. Each doubt on the way returns false and keeps the note; a page file that does
// not exist counts as empty.
bool NoteLibrary::dropIfEmpty(const QString& folderNote) {
  // The match is lazy, so text between two comments on a line survives. The dot stops at a line
  // end, so a comment over several lines stays and counts as text.
  static const QRegularExpression comment(QStringLiteral("<!--.*?-->"));
  try {
    const Manifest m = Manifest::readNow(folderNote);
    if (!m.autoTitle || m.pages.size() != 1 || m.pages.front().kind != PageKind::flow) return false;
    const PageEntry& page = m.pages.front();
    if (page.md) {
      const QString path = resolveNotePath(folderNote, *page.md);
      if (LibraryDisk::isFile(path)) {
        QString text = utf8OrThrow(ops.readWhole(path), path);
        text.remove(comment);
        if (!text.trimmed().isEmpty()) return false;
      }
    }
    if (page.ink) {
      const QString path = resolveNotePath(folderNote, *page.ink);
      if (LibraryDisk::isFile(path)) {
        const auto json = parseJson(ops.readWhole(path));
        if (json.is_object())
          for (const char* key : {"strokes", "texts", "highlights", "cuts", "pictures"}) {
            const auto it = json.find(key);
            // Anything there that is not an empty list may be content.
            if (it != json.end() && !(it->is_array() && it->empty())) return false;
          }
      }
    }
  } catch (...) {
    return false;  // a note that cannot be read is kept
  }
  // Attempts count from 1, so setAsideAttempts is the total number of tries, with a sleep only
  // between them.
  for (int attempt = 1;; ++attempt) {
    try {
      setAside(folderNote);
      return true;
    } catch (const FileSystemError&) {
      if (attempt >= setAsideAttempts) return false;
    }
    ops.sleepMs(setAsideDelayMs);
  }
}

namespace {

// Left in a folder note while its PDF takes its name: which PDF, with its
// size and time, so that a conversion cut off before the folder was set
// aside is finished at the next try instead of making a second PDF.
const QString convertingMark = QStringLiteral(".converting.json");

}  // namespace

// Finds the PDF of a conversion that was cut off, by the mark left in the folder. The PDF counts
// only when its size and time still equal the recorded ones; otherwise the mark is removed and the
// caller converts afresh.
std::optional<QString> NoteLibrary::convertedBefore(const QString& folderNote) {
  const QString mark = join(folderNote, convertingMark);
  if (!LibraryDisk::isFile(mark)) return std::nullopt;
  try {
    const auto record = parseJson(ops.readWhole(mark));
    const QString pdfName = QString::fromStdString(record.at("pdf").get<std::string>());
    // The name comes from a file, so a slash is refused: "../x.pdf" would lead out of the folder
    // that holds the note.
    if (!pdfName.isEmpty() && !pdfName.contains(u'/') && pdfName.endsWith(".pdf")) {
      const QString pdf = join(LibraryDisk::parentOf(folderNote), pdfName);
      const LibraryDisk::Status status = LibraryDisk::statusOf(pdf);
      if (status.kind == Kind::file && status.size == record.at("size").get<std::int64_t>() &&
          status.modifiedUs == record.at("modified").get<std::int64_t>())
        return pdf;
    }
  } catch (...) {
    // A damaged mark is as good as none.
  }
  removeQuietly(ops, mark);
  return std::nullopt;
}

// Goes in a fixed order: pack under the hidden name, set the time, write the mark, rename to the
// final name, set the folder aside. A PDF found by convertedBefore skips straight to the last
// step.
std::optional<QString> NoteLibrary::convertToPdf(const QString& folderNote, NotePacker& packer) {
  const QString parent = LibraryDisk::parentOf(folderNote);
  const QString mark = join(folderNote, convertingMark);
  std::optional<QString> made = convertedBefore(folderNote);
  if (!made) {
    const QString base = name(folderNote);
    QString pdfName = base + ".pdf";
    // uniquePdfName would not do here: it also avoids names of folders, and the note's own folder
    // has this one, so "Biology" would become "Biology 2.pdf" with no such PDF there.
    for (qint64 n = 2; LibraryDisk::exists(join(parent, pdfName)); ++n)
      pdfName = base + u' ' + QString::number(n) + ".pdf";
    const QString pdf = join(parent, pdfName);
    const NoteInfo facts = info(folderNote);

    // Packed under a hidden name first, so a half-written PDF is never listed
    // and a file that takes the chosen name meanwhile is never replaced.
    const QString packing = join(parent, "." + pdfName + ".packing");
    try {
      packer.writeNotePdf(folderNote, packing);
      LibraryDisk::setModified(packing, facts.modifiedUs);
      // Read back after the time is set, because the mark must equal what statusOf reports later,
      // even where the file system stores times more coarsely.
      const LibraryDisk::Status packed = LibraryDisk::statusOf(packing);
      nlohmann::ordered_json record;
      record["pdf"] = pdfName.toStdString();
      record["size"] = packed.size;
      record["modified"] = packed.modifiedUs;
      // The mark must be on disk before the rename. Cut off between the two, the named PDF is
      // missing, so convertedBefore discards the mark and packing starts over.
      ops.writeDurably(mark, jsonBytes(record));
      ops.renameNoReplace(packing, pdf);
    } catch (...) {
      removeQuietly(ops, packing);
      removeQuietly(ops, packing + ".tmp");
      removeQuietly(ops, mark);
      return std::nullopt;
    }
    made = pdf;
  }
  try {
    setAside(folderNote);
  } catch (const FileSystemError&) {
    // The folder stays a note; a PDF beside it would be converted again at
    // every start, so this conversion counts as failed.
    removeQuietly(ops, *made);
    removeQuietly(ops, mark);
    return std::nullopt;
  } catch (...) {
    // Other errors are undone the same way but passed on, where a file-system error becomes an
    // empty result.
    removeQuietly(ops, *made);
    removeQuietly(ops, mark);
    throw;
  }
  return made;
}

}  // namespace plumwick
