/*
 * Builds the easing curves and runs the animated values that controls paint from. DsTween keeps
 * its current value apart from the animation, so a new target starts from what is on screen, and
 * it reports changes through one callback. dsLoop drives an endless animation that belongs to its
 * owner widget.
 */
#include "app/design/ds_motion.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include "app/design/ds.h"

namespace plumwick {
namespace DsCurves {
namespace {

QEasingCurve bezier(double x1, double y1, double x2, double y2) {
  QEasingCurve c(QEasingCurve::BezierSpline);
  c.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
  return c;
}

double settleCustom(qreal t) {
  return settleValue(t);
}

}  // namespace

QEasingCurve easeOut() {
  return bezier(0, 0, 0.58, 1);
}
QEasingCurve easeOutCubic() {
  return bezier(0.215, 0.61, 0.355, 1);
}
QEasingCurve easeInCubic() {
  return bezier(0.55, 0.055, 0.675, 0.19);
}
QEasingCurve easeInOut() {
  return bezier(0.42, 0, 0.58, 1);
}

// Two curves joined at t = 0.55, where both give 2. At 0.775 the second part is halfway, so the
// result is 2 - 0.5 = 1.5. A result of 2 means twice the distance: a value going from 0.96 to 1
// peaks at 1.04.
double settleValue(double t) {
  static const QEasingCurve out = easeOutCubic();
  static const QEasingCurve inOut = easeInOut();
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  if (t < 0.55) return 2 * out.valueForProgress(t / 0.55);
  return 2 - inOut.valueForProgress((t - 0.55) / 0.45);
}

QEasingCurve settle() {
  QEasingCurve c;
  c.setCustomType(settleCustom);
  return c;
}

}  // namespace DsCurves

DsTween::DsTween(QVariant initial, std::function<void()> changed, QObject* parent)
    : QObject(parent), current(initial), goal(initial), onChange(std::move(changed)) {
  connect(&anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // Setting the range of a stopped animation can emit valueChanged too; such values must not
    // replace current.
    if (anim.state() != QAbstractAnimation::Running) return;
    current = v;
    if (onChange) onChange();
  });
  connect(&anim, &QVariantAnimation::finished, this, [this] {
    current = goal;
    if (onChange) onChange();
  });
}

void DsTween::jump(const QVariant& value) {
  anim.stop();
  goal = current = value;
  if (onChange) onChange();
}

void DsTween::to(const QVariant& target, int durationMs, const QEasingCurve& curve) {
  // Repeated calls with the same target leave a running glide alone instead of restarting its
  // clock.
  if (target == goal && (running() || current == goal)) return;
  if (durationMs <= 0) {
    jump(target);
    return;
  }
  anim.stop();
  goal = target;
  anim.setStartValue(current);
  anim.setEndValue(target);
  anim.setDuration(durationMs);
  anim.setEasingCurve(curve);
  anim.start();
}

void dsLoop(QWidget* owner, double from, double to, int ms, std::function<void(double)> onValue) {
  auto* moving = new QVariantAnimation(owner);
  moving->setStartValue(from);
  moving->setEndValue(to);
  moving->setDuration(ms);
  moving->setLoopCount(-1);
  QObject::connect(moving, &QVariantAnimation::valueChanged, owner, [owner, onValue](const QVariant& v) {
    onValue(v.toDouble());
    owner->update();
  });
  if (!Ds::reducedMotion()) moving->start();
}

}  // namespace plumwick
