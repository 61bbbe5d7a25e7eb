/*
 * Paints ink, text highlights and single images onto a page, and keeps drawn ink between paints.
 * StrokeOutlines turns a stroke's points and widths into an outline once and finds it again by the
 * address of the stroke's storage. InkRaster fills those outlines into a picture and compares each
 * new stroke list with the one it last drew, to repaint as little as it can. InkPainter draws
 * committed ink through that picture, or straight from the outlines without one, and puts the live
 * stroke and its hint on top.
 */
#include "app/editor/page_painters.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "app/editor/highlight_marks.h"
#include "app/editor/observable.h"
#include "app/editor/page_record.h"
#include "app/model/stroke_outline.h"

namespace plumwick {

namespace {

QPainterPath outlineFor(const Stroke& s) {
  const auto n = std::size_t(s.pairedCount());
  return strokeOutline(std::span<const QPointF>(s.points.constData(), n),
                       std::span<const double>(s.widths.constData(), n));
}

// Above this many pixels (32 MB) the ink picture covers only the view and a margin.
constexpr double wholeClipPx = 8e6;
// Share of the visible size added on each side: 400 x 600 units in view give margins of 100 and
// 150, so at most 600 x 900 are drawn.
constexpr double viewMargin = 0.25;

}  // namespace

// -- StrokeOutlines --

StrokeOutlines::Entry& StrokeOutlines::entry(const Stroke& stroke) {
  const Key key = keyOf(stroke);
  auto it = entries.find(key);
  if (it != entries.end()) return it->second;
  Entry e{stroke.points, stroke.widths, outlineFor(stroke), {}};
  e.bounds = e.path.boundingRect();
  ++builtCount;
  // The reference stays good while more strokes are added, as the map does not move its nodes, but
  // not past keepOnly(), which moves even the kept entries into new nodes.
  return entries.emplace(key, std::move(e)).first->second;
}

const QPainterPath& StrokeOutlines::outline(const Stroke& stroke) {
  static const QPainterPath none;
  if (stroke.points.isEmpty() || stroke.widths.isEmpty()) return none;
  return entry(stroke).path;
}

QRectF StrokeOutlines::bounds(const Stroke& stroke) {
  if (stroke.points.isEmpty() || stroke.widths.isEmpty()) return {};
  return entry(stroke).bounds;
}

bool StrokeOutlines::has(const Stroke& stroke) const {
  return entries.count(keyOf(stroke)) > 0;
}

void StrokeOutlines::keepOnly(const std::vector<const QList<Stroke>*>& lists) {
  std::unordered_map<Key, Entry, KeyHash> kept;
  for (const QList<Stroke>* list : lists)
    for (const Stroke& s : *list) {
      // A stroke that occurs in several lists is moved out the first time; later it is no longer
      // found here, and the kept entry stays as it is.
      auto it = entries.find(keyOf(s));
      if (it != entries.end()) kept.emplace(it->first, std::move(it->second)), entries.erase(it);
    }
  entries = std::move(kept);
}

void fillStroke(QPainter& painter, const Stroke& stroke, const QPainterPath& outline) {
  if (outline.isEmpty()) return;
  painter.fillPath(outline, QColor::fromRgba(stroke.color));
}

void fillStroke(QPainter& painter, const Stroke& stroke) {
  if (stroke.points.isEmpty() || stroke.widths.isEmpty()) return;
  fillStroke(painter, stroke, outlineFor(stroke));
}

// -- InkRaster --

void InkRaster::clear() {
  picture = QImage();
  shown.clear();
  k = 0;
  shownArea = shownClip = QRectF();
}

// Moves first, then scales: with k = 2 and the area's left edge at 10, x = 15 lands on pixel
// column (15 - 10) * 2 = 10.
QTransform InkRaster::toPixels() const {
  return QTransform::fromScale(k, k).translate(-shownArea.left(), -shownArea.top());
}

void InkRaster::rebuild(const QList<Stroke>& strokes, StrokeOutlines& outlines) {
  const QSize size(std::max(1, int(std::ceil(shownArea.width() * k))),
                   std::max(1, int(std::ceil(shownArea.height() * k))));
  if (picture.size() != size) picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  shown = strokes;
  ++counts.rebuilds;
  if (picture.isNull()) return;
  // paint() leaves the screen's ratio on the picture; with it, a painter opened here would scale
  // everything a second time.
  picture.setDevicePixelRatio(1);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setTransform(toPixels());
  for (const Stroke& s : strokes) {
    const QRectF b = outlines.bounds(s);
    if (!b.intersects(shownArea)) continue;
    fillStroke(p, s, outlines.outline(s));
    ++counts.strokesPainted;
  }
}

void InkRaster::repaintArea(const QRectF& dirty, const QList<Stroke>& strokes, StrokeOutlines& outlines) {
  const QRectF area = dirty.intersected(shownArea);
  if (area.isEmpty()) return;
  // Whole pixels, so the cleared area and the clip agree exactly.
  const QRect px = toPixels().mapRect(area).toAlignedRect().intersected(picture.rect());
  if (px.isEmpty()) return;
  picture.setDevicePixelRatio(1);
  QPainter p(&picture);
  // Filling with transparent in the normal mode would change nothing, so the old ink has to be
  // erased in Clear mode.
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  p.fillRect(px, Qt::transparent);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setClipRect(px);
  p.setRenderHint(QPainter::Antialiasing);
  p.setTransform(toPixels());
  // The cleared pixels reach a little past the dirty area. Strokes are tested against all of them,
  // or ink that touches just the rounded edge would be erased and not drawn again.
  const QRectF units = toPixels().inverted().mapRect(QRectF(px));
  for (const Stroke& s : strokes) {
    if (!outlines.bounds(s).intersects(units)) continue;
    fillStroke(p, s, outlines.outline(s));
    ++counts.strokesPainted;
  }
}

void InkRaster::sync(const QList<Stroke>& strokes, StrokeOutlines& outlines) {
  if (strokes.constData() == shown.constData() && strokes.size() == shown.size()) return;
  const qsizetype common = std::min(strokes.size(), shown.size());
  qsizetype prefix = 0;
  while (prefix < common && StrokeOutlines::keyOf(strokes[prefix]) == StrokeOutlines::keyOf(shown[prefix])) ++prefix;
  if (prefix == shown.size()) {
    // Strokes added on top: paint just them.
    picture.setDevicePixelRatio(1);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(toPixels());
    for (qsizetype i = prefix; i < strokes.size(); ++i) {
      const Stroke& s = strokes[i];
      if (!outlines.bounds(s).intersects(shownArea)) continue;
      fillStroke(p, s, outlines.outline(s));
      ++counts.strokesPainted;
    }
    ++counts.appends;
    shown = strokes;
    return;
  }
  // Between the common start and the common end strokes left, came or
  // changed order: only the area they cover can differ. Strokes found on both
  // sides in the same order keep their place among each other, so strokes
  // taken out here and there (as a lasso drag hides them) or replaced in
  // place mark only their own areas.
  qsizetype suffix = 0;
  // Stops before the common start, so that no stroke counts for both ends: going from A A to A,
  // the start takes the one A and the suffix stays 0, which leaves the second old A to be marked.
  while (suffix < common - prefix && StrokeOutlines::keyOf(strokes[strokes.size() - 1 - suffix]) ==
                                         StrokeOutlines::keyOf(shown[shown.size() - 1 - suffix]))
    ++suffix;
  QRectF dirty;
  const qsizetype oldEnd = shown.size() - suffix, newEnd = strokes.size() - suffix;
  qsizetype i = prefix, j = prefix;
  // From A B C D E to A C E, the walk covers B C D against C. B differs and the old side has more
  // left (3 to 1), so only B is marked; C matches C; D is left over and marked. With equal numbers
  // left, both sides are marked and step on, as for a replaced stroke.
  while (i < oldEnd || j < newEnd) {
    const qsizetype oldLeft = oldEnd - i, newLeft = newEnd - j;
    if (oldLeft > 0 && newLeft > 0 && StrokeOutlines::keyOf(shown[i]) == StrokeOutlines::keyOf(strokes[j])) {
      ++i, ++j;
      continue;
    }
    if (oldLeft > 0 && oldLeft >= newLeft) dirty |= outlines.bounds(shown[i++]);
    if (newLeft > 0 && newLeft >= oldLeft) dirty |= outlines.bounds(strokes[j++]);
  }
  shown = strokes;
  ++counts.patches;
  if (!dirty.isEmpty()) repaintArea(dirty.adjusted(-1, -1, 1, 1), strokes, outlines);
}

void InkRaster::paint(QPainter& painter, const QList<Stroke>& strokes, const QRectF& clip, const QRectF& visible,
                      StrokeOutlines& outlines, bool moving) {
  wasStale = false;
  // Without the offset of a widget inside its window, which the blit below
  // would otherwise apply twice.
  const QTransform device = painter.combinedTransform();
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // Length of one page unit in device pixels, which also holds under a rotation. The test below is
  // written so that NaN fails it too.
  const double want = std::hypot(device.m11(), device.m12());
  const QRectF view = clip.intersected(visible);
  if (view.isEmpty() || !(want > 0)) return;
  const bool sameScale = k > 0 && std::abs(want - k) <= 1e-6 * k;
  const bool covers = shownArea.contains(view) && shownClip == clip;
  if (!picture.isNull() && moving && !(sameScale && covers) && shownArea.intersects(view)) {
    // Drawn stretched while the view moves; made anew once it rests.
    sync(strokes, outlines);
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    picture.setDevicePixelRatio(1);
    painter.drawImage(shownArea, picture);
    painter.restore();
    wasStale = true;
    return;
  }
  if (picture.isNull() || !sameScale || !covers) {
    k = want;
    shownClip = clip;
    // A clip of 720 x 1000 units takes 6.5 million pixels at k = 3 and is drawn whole; at k = 4 it
    // would take 11.5 million, so only the view and its margin are drawn.
    if (clip.width() * clip.height() * k * k <= wholeClipPx) {
      shownArea = clip;
    } else {
      const double mx = visible.width() * viewMargin, my = visible.height() * viewMargin;
      shownArea = clip.intersected(visible.adjusted(-mx, -my, mx, my));
    }
    rebuild(strokes, outlines);
  } else {
    sync(strokes, outlines);
  }
  if (picture.isNull()) return;
  // One unscaled blit at whole device pixels.
  const QPointF at = device.map(shownArea.topLeft());
  if (device.type() <= QTransform::TxScale) {
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    // With the transform reset, positions are in logical units: device x 300.4 at ratio 2 is
    // rounded to 300 and drawn at 150, so picture pixels fall exactly on screen pixels and stay
    // sharp.
    painter.resetTransform();
    picture.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(qRound(at.x()) / ratio, qRound(at.y()) / ratio), picture);
    painter.restore();
  } else {
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    picture.setDevicePixelRatio(1);
    painter.drawImage(shownArea, picture);
    painter.restore();
  }
}

// -- InkPainter --

InkPainter::InkPainter(std::shared_ptr<const QList<Stroke>> strokes, Options options)
    : list(strokes ? std::move(strokes) : std::make_shared<const QList<Stroke>>()), opts(std::move(options)) {}

InkPainter::InkPainter(QList<Stroke> strokes, Options options)
    : InkPainter(std::make_shared<const QList<Stroke>>(std::move(strokes)), std::move(options)) {}

QRectF InkPainter::clip() const {
  // clipLeft and clipTop are distances outwards from the origin, while width and height count from
  // it: 20 and 720 span -20 to 720.
  return QRectF(QPointF(-opts.clipLeft, -opts.clipTop), QPointF(opts.clipWidth, opts.clipHeight));
}

void InkPainter::paint(QPainter& painter, StrokeOutlines& outlines, InkRaster* raster, std::optional<QRectF> visible,
                       bool moving) const {
  painter.save();
  const QRectF box = clip();
  painter.setClipRect(box, Qt::IntersectClip);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  if (raster && visible && !list->isEmpty()) {
    raster->paint(painter, *list, box, *visible, outlines, moving);
  } else {
    for (const Stroke& s : *list) fillStroke(painter, s, outlines.outline(s));
  }
  if (opts.live) {
    if (const std::optional<Stroke> live = opts.live()) {
      fillStroke(painter, *live);
      if (opts.hint) {
        const double s = opts.scale ? opts.scale() : 1.0;
        // At scale 2 the unit is 0.5, so a hint line keeps the same width on screen; a scale of 0
        // or less counts as 1.
        opts.hint(painter, *live, s > 0 ? 1.0 / s : 1.0);
      }
    }
  }
  painter.restore();
}

bool InkPainter::shouldRepaint(const InkPainter& old) const {
  // Compares the list object, not its strokes. A changed live stroke is not noticed here.
  return list.get() != old.list.get() || opts.clipHeight != old.opts.clipHeight;
}

// -- HighlightPainter --

HighlightPainter::HighlightPainter(const Pg* page, std::shared_ptr<const QList<PdfHighlight>> highlights)
    : page(page),
      list(highlights ? std::move(highlights) : std::make_shared<const QList<PdfHighlight>>()),
      picture(page ? page->picture : QImage()) {}

void HighlightPainter::paint(QPainter& painter, QSizeF size) const {
  painter.save();
  painter.setPen(Qt::NoPen);
  for (const PdfHighlight& h : *list) {
    if (!page) {
      for (const PageRect& r : h.rects)
        painter.fillRect(QRectF(QPointF(r.left - 1, r.top - 1), QPointF(r.right + 1, r.bottom + 1)),
                         markerPaint(h.color));
    } else {
      paintMarks(painter, page, h.rects, h.color, size.height());
    }
  }
  painter.restore();
}

bool HighlightPainter::shouldRepaint(const HighlightPainter& old) const {
  // The page is the same object before and after a render, so the copy of its picture taken at
  // construction tells whether the picture was replaced.
  return list.get() != old.list.get() || picture.cacheKey() != old.picture.cacheKey() ||
         picture.isNull() != old.picture.isNull();
}

TickCounter* HighlightPainter::repaint() const {
  return page ? &const_cast<Pg*>(page)->renderTick : nullptr;
}

// -- ImagePainter --

void ImagePainter::paint(QPainter& painter) const {
  if (img.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(box, img);
  painter.restore();
}

bool ImagePainter::shouldRepaint(const ImagePainter& old) const {
  return img.cacheKey() != old.img.cacheKey() || img.isNull() != old.img.isNull() || box != old.box;
}

}  // namespace plumwick
