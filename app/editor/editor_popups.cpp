/*
 * Opens, places, refreshes and closes the editor's popup, and animates it with pictures of the
 * real widget. openPopup records the name, anchor and side in InkPageState, builds the content
 * through the maps, then runs follow and comeIn; closePopup clears the name and lets goOut take a
 * picture before the widget is dropped. The live widget is surface, while entering and leaving
 * hold the flights, so an old popup can still shrink as a new one grows. Finished flights end in
 * land, which hides the layer after the last one has left with no popup open.
 */
#include "app/editor/editor_popups.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>

#include "app/base/frame_clock.h"
#include "app/design/ds.h"
#include "app/design/ds_popup.h"
#include "app/editor/ink_page_state.h"

namespace plumwick {

// Used only to choose the side; the width on screen comes from the content's size hint in place.
double popupWidthFor(const QString& name) {
  return name == "colours" || name == "pen" ? 300 : 160;
}

// The offset a is measured from the left edge, or from the right edge when end is set. It is
// capped at W - 308 to leave 300 of room plus a margin of 8: in an area 1000 wide, an anchor at
// 900 is pulled back to 692. The lower bound of 8 is applied last, so it wins in a narrow area.
PopupPlace placePopupIn(const QRectF& anchor, const QSizeF& area, bool end, bool docked) {
  const double W = area.width(), H = area.height();
  double a = end ? W - anchor.right() : anchor.left();
  a = std::min(a, W - 308);
  a = std::max(a, 8.0);
  const double w = std::max(0.0, W - a - 8), h = std::max(0.0, H - 16);
  const double x = end ? W - a - w : a;
  const double y = 8;
  return {QRectF(x, y, w, h), end, docked};
}

EditorPopups::EditorPopups(InkPageState& s, QWidget* a, QWidget* parent) : QWidget(parent), state(s), area(a) {
  setObjectName("popup-layer");
  setAccessibleName("Editor panel");
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  setAttribute(Qt::WA_NoSystemBackground);
  hide();
  if (area) area->installEventFilter(this);
}

EditorPopups::~EditorPopups() = default;

bool EditorPopups::isOpen() const {
  return state.popup.has_value();
}

void EditorPopups::follow() {
  if (!area) return;
  // The area must lie inside this layer's parent, since mapTo needs an ancestor.
  setGeometry(QRect(area->mapTo(parentWidget(), QPoint(0, 0)), area->size()));
  place();
}

bool EditorPopups::eventFilter(QObject* o, QEvent* e) {
  if (o == area && (e->type() == QEvent::Resize || e->type() == QEvent::Move)) follow();
  return QWidget::eventFilter(o, e);
}

void EditorPopups::openPopup(const QString& name, QWidget* anchor) {
  // Asking for the popup that is already open closes it, so the same control works as a toggle.
  if (state.popup == name) {
    closePopup();
    return;
  }
  if (!anchor || !area || !anchor->isVisible()) return;
  // The old popup must leave before popupEnd and popupDocked are overwritten, because goOut reads
  // them for the corner it shrinks to.
  closePopup();
  QWidget* focused = QApplication::focusWidget();
  // The focus is remembered only if it was on the opener or inside it; otherwise the popup opens
  // without taking the focus.
  focusBefore = focused && (focused == anchor || anchor->isAncestorOf(focused)) ? focused : nullptr;
  const QRectF at(area->mapFromGlobal(anchor->mapToGlobal(QPoint(0, 0))), anchor->size());
  state.popupAnchor = at;
  const bool byName = name == "more" || name == "handin" || name == "add";
  // A popup of width 160 needs 168 from the anchor's left edge. In an area 1000 wide, an anchor at
  // 850 leaves 150, so the popup hangs from its right edge.
  state.popupEnd = byName || area->width() - at.left() < popupWidthFor(name) + 8;
  state.popupDocked = name == "box" && state.compact;
  state.popup = name;
  if (state.compact && state.pagesOpen && closePanel) closePanel();

  auto make = contents.find(name);
  // Without content the surface stays null, but the name counts as open and the layer still takes
  // the next press.
  QWidget* content = make != contents.end() && make->second ? make->second() : nullptr;
  const auto sig = signatures.find(name);
  shownSig = sig != signatures.end() && sig->second ? sig->second() : QString();
  if (content) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->setStyleSheet("background: transparent");
    surface = new DsPopupSurface(scroll, this);
    surface->setObjectName(name);
    surface->setFocusPolicy(Qt::NoFocus);
  }
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  follow();
  show();
  raise();
  if (surface) surface->show();
  comeIn();
  if (focusBefore && surface) {
    QPointer<QWidget> s = surface;
    QPointer<QWidget> before = focusBefore;
    // The focus moves once control is back in the event loop. By then the popup may have been
    // closed or replaced, hence the checks on the surface, the name and the remembered widget.
    QTimer::singleShot(0, this, [this, s, before, name] {
      if (!s || state.popup != name || focusBefore != before) return;
      s->setFocus(Qt::TabFocusReason);
      if (QWidget* next = s->nextInFocusChain(); next && s->isAncestorOf(next)) next->setFocus(Qt::TabFocusReason);
    });
  }
  emit state.rebuild();
  if (onChange) onChange();
}

void EditorPopups::closePopup() {
  if (!state.popup) return;
  QPointer<QWidget> before = focusBefore;
  focusBefore = nullptr;
  QWidget* focused = QApplication::focusWidget();
  // Read before the surface is hidden, since hiding moves the focus away. The opener gets it back
  // only if it was still inside the popup.
  const bool focusInside = surface && focused && surface->isAncestorOf(focused);
  state.popup.reset();
  // Must run while the surface is visible and still set, as it needs the geometry and a grab of
  // the widget.
  goOut();
  if (surface) {
    surface->hide();
    // Deletion waits for the event loop, because the close may have been started by a control
    // inside the popup.
    surface->deleteLater();
  }
  surface = nullptr;
  // Pointers reach the pages again at once, even while the picture is still shrinking above them.
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  if (leaving.empty()) hide();
  if (before && before->isVisible() && focusInside) before->setFocus(Qt::OtherFocusReason);
  emit state.rebuild();
  if (onChange) onChange();
}

void EditorPopups::refreshContent() {
  // Does nothing unless the open popup has both a signature and a maker; an equal signature keeps
  // the existing widgets and what they hold.
  if (!state.popup || !surface) return;
  const auto sig = signatures.find(*state.popup);
  const auto make = contents.find(*state.popup);
  if (sig == signatures.end() || !sig->second || make == contents.end() || !make->second) return;
  const QString now = sig->second();
  if (now == shownSig) return;
  shownSig = now;
  auto* scroll = surface->findChild<QScrollArea*>();
  if (!scroll) return;
  if (QWidget* old = scroll->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  if (QWidget* content = make->second()) scroll->setWidget(content);
  land(entering.get());  // its picture shows the old content
  place();
}

void EditorPopups::place() {
  if (!surface || !area) return;
  const PopupPlace p = placePopupIn(state.popupAnchor, QSizeF(area->size()), state.popupEnd, state.popupDocked);
  QSize want = surface->sizeHint();
  // The scroll area caps its hint at a few dozen lines; the content says what it needs.
  if (auto* scroll = surface->findChild<QScrollArea*>(); scroll && scroll->widget())
    want = want.expandedTo(scroll->widget()->sizeHint() + QSize(2, 2));
  // Content larger than the room is cut to it and scrolls.
  const double w = std::min<double>(want.width(), p.rect.width());
  const double h = std::min<double>(want.height(), p.rect.height());
  const double x = p.end ? p.rect.right() - w : p.rect.left();
  // A docked popup sits 8 above the area's bottom: 200 high in an area of 600, its top is at 392.
  const double y = p.docked ? area->height() - 8 - h : p.rect.top();
  surface->setGeometry(QRectF(x, y, w, h).toRect());
}

bool EditorPopups::pressAt(QPointF) {
  if (!isOpen()) return false;
  closePopup();
  return true;
}

void EditorPopups::mousePressEvent(QMouseEvent* e) {
  // A press on the cover outside the popup closes it and goes no further.
  e->accept();
  closePopup();
}

QPointF EditorPopups::originOf(const QRect& r) const {
  const QRectF f(r);
  return QPointF(state.popupEnd ? f.right() : f.left(), state.popupDocked ? f.bottom() : f.top());
}

QPointF EditorPopups::growsFrom() const {
  return surface ? originOf(surface->geometry()) : QPointF();
}

double EditorPopups::shownOf(const Flight& f) const {
  const DsOverlayRoute::Transition t = popupTransition(false);
  const double raw = std::clamp(f.raw, 0.0, 1.0);
  // The closing curve runs on the time already spent leaving: raw 0.25 on the way out reads the
  // curve at 0.75 and shows one minus that.
  return f.in ? t.openCurve.valueForProgress(raw) : 1 - t.closeCurve.valueForProgress(1 - raw);
}

double EditorPopups::comingIn() const {
  if (!surface) return 0;
  return entering ? shownOf(*entering) : 1;
}

std::vector<double> EditorPopups::goingOut() const {
  std::vector<double> out;
  for (const auto& f : leaving) out.push_back(shownOf(*f));
  return out;
}

void EditorPopups::comeIn() {
  land(entering.get());
  const int ms = state.animationsOff() ? 0 : Ds::motion(this, popupTransition(false).openMs);
  if (!surface || ms <= 0) return;
  auto f = std::make_unique<Flight>();
  f->surface = surface;
  f->rect = surface->geometry();
  f->origin = originOf(f->rect);
  // Grabbed before the opacity effect is set, or the picture would come out blank.
  f->picture = surface->grab();
  // The real popup is laid out and can take focus, but is not seen yet.
  auto* unseen = new QGraphicsOpacityEffect(surface);
  unseen->setOpacity(0);
  surface->setGraphicsEffect(unseen);
  entering = std::move(f);
  fly(*entering);
}

void EditorPopups::goOut() {
  const int ms = state.animationsOff() ? 0 : Ds::motion(this, popupTransition(false).closeMs);
  if (!surface || ms <= 0) {
    land(entering.get());
    return;
  }
  std::unique_ptr<Flight> f;
  // A popup closed while still coming in keeps its progress: from raw 0.4 it needs only 0.4 of
  // closeMs to leave.
  if (entering && entering->surface == surface) {
    f = std::move(entering);  // turns back from where it came to
  } else {
    land(entering.get());
    f = std::make_unique<Flight>();
    f->rect = surface->geometry();
    f->origin = originOf(f->rect);
    f->picture = surface->grab();
    f->raw = 1;
  }
  // Only its picture leaves: the popup itself is gone for pointers, focus and screen readers.
  f->surface = nullptr;
  f->in = false;
  leaving.push_back(std::move(f));
  fly(*leaving.back());
}

void EditorPopups::fly(Flight& f) {
  const DsOverlayRoute::Transition t = popupTransition(false);
  const double ms = f.in ? t.openMs : t.closeMs;
  const double from = f.raw;
  // The ticker keeps a plain pointer to the flight. It stays valid when leaving grows, because the
  // vector moves the unique_ptrs and not the flights.
  Flight* at = &f;
  f.ticker = std::make_unique<Ticker>(state.clock, [this, at, from, ms](std::int64_t elapsedUs) {
    const double step = elapsedUs / (ms * 1000.0);
    at->raw = at->in ? std::min(1.0, from + step) : std::max(0.0, from - step);
    update();
    // This may destroy the flight and the running ticker with it, so nothing may touch at
    // afterwards.
    if (at->raw <= 0 || at->raw >= 1) land(at);
  });
  f.ticker->start();
  update();
}

void EditorPopups::land(Flight* f) {
  if (!f) return;
  if (f == entering.get()) {
    // Removing the effect deletes it and lets the real popup be seen.
    if (f->surface) f->surface->setGraphicsEffect(nullptr);
    entering.reset();  // a ticker may end itself here
  } else {
    const auto it = std::find_if(leaving.begin(), leaving.end(), [f](const auto& l) { return l.get() == f; });
    if (it != leaving.end()) leaving.erase(it);
    if (leaving.empty() && !state.popup) hide();
  }
  update();
}

void EditorPopups::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  auto drawFlight = [this, &p](const Flight& f) {
    p.save();
    applyPopupTransition(p, shownOf(f), f.origin);
    paintPopupShadow(p, QRectF(f.rect), 16);
    p.drawPixmap(f.rect.topLeft(), f.picture);
    p.restore();
  };
  // Leaving pictures are drawn first, so a popup coming in covers them. Once it has landed, the
  // layer paints only its shadow, and the surface draws itself on top as a child widget.
  for (const auto& f : leaving) drawFlight(*f);
  if (entering)
    drawFlight(*entering);
  else if (surface)
    paintPopupShadow(p, QRectF(surface->geometry()), 16);
}

}  // namespace plumwick
