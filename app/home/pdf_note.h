#pragma once
// A folder note made from a PDF: its copy under source/ and one PDF page per
// page, with the PDF's own annotations taken in as editable content.
#include <QString>

#include "app/base/swap_file.h"

namespace plumwick {

class NoteLibrary;

struct MadePdfNote {
  QString folder;
  QString text;  // the first page's text, "" when it has none
};

// Makes the note in `inFolder`, named after the file. Blocks on the disk and
// the PDF engine: a worker's job. A failure removes the half-made note
// folder and reaches the caller ("the PDF has no pages" for an empty one).
MadePdfNote makePdfNote(NoteLibrary& library, FileOps& ops, const QString& path, const QString& inFolder);

// The last component of a path, split at "/" or "\".
QString fileNameOf(const QString& path);

}  // namespace plumwick
