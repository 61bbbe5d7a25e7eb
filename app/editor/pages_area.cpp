#include "app/editor/pages_area.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include "app/editor/ink_page_state.h"
#include "app/editor/page_controls.h"
#include "app/editor/pointer_cursor.h"
#include "app/editor/undo_journal.h"
#include "app/pages/page_text_layer.h"
#include "app/pages/pdf_text.h"
#include "app/pages/text_box_tool.h"
#include "app/pages/text_field_host.h"
#include "app/tools/highlighter.h"
#include "app/tools/lasso_tool.h"
#include "app/tools/pen_style_x.h"
#include "app/tools/pictures.h"

namespace plumwick {

PagesArea::PagesArea(InkPageState& s, QWidget* parent)
    : QWidget(parent),
      state(s),
      pics(std::make_unique<PagePictures>(s)),
      pageStack(std::make_unique<PageStack>(s, pics.get())),
      pageControls(std::make_unique<PageControls>(s, this)) {
  setObjectName("pages-area");
  setAccessibleName("Pages");
  setMouseTracking(true);
  setTabletTracking(true);  // a hovering pen counts as near and shows its cursor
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
  // The snap preview over the live stroke, and the lasso's overlay.
  state.penStyleX->paintInto(*pageStack);
  state.lassoTool->paintInto(*pageStack);
  connect(&state.lassoTool->lassoTick, &Notifier::changed, this, &PagesArea::repaintSoon);
  connect(&state.lassoTool->lassoLive, &Notifier::changed, this, &PagesArea::repaintSoon);
  // The pictures and the highlighter's preview inside text boxes.
  Pictures& pictures = *state.pictures;
  pictures.paintInto(*pageStack);
  state.highlighter->paintInto(*pageStack);
  for (const Notifier* n : std::initializer_list<const Notifier*>{&pictures.selPicId, &pictures.picShown,
                                                                  &pictures.picLoads, &state.highlighter->boxPreview})
    connect(n, &Notifier::changed, this, &PagesArea::repaintSoon);
  new CursorLayer(state, this);
  textLayer = new PageTextLayer(state, *this, *pageStack, [this] { return inPaint; });
  unclaimed = [this](const PointerEvent& e) { textLayer->pointer(e, mouseModifiers); };
  // The open text box's editor: painted over the pages, its text typed
  // through the page texts' host.
  state.boxTool->paintInto(*pageStack);
  state.boxTool->showIn(*this, textLayer->host());
  watchPages();
}

PagesArea::~PagesArea() {
  // The text layer paints through the stack, the stack points at the pictures,
  // and the pictures uninstall their near pass.
  delete textLayer;
  textLayer = nullptr;
  pageStack->paintBoxEditor = {};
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
    connect(&p->selectionTick, &Notifier::changed, this, &PagesArea::repaintSoon, Qt::UniqueConnection);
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
  inPaint = true;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QTransform view = state.view();
  const QRectF visible = view.inverted().mapRect(QRectF(e->rect()));
  auto list = pageStack->build(state.editing);
  std::vector<PaintedItem> next;
  if (state.sheet()) p.fillRect(rect(), Qt::white);
  p.save();
  p.setTransform(view, true);
  pageStack->paint(p, *list, visible, state.zooming);
  p.restore();
  pageControls->place(*list);
  pageControls->paint(p);
  for (const StackItem& it : *list) {
    if (it.key.isEmpty() || it.rect.isEmpty()) continue;
    if (it.kind == StackItem::Kind::pageMenu || it.kind == StackItem::Kind::sideMenu) continue;  // the controls' own
    next.push_back({it.key, view.mapRect(it.rect), QString(), {}});
  }
  for (const PageControl& c : pageControls->controls())
    if (c.enabled) next.push_back({c.key, c.rect, c.label, c.action});
  for (const TextBoxTool::Item& it : state.boxTool->items())
    next.push_back({it.key, view.mapRect(it.rect), it.label, {}});
  for (PageTextLayer::ShownFormula& f : textLayer->formulas())
    next.push_back({f.key, f.rect, QStringLiteral("Formula"), std::move(f.press), f.latex});
  if (!state.boxTool->items().empty())
    for (const TextField::FormulaItem& f : state.boxTool->field().formulaItems()) {
      std::function<void()> open;
      if (!f.open) open = [&box = *state.boxTool, at = f.position] { box.field().openFormula(at); };
      next.push_back({"box-formula:" + QString::number(f.position), f.rect, QStringLiteral("Formula"), open, f.latex});
    }
  painted = std::move(next);
  inPaint = false;
}

void PagesArea::resizeEvent(QResizeEvent*) {
  textLayer->host().setGeometry(rect());
  if (state.settle(QSizeF(size()))) state.layoutTick.bump();
  state.viewChanged();
  update();
}

void PagesArea::wheelEvent(QWheelEvent* e) {
  feedView(state, mapper.wheel(*e, state.clock.nowUs()));
  e->accept();
}

bool PagesArea::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::NativeGesture:
      feedView(state, mapper.gesture(*static_cast<QNativeGestureEvent*>(e), state.clock.nowUs()));
      e->accept();
      return true;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      touch(static_cast<QTouchEvent*>(e));
      e->accept();  // an accepted touch gets no mouse copy
      return true;
    default:
      return QWidget::event(e);
  }
}

void PagesArea::touch(QTouchEvent* e) {
  const auto points = PointerEvent::fromTouch(*e, state.clock.nowUs());
  for (const PointerEvent& p : points) {
    if (p.phase == PointerPhase::up || p.phase == PointerPhase::cancel)
      touching.remove(p.pointer);
    else
      touching.insert(p.pointer, p.position);
    route(p);
  }
  if (e->type() != QEvent::TouchCancel) return;
  // A cancel need not name every contact: the ones it leaves out end too.
  const auto left = touching;
  touching.clear();
  for (auto it = left.begin(); it != left.end(); ++it) {
    PointerEvent c;
    c.pointer = it.key();
    c.kind = PointerKind::touch;
    c.phase = PointerPhase::cancel;
    c.position = it.value();
    c.globalPosition = mapToGlobal(it.value());
    c.timeUs = state.clock.nowUs();
    route(c);
  }
}

void PagesArea::route(const PointerEvent& ev) {
  const bool ends = ev.phase == PointerPhase::up || ev.phase == PointerPhase::cancel;
  if (ev.phase == PointerPhase::down && takePress && takePress(ev.position)) {
    swallowed.insert(ev.pointer);
    return;
  }
  // A press on a page's control is the control's alone.
  if (ev.phase == PointerPhase::down && state.mounted() && pageControls->press(ev.position)) {
    swallowed.insert(ev.pointer);
    return;
  }
  if (swallowed.contains(ev.pointer)) {
    if (ends) {
      swallowed.remove(ev.pointer);
      pageControls->release(ev.position, ev.phase == PointerPhase::up);
    }
    return;
  }
  // A press on the open box's editor is the editor's from its down to its
  // up; the pages under it neither draw, select nor switch pages for it.
  TextBoxTool& box = *state.boxTool;
  if (ev.phase == PointerPhase::down && state.mounted() && box.editorDown(ev, mouseModifiers)) {
    state.pressTaken = true;
    unclaimedPointers.remove(ev.pointer);
  } else if (ev.phase != PointerPhase::hover && box.holds(ev.pointer)) {
    box.editorPointer(ev);
  } else if (ev.phase == PointerPhase::down) {
    // The one claim decision of the area: a press the editor claims is its
    // own; any other is shared with the page text's gestures.
    if (claims && !claims(ev))
      unclaimedPointers.insert(ev.pointer);
    else
      unclaimedPointers.remove(ev.pointer);
  }
  // Hover needs no press to route: the cursor and the pen's nearness follow it here.
  if (ev.phase == PointerPhase::hover) {
    state.hoverEvent(ev);
    if (const auto shape = box.cursorAt(ev.position)) {
      state.cursor.set(*shape);
      state.hover.set(std::nullopt);
    }
    return;
  }
  if (onPointer) onPointer(ev);
  if (!unclaimedPointers.contains(ev.pointer)) return;
  if (ends) unclaimedPointers.remove(ev.pointer);
  if (unclaimed) unclaimed(ev);
}

void PagesArea::mouse(QMouseEvent* e) {
  e->accept();
  // Touch and pen input come as their own events; the mouse events the
  // system makes from them would route each press a second time.
  if (e->source() != Qt::MouseEventNotSynthesized) return;
  const bool pressed = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
  // The mouse is one pointer: a second button pressed or released while
  // another is held neither starts nor ends its press.
  if (pressed && e->buttons() != e->button()) return;
  if (e->type() == QEvent::MouseButtonRelease && e->buttons() != Qt::NoButton) return;
  // A press keeps typing in the page text; the routing gives the editor's
  // keys the focus where the press means something else.
  if (pressed && !textLayer->focused()) setFocus(Qt::MouseFocusReason);
  mouseModifiers = e->modifiers();
  route(PointerEvent::fromMouse(*e, state.clock.nowUs()));
}

void PagesArea::mousePressEvent(QMouseEvent* e) {
  mouse(e);
}

void PagesArea::mouseMoveEvent(QMouseEvent* e) {
  const bool was = mouseAt && pageControls->over(*mouseAt);
  mouseAt = e->position();
  pageControls->hoverAt(mouseAt);
  if (was != pageControls->over(*mouseAt)) update();
  mouse(e);
}

void PagesArea::mouseReleaseEvent(QMouseEvent* e) {
  mouse(e);
}

void PagesArea::tabletEvent(QTabletEvent* e) {
  e->accept();  // an accepted pen event gets no mouse copy
  route(PointerEvent::fromTablet(*e, state.clock.nowUs()));
}

void PagesArea::keyPressEvent(QKeyEvent* e) {
  if (journal::byKey(state, e->keyCombination())) {
    e->accept();
    return;
  }
  if (state.pdfText->copyKey(e->keyCombination(), e->isAutoRepeat())) {
    e->accept();
    return;
  }
  Pictures& pictures = *state.pictures;
  const bool plain = e->modifiers() == Qt::NoModifier;
  if (plain && (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) && pictures.selPic()) {
    pictures.deletePic();
    e->accept();
    return;
  }
  if (e->matches(QKeySequence::Paste)) {
    pictures.pastePicture();  // not awaited: a paste without a picture does nothing
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void PagesArea::leaveEvent(QEvent*) {
  if (mouseAt && pageControls->over(*mouseAt)) update();
  mouseAt.reset();
  pageControls->hoverAt(std::nullopt);
  state.hover.set(std::nullopt);
}

}  // namespace plumwick
