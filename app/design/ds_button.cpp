/*
 * Paints the text button and the round icon button on top of DsPressable. A state change reaches
 * contentStateChanged, which gives the fill tween a new target; the tween's callback requests a
 * repaint, and paintContent draws the tween's current value instead of deriving a fill from the
 * state it is handed. The fill can therefore lag behind the state while the text colour switches
 * at once. Size hints and painting repeat the same icon and padding widths, so they have to change
 * together.
 */
#include "app/design/ds_button.h"

#include <QPainterPath>
#include <cmath>

#include "app/design/ds.h"
#include "app/design/ds_motion.h"
#include "app/design/ds_text.h"

namespace plumwick {
namespace {

DsTextStyle buttonText(const QColor& c) {
  return Ds::bodyStrong(c).withSize(14);
}

// Keeps quiet's red, green and blue at zero alpha. Qt::transparent is black with zero alpha, so a
// channel-wise blend from it would pass through grey.
QColor transparentQuiet() {
  QColor c = argbColor(DsColors::quiet);
  c.setAlphaF(0);
  return c;
}

}  // namespace

// The config copies the label because the base is built before the members; moving it there would
// leave text without its value.
DsButton::DsButton(QString label, std::function<void()> onTap, DsButtonKind kind, std::optional<DsGlyph> glyph,
                   double h, QWidget* parent)
    : DsPressable(
          DsPressableConfig{
              false, true, std::move(onTap), {}, label, std::nullopt, 12, false, 0.97, kind == DsButtonKind::primary},
          parent),
      text(std::move(label)),
      buttonKind(kind),
      icon(glyph),
      height(h) {
  // Created in the body since fillFor reads buttonKind, which has to be set first. Starting from
  // the current state's fill means nothing animates on first show.
  fill = new DsTween(
      QVariant::fromValue(fillFor(pressState())), [this] { update(); }, this);
  markAsDsButton(this, text, enabled(), std::nullopt);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Disabled is tested first, so hover cannot light a dead button. The tonal tint goes from 0.12 to
// 0.19 on hover: accent's red, 79, becomes about 234 and then 222.
QColor DsButton::fillFor(const DsPressState& s) const {
  const QColor accent = argbColor(DsColors::accent);
  if (!s.enabled) return buttonKind == DsButtonKind::ghost ? transparentQuiet() : argbColor(DsColors::quiet);
  switch (buttonKind) {
    case DsButtonKind::primary:
      return argbColor(s.hovered ? DsColors::accentHover : DsColors::accent);
    case DsButtonKind::tonal:
      return Ds::tint(accent, s.hovered ? 0.19 : 0.12);
    case DsButtonKind::ghost:
      return s.hovered ? argbColor(DsColors::quiet) : transparentQuiet();
  }
  return accent;
}

QColor DsButton::foreground() const {
  if (!enabled()) return argbColor(DsColors::muted);
  switch (buttonKind) {
    case DsButtonKind::primary:
      return argbColor(DsColors::white);
    case DsButtonKind::tonal:
      return Ds::deep(argbColor(DsColors::accent));
    case DsButtonKind::ghost:
      return argbColor(DsColors::muted);
  }
  return argbColor(DsColors::white);
}

QColor DsButton::fillNow() const {
  return fill->toColor();
}
QColor DsButton::fillTarget() const {
  return fill->target().value<QColor>();
}

void DsButton::syncFill() {
  if (fill) fill->to(QVariant::fromValue(fillFor(pressState())), Ds::motion(this, 120), DsCurves::easeOutCubic());
}

// The 36 is the 18 px inset on both sides in paintContent, and 20 + 8 is the icon with its gap. A
// 60.3 px label with an icon gives 124.3, rounded up to 125.
QSize DsButton::sizeHint() const {
  double content = textWidth(text, buttonText(Qt::black));
  if (icon) content += 20 + 8;
  const double w = std::max(44.0, std::ceil(content + 36));
  return QSize(int(w), int(std::max(44.0, height)));
}

QSize DsButton::minimumSizeHint() const {
  return QSize(44, int(std::max(44.0, height)));
}

// A 100 by 44 widget with height 40 gets a 100 by 40 box at y = 2. The member height hides the
// inherited function, hence the qualified call.
QRectF DsButton::boxRect() const {
  const double w = std::max(44.0, double(width()));
  const double h = height;
  return QRectF((width() - w) / 2, (this->QWidget::height() - h) / 2, w, h);
}

void DsButton::resizeEvent(QResizeEvent*) {
  update();
}

void DsButton::paintContent(QPainter& p, const QRectF&, const DsPressState& s) {
  const QRectF box = boxRect();
  p.setPen(Qt::NoPen);
  p.setBrush(fill->toColor());
  p.drawRoundedRect(box, 12, 12);
  (void)s;
  const QColor fg = foreground();
  const DsTextStyle style = buttonText(fg);
  const QRectF inner = box.adjusted(18, 0, -18, 0);
  double iconW = icon ? 28 : 0;
  const double avail = std::max(0.0, inner.width() - iconW);
  const DsTextLines lines = layoutText(text, style, avail, 1);
  const double total = iconW + lines.width;
  // Centres icon and text as one group. If they exceed the inner width the offset stays 0, so the
  // start of the label remains visible.
  double x = inner.left() + std::max(0.0, (inner.width() - total) / 2);
  if (icon) {
    paintGlyph(p, *icon, QRectF(x, box.top(), 20, box.height()), 20, fg);
    x += 28;
  }
  p.save();
  p.setClipRect(inner);
  paintTextLines(p, lines, style, QPointF(x, box.center().y() - lines.height() / 2));
  p.restore();
}

DsIconButton::DsIconButton(DsGlyph glyph, QString label, std::function<void()> onTap, QColor c, double size,
                           QWidget* parent)
    : DsPressable(
          DsPressableConfig{false, true, std::move(onTap), {}, std::move(label), std::nullopt, 22, false, 0.92, false},
          parent),
      icon(glyph),
      colour(c),
      glyphSize(size) {
  // This tween runs an opacity from 0 to 1, which fillNow turns into the alpha of quiet.
  fill = new DsTween(
      0.0, [this] { update(); }, this);
  setFixedSize(44, 44);
}

void DsIconButton::contentStateChanged(const DsPressState& s) {
  if (fill) fill->to(s.hovered ? 1.0 : 0.0, Ds::motion(this, 120), DsCurves::easeOutCubic());
}

QColor DsIconButton::fillNow() const {
  QColor c = argbColor(DsColors::quiet);
  c.setAlphaF(float(fill->toDouble()));
  return c;
}

void DsIconButton::paintContent(QPainter& p, const QRectF& r, const DsPressState& s) {
  (void)s;
  const QRectF circle(r.center().x() - 22, r.center().y() - 22, 44, 44);
  p.setPen(Qt::NoPen);
  p.setBrush(fillNow());
  p.drawEllipse(circle);
  paintGlyph(p, icon, circle, glyphSize, colour);
}

}  // namespace plumwick
