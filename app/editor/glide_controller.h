#pragma once
// The scroll position of the pages panel's list: wheel steps glide to their
// place instead of jumping, and a drag takes over from a glide at once.
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/base/frame_clock.h"

class QScrollArea;

namespace plumwick {

class GlideController : public QObject {
  Q_OBJECT
 public:
  explicit GlideController(FrameClock& clock);
  ~GlideController() override;

  double pixels() const { return px; }
  double minExtent() const { return lo; }
  double maxExtent() const { return hi; }
  // Wheel distance still to glide.
  double left() const { return leftPx; }
  bool gliding() const { return bool(ticker); }

  // The list's scroll range; the position is kept inside it.
  void setExtents(double minExtent, double maxExtent);
  // Moves at once, within the range.
  void jumpTo(double pixels);
  // A wheel step of delta pixels (positive scrolls toward the end).
  void pointerScroll(double delta);
  // A drag of the list begins: the glide stops and the drag moves the list.
  void drag();
  void dispose();

 signals:
  void moved(double pixels);

 private:
  void stop();
  void tick(std::int64_t elapsedUs);

  FrameClock& clock;
  std::unique_ptr<Ticker> ticker;
  std::int64_t lastTick = 0;
  double leftPx = 0;
  double px = 0;
  double lo = 0;
  double hi = 0;
};

// Puts a scroll area's vertical bar under a GlideController: wheel steps
// glide, a touchpad's pixel steps move at once, and every other move of the
// bar (its slider, keys, a jump from the program) ends a glide and is taken
// as the new position.
class ListGlide : public QObject {
  Q_OBJECT
 public:
  ListGlide(FrameClock& clock, QScrollArea* area);
  GlideController& controller() { return glide; }
  // Runs before a wheel step starts gliding (another motion of the list stops).
  std::function<void()> beforeGlide;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const QObject* viewport = nullptr;
  GlideController glide;
  bool moving = false;
};

}  // namespace plumwick
