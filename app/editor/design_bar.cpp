/*
 * Draws and runs one layout of the editor's top bar, with note tabs, a tool row, a shelf of
 * settings and a page pill. buildBar makes the fixed buttons once; refresh then copies the state
 * onto them, and tabs and shelf are rebuilt when a string describing their look has changed. Many
 * taps change the shared page state and emit rebuild rather than touch the widgets. refresh
 * decides what shows and how large it is, while place puts the bar, shelf and pill in position, so
 * refresh must have run before place.
 */
#include "app/editor/design_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/base/app_module.h"
#include "app/design/brand_marks.h"
#include "app/design/design_c.h"
#include "app/design/dock_button.h"
#include "app/design/ds.h"
#include "app/design/ds_text.h"
#include "app/design/note_title.h"
#include "app/design/tab_shape.h"
#include "app/editor/colour_dots.h"
#include "app/editor/editor_bars.h"
#include "app/editor/editor_popups.h"
#include "app/editor/editor_screen.h"
#include "app/editor/filing_chip.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/pdf_attachments.h"
#include "app/editor/pen_panel.h"
#include "app/editor/saved_mark.h"
#include "app/editor/tool_case.h"
#include "app/editor/undo_journal.h"
#include "app/tools/highlighter.h"
#include "app/tools/lasso_tool.h"
#include "app/tools/pen_style_x.h"
#include "app/tools/pictures.h"

namespace plumwick {

namespace {

constexpr std::uint32_t barColour = 0xFFFAFBFC;
constexpr std::uint32_t stripColour = 0xFFE6EBF2;
constexpr std::uint32_t lineColour = 0xFFE3E7EC;
constexpr int sidePad = 8;
constexpr int shadowPad = 8;

DsGlyph glyph(char32_t code, IconStyle style = IconStyle::Regular) {
  return {code, style};
}

// The bar's own background: the tab strip on top, the tool row, the line under it.
class BarFace : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Later fills cover earlier ones. The line lies just below the two rows, so the bar must be at
    // least one taller than their sum to show it.
    p.fillRect(rect(), argbColor(barColour));
    p.fillRect(QRect(0, 0, width(), DesignC::tabStripH), argbColor(stripColour));
    p.fillRect(QRect(0, DesignC::tabStripH + DesignC::toolRowH, width(), 1), argbColor(lineColour));
  }
};

// A thin vertical rule between groups of buttons.
class CRule : public QWidget {
 public:
  CRule() { setFixedSize(17, 28); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor c = argbColor(0xFF111111);
    c.setAlphaF(0.12);
    p.fillRect(QRect(8, 0, 1, height()), c);
  }
};

// The tray strip across the bottom of the case: covers the tools' lower ends.
class Tray : public QWidget {
 public:
  // Transparent to the mouse, so a press on the strip reaches the tool beneath it.
  explicit Tray(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const double round = 9;
    const QPainterPath shape = tabShape(r, round);
    p.fillPath(shape, argbColor(stripColour));
    QColor edge(Qt::white);
    edge.setAlphaF(0.7);
    p.setPen(QPen(edge, 1));
    p.drawLine(QPointF(r.left() + round, r.top() + 0.5), QPointF(r.right() - round, r.top() + 0.5));
  }
};

// The current note's tab: joins the tool row in the bar's own colour. The
// save status follows the title, as its icon: the bar is the editor's top
// bar, where a pupil looks for it.
class CurrentTab : public QWidget {
 public:
  static constexpr int maxW = 260;
  static constexpr int markW = 4 + int(SavedMark::iconSize);
  // Takes the three widgets as children, so they are deleted along with the tab.
  CurrentTab(QColor accent, NoteTitle* title, SavedMark* mark, CButton* close)
      : accent(accent), title(title), mark(mark), close(close) {
    setObjectName("current-tab");
    title->setParent(this);
    mark->setParent(this);
    mark->setCompact(true);
    close->setParent(this);
    setFixedHeight(34);
  }
  QSize sizeHint() const override {
    // Icon part 40, title, save mark, then 32 for the close button with its gaps. resizeEvent uses
    // the same sums; change them together.
    const int w = 12 + 20 + 8 + title->sizeHint().width() + markW + 4 + 20 + 8;
    return QSize(std::min(maxW, w), 34);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The title takes what the fixed parts leave, never below 0: at 260 wide it gets 188 less
    // markW. A tab squeezed by placeTabs therefore loses title first.
    const int titleW = std::max(0, width() - (12 + 20 + 8) - markW - (4 + 20 + 8));
    title->setGeometry(40, 0, titleW, height());
    const QSize m = mark->sizeHint();
    mark->setGeometry(40 + titleW + 4, (height() - m.height()) / 2, std::max(m.width(), markW - 4), m.height());
    close->setGeometry(width() - 8 - 20, (height() - 20) / 2, 20, 20);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(tabShape(rect(), 10), argbColor(barColour));
    const QRectF icon(12, (height() - 20) / 2.0, 20, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(icon, 5, 5);
    paintGlyph(p, glyph(0xE34E), icon, 15, Ds::deep(accent));
  }

 private:
  QColor accent;
  NoteTitle* title;
  SavedMark* mark;
  CButton* close;
};

// The shelf's white card with its soft shadow; the content sits inside.
class ShelfCard : public QWidget {
 public:
  explicit ShelfCard(QWidget* parent) : QWidget(parent) { setObjectName("shelf"); }
  QRectF card() const { return QRectF(rect()).adjusted(shadowPad, shadowPad, -shadowPad, -shadowPad); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A soft shadow that fades out inside the widget's margin, so no edge of it shows.
    p.setPen(Qt::NoPen);
    // Eight rounded rectangles from the widest in, with alpha 1 at i = 8 up to 8 at i = 1. They
    // overlap, so the shade adds up towards the card, and the + 2 at the top pushes it downwards.
    for (int i = shadowPad; i >= 1; --i) {
      p.setBrush(QColor(17, 24, 39, 1 + (shadowPad - i)));
      const QRectF r = card().adjusted(-i, -i + 2, i, i + 1);
      p.drawRoundedRect(r, 16 + i, 16 + i);
    }
    p.setBrush(Qt::white);
    p.drawRoundedRect(card(), 16, 16);
  }
};

// The page pill: "3 of 12" on a white pill.
class PillFace : public DsTapArea {
 public:
  explicit PillFace(std::function<void()> onTap) : onTapFn(std::move(onTap)) {
    setObjectName("page-pill");
    setCursor(Qt::PointingHandCursor);
  }
  // Sets the size along with the text, 16 spare on both sides, measured in the style that
  // paintEvent draws with. DesignC::refresh reads that size straight after.
  void setText(const QString& t) {
    if (t == text) return;
    text = t;
    setAccessibleName(t);
    setFixedSize(int(std::ceil(textWidth(text, style()))) + 32, 38);
    update();
  }
  QString shown() const { return text; }

 protected:
  bool tapEnabled() const override { return true; }
  void tapped() override {
    if (onTapFn) onTapFn();
  }
  void stateChanged() override { update(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(argbColor(lineColour), 1));
    p.setBrush(isHovered ? argbColor(DsColors::quiet) : QColor(Qt::white));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 19, 19);
    p.setPen(style().color);
    p.setFont(style().font());
    p.drawText(rect(), Qt::AlignCenter, text);
  }

 private:
  static DsTextStyle style() { return Ds::bodyStrong(argbColor(DsColors::ink)).withSize(14); }
  std::function<void()> onTapFn;
  QString text;
};

// The label is also the key by which DesignC::button finds it, so it has to be unique in the bar.
// A null onTap counts as disabled in refresh.
CButton* cbutton(const QString& label, DsGlyph icon, std::function<void()> onTap, double size, double iconSize,
                 std::optional<double> width = std::nullopt) {
  CButtonConfig c;
  c.label = label;
  c.icon = icon;
  c.onTap = std::move(onTap);
  c.size = size;
  c.iconSize = iconSize;
  c.width = width;
  auto* b = new CButton(c);
  b->setObjectName(label);
  return b;
}

// A button showing its icon and a word.
void iconAndWord(CButtonConfig& c, DsGlyph icon, const QString& word) {
  // Icon 22, gap 6 and word are centred as one block, so the word starts 28 from its left. The
  // lambda holds copies and may outlive the arguments.
  c.customIcon = [icon, word](QPainter& p, const QRectF& r) {
    const DsTextStyle style = Ds::bodyStrong(argbColor(0xFF2B313B)).withSize(14);
    const double textW = textWidth(word, style);
    const double w = 22 + 6 + textW;
    const double x = r.center().x() - w / 2;
    paintGlyph(p, icon, QRectF(x, r.center().y() - 11, 22, 22), 22, argbColor(0xFF2B313B));
    p.setPen(style.color);
    p.setFont(style.font());
    p.drawText(QRectF(x + 28, r.top(), textW + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft, word);
  };
}

}  // namespace

// Index 0 is left out because the shelf has no line button for it. A size between two widths goes
// to the nearer one, and a tie stays with the lower index.
int shelfLineIndex(double size) {
  int best = 1;
  for (int i = 2; i <= 3; ++i)
    if (std::abs(lineSizes[i].width - size) < std::abs(lineSizes[best].width - size)) best = i;
  return best;
}

// Snaps to one of the two widths the shelf offers: 11 goes to 8, and 12, halfway, goes to 16.
double shelfMarker(double marker) {
  return std::abs(marker - 16) <= std::abs(marker - 8) ? 16 : 8;
}

// Tabs in list order with an empty entry where the current note stands: A, B, C with B open gives
// A, empty, C. A note missing from the list gets its own tab alone.
std::vector<std::optional<OpenTab>> tabsAround(const std::vector<OpenTab>& tabs, const QString& note) {
  const bool ours = std::any_of(tabs.begin(), tabs.end(), [&](const OpenTab& t) { return t.note == note; });
  if (!ours) return {std::nullopt};
  std::vector<std::optional<OpenTab>> out;
  for (const OpenTab& t : tabs) {
    if (t.note == note)
      out.push_back(std::nullopt);
    else
      out.push_back(t);
  }
  return out;
}

// Both sides get the same width, so the centre stays in the middle. With 532 beyond centreWidth a
// side is 250 and the centre starts at 266; in a bar too narrow the sides are 0 and the centre
// starts at 16.
RowGroups rowGroups(double width) {
  const double side = std::max(0.0, (width - centreWidth - 32) / 2);
  return {side, side + 16, centreWidth, side + 16 + centreWidth + 16, side};
}

DesignC::DesignC(InkPageState& s, EditorPopups& p, EditorBars& b, QWidget* f)
    : QObject(f), state(s), popups(p), bars(b), frame(f) {
  buildBar();
  designShelf = new ShelfCard(frame);
  auto* row = new QWidget;
  auto* lay = new QHBoxLayout(row);
  lay->setContentsMargins(10, 0, 10, 0);
  lay->setSpacing(0);
  auto* glide = new HoverGlide(row, designShelf);
  // refreshShelf finds the glide by this name, so the two strings have to match.
  glide->setObjectName("shelf-glide");
  designShelf->hide();
  // Skips the full refresh: a selection change redoes the shelf alone.
  connect(state.dots.get(), &Dots::selectionChanged, this, [this] { refreshShelf(); });

  auto* face = new PillFace([this] {
    state.pagesOpen = !state.pagesOpen;
    emit state.rebuild();
  });
  const FrameClock* clock = &state.clock;
  // refresh casts child() back to PillFace, so the wrapped widget has to stay of that type. The
  // clock is held by pointer, so the state must outlive the pill.
  pagePill = new FadeAfter(face, frame, [clock] { return clock->nowUs() / 1000; });
  pagePill->setObjectName("page-pill-fade");
  pagePill->hide();
  connect(&state.viewTick, &Notifier::changed, pagePill, &FadeAfter::notify);
  connect(&state.shownPage, &Notifier::changed, this, [this] { refresh(); });
  // The launcher's list lies above this layer: it is watched by its signal's name.
  if (state.page.tabs) connect(state.page.tabs.data(), SIGNAL(changed()), this, SLOT(tabsChanged()));
}

bool DesignC::on() const {
  return state.designC();
}

CaseTool* DesignC::caseTool(const QString& label) const {
  for (CaseTool* t : tools)
    if (t->label() == label) return t;
  return nullptr;
}

// Returns null for an unknown label. Callers here that dereference it at once rely on buildBar
// having made that button.
CButton* DesignC::button(const QString& label) const {
  for (CButton* b : buttons)
    if (b && b->config().label == label) return b;
  return nullptr;
}

void DesignC::buildBar() {
  designBar = new BarFace(frame);
  designBar->setObjectName("design-bar");
  designBar->hide();
  tabStrip = new QWidget(designBar);
  tabStrip->setObjectName("tab-strip");
  toolRow = new QWidget(designBar);
  toolRow->setObjectName("design-tool-row");

  // Left group: the history.
  leftGroup = new QWidget(toolRow);
  auto* left = new QHBoxLayout(leftGroup);
  left->setContentsMargins(sidePad, 0, 0, 0);
  left->setSpacing(0);
  CButton* pages = cbutton(
      "Pages", glyph(0xEC24),
      [this] {
        state.pagesOpen = !state.pagesOpen;
        emit state.rebuild();
      },
      44, 22);
  buttons.push_back(pages);
  left->addWidget(pages);
  // The button exists when the bars have attachments, and stays hidden until refresh finds the
  // list not empty.
  if (PdfAttachments* attached = bars.attachments()) {
    CButton* b = cbutton(
        "PDF attachments", glyph(0xE702), [attached] { attached->show(); }, 44, 22);
    b->hide();
    buttons.push_back(b);
    left->addWidget(b);
    connect(attached, &PdfAttachments::changed, this, &DesignC::refresh);
  }
  auto* historyRule = new QWidget;
  historyRule->setObjectName("history-rule");
  historyRule->setFixedSize(1, 22);
  historyRule->setStyleSheet("background: #E3E6EA;");
  left->addSpacing(6);
  left->addWidget(historyRule, 0, Qt::AlignVCenter);
  left->addSpacing(6);
  // Made without a tap; refresh gives them one when there is something to undo or redo.
  for (auto [label, code] : {std::pair{"Undo", char32_t(0xE08A)}, std::pair{"Redo", char32_t(0xE08C)}}) {
    CButton* b = cbutton(label, glyph(code), nullptr, 44, 22);
    buttons.push_back(b);
    left->addWidget(b);
  }
  left->addStretch(1);

  // Centre group: the tool case, Picture and the hand toggle.
  centreGroup = new QWidget(toolRow);
  caseBox = new QWidget(centreGroup);
  caseBox->setObjectName("tool-case");
  caseBox->setGeometry(0, 0, 172, toolRowH);
  // Wraps a tool's own tap so that a tap in text mode just leaves that mode; own runs in the other
  // cases, such as opening the pen popup when the pen is already chosen.
  auto drawing = [this](Tool t, std::function<void()> own) {
    return [this, t, own] {
      if (state.textMode) {
        // Leaving the text-box tool only picks the tool: no toggling, no popup.
        state.textMode = false;
        state.tool = t;
        emit state.rebuild();
        return;
      }
      own();
    };
  };
  struct Made {
    const char* label;
    CaseKind kind;
    Tool tool;
    std::function<void()> own;
  };
  // refresh matches tools to buttons by position, so this order must stay the same as tools4
  // there.
  const Made made[] = {
      {"Pen", CaseKind::pen, Tool::pen,
       [this] {
         // caseTool is asked at the tap, as the pen's button does not exist yet when this is made.
         if (state.tool == Tool::pen)
           popups.openPopup("pen", caseTool("Pen"));
         else
           state.choose(Tool::pen);
       }},
      {"Text highlighter", CaseKind::hl, Tool::highlighter, [this] { state.highlighter->pressHighlighter(); }},
      {"Eraser", CaseKind::eraser, Tool::eraser, [this] { state.choose(Tool::eraser); }},
      {"Lasso", CaseKind::lasso, Tool::lasso, [this] { state.lassoTool->pressLasso(); }},
  };
  int x = 6;
  for (const Made& m : made) {
    auto* t = new CaseTool(state.clock, m.label, m.kind, drawing(m.tool, m.own), caseBox);
    t->move(x, 0);
    x += CaseTool::boxW;
    tools.push_back(t);
  }
  auto* tray = new Tray(caseBox);
  tray->setGeometry(0, toolRowH - 14, 172, 14);
  // The tray hides the lowest 14 of the tools, so it has to lie above them.
  tray->raise();
  CButton* picture = cbutton(
      "Picture", glyph(0xE2CA), [this] { state.pictures->insertPicture(); }, 40, 20);
  picture->setParent(centreGroup);
  // Fixed positions: case to 172, picture 180 to 220, rule to 237, hand 237 to 277. Widening one
  // means shifting those after it.
  picture->setGeometry(172 + 8, (toolRowH - 40) / 2, 40, 40);
  buttons.push_back(picture);
  auto* rule = new CRule;
  rule->setParent(centreGroup);
  rule->move(172 + 8 + 40, (toolRowH - 28) / 2);
  CButton* hand = cbutton(
      "Hand and mouse draw too", glyph(0xE298),
      [this] {
        state.handDraws = !state.handDraws;
        emit state.rebuild();
      },
      40, 20);
  hand->setParent(centreGroup);
  hand->setGeometry(172 + 8 + 40 + 17, (toolRowH - 40) / 2, 40, 40);
  buttons.push_back(hand);

  // Right group: the note actions.
  rightGroup = new QWidget(toolRow);
  auto* right = new QHBoxLayout(rightGroup);
  right->setContentsMargins(0, 0, sidePad, 0);
  right->setSpacing(0);
  right->addStretch(1);
  auto popupButton = [this](const QString& label, char32_t code, const QString& name) {
    CButton* b = cbutton(label, glyph(code), nullptr, 44, 22);
    QPointer<CButton> anchor = b;
    CButtonConfig c = b->config();
    // The button has to exist before its tap can name it as the anchor, so the tap is set
    // afterwards. The guarded pointer turns null if the button is destroyed.
    c.onTap = [this, anchor, name] { popups.openPopup(name, anchor); };
    b->setConfig(c);
    buttons.push_back(b);
    return b;
  };
  right->addWidget(popupButton("Add a page", 0xE236, "add"));
  right->addSpacing(4);
  right->addWidget(popupButton("Share", 0xEAF0, "handin"));
  right->addWidget(popupButton("More", 0xE208, "more"));
}

// Makes a fresh tab and points title at its field, which refresh and buildTabs consult. The accent
// is read here, so the tab keeps the one of that moment.
QWidget* DesignC::currentTab() {
  title = new NoteTitle(
      state.title(),
      [this](const QString& t) {
        state.title() = t;
        if (bars.onRename) bars.onRename();
        emit state.rebuild();
      },
      std::nullopt, Ds::deep(QColor::fromRgba(state.accent())));
  title->setObjectName("note-title");
  CButtonConfig close;
  close.label = "Close note";
  close.icon = DsGlyph{0xE4F6, IconStyle::Regular};
  close.size = 20;
  close.iconSize = 12;
  close.iconColour = argbColor(0xFF8E96A3);
  close.onTap = [this] {
    const QString note = state.page.path.value_or(QString());
    // Looks the note up at the tap, so the list is the one valid then. Without a list, a match or
    // an onClose there, the page's own onClose runs.
    if (state.page.tabList)
      for (const OpenTab& t : state.page.tabList())
        if (t.note == note && t.onClose) return t.onClose();
    if (state.page.onClose) state.page.onClose();
  };
  auto* closeButton = new CButton(close);
  closeButton->setObjectName("Close note");
  return new CurrentTab(QColor::fromRgba(state.accent()), title, new SavedMark(state), closeButton);
}

void DesignC::buildTabs() {
  const std::vector<OpenTab> tabs = state.page.tabList ? state.page.tabList() : std::vector<OpenTab>{};
  const QString note = state.page.path.value_or(QString());
  const auto around = tabsAround(tabs, note);
  QString sig;
  // The current note is a bare star, so renaming it does not rebuild the tabs; refresh passes the
  // new title to the field instead.
  for (const auto& t : around) sig += t ? t->note + '\t' + t->title + '\t' + QString::number(t->colour) + '\n' : "*\n";
  if (sig == tabsSig && logoTab) return;
  tabsSig = sig;
  const bool hadTitle = title && title->editing();
  if (hadTitle) return;  // a title being edited keeps its field
  for (QWidget* w : tabWidgets) {
    // Hidden at once but deleted later: the call may come from a tap inside one of these widgets.
    w->hide();
    w->deleteLater();
  }
  tabWidgets.clear();
  if (!logoTab) {
    auto* logo = new CTab(
        "Plumwick, My notes", QMargins(14, 0, 14, 0), new Logo,
        [this] {
          if (state.page.onClose) state.page.onClose();
        },
        tabStrip);
    logo->setObjectName("Logo");
    logoTab = logo;
  }
  for (const auto& t : around) {
    QWidget* w;
    if (!t) {
      w = currentTab();
    } else {
      auto* tab = new CNoteTab(t->title, QColor::fromRgba(t->colour), t->onOpen, t->onClose);
      tab->setObjectName("tab:" + t->note);
      w = tab;
    }
    w->setParent(tabStrip);
    w->show();
    tabWidgets.push_back(w);
  }
  placeTabs();
}

// Uses logoTab unchecked, so buildTabs must have run first.
void DesignC::placeTabs() {
  const int top = tabStripH - 34;
  int x = sidePad;
  const QSize logo = logoTab->sizeHint();
  logoTab->setGeometry(x, top, logo.width(), 34);
  x += logo.width() + 2;
  // The entries and the free space at the right count one share each.
  const int left = std::max(0, tabStrip->width() - x - sidePad);
  // One share more than there are tabs, so the divisor is never 0 and some room stays at the
  // right. With 900 left and two tabs, each may take 300; a tab that wants less gets its own
  // width.
  const int share = left / int(tabWidgets.size() + 1);
  for (QWidget* w : tabWidgets) {
    const int tw = std::min(share, w->sizeHint().width());
    w->setGeometry(x, top, tw, 34);
    x += tw;
  }
}

void DesignC::placeRow() {
  const int w = designBar->width();
  tabStrip->setGeometry(0, 0, w, tabStripH);
  toolRow->setGeometry(0, tabStripH, w, toolRowH);
  const RowGroups g = rowGroups(w);
  leftGroup->setGeometry(0, 0, int(g.left), toolRowH);
  centreGroup->setGeometry(int(std::round(g.centreX)), 0, int(g.centre), toolRowH);
  rightGroup->setGeometry(int(std::round(g.rightX)), 0, w - int(std::round(g.rightX)), toolRowH);
  // A narrow right group shows icons only.
  const bool wide = g.right >= 240;
  // On the first pass the buttons have no width yet, and that forces the setup even if wideRight
  // already holds the right value.
  if (wide != wideRight || !button("Add a page")->config().width) {
    wideRight = wide;
    for (auto [label, word, width] : {std::tuple{"Add a page", "Add", 84}, std::tuple{"Share", "Share", 100}}) {
      CButton* b = button(label);
      CButtonConfig c = b->config();
      c.width = wide ? width : 44;
      c.customIcon = nullptr;
      if (wide) iconAndWord(c, c.icon, word);
      b->setConfig(c);
      b->setFixedSize(int(*c.width), 44);
    }
  }
  placeTabs();
}

void DesignC::refresh() {
  const bool shown = on();
  designBar->setVisible(shown);
  if (!shown) {
    designShelf->hide();
    pagePill->hide();
    return;
  }
  buildTabs();
  // A field being edited is left alone so that typing is not overwritten.
  if (title && !title->editing() && title->title() != state.title()) title->setTitle(state.title());
  if (CButton* b = button("PDF attachments")) b->setVisible(!bars.attachments()->list().empty());
  // The filing control comes over from the classic bar, first in the right group.
  if (FilingAction* filing = bars.filing()) {
    auto* right = static_cast<QBoxLayout*>(rightGroup->layout());
    // After the move indexOf finds the control, so later calls skip this. Index 0 is the stretch
    // from buildBar, which makes 1 the first place after it.
    if (right->indexOf(filing) < 0) {
      if (QWidget* holder = filing->parentWidget(); holder && holder->layout()) holder->layout()->removeWidget(filing);
      right->insertWidget(1, filing);
      right->insertSpacing(2, 8);
      filing->show();
    }
  }
  const std::uint32_t dark = darkHighlighter(state.hlColour);
  const Tool tools4[] = {Tool::pen, Tool::highlighter, Tool::eraser, Tool::lasso};
  for (std::size_t i = 0; i < tools.size(); ++i)
    tools[i]->set(!state.textMode && state.tool == tools4[i], state.inkColour, state.hlColour, dark);
  // Brings one button up to date and leaves it alone if nothing differs. Functions cannot be
  // compared, so the tap is replaced when it appears or goes away and otherwise kept; a tap must
  // therefore look at the state when it runs, not hold values from now.
  auto sync = [this](const QString& label, std::function<void()> tap, bool selected,
                     std::optional<DsGlyph> icon = std::nullopt) {
    CButton* b = button(label);
    if (!b) return;
    CButtonConfig c = b->config();
    const bool enabledNow = bool(c.onTap);
    if (enabledNow == bool(tap) && c.selected == selected && (!icon || c.icon.code == icon->code) &&
        (!icon || c.icon.style == icon->style))
      return;
    if (bool(tap) != enabledNow) c.onTap = tap;
    c.selected = selected;
    if (icon) c.icon = *icon;
    b->setConfig(c);
  };
  InkPageState& s = state;
  sync("Undo", journal::canUndo(s) ? std::function<void()>([&s] { journal::undoAny(s); }) : nullptr, false);
  sync("Redo", journal::canRedo(s) ? std::function<void()>([&s] { journal::redoAny(s); }) : nullptr, false);
  // Passes the button's own tap back in, so sync sees no change in enabled state.
  auto keep = [this](const QString& label) { return button(label)->config().onTap; };
  sync("Hand and mouse draw too", keep("Hand and mouse draw too"), state.handDraws,
       glyph(0xE298, state.handDraws ? IconStyle::Fill : IconStyle::Regular));
  sync("Pages", keep("Pages"), state.pagesOpen, glyph(0xEC24, state.pagesOpen ? IconStyle::Fill : IconStyle::Regular));
  for (auto [label, name] : {std::pair{"Add a page", "add"}, std::pair{"Share", "handin"}, std::pair{"More", "more"}})
    sync(label, keep(label), state.popup == QString(name));
  placeRow();
  refreshShelf();
  auto* face = static_cast<PillFace*>(pagePill->child());
  const int count = int(state.pages.size());
  // shownPage counts from 0 and is held to the last page: a value of 12 with 12 pages still reads
  // 12 of 12.
  const int n = std::min(state.shownPage.value(), count - 1) + 1;
  face->setText(QString("%1 of %2").arg(n).arg(count));
  pagePill->setFixedSize(face->size());
  pagePill->setVisible(count > 1);
}

// Context items come first, then text mode, which empties the shelf, then the tool. Content is
// rebuilt when the signature changes; the size is set here and the position is left to place.
void DesignC::refreshShelf() {
  if (!on()) return;
  const std::vector<ContextItem> context = bars.contextItems();
  QString sig;
  enum class Shows { context, nothing, pen, marker, eraser } shows;
  if (!context.empty()) {
    shows = Shows::context;
    sig += contextLook(context);
  } else if (state.textMode) {
    shows = Shows::nothing;
  } else {
    switch (state.tool) {
      case Tool::pen:
        shows = Shows::pen;
        break;
      case Tool::highlighter:
        shows = Shows::marker;
        break;
      case Tool::eraser:
        shows = Shows::eraser;
        break;
      case Tool::lasso:
      default:
        shows = Shows::nothing;
        break;
    }
  }
  const PenStyle pen = state.pen();
  // Sizes enter as the choice they snap to, so a change that marks the same button rebuilds
  // nothing. Whatever the branches below bake into a button, such as the ink colour, has to be in
  // here.
  sig += QString("%1 %2 %3 %4 %5 %6 %7")
             .arg(int(shows))
             .arg(shelfLineIndex(pen.size))
             .arg(shelfMarker(pen.marker))
             .arg(state.inkColour)
             .arg(state.hlColour)
             .arg(state.rubOutMode)
             .arg(int(state.tool));
  auto* glide = designShelf->findChild<HoverGlide*>("shelf-glide");
  QWidget* row = glide->row();
  if (sig != shelfSig) {
    shelfSig = sig;
    auto* lay = static_cast<QHBoxLayout*>(row->layout());
    // takeAt hands over the item, so it is deleted here; its widget is deleted later, since a tap
    // on it may have led to this call. Spacers have no widget.
    while (QLayoutItem* it = lay->takeAt(0)) {
      if (QWidget* w = it->widget()) {
        w->hide();
        w->deleteLater();
      }
      delete it;
    }
    // The old row is on its way out, so the pointer must not be used again.
    shelfDots = nullptr;
    auto sizeButton = [&](const QString& label, const QString& key, bool selected, std::function<void()> tap,
                          std::function<void(QPainter&, const QRectF&)> face) {
      CButtonConfig c;
      c.label = label;
      c.onTap = std::move(tap);
      c.selected = selected;
      c.size = 36;
      c.width = 36;
      c.customIcon = std::move(face);
      auto* b = new CButton(c);
      b->setObjectName(key);
      b->setFixedSize(36, 36);
      lay->addWidget(b);
    };
    InkPageState& s = state;
    if (shows == Shows::context) {
      for (const ContextItem& c : context) lay->addWidget(contextWidget(c));
    } else if (shows == Shows::pen || shows == Shows::marker) {
      shelfDots = new DotsRow(state, popups, 36);
      lay->addWidget(shelfDots);
      lay->addSpacing(12);
      if (shows == Shows::pen) {
        const int current = shelfLineIndex(pen.size);
        for (int i = 1; i <= 3; ++i) {
          const double w = lineSizes[i].width;
          const QColor colour = argbColor(i == current ? state.inkColour : 0xFFA3AAB5);
          sizeButton(
              QString(lineSizes[i].name) + " line", sizeKey("pen-size:", w), i == current,
              [&s, w] {
                PenStyle::Change change;
                change.size = w;
                // Starts from the pen as it is at the tap, not from the copy taken when the shelf
                // was built.
                s.penStyleX->setPen(s.pen().copyWith(change));
              },
              [w, colour](QPainter& p, const QRectF& r) {
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(colour);
                // Widths are drawn enlarged: 1.5 gives a dot 6 wide.
                const double d = w * 2 + 3;
                p.drawEllipse(r.center(), d / 2, d / 2);
              });
        }
      } else {
        const double current = shelfMarker(pen.marker);
        // 8 and 16 must be the values shelfMarker returns, because the chosen one is found by
        // exact comparison.
        for (auto [index, w] : {std::pair{0, 8.0}, std::pair{2, 16.0}}) {
          const QColor colour = argbColor(w == current ? state.hlColour : 0xFFD5DAE1);
          sizeButton(
              QString(lineSizes[index].name) + " marker", sizeKey("marker-size:", w), w == current,
              [&s, w] {
                PenStyle::Change change;
                change.marker = w;
                s.penStyleX->setPen(s.pen().copyWith(change));
              },
              [w, colour](QPainter& p, const QRectF& r) {
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(colour);
                const QRectF bar(r.center().x() - 9, r.center().y() - w / 4, 18, w / 2);
                p.drawRoundedRect(bar, 2, 2);
              });
        }
      }
    } else if (shows == Shows::eraser) {
      DockButtonOptions whole;
      whole.filled = DsGlyph{0xE662, IconStyle::Fill};
      whole.size = 36;
      whole.on = !state.rubOutMode;
      lay->addWidget(dockButton(
          "Erase whole line", glyph(0xE662),
          [&s] {
            s.rubOutMode = false;
            emit s.rebuild();
          },
          whole));
      DockButtonOptions rub;
      rub.filled = DsGlyph{0xE602, IconStyle::Bold};
      rub.size = 36;
      rub.on = state.rubOutMode;
      lay->addWidget(dockButton(
          "Rub out", glyph(0xE602),
          [&s] {
            s.rubOutMode = true;
            emit s.rebuild();
          },
          rub));
    }
  } else if (shelfDots) {
    // The signature leaves out the pins, so a dots row that is kept is told to refresh itself.
    shelfDots->refresh();
  }
  // Widgets added to a shown row wait for a queued show; the layout counts shown ones only.
  for (int i = 0; i < row->layout()->count(); ++i)
    if (QWidget* w = row->layout()->itemAt(i)->widget()) w->show();
  // The lasso and text mode leave the row empty unless there are context items.
  if (row->layout()->count() == 0) {
    designShelf->hide();
    return;
  }
  // Lays the row out now, so the size hint counts the widgets just added. The height of 52 leaves
  // 8 above and below the 36 high buttons.
  row->layout()->activate();
  const QSize inner(row->layout()->sizeHint().width(), 52);
  glide->setGeometry(shadowPad, shadowPad, inner.width(), inner.height());
  row->setGeometry(0, 0, inner.width(), inner.height());
  designShelf->setFixedSize(inner + QSize(2 * shadowPad, 2 * shadowPad));
  designShelf->show();
  designShelf->raise();
}

void DesignC::place(const QRect& area) {
  if (!on()) return;
  designBar->setGeometry(0, 0, frame->width(), area.top());
  placeRow();
  if (designShelf->isVisible()) {
    const QSize s = designShelf->size();
    // The widget is 8 larger all round than its card, so this puts the card 10 below the bar,
    // centred in the area.
    designShelf->move(area.left() + (area.width() - s.width()) / 2, area.top() + 10 - shadowPad);
    designShelf->raise();
  }
  if (!pagePill->isHidden()) {
    // QRect's bottom is the last row inside, hence the + 1. An area from 100 with height 600 ends
    // at 700, so a pill 38 high starts at 646.
    pagePill->move(area.left() + 16, area.bottom() + 1 - 16 - pagePill->height());
    pagePill->raise();
  }
}

}  // namespace plumwick
