#pragma once
// The screen-area grab: a rectangle dragged over the pages, across as many
// as wanted and scrolling at the area's top and bottom edges, becomes one
// picture, the pages stacked in order with 12-unit gaps. It goes onto the
// clipboard, or when the clipboard cannot take it, to a PNG file the user
// saves. The rectangle lives in page space, so scrolling while dragging
// stretches it over pages that were not on screen when it began. Each grab
// ends the mode.
#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/base/frame_clock.h"
#include "app/editor/observable.h"

class QPainter;

namespace plumwick {

class InkPageState;
class PagesArea;
class Pg;

// The grab's veil over the pages area: the whole area shaded but the grab
// rectangle, which is outlined; all of it shaded while there is none.
class SnapPainter {
 public:
  SnapPainter(const Observable<std::optional<QRectF>>& rect, std::function<QRectF(const QRectF&)> toScreen)
      : rect(rect), toScreen(std::move(toScreen)) {}
  void paint(QPainter& painter, QSizeF size) const;

 private:
  const Observable<std::optional<QRectF>>& rect;
  std::function<QRectF(const QRectF&)> toScreen;
};

class Screenshot : public QObject {
  Q_OBJECT
 public:
  static constexpr double edgePx = 64, edgeStepPx = 18, fastestEdge = 1.5;
  static constexpr double smallestPx = 12;
  static constexpr double gap = 12, sliver = 4;
  static constexpr double longSide = 8000, leastScale = 0.3, mostScale = 3;
  // The picture holds at most this many pixels, the scale giving way: the
  // 8000-pixel square would take a quarter of a gigabyte, and an image
  // reader's usual limit (ours included) is 128 MB of pixels.
  static constexpr std::int64_t mostPixels = 30'000'000;
  static constexpr std::int64_t tickUs = 16000, roundUs = 25000;
  static constexpr int rounds = 200;
  static constexpr std::uint32_t veil = 0xFF171A1F, outline = 0xFF4F7CF7;
  static inline const QString hint =
      QStringLiteral("Drag over what to copy, over as many pages as you like. Scroll while dragging. Esc cancels.");

  // `screen` is where the messages show; the grab layer covers `area`.
  Screenshot(InkPageState& state, PagesArea& area, QWidget* screen);
  ~Screenshot() override;

  bool snapOn() const { return on; }
  // The "Screenshot" button: turns the mode on or off.
  void snapToggle();
  // Leaves the mode (Escape, or after a grab).
  void snapCancel();
  void snapReset();
  // The rectangle follows the pointer in page space.
  void snapSync();
  void snapEdgeScroll();
  QRectF snapToScreen(const QRectF& rect) const;
  // Makes the picture of the rectangle and hands it on.
  QFuture<void> snapTake(const QRectF& rect);
  // The picture of the rectangle as PNG bytes; none when it touches no page.
  QFuture<std::optional<QByteArray>> snapPicture(const QRectF& rect);

  // The layer's pointer, in pixels of the pages area.
  void pointerDown(QPointF at);
  void pointerMove(QPointF at);
  void pointerUp(QPointF at);
  void pointerCancel();
  const SnapPainter& snapPainter() const { return veilPainter; }

  // The layer over the pages area; shown while the mode is on.
  QWidget* layer() const { return grabLayer; }

  // Told when the mode turns on or off.
  std::function<void()> changed;
  std::function<void()> closePopup;
  // A short message on the screen.
  std::function<void(const QString&)> done;

 private:
  struct Kept {
    std::weak_ptr<Pg> page;
    QRectF clip;
  };
  bool ready(const Pg& page) const;
  void waitForPages(std::shared_ptr<std::vector<Kept>> kept, int round, std::function<void()> then);
  std::optional<QImage> drawPicture(const std::vector<Kept>& kept);
  void edgeTick();
  void setOn(bool value);

  InkPageState& state;
  QPointer<PagesArea> area;
  QPointer<QWidget> screen;
  QPointer<QWidget> grabLayer;
  bool on = false;
  std::optional<QPointF> snapFrom;
  std::optional<QPointF> snapAt;
  ClockTimer snapTimer;
  ClockTimer roundTimer;
  bool ticking = false;
  SnapPainter veilPainter;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace plumwick
