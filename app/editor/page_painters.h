#pragma once
// The painters of the parts of a page that are not controls: ink (committed,
// live and the snap hint), highlights over PDF text, the raster ink layer and
// the zoom tile. All paint in page units under the painter's transform, so
// the pages area and offscreen renderings use them alike.
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "app/model/doc.h"

namespace plumwick {

class Pg;
class TickCounter;

// The outlines of committed strokes, built once each. A stroke is known by
// the shared storage of its point and width lists, which every copy of the
// stroke in later snapshots shares; the entry keeps a copy of both lists, so
// that storage cannot be freed and reused while the entry lives.
class StrokeOutlines {
 public:
  const QPainterPath& outline(const Stroke& stroke);
  // The outline's bounds, page units (empty for a stroke without points).
  QRectF bounds(const Stroke& stroke);
  bool has(const Stroke& stroke) const;
  // Drops every entry whose stroke is in none of the lists.
  void keepOnly(const std::vector<const QList<Stroke>*>& lists);
  std::size_t size() const { return entries.size(); }
  // Outlines built so far (for tests).
  std::size_t built() const { return builtCount; }

  using Key = std::pair<const void*, const void*>;
  static Key keyOf(const Stroke& stroke) { return {stroke.points.constData(), stroke.widths.constData()}; }

 private:
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<const void*>()(k.first) * 31 ^ std::hash<const void*>()(k.second);
    }
  };
  struct Entry {
    QList<QPointF> points;
    QList<double> widths;
    QPainterPath path;
    QRectF bounds;
  };
  Entry& entry(const Stroke& stroke);
  std::unordered_map<Key, Entry, KeyHash> entries;
  std::size_t builtCount = 0;
};

// Fills a stroke's outline, built afresh (for strokes still being drawn).
void fillStroke(QPainter& painter, const Stroke& stroke);
void fillStroke(QPainter& painter, const Stroke& stroke, const QPainterPath& outline);

// A picture of a page's committed ink at one device scale over one area,
// kept up to date from snapshot to snapshot: a stroke added at the end is
// painted into it; removed, added or moved strokes repaint only the area
// their outlines cover, painting only the strokes that meet it.
class InkRaster {
 public:
  struct Stats {
    int rebuilds = 0;
    int appends = 0;
    int patches = 0;
    int strokesPainted = 0;
  };

  // Paints `strokes` clipped to `clip` (page units) where `visible` (page
  // units) shows under the painter's transform. While `moving`, a picture
  // made at another scale is drawn stretched instead of being made again.
  void paint(QPainter& painter, const QList<Stroke>& strokes, const QRectF& clip, const QRectF& visible,
             StrokeOutlines& outlines, bool moving = false);
  // True when the last paint drew a stretched picture.
  bool stale() const { return wasStale; }
  void clear();
  const Stats& stats() const { return counts; }
  // The area (page units) the picture covers, and the picture.
  QRectF area() const { return shownArea; }
  const QImage& image() const { return picture; }

 private:
  void rebuild(const QList<Stroke>& strokes, StrokeOutlines& outlines);
  void sync(const QList<Stroke>& strokes, StrokeOutlines& outlines);
  void repaintArea(const QRectF& dirty, const QList<Stroke>& strokes, StrokeOutlines& outlines);
  QTransform toPixels() const;

  QImage picture;
  QRectF shownArea;
  QRectF shownClip;
  double k = 0;  // pixels per page unit
  QList<Stroke> shown;
  bool wasStale = false;
  Stats counts;
};

// Ink of a page: committed strokes, or the live stroke and the snap hint.
class InkPainter {
 public:
  struct Options {
    double clipLeft = 0;
    double clipTop = 0;
    double clipWidth = 720;
    double clipHeight = 1e9;
    // The stroke being drawn, or none.
    std::function<std::optional<Stroke>()> live;
    // Paints the snap hint over the live stroke, with lines `unit` page units
    // wide; does nothing when there is no hint or it morphs.
    std::function<void(QPainter&, const Stroke& live, double unit)> hint;
    std::function<double()> scale;
    TickCounter* repaint = nullptr;
  };

  InkPainter(std::shared_ptr<const QList<Stroke>> strokes, Options options);
  InkPainter(QList<Stroke> strokes, Options options);

  QRectF clip() const;
  // Paints through the outline store; with `raster`, committed ink comes
  // from that picture (visible: the page units on screen).
  void paint(QPainter& painter, StrokeOutlines& outlines, InkRaster* raster = nullptr,
             std::optional<QRectF> visible = std::nullopt, bool moving = false) const;
  bool shouldRepaint(const InkPainter& old) const;

  const std::shared_ptr<const QList<Stroke>>& strokes() const { return list; }
  const Options& options() const { return opts; }

 private:
  std::shared_ptr<const QList<Stroke>> list;
  Options opts;
};

// Highlights on PDF text: multiplied into the page's picture when a page
// is given, else plain marker fills 1 unit larger on every side.
class HighlightPainter {
 public:
  HighlightPainter(const Pg* page, std::shared_ptr<const QList<PdfHighlight>> highlights);
  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const HighlightPainter& old) const;
  TickCounter* repaint() const;

 private:
  const Pg* page;
  std::shared_ptr<const QList<PdfHighlight>> list;
  QImage picture;  // the page's picture when made, for the repaint test
};

// One image stretched over a page rectangle (the raster layer, the zoom tile).
class ImagePainter {
 public:
  ImagePainter(QImage image, QRectF rect) : img(std::move(image)), box(rect) {}
  void paint(QPainter& painter) const;
  bool shouldRepaint(const ImagePainter& old) const;

 private:
  QImage img;
  QRectF box;
};

using LayerPainter = ImagePainter;
using TilePainter = ImagePainter;

}  // namespace plumwick
