/*
 * Draws the four tools as vector pictures and animates how far each one sits down in its box.
 * CaseTool keeps a CasePainter value as the state on screen; set(), hover changes and the ticker
 * each build a changed copy and hand it to repaintWith(), which asks for a repaint only when a
 * compared field differs. A new raised or hover state reaches follow(), which takes its goal from
 * targetLift() and starts the ticker from the lift shown at that moment. paintEvent() just draws
 * the stored value.
 */
#include "app/editor/tool_case.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "app/base/frame_clock.h"
#include "app/design/ds.h"
#include "app/editor/editor_screen.h"

namespace plumwick {

namespace {

constexpr std::uint32_t edgeGrey = 0xFF8E96A3;
constexpr std::uint32_t ropeBrown = 0xFFB4864A;
constexpr std::uint32_t ropeLight = 0xFFE8CC9C;

QColor c(std::uint32_t argb) {
  return QColor::fromRgba(argb);
}

QPen line(QColor colour, double width = 1) {
  QPen pen(colour, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

void box(QPainter& p, QRectF r, double radius, QColor fill, QColor edge) {
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
  p.setBrush(Qt::NoBrush);
  p.setPen(line(edge));
  p.drawRoundedRect(r, radius, radius);
}

void polygon(QPainter& p, std::initializer_list<QPointF> points, QColor fill, std::optional<QColor> edge) {
  p.setBrush(fill);
  p.setPen(edge ? line(*edge) : QPen(Qt::NoPen));
  p.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

void rect(QPainter& p, QRectF r, QColor fill) {
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRect(r);
}

// A rope: brown, with light twists every 3.8 units along each contour.
void rope(QPainter& p, const QPainterPath& path) {
  p.setBrush(Qt::NoBrush);
  p.setPen(line(c(ropeBrown), 3));
  p.drawPath(path);
  // Flat caps keep a twist at its 1.6 units; round caps would add half the pen width, 0.6, at both
  // ends.
  QPen twist(c(ropeLight), 1.2);
  twist.setCapStyle(Qt::FlatCap);
  twist.setJoinStyle(Qt::RoundJoin);
  p.setPen(twist);
  const double length = path.length();
  for (double d = 0; d < length; d += 3.8) {
    QPainterPath piece;
    // The last twist is cut at the end of the path: for a length of 8 the pieces are 0 to 1.6, 3.8
    // to 5.4 and 7.6 to 8.
    const double end = std::min(d + 1.6, length);
    constexpr int steps = 6;
    for (int i = 0; i <= steps; ++i) {
      // Percent along a path with curves is not proportional to length, so each distance goes
      // through percentAtLength() first; otherwise the twists would bunch up or stretch in the
      // bends.
      const QPointF at = path.pointAtPercent(path.percentAtLength(d + (end - d) * i / steps));
      if (i == 0)
        piece.moveTo(at);
      else
        piece.lineTo(at);
    }
    p.drawPath(piece);
  }
}

void pen(QPainter& p, QColor ink) {
  box(p, QRectF(QPointF(8.5, 24.5), QPointF(19.5, 68.5)), 2, Qt::white, c(edgeGrey));
  polygon(p, {{8.5, 24.5}, {12, 12}, {16, 12}, {19.5, 24.5}}, c(0xFFEEF0F3), c(edgeGrey));
  polygon(p, {{12, 12}, {14, 5}, {16, 12}}, ink, std::nullopt);
  // The band runs from 9 to 19 because the body's outline, one unit wide around 8.5 and 19.5, must
  // stay visible beside it.
  rect(p, QRectF(QPointF(9, 33), QPointF(19, 38)), ink);
}

void highlighter(QPainter& p, QColor hl, QColor dark) {
  box(p, QRectF(QPointF(5.5, 24.5), QPointF(22.5, 68.5)), 3, Qt::white, c(edgeGrey));
  polygon(p, {{8.5, 24.5}, {8.5, 15}, {19.5, 10}, {19.5, 24.5}}, hl, dark);
  rect(p, QRectF(QPointF(6, 33), QPointF(22, 39)), hl);
}

void eraser(QPainter& p) {
  box(p, QRectF(QPointF(5.5, 8.5), QPointF(22.5, 32.5)), 4, c(0xFFF5D8DE), c(0xFFC3909C));
  // Drawn after the rubber, which reaches down to 32.5, so the sleeve from 24.5 on covers its
  // lower part.
  box(p, QRectF(QPointF(5.5, 24.5), QPointF(22.5, 68.5)), 2, c(0xFFDDE3EB), c(edgeGrey));
  QColor half = c(edgeGrey);
  half.setAlphaF(0.5);
  p.setPen(line(half));
  p.drawLine(QPointF(6, 31), QPointF(22, 31));
}

void lasso(QPainter& p) {
  QPainterPath loop;
  loop.addEllipse(QPointF(14, 12.5), 11, 8);
  QPainterPath cord(QPointF(14, 21));
  cord.cubicTo({12.6, 24.6}, {15.4, 27.6}, {14.2, 31.4});
  cord.cubicTo({13, 35.2}, {12.8, 38.2}, {14.5, 42});
  cord.cubicTo({16.2, 45.8}, {15.4, 49.6}, {14.2, 53.4});
  cord.cubicTo({13, 57.2}, {14.7, 60.8}, {14.8, 68.4});
  rope(p, loop);
  rope(p, cord);
  // The knot comes last to hide the joint: the loop ends at 20.5, the cord starts at 21, and the
  // knot covers 18 to 23.5.
  p.setPen(Qt::NoPen);
  p.setBrush(c(ropeBrown));
  p.drawRoundedRect(QRectF(QPointF(10.5, 18), QPointF(17.5, 23.5)), 2.2, 2.2);
}

}  // namespace

std::uint32_t darkHighlighter(std::uint32_t hl) {
  return blendArgb(QColor::fromRgba(hl), QColor::fromRgba(0xFF111111), 0.45).rgba();
}

void CasePainter::paint(QPainter& p, QSizeF size) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Set before the scale, so the centring and the lift count in widget units. The pictures are 28
  // units wide and 28 * 8/7 = 32, which leaves (40 - 32) / 2 = 4 on each side of a 40 wide box.
  p.translate((size.width() - 32) / 2, lift);
  p.scale(8.0 / 7.0, 1.140625);
  switch (kind) {
    case CaseKind::pen:
      pen(p, c(ink));
      break;
    case CaseKind::hl:
      highlighter(p, c(hl), c(hlDark));
      break;
    case CaseKind::eraser:
      eraser(p);
      break;
    case CaseKind::lasso:
      lasso(p);
      break;
  }
  p.restore();
}

// Since hlDark is left out, it should change only together with hl; a new value alone is stored
// but asks for no repaint.
bool CasePainter::shouldRepaint(const CasePainter& old) const {
  return lift != old.lift || kind != old.kind || ink != old.ink || hl != old.hl;
}

QEasingCurve CaseTool::liftCurve() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1, 1));
  return curve;
}

CaseTool::CaseTool(FrameClock& clock, QString label, CaseKind kind, std::function<void()> act, QWidget* parent)
    : DsTapArea(parent),
      name(std::move(label)),
      action(std::move(act)),
      painter{kind, restLift, 0xFF111111, 0xFFFEEAB7, darkHighlighter(0xFFFEEAB7)} {
  setObjectName(name);
  setFixedSize(boxW, boxH);
  setCursor(Qt::PointingHandCursor);
  markAsDsButton(this, name, true, false);
  ticker = std::make_unique<Ticker>(clock, [this](std::int64_t elapsed) {
    const double t = std::min(1.0, double(elapsed) / liftUs);
    // Starting from the current painter keeps colours that set() changed while the tool was
    // moving.
    CasePainter next = painter;
    next.lift = from + (to - from) * liftCurve().valueForProgress(t);
    if (t >= 1) {
      // Landing on the goal itself leaves no rounding remainder for the next movement to start
      // from.
      next.lift = to;
      ticker->stop();
    }
    repaintWith(next);
  });
}

CaseTool::~CaseTool() = default;

double CaseTool::targetLift() const {
  // Raised wins over hovered, so pointing at the current tool does not lower it from 10 to 20.
  return isRaised ? raisedLift : isHovered ? hoverLift : restLift;
}

void CaseTool::set(bool raised, std::uint32_t ink, std::uint32_t hl, std::uint32_t hlDark) {
  if (raised != isRaised) {
    isRaised = raised;
    markAsDsButton(this, name, true, raised);
  }
  CasePainter next = painter;
  next.ink = ink;
  next.hl = hl;
  next.hlDark = hlDark;
  if (!placed) {
    // The first build shows the tool where it belongs, without a movement.
    placed = true;
    // With `to` already at the goal, follow() below returns at once.
    next.lift = from = to = targetLift();
  }
  // The colours must be stored before follow(), which copies painter when it jumps to the goal.
  repaintWith(next);
  follow();
}

void CaseTool::follow() {
  const double goal = targetLift();
  // Compared with the goal, not the shown lift, so a movement already heading there is not
  // restarted.
  if (goal == to) return;
  // A reversal starts where the tool is now: left at 22 on the way to 20, it moves from 22 back to
  // 26.
  from = painter.lift;
  to = goal;
  // A duration of 0 means no animation: any running movement is stopped and the tool jumps to its
  // goal.
  if (Ds::motion(this, 180) == 0) {
    ticker->stop();
    CasePainter next = painter;
    next.lift = to;
    repaintWith(next);
    return;
  }
  ticker->start();
}

void CaseTool::repaintWith(const CasePainter& next) {
  const bool changed = next.shouldRepaint(painter);
  // Stored even when nothing visible changed, so the field that is not compared stays current too.
  painter = next;
  if (!changed) return;
  ++repaintCount;
  update();
}

void CaseTool::activate() {
  if (action) action();
}

void CaseTool::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The pictures are longer than the box: even raised, a body ends at 10 + 68.5 * 1.140625, about
  // 88, while the box is 72 high. The clip cuts the lower end off.
  p.setClipRect(rect());
  painter.paint(p, size());
}

}  // namespace plumwick
