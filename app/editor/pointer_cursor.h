#pragma once
// The editor's own cursor for the pen and the eraser: the system pointer is
// hidden over paper while they draw, and this paints a dot in the pen colour
// or the ring of the eraser at the size it really takes.
#include <QPointF>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/editor/observable.h"
#include "app/model/pen_style.h"

class QPainter;

namespace plumwick {

class InkPageState;

// Paints at the hover position, in pixels of the pages area; nothing while
// there is none. Reads the tool and colours when it paints, so it repaints
// only when the hover position changes.
class CursorPainter {
 public:
  static constexpr double rubOutRing = 10;
  static constexpr double wholeLineRing = 12;

  CursorPainter(const Observable<std::optional<QPointF>>& hover, std::function<Tool()> tool,
                std::function<std::uint32_t()> inkColour, std::function<bool()> rubOutMode);
  // Reading the editor state's hover, tool, pen colour and eraser mode.
  explicit CursorPainter(const InkPageState& state);

  void paint(QPainter& painter) const;
  // Changes when the painting changes.
  const Notifier& repaint() const { return hover; }
  // The pixels the cursor covers at a position.
  static QRectF area(QPointF at);

 private:
  const Observable<std::optional<QPointF>>& hover;
  std::function<Tool()> tool;
  std::function<std::uint32_t()> inkColour;
  std::function<bool()> rubOutMode;
};

// A layer over the whole pages area, above the controls placed on the pages,
// that draws the painted cursor and lets every pointer event through.
class CursorLayer : public QWidget {
 public:
  CursorLayer(const InkPageState& state, QWidget* area);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void moved();

  CursorPainter painter;
  const Observable<std::optional<QPointF>>& hover;
  std::optional<QPointF> shownAt;
};

}  // namespace plumwick
