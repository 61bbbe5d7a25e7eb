#pragma once
// The pen style's behaviour on the editor: hold-to-snap. A pen held still
// for a moment at the end of a stroke asks the shape recogniser for a clean
// shape, previews it with a ring that fills, then morphs the live stroke into
// it; the stroke road commits whatever the live stroke is at pen up. The
// timer and the morph run on the editor's frame clock.
#include <QList>
#include <QPointF>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/base/frame_clock.h"
#include "app/model/doc.h"
#include "app/model/pen_style.h"

class QPainter;

namespace plumwick {

class InkPageState;
class PageStack;
struct PointerEvent;

// The preview of one held stroke, and its morph once the ring is full.
struct SnapHint {
  // The clean shape, page units; reordered to run like the drawn stroke when the morph starts.
  QList<QPointF> points;
  // The ring's centre: the stroke's last point when the preview was made.
  QPointF at;
  double progress = 0;  // of the ring, 0..1
  // The drawn stroke resampled to as many points as the shape; none while the ring fills.
  std::optional<QList<QPointF>> from;
  std::int64_t startedAt = 0;  // ticker time the morph began
};

class PenStyleX {
 public:
  static constexpr std::int64_t holdUs = 150000;
  static constexpr std::int64_t ringUs = 300000;
  static constexpr std::int64_t morphUs = 160000;
  // Moves this small (screen pixels) neither restart nor cancel a hold.
  static constexpr double stillPx = 4;
  static constexpr int fewestPoints = 12;

  // Installs the stroke road's hold hooks on the state's pointer targets.
  explicit PenStyleX(InkPageState& state);
  PenStyleX(const PenStyleX&) = delete;
  PenStyleX& operator=(const PenStyleX&) = delete;

  // Makes the style current and stores it in the device state, so every note
  // opens with the last pen style.
  void setPen(const PenStyle& style);

  // A stroke starts at the event: the hold is measured from there.
  void holdStart(const PointerEvent& e);
  // After each event whose points joined the live stroke.
  void holdWatch(const PointerEvent& e);
  // The hold timer fired: asks for a shape and shows its preview.
  void snapLook();
  // The ring is full: the live stroke takes the shape's width and the morph starts.
  void snapApply(SnapHint& hint, std::int64_t elapsedUs);
  // Points the shape to run like the drawn stroke; gives the morph's start.
  static QList<QPointF> alignedLike(const QList<QPointF>& drawn, SnapHint& hint);
  // The live stroke at fraction t of the morph.
  void glideTo(const SnapHint& hint, double t);
  // Ends any preview or morph; a morph under way finishes at once.
  void snapStop();
  void dispose();

  const std::shared_ptr<SnapHint>& hint() const { return snapHint; }
  bool holding() const { return holdTimer.isActive(); }
  // Has the stack paint the preview over the live stroke.
  void paintInto(PageStack& stack);

 private:
  void tick(const std::shared_ptr<SnapHint>& hint, std::int64_t elapsedUs);

  InkPageState& state;
  ClockTimer holdTimer;
  QPointF holdAt;  // pages-area pixels
  std::shared_ptr<SnapHint> snapHint;
  std::unique_ptr<Ticker> snapTicker;
};

// The preview of a hint that has not begun to morph, and its ring, with
// lines `unit` page units wide per screen pixel, over the live stroke.
void paintSnapHint(QPainter& painter, const SnapHint& hint, const Stroke& live, double unit);

}  // namespace plumwick
