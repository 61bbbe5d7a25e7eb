/*
 * Turns key presses that reach the pages area into view, selection, tool and typing actions on the
 * shared InkPageState, and builds the dialog that lists the shortcuts. The event filter packs a
 * press into an EditorKey and offers it to pdfKey first, then to toolKey; true consumes the event,
 * false lets the area handle it as usual. pdfKey is a chain of tests in which earlier cases win,
 * and in the sheet layout it ends in typeFirst. The dialog's rows are written out by hand, so a
 * key changed in the handlers must be changed there too.
 */
#include "app/editor/editor_keys.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/design/ds_button.h"
#include "app/design/ds_dialog.h"
#include "app/editor/ink_page_state.h"
#include "app/pages/page_text.h"
#include "app/pages/pdf_text.h"
#include "app/pages/text_box_tool.h"
#include "app/tools/highlighter.h"
#include "app/tools/lasso_tool.h"
#include "app/tools/pictures.h"

namespace plumwick {

namespace {

// 1.25 and 0.8 are reciprocals, so the factors of one step in and one step out multiply to 1.
constexpr double zoomInBy = 1.25;
constexpr double zoomOutBy = 0.8;
// In a viewport 800 high, Space moves the view by 680, which keeps 120 of the previous screen in
// sight.
constexpr double spaceScreens = 0.85;
// A new box typed after the last one starts just below it.
const QPointF belowLastBox{4, 17.175};
constexpr double lastBoxMargin = 48;
// Beside a PDF page in the sheet: the page, the gap and a box's width.
constexpr double besidePdf = 720 + 32 + 240;
constexpr double boxInset = 32;
constexpr double boxBelowTop = 96;
constexpr double boxAboveBottom = 40;

bool ctrlHeld(Qt::KeyboardModifiers m) {
  return m & (Qt::ControlModifier | Qt::MetaModifier);
}

bool pdfSelected(InkPageState& s) {
  const Pg* page = s.pdfText ? s.pdfText->selectedPage() : nullptr;
  return page && page->selection;
}

bool lassoSelected(InkPageState& s) {
  return s.lassoTool && s.lassoTool->selection().has_value();
}

bool picSelected(InkPageState& s) {
  return s.pictures && s.pictures->selPic().has_value();
}

void zoomBy(InkPageState& s, double factor) {
  s.stopCoast();
  s.zoomAt(QPointF(s.viewport.width() / 2, s.viewport.height() / 2), factor);
  s.viewChanged();
}

}  // namespace

EditorKey EditorKey::from(const QKeyEvent& e, bool ownFocus) {
  return {e.key(), e.modifiers(), e.text(), e.isAutoRepeat(), ownFocus};
}

EditorKeys::EditorKeys(InkPageState& s, QWidget* a, QObject* parent) : QObject(parent), state(s), area(a) {
  if (area) area->installEventFilter(this);
}

bool EditorKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched != area || event->type() != QEvent::KeyPress) return false;
  const auto* e = static_cast<QKeyEvent*>(event);
  const EditorKey k = EditorKey::from(*e, QApplication::focusWidget() == area.data());
  return pdfKey(k) || toolKey(k);
}

bool EditorKeys::pdfKey(const EditorKey& k) {
  const Qt::KeyboardModifiers mods = k.mods & ~Qt::KeypadModifier;
  const bool ctrl = ctrlHeld(mods);
  const bool shift = mods & Qt::ShiftModifier;
  const int key = k.key;
  // Escape closes an open popup ahead of the focus test below, so it works with the focus
  // elsewhere, and the same press drops no selection.
  if (key == Qt::Key_Escape && popupOpen && popupOpen()) {
    if (closePopup) closePopup();
    return true;
  }
  if (ctrl && key == Qt::Key_C && !k.repeat && pdfSelected(state)) {
    state.pdfText->copyPdfSelection();
    return true;
  }
  // Everything below needs the focus on the area itself, no text being edited and Alt released.
  if (!k.ownFocus || state.editing || (mods & Qt::AltModifier)) return false;
  // Equal counts as plus, so the zoom needs no Shift on keyboards where both share a key.
  if (ctrl && (key == Qt::Key_Equal || key == Qt::Key_Plus)) {
    zoomBy(state, zoomInBy);
    return true;
  }
  if (ctrl && key == Qt::Key_Minus) {
    zoomBy(state, zoomOutBy);
    return true;
  }
  if (ctrl && key == Qt::Key_0) {
    state.resetView();
    return true;
  }
  // A held Ctrl + V is used up on each repeat but pastes only once.
  if (ctrl && key == Qt::Key_V) {
    if (!k.repeat && state.pictures) state.pictures->pastePicture();  // not awaited
    return true;
  }
  // Other Ctrl presses stop here, so Ctrl + P neither picks the pen nor types a letter; Ctrl + 1
  // to 4 go on to toolKey.
  if (ctrl) return false;
  const bool del = key == Qt::Key_Delete || key == Qt::Key_Backspace;
  if (del && state.tool == Tool::lasso && lassoSelected(state)) {
    state.lassoTool->lassoDelete();
    return true;
  }
  if (del && picSelected(state)) {
    state.pictures->deletePic();
    return true;
  }
  // Space is taken before the sheet's typing below, so it scrolls there too and never starts a
  // text.
  if (key == Qt::Key_Space) {
    const double dy = spaceScreens * state.viewport.height();
    state.glide(QPointF(0, shift ? -dy : dy));
    return true;
  }
  if (key == Qt::Key_Escape) {
    // With nothing to drop, Escape passes on; otherwise one press clears the selections and text
    // mode together.
    if (!state.textMode && !pdfSelected(state) && !picSelected(state) && !lassoSelected(state)) return false;
    if (state.lassoTool) state.lassoTool->lassoSelect(std::nullopt);
    if (state.pdfText) state.pdfText->pdfClearSelection();
    if (state.pictures) state.pictures->selectPic(std::nullopt);
    state.textMode = false;
    emit state.rebuild();
    return true;
  }
  // In the sheet layout letters are text, so the single-letter tool keys below apply only outside
  // it. Control characters such as Backspace (8) and Delete (127) start no text.
  if (state.sheet()) {
    if (k.text.isEmpty() || k.text[0].unicode() <= 32 || k.text[0].unicode() == 127) return false;
    return typeFirst(k.text);
  }
  if (k.repeat || shift) return false;
  switch (key) {
    case Qt::Key_P:
      state.choose(Tool::pen);
      return true;
    case Qt::Key_E:
      state.choose(Tool::eraser);
      return true;
    case Qt::Key_H:
      if (state.highlighter) state.highlighter->pressHighlighter();
      return true;
    case Qt::Key_T:
      state.textMode = !state.textMode;
      emit state.rebuild();
      return true;
    default:
      return false;
  }
}

// Asks for neither ownFocus nor state.editing, so a tool can be picked in the middle of typing if
// the press reaches the area.
bool EditorKeys::toolKey(const EditorKey& k) {
  if (!state.sheet()) return false;
  const Qt::KeyboardModifiers mods = k.mods & ~Qt::KeypadModifier;
  // The modifiers must match exactly, so Ctrl + Shift + 1 is refused. The keypad bit is removed
  // above, or keypad digits would fail this test.
  if (mods != Qt::ControlModifier && mods != Qt::MetaModifier) return false;
  static const Tool byDigit[] = {Tool::pen, Tool::highlighter, Tool::eraser, Tool::lasso};
  // The offset from Key_1 indexes the table: Ctrl + 3 gives 2, the eraser. The table's order must
  // agree with the rows in shortcutRows.
  const int at = k.key - Qt::Key_1;
  if (at < 0 || at >= 4) return false;
  state.tool = byDigit[at];
  state.textMode = false;
  emit state.rebuild();
  return true;
}

// Picks one of three places: under the last text box if that is in view, at the end of a plain
// page's own text, or in a new box on a PDF page. False means the character was not placed.
bool EditorKeys::typeFirst(const QString& text) {
  if (state.pages.isEmpty()) return false;
  const double scale = state.scale > 0 ? state.scale : 1;
  // The view's edges in unscaled page-list coordinates: with scale 2, offset y -400 and a viewport
  // 800 high, the view runs from 200 to 600.
  const double viewTop = -state.offset.y() / scale;
  const double viewBottom = (state.viewport.height() - state.offset.y()) / scale;
  PgRef target = state.pages[std::clamp(state.shownPage.value(), 0, int(state.pages.size()) - 1)];
  std::optional<QPointF> boxAt;
  if (state.boxTool) {
    // The last box counts only while its page still exists and is listed. Its y is relative to the
    // page, so page->top is added before comparing with the view; a view from 200 to 600 accepts
    // tops between 200 and 552.
    if (const auto& last = state.boxTool->lastBoxPlace()) {
      const PgRef page = last->page.lock();
      const bool listed = page && state.pages.contains(page);
      const double y = listed ? page->top + last->at.y() : 0;
      if (listed && y > viewTop && y < viewBottom - lastBoxMargin) {
        target = page;
        boxAt = last->at + belowLastBox;
      }
    }
  }
  Pg& page = *target;
  if (page.isCanvas() || !page.files) return false;
  state.enter(page);
  if (!boxAt && !page.isPdf()) {
    if (!page.text) return false;
    // Typed text starts on its own line: "abc" and a typed "d" become "abc\nd", with the caret at
    // 5.
    QString now = page.text->value().text;
    if (!now.isEmpty() && !now.endsWith(u'\n')) now += u'\n';
    now += text;
    page.text->setValue(TextValue{now, Selection::caret(int(now.size())), {-1, -1}});
    if (state.hooks.focusText) state.hooks.focusText(page);
    return true;
  }
  if (!boxAt) {
    const double viewLeft = -state.offset.x() / scale - page.left;
    const double viewRight = (state.viewport.width() - state.offset.x()) / scale - page.left;
    // x is relative to the page. If the view ends at 900, short of 992, the box goes 32 inside the
    // view's left edge; if it ends at 1100, the box goes to 752, beside the page.
    const double x = viewRight <= besidePdf ? viewLeft + boxInset : 720 + boxInset;
    // With the view 400 below the page's top, y is 496; on a page 500 high the cap makes it 460.
    const double y = std::min(std::max(0.0, viewTop - page.top) + boxBelowTop, page.height - boxAboveBottom);
    boxAt = QPointF(x, y);
  }
  if (!state.targets.newBoxAt) return false;
  state.targets.newBoxAt(*boxAt);
  // The new box must have opened for editing before its text can be set through ctl.
  if (!state.editing || !state.ctl) return false;
  state.ctl->setValue(TextValue{text, Selection::caret(int(text.size())), {-1, -1}});
  return true;
}

QList<ShortcutRow> shortcutRows(bool sheet) {
  QList<ShortcutRow> rows{
      {"Space", "Page down"},
      {"Shift + Space", "Page up"},
      {"Ctrl + wheel", "Zoom"},
      {"Ctrl + plus, minus", "Zoom in, out"},
      {"Ctrl + 0", "Fit the page"},
      {"P", "Pen"},
      {"E", "Eraser"},
      {"H", "Highlighter"},
      {"T", "Text box, then click the page"},
      {"Ctrl + Z", "Undo"},
      {"Ctrl + Y", "Redo"},
      {"Ctrl + C", "Copy selected text"},
      {"Ctrl + V", "Paste text, or a picture (a screenshot) onto the page"},
      {"Delete", "Remove the chosen picture"},
      {"Tab", "Indent while typing (Shift + Tab: back)"},
      {"Esc", "Leave the text or a text box, close a panel, drop a selection"},
  };
  if (!sheet) return rows;
  static const QStringList letters{"P", "E", "H", "T"};
  // Matches the whole key text, so only the four single-letter rows go and the Ctrl rows stay.
  rows.removeIf([](const ShortcutRow& r) { return letters.contains(r.keys); });
  rows << ShortcutRow{"Ctrl + 1", "Pen"} << ShortcutRow{"Ctrl + 2", "Highlighter"} << ShortcutRow{"Ctrl + 3", "Eraser"}
       << ShortcutRow{"Ctrl + 4", "Lasso"};
  return rows;
}

// The returned widget has no parent, so the caller must give it one or delete it.
QWidget* shortcutList(bool sheet) {
  auto* body = new QWidget;
  body->setObjectName("shortcut-list");
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  for (const ShortcutRow& r : shortcutRows(sheet)) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(0);
    auto* keys = new QLabel(r.keys);
    keys->setObjectName("shortcut-keys");
    QFont bold = keys->font();
    bold.setWeight(QFont::Bold);
    keys->setFont(bold);
    // Each row is a layout of its own; the fixed width is what lines the descriptions up in one
    // column.
    keys->setFixedWidth(150);
    auto* what = new QLabel(r.what);
    what->setObjectName("shortcut-what");
    what->setWordWrap(true);
    row->addWidget(keys, 0, Qt::AlignTop);
    row->addWidget(what, 1);
    col->addLayout(row);
  }
  return body;
}

void showShortcuts(QWidget* context, bool sheet) {
  showDialog(context, [sheet](DsDialogRoute& route) -> QWidget* {
    auto* close = new DsButton("Close", [&route] { route.dismiss(); });
    return new DialogFrame("Keyboard shortcuts", shortcutList(sheet), {close}, true, 400);
  });
}

}  // namespace plumwick
