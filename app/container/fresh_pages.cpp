/*
 * Turns note parts into a request for the PDF writer and runs that writer on the engine. For each
 * part the text is laid out, cut into bands at line bottoms, and each band is painted as one A4
 * page. Coordinates stay in page units with y down until Place maps them to points with y up.
 * Pictures and rendered formulas are collected in one list of the request, and the draws refer to
 * them by index, with -1 meaning that nothing is drawn.
 */
#include "app/container/fresh_pages.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <tuple>

#include "app/pdf/pdf_engine.h"

namespace plumwick::fresh {
namespace {

// Channels are scaled to the range 0 to 1: 0xFF336699 gives 0.2, 0.4, 0.6.
PdfRgb rgbOf(std::uint32_t argb) {
  return {((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0};
}

// Page units of one band to PDF points, y up.
struct Place {
  double top;
  double x(double ux) const { return ux * scale; }
  // With top = 100, a point at uy = 100 lands on bandTopY, 817.89, and one at uy = 200 lands 82.68
  // points lower, at 735.21.
  double y(double uy) const { return bandTopY - (uy - top) * scale; }
  QPointF at(QPointF p) const { return {x(p.x()), y(p.y())}; }
  // left, bottom, width, height
  QRectF rect(const QRectF& r) const { return {x(r.left()), y(r.bottom()), r.width() * scale, r.height() * scale}; }
  QTransform transform() const { return QTransform(scale, 0, 0, -scale, 0, bandTopY + top * scale); }
};

PdfPaint filled(QPainterPath path, std::uint32_t argb, double alpha = 1) {
  PdfPaint paint;
  paint.path = std::move(path);
  paint.color = rgbOf(argb);
  paint.alpha = alpha;
  return paint;
}

PdfPaint stroked(QPainterPath path, PdfRgb color, double width, bool round) {
  PdfPaint paint;
  paint.path = std::move(path);
  paint.color = color;
  paint.fill = false;
  paint.width = width;
  paint.roundCaps = paint.roundJoins = round;
  return paint;
}

// The box is a square whose side h comes from the width alone, and its proportions are fractions
// of h. Since y points up here, the tick's middle point at 0.30 is its lowest.
void addIcon(std::vector<PdfDraw>& out, const ExportIcon& icon, const Place& place) {
  const double h = icon.rect.width() * scale;
  const double x0 = place.x(icon.rect.left());
  const double y0 = place.y(icon.rect.bottom());
  QPainterPath square;
  if (icon.checked) {
    square.addRoundedRect(QRectF(x0, y0, h, h), 0.18 * h, 0.18 * h);
    out.push_back(filled(square, icon.color));
    QPainterPath mark;
    mark.moveTo(x0 + 0.24 * h, y0 + 0.52 * h);
    mark.lineTo(x0 + 0.43 * h, y0 + 0.30 * h);
    mark.lineTo(x0 + 0.76 * h, y0 + 0.70 * h);
    out.push_back(stroked(mark, {1, 1, 1}, 0.12 * h, true));
  } else {
    // The outline is inset by 0.05 h and its stroke reaches 0.045 h to either side, so it stays
    // inside the icon's square.
    square.addRoundedRect(QRectF(x0 + 0.05 * h, y0 + 0.05 * h, 0.9 * h, 0.9 * h), 0.15 * h, 0.15 * h);
    out.push_back(stroked(square, rgbOf(icon.color), 0.09 * h, false));
  }
}

double centreY(const QRectF& r) {
  return r.center().y();
}

}  // namespace

PdfRgb pdfColor(std::uint32_t argb) {
  return rgbOf(argb);
}

std::vector<PdfPaint> pdfStroke(const Stroke& stroke, double bandTop) {
  const Place place{bandTop};
  const QList<QPointF>& p = stroke.points;
  const qsizetype n = p.size();
  std::vector<PdfPaint> out;
  if (n == 0) return out;
  const PdfRgb color = pdfColor(stroke.color);
  if (n == 1) {
    const double r = stroke.widthAt(0) / 2 * scale;
    QPainterPath dot;
    dot.addEllipse(place.at(p[0]), r, r);
    out.push_back(filled(dot, stroke.color));  // without translucency
    return out;
  }
  // The quadratic through the midpoints, written as its cubic.
  const auto curve = [&](QPainterPath& path, qsizetype i, bool move) {
    // Segment i bends around p[i] and ends where segment i + 1 starts. With four points the curves
    // run from p[0] to mid(p1, p2), on to mid(p2, p3), and then to p[3], so both end points are
    // reached exactly.
    const QPointF start = i == 1 ? p[0] : (p[i - 1] + p[i]) / 2;
    const QPointF control = p[i];
    const QPointF end = i == n - 1 ? p[i] : (p[i] + p[i + 1]) / 2;
    if (move) path.moveTo(place.at(start));
    // The mapping to points is affine, so mapping the control points one by one gives the same
    // curve as mapping the curve itself.
    path.cubicTo(place.at(start + 2.0 / 3 * (control - start)), place.at(end + 2.0 / 3 * (control - end)),
                 place.at(end));
  };
  const double alpha = (stroke.color >> 24) / 255.0;
  // Translucent ink has to be one path: separate segments would overlap at their ends and show
  // darker spots there.
  if (alpha < 1) {
    QPainterPath path;
    for (qsizetype i = 1; i < n; ++i) curve(path, i, i == 1);
    PdfPaint paint = stroked(path, color, stroke.widthAt(0) * scale, true);
    paint.alpha = alpha;
    out.push_back(std::move(paint));
    return out;
  }
  for (qsizetype i = 1; i < n; ++i) {
    QPainterPath path;
    curve(path, i, true);
    // Each path holds a single curve, so there are no joins to round; the round caps cover the
    // seams between segments of different widths.
    PdfPaint paint = stroked(path, color, stroke.widthAt(i) * scale, false);
    paint.roundCaps = true;
    out.push_back(std::move(paint));
  }
  return out;
}

PdfFontFiles loadFonts(const QString& folder) {
  const auto read = [&](const char* name) {
    QFile file(folder + "/" + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
      throw PdfError(QStringLiteral("The font file %1 is missing").arg(QString::fromUtf8(name)));
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) throw PdfError(QStringLiteral("The font file %1 is empty").arg(QString::fromUtf8(name)));
    return bytes;
  };
  // The faces are given by position, so this order must match the fields of PdfFontFiles. They are
  // read from left to right, and the first one that fails is the one named in the error.
  return {read("Nunito_400Regular.ttf"), read("Nunito_400Regular_Italic.ttf"), read("Nunito_800ExtraBold.ttf"),
          read("Nunito_800ExtraBold_Italic.ttf")};
}

// The code font is tested first, so an italic code word is drawn upright.
PdfFace faceOf(const ExportWord& word) {
  if (word.mono) return word.bold ? PdfFace::CourierBold : PdfFace::Courier;
  if (word.bold) return word.italic ? PdfFace::BoldItalic : PdfFace::Bold;
  return word.italic ? PdfFace::Italic : PdfFace::Regular;
}

double contentHeight(const ExportLayout& layout, const Doc& snapshot, const textBox::Look& look) {
  // A text height of 500 with a snapshot bottom of 900 gives max(580, 940, 1) = 940.
  return std::max({layout.height + 80, snapshot.bottom(look) + 40, 1.0});
}

// FF D8 FF is how JPEG data starts. The casts matter because a plain char may be signed and would
// then never equal 0xFF.
std::optional<PdfPicture> pictureOf(const QByteArray& bytes) {
  if (bytes.size() >= 3 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xD8 && quint8(bytes[2]) == 0xFF)
    return PdfPicture{bytes, {}};
  QImage image = QImage::fromData(bytes);
  if (image.isNull()) return std::nullopt;
  return PdfPicture{{}, std::move(image)};
}

// The order of the draws is the stacking order: pictures lie lowest, then fills, words, formulas,
// check boxes and lines, with the ink on top.
std::vector<PdfDraw> paintBand(const ExportLayout& layout, const Doc& snapshot, const Band& band,
                               const std::function<int(const QString& path)>& pictureIndex,
                               const std::function<int(const ExportFormula&)>& formulaIndex) {
  const Place place{band.top};
  std::vector<PdfDraw> out;
  // Pictures and strokes can cross a band's edge, so they are clipped to the drawn area. Its upper
  // edge is 36 + 781.89 = 817.89, which is bandTopY.
  const PdfClipRect clip{QRectF(0, clipBottom, drawnWidth, clipHeight)};
  if (!snapshot.pictures().isEmpty()) {
    out.push_back(clip);
    for (const Picture& picture : snapshot.pictures()) {
      const QRectF r = picture.rect.toRectF();
      // A picture is drawn on each band it touches: one from 850 to 1000 appears on both the band
      // 0 to 900 and the band after it.
      if (!(r.bottom() >= band.top && (!band.end || r.top() < *band.end))) continue;
      const int index = pictureIndex(picture.path);
      if (index >= 0) out.push_back(PdfImageDraw{index, place.rect(r)});
    }
    out.push_back(PdfUnclip{});
  }
  for (const ExportFill& fill : layout.backgrounds) {
    // Unlike pictures, a fill is placed by its centre alone. Bands include their top and exclude
    // their end, so it is not repeated on the next page.
    if (!band.here(centreY(fill.rect))) continue;
    QPainterPath path;
    path.addRect(place.rect(fill.rect));
    out.push_back(filled(path, fill.color));
  }
  for (const ExportWord& word : layout.words) {
    if (!band.here(word.y)) continue;
    out.push_back(PdfWords{word.text, faceOf(word), word.size * scale, place.at({word.x, word.y}), rgbOf(word.color)});
  }
  for (const ExportFormula& formula : layout.formulas) {
    if (!band.here(centreY(formula.rect))) continue;
    const int index = formulaIndex(formula);
    if (index >= 0) out.push_back(PdfImageDraw{index, place.rect(formula.rect)});
  }
  for (const ExportIcon& icon : layout.icons)
    if (band.here(centreY(icon.rect))) addIcon(out, icon, place);
  for (const ExportLine& line : layout.lines) {
    if (!band.here(line.start.y())) continue;
    QPainterPath path;
    path.moveTo(place.at(line.start));
    path.lineTo(place.at(line.end));
    out.push_back(stroked(path, rgbOf(line.color), line.thickness * scale, false));
  }
  bool clipped = false;
  for (const Stroke& stroke : snapshot.strokes()) {
    if (stroke.points.isEmpty()) continue;
    // With y pointing down, the lowest point is the one with the largest y.
    double lowest = stroke.points.first().y(), highest = lowest;
    for (const QPointF& p : stroke.points) {
      lowest = std::max(lowest, p.y());
      highest = std::min(highest, p.y());
    }
    // The 10 units allow for the stroke's thickness beyond its points: on a band starting at 900,
    // a stroke ending at 895 is still drawn, one ending at 885 is not.
    if (lowest < band.top - 10 || (band.end && highest > *band.end + 10)) continue;
    // The clip is pushed only for the first stroke drawn, and the flag makes sure the matching
    // unclip follows exactly then.
    if (!clipped) out.push_back(clip);
    clipped = true;
    for (PdfPaint& paint : pdfStroke(stroke, band.top)) out.push_back(std::move(paint));
  }
  if (clipped) out.push_back(PdfUnclip{});
  return out;
}

FreshPdfRequest requestFor(const std::vector<FreshPart>& parts, const FreshSources& sources,
                           const textBox::Look& look) {
  FreshPdfRequest request;
  request.fonts = loadFonts(sources.fontFolder);

  // Shared by the parts, so a path used several times is embedded once. A failed read is
  // remembered as -1 and not tried again.
  std::map<QString, int> pictures;
  for (const FreshPart& part : parts)
    for (const Picture& picture : part.snapshot.pictures()) {
      if (pictures.count(picture.path)) continue;
      int index = -1;
      if (const std::optional<QByteArray> bytes = sources.read ? sources.read(picture.path) : std::nullopt)
        if (std::optional<PdfPicture> embedded = pictureOf(*bytes)) {
          index = int(request.pictures.size());
          request.pictures.push_back(std::move(*embedded));
        }
      pictures.emplace(picture.path, index);
    }
  const auto pictureIndex = [&](const QString& path) {
    const auto it = pictures.find(path);
    return it == pictures.end() ? -1 : it->second;
  };

  for (const FreshPart& part : parts) {
    const ExportLayout layout = layoutForPdf(part.markdown, part.snapshot, look);
    std::map<std::tuple<QString, double, std::uint32_t>, int> formulas;
    for (const ExportFormula& f : layout.formulas) {
      // Size and colour belong to the key because the formula is rendered for them; the same LaTeX
      // in another colour needs its own picture.
      const auto key = std::make_tuple(f.latex, f.size, f.color);
      if (formulas.count(key)) continue;
      int index = -1;
      if (sources.formulaPng)
        if (const std::optional<QByteArray> png = sources.formulaPng(f.latex, f.size, f.color)) {
          QImage image = QImage::fromData(*png, "PNG");
          if (!image.isNull()) {
            index = int(request.pictures.size());
            request.pictures.push_back(PdfPicture{{}, std::move(image)});
          }
        }
      formulas.emplace(key, index);
    }
    // The lookup cannot miss, since the loop above gave each formula of this layout an entry, even
    // a failed one.
    const auto formulaIndex = [&](const ExportFormula& f) { return formulas.at({f.latex, f.size, f.color}); };
    const QList<double> tops = pageBreaks(layout.lineBottoms, contentHeight(layout, part.snapshot, look), bandHeight);
    for (qsizetype i = 0; i < tops.size(); ++i) {
      // Tops of 0 and 900 give the band from 0 up to 900 and a last band from 900 without an end.
      Band band{tops[i], i + 1 < tops.size() ? std::optional<double>(tops[i + 1]) : std::nullopt};
      request.pages.push_back(
          {pageWidth, pageHeight, paintBand(layout, part.snapshot, band, pictureIndex, formulaIndex)});
    }
  }
  return request;
}

}  // namespace plumwick::fresh

namespace plumwick {

QFuture<QByteArray> exportPdfPages(PdfEngine& engine, const std::vector<FreshPart>& parts, const FreshSources& sources,
                                   const textBox::Look& look) {
  // The job captures only shared pointers, so copying it does not copy fonts and pictures, and the
  // caller's parts and sources need not outlive this call.
  std::shared_ptr<const FreshPdfRequest> request;
  std::exception_ptr failed;
  try {
    request = std::make_shared<const FreshPdfRequest>(fresh::requestFor(parts, sources, look));
  } catch (...) {
    failed = std::current_exception();
  }
  // A missing font fails the future like a failure of the writer.
  return engine.compute<QByteArray>([request, failed]() -> QByteArray {
    if (failed) std::rethrow_exception(failed);
    return writeFreshPdf(*request);
  });
}

}  // namespace plumwick
