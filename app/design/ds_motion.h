#pragma once
// The standard easing curves and a small animated value for the kit's controls.
#include <QColor>
#include <QEasingCurve>
#include <QObject>
#include <QVariant>
#include <QVariantAnimation>
#include <functional>

class QWidget;

namespace plumwick {

namespace DsCurves {
QEasingCurve easeOut();       // cubic Bézier (0, 0, 0.58, 1)
QEasingCurve easeOutCubic();  // cubic Bézier (0.215, 0.61, 0.355, 1)
QEasingCurve easeInCubic();   // cubic Bézier (0.55, 0.055, 0.675, 0.19)
QEasingCurve easeInOut();     // cubic Bézier (0.42, 0, 0.58, 1)
// The release curve with peak 2: rises to 2 by t = 0.55, then falls to 1.
QEasingCurve settle();
double settleValue(double t);
}  // namespace DsCurves

// Calls `onValue` with a value running from `from` to `to` over `ms`, over and
// over while `owner` lives, and repaints `owner`; under reduced motion it
// stays at `from`.
void dsLoop(QWidget* owner, double from, double to, int ms, std::function<void(double)> onValue);

// A value (double, QColor, QPointF, QRectF) that glides to each new target.
// A zero duration sets it at once. Every change calls `onChange`.
class DsTween : public QObject {
  Q_OBJECT
 public:
  DsTween(QVariant initial, std::function<void()> onChange, QObject* parent = nullptr);
  void to(const QVariant& target, int durationMs, const QEasingCurve& curve);
  void jump(const QVariant& value);
  QVariant value() const { return current; }
  double toDouble() const { return current.toDouble(); }
  QColor toColor() const { return current.value<QColor>(); }
  QVariant target() const { return goal; }
  bool running() const { return anim.state() == QAbstractAnimation::Running; }

 private:
  QVariantAnimation anim;
  QVariant current, goal;
  std::function<void()> onChange;
};

}  // namespace plumwick
