// One pen or free-highlighter stroke from its first sample to the stored
// stroke: widths from pressure or speed, the pen filter, live ink with its
// catch-up tail and prediction, the page growing under the pen, the commit.
#include <QLineF>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "app/editor/ink_page_state.h"
#include "app/editor/undo_journal.h"
#include "app/model/page_reach.h"
#include "app/model/stroke_outline.h"

namespace plumwick {

namespace {
// Filtered points closer than this to the last kept one add nothing visible.
constexpr double spacing = 0.3;
// A pen held still must not keep a predicted stub on screen.
constexpr std::int64_t aheadLifeUs = 40000;
// 0.3 * sqrt(2): pressure 0.5 gives exactly the pen size.
constexpr double widthSwing = 0.4242640687119285;
// From this speed on (pixels per millisecond) a mouse line is at its thinnest.
constexpr double fastSpeed = 1.5;
// How far ink reaches into the margin beyond its last point.
constexpr double marginInkPad = 28;
// Writing this close to a side frame's bottom scrolls it, this much per sample.
constexpr double frameEdge = 56;
constexpr double frameStep = 14;

QPointF clampTo(QPointF p, bool inSheet, bool margin) {
  if (inSheet) return {std::clamp(p.x(), pageReach::sheetLeft, pageReach::sheetRight), p.y()};
  return {std::clamp(p.x(), 0.0, margin ? pageReach::marginRight : Pg::width), std::max(p.y(), 0.0)};
}

// The pressure or speed value of a sample, 0..1; keeps the speed rule's
// previous sample.
double pressureOf(InkPageState& s, const PointerEvent& e) {
  if (!s.pen().pressure) return 0.5;
  // Tablet events arrive with their pressure already scaled to 0..1; a pen
  // without a pressure range writes by speed, as a mouse does.
  if (e.isPen() && e.pressureRange) return std::clamp(e.pressure, 0.0, 1.0);
  double v = 0;
  const double ms = double(e.timeUs - s.lastTime) / 1000.0;
  if (s.lastPos && ms > 0 && s.stroke && !s.stroke->points.isEmpty())
    v = QLineF(*s.lastPos, e.globalPosition).length() / ms;
  s.lastPos = e.globalPosition;
  s.lastTime = e.timeUs;
  return 0.6 - 0.4 * std::clamp(v / fastSpeed, 0.0, 1.0);
}

double widthOf(InkPageState& s, const PointerEvent& e) {
  if (s.marker) return s.pen().marker;
  const double p = pressureOf(s, e);
  // Without pressure the pen size itself, not a rounding of it.
  if (p == 0.5) return s.pen().size;
  return s.pen().size * (0.7 + widthSwing * std::sin(p * std::numbers::pi / 2));
}
}  // namespace

void InkPageState::add(const PointerEvent& e) {
  if (!stroke) return;
  const double width = widthOf(*this, e);
  const QPointF p = toCanvas(e.position);
  Pg& page = current();
  const bool sh = sheet();
  const bool inSheet = page.inSheet(sh);
  const bool margin = page.marginOpen(sh);
  const auto clamped = [&](QPointF q) { return clampTo(q, inSheet, margin); };
  QList<QPointF>& points = stroke->points;
  QList<double>& widths = stroke->widths;
  const InkModel::Time stamp(e.timeUs);

  if (points.isEmpty()) {
    model = std::make_unique<InkModel>(p, stamp, width, scale);
    points.append(clamped(p));
    widths.append(width);
    emitted = 1;
    ahead.reset();
  } else {
    points.resize(emitted);
    widths.resize(emitted);
    for (const InkPoint& q : model->move(p, stamp, width)) {
      if (QLineF(q.point, points.back()).length() < spacing) continue;
      points.append(clamped(q.point));
      widths.append(q.width);
    }
    emitted = int(points.size());
    for (const InkPoint& q : model->tail()) {
      points.append(clamped(q.point));
      widths.append(q.width);
    }
    const std::optional<QPointF> next = model->ahead();
    ahead = next ? std::optional<QPointF>(clamped(*next)) : std::nullopt;
    aheadTimer.start(aheadLifeUs, [this] {
      ahead.reset();
      if (mounted()) inkTick.bump();
    });
  }

  // The page, or its margin, grows under the pen.
  const QPointF last = points.back();
  bool grew = false;
  if (page.isPdf()) {
    const double reach = margin ? std::clamp(last.x() - Pg::width + marginInkPad, 0.0, pageReach::margin) : 0.0;
    if (reach > page.liveRight) {
      page.liveRight = reach;
      grew = true;
    }
  } else if (last.y() > page.liveBottom) {
    page.liveBottom = last.y();
    grew = true;
  }
  if (grew) followSizes();

  if (page.parent) {
    const double over = last.y() - (page.frameH - frameEdge) - page.sideY;
    if (over > 0) scrollSide(page, std::min(over, frameStep));
  }

  if (targets.holdWatch) targets.holdWatch(e);
  inkTick.bump();
}

std::optional<Stroke> InkPageState::inkTo(std::optional<QPointF> extra) const {
  if (!stroke || snapped || (marker && !extra)) return stroke;
  Stroke out(stroke->color, stroke->id);
  out.points = stroke->points;
  out.widths = stroke->widths;
  if (extra) {
    out.points.append(*extra);
    out.widths.append(out.widths.isEmpty() ? 0.0 : out.widths.back());
  }
  if (!marker) {
    const std::vector<double> thin = thinEnds(std::span<const QPointF>(out.points.constData(), out.points.size()),
                                              std::span<const double>(out.widths.constData(), out.widths.size()));
    out.widths = QList<double>(thin.begin(), thin.end());
  }
  return out;
}

void InkPageState::endStroke(const PointerEvent& e, bool tap) {
  aheadTimer.stop();
  // Cancels the pending hold and ends any preview or morph.
  if (targets.snapStop) targets.snapStop();
  const std::optional<Stroke> done = liveInk();
  snapped = false;
  stroke.reset();
  inkTick.bump();

  Pg& page = current();
  if (page.liveRight != 0 || page.liveBottom != 0) {
    // The page is measured from its content again.
    page.liveRight = 0;
    page.liveBottom = 0;
    followSizes();
    emit rebuild();
  }
  if (!done || done->points.isEmpty()) return;

  if (tap) {
    const bool placeCaret = !marker && (e.kind == PointerKind::mouse || e.kind == PointerKind::touch);
    // A tap on a link, box, picture, task box or into the text acts and leaves no dot.
    if (tapWithTool(e, placeCaret)) return;
  }
  QList<Stroke> strokes = doc()->strokes();
  strokes.append(*done);
  journal::commit(*this, std::make_shared<const Doc>(doc()->withStrokes(std::move(strokes))));
  work(current());
}

}  // namespace plumwick
