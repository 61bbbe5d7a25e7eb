#pragma once
// The lasso: strokes, text boxes and pictures of the page under work picked
// by a loop drawn around them or by a tap, shown in a dashed frame with a
// round handle at its bottom-right corner. Dragging inside the frame moves
// the selection, dragging the handle scales it about its top-left corner, and
// it can be deleted; each is one undo step. While a drag runs, the selected
// items are left out of the ordinary layers and the overlay draws them under
// one matrix, so the page content is rebuilt only at the pointer's up.
// Coordinates are page units; "px" sizes are screen pixels over the view scale.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <Qt>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/editor/observable.h"
#include "app/editor/page_painters.h"
#include "app/editor/page_record.h"

class QPainter;

namespace plumwick {

class InkPageState;
class PageStack;
struct PointerEvent;

// One selection, by id: it follows the items through commits, undo and redo.
class Lasso {
 public:
  Lasso(const PgRef& page, QSet<QString> strokes, QSet<QString> boxes, QSet<QString> pictures,
        const BoxMeasure& measure);

  // The page it belongs to; none once the page is gone.
  Pg* page() const { return owner.lock().get(); }
  bool isEmpty() const { return strokes.isEmpty() && boxes.isEmpty() && pictures.isEmpty(); }
  // Takes the page's current snapshot when it changed; whether any selected item is left.
  bool refresh(const BoxMeasure& measure);

  QSet<QString> strokes;
  QSet<QString> boxes;
  QSet<QString> pictures;
  DocRef seen;  // the snapshot `bounds` comes from
  std::optional<QRectF> bounds;

 private:
  std::weak_ptr<Pg> owner;
};

// The live transform of a drag: p goes to o + (p - o) * scale + shift, o the
// top-left corner of the selection's bounds.
struct LassoXf {
  QPointF shift;
  double scale = 1;
  QPointF map(QPointF p, QPointF o) const;
  bool isIdentity() const { return shift == QPointF() && scale == 1; }
  friend bool operator==(const LassoXf&, const LassoXf&) = default;
};

// Even-odd ray crossing.
bool inPolygon(const QList<QPointF>& polygon, QPointF point);

// The same answer as inPolygon, for many points against one polygon: only
// the edges of the point's horizontal band are tried.
class LoopTest {
 public:
  explicit LoopTest(const QList<QPointF>& polygon);
  bool contains(QPointF point) const;

 private:
  struct Edge {
    QPointF a, b;
  };
  double top = 0, bottom = 0, left = 0, right = 0, band = 0;
  bool empty = true;
  std::vector<std::vector<Edge>> bands;
};

// The items whose samples lie mostly inside the closed loop: at least half
// of a stroke's samples (every k-th point, k = max(1, n / 40)), at least 5 of
// the 9 grid points of a text box or a picture.
Lasso lassoPick(const PgRef& page, const QList<QPointF>& loop, const BoxMeasure& measure);
// The one item under a tap, strokes before text boxes before pictures, the
// topmost of each first; rectangles are hit half-open.
Lasso lassoTapPick(const PgRef& page, QPointF point, double scale, const BoxMeasure& measure);
// The union of the selected items' extents in the snapshot; none when none is there.
std::optional<QRectF> boundsOf(const Doc& doc, const QSet<QString>& strokes, const QSet<QString>& boxes,
                               const QSet<QString>& pictures, const BoxMeasure& measure);
// The frame of `r` under the transform, none meaning none.
QRectF frameAfter(const QRectF& r, const LassoXf* transform);
// The snapshot with the selected items moved and scaled; everything else as it was.
Doc lassoMoved(const Doc& doc, const Lasso& selection, const LassoXf& transform);
// The snapshot without the selected items.
Doc lassoRemoved(const Doc& doc, const Lasso& selection);

// The loop, the dashed frame and the resize handle.
struct LassoPainter {
  std::optional<QList<QPointF>> loop;
  std::optional<QRectF> frame;
  bool handle = false;
  double px = 1;  // one screen pixel in page units
  void paint(QPainter& painter) const;
};

class LassoTool {
 public:
  static constexpr double handlePx = 22;
  static constexpr double framePadPx = 6;
  static constexpr double loopStepPx = 3;
  static constexpr double tapSpanPx = 12;
  static constexpr double firstMovePx = 3;
  static constexpr double minScale = 0.2, maxScale = 6.0;
  // How much of the selection stays on the page, units.
  static constexpr double keepOn = 40;

  // Installs the lasso's pointer targets on the state.
  explicit LassoTool(InkPageState& state);
  LassoTool(const LassoTool&) = delete;
  LassoTool& operator=(const LassoTool&) = delete;

  // The lasso tool button: clears the selection of an active lasso, then chooses the lasso.
  void pressLasso();
  void lassoSelect(std::optional<Lasso> selection);
  void lassoDown(const PointerEvent& e, QPointF point);
  void lassoMove(const PointerEvent& e);
  void lassoUp(const PointerEvent& e);
  void lassoApply(const Lasso& selection, const LassoXf& transform);
  void lassoDelete();
  Qt::CursorShape lassoCursor(QPointF point);
  // The strokes the ordinary ink layer draws: without the hidden ones on the page under work.
  QList<Stroke> shown(const Pg& page, const QList<Stroke>& strokes);
  // The overlay of the page under work while the lasso is the tool.
  void lassoLayer(QPainter& painter, Pg& page, StrokeOutlines& outlines);
  // Has the stack paint the overlay and leave the hidden strokes out.
  void paintInto(PageStack& stack);

  const std::optional<Lasso>& selection() const { return lasso; }
  const std::optional<QList<QPointF>>& loop() const { return path; }
  std::optional<std::int64_t> pointer() const { return lassoPointer; }
  bool grabbing() const { return grab.has_value(); }

  Observable<std::shared_ptr<const LassoXf>> lassoLive;
  TickCounter lassoTick;

 private:
  struct Grab {
    QRectF bounds;
    bool moved = false;
    bool onHandle = false;
    QPointF at;
  };
  std::optional<LassoXf> transformFor(QPointF p, const Grab& g) const;
  // The selection when it belongs to this page and still has bounds.
  const Lasso* counted(Pg& page);
  void setHidden(QSet<QString> ids);
  double px() const;

  InkPageState& state;
  std::optional<Lasso> lasso;
  std::optional<QList<QPointF>> path;
  std::optional<std::int64_t> lassoPointer;
  std::optional<Grab> grab;
  void dropDragInk();
  // The dragged strokes as one picture, made at the drag's first frame.
  InkRaster dragInk;
  std::shared_ptr<const QList<Stroke>> dragStrokes;
  DocRef dragFrom;
  struct ShownCache {
    const void* data = nullptr;
    qsizetype size = -1;
    int hiddenAt = -1;
    QList<Stroke> strokes;
  };
  ShownCache shownCache;
  int hiddenGen = 0;
};

}  // namespace plumwick
