#pragma once
// The pages area: one widget that paints every page layer under the editor's
// view and routes the area's pointer, wheel and gesture input itself.
#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/base/pointer_event.h"
#include "app/editor/page_pictures.h"
#include "app/editor/page_stack.h"
#include "app/editor/view_input.h"

class QTouchEvent;

namespace plumwick {

class InkPageState;
class PageControls;
class PageTextLayer;

// A control painted inside the area, for tests and screen readers.
struct PaintedItem {
  QString key;
  QRectF rect;  // pixels of the area
  QString label;
  std::function<void()> action;
  QString value = {};  // a formula's LaTeX
};

class PagesArea : public QWidget {
  Q_OBJECT
 public:
  explicit PagesArea(InkPageState& state, QWidget* parent = nullptr);
  ~PagesArea() override;

  PagePictures& pictures() { return *pics; }
  PageStack& stack() { return *pageStack; }
  // The page texts as editable fields, with the widget that holds their focus.
  PageTextLayer& texts() { return *textLayer; }
  // Whether the area is painting: focus changes then wait.
  bool painting() const { return inPaint; }

  // Pointer input of the pages (down, move, up, cancel), from mouse, pen and
  // touch alike; the mouse events the system makes from touch and pen input
  // are dropped, so nothing is routed twice. Hover goes to the editor's
  // cursor directly.
  std::function<void(const PointerEvent&)> onPointer;
  // Asked with each press before it is routed: whether the editor claims it.
  // The presses it leaves alone also go to `unclaimed`, from their down to
  // their up: the page text's own taps and selection drags.
  std::function<bool(const PointerEvent&)> claims;
  std::function<void(const PointerEvent&)> unclaimed;
  // Asked first on every press; true when it took the press (an open popup).
  std::function<bool(QPointF)> takePress;

  // The painted items as of the last paint; press() runs one by key.
  const std::vector<PaintedItem>& items() const { return painted; }
  const PaintedItem* item(const QString& key) const;
  bool press(const QString& key);
  int paints() const { return paintCount; }

 public slots:
  void repaintSoon();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  bool event(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void tabletEvent(QTabletEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void watchPages();
  void route(const PointerEvent& e);
  void mouse(QMouseEvent* e);
  void touch(QTouchEvent* e);

  InkPageState& state;
  std::unique_ptr<PagePictures> pics;
  std::unique_ptr<PageStack> pageStack;
  PageTextLayer* textLayer = nullptr;
  std::unique_ptr<PageControls> pageControls;
  std::optional<QPointF> mouseAt;
  bool inPaint = false;
  Qt::KeyboardModifiers mouseModifiers;  // of the mouse event being routed
  ViewInputMapper mapper;
  std::vector<PaintedItem> painted;
  int paintCount = 0;
  QSet<std::int64_t> swallowed;  // presses that went to a popup's outside layer
  QSet<std::int64_t> unclaimedPointers;
  QHash<std::int64_t, QPointF> touching;  // contacts down, where they were last
};

}  // namespace plumwick
