#pragma once
// OneNote shows a file printed onto a page as one picture per printed page
// (a printout) and keeps the inserted file itself in its cache. When the
// printouts of a page are exactly the pages of PDFs inserted on it, the note
// is made of those PDF pages, with what lies over each printout laid onto its
// PDF page and the rest on note pages around them. Every readable inserted
// PDF is also kept as a sub-note of the new note.
//
// Everything here blocks on the disk and the PDF engine: run it off the UI
// thread.
#include <QString>
#include <optional>
#include <vector>

#include "app/library/note_library.h"
#include "app/onenote/onenote_page.h"
#include "app/pdf/pdf_provider.h"

namespace plumwick::detail {

// A readable PDF inserted on a page.
struct CandidatePdf {
  QString name;  // the inserted file's name, trimmed
  QString path;  // OneNote's cached copy
  // Each page's height divided by its width, in page order; none for a page
  // without a finite, positive size, which then matches no printout.
  std::vector<std::optional<double>> shapes;
};

// The page's inserted files whose cached copy begins "%PDF-" and opens in the
// engine with at least one page, in page order. Every other file is passed
// over.
std::vector<CandidatePdf> cachedPdfs(const OneNotePage& page, PdfProvider& pdf);

// Stores each candidate as a sub-note in the note's ".attachments" folder,
// named by its position (8 digits), "-" and a fresh id, and lowers the
// page's "attached file" count for each one stored. A file-system error
// passes over that PDF and removes what was made of it.
void saveOneNoteAttachments(NoteLibrary& library, const QString& note, OneNotePage& page,
                            const std::vector<CandidatePdf>& pdfs);

// Writes the note in `note` from the PDF pages that the page's printouts
// show, when exactly one run of consecutive candidates matches them; false,
// with nothing written, otherwise.
bool pdfNote(NoteLibrary& library, const QString& note, const OneNotePage& page, const std::vector<CandidatePdf>& pdfs);

}  // namespace plumwick::detail
