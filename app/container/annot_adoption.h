#pragma once
// Taking what other PDF programs drew and typed into a note's source PDFs
// into the note as its own editable content: Ink annotations become strokes,
// Highlight annotations highlights over the page's characters, FreeText
// annotations text boxes. The cleaned PDF replaces the source, and a marker
// beside it makes each source adopted only once.
#include <QByteArray>
#include <QFuture>
#include <QString>
#include <map>
#include <optional>
#include <set>

#include "app/model/doc.h"
#include "app/model/manifest.h"
#include "app/model/page_entry.h"
#include "app/pdf/adopt_batches.h"

namespace plumwick {

// A picture taken from a page: premultiplied blue, green, red, alpha, rows
// top to bottom without gaps; `rect` in page units.
struct OverlayImage {
  QByteArray pixels;
  int width = 0;
  int height = 0;
  PageRect rect;
};

// What was taken from one page, in the page's annotation order.
struct ImportedAnnots {
  QList<Stroke> strokes;
  QList<TextBox> texts;
  QList<PdfHighlight> highlights;
  std::optional<OverlayImage> overlay;
  bool isEmpty() const { return strokes.isEmpty() && texts.isEmpty() && highlights.isEmpty() && !overlay; }
};

// The PDF after the removals, and what came out of each page (from 0).
struct TakenAnnots {
  QByteArray bytes;
  std::map<int, ImportedAnnots> pages;
};

namespace adoption {
inline constexpr std::uint32_t inkColor = 0xFF171A1F;
inline constexpr double inkWidth = 2;  // points
inline constexpr std::uint32_t highlightColor = 0xFFF4C95D;
inline constexpr double fontSize = 12;  // points
}  // namespace adoption

// The note content of one page's taken annotations; empty for a page
// without a usable size.
ImportedAnnots importedFrom(const ForeignPage& page);

// The character of the page text at a point of the page as shown (points,
// y down), within 2 points; -1 for none.
int charAt(const PdfPageText& text, QPointF shown);

// Takes the annotations of the wanted pages of the PDF file, which itself is
// not written. Nothing when nothing was taken. PdfError from the engine;
// the document is closed in every case. Blocks: call it off the UI thread.
std::optional<TakenAnnots> importPdfAnnotationsNow(const std::set<int>& pages, const QString& path);
QFuture<std::optional<TakenAnnots>> importPdfAnnotations(const std::set<int>& pages, const QString& path);

// The marker beside a source: "<folder>/<source>.adopted".
QString adoptedMarker(const QString& folder, const QString& source);

// Writes the picture as the page's raster layer (PNG and placement record).
// Blocks. FileSystemError when writing fails, NoteFormatError for an entry
// without an ink file.
void saveLayer(const QString& folder, const PageEntry& entry, const OverlayImage& overlay);

// Adopts one source PDF (relative to the folder) for the given pages (source
// page index to the note's page entry). True when content was taken and
// written. Whatever fails leaves the pages and the source as they were and
// writes no marker, so a later try starts afresh; otherwise the marker is
// written, also when nothing was taken. Only a failure to write the marker
// reaches the caller. Blocks.
bool adoptAnnotationsNow(const QString& folder, const QString& source, const std::map<int, PageEntry>& pages);
QFuture<bool> adoptAnnotations(const QString& folder, const QString& source, const std::map<int, PageEntry>& pages);

// Adopts every source of the manifest's PDF pages that has no marker yet, one
// after the other, in the order of their first page.
void adoptNoteAnnotationsNow(const QString& folder, const Manifest& manifest);
QFuture<void> adoptNoteAnnotations(const QString& folder, const Manifest& manifest);

}  // namespace plumwick
