#pragma once
// Plain value records that the PDF engine hands out. Nothing here depends on
// the engine's own headers, so any unit may use them.
#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QVector>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace plumwick {

// A failure of the PDF engine, carrying a message that can be shown.
class PdfError : public std::runtime_error {
 public:
  explicit PdfError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

// An open document of the engine, as an integer. Handles are never reused in
// one run; an unknown or closed handle makes every operation fail cleanly.
using PdfHandle = std::int64_t;

// A rectangle in PDF user space (points, y up), normalised so x0 <= x1 and y0 <= y1.
struct PdfBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  bool isEmpty() const { return !(x1 > x0 && y1 > y0); }
  friend bool operator==(const PdfBox&, const PdfBox&) = default;
};

// Size and boxes of one page.
struct PdfPageInfo {
  double width = 0;                // points, as shown: the bounding box turned by the rotation
  double height = 0;               // points, as shown
  int rotation = 0;                // 0, 90, 180 or 270 (clockwise, inherited)
  std::optional<PdfBox> mediaBox;  // the page's own /MediaBox entry, not inherited
  std::optional<PdfBox> cropBox;   // the page's own /CropBox entry, not inherited
  PdfBox effectiveMediaBox;        // with inheritance (US Letter when absent)
  PdfBox effectiveCropBox;         // with inheritance, the media box when absent
  PdfBox boundingBox;              // effective crop box clipped to the effective media box
};

// Pixels of a rendering: 4 bytes per pixel in blue, green, red, alpha order,
// premultiplied, rows top to bottom with no padding (stride = 4 * width).
// This is QImage::Format_ARGB32_Premultiplied on little-endian machines.
struct PdfPixels {
  int width = 0;
  int height = 0;
  QByteArray bgra;
  bool isNull() const { return width <= 0 || height <= 0; }
};

// The text of a page and the box of each of its UTF-16 code units.
//
// Index scheme (stored in note files as highlight ranges, so it must never
// change): the characters come in the engine's reading order (text blocks,
// their lines, the characters of each line). Each character gives one code
// unit, or two for a character beyond U+FFFF; both units of a surrogate pair
// share its box. After every line except the last one of the page, "\r\n" is
// inserted, and those two units have empty boxes (QRectF()). Image blocks
// give nothing.
//
// Boxes are in points on the page as shown: origin at the top-left of the
// bounding box, y down, the page's rotation applied. A character without
// extent has an empty box. Multiply by 720 / PdfPageInfo::width for page units.
struct PdfPageText {
  QString text;
  QVector<QRectF> boxes;  // boxes.size() == text.size()
};

// One link of a page: a link annotation or a web address found in the text.
// Rectangles are in the same space as PdfPageText's boxes.
struct PdfLink {
  QVector<QRectF> rects;
  std::optional<QString> url;    // an external target (http:, mailto:, file: ...)
  std::optional<int> pageIndex;  // an internal target, counted from 0
  friend bool operator==(const PdfLink&, const PdfLink&) = default;
};

}  // namespace plumwick
