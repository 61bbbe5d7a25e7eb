/*
 * Implements round dock buttons and the single hover pill they share. A button looks up the
 * nearest glide above it and reports when the mouse enters or leaves; the glide then moves a
 * rectangle and an opacity towards their goals on a ticker and paints the pill beneath the row.
 * Without a glide the button shows the hover in its own fill. Accent colours come from a dynamic
 * property on the nearest widget up the parent chain.
 */
#include "app/design/dock_button.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

#include "app/design/ds.h"
#include "app/design/ds_motion.h"
#include "app/design/ds_text.h"

namespace plumwick {
namespace {
constexpr const char* accentProperty = "plumwickAccent";
constexpr double tau = 0.045;      // the pill's time constant
constexpr double lingerS = 0.090;  // a left pill keeps its course this long
}  // namespace

// Starts with `w` itself, so a scope widget sees its own accent. The chain is walked on each call,
// which lets a reparented widget pick up its new scope.
QColor accentOf(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    const QVariant v = w->property(accentProperty);
    if (v.isValid()) return v.value<QColor>();
  }
  return argbColor(DsColors::accent);
}

void setAccentScope(QWidget* scope, const QColor& accent) {
  scope->setProperty(accentProperty, accent);
}

// ---- DockButton

DockButton::DockButton(QString label, DsGlyph glyph, std::function<void()> onTap, DockButtonOptions options,
                       QWidget* parent)
    : DsPressable(DsPressableConfig{false,
                                    true,
                                    std::move(onTap),
                                    {},
                                    label,
                                    options.filled ? std::optional<bool>(options.on) : std::nullopt,
                                    22,
                                    false,
                                    0.92,
                                    false},
                  parent),
      name(std::move(label)),
      icon(glyph),
      opts(std::move(options)) {
  setObjectName(name);
  // The tween starts at the current target, so a button created in the on state is filled at once
  // instead of fading in.
  fill = new DsTween(
      QVariant::fromValue(fillTarget()), [this] { update(); }, this);
  setFixedSize(sizeHint());
}

DockButton::~DockButton() {
  // Dropping the pill at once matters here, as the place it marks is about to vanish. The pointer
  // is null if the glide went first.
  if (glideAbove) glideAbove->exit(this, true);
}

DockButton* dockButton(const QString& label, DsGlyph icon, std::function<void()> onTap, DockButtonOptions options) {
  return new DockButton(label, icon, std::move(onTap), std::move(options));
}

bool DockButton::narrow() const {
  // Without a parent, window() is the button itself, so the answer only means something inside a
  // real window; event() sets the size again once that changes.
  return window() && window()->width() < 600;
}

QSize DockButton::sizeHint() const {
  return QSize(int(std::ceil(narrow() ? 44 : opts.size)), 44);
}

// Centred in the slot and independent of its width: size 36 in a 44 by 44 slot spans 4 to 40 both
// ways.
QRectF DockButton::circle() const {
  const QRectF r = QWidget::rect();
  return QRectF(r.center().x() - opts.size / 2, r.center().y() - opts.size / 2, opts.size, opts.size);
}

void DockButton::setOn(bool on) {
  opts.on = on;
  auto c = config();
  c.selected = opts.filled ? std::optional<bool>(on) : std::nullopt;
  setConfig(c);
}

QColor DockButton::fillTarget() const {
  const QColor accent = accentOf(this);
  if (opts.on) return Ds::tint(accent, 0.18);
  QColor c = Ds::tint(accent, 0.08);
  // Inside a glide the pill shows the hover instead.
  c.setAlphaF(c.alphaF() * ((pressState().hovered && !glideAbove) ? 1.f : 0.f));
  return c;
}

QColor DockButton::foreground() const {
  const DsTheme& theme = Ds::editorTheme();
  if (!enabled()) {
    QColor c = theme.onSurface;
    c.setAlphaF(0.25f);
    return c;
  }
  if (opts.on) return Ds::deep(accentOf(this));
  return opts.tint.value_or(theme.onSurfaceVariant);
}

DsGlyph DockButton::shownGlyph() const {
  return (opts.on && opts.filled) ? *opts.filled : icon;
}

void DockButton::contentStateChanged(const DsPressState&) {
  if (fill) fill->to(QVariant::fromValue(fillTarget()), Ds::motion(this, 120), DsCurves::easeOutCubic());
}

void DockButton::paintContent(QPainter& p, const QRectF&, const DsPressState&) {
  const QRectF c = circle();
  p.setPen(Qt::NoPen);
  p.setBrush(fill->toColor());
  p.drawEllipse(c);
  const QColor fg = foreground();
  if (opts.glyph) {
    const DsTextStyle st = Ds::bodyStrong(fg);
    // The huge width limit keeps the text on one line and uncut; the measured width then centres
    // it.
    const DsTextLines l = layoutText(*opts.glyph, st, 1e6, 1);
    paintTextLines(p, l, st, QPointF(c.center().x() - l.width / 2, c.center().y() - l.height() / 2));
    return;
  }
  paintGlyph(p, shownGlyph(), c, opts.size >= 40 ? 22 : 19, fg);
}

void DockButton::findGlide() {
  glideAbove = HoverGlide::of(this);
}

void DockButton::watchWindow() {
  QWidget* w = window();
  if (w == watched) return;
  if (watched) watched->removeEventFilter(this);
  watched = w;
  if (w && w != this) w->installEventFilter(this);
}

bool DockButton::event(QEvent* e) {
  // Show is handled as well because moving an ancestor sends this button no ParentChange, yet may
  // change both its glide and its window.
  if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show) {
    findGlide();
    watchWindow();
    setFixedSize(sizeHint());
  }
  return DsPressable::event(e);
}

bool DockButton::eventFilter(QObject* o, QEvent* e) {
  // The slot's width follows the window across the narrow limit.
  if (o == watched && e->type() == QEvent::Resize && size() != sizeHint()) setFixedSize(sizeHint());
  return DsPressable::eventFilter(o, e);
}

void DockButton::enterEvent(QEnterEvent* e) {
  // Looked up before the base handler, so that a hover change reported from there already finds
  // the glide and leaves the button's own fill clear.
  findGlide();
  DsPressable::enterEvent(e);
  if (glideAbove && enabled()) glideAbove->enter(this);
}

void DockButton::leaveEvent(QEvent* e) {
  DsPressable::leaveEvent(e);
  if (glideAbove && enabled()) glideAbove->exit(this);
}

void DockButton::hideEvent(QHideEvent* e) {
  DsPressable::hideEvent(e);
  if (glideAbove) glideAbove->exit(this, true);
}

// ---- HoverGlide

HoverGlide::HoverGlide(QWidget* row, QWidget* parent) : QWidget(parent), content(row) {
  content->setParent(this);
  ticker.setInterval(16);
  connect(&ticker, &QTimer::timeout, this, [this] { tick(double(since.nsecsElapsed()) / 1e9); });
}

HoverGlide::~HoverGlide() {
  ticker.stop();
  // The buttons tell the glide they are gone; let them while it is whole.
  delete content;
}

HoverGlide* HoverGlide::of(const QWidget* w) {
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (auto* g = qobject_cast<HoverGlide*>(p)) return g;
  return nullptr;
}

QSize HoverGlide::sizeHint() const {
  return content->sizeHint();
}

void HoverGlide::resizeEvent(QResizeEvent*) {
  content->setGeometry(QWidget::rect());
}

// Hides QWidget::repaint and, unlike it, only schedules the painting through update().
void HoverGlide::repaint() {
  ++repaintCount;
  update();
}

void HoverGlide::startTicker() {
  if (ticker.isActive()) return;
  // Reset together with the elapsed timer, or the first step would be negative. `clock` is not
  // reset: it adds up over all runs, so leftAt stays comparable.
  lastTick = 0;
  since.start();
  ticker.start();
}

void HoverGlide::stopTicker() {
  ticker.stop();
}

void HoverGlide::enter(QWidget* button) {
  if (!isVisible() || !button->isVisible()) return;
  const QRectF box(button->mapTo(this, QPoint(0, 0)), QSizeF(button->size()));
  if (alpha < 0.05) pill = box;  // a faint pill does not glide in from afar
  goal = box;
  hoveredBtn = button;
  leaving = false;
  instant = Ds::reducedMotion();
  if (instant) {
    pill = box;
    alpha = 1;
    repaint();
  } else {
    startTicker();
  }
}

void HoverGlide::exit(QWidget* button, bool gone) {
  // A late exit from a button that is no longer the hovered one is ignored, so it cannot hide the
  // pill that a neighbour has just claimed.
  if (hoveredBtn != button || !isVisible()) return;
  hoveredBtn = nullptr;
  leaving = true;
  leftAt = clock;
  if (instant || gone) {
    stopTicker();
    alpha = 0;
    repaint();
  } else {
    startTicker();
  }
}

void HoverGlide::tick(double elapsed) {
  const double dt = elapsed - lastTick;
  lastTick = elapsed;
  clock += dt;
  const bool fading = leaving && clock - leftAt > lingerS;
  // The share of the remaining way covered in this step, which makes the speed independent of the
  // tick rate. At 16 ms it is about 0.30, so the opacity climbs from 0 to 0.30 and then to 0.51.
  const double k = 1 - std::exp(-dt / tau);
  alpha += ((fading ? 0.0 : 1.0) - alpha) * k;
  if (goal) {
    const QRectF& t = *goal;
    pill = QRectF(
        QPointF(pill.left() + (t.left() - pill.left()) * k, pill.top() + (t.top() - pill.top()) * k),
        QPointF(pill.right() + (t.right() - pill.right()) * k, pill.bottom() + (t.bottom() - pill.bottom()) * k));
  }
  repaint();
  bool stop = false;
  // The easing never quite arrives, so near the end the values snap and the ticker stops. While
  // the pill lingers after a leave, neither case applies; stopping then would leave it on screen
  // with no tick to fade it.
  if (fading && alpha < 0.01) {
    alpha = 0;
    stop = true;
  } else if (!fading && !leaving && alpha > 0.99 && goal && QLineF(pill.center(), goal->center()).length() < 0.3 &&
             std::abs(pill.width() - goal->width()) < 0.3) {
    pill = *goal;
    stop = true;
  }
  if (stop) {
    stopTicker();
    repaint();
  }
}

void paintGlidePill(QPainter& p, const QRectF& rect, double opacity, const QColor& colour) {
  if (opacity <= 0.01) return;
  QColor c = colour;
  c.setAlphaF(float(c.alphaF() * opacity));
  // Half the shorter side gives a circle for 44 by 44 and a capsule for 60 by 44.
  const double r = std::min(rect.width(), rect.height()) / 2;
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRoundedRect(rect, r, r);
}

void HoverGlide::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Qt paints a parent before its children, so the pill lies beneath the buttons.
  paintGlidePill(p, pill, alpha, Ds::tint(accentOf(this), 0.08));
}

}  // namespace plumwick
