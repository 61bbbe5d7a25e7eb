/*
 * Paints a laid-out formula in one pass over its items, turning em positions into paint positions
 * and snapping baselines and rules to the pixel grid. Neighbouring glyphs with the same font, size
 * and colour gather in a batch and go out as one run. A rule flushes that batch first, so items
 * are painted in the order of the list.
 */
#include "app/formula/math_paint.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>

namespace plumwick {

namespace {

// Glyphs of one font, size and colour, drawn as one run.
class RunBatch {
 public:
  explicit RunBatch(QPainter& p) : p_(p) {}
  ~RunBatch() { flush(); }

  // A change of font, size or colour draws what has gathered before the new key is stored; flush()
  // reads the stored key, so the two steps cannot swap.
  void add(const OtFont* font, double px, QRgb colour, quint32 gid, QPointF at) {
    if (font != font_ || px != px_ || colour != colour_) {
      flush();
      font_ = font;
      px_ = px;
      colour_ = colour;
    }
    gids_.push_back(gid);
    positions_.push_back(at);
  }

  void flush() {
    if (gids_.isEmpty() || !font_) return;
    QGlyphRun run;
    run.setRawFont(font_->rawFont(px_));
    run.setGlyphIndexes(gids_);
    run.setPositions(positions_);
    p_.setPen(QColor::fromRgba(colour_));
    p_.drawGlyphRun(QPointF(0, 0), run);
    gids_.clear();
    positions_.clear();
  }

 private:
  QPainter& p_;
  const OtFont* font_ = nullptr;
  double px_ = 0;
  QRgb colour_ = 0;
  QList<quint32> gids_;
  QList<QPointF> positions_;
};

}  // namespace

void paintMath(QPainter& p, const MathLayout& layout, QPointF originPx, double fontPx, QRgb defaultColour,
               double pixelRatio) {
  if (layout.items.empty() || fontPx <= 0) return;
  const QTransform device = p.deviceTransform();
  // A mirrored, rotated or sheared painter keeps its own transform, and fontPx is then left
  // unscaled.
  const bool deviceSpace = device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0;
  const double scale = deviceSpace ? device.m11() : 1.0;
  const double grid = deviceSpace ? 1.0 : std::max(pixelRatio, 1.0);
  auto snap = [grid](double v) { return std::round(v * grid) / grid; };
  auto toPaint = [&](QPointF em) {
    const QPointF logical = originPx + em * fontPx;
    return deviceSpace ? device.map(logical) : logical;
  };

  p.save();
  if (deviceSpace) {
    // Cancel what the painter adds below the world transform as well (the
    // device's pixel ratio, and the offset of a widget inside its window), so
    // painter units are device pixels.
    const QTransform below = p.worldTransform().inverted() * device;
    p.setWorldTransform(below.inverted());
  }
  p.setRenderHint(QPainter::Antialiasing, true);
  {
    // The batch draws its last run when it is destroyed, so this scope must close before
    // p.restore() takes the transform away.
    RunBatch batch(p);
    for (const DisplayItem& it : layout.items) {
      const QRgb colour = it.colour.value_or(defaultColour);
      if (it.kind == DisplayItem::Kind::Rule) {
        batch.flush();
        const QPointF a = toPaint(it.bounds.topLeft());
        const QPointF b = toPaint(it.bounds.bottomRight());
        const double top = snap(a.y());
        // At least one grid step keeps thin rules visible: with a grid of 1, edges at 10.6 and
        // 10.9 both snap to 11, and the height becomes 1 instead of 0.
        const double height = std::max(snap(b.y()) - top, 1.0 / grid);
        p.fillRect(QRectF(a.x(), top, b.x() - a.x(), height), QColor::fromRgba(colour));
        continue;
      }
      if (!it.font) continue;
      QPointF at = toPaint(it.origin);
      at.setY(snap(at.y()));
      batch.add(it.font, fontPx * it.size * scale, colour, it.gid, at);
    }
  }
  p.restore();
}

}  // namespace plumwick
