// The pointer shape over the pages, which tells what a press would do there,
// and the pen's hover: the painted cursor, "pen near" and the focus.
#include "app/editor/pointer_cursor.h"

#include <QChildEvent>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include "app/editor/ink_page_state.h"

namespace plumwick {

namespace {
constexpr double dotOuter = 4;
constexpr double dotInner = 2.5;
constexpr double ringHalo = 3;
constexpr double ringLine = 1.5;
constexpr QRgb ringColour = 0xFF171A1F;
// The I-beam shows within this many units of a PDF character, as far as a press finds one.
constexpr double pdfReach = 10;

// The shape over a page point of the current page, first match.
Qt::CursorShape shapeAt(InkPageState& s, const PointerEvent& e, QPointF p) {
  if (!s.onPaper(p)) return Qt::ArrowCursor;
  if (s.current().isCanvas()) return Qt::PointingHandCursor;  // a tap opens it
  const bool draws = s.draws(e);
  const bool noBox = s.boxesAt(p).isEmpty();
  const PointerTargets& t = s.targets;
  if (noBox && t.onPicHandle && t.onPicHandle(p)) return Qt::SizeFDiagCursor;
  if (noBox && ((t.inSelectedPic && t.inSelectedPic(p)) || (!draws && t.picAt && t.picAt(p)))) return Qt::SizeAllCursor;
  if (s.tool == Tool::lasso && draws) return t.lassoCursor ? t.lassoCursor(p) : Qt::CrossCursor;
  if (draws) return s.tool == Tool::highlighter ? Qt::IBeamCursor : Qt::BlankCursor;
  if (!noBox) return Qt::PointingHandCursor;
  const bool pdf = s.current().isPdf();
  if (pdf && t.pdfLinkAt && t.pdfLinkAt(p)) return Qt::PointingHandCursor;
  if (t.textField && t.textField(s.current()) && s.onPageText(e.position) && t.pageTextClick &&
      t.pageTextClick(e.globalPosition))
    return Qt::PointingHandCursor;
  if (pdf) return t.pdfCharAt && t.pdfCharAt(p, pdfReach) ? Qt::IBeamCursor : Qt::ArrowCursor;
  return Qt::IBeamCursor;
}
}  // namespace

void InkPageState::hoverEvent(const PointerEvent& e) {
  if (e.isPen()) {
    penSeen = e.timeUs;
    // A pen near the screen is about to write, not to type.
    if (hooks.textFocused && hooks.textFocused(current()) && targets.focusKeys) targets.focusKeys();
  }
  hoverAt = e.position;
  updateCursor(e);
}

void InkPageState::updateCursor(const PointerEvent& e) {
  if (e.kind != PointerKind::mouse && !e.isPen()) return;
  // Typing keeps its page: over another page the pointer offers nothing.
  if (hooks.textFocused && hooks.textFocused(current()) && &pageAtDoc((e.position - offset) / scale) != &current()) {
    cursor.set(Qt::ArrowCursor);
    hover.set(std::nullopt);
    return;
  }
  if (!editing) switchTo(e.position);
  const Qt::CursorShape shape = shapeAt(*this, e, toCanvas(e.position));
  cursor.set(shape);
  hover.set(shape == Qt::BlankCursor ? std::optional<QPointF>(e.position) : std::nullopt);
}

// -- CursorPainter --

CursorPainter::CursorPainter(const Observable<std::optional<QPointF>>& h, std::function<Tool()> t,
                             std::function<std::uint32_t()> colour, std::function<bool()> rubOut)
    : hover(h), tool(std::move(t)), inkColour(std::move(colour)), rubOutMode(std::move(rubOut)) {}

CursorPainter::CursorPainter(const InkPageState& s)
    : CursorPainter(
          s.hover, [&s] { return s.tool; }, [&s] { return s.inkColour; }, [&s] { return s.rubOutMode; }) {}

QRectF CursorPainter::area(QPointF at) {
  // The widest of the shapes, the whole-line ring with its halo, and a pixel for antialiasing.
  const double r = wholeLineRing + ringHalo / 2 + 1;
  return QRectF(at - QPointF(r, r), QSizeF(2 * r, 2 * r));
}

void CursorPainter::paint(QPainter& p) const {
  const std::optional<QPointF> at = hover.value();
  if (!at) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (tool() == Tool::eraser) {
    // The ring the eraser really takes: it erases in screen pixels, whatever the zoom.
    const double r = rubOutMode() ? rubOutRing : wholeLineRing;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, ringHalo));
    p.drawEllipse(*at, r, r);
    p.setPen(QPen(QColor::fromRgba(ringColour), ringLine));
    p.drawEllipse(*at, r, r);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(*at, dotOuter, dotOuter);
    p.setBrush(QColor::fromRgba(inkColour()));
    p.drawEllipse(*at, dotInner, dotInner);
  }
  p.restore();
}

// -- CursorLayer --

CursorLayer::CursorLayer(const InkPageState& state, QWidget* area) : QWidget(area), painter(state), hover(state.hover) {
  setObjectName("cursor-layer");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(area->rect());
  area->installEventFilter(this);
  connect(&painter.repaint(), &Notifier::changed, this, [this] { moved(); });
  raise();
}

void CursorLayer::moved() {
  // Only the old and the new place of the cursor change.
  if (shownAt) update(CursorPainter::area(*shownAt).toAlignedRect());
  shownAt = hover.value();
  if (shownAt) update(CursorPainter::area(*shownAt).toAlignedRect());
}

void CursorLayer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  painter.paint(p);
}

bool CursorLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent()) {
    if (event->type() == QEvent::Resize) {
      setGeometry(parentWidget()->rect());
    } else if (event->type() == QEvent::ChildAdded) {
      // Controls placed on the pages later stay under the cursor.
      if (static_cast<QChildEvent*>(event)->child() != this) raise();
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace plumwick
