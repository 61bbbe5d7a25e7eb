/*
 * Draws the leaf mark, the word beside or without it, and the widgets that show them. MarkPainter
 * does the vector drawing at any size, and both PlumwickMark and Logo paint through it. Each text
 * widget takes its style from one function for measuring and painting alike, so the size hint
 * matches what is drawn.
 */
#include "app/design/brand_marks.h"

#include <QPainterPath>
#include <cmath>

#include "app/design/ds.h"
#include "app/design/ds_text.h"

namespace plumwick {
namespace {

DsTextStyle wordmarkStyle() {
  DsTextStyle s = Ds::heading().withSize(20);
  s.letterSpacing = -0.3;
  return s;
}

DsTextStyle logoStyle() {
  DsTextStyle s = Ds::heading().withSize(14).withWeight(800);
  s.letterSpacing = -0.1;
  s.color = argbColor(DsColors::ink);
  return s;
}

}  // namespace

void MarkPainter::paint(QPainter& p, double side) const {
  const double u = side / 100;
  // Shapes are given on a 100 by 100 grid and scaled by u: at side 18, grid point (50, 50) lands
  // on (9, 9).
  auto pt = [u](double x, double y) { return QPointF(x * u, y * u); };
  p.save();
  p.setRenderHint(QPainter::Antialiasing);

  // The outline runs from the tip down the right side and back up the left. The halves mirror each
  // other about x = 50, so a change to one needs its counterpart.
  QPainterPath leaf(pt(50, 6));
  leaf.cubicTo(pt(63, 20), pt(81, 36), pt(80, 60));
  leaf.cubicTo(pt(79, 76), pt(65, 86), pt(50, 88));
  leaf.cubicTo(pt(35, 86), pt(21, 76), pt(20, 60));
  leaf.cubicTo(pt(19, 36), pt(37, 20), pt(50, 6));
  leaf.closeSubpath();
  p.fillPath(leaf, colour);

  p.setPen(QPen(colour, 4 * u, Qt::SolidLine, Qt::RoundCap));
  // Starts at 86, inside the leaf that ends at 88, so no gap shows between them.
  p.drawLine(pt(50, 86), pt(50, 96));

  // A filled shape rather than a line, because it tapers from 3.8 wide at the bottom to 1 at the
  // top. It is painted in white, not cut out, and so must follow the leaf.
  QPainterPath rib(pt(48.1, 88));
  rib.lineTo(pt(49.5, 22));
  rib.lineTo(pt(50.5, 22));
  rib.lineTo(pt(51.9, 88));
  rib.closeSubpath();
  p.fillPath(rib, Qt::white);

  p.setPen(QPen(Qt::white, 2.1 * u, Qt::SolidLine, Qt::RoundCap));
  // Without this, a brush left by the caller would fill the curves; Logo arrives with a white one.
  p.setBrush(Qt::NoBrush);
  struct Vein {
    double y, dx, dy;
  };
  // Each entry gives a mirrored pair. The first starts at (50, 70) and ends at (70, 55) and (30,
  // 55), with control points at (57, 67.75) and (43, 67.75).
  for (const Vein v : {Vein{70, 20, 15}, Vein{55, 17, 14}, Vein{41, 12, 12}})
    for (const int s : {-1, 1}) {
      QPainterPath vein(pt(50, v.y));
      vein.quadTo(pt(50 + 0.35 * s * v.dx, v.y - 0.15 * v.dy), pt(50 + s * v.dx, v.y - v.dy));
      p.drawPath(vein);
    }
  p.restore();
}

PlumwickMark::PlumwickMark(double size, QColor c, QWidget* parent) : QWidget(parent), side(size), painter(c) {
  setAccessibleName("Plumwick");
  setFixedSize(sizeHint());
}

QSize PlumwickMark::sizeHint() const {
  // Rounded up so that a fractional side is not clipped; painting still uses the exact side.
  return QSize(int(std::ceil(side)), int(std::ceil(side)));
}

bool PlumwickMark::setColour(const QColor& c) {
  const MarkPainter next(c);
  // Compared before the assignment, which would otherwise leave nothing to compare with.
  const bool repaint = next.shouldRepaint(painter);
  painter = next;
  if (repaint) update();
  return repaint;
}

void PlumwickMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  painter.paint(p, side);
}

Wordmark::Wordmark(QWidget* parent) : QWidget(parent) {
  setAccessibleName("Plumwick");
}

QSize Wordmark::sizeHint() const {
  const DsTextStyle s = wordmarkStyle();
  return QSize(int(std::ceil(textWidth("Plumwick", s))), int(std::ceil(s.lineHeight())));
}

void Wordmark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  const DsTextStyle s = wordmarkStyle();
  paintTextLines(p, layoutText("Plumwick", s, 1e6, 1), s, QPointF(0, (height() - s.lineHeight()) / 2));
}

Logo::Logo(QWidget* parent) : QWidget(parent) {
  setAccessibleName("Plumwick");
}

QSize Logo::sizeHint() const {
  // Tile, gap and text, plus 1 for the ring left of the tile. The height of 28 is the tile with
  // the ring above and below.
  return QSize(int(std::ceil(26 + 8 + textWidth("Plumwick", logoStyle()))) + 1, 28);
}

void Logo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double top = (height() - 26) / 2.0;
  const QRectF tile(1, top, 26, 26);
  // The thin ring: a 1 px spread shadow without blur.
  p.setPen(Qt::NoPen);
  p.setBrush(argbColor(0x0F171A1F));
  // Radius 9 is the tile's 8 plus the 1 pixel spread, which keeps the corners concentric. The
  // white tile then covers all but the rim.
  p.drawRoundedRect(tile.adjusted(-1, -1, 1, 1), 9, 9);
  p.setBrush(Qt::white);
  p.drawRoundedRect(tile, 8, 8);
  p.save();
  // Moves the origin so that the 18 pixel mark sits in the middle of the tile, 4 pixels from each
  // edge.
  p.translate(tile.center() - QPointF(9, 9));
  MarkPainter(argbColor(DsColors::accent)).paint(p, 18);
  p.restore();
  const DsTextStyle s = logoStyle();
  paintTextLines(p, layoutText("Plumwick", s, 1e6, 1), s, QPointF(tile.right() + 8, (height() - s.lineHeight()) / 2));
}

}  // namespace plumwick
