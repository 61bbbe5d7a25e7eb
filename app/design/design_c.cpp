/*
 * Draws the flat icon button, the tabs and a widget that fades its child out. Button and tab share
 * one scheme: a state change picks a target colour and hands it to a tween, the tween's callback
 * asks for a repaint, and painting reads the tween's current value. A note tab combines both, as a
 * tab around a row that holds the close button. The fader works by time: a notification restarts a
 * hold timer, and its expiry sends the opacity towards zero.
 */
#include "app/design/design_c.h"

#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QPainterPath>
#include <cmath>
#include <memory>

#include "app/design/ds.h"
#include "app/design/ds_motion.h"
#include "app/design/ds_text.h"

namespace plumwick {
namespace {

DsTextStyle noteTabTitle() {
  return DsTextStyle{"Inter", 13, 500, 1.3, 0, argbColor(DsColors::muted), false};
}

QColor clearInk() {
  QColor c = argbColor(DsColors::ink);
  c.setAlphaF(0);
  return c;
}

}  // namespace

// ---- CButton

CButton::CButton(CButtonConfig config, QWidget* parent) : DsTapArea(parent), cfg(std::move(config)) {
  // The tween must exist before setConfig, which ends in stateChanged and gives it a new target.
  background = new DsTween(
      QVariant::fromValue(clearInk()), [this] { update(); }, this);
  setConfig(cfg);
}

void CButton::setConfig(CButtonConfig config) {
  cfg = std::move(config);
  // Only the first label that is not empty names the object: after "Pen", a change to "Eraser"
  // leaves the name "Pen".
  if (!cfg.label.isEmpty() && objectName().isEmpty()) setObjectName(cfg.label);
  setFixedSize(sizeHint());
  markAsDsButton(this, cfg.label, enabled(), cfg.selected);
  syncCursor();
  stateChanged();
}

QSize CButton::sizeHint() const {
  return QSize(int(std::ceil(cfg.width.value_or(cfg.size))), int(std::ceil(cfg.size)));
}

// Press wins over selection and selection over hover, with alphas of 31, 20 and 15 out of 255. A
// selected button keeps its fill even when disabled, while press and hover need a tap callback.
QColor CButton::backgroundTarget() const {
  if (pressed()) return argbColor(0x1F171A1F);
  if (cfg.selected) return argbColor(0x14171A1F);
  if (isHovered && enabled()) return argbColor(0x0F171A1F);
  return clearInk();
}

QColor CButton::backgroundNow() const {
  return background->toColor();
}

QColor CButton::glyphColour() const {
  return enabled() ? cfg.iconColour : argbColor(0xFFAEB6C2);
}

void CButton::stateChanged() {
  background->to(QVariant::fromValue(backgroundTarget()), Ds::motion(this, pressed() ? 80 : 120), DsCurves::easeOut());
  update();
}

void CButton::leaveEvent(QEvent* e) {
  isDipped = false;  // leaving clears the press too
  DsTapArea::leaveEvent(e);
}

void CButton::activate() {
  if (cfg.onTap) cfg.onTap();
}

void CButton::tapped() {
  // The copy keeps the callable alive through its own call, even if it replaces the config or
  // deletes this button.
  const auto action = cfg.onTap;
  if (action) action();
}

void CButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  // At size 20, as in a note tab's close button, radius 10 makes the fill a full circle.
  const double radius = cfg.size >= 40 ? 12 : 10;
  p.setPen(Qt::NoPen);
  p.setBrush(backgroundNow());
  p.drawRoundedRect(r, radius, radius);
  if (cfg.customIcon)
    cfg.customIcon(p, r);
  else
    paintGlyph(p, cfg.icon, r, cfg.iconSize, glyphColour());
}

// ---- CTab

CTab::CTab(QString label, QMargins pad, QWidget* child, std::function<void()> onTap, QWidget* parent)
    : DsTapArea(parent), padding(pad), content(child), onTapFn(std::move(onTap)) {
  background = new DsTween(
      QVariant::fromValue(clearInk()), [this] { update(); }, this);
  if (content) content->setParent(this);
  markAsDsButton(this, label, true, std::nullopt);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(34);
}

QSize CTab::sizeHint() const {
  const int w = (content ? content->sizeHint().width() : 0) + padding.left() + padding.right();
  return QSize(w, 34);
}

void CTab::resizeEvent(QResizeEvent*) {
  if (content) content->setGeometry(rect().marginsRemoved(padding));
}

QColor CTab::backgroundTarget() const {
  if (isDipped) return argbColor(0x14171A1F);
  if (isHovered) return argbColor(0x0F171A1F);
  return clearInk();
}

void CTab::stateChanged() {
  background->to(QVariant::fromValue(backgroundTarget()), Ds::motion(this, isDipped ? 80 : 120),
                 DsCurves::easeOutCubic());
  setCursor(Qt::PointingHandCursor);  // always the click cursor
  update();
}

void CTab::leaveEvent(QEvent* e) {
  isDipped = false;
  DsTapArea::leaveEvent(e);
}

void CTab::activate() {
  const auto action = onTapFn;
  if (action) action();
}

void CTab::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  QPainterPath path;
  // Runs clockwise from the bottom left. Each arc is a quarter of a 20 wide circle, so the top
  // corners have radius 10; Qt counts angles counterclockwise, hence the sweeps of -90. The bottom
  // corners stay square.
  path.moveTo(r.bottomLeft());
  path.lineTo(r.left(), r.top() + 10);
  path.arcTo(QRectF(r.left(), r.top(), 20, 20), 180, -90);
  path.lineTo(r.right() - 10, r.top());
  path.arcTo(QRectF(r.right() - 20, r.top(), 20, 20), 90, -90);
  path.lineTo(r.bottomRight());
  path.closeSubpath();
  p.fillPath(path, background->toColor());
}

// ---- CNoteTab

namespace {

// The row inside a note tab: glyph, title, close button.
class NoteTabRow : public QWidget {
 public:
  NoteTabRow(QString t, QColor c, CButton* close) : title(std::move(t)), colour(c), closeBtn(close) {
    closeBtn->setParent(this);
  }
  // What the glyph (15), the gaps (8 and 4) and the close button (20) leave: at width 206 the
  // title gets 159. Below 47 the room is zero, not negative.
  double titleRoom() const { return std::max(0.0, width() - 15.0 - 8 - 4 - 20); }
  QString shown() const { return layoutText(title, noteTabTitle(), titleRoom(), 1).lines.value(0); }
  // A title 100 wide asks for 147; one 200 wide would need 247 and is held to maxContent, so it
  // gets elided.
  QSize sizeHint() const override {
    const double natural = 15 + 8 + textWidth(title, noteTabTitle()) + 4 + 20;
    return QSize(int(std::ceil(std::min<double>(CNoteTab::maxContent, natural))), 34);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { closeBtn->move(width() - 20, (height() - 20) / 2); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintGlyph(p, DsGlyph{0xE34E, IconStyle::Regular}, QRectF(0, 0, 15, height()), 15, Ds::deep(colour));
    const DsTextLines l = layoutText(title, noteTabTitle(), titleRoom(), 1);
    paintTextLines(p, l, noteTabTitle(), QPointF(23, (height() - l.height()) / 2));
  }

 private:
  QString title;
  QColor colour;
  CButton* closeBtn;
};

}  // namespace

CNoteTab::CNoteTab(QString title, QColor colour, std::function<void()> onOpen, std::function<void()> onClose,
                   QWidget* parent)
    : QWidget(parent) {
  CButtonConfig close;
  close.label = "Close " + title;
  close.icon = DsGlyph{0xE4F6, IconStyle::Regular};
  close.size = 20;
  close.iconSize = 12;
  close.iconColour = argbColor(0xFF8E96A3);
  close.onTap = std::move(onClose);
  closeBtn = new CButton(close);
  auto* row = new NoteTabRow(title, colour, closeBtn);
  tabWidget = new CTab(title, QMargins(12, 0, 6, 0), row, std::move(onOpen), this);
  setFixedHeight(34);
}

QString CNoteTab::shownTitle() const {
  // The cast holds because the constructor puts a NoteTabRow into the tab and CTab never swaps its
  // child. The row has no Q_OBJECT, so qobject_cast is not available for it.
  return static_cast<NoteTabRow*>(tabWidget->child())->shown();
}

QSize CNoteTab::sizeHint() const {
  return tabWidget->sizeHint() + QSize(2, 0);
}

void CNoteTab::resizeEvent(QResizeEvent*) {
  // Leaves the 2 pixels on the left that sizeHint adds. The tab shrinks with the widget but never
  // grows past its own hint: with a hint of 224, a width of 300 gives 224 and a width of 150 gives
  // 148.
  tabWidget->setGeometry(2, 0, std::min(width() - 2, tabWidget->sizeHint().width()), height());
}

// ---- FadeAfter

FadeAfter::FadeAfter(QWidget* child, QWidget* parent, Clock clock)
    : QWidget(parent), content(child), now(std::move(clock)) {
  if (!now) {
    auto steady = std::make_shared<QElapsedTimer>();
    steady->start();
    now = [steady] { return steady->elapsed(); };
  }
  content->setParent(this);
  effect = new QGraphicsOpacityEffect(content);
  effect->setOpacity(1);
  content->setGraphicsEffect(effect);
  opacity = new DsTween(
      1.0, [this] { effect->setOpacity(opacity->toDouble()); }, this);
  timer.setSingleShot(true);
  timer.setInterval(holdMs);
  connect(&timer, &QTimer::timeout, this, &FadeAfter::expire);
  // The child starts out shown, so this only starts the first hold; without it the child would
  // stay until the first change.
  notify();
}

FadeAfter::~FadeAfter() {
  timer.stop();
}

double FadeAfter::opacityNow() const {
  return opacity->toDouble();
}

void FadeAfter::resizeEvent(QResizeEvent*) {
  content->setGeometry(rect());
}

void FadeAfter::notify() {
  if (!visibleNow) setShown(true);
  notifiedAt = now();
  timer.start(holdMs);
}

void FadeAfter::expire() {
  // A coarse timer may fire a little early.
  const qint64 left = holdMs - (now() - notifiedAt);
  // Notified at 1000 and fired at 2496, 4 ms are left, so the timer runs once more for just those.
  if (left > 0) {
    timer.start(int(left));
    return;
  }
  timer.stop();
  if (isVisible()) setShown(false);
}

void FadeAfter::setShown(bool shown) {
  visibleNow = shown;
  // Only the opacity takes time. The mouse attributes below switch at once, so taps already pass
  // through during the 220 ms fade out.
  opacity->to(shown ? 1.0 : 0.0, Ds::motion(this, shown ? 120 : 220), QEasingCurve(QEasingCurve::Linear));
  // Hidden, taps pass through to what lies below.
  setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
  content->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
}

}  // namespace plumwick
