#pragma once
// Unpacking a packed note PDF into a note working folder that the editor can
// open: the zip of the folder comes out as files, and the PDF itself, without
// the note's own annotations, with its page boxes put back and without the
// container's embedded files, becomes source/note.pdf.
#include <QFuture>
#include <QString>

#include "app/pdf/pdf_types.h"

namespace plumwick {

// The sum of the declared sizes of a packed note's zip entries may not exceed this.
inline constexpr std::uint64_t packedNoteLimit = std::uint64_t(1) << 30;

// True when `file` is a packed note and was unpacked into `folder` (made with
// its parents), false when it is no packed note; then nothing was written.
// Runs on the thread pool. Fails with PdfError when the engine cannot open
// the file, with NoteFormatError when the note's page bookkeeping is damaged
// (before anything is written), and with FileSystemError when writing fails
// (the folder may then be partly written).
QFuture<bool> unpackNote(const QString& file, const QString& folder);

// The same for a document open on the shared PDF engine, which stays open.
// Blocks on the engine: call it off the UI thread.
bool unpackDocument(PdfHandle document, const QString& folder);

}  // namespace plumwick
