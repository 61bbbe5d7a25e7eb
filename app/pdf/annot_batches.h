#pragma once
// The batches that write the note's own annotations onto PDF pages: Ink and
// Highlight annotations, FreeText text boxes with their fonts, the page
// geometry they are placed by and the widening of pages. Everything arrives
// already in PDF space (points, y up); the container decides what is drawn.
#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/pdf/pdf_types.h"

struct z_stream_s;

namespace plumwick {

// Colour components between 0 and 1.
struct AnnotColor {
  double red = 0, green = 0, blue = 0, alpha = 1;
  friend bool operator==(const AnnotColor&, const AnnotColor&) = default;
};

// One Ink annotation. `ops` is its appearance content stream in PDF space;
// when the colour's alpha is below 1 it is drawn through a graphics state of
// that opacity. After compressInkAppearances, `ops` holds the finished
// stream Flate-compressed, and `compressed` says so.
struct InkAnnot {
  PdfBox rect;
  AnnotColor color;
  double borderWidth = 0;
  QVector<QPointF> points;  // the one ink path
  QByteArray ops;
  bool compressed = false;
};

// One Highlight annotation: a quadrilateral per rectangle, corners in the
// order upper left, upper right, lower left, lower right (as the page shows
// them). `ops` is its appearance, drawn multiplied onto the page so that the
// text under it stays readable.
struct HighlightAnnot {
  PdfBox rect;
  AnnotColor color;
  QVector<std::array<QPointF, 4>> quads;
  QByteArray ops;
};

// The note's Ink and Highlight annotations for one page.
struct InkAnnotPage {
  int page = 0;  // from 0
  QVector<InkAnnot> inks;
  QVector<HighlightAnnot> highlights;
};

struct InkRequest {
  PdfHandle handle = 0;
  std::vector<InkAnnotPage> pages;
};

struct GeometryRequest {
  PdfHandle handle = 0;
  QVector<int> pages;  // from 0
};

// One FreeText annotation of the typewriter kind. `ops` may name the fonts
// F1 (Helvetica), F2 (Helvetica-Bold), F3 (Helvetica-Oblique),
// F4 (Helvetica-BoldOblique) and F5 (Courier), all in WinAnsi encoding.
struct FreeTextAnnot {
  PdfBox rect;
  QByteArray ops;
  std::vector<std::pair<QByteArray, QString>> strings;  // key, text value; in order
};

struct BoxesPage {
  int page = 0;
  std::optional<PdfBox> newBox;  // becomes both media and crop box
  QVector<FreeTextAnnot> boxes;
};

struct BoxesRequest {
  PdfHandle handle = 0;
  std::vector<BoxesPage> pages;
};

// A picture for a PDF page: 4 bytes per pixel in the order blue, green, red,
// alpha, straight alpha, rows top to bottom with no padding, and the page
// rectangle (page units: 720 to the page width, y down) that it covers.
struct ExportLayer {
  QByteArray pixels;
  int width = 0;
  int height = 0;
  QRectF rect;
  bool formula = false;
};

// A layer placed on its page: the annotation's rectangle and the matrix
// (a b c d e f) that takes the picture's unit square onto the page upright,
// both in PDF space.
struct StampAnnot {
  int page = 0;  // from 0
  ExportLayer layer;
  PdfBox rect;
  std::array<double, 6> matrix{};
};

struct LayersRequest {
  PdfHandle handle = 0;
  std::vector<StampAnnot> stamps;  // in drawing order
};

// Compresses the appearances of the page's ink on the calling thread (any
// thread but the worker will do), so that the worker and the save only copy
// them: a page of ink is megabytes of content. Throws PdfError when memory
// runs out.
void compressInkAppearances(InkAnnotPage& page);
void compressInkAppearance(InkAnnot& ink);

// Compresses ink appearances one after another with one compressor: an
// appearance is a few kilobytes, and starting a compressor costs as much as
// compressing that. One thread at a time.
class InkCompressor {
 public:
  InkCompressor();  // PdfError when memory runs out
  ~InkCompressor();
  InkCompressor(const InkCompressor&) = delete;
  InkCompressor& operator=(const InkCompressor&) = delete;
  void compress(InkAnnot& ink);  // as compressInkAppearances does

 private:
  std::unique_ptr<::z_stream_s> stream;
};

// The batches. They must run on the worker (through onPdfEngine).
// Pages that do not load are skipped; every annotation gets the note's tag
// (author "Plumwick") and the Print flag. Gives, for each page of the
// request, how many entries its /Annots held before (-1 when it did not
// load): where ink kept for later goes.
std::vector<int> inkAndHighlights(const InkRequest& request);
// The size, boxes and rotation of each page that loads.
std::map<int, PdfPageInfo> pageGeometryOn(const GeometryRequest& request);
// Widens pages and writes their FreeText annotations; when any was written,
// the document's form defaults get /Helv (as the annotations' /DA names it).
void writeBoxesOn(const BoxesRequest& request);
// Puts each layer on its page as a Stamp annotation that shows the picture
// through its matrix; formula stamps get the subject "Plumwick formula".
// Pages that do not load and layers without pixels are skipped.
void insertLayersOn(const LayersRequest& request);

}  // namespace plumwick
