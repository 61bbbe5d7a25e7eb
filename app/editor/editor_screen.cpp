/*
 * Builds the editor's widgets around one shared InkPageState and keeps them in step with it. A
 * rebuild signal from the state queues a refresh, which updates the bars and the design, lays out
 * the frame and then brings the popup's content up to date. Pointer events come from the pages
 * area through route to the state's down, move and up. Keys are caught by a filter on the whole
 * application and go to handleKey, whose way out, back, also serves the mouse's back button.
 */
#include "app/editor/editor_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "app/base/app_module.h"
#include "app/base/error_text.h"
#include "app/base/trace.h"
#include "app/design/design_c.h"
#include "app/design/dock_button.h"
#include "app/design/ds_icon.h"
#include "app/design/ds_menu.h"
#include "app/design/ds_snack.h"
#include "app/design/error_screen.h"
#include "app/editor/colour_panel.h"
#include "app/editor/design_bar.h"
#include "app/editor/editor_bars.h"
#include "app/editor/editor_keys.h"
#include "app/editor/editor_popups.h"
#include "app/editor/editor_reveal.h"
#include "app/editor/file_actions.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_list.h"
#include "app/editor/pages_area.h"
#include "app/editor/pages_panel.h"
#include "app/editor/pen_panel.h"
#include "app/editor/sheet_seams.h"
#include "app/editor/undo_journal.h"
#include "app/pages/text_field_host.h"
#include "app/pages/text_tools.h"
#include "app/tools/screenshot.h"

namespace plumwick {

// At t 0 this gives a, at t 1 b. For example, a channel of 243 blended 0.06 toward 0 is 243 -
// 14.58 = 228.42 and becomes 228.
QColor blendArgb(QColor a, QColor b, double t) {
  // Whole channels, cut toward zero at each blend.
  auto ch = [t](int x, int y) { return std::clamp(int(x + (y - x) * t), 0, 255); };
  return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()), ch(a.alpha(), b.alpha()));
}

QColor deskFor(QColor accent) {
  return blendArgb(QColor::fromRgba(0xFFF3F5F7), accent, 0.06);
}

// White is first tinted 17 % toward the accent, then the base goes 40 % toward that tint, so about
// 7 % of the accent reaches the desk. With a black accent the red channel of the tint is 211, and
// the base's 245 moves to 231.
QColor deskC(QColor accent) {
  return blendArgb(QColor::fromRgba(0xFFF5F6F8), blendArgb(Qt::white, accent, 0.17), 0.40);
}

EditorScreen::EditorScreen(InkPageState& s, QWidget* parent) : QWidget(parent), state(s) {
  setObjectName("editor");
  setFocusPolicy(Qt::NoFocus);
  // The body (pages area and panel) can stand over the previous tab until revealed.
  body = new OverPrevious(new QWidget, desk(), this);
  area = new PagesArea(state, body->child());
  popupLayer = new EditorPopups(state, area, this);
  barSet = new EditorBars(state, *popupLayer, this);
  new TextTools(state, *popupLayer, *barSet, *this);
  design = new DesignC(state, *popupLayer, *barSet, this);
  area->takePress = [this](QPointF p) { return popupLayer->pressAt(p); };
  area->claims = [this](const PointerEvent& e) { return state.claims(e); };
  area->onPointer = [this](const PointerEvent& e) { route(e); };
  // Every text page's typing is recorded and saved.
  journal::install(state);
  state.targets.focusKeys = [a = QPointer<PagesArea>(area)] {
    if (a) a->setFocus(Qt::OtherFocusReason);
  };
  popupLayer->onChange = [this] {
    barSet->refresh();
    design->refresh();
  };
  popupLayer->contents["pen"] = [this] { return penPanel(state); };
  popupLayer->signatures["pen"] = [this] {
    const PenStyle& pen = state.pen();
    return QString("%1 %2 %3 %4").arg(pen.size).arg(pen.pressure).arg(pen.snap).arg(state.designC());
  };
  popupLayer->contents["colours"] = [this] { return colourPanel(state, *popupLayer); };
  popupLayer->signatures["colours"] = [this] { return colourPanelSig(state); };
  popupLayer->closePanel = [this] {
    state.pagesOpen = false;
    refresh();
  };
  sidePanel = new PagesPanel(state, body->child());
  barSet->bottom()->setParent(body->child());
  design->shelf()->setParent(body->child());
  design->pill()->setParent(body->child());
  // Must exist before the first paint, because paintEvent asks it whether the tab stands over the
  // previous one. The desk colour is passed as a function so that each sync reads the accent of
  // that moment.
  reveal = new EditorReveal(state, *this, *body, *area, [this] { return desk(); });
  grabber = new Screenshot(state, *area, this);
  grabber->closePopup = [this] { popupLayer->closePopup(); };
  grabber->changed = [this] { refresh(); };
  if (DockButton* b = barSet->button("Screenshot")) b->setOnTap([this] { grabber->snapToggle(); });
  files = new FileActions(state, this);
  files->closePopup = [this] { popupLayer->closePopup(); };
  keys = new EditorKeys(state, area, this);
  keys->popupOpen = [this] { return state.popup.has_value(); };
  keys->closePopup = [this] { popupLayer->closePopup(); };
  new SheetSeams(state, area, this);
  popupLayer->contents["more"] = [this]() -> QWidget* {
    const bool classic = !design->on();
    auto row = [](const QString& label, char32_t glyph) {
      DsMenuItem i;
      i.value = label;
      i.label = label;
      i.icon = DsGlyph{glyph};
      i.key = label;
      return i;
    };
    QList<DsMenuItem> items;
    if (classic) items << files->handInItems();
    if (auto show = files->showItem()) items << *show;
    if (!classic) items << row("Screenshot", 0xE69A);
    // The classic bar has no add button: its "more" menu carries the add items.
    if (classic) items << state.pageList->addItems("More", true);
    DsMenuItem reset = row("Reset view", 0xE1D0);
    reset.separator = !items.isEmpty();
    items << reset;
    items << row("Keyboard shortcuts", 0xE2D8);
    DsMenuItem timing = row("Copy timing details", 0xE1CA);
    timing.muted = true;
    items << timing;
    return new DsMenuPanel(
        items,
        [this](const QVariant& v) {
          popupLayer->closePopup();
          const QString what = v.toString();
          // The file actions take their own values first. What matches neither them nor a fixed
          // row below is taken for an add item, so a new row needs a branch of its own here.
          if (files->pick(what)) return;
          if (what == "Screenshot") {
            grabber->snapToggle();
          } else if (what == "Reset view") {
            state.resetView();
          } else if (what == "Keyboard shortcuts") {
            showShortcuts(this, state.sheet());
          } else if (what == "Copy timing details") {
            QApplication::clipboard()->setText(Trace::report());
            DsSnack::done(this, "Timing details copied");
          } else {
            state.pageList->addChosen(v);
          }
        },
        false);
  };
  popupLayer->contents["handin"] = [this]() -> QWidget* {
    return new DsMenuPanel(
        files->handInItems(),
        [this](const QVariant& v) {
          popupLayer->closePopup();
          files->pick(v.toString());
        },
        false);
  };
  popupLayer->contents["add"] = [this]() -> QWidget* {
    return state.pageList->menu(state.pageList->addItems("Add"), [this] { popupLayer->closePopup(); });
  };
  connect(&state, &InkPageState::rebuild, this, [this] {
    // Signals that arrive while a refresh is queued are dropped, so ten changes in one turn of the
    // event loop cost one refresh. The flag is cleared before refresh runs, so that a signal sent
    // during it queues another one instead of being lost.
    if (refreshPosted) return;
    refreshPosted = true;
    QTimer::singleShot(0, this, [this] {
      refreshPosted = false;
      refresh();
    });
  });
  connect(&state.shownPage, &Notifier::changed, this, [this] { barSet->refresh(); });
  qApp->installEventFilter(this);
  area->setFocus();
  state.compact = isCompact(width());
  refresh();
}

EditorScreen::~EditorScreen() {
  qApp->removeEventFilter(this);
}

void EditorScreen::route(const PointerEvent& e) {
  if (!state.mounted()) return;
  switch (e.phase) {
    case PointerPhase::down:
      state.down(e);
      break;
    case PointerPhase::move:
      state.move(e);
      break;
    // A cancelled press ends through up as well; otherwise the state would get a down with no end
    // to it.
    case PointerPhase::up:
    case PointerPhase::cancel:
      state.up(e);
      break;
    case PointerPhase::hover:
      break;  // the pages area sends hover to the cursor itself
  }
}

QColor EditorScreen::desk() const {
  const QColor accent = QColor::fromRgba(state.accent());
  return state.designC() ? deskC(accent) : deskFor(accent);
}

void EditorScreen::refresh() {
  // A refresh that fails shows the failure in the editor's place; the keys
  // still take the pupil back, and the note's files stay as last saved.
  try {
    refreshNow();
  } catch (...) {
    if (!failure) failure = new ErrorView(errorScreenText(errorText(std::current_exception())), this);
    failure->setGeometry(rect());
    failure->raise();
    failure->show();
    return;
  }
  // The deletion waits for the event loop; after it the QPointer reads null and failed() reports
  // no error view.
  if (failure) failure->deleteLater();
}

ErrorView* EditorScreen::failed() const {
  return failure;
}

void EditorScreen::refreshNow() {
  state.compact = isCompact(width());
  ++state.builds;
  // A settled view rebuilds the screen only when the last page grew or shrank since.
  if (!state.pages.isEmpty()) state.lastH = state.pages.back()->height;
  barSet->refresh();
  if (DockButton* b = barSet->button("Screenshot")) b->setOn(grabber->snapOn());
  design->refresh();
  // Comes after the bars and the design, because the layout reads the bars' row count and whether
  // the bottom strip is hidden.
  layoutFrame();
  popupLayer->refreshContent();
  update();
  area->update();
}

void EditorScreen::layoutFrame() {
  const int w = width(), h = height();
  if (body->geometry() != rect()) body->setGeometry(rect());
  QWidget* top = barSet->top();
  if (design->on()) {
    top->hide();
    barSet->bottom()->hide();
    const int barH = int(barRowsFor(true, state.keyboardUp, state.compact, state.filing)) + 4;
    const QRect areaRect = sidePanel->place(QRect(0, barH, w, std::max(0, h - barH)), state.compact);
    if (area->geometry() != areaRect) area->setGeometry(areaRect);
    design->place(areaRect);
    if (grabber->layer()->geometry() != areaRect) grabber->layer()->setGeometry(areaRect);
    grabber->layer()->raise();
    popupLayer->follow();
    popupLayer->raise();
    return;
  }
  top->show();
  const int topH = int(barSet->rows()) + 4;
  top->setGeometry(0, 0, w, topH);
  QWidget* strip = barSet->bottom();
  // isHidden tells whether the strip itself was hidden. isVisible would not do, since it is also
  // false while the screen has not been shown yet, as during the first layout in the constructor.
  const bool stripShown = (state.compact || state.keyboardUp) && !strip->isHidden();
  const int stripH = stripShown ? strip->height() : 0;
  if (stripShown) strip->setGeometry(0, h - stripH, w, stripH);
  // The pages get what the bars leave: in a window 800 high with topH 100 and a strip of 60, the
  // panel is offered 640 and returns the part for the pages area. The lower bound of 0 holds when
  // the window is lower than its bars.
  const QRect areaRect = sidePanel->place(QRect(0, topH, w, std::max(0, h - topH - stripH)), state.compact);
  if (area->geometry() != areaRect) area->setGeometry(areaRect);
  if (grabber->layer()->geometry() != areaRect) grabber->layer()->setGeometry(areaRect);
  grabber->layer()->raise();
  popupLayer->follow();
  popupLayer->raise();
}

// The bars and the design are refreshed only when the width crosses the compact limit: going from
// 700 to 650 just lays out again, while 610 to 590 refreshes them first.
void EditorScreen::resizeEvent(QResizeEvent*) {
  const bool was = state.compact;
  state.compact = isCompact(width());
  if (was != state.compact) {
    barSet->refresh();
    design->refresh();
  }
  layoutFrame();
}

void EditorScreen::paintEvent(QPaintEvent*) {
  // A tab over the previous one leaves it in view through its background.
  if (reveal->overPrevious()) return;
  QPainter p(this);
  p.fillRect(rect(), desk());
}

// Undoes one layer per call: an open popup first, then a running edit, then the pages panel, which
// counts as a layer only in a compact window. With all three present the fourth call leaves the
// editor, provided each layer closed when asked. The result is true once nothing was left to
// close, even if no onClose is set.
bool EditorScreen::back() {
  const bool panelOver = state.pagesOpen && state.compact;
  if (!state.popup && !state.editing && !panelOver) {
    if (state.page.onClose) state.page.onClose();
    return true;
  }
  if (state.popup) {
    popupLayer->closePopup();
  } else if (!state.editing) {
    state.pagesOpen = false;
    refresh();
  } else if (state.hooks.finishEdit) {
    state.hooks.finishEdit(false, false);
  }
  return false;
}

// True means the key is used up: eventFilter then keeps it from the focused widget, and
// keyPressEvent does not hand it to the base class.
bool EditorScreen::handleKey(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    if (state.popup) {
      popupLayer->closePopup();
      return true;
    }
    // Stands before the text check, so Escape cancels a screenshot even while the focus is in a
    // text.
    if (grabber->snapOn()) {
      grabber->snapCancel();
      return true;
    }
    // In a text Escape leaves the text (or its open formula), not the editor.
    if (qobject_cast<TextFieldHost*>(QApplication::focusWidget())) return false;
    // Selections and the text box tool go before the editor does.
    if (keys->pdfKey(EditorKey::from(*e, QApplication::focusWidget() == area))) return true;
    back();
    return true;
  }
  if (e->key() == Qt::Key_Left && e->modifiers() == Qt::AltModifier) {
    back();
    return true;
  }
  // The undo keys hold wherever the focus is in the editor (a bar's button,
  // the pages panel); text keeps its own, which reach the same history.
  if (!qobject_cast<TextFieldHost*>(QApplication::focusWidget()) && journal::byKey(state, e->keyCombination()))
    return true;
  return false;
}

bool EditorScreen::eventFilter(QObject* o, QEvent* e) {
  // The bindings hold while focus is anywhere inside the editor.
  auto* w = qobject_cast<QWidget*>(o);
  // isAncestorOf looks only within one window, so the keys of a separate dialog stay its own even
  // if this screen is its parent.
  const bool inside = w && (w == this || isAncestorOf(w));
  if (!inside) return false;
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    QWidget* focused = QApplication::focusWidget();
    if (o != focused && focused) return false;            // once per key, at the focused widget
    if (qobject_cast<QLineEdit*>(focused)) return false;  // the title field keeps its own Escape
    return handleKey(k);
  }
  if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::BackButton) {
    back();
    return true;
  }
  return false;
}

void EditorScreen::keyPressEvent(QKeyEvent* e) {
  if (!handleKey(e)) QWidget::keyPressEvent(e);
}

void EditorScreen::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::BackButton) back();
}

}  // namespace plumwick
