/*
 * Builds the editor's top bar and the bottom strip of context actions, and keeps both in step with
 * the shared page state. The constructor creates the widgets once; refresh then copies tool, page
 * count, undo state and layout flags into them. Many tap handlers change that state and emit
 * rebuild instead of touching the buttons, so a state change shows only after refresh has run. The
 * context actions come from replaceable provider functions: contextItems picks what applies, and
 * fillContext turns it into widgets in the tool row or, on a compact window or with the keyboard
 * up, in the strip.
 */
#include "app/editor/editor_bars.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/base/app_module.h"
#include "app/design/dock_button.h"
#include "app/design/ds.h"
#include "app/design/note_title.h"
#include "app/editor/colour_dots.h"
#include "app/editor/editor_popups.h"
#include "app/editor/editor_screen.h"
#include "app/editor/filing_chip.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_count.h"
#include "app/editor/pdf_attachments.h"
#include "app/editor/saved_mark.h"
#include "app/editor/undo_journal.h"
#include "app/model/text_box_geometry.h"
#include "app/pages/pdf_text.h"
#include "app/pages/text_box_tool.h"
#include "app/tools/highlighter.h"
#include "app/tools/lasso_tool.h"
#include "app/tools/pictures.h"

namespace plumwick {

namespace {

DsGlyph icon(char32_t code, IconStyle style = IconStyle::Regular) {
  return {code, style};
}
DsGlyph filled(char32_t code) {
  return {code, IconStyle::Fill};
}

// Options for a button that swaps to another glyph while it is on; refresh does the switching
// through setOn.
DockButtonOptions toggle(DsGlyph on, double size = 44) {
  DockButtonOptions o;
  o.filled = on;
  o.size = size;
  return o;
}

// A white bar with the accent line along its top and a thin rule below.
class BarFrame : public QWidget {
 public:
  // With topLine the frame paints 3 px of accent above and a 1 px rule below; without it, only a 1
  // px rule along the top. Layouts placed on a frame need margins that keep children off those
  // pixels.
  BarFrame(QColor accent, bool topLine, QWidget* parent = nullptr) : QWidget(parent), accent(accent), line(topLine) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (line) {
      p.fillRect(QRect(0, 0, width(), 3), accent);
      p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(0xFFE3E7EC));
    } else {
      p.fillRect(QRect(0, 0, width(), 1), QColor::fromRgba(0xFFE3E7EC));
    }
  }

 private:
  QColor accent;
  bool line;
};

QWidget* rule() {
  auto* r = new QWidget;
  r->setFixedHeight(1);
  r->setAutoFillBackground(true);
  QPalette pal = r->palette();
  pal.setColor(QPalette::Window, QColor::fromRgba(0xFFE3E7EC));
  r->setPalette(pal);
  return r;
}

QWidget* separator() {
  auto* s = new QWidget;
  s->setFixedSize(1, 24);
  s->setAutoFillBackground(true);
  QPalette pal = s->palette();
  pal.setColor(QPalette::Window, QColor::fromRgba(0xFFD5DBE3));
  s->setPalette(pal);
  return s;
}

}  // namespace

// Height of the bar's rows without its margins. The figures follow the fixed heights set in
// makeTop: 50 for the note row, 1 for the rule and 50 for the tool row give 101, and a raised
// keyboard leaves just the 50. The filing row adds 51 on a compact window, so compact with filing
// is 152, or 101 with the keyboard up. Change these together with the widgets' heights.
double barRowsFor(bool designC, bool keyboardUp, bool compact, bool filing) {
  if (designC) return 113;
  double rows = keyboardUp ? 50 : 101;
  if (compact && filing) rows += 51;
  return rows;
}

// The order matters: refresh at the end uses the top bar, the strip and the provider functions, so
// all of them must exist by then. The frame is the parent of this object as well as of both bars.
EditorBars::EditorBars(InkPageState& s, EditorPopups& p, QWidget* f) : QObject(f), state(s), popups(p), frame(f) {
  topBar = makeTop();
  bottomStrip = new BarFrame(QColor::fromRgba(state.accent()), false, frame);
  bottomStrip->setObjectName("styling-strip");
  auto* lay = new QHBoxLayout(bottomStrip);
  lay->setContentsMargins(8, 1, 8, 0);
  bottomStrip->setFixedHeight(51);
  bottomStrip->hide();
  // Each provider returns nothing when its action does not apply. The action it hands out refers
  // to the tool object itself, so that object must outlive the button made from it.
  lassoDelete = [this]() -> std::optional<ContextItem> {
    LassoTool& lasso = *state.lassoTool;
    if (!lasso.selection()) return std::nullopt;
    return ContextItem{"Delete selection", icon(0xE4A6), [&lasso] { lasso.lassoDelete(); }, true};
  };
  pdfCopy = [this]() -> std::optional<ContextItem> {
    PdfText& text = *state.pdfText;
    const Pg* page = text.selectedPage();
    // While the highlighter previews a colour on the selection, copying is not on offer.
    if (!page || !page->selection || page->selectionHl) return std::nullopt;
    return ContextItem{"Copy", icon(0xE1CA), [&text] { text.copyPdfSelection(); }};
  };
  pictureDelete = [this]() -> std::optional<ContextItem> {
    Pictures& pictures = *state.pictures;
    if (!pictures.selPic()) return std::nullopt;
    return ContextItem{"Delete picture", icon(0xE4A6), [&pictures] { pictures.deletePic(); }, true};
  };
  boxActions = [this]() -> std::vector<ContextItem> {
    if (!state.editing) return {};
    InkPageState& s = state;
    // The text box is checked again on the tap, because editing may have ended between building
    // the button and pressing it.
    auto step = [&s](int direction) {
      return [&s, direction] {
        if (s.editing) s.resized(textBox::stepSize(*s.editing, direction));
      };
    };
    return {{"Smaller text", icon(0xE32A, IconStyle::Bold), step(-1)},
            {"Bigger text", icon(0xE3D4, IconStyle::Bold), step(1)},
            {"Delete this text box", icon(0xE4A6), [&s] { s.boxTool->deleteEditing(); }, true}};
  };
  refresh();
}

// Passes false for the design bar, so this is the height of this bar's own rows whatever layout is
// on.
double EditorBars::rows() const {
  return barRowsFor(false, state.keyboardUp, state.compact, state.filing);
}

// A visible button wins over a hidden one with the same label. The second pass still finds hidden
// ones, which refresh needs in order to show a button such as "Rub out" again. Returns null when
// no button has the label.
DockButton* EditorBars::button(const QString& label) const {
  for (DockButton* b : buttons)
    if (b && b->label() == label && b->isVisible()) return b;
  for (DockButton* b : buttons)
    if (b && b->label() == label) return b;
  return nullptr;
}

QWidget* EditorBars::makeTop() {
  auto* bar = new BarFrame(QColor::fromRgba(state.accent()), true, frame);
  bar->setObjectName("top-bar");
  auto* col = new QVBoxLayout(bar);
  // The margins leave room for the 3 px accent line and the 1 px rule that the frame paints;
  // refresh adds the same 4 px to the bar's height.
  col->setContentsMargins(0, 3, 0, 1);
  col->setSpacing(0);
  // Registers the button so that button() can find it. The label is the lookup key, so renaming
  // one here means renaming it in refresh and in the popup calls too.
  auto add = [this](QLayout* row, DockButton* b) {
    buttons.push_back(b);
    row->addWidget(b);
    return b;
  };

  noteRow = new QWidget;
  noteRow->setObjectName("note-row");
  noteRow->setFixedHeight(50);
  auto* r1 = new QHBoxLayout(noteRow);
  r1->setContentsMargins(6, 0, 6, 0);
  r1->setSpacing(2);
  if (state.page.nested)
    add(r1, dockButton("Back to note", icon(0xE058), state.page.onClose));
  else
    add(r1, dockButton("Notes", icon(0xE2C2), state.page.onClose));
  auto togglePages = [this] {
    state.pagesOpen = !state.pagesOpen;
    emit state.rebuild();
  };
  add(r1, dockButton("Pages", icon(0xEC24), togglePages, toggle(filled(0xEC24))));
  auto* count = new PageCount(togglePages);
  count->setObjectName("page-count");
  count->setFont([] {
    QFont f = Ds::bodyStrong().font();
    f.setPixelSize(13);
    return f;
  }());
  r1->addWidget(count);
  pageCount = count;
  const QColor deep = Ds::deep(QColor::fromRgba(state.accent()));
  title = new NoteTitle(
      state.title(),
      [this](const QString& t) {
        // The state gets the new title before onRename and rebuild run, so both see it.
        state.title() = t;
        if (onRename) onRename();
        emit state.rebuild();
      },
      std::nullopt, deep);
  title->setObjectName("note-title");
  r1->addWidget(title);
  savedMark = new SavedMark(state);
  r1->addWidget(savedMark);
  r1->addStretch(1);
  if (state.page.filing) {
    filingAction = new FilingAction(state);
    r1->addWidget(filingAction);
  }
  attached = new PdfAttachments(state, frame);
  connect(attached, &PdfAttachments::changed, this, &EditorBars::refresh);
  // Starts hidden; refresh shows it once the attachment list has entries.
  add(r1, dockButton("PDF attachments", icon(0xE702), [this] { attached->show(); }))->hide();
  // Undo and Redo start without an action; refresh gives them one whenever the journal has a step
  // to take.
  add(r1, dockButton("Undo", icon(0xE08A), nullptr));
  add(r1, dockButton("Redo", icon(0xE08C), nullptr));
  r1->addWidget(separator());
  add(r1, dockButton(
              "More", icon(0xE208), [this] { popups.openPopup("more", button("More")); }, toggle(filled(0xE208))));
  col->addWidget(noteRow);
  // The extra row exists only when there is a filing control to put in it. Its layout holds the
  // rule at index 0 and the inner row at index 1, and refresh relies on that order.
  if (filingAction) {
    filingRow = new QWidget;
    filingRow->setObjectName("filing-row");
    filingRow->setFixedHeight(51);
    auto* fr = new QVBoxLayout(filingRow);
    fr->setContentsMargins(0, 0, 0, 0);
    fr->setSpacing(0);
    fr->addWidget(rule());
    auto* inner = new QHBoxLayout;
    inner->setContentsMargins(12, 3, 12, 3);
    fr->addLayout(inner);
    inner->addStretch(1);
    filingRow->hide();
    col->addWidget(filingRow);
  }

  auto* toolRule = rule();
  toolRule->setObjectName("tool-rule");
  col->addWidget(toolRule);
  toolRow = new QWidget;
  toolRow->setObjectName("tool-row");
  toolRow->setFixedHeight(50);
  auto* r2 = new QHBoxLayout(toolRow);
  r2->setContentsMargins(6, 0, 6, 0);
  r2->setSpacing(2);
  auto choose = [this](Tool t) { return [this, t] { state.choose(t); }; };
  add(r2, dockButton(
              "Pen", icon(0xE3B4),
              [this] {
                // The first tap picks the pen; a tap while the pen is already chosen opens its
                // popup, anchored to the button.
                if (state.tool == Tool::pen)
                  popups.openPopup("pen", button("Pen"));
                else
                  state.choose(Tool::pen);
              },
              toggle(filled(0xE3B4))));
  add(r2, dockButton("Eraser", icon(0xE21E), choose(Tool::eraser), toggle(filled(0xE21E))));
  add(r2,
      dockButton(
          "Text highlighter", icon(0xEC76), [this] { state.highlighter->pressHighlighter(); }, toggle(filled(0xEC76))));
  add(r2, dockButton(
              "Lasso", icon(0xEDC6), [this] { state.lassoTool->pressLasso(); }, toggle(filled(0xEDC6))));
  add(r2, dockButton(
              "Hand and mouse draw too", icon(0xE298),
              [this] {
                state.handDraws = !state.handDraws;
                emit state.rebuild();
              },
              toggle(filled(0xE298))));
  add(r2, dockButton(
              "Text box", icon(0xEB0A),
              [this] {
                state.textMode = !state.textMode;
                emit state.rebuild();
              },
              toggle(filled(0xEB0A))));
  add(r2, dockButton("Picture", icon(0xE2CA), [this] { state.pictures->insertPicture(); }));
  add(r2, dockButton("Screenshot", icon(0xE10E), nullptr, toggle(filled(0xE10E))));
  // This button and "Rub out" are two faces of one flag, so exactly one of them is on. Refresh
  // shows the pair only while the eraser is the tool.
  add(r2, dockButton(
              "Erase whole line", icon(0xE662),
              [this] {
                state.rubOutMode = false;
                emit state.rebuild();
              },
              toggle(filled(0xE662), 36)));
  add(r2, dockButton(
              "Rub out", icon(0xE602),
              [this] {
                state.rubOutMode = true;
                emit state.rebuild();
              },
              toggle(icon(0xE602, IconStyle::Bold), 36)));
  dots = new DotsRow(state, popups, 34);
  r2->addWidget(dots);
  moreColours = new DotsRow(state, popups, 44, true);
  r2->addWidget(moreColours);
  contextRow = new QWidget;
  contextRow->setObjectName("context-actions");
  auto* cr = new QHBoxLayout(contextRow);
  cr->setContentsMargins(0, 0, 0, 0);
  r2->addWidget(contextRow, 1);
  col->addWidget(toolRow);
  return bar;
}

// The first match wins: copying a PDF selection, then deleting a lasso selection, then deleting a
// picture, each offered alone. Text actions come last and need a page with files plus either an
// open text box or text focus. With focus but no open box, the default boxActions adds nothing and
// only the formatting actions remain.
std::vector<ContextItem> EditorBars::contextItems() const {
  if (pdfCopy)
    if (auto i = pdfCopy()) return {*i};
  if (state.tool == Tool::lasso && lassoDelete)
    if (auto i = lassoDelete()) return {*i};
  if (pictureDelete)
    if (auto i = pictureDelete()) return {*i};
  Pg& cur = state.current();
  if (!cur.files) return {};
  const bool textFocused = state.hooks.textFocused && state.hooks.textFocused(cur);
  if (!state.editing && !textFocused) return {};
  std::vector<ContextItem> items = formatActions ? formatActions() : std::vector<ContextItem>{};
  if (boxActions)
    for (ContextItem& i : boxActions()) items.push_back(std::move(i));
  return items;
}

// A signature of what the items look like, used to decide whether widgets must be rebuilt. An item
// "Bold" that is on with an empty look gives "Bold*" and a line break. Actions are not part of it,
// so a change that should force new widgets has to show in the label, the on flag or the look.
QString contextLook(const std::vector<ContextItem>& items) {
  QString sig;
  for (const ContextItem& c : items) sig += c.label + (c.options.on ? "*" : "") + c.look + '\n';
  return sig;
}

// An item with its own widget factory bypasses the rest; otherwise danger replaces any tint set in
// the options with red.
QWidget* contextWidget(const ContextItem& c) {
  if (c.widget) return c.widget();
  DockButtonOptions o = c.options;
  if (c.danger) o.tint = QColor::fromRgba(0xFFD92D20);
  return dockButton(c.label, c.icon, c.action, o);
}

// Both rows share one stored signature, and the prefix makes a move from one row to the other
// count as a change. On a match the existing widgets stay, together with the actions they were
// built with, so those actions must read the state when tapped.
void EditorBars::fillContext(QWidget* row, QWidget* holder) {
  auto* lay = row->layout();
  const auto items = contextItems();
  const QString sig = (row == contextRow ? "row:" : "strip:") + contextLook(items);
  if (sig == contextSig) {
    if (holder) holder->setVisible(!items.empty());
    return;
  }
  contextSig = sig;
  while (QLayoutItem* it = lay->takeAt(0)) {
    // Deletion is deferred because a refresh may be running from the click of one of these very
    // buttons. The layout item itself belongs to the caller after takeAt and is deleted at once.
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  if (items.empty()) {
    if (holder) holder->hide();
    return;
  }
  if (row == contextRow) lay->addWidget(separator());
  for (const ContextItem& c : items) lay->addWidget(contextWidget(c));
  static_cast<QHBoxLayout*>(lay)->addStretch(1);
  if (holder) holder->show();
}

void EditorBars::refresh() {
  const int m = int(state.pages.size());
  const bool compact = state.compact;
  auto* count = static_cast<QLabel*>(pageCount);
  count->setVisible(m > 1 && !compact);
  // shownPage counts from 0, and the minimum keeps the number within the page count: index 3 of 4
  // pages reads "4 / 4", and so would a stale index 4.
  count->setText(QString("%1 / %2").arg(std::min(state.shownPage.value() + 1, m)).arg(m));
  // A title being edited is left alone so that a refresh does not overwrite the typing.
  if (title->title() != state.title() && !title->editing()) title->setTitle(state.title());
  savedMark->setCompact(compact);
  auto on = [this](const QString& label, bool v) {
    if (DockButton* b = button(label)) b->setOn(v);
  };
  auto enable = [this](const QString& label, bool can, void (*step)(InkPageState&)) {
    DockButton* b = button(label);
    // The tap handler is replaced only when availability changes; a null handler stands for
    // nothing to undo or redo.
    if (!b || b->enabled() == can) return;
    b->setOnTap(can ? std::function<void()>([this, step] { step(state); }) : nullptr);
  };
  enable("Undo", journal::canUndo(state), journal::undoAny);
  enable("Redo", journal::canRedo(state), journal::redoAny);
  on("Pages", state.pagesOpen);
  on("More", state.popup == QString("more"));
  on("Pen", state.tool == Tool::pen);
  on("Eraser", state.tool == Tool::eraser);
  on("Text highlighter", state.tool == Tool::highlighter);
  on("Lasso", state.tool == Tool::lasso);
  on("Hand and mouse draw too", state.handDraws);
  on("Text box", state.textMode);
  on("Erase whole line", !state.rubOutMode);
  on("Rub out", state.rubOutMode);
  const bool erasing = state.tool == Tool::eraser;
  if (DockButton* b = button("Erase whole line")) b->setVisible(erasing);
  if (DockButton* b = button("Rub out")) b->setVisible(erasing);
  // The dots' slot follows the bar's width; a compact row has room for the
  // More colours button only.
  dots->setVisible(!compact);
  // The slot grows with the bar between fixed limits: 24 up to a width of 728, about 29.7 at 768,
  // and 34 from 798 on.
  if (!compact) dots->setSlot(std::clamp((topBar->width() - 560) / 7.0, 24.0, 34.0));
  dots->refresh();
  moreColours->refresh();
  if (DockButton* b = button("PDF attachments")) b->setVisible(!attached->list().empty());
  // On a wide window with the design bar, the filing control is the design bar's.
  if (filingAction && !(state.designC())) {
    // A compact window gives the filing control a row of its own.
    auto* own = static_cast<QBoxLayout*>(filingRow->layout()->itemAt(1)->layout());
    auto* row = static_cast<QBoxLayout*>(noteRow->layout());
    QBoxLayout* into = compact ? own : row;
    // The control is moved only if it is not already in the wanted layout, so repeated refreshes
    // leave it in place. In the note row, the saved mark's index plus 2 skips the mark and the
    // stretch after it.
    if (into->indexOf(filingAction) < 0) {
      if (QWidget* holder = filingAction->parentWidget(); holder && holder->layout())
        holder->layout()->removeWidget(filingAction);
      // In the note row it follows the title, its save status and the free room.
      into->insertWidget(compact ? 0 : into->indexOf(savedMark) + 2, filingAction);
      filingAction->show();
    }
    filingRow->setVisible(compact);
  }
  const bool tools = !state.keyboardUp;
  toolRow->setVisible(tools);
  topBar->findChild<QWidget*>("tool-rule")->setVisible(tools);
  // A raised keyboard hides the tool row and the context row inside it, so the actions move to the
  // bottom strip, which fillContext hides when there are none.
  const bool strip = compact || state.keyboardUp;
  if (strip) {
    fillContext(contextRow, nullptr);
    contextRow->hide();
    fillContext(bottomStrip, bottomStrip);
  } else {
    bottomStrip->hide();
    contextRow->show();
    fillContext(contextRow, nullptr);
  }
  // Runs last, matching the rows shown above: 101 + 4 = 105 on a wide window with the keyboard
  // down.
  topBar->setFixedHeight(int(rows()) + 4);
}

}  // namespace plumwick
