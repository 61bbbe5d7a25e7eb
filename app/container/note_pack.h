#pragma once
// Packing a note's working folder into its packed note PDF: the pages come
// from the export, the folder's files go into the attached zip with the
// bookkeeping that the unpack needs, and the sub-notes are attached packed.
#include <QByteArray>
#include <QFuture>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "app/container/note_export.h"
#include "app/model/manifest.h"

namespace plumwick {

// Ordered files by their note-relative path.
using FileMap = std::vector<std::pair<QString, QByteArray>>;

// What packing needs besides the folder: the look of text boxes, the
// formula pictures and the text faces of fresh pages.
struct PackTools {
  const textBox::Look* look = nullptr;
  FormulaPng formulaPng;  // none: formulas are neither drawn nor stamped
  QString fontFolder;     // holds the Nunito faces
};

// The bytes of the packed note PDF of the note in `folder`. Blocks on the
// PDF engine and the thread pool: call it off the UI thread. Every failure
// (an unreadable file, damaged JSON, the export) reaches the caller.
QByteArray packNote(const QString& folder, const PackTools& tools);
// Packs the note into `file`, which must exist and is written over from its
// start, never held whole in memory. Neither flushes nor renames. Blocks.
void packNoteToFile(const QString& folder, const QString& file, const PackTools& tools);
// Packs the note and replaces `file` with the result through its ".tmp";
// a failure leaves `file` as it was. Blocks.
void writeNotePdf(const QString& folder, const QString& file, const PackTools& tools);
// writeNotePdf on the thread pool; `tools` must outlive it.
QFuture<void> writeNotePdfAsync(const QString& folder, const QString& file, const PackTools& tools);

// The working folder's files that go into the zip, in page order, each once.
QStringList filesOf(const QString& folder, const Manifest& manifest, const InkDocs& inks = InkDocs());
// Applies the eraser cuts of PDF pages to their raster layers in `files`
// and takes the cuts out of their ink files there; the folder is untouched.
void bakeCuts(const QString& folder, const Manifest& manifest, FileMap& files);

struct SubNote {
  QString folder;
  QString title;
};
// The sub-notes below `folder`'s ".attachments", sorted by folder path:
// note folders with a title whose first page is a PDF page from
// source/attachment.pdf (made here) or source/note.pdf (restored by an
// unpack). A file-system error gives none.
std::vector<SubNote> readPdfAttachments(const QString& folder);
QString attachmentFolder(const QString& folder);

struct PackedSubNote {
  QString folder;  // its folder's name
  QString title;
  QByteArray pdf;
};
std::vector<PackedSubNote> attachedNotes(const QString& folder, const PackTools& tools);

// The embedded-file name for a sub-note: its title cleaned as the library
// cleans names (forbidden characters and runs of whitespace become one
// space, outer dots go, at most 60 characters, "Untitled" when nothing is
// left) + ".pdf", or + " (2).pdf", " (3).pdf" ... when taken.
QString uniqueSubNoteName(const QStringList& taken, const QString& title);

// A zip archive of the files: UTF-8 names, deflate, mode 0644. Throws
// std::runtime_error when the archive cannot be written.
QByteArray zipFiles(const FileMap& files);

}  // namespace plumwick
