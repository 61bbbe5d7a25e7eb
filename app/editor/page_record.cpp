#include "app/editor/page_record.h"

#include <QFuture>
#include <algorithm>
#include <cmath>

#include "app/formula/formula_elements.h"
#include "app/model/page_reach.h"
#include "app/model/text_box_geometry.h"

namespace plumwick {

namespace {
constexpr double inkPad = 28;   // room kept right of the farthest ink
constexpr double inkStep = 40;  // the ink margin grows in steps
constexpr double workPad = 60;  // extra room while a PDF page is worked on
}  // namespace

Pg::Pg(std::optional<PageEntry> e) : entry(std::move(e)), canvasWrite(QtFuture::makeReadyFuture()) {}

bool Pg::inSheet(bool sheetFlag) const {
  return sheetFlag && !parent && !isCanvas();
}

bool Pg::marginOpen(bool sheetFlag) {
  if (inSheet(sheetFlag)) return true;
  if (!isPdf()) return false;
  measure();
  return marginW > 0 || inkRight > width;
}

const BoxMeasure& Pg::boxMeasure() const {
  // A constant: box sizes do not depend on colour.
  static const textBox::Look plain{MdTheme(0xFF000000), false, formulaLook()};
  return boxes ? *boxes : plain;
}

void Pg::measure() {
  if (measured == doc() && measuredWith == &boxMeasure()) return;
  measured = doc();
  measuredWith = &boxMeasure();
  inkRight = measured->right(boxMeasure());
  inkLeft = measured->left(boxMeasure());
  inkRoom =
      inkRight <= width ? 0 : std::min(std::ceil((inkRight - width + inkPad) / inkStep) * inkStep, pageReach::margin);
}

double Pg::extra(bool sheetFlag) {
  const bool sheet = inSheet(sheetFlag);
  if (!isPdf() && !sheet) return 0;
  measure();
  const double a = std::max(inkRoom, liveRight);
  const double w = worked && (a > 0 || marginW > 0) ? std::min(workPad + a, pageReach::margin) : 0;
  return std::max({sheet ? pageReach::sheet : 0.0, marginW, a, w});
}

double Pg::usedLeft() {
  measure();
  return inkLeft;
}

double Pg::usedRight() {
  measure();
  return std::max(inkRight, liveRight + width);
}

double Pg::bottomOfContent() {
  if (measuredDoc != doc()) {
    measuredDoc = doc();
    contentBottom = measuredDoc->bottom(boxMeasure());
  }
  return contentBottom;
}

void Pg::leaveNear() {
  picture = QImage();
  tile = QImage();
  pictureHl = tileHl = 0;
  picturePx = tilePx = 0;
  tileRect = QRectF();
  layer = QImage();
  baked = QImage();
  bakedCuts.reset();
  pdfText.clear();
  pdfBoxes.clear();
  pdfLinks.clear();
  extrasAsked = false;
  selection.reset();
}

bool Pg::layerTouchedBy(QPointF p, double r) const {
  const QRectF& rect = layerRect;
  if (!layerMask || !(rect.left() < rect.right()) || !(rect.top() < rect.bottom())) return false;
  if (maskW <= 0 || maskH <= 0 || layerMask->size() < qsizetype(maskW) * maskH) return false;
  // Cells are taken as square, sized by the width; the extra 0.7 cells on the
  // radius and on the reach make sure no ink at the rim is missed.
  const double cx = (p.x() - rect.left()) / rect.width() * maskW;
  const double cy = (p.y() - rect.top()) / rect.height() * maskH;
  const double rr = r / rect.width() * maskW + 0.7;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rr)) return false;
  const double reach = rr + 0.7;
  const double top = std::max(std::floor(cy - rr), 0.0), bottom = std::min(std::ceil(cy + rr), double(maskH - 1));
  const double left = std::max(std::floor(cx - rr), 0.0), right = std::min(std::ceil(cx + rr), double(maskW - 1));
  if (top > bottom || left > right) return false;  // the disc lies off the layer
  for (int i = int(top); i <= int(bottom); ++i)
    for (int j = int(left); j <= int(right); ++j)
      if (layerMask->testBit(qsizetype(i) * maskW + j) && std::hypot(j + 0.5 - cx, i + 0.5 - cy) <= reach) return true;
  return false;
}

}  // namespace plumwick
