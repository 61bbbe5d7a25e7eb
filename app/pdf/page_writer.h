#pragma once
// Draws new vector pages into one PDF: text in embedded fonts, filled and
// stroked paths with opacity, pictures and clips. Everything arrives in PDF
// space (points, y up); the container decides what is drawn where.
#include <QByteArray>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <variant>
#include <vector>

namespace plumwick {

// The faces fresh pages draw text in; the first four come from the font
// files of the request, the Courier faces are the engine's own.
enum class PdfFace { Regular, Italic, Bold, BoldItalic, Courier, CourierBold };

// TrueType files of the four text faces.
struct PdfFontFiles {
  QByteArray regular, italic, bold, boldItalic;
};

struct PdfRgb {
  double red = 0, green = 0, blue = 0;  // 0 to 1
  friend bool operator==(const PdfRgb&, const PdfRgb&) = default;
};

// One picture, embedded once however often it is drawn: JPEG bytes as they
// are, else the pixels with their transparency.
struct PdfPicture {
  QByteArray jpeg;
  QImage pixels;
};

struct PdfPaint {
  QPainterPath path;  // its fill rule is used when filling
  PdfRgb color;
  double alpha = 1;
  bool fill = true;  // else stroked
  double width = 1;
  bool roundCaps = false;
  bool roundJoins = false;
};

struct PdfWords {
  QString text;
  PdfFace face = PdfFace::Regular;
  double size = 12;
  QPointF baseline;  // left end of the text
  PdfRgb color;
};

struct PdfImageDraw {
  int picture = 0;  // index into the request's pictures
  QRectF rect;      // left, bottom, width, height
};

struct PdfClipRect {
  QRectF rect;  // left, bottom, width, height
};
struct PdfUnclip {};

using PdfDraw = std::variant<PdfPaint, PdfWords, PdfImageDraw, PdfClipRect, PdfUnclip>;

struct PdfFreshPage {
  double width = 0, height = 0;
  std::vector<PdfDraw> draws;  // in painting order
};

struct FreshPdfRequest {
  PdfFontFiles fonts;
  std::vector<PdfPicture> pictures;
  std::vector<PdfFreshPage> pages;
};

// The batch; runs on the PDF engine's worker. Draws every page into one new
// document (so each font is embedded once) and gives the saved bytes. A font
// file the engine cannot read, or any failure of the writer, is a PdfError;
// a picture that cannot be embedded is left out.
QByteArray writeFreshPdf(const FreshPdfRequest& request);

}  // namespace plumwick
