/*
 * Turns mouse, touch and key input into taps and paints the feedback for them. DsTapArea follows
 * each press twice: PressDip drives the pressed look, while tapAt decides whether the release
 * counts as a tap. DsPressable adds keys, focus, a focus ring and accessibility, and its refresh
 * derives the animations, cursor, focus policy and accessible properties from the present state,
 * so changes to the configuration must end there. DsTap is the lighter variant, with only a scale
 * and a hover flag for its painter.
 */
#include "app/design/ds_pressable.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTouchEvent>
#include <algorithm>
#include <vector>

#include "app/design/ds.h"
#include "app/design/ds_motion.h"
#include "app/design/keyboard_nav.h"

namespace plumwick {
namespace {

// Reads its state from dynamic properties set by markAsDsButton, so it serves any marked widget. A
// press is sent by method name, so the widget must offer an invokable "activate".
class DsButtonAccessible : public QAccessibleWidget {
 public:
  explicit DsButtonAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const QWidget* w = widget();
    s.disabled = !w->property("dsEnabled").toBool();
    const QVariant sel = w->property("dsSelected");
    if (sel.isValid()) {
      s.checkable = true;
      s.checked = sel.toBool();
    }
    return s;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction()) QMetaObject::invokeMethod(widget(), "activate");
  }
};

QAccessibleInterface* dsFactory(const QString&, QObject* o) {
  auto* w = qobject_cast<QWidget*>(o);
  if (w && w->property("dsButton").toBool()) return new DsButtonAccessible(w);
  // Null lets Qt go on to the other accessibility factories for widgets that are not marked.
  return nullptr;
}

bool isPressKey(int k) {
  return k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space;
}

}  // namespace

void installAccessibleOnce(QAccessible::InterfaceFactory factory) {
  static std::vector<QAccessible::InterfaceFactory> installed;  // the UI thread's
  // Repeated calls with one factory do nothing, which lets markAsDsButton call this on each
  // refresh.
  if (std::find(installed.begin(), installed.end(), factory) != installed.end()) return;
  installed.push_back(factory);
  QAccessible::installFactory(factory);
}

void markAsDsButton(QWidget* w, const QString& label, bool enabled, std::optional<bool> selected) {
  installAccessibleOnce(dsFactory);
  w->setProperty("dsButton", true);
  w->setProperty("dsEnabled", enabled);
  // Setting an invalid QVariant removes the property; state() then reports a plain button instead
  // of an unchecked one.
  w->setProperty("dsSelected", selected ? QVariant(*selected) : QVariant());
  w->setAccessibleName(label);
}

// ---- PressDip

void PressDip::down(int id, QPointF pos, bool primaryOnly) {
  // One pointer is followed at a time: a second finger is ignored until the first one ends its
  // dip.
  if (!enabled || tracked || !primaryOnly) return;
  tracked = Tracked{id, pos};
  onDip(true);
}

void PressDip::move(int id, QPointF pos) {
  if (!tracked || tracked->id != id) return;
  // Moving past the slop ends the dip for good; coming back does not press the control again.
  if (QLineF(tracked->at, pos).length() > slop) end();
}

void PressDip::up(int id) {
  if (!tracked || tracked->id != id) return;
  end();
}

void PressDip::end() {
  tracked.reset();
  onDip(false);
}

// ---- DsTapArea

namespace {
constexpr int mouseId = -1;
}

DsTapArea::DsTapArea(QWidget* parent)
    : QWidget(parent), dip([this](bool on) {
        if (!isVisible()) return;  // a control off the screen hears nothing more
        isDipped = on;
        stateChanged();
      }) {
  // Accepted touches arrive in event(), instead of being turned into mouse events by Qt.
  setAttribute(Qt::WA_AcceptTouchEvents);
  setMouseTracking(false);
}

void DsTapArea::syncCursor() {
  if (tapEnabled())
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  dip.setEnabled(tapEnabled());
}

void DsTapArea::tapDown(QPointF pos) {
  tapAt = tapEnabled() ? std::optional<QPointF>(pos) : std::nullopt;
}

void DsTapArea::tapMove(QPointF pos) {
  if (tapAt && QLineF(*tapAt, pos).length() > PressDip::slop) tapAt.reset();
}

void DsTapArea::tapUp(QPointF pos) {
  // A tap needs a press that has not strayed past the slop and a release inside the widget.
  // Enabled is checked again since it may have changed during the press, and tapAt is cleared
  // first because the action may delete this control.
  const bool hit = tapAt && rect().contains(pos.toPoint());
  tapAt.reset();
  if (hit && tapEnabled()) tapped();
}

void DsTapArea::mousePressEvent(QMouseEvent* e) {
  dip.setEnabled(tapEnabled());
  // The dip wants the left button alone, whereas the tap below only needs the left button to be
  // the one just pressed.
  dip.down(mouseId, e->position(), e->buttons() == Qt::LeftButton);
  if (e->button() == Qt::LeftButton) tapDown(e->position());
  e->accept();
}

void DsTapArea::mouseDoubleClickEvent(QMouseEvent* e) {
  // Qt sends the second press of a quick pair as a double click, so without this each fast second
  // tap would be lost.
  mousePressEvent(e);
}

void DsTapArea::mouseMoveEvent(QMouseEvent* e) {
  dip.move(mouseId, e->position());
  tapMove(e->position());
  e->accept();
}

void DsTapArea::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    dip.up(mouseId);
    tapUp(e->position());
  } else if (e->buttons() == Qt::NoButton) {
    dip.up(mouseId);
  }
  e->accept();
}

void DsTapArea::enterEvent(QEnterEvent*) {
  isHovered = true;
  stateChanged();
}

void DsTapArea::leaveEvent(QEvent*) {
  isHovered = false;
  stateChanged();
}

void DsTapArea::hideEvent(QHideEvent*) {
  // Cleared without stateChanged, in line with the dip callback, which ignores a widget that is
  // not visible.
  dip.forget();
  tapAt.reset();
  isDipped = false;
  isHovered = false;
}

bool DsTapArea::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
      auto* t = static_cast<QTouchEvent*>(e);
      dip.setEnabled(tapEnabled());
      for (const QEventPoint& pt : t->points()) {
        const int id = pt.id();
        switch (pt.state()) {
          case QEventPoint::Pressed:
            dip.down(id, pt.position(), true);
            // Only a finger landing alone arms a tap; with others already down it can still dip.
            if (t->points().size() == 1) tapDown(pt.position());
            break;
          case QEventPoint::Updated:
            dip.move(id, pt.position());
            tapMove(pt.position());
            break;
          case QEventPoint::Released:
            dip.up(id);
            if (e->type() == QEvent::TouchCancel)
              tapAt.reset();
            else
              tapUp(pt.position());
            break;
          default:
            break;
        }
      }
      // A cancelled touch may hold points not marked released, so each dip is ended and the
      // pending tap dropped.
      if (e->type() == QEvent::TouchCancel) {
        for (const QEventPoint& pt : t->points()) dip.up(pt.id());
        tapAt.reset();
      }
      e->accept();
      return true;
    }
    default:
      return QWidget::event(e);
  }
}

// ---- DsPressable

DsPressable::DsPressable(DsPressableConfig config, QWidget* parent) : DsTapArea(parent), cfg(std::move(config)) {
  auto repaint = [this] { update(); };
  scale = new DsTween(1.0, repaint, this);
  rise = new DsTween(0.0, repaint, this);
  ring = new DsTween(0.0, repaint, this);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  connect(&keyboardNav(), &DsNotifier::changed, this, [this] {
    if (isFocused) refresh();
  });
  // Comes last because refresh uses all three tweens. During construction it reaches this class's
  // contentStateChanged, not a subclass's override, so a subclass must set up its own first state.
  refresh();
}

DsPressable::~DsPressable() = default;

void DsPressable::setConfig(DsPressableConfig config) {
  cfg = std::move(config);
  refresh();
}

void DsPressable::setOnTap(std::function<void()> onTap) {
  cfg.onTap = std::move(onTap);
  refresh();
}

void DsPressable::setSelected(std::optional<bool> selected) {
  cfg.selected = selected;
  refresh();
}

DsPressState DsPressable::pressState() const {
  const bool on = enabled();
  // A pointer and a held key give the same pressed look. Disabling hides hover and press, but
  // focus is reported as it stands.
  return DsPressState{on && isHovered, isFocused, on && (isDipped || held.has_value()), on};
}

double DsPressable::scaleTarget() const {
  return scale->target().toDouble();
}
double DsPressable::scaleNow() const {
  return scale->toDouble();
}
double DsPressable::riseNow() const {
  return rise->toDouble();
}
bool DsPressable::ringShown() const {
  return ring->target().toDouble() > 0.5;
}
double DsPressable::ringOpacity() const {
  return ring->toDouble();
}

void DsPressable::refresh() {
  const DsPressState s = pressState();
  const bool risen = cfg.lift && s.hovered && !s.pressed;
  const int ms = Ds::motion(this, s.pressed ? 80 : cfg.settle ? 180 : 120);
  // Only a release or hover change may overshoot, and only with settle set: a lift from 0 to 2
  // then passes through 4 before resting at 2. A press uses the plain curve.
  const QEasingCurve curve = (s.pressed || !cfg.settle) ? DsCurves::easeOutCubic() : DsCurves::settle();
  scale->to(s.pressed ? cfg.pressScale : 1.0, ms, curve);
  rise->to(risen ? 2.0 : 0.0, ms, curve);
  const bool ringOn = isFocused && cfg.focusRing && keyboardNav().value();
  // The ring fades with the transform's timing but never overshoots.
  ring->to(ringOn ? 1.0 : 0.0, ms, DsCurves::easeOutCubic());

  syncCursor();
  setFocusPolicy(enabled() ? Qt::TabFocus : Qt::NoFocus);
  // Changing the policy does not take away focus already held. clearFocus leads to focusOutEvent
  // and a nested refresh, which stops there because the focus is gone.
  if (!enabled() && hasFocus()) clearFocus();
  markAsDsButton(this, cfg.semanticLabel, enabled(), cfg.selected);
  contentStateChanged(s);
  update();
}

void DsPressable::activate() {
  if (enabled()) tapped();  // a copy runs: the action may replace itself
}

void DsPressable::tapped() {
  // The action may rebuild or delete this control.
  const auto action = cfg.onTap;
  if (action) action();
}

void DsPressable::paintContent(QPainter& p, const QRectF& r, const DsPressState& s) {
  if (cfg.builder) cfg.builder(p, r, s);
}

void DsPressable::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRectF r = rect();
  const QPointF c = r.center();
  const double s = scale->toDouble();
  p.translate(c);
  // Lift and scale about the centre apply to the content and the ring alike, so the ring stays
  // fitted to a pressed or raised control.
  p.translate(0, -rise->toDouble());
  p.scale(s, s);
  p.translate(-c);
  paintContent(p, r, pressState());
  const double ringAlpha = ring->toDouble();
  if (ringAlpha > 0.001) {
    QColor col = argbColor(DsColors::accent);
    col.setAlphaF(float(ringAlpha));
    p.setPen(QPen(col, 2));
    p.setBrush(Qt::NoBrush);
    // The 2 px pen is centred 1 px inside the edge, so its outer side keeps the full corner: a
    // radius of 12 gives a centre line of 11.
    const double rad = std::max(0.0, cfg.radius - 1);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), rad, rad);
  }
}

void DsPressable::keyPressEvent(QKeyEvent* e) {
  if (!enabled() || !hasFocus() || !isPressKey(e->key())) {
    e->ignore();
    return;
  }
  e->accept();
  // Repeats and a second press key are swallowed, so holding a key gives one press.
  if (e->isAutoRepeat() || held) return;
  held = e->key();
  refresh();
}

void DsPressable::keyReleaseEvent(QKeyEvent* e) {
  if (!enabled() || !hasFocus() || !isPressKey(e->key())) {
    e->ignore();
    return;
  }
  e->accept();
  // The tap comes on release of the same key that started the press: with Enter held, letting go
  // of Space does nothing.
  if (e->isAutoRepeat() || !held || *held != e->key()) return;
  // The press is cleared and redrawn before the action, which may delete this control.
  held.reset();
  refresh();
  tapped();
}

void DsPressable::focusInEvent(QFocusEvent*) {
  isFocused = true;
  refresh();
}

void DsPressable::focusOutEvent(QFocusEvent*) {
  isFocused = false;
  // Dropping the held key means its later release cannot trigger a tap after the focus has moved
  // on.
  held.reset();
  refresh();
}

void DsPressable::showEvent(QShowEvent*) {
  // Autofocus applies to the first show only, so hiding and showing the control again does not
  // steal the focus.
  if (shownOnce) return;
  shownOnce = true;
  if (cfg.autofocus && enabled()) {
    QPointer<DsPressable> self(this);
    setFocus(Qt::OtherFocusReason);
  }
}

// ---- DsTap

DsTap::DsTap(std::function<void()> onTap, Paint paint, double ps, QWidget* parent)
    : DsTapArea(parent), onTapFn(std::move(onTap)), builder(std::move(paint)), pressScale(ps) {
  scale = new DsTween(
      1.0, [this] { update(); }, this);
  syncCursor();
}

void DsTap::setOnTap(std::function<void()> onTap) {
  onTapFn = std::move(onTap);
  syncCursor();
}

double DsTap::scaleNow() const {
  return scale->toDouble();
}
double DsTap::scaleTarget() const {
  return scale->target().toDouble();
}

void DsTap::stateChanged() {
  const bool pressed = isDipped && tapEnabled();
  // Quick down, slower back, and without overshoot. A control whose tap is disabled aims for full
  // size even while dipped.
  scale->to(pressed ? pressScale : 1.0, Ds::motion(this, pressed ? 80 : 180), DsCurves::easeOutCubic());
  update();
}

void DsTap::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  const QPointF c = r.center();
  const double s = scale->toDouble();
  p.translate(c);
  p.scale(s, s);
  p.translate(-c);
  // Only hover is passed on; the press shows through the scale already set on the painter.
  if (builder) builder(p, r, isHovered);
}

}  // namespace plumwick
