/*
 * Turns page points into note units by one shift and one scale, shared by text, pictures and ink.
 * layOut takes a part through a single Mapping, and fit gives a scale that callers can pass to it.
 * Picture files are written while the layout runs, so the folder already holds them before the
 * returned Doc is stored.
 */
#include "app/onenote/onenote_layout.h"

#include <QDir>
#include <algorithm>
#include <cmath>

#include "app/model/ids.h"
#include "app/model/markdown.h"

namespace plumwick::detail {
namespace {

constexpr double himetricToPoints = 72.0 / 2540.0;
constexpr double a4Width = 595.28;
constexpr double margin = 36;
// A text box draws its text this far right of and below its corner.
constexpr double boxInset = 4;

double oneDecimal(double v) {
  return std::round(v * 10) / 10;
}

class Mapping {
 public:
  Mapping(QPointF offset, double scale) : offset(offset), scale(scale) {}
  QPointF operator()(QPointF p) const { return (p - offset) * scale; }

 private:
  QPointF offset;
  double scale;
};

TextBox box(const OneNoteText& block, const Mapping& map, double scale) {
  // The inset comes off after scaling, so it stays 4 note units at every scale and the drawn text
  // lands on the block's corner.
  const QPointF at = map(block.rect.topLeft()) - QPointF(boxInset, boxInset);
  // An 11-point font at scale 1.2095 gives 11 * 1.2095 * 0.92 = 12.24, kept as 12.2.
  return TextBox(at, toMarkdown(block.text), 1.25, oneDecimal(block.fontPt * scale * 0.92), std::nullopt,
                 std::max(48.0, block.rect.width() * scale));
}

Picture picture(const QString& folder, const OneNotePicture& p, const Mapping& map, FileOps& ops) {
  const QString path = "assets/" + newId() + "." + pictureExtension(p.ext);
  SwapFile::writeWhole(QDir(folder).filePath(path), p.bytes, ops);
  const QRectF r = QRectF(map(p.rect.topLeft()), map(p.rect.bottomRight())).normalized();
  return Picture(path, PageRect{r.left(), r.top(), r.right(), r.bottom()});
}

Stroke stroke(const IsfStroke& ink, const Mapping& map, double scale) {
  const std::uint32_t alpha = ink.highlighter ? 0x80 : 0xFF;
  Stroke s((alpha << 24) | (ink.color & 0xFFFFFF));
  // Coordinate lists of unequal length are cut to the shorter one.
  const size_t n = std::min(ink.xs.size(), ink.ys.size());
  const double base = ink.width * himetricToPoints * scale;
  const std::vector<double>* pressures = !ink.highlighter && ink.pressures ? &*ink.pressures : nullptr;
  s.points.reserve(qsizetype(n));
  s.widths.reserve(qsizetype(n));
  for (size_t i = 0; i < n; ++i) {
    s.points.append(map(QPointF(ink.xs[i] * himetricToPoints, ink.ys[i] * himetricToPoints)));
    // Pressure 0 gives 0.6 of the base width, 0.5 the full width, 1 gives 1.4; a point past the
    // end of the pressure list gets the full width.
    const double factor = pressures && i < pressures->size() ? (*pressures)[i] * 0.8 + 0.6 : 1;
    s.widths.append(std::max(0.3, base * factor));
  }
  return s;
}

}  // namespace

double fit(const OneNotePage& part, QPointF offset) {
  // Content reaching 300 points past the offset needs 336, less than A4, so the scale is 720 /
  // 595.28 = 1.21; reaching 684 needs 720 and gives 1.
  return 720 / std::max(a4Width, part.right() - offset.x() + margin);
}

Doc layOut(const QString& folder, const OneNotePage& part, QPointF offset, double scale, FileOps& ops) {
  const Mapping map(offset, scale);
  QList<TextBox> boxes;
  boxes.reserve(part.texts.size());
  for (const OneNoteText& block : part.texts) boxes.append(box(block, map, scale));
  QList<Picture> pictures;
  pictures.reserve(part.pictures.size());
  for (const OneNotePicture& p : part.pictures) pictures.append(picture(folder, p, map, ops));
  QList<Stroke> strokes;
  strokes.reserve(qsizetype(part.strokes.size()));
  for (const IsfStroke& ink : part.strokes) strokes.append(stroke(ink, map, scale));
  return Doc(std::move(strokes), std::move(boxes), {}, {}, std::move(pictures));
}

}  // namespace plumwick::detail
