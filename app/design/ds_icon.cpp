/*
 * Draws icon-font glyphs as centred text and builds small widgets on that and on flat colour
 * covers. The cover widgets keep flags that their setters change before requesting a repaint, and
 * paintEvent decides from the flags whether to fill.
 */
#include "app/design/ds_icon.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <cmath>

namespace plumwick {

void paintGlyph(QPainter& p, const DsGlyph& glyph, const QRectF& box, double size, const QColor& colour) {
  if (!glyph.valid()) return;
  const QFont font = iconFont(glyph.style, size);
  const QString text = QString::fromUcs4(&glyph.code, 1);
  const QFontMetricsF fm(font);
  // Icon glyphs sit in an em square: centre the advance box horizontally and
  // the ascent+descent box vertically.
  const double w = fm.horizontalAdvance(text);
  const double h = fm.ascent() + fm.descent();
  // drawText wants the baseline, so the ascent is added to the top of the centred box. With centre
  // y 22, ascent 20 and descent 4, the baseline is 22 - 12 + 20 = 30.
  const QPointF base(box.center().x() - w / 2, box.center().y() - h / 2 + fm.ascent());
  p.save();
  p.setFont(font);
  p.setPen(colour);
  p.drawText(base, text);
  p.restore();
}

void paintDuoIcon(QPainter& p, const std::pair<DsGlyph, DsGlyph>& glyphs, const QRectF& box, double size,
                  const QColor& colour) {
  QColor soft = colour;
  // Scales the colour's own alpha, so a half-transparent colour gives 0.1. The soft glyph is
  // painted first to stay beneath the line glyph.
  soft.setAlphaF(colour.alphaF() * 0.2f);
  paintGlyph(p, glyphs.second, box, size, soft);
  paintGlyph(p, glyphs.first, box, size, colour);
}

DuoIcon::DuoIcon(std::pair<DsGlyph, DsGlyph> g, QColor c, double s, QWidget* parent)
    : QWidget(parent), glyphs(g), colour(c), size(s) {
  setFixedSize(sizeHint());
}

QSize DuoIcon::sizeHint() const {
  return QSize(int(std::ceil(size)), int(std::ceil(size)));
}

void DuoIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintDuoIcon(p, glyphs, QRectF(0, 0, size, size), size, colour);
}

OverPrevious::OverPrevious(QWidget* child, QColor c, QWidget* parent) : QWidget(parent), content(child), colour(c) {
  content->setParent(this);
  auto* effect = new QGraphicsOpacityEffect(this);
  effect->setOpacity(1);
  // The effect is enabled only while hiding, because an enabled one renders the widget through an
  // offscreen pixmap. setState casts graphicsEffect() to this type, so no other effect may replace
  // it.
  effect->setEnabled(false);
  setGraphicsEffect(effect);
}

void OverPrevious::setState(bool active, bool shown) {
  isActive = active;
  isShown = shown;
  auto* effect = static_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  // Inactive wins over not shown: setState(false, false) leaves the child visible.
  const bool hidden = isActive && !isShown;
  effect->setOpacity(hidden ? 0 : 1);
  effect->setEnabled(hidden);
  update();
}

void OverPrevious::setColour(QColor c) {
  if (colour == c) return;
  colour = c;
  update();
}

void OverPrevious::resizeEvent(QResizeEvent*) {
  content->setGeometry(rect());
}

// Child widgets paint after their parent, so the fill ends up behind the content.
void OverPrevious::paintEvent(QPaintEvent*) {
  if (!isActive) return;
  QPainter p(this);
  p.fillRect(rect(), colour);
}

Reveal::Reveal(QColor c, QWidget* parent) : QWidget(parent), colour(c) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Reveal::setDone(bool d) {
  isDone = d;
  update();
}

void Reveal::setColour(QColor c) {
  if (colour == c) return;
  colour = c;
  update();
}

void Reveal::paintEvent(QPaintEvent*) {
  if (isDone) return;
  QPainter p(this);
  p.fillRect(rect(), colour);
}

}  // namespace plumwick
