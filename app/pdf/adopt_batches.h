#pragma once
// The batch that takes other programs' ink, highlights and typed text out of
// a PDF's pages. It reads the annotations as they stand in the file (PDF
// space: points, y up) and removes the ones it took; turning them into note
// content is left to the container.
#include <QByteArrayView>
#include <QPointF>
#include <QString>
#include <QVector>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/pdf/pdf_types.h"

namespace plumwick {

// Colours are opaque ARGB; nothing when the annotation names none.
struct ForeignInk {
  std::optional<std::uint32_t> color;
  std::optional<double> width;          // points; only a width above 0
  std::vector<QVector<QPointF>> paths;  // in path order, none empty
};

struct ForeignHighlight {
  std::optional<std::uint32_t> color;
  QString author;                         // the "T" value
  QVector<std::array<QPointF, 4>> quads;  // corners as stored
};

struct ForeignText {
  QString contents;    // line ends made LF, trimmed, never empty
  QString markdown;    // the "PlumwickText" value, "" when none
  QString appearance;  // the "DA" value
  PdfBox rect;
};

// What was taken from one page, annotations in ascending order.
struct ForeignPage {
  int page = 0;  // from 0
  PdfPageInfo info;
  std::vector<ForeignInk> inks;
  std::vector<ForeignHighlight> highlights;
  std::vector<ForeignText> texts;
  // The page's text, read when a highlight was taken.
  std::optional<PdfPageText> text;
  // A page-sized, mostly clear picture taken out of the page's content, as
  // drawn (premultiplied), with the bounds it had on the page.
  std::optional<PdfPixels> overlay;
  PdfBox overlayBounds;
  bool isEmpty() const { return inks.empty() && highlights.empty() && texts.empty() && !overlay; }
};

struct TakeRequest {
  PdfHandle handle = 0;
  std::optional<QVector<int>> pages;  // from 0; none for every page
};

// The subject that marks the note's own formula stamps: removed, never taken.
inline const QString formulaStampSubject = QStringLiteral("Plumwick formula");

// Overlay pictures: the least share of the page their bounds cover, the
// clamp of their resolution (pixels per point), and the sampling of their
// alpha (every sixth pixel of every sixth row): at least half the samples
// below 8 and one above 32.
namespace overlayRule {
inline constexpr double cover = 0.9;
inline constexpr double minResolution = 1;
inline constexpr double maxResolution = 4;
inline constexpr int step = 6;
inline constexpr int clear = 8;
inline constexpr int inked = 32;
inline constexpr long long maxPixels = 1LL << 24;  // larger renderings are passed over
}  // namespace overlayRule

// Whether BGRA pixels (premultiplied, rows of 4 x width bytes) pass the alpha sampling.
bool isOverlay(const PdfPixels& pixels);
// Whether page content may hold an inline picture: the "BI" operator stands
// in it as a token (also where a string holds it, which only costs a look).
bool mayHoldInlinePicture(QByteArrayView content);

// The batch; it must run on the worker (through onPdfEngine). Pages that do
// not load are passed over; a page from which nothing was taken (only formula
// stamps removed, say) has no entry. Annotations that do not fit (an Ink
// without points, a Highlight without quadrilaterals, a FreeText without text
// or rectangle, any other kind) stay. On a page that is not turned, the last
// drawn qualifying picture of its own content is taken too, and the content
// is written anew without it. PdfError on an engine failure.
std::vector<ForeignPage> takeForeignOn(const TakeRequest& request);

}  // namespace plumwick
