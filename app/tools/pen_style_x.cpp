#include "app/tools/pen_style_x.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <numeric>

#include "app/design/ds_motion.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_stack.h"
#include "app/tools/pen_shapes.h"

namespace plumwick {

namespace {

constexpr double ringRadiusPx = 15;
constexpr double ringLinePx = 3;
constexpr double thinnestPreviewPx = 1.5;
constexpr double previewOpacity = 0.35;
constexpr QRgb ringTrack = 0xFFE7EBF0;
constexpr QRgb ringFill = 0xFF4F7CF7;
// A shape whose ends lie this close is closed.
constexpr double closedUnits = 1;

double distance(QPointF a, QPointF b) {
  return QLineF(a, b).length();
}

double meanOf(const QList<double>& values) {
  if (values.isEmpty()) return 0;
  return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

// How far a candidate run lies from the drawn one, point by point.
double off(const QList<QPointF>& run, const QList<QPointF>& start) {
  double sum = 0;
  const qsizetype n = std::min(run.size(), start.size());
  for (qsizetype i = 0; i < n; ++i) sum += distance(run[i], start[i]);
  return sum;
}

}  // namespace

PenStyleX::PenStyleX(InkPageState& s) : state(s), holdTimer(s.clock) {
  PointerTargets& t = state.targets;
  t.holdStart = [this](const PointerEvent& e) { holdStart(e); };
  t.holdWatch = [this](const PointerEvent& e) { holdWatch(e); };
  // At pen up the pending hold goes too.
  t.snapStop = [this] {
    holdTimer.stop();
    snapStop();
  };
}

void PenStyleX::setPen(const PenStyle& style) {
  state.usePen(style);
  emit state.rebuild();
  if (state.page.setPenStyle) state.page.setPenStyle(style.toJson());
}

void PenStyleX::holdStart(const PointerEvent& e) {
  holdAt = e.position;
}

void PenStyleX::holdWatch(const PointerEvent& e) {
  if (distance(e.position, holdAt) <= stillPx) return;
  holdAt = e.position;
  holdTimer.stop();
  if (snapHint) snapStop();
  if (state.pen().snap && !state.marker && !state.erasing && state.tool == Tool::pen)
    holdTimer.start(holdUs, [this] { snapLook(); });
}

void PenStyleX::snapLook() {
  const std::optional<Stroke>& live = state.stroke;
  if (!state.mounted() || !live || state.snapped || state.marker || live->points.size() < fewestPoints) return;
  std::optional<QList<QPointF>> shape = snapStroke(live->points);
  if (!shape) return;  // no new look until the pen moves on
  auto hint = std::make_shared<SnapHint>();
  hint->points = std::move(*shape);
  hint->at = live->points.back();
  snapHint = hint;
  snapTicker = std::make_unique<Ticker>(state.clock, [this, hint](std::int64_t elapsed) { tick(hint, elapsed); });
  snapTicker->start();
  state.inkTick.bump();
}

void PenStyleX::tick(const std::shared_ptr<SnapHint>& h, std::int64_t elapsed) {
  if (snapHint != h) return;
  if (!h->from) {
    h->progress = std::clamp(double(elapsed) / double(ringUs), 0.0, 1.0);
    if (h->progress >= 1) {
      snapApply(*h, elapsed);
      // Stopped at once (no animations, or no stroke left): the stroke stays as the stop left it.
      if (snapHint != h) return;
      glideTo(*h, 0);
    }
  } else {
    const double t = std::clamp(double(elapsed - h->startedAt) / double(morphUs), 0.0, 1.0);
    glideTo(*h, DsCurves::easeOutCubic().valueForProgress(t));
    if (t >= 1) {
      snapStop();
      return;
    }
  }
  state.inkTick.bump();
}

void PenStyleX::snapApply(SnapHint& h, std::int64_t elapsed) {
  std::optional<Stroke>& live = state.stroke;
  if (!live) {
    snapStop();
    return;
  }
  const double w = live->widths.isEmpty() ? state.pen().size : meanOf(live->widths);
  h.from = alignedLike(live->points, h);
  h.startedAt = elapsed;
  // The shape has one width: the drawn stroke's mean.
  live->widths = QList<double>(h.points.size(), w);
  state.snapped = true;
  // A selection click would go here; the desktop has no haptics.
  if (state.animationsOff()) snapStop();
}

QList<QPointF> PenStyleX::alignedLike(const QList<QPointF>& drawn, SnapHint& h) {
  const QList<QPointF> start = detail::resample(drawn, int(h.points.size()));
  QList<QPointF> shape = h.points;
  if (shape.isEmpty() || start.isEmpty()) return start;
  if (distance(shape.front(), shape.back()) >= closedUnits) {
    if (distance(shape.front(), start.front()) > distance(shape.back(), start.front()))
      std::reverse(shape.begin(), shape.end());
    h.points = shape;
    return start;
  }
  // A closed shape starts at its point nearest the drawn start and runs the drawn way round.
  QList<QPointF> ring = shape.mid(0, shape.size() - 1);
  if (ring.isEmpty()) return start;
  qsizetype k = 0;
  for (qsizetype i = 1; i < ring.size(); ++i)
    if (distance(ring[i], start.front()) < distance(ring[k], start.front())) k = i;
  QList<QPointF> forward = ring.mid(k) + ring.mid(0, k);
  QList<QPointF> backward{forward.front()};
  for (qsizetype i = forward.size() - 1; i >= 1; --i) backward.append(forward[i]);
  QList<QPointF> chosen = off(backward, start) < off(forward, start) ? backward : forward;
  chosen.append(chosen.front());
  h.points = chosen;
  return start;
}

void PenStyleX::glideTo(const SnapHint& h, double t) {
  std::optional<Stroke>& live = state.stroke;
  if (!live || !h.from) return;
  if (t >= 1) {
    live->points = h.points;  // exactly the shape, not a sum that rounds near it
    return;
  }
  const QList<QPointF>& from = *h.from;
  QList<QPointF> points;
  points.reserve(h.points.size());
  for (qsizetype i = 0; i < h.points.size(); ++i) {
    const QPointF a = i < from.size() ? from[i] : h.points[i];
    points.append(a + (h.points[i] - a) * t);
  }
  live->points = std::move(points);
}

void PenStyleX::snapStop() {
  if (snapHint && snapHint->from) glideTo(*snapHint, 1);
  snapHint.reset();
  // Disposed with the next hint or the editor: this may run inside its own tick.
  if (snapTicker) snapTicker->stop();
  state.inkTick.bump();
}

void PenStyleX::dispose() {
  holdTimer.stop();
  snapHint.reset();
  snapTicker.reset();
}

void PenStyleX::paintInto(PageStack& stack) {
  stack.snapHint = [this](QPainter& p, const Stroke& live, double unit) {
    if (snapHint && !snapHint->from) paintSnapHint(p, *snapHint, live, unit);
  };
}

void paintSnapHint(QPainter& p, const SnapHint& h, const Stroke& live, double unit) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  QColor colour = QColor::fromRgba(live.color);
  colour.setAlphaF(colour.alphaF() * previewOpacity);
  QPen preview(colour, std::max(meanOf(live.widths), thinnestPreviewPx * unit), Qt::SolidLine, Qt::RoundCap,
               Qt::RoundJoin);
  p.setPen(preview);
  p.drawPolyline(h.points.constData(), int(h.points.size()));

  const double r = ringRadiusPx * unit;
  const QRectF ring(h.at - QPointF(r, r), QSizeF(2 * r, 2 * r));
  QPen track(QColor::fromRgba(ringTrack), ringLinePx * unit, Qt::SolidLine, Qt::RoundCap);
  p.setPen(track);
  p.drawEllipse(ring);
  QPen fill(QColor::fromRgba(ringFill), ringLinePx * unit, Qt::SolidLine, Qt::RoundCap);
  p.setPen(fill);
  // From the top, clockwise on screen: Qt counts angles the other way.
  p.drawArc(ring, 90 * 16, -int(std::lround(h.progress * 360 * 16)));
  p.restore();
}

}  // namespace plumwick
