/*
 * Colours highlights in three ways that share the rectangles and colour: painting over a page
 * through QPainter, multiplying straight into a pixel buffer, and a plain half-transparent fill
 * when there is no page picture. hlKey() condenses a list of highlights into one number for
 * comparing.
 */
#include "app/editor/highlight_marks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/editor/page_record.h"

namespace plumwick {

namespace {

QRectF grown(const PageRect& r) {
  return QRectF(QPointF(r.left - 1, r.top - 1), QPointF(r.right + 1, r.bottom + 1));
}

int clampTo(double v, int hi) {
  if (!(v > 0)) return 0;  // NaN too
  if (v >= hi) return hi;
  return int(v);
}

}  // namespace

QColor markerPaint(std::uint32_t colour) {
  // At half opacity over white this gives the colour back for channels from one half up: 0.8
  // becomes 0.6, and half of 0.6 plus half of white is 0.8. Darker channels end at 0.
  auto stronger = [](int channel) { return std::clamp(2.0 * channel / 255.0 - 1.0, 0.0, 1.0); };
  QColor c;
  c.setRgbF(float(stronger(qRed(colour))), float(stronger(qGreen(colour))), float(stronger(qBlue(colour))), 0.5f);
  return c;
}

void paintMarks(QPainter& painter, const Pg* page, const QList<PageRect>& rects, std::uint32_t colour, double height) {
  if (!page || page->picture.isNull()) {
    for (const PageRect& r : rects) painter.fillRect(grown(r), markerPaint(colour));
    return;
  }
  const QColor multiply = QColor::fromRgb(qRed(colour), qGreen(colour), qBlue(colour));
  for (const PageRect& r : rects) {
    const QRectF box = grown(r);
    painter.save();
    // Intersecting keeps a clip the caller has already set.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The page is drawn again before each multiply, so an opaque picture replaces what is already
    // there and overlapping rectangles do not darken twice.
    painter.drawImage(QRectF(0, 0, Pg::width, height), page->picture);
    if (!page->tile.isNull()) painter.drawImage(page->tileRect, page->tile);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(box, multiply);
    painter.restore();
  }
}

void multiplyHighlights(std::uint8_t* pixels, int width, int height, const QRectF& area,
                        const QList<PdfHighlight>& highlights) {
  // The negated comparison also turns away a NaN width.
  if (!pixels || width <= 0 || height <= 0 || !(area.width() > 0)) return;
  // Pixels per page unit, taken from the width and used for both axes, so the buffer must have the
  // same scale down as across.
  const double k = width / area.width();
  std::vector<std::uint8_t> mask;
  struct Box {
    int x0, y0, x1, y1;
  };
  std::vector<Box> boxes;
  for (const PdfHighlight& h : highlights) {
    boxes.clear();
    // Starts inside out, so the first box sets all four sides of the union.
    Box u{width, height, 0, 0};
    for (const PageRect& r : h.rects) {
      // Each side grows by half a unit and rounds outward: at scale 2 with the area at 0, a
      // rectangle from 10 to 20 covers pixels 19 up to, not including, 41.
      const Box b{clampTo(std::floor((r.left - 0.5 - area.left()) * k), width),
                  clampTo(std::floor((r.top - 0.5 - area.top()) * k), height),
                  clampTo(std::ceil((r.right + 0.5 - area.left()) * k), width),
                  clampTo(std::ceil((r.bottom + 0.5 - area.top()) * k), height)};
      if (b.x0 >= b.x1 || b.y0 >= b.y1) continue;
      boxes.push_back(b);
      u = {std::min(u.x0, b.x0), std::min(u.y0, b.y0), std::max(u.x1, b.x1), std::max(u.y1, b.y1)};
    }
    if (boxes.empty()) continue;
    const int uw = u.x1 - u.x0;
    // Covers only the union of the boxes and is cleared for each highlight, so different
    // highlights that overlap do multiply on top of each other.
    mask.assign(std::size_t(uw) * (u.y1 - u.y0), 0);
    for (const Box& b : boxes)
      for (int y = b.y0; y < b.y1; ++y)
        std::fill_n(mask.begin() + std::ptrdiff_t(y - u.y0) * uw + (b.x0 - u.x0), b.x1 - b.x0, std::uint8_t(1));
    const unsigned R = qRed(h.color), G = qGreen(h.color), B = qBlue(h.color);
    for (int y = u.y0; y < u.y1; ++y) {
      const std::uint8_t* m = mask.data() + std::ptrdiff_t(y - u.y0) * uw;
      std::uint8_t* px = pixels + (std::ptrdiff_t(y) * width + u.x0) * 4;
      for (int x = 0; x < uw; ++x, px += 4) {
        if (!m[x]) continue;
        // Integer division floors: 200 times 183 over 255 gives 143.
        px[0] = std::uint8_t(px[0] * B / 255);
        px[1] = std::uint8_t(px[1] * G / 255);
        px[2] = std::uint8_t(px[2] * R / 255);
      }
    }
  }
}

int hlKey(const QList<PdfHighlight>& highlights) {
  if (highlights.isEmpty()) return 0;
  std::uint64_t h = 0xcbf29ce484222325ULL;
  auto mix = [&h](std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h *= 0x100000001b3ULL;
  };
  for (const PdfHighlight& x : highlights) {
    mix(std::uint32_t(x.from));
    mix(std::uint32_t(x.to));
    mix(x.color);
  }
  const int key = int(std::uint32_t(h ^ (h >> 32)));
  // 0 is kept for the empty list, so a hash that folds to 0 becomes 1.
  return key == 0 ? 1 : key;
}

}  // namespace plumwick
