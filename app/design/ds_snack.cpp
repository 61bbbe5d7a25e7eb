/*
 * Shows one message bar at a time at the bottom of a widget and queues what arrives while an old
 * bar is still leaving. The DsSnack helpers fill in a body and hand it to the nearest DsSnackHost
 * above the context widget; the host creates a DsSnackBar, places it, shows it and calls enter().
 * From then on the timer, the action button or the host calls leave(), whose fade-out ends in
 * gone(), and on that signal the host drops the bar and shows the next one.
 */
#include "app/design/ds_snack.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

#include "app/design/ds.h"
#include "app/design/ds_motion.h"
#include "app/design/ds_pressable.h"
#include "app/design/ds_text.h"

namespace plumwick {
namespace {

double& timeScale() {
  static double s = 1;
  return s;
}

// The result is at least 1 ms however small the scale: 250 at 0.001 rounds to 0 and becomes 1.
// Fades do not pass through here and keep their length.
int scaled(int ms) {
  return std::max(1, int(std::lround(ms * timeScale())));
}

constexpr int barWidth = 420;
constexpr int inset = 16;
constexpr int padX = 16;
constexpr int padY = 14;
constexpr int fadeMs = 250;

QColor white(double opacity) {
  QColor c = Qt::white;
  c.setAlphaF(float(opacity));
  return c;
}

DsTextStyle titleStyle() {
  return Ds::bodyStrong(Qt::white).withSize(14);
}
DsTextStyle messageStyle() {
  return Ds::label(white(0.75));
}
DsTextStyle detailsStyle() {
  return Ds::small(white(0.55));
}
DsTextStyle actionStyle() {
  return Ds::bodyStrong(argbColor(DsColors::snackAction)).withSize(14);
}

}  // namespace

// ---- DsSnack

void DsSnack::show(const QWidget* context, DsSnackBody body, int durationMs, std::optional<DsSnackAction> action) {
  DsSnackHost* host = DsSnackHost::of(context);
  // Without a host above `context` the message is dropped silently; nothing is kept for later.
  if (!host) return;
  host->showSnack(std::move(body), durationMs, std::move(action));
}

void DsSnack::problem(const QWidget* context, const QString& title, const QString& message,
                      const std::optional<QString>& details) {
  show(context, DsSnackBody{{0xE4E2, IconStyle::Fill}, argbColor(DsColors::problem), title, message, details, {}},
       problemMs, std::nullopt);
}

void DsSnack::done(const QWidget* context, const QString& text) {
  show(context, DsSnackBody{{0xE184, IconStyle::Fill}, argbColor(DsColors::done), text, {}, {}, {}}, doneMs,
       std::nullopt);
}

void DsSnack::undo(const QWidget* context, const QString& text, std::function<void()> onUndo) {
  show(context, DsSnackBody{{0xE184, IconStyle::Fill}, argbColor(DsColors::done), text, {}, {}, undoMs}, undoMs,
       DsSnackAction{"Undo", std::move(onUndo)});
}

// ---- DsSnackHost

DsSnackHost::DsSnackHost(QWidget* s) : QObject(s), scope(s) {
  scope->installEventFilter(this);
}

DsSnackHost* DsSnackHost::install(QWidget* scope) {
  // A second call returns the first host, so two hosts do not compete for the same spot. Only
  // direct children count, so the host of a nested area is not mistaken for this one.
  if (auto* existing = scope->findChild<DsSnackHost*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
  return new DsSnackHost(scope);
}

DsSnackHost* DsSnackHost::of(const QWidget* context) {
  // The walk starts at `context` itself and the nearest host wins; a null context yields none.
  for (const QWidget* w = context; w; w = w->parentWidget())
    if (auto* h = w->findChild<DsSnackHost*>(QString(), Qt::FindDirectChildrenOnly)) return h;
  return nullptr;
}

void DsSnackHost::setTimeScaleForTest(double s) {
  timeScale() = s;
}

void DsSnackHost::showSnack(DsSnackBody body, int durationMs, std::optional<DsSnackAction> action) {
  hideCurrent();
  // Messages still waiting for the leaving bar are stale now; only those with
  // an action stay, to be shown after this one, since their action cannot be
  // offered again.
  std::erase_if(queue, [](const Pending& p) { return !p.action; });
  // Say bar A is fading out, an undo C waits and a confirmation D arrives: C has an action and
  // stays, D goes to the back. Once A is gone, showNext() takes D first, and C after D has left.
  queue.push_back(Pending{std::move(body), durationMs, std::move(action)});
  if (!shown) showNext();
}

void DsSnackHost::hideCurrent() {
  if (shown && !shown->leaving()) shown->leave();
}

void DsSnackHost::showNext() {
  if (shown || queue.empty()) return;
  // The newest waiting message goes first.
  Pending next = std::move(queue.back());
  queue.pop_back();
  auto* bar = new DsSnackBar(std::move(next.body), next.durationMs, std::move(next.action), scope);
  shown = bar;
  // The bar is still inside its own signal here, hence deleteLater(). `shown` must be cleared
  // before showNext(), which returns at once while a bar is set.
  connect(bar, &DsSnackBar::gone, this, [this, bar] {
    if (shown == bar) shown = nullptr;
    bar->hide();
    bar->deleteLater();
    showNext();
  });
  place();
  bar->show();
  bar->raise();
  bar->enter();
  emit barShown(bar);
}

void DsSnackHost::place() {
  if (!shown) return;
  // A scope 1000 wide gives a bar of 420 at x 290; one 300 wide gives 268 at x 16. Below 32 the
  // width stops at 0.
  const int w = std::max(0, std::min(barWidth, scope->width() - 2 * inset));
  const int h = shown->heightFor(w);
  shown->setGeometry((scope->width() - w) / 2, scope->height() - inset - h, w, h);
}

bool DsSnackHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scope && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    place();
    if (shown) shown->raise();
  }
  // The scope still handles the event itself; the filter only follows it.
  return false;
}

// ---- DsSnackBar

DsSnackBar::DsSnackBar(DsSnackBody body, int ms, std::optional<DsSnackAction> act, QWidget* parent)
    : QWidget(parent), content(std::move(body)), duration(ms), action(std::move(act)) {
  setObjectName("snack");
  setAccessibleName(content.title);
  timer = new QTimer(this);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, this, &DsSnackBar::leave);
  effect = new QGraphicsOpacityEffect(this);
  // Starts invisible, so the bar does not flash at full strength between show() and the fade of
  // enter().
  effect->setOpacity(0);
  setGraphicsEffect(effect);
  opacityAnim = new QVariantAnimation(this);
  connect(opacityAnim, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { effect->setOpacity(v.toDouble()); });
  if (action) {
    DsPressableConfig cfg;
    cfg.semanticLabel = action->label;
    cfg.radius = 8;
    cfg.pressScale = 0.97;
    cfg.onTap = [this] {
      if (isLeaving || !action) return;
      // Copied first, because leave() clears the button's onTap, the function running now; nothing
      // after that call may touch the captured `this`.
      const auto pressed = action->onPressed;
      leave();  // the action is spent: it cannot be pressed twice
      if (pressed) pressed();
    };
    const QString label = action->label;
    cfg.builder = [label](QPainter& p, const QRectF& r, const DsPressState& s) {
      if (s.hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(white(0.08));
        p.drawRoundedRect(r, 8, 8);
      }
      const DsTextLines l = layoutText(label, actionStyle(), r.width(), 1);
      paintTextLines(p, l, actionStyle(), QPointF(r.left(), r.center().y() - l.height() / 2), Qt::AlignHCenter,
                     r.width());
    };
    actionBtn = new DsPressable(cfg, this);
    actionBtn->setObjectName("snack-action");
  }
}

double DsSnackBar::textWidth(int w) const {
  // Left padding, icon, gap and right padding make 64, so a 420 bar leaves 356 for text. A label
  // 40 wide takes 64 more (its button of 40 + 24, a gap of 8, less the 8 by which the button moves
  // into the right padding) and leaves 292. resizeEvent() places the button by the same numbers,
  // so change both together.
  double used = padX + 20 + 12 + padX;
  if (actionBtn) used += plumwick::textWidth(action->label, actionStyle()) + 24 + 8 - padX / 2.0;
  return std::max(10.0, w - used);
}

QStringList DsSnackBar::shownLines(double width) const {
  QStringList out;
  out << layoutText(content.title, titleStyle(), width, 1).lines;
  if (content.message) out << layoutText(*content.message, messageStyle(), width, 3).lines;
  if (content.details) out << layoutText(*content.details, detailsStyle(), width, 2).lines;
  return out;
}

// Must use the same styles and line limits as paintEvent(), or text would run out of the bar. The
// floor of 21 is the icon's 20 plus its 1 px offset.
int DsSnackBar::heightFor(int w) const {
  const double tw = textWidth(w);
  double h = layoutText(content.title, titleStyle(), tw, 1).height();
  if (content.message) h += layoutText(*content.message, messageStyle(), tw, 8).height();
  if (content.details) h += layoutText(*content.details, detailsStyle(), tw, 2).height();
  h = std::max(h, 21.0);
  // The host measures before enter() sets `countdownShown`, so the second condition predicts it.
  // Once set, the flag keeps the room reserved even if reduced motion is switched on later.
  if (countdownShown || (content.countdownMs && !Ds::reducedMotion())) h += 8 + 2;
  return int(std::ceil(h + 2 * padY));
}

void DsSnackBar::resizeEvent(QResizeEvent*) {
  if (actionBtn) {
    const int aw = int(std::ceil(plumwick::textWidth(action->label, actionStyle()))) + 24;
    actionBtn->setGeometry(width() - padX / 2 - aw, (height() - 36) / 2, aw, 36);
  }
}

double DsSnackBar::countdownFraction() const {
  return countdown ? countdown->currentValue().toDouble() : 1.0;
}

void DsSnackBar::fade(double to, int ms, std::function<void()> then) {
  opacityAnim->stop();
  // Drops the follow-up of an interrupted fade, so the end of this one runs only its own `then`.
  disconnect(opacityAnim, &QVariantAnimation::finished, nullptr, nullptr);
  // With no animation `then` runs before fade() returns, so leave() can emit gone() while its
  // caller is still working.
  if (ms <= 0) {
    effect->setOpacity(to);
    if (then) then();
    return;
  }
  // Starting from the current opacity avoids a jump: a bar dismissed at 0.4 fades from 0.4 to 0.
  opacityAnim->setStartValue(effect->opacity());
  opacityAnim->setEndValue(to);
  opacityAnim->setDuration(ms);
  opacityAnim->setEasingCurve(to > 0.5 ? DsCurves::easeOutCubic() : DsCurves::easeInCubic());
  if (then) connect(opacityAnim, &QVariantAnimation::finished, this, then);
  opacityAnim->start();
}

void DsSnackBar::enter() {
  // The countdown starts when the body is first shown and only with animations on.
  if (content.countdownMs && !Ds::reducedMotion()) {
    countdownShown = true;
    countdown = new QVariantAnimation(this);
    countdown->setStartValue(1.0);
    countdown->setEndValue(0.0);
    countdown->setDuration(scaled(*content.countdownMs));
    connect(countdown, &QVariantAnimation::valueChanged, this, [this] { update(); });
    countdown->start();
  }
  fade(1, Ds::motion(this, fadeMs), [this] {
    // The wait begins when the fade-in ends, while the countdown began together with the fade.
    if (!isLeaving) timer->start(scaled(duration));
  });
}

void DsSnackBar::leave() {
  // The timer, the action and the host can each ask; the guard keeps gone() to a single fade-out.
  if (isLeaving) return;
  isLeaving = true;
  timer->stop();
  if (actionBtn) actionBtn->setOnTap(nullptr);
  // Clicks reach the widgets beneath while the bar fades.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  fade(0, Ds::motion(this, fadeMs), [this] { emit gone(); });
}

void DsSnackBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(argbColor(DsColors::ink));
  p.drawRoundedRect(rect(), 12, 12);

  const double tw = textWidth(width());
  const double left = padX;
  double y = padY;
  paintGlyph(p, content.icon, QRectF(left, y + 1, 20, 20), 20, content.colour);
  const double x = left + 20 + 12;
  const DsTextLines title = layoutText(content.title, titleStyle(), tw, 1);
  paintTextLines(p, title, titleStyle(), QPointF(x, y));
  y += title.height();
  if (content.message) {
    const DsTextLines m = layoutText(*content.message, messageStyle(), tw, 8);
    paintTextLines(p, m, messageStyle(), QPointF(x, y));
    y += m.height();
  }
  if (content.details) {
    const DsTextLines d = layoutText(*content.details, detailsStyle(), tw, 2);
    paintTextLines(p, d, detailsStyle(), QPointF(x, y));
    y += d.height();
  }
  if (countdownShown) {
    // With `tw` 292 the row is 324 wide and ends at x 340, 8 px before a button starting at 348.
    // At a fraction of 0.75 the line is 243 wide.
    const double rowW = 20 + 12 + tw;  // the body row ends where the action begins
    const double by = height() - padY - 2;
    p.setBrush(white(0.35));
    p.drawRect(QRectF(left, by, rowW * countdownFraction(), 2));
  }
}

}  // namespace plumwick
