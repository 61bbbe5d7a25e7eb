#include "app/editor/pages_area.h"

#include <QEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "app/editor/ink_page_state.h"
#include "app/editor/pointer_cursor.h"

namespace plumwick {

PagesArea::PagesArea(InkPageState& s, QWidget* parent)
    : QWidget(parent),
      state(s),
      pics(std::make_unique<PagePictures>(s)),
      pageStack(std::make_unique<PageStack>(s, pics.get())) {
  setObjectName("pages-area");
  setAccessibleName("Pages");
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setAttribute(Qt::WA_AcceptTouchEvents, true);
  connect(&state.viewTick, &Notifier::changed, this, &PagesArea::repaintSoon);
  connect(&state.layoutTick, &Notifier::changed, this, [this] {
    watchPages();
    repaintSoon();
  });
  connect(&state, &InkPageState::rebuild, this, [this] {
    watchPages();
    repaintSoon();
  });
  connect(&state.cursor, &Notifier::changed, this, [this] { setCursor(state.cursor.value()); });
  setCursor(state.cursor.value());
  // The wet stroke with its predicted point, repainted for every pen sample.
  pageStack->wetInk = [this] { return state.inkTo(state.ahead); };
  connect(&state.inkTick, &Notifier::changed, this, &PagesArea::repaintSoon);
  new CursorLayer(state, this);
  watchPages();
}

PagesArea::~PagesArea() {
  // The pictures uninstall their near pass; the stack goes first as it points at them.
  pageStack.reset();
  pics.reset();
}

void PagesArea::repaintSoon() {
  update();
}

void PagesArea::watchPages() {
  for (Pg* p : state.all()) {
    connect(&p->renderTick, &Notifier::changed, this, &PagesArea::repaintSoon, Qt::UniqueConnection);
    connect(&p->cutTick, &Notifier::changed, this, &PagesArea::repaintSoon, Qt::UniqueConnection);
    connect(&p->canvasTick, &Notifier::changed, this, &PagesArea::repaintSoon, Qt::UniqueConnection);
    connect(&p->scrollTick, &Notifier::changed, this, &PagesArea::repaintSoon, Qt::UniqueConnection);
  }
}

const PaintedItem* PagesArea::item(const QString& key) const {
  for (const PaintedItem& i : painted)
    if (i.key == key) return &i;
  return nullptr;
}

bool PagesArea::press(const QString& key) {
  const PaintedItem* i = item(key);
  if (!i || !i->action) return false;
  auto act = i->action;
  act();
  return true;
}

void PagesArea::paintEvent(QPaintEvent* e) {
  ++paintCount;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QTransform view = state.view();
  const QRectF visible = view.inverted().mapRect(QRectF(e->rect()));
  auto list = pageStack->build();
  std::vector<PaintedItem> next;
  if (state.sheet()) p.fillRect(rect(), Qt::white);
  p.save();
  p.setTransform(view, true);
  pageStack->paint(p, *list, visible, state.zooming);
  p.restore();
  for (const StackItem& it : *list) {
    if (it.key.isEmpty() || it.rect.isEmpty()) continue;
    next.push_back({it.key, view.mapRect(it.rect), QString(), {}});
  }
  painted = std::move(next);
}

void PagesArea::resizeEvent(QResizeEvent*) {
  if (state.settle(QSizeF(size()))) state.layoutTick.bump();
  state.viewChanged();
  update();
}

void PagesArea::wheelEvent(QWheelEvent* e) {
  feedView(state, mapper.wheel(*e, state.clock.nowUs()));
  e->accept();
}

bool PagesArea::event(QEvent* e) {
  if (e->type() == QEvent::NativeGesture) {
    feedView(state, mapper.gesture(*static_cast<QNativeGestureEvent*>(e), state.clock.nowUs()));
    e->accept();
    return true;
  }
  return QWidget::event(e);
}

void PagesArea::route(const PointerEvent& ev) {
  if (ev.phase == PointerPhase::down && takePress && takePress(ev.position)) {
    swallowing = true;
    return;
  }
  if (swallowing) {
    if (ev.phase == PointerPhase::up || ev.phase == PointerPhase::cancel) swallowing = false;
    return;
  }
  if (ev.phase == PointerPhase::hover) {
    state.hoverEvent(ev);
    return;
  }
  if (onPointer) onPointer(ev);
}

void PagesArea::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  route(PointerEvent::fromMouse(*e, state.clock.nowUs()));
}

void PagesArea::mouseMoveEvent(QMouseEvent* e) {
  route(PointerEvent::fromMouse(*e, state.clock.nowUs()));
}

void PagesArea::mouseReleaseEvent(QMouseEvent* e) {
  route(PointerEvent::fromMouse(*e, state.clock.nowUs()));
}

void PagesArea::leaveEvent(QEvent*) {
  state.hover.set(std::nullopt);
}

}  // namespace plumwick
