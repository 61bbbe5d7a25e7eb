#pragma once
// Pages that have no PDF behind them (note text pages, canvas pages, side
// pages) drawn anew as vector A4 pages: styled text, check boxes, inline
// formulas, text boxes, pictures and ink, cut into pages at line bottoms.
#include <QByteArray>
#include <QFuture>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/container/export_layout.h"
#include "app/model/doc.h"
#include "app/pdf/page_writer.h"

namespace plumwick {

class PdfEngine;

// One part to draw: its Markdown main text and its page snapshot.
struct FreshPart {
  QString markdown;
  Doc snapshot;
};

// The bytes of a note-relative file, or nothing when it cannot be read.
using NoteFileReader = std::function<std::optional<QByteArray>(const QString& path)>;
// A formula rendered to PNG bytes at its size and colour, or nothing.
using FormulaPng = std::function<std::optional<QByteArray>(const QString& latex, double size, std::uint32_t color)>;

struct FreshSources {
  NoteFileReader read;
  FormulaPng formulaPng;  // none: formulas are not drawn
  QString fontFolder;     // holds the Nunito text faces
};

namespace fresh {

inline constexpr double pageWidth = 595.275590551181;  // A4, points
inline constexpr double pageHeight = 841.8897637795275;
inline constexpr double drawnWidth = 595.28;
inline constexpr double scale = 0.8267777777777777;  // points per page unit
inline constexpr double bandTopY = 817.89;           // 24 points below the upper edge
inline constexpr double clipBottom = 36;
inline constexpr double clipHeight = 781.89;
inline constexpr double bandHeight = 945.7075661873405;  // page units

// The four text faces from the folder; PdfError naming a missing file.
PdfFontFiles loadFonts(const QString& folder);

// A colour's red, green and blue; its alpha is not carried.
PdfRgb pdfColor(std::uint32_t argb);

// The paints of one stroke on the band starting at bandTop: a translucent
// stroke is one path at its first width, an opaque one a path per segment at
// that point's width, a single point a dot as wide as its width.
std::vector<PdfPaint> pdfStroke(const Stroke& stroke, double bandTop);

// The face of a word.
PdfFace faceOf(const ExportWord& word);

// The largest of the main text's height plus 80, the snapshot's lowest edge
// plus 40, and 1.
double contentHeight(const ExportLayout& layout, const Doc& snapshot, const textBox::Look& look);

// One band of a part: from top, included, to end, excluded; the last has none.
struct Band {
  double top = 0;
  std::optional<double> end;
  bool here(double y) const { return y >= top && (!end || y < *end); }
};

// A picture file as the writer embeds it: JPEG bytes unchanged, else the
// decoded pixels; nothing when the bytes are no picture.
std::optional<PdfPicture> pictureOf(const QByteArray& bytes);

// The draws of one band of a part. `pictureIndex` gives the writer's picture
// of a note-relative path (or -1), `formulaIndex` that of a formula (or -1).
std::vector<PdfDraw> paintBand(const ExportLayout& layout, const Doc& snapshot, const Band& band,
                               const std::function<int(const QString& path)>& pictureIndex,
                               const std::function<int(const ExportFormula&)>& formulaIndex);

// Everything the writer needs for the parts, in part order. Reads the
// pictures and fonts and renders the formulas; PdfError when a font is missing.
FreshPdfRequest requestFor(const std::vector<FreshPart>& parts, const FreshSources& sources, const textBox::Look& look);

}  // namespace fresh

// The parts drawn as one PDF, the pages of each part following one another.
// The layout is made here; the drawing runs on the engine's worker.
QFuture<QByteArray> exportPdfPages(PdfEngine& engine, const std::vector<FreshPart>& parts, const FreshSources& sources,
                                   const textBox::Look& look);

}  // namespace plumwick
