#pragma once
// The tabbed layout of the page editor's chrome: the design bar (a strip of
// tabs for the open notes over one tool row: page actions, the tool case,
// note actions), the tool shelf that floats over the pages with the current
// tool's options, and the page pill in the bottom-left corner.
#include <QPointer>
#include <QWidget>
#include <vector>

namespace plumwick {

class InkPageState;
class EditorPopups;
class EditorBars;
class CaseTool;
class CButton;
class DotsRow;
class FadeAfter;
class NoteTitle;
struct OpenTab;

// The five named line widths; the shelf offers 1, 2 and 3.
inline constexpr double shelfLines[] = {2.2, 3.0, 4.5};
// The shelf's current line index among 1..3 (nearest width, thinner on a
// tie) and its current marker width (8 or 16).
int shelfLineIndex(double size);
double shelfMarker(double marker);
// The tabs to show: the current note as an empty slot (none), the others as they are.
std::vector<std::optional<OpenTab>> tabsAround(const std::vector<OpenTab>& tabs, const QString& note);
// The widths the tool row gives its groups: the left and right share what the
// centre leaves.
struct RowGroups {
  double left, centreX, centre, rightX, right;
};
RowGroups rowGroups(double width);
inline constexpr double centreWidth = 6 + 4 * 40 + 6 + 8 + 40 + 17 + 40;

class DesignC : public QObject {
  Q_OBJECT
 public:
  static constexpr int tabStripH = 40, toolRowH = 72;
  DesignC(InkPageState& state, EditorPopups& popups, EditorBars& bars, QWidget* frame);

  // The flag is on and the window is not compact.
  bool on() const;
  QWidget* bar() const { return designBar; }
  QWidget* shelf() const { return designShelf; }
  FadeAfter* pill() const { return pagePill; }
  // Re-syncs bar, shelf and pill with the state and shows or hides them.
  void refresh();
  // Places the shelf and the pill over the pages area.
  void place(const QRect& area);
  CaseTool* caseTool(const QString& label) const;
  CButton* button(const QString& label) const;

 private slots:
  void tabsChanged() {
    if (on()) buildTabs();
  }

 private:
  void buildBar();
  void buildTabs();
  void placeTabs();
  void placeRow();
  void refreshShelf();
  QWidget* currentTab();
  InkPageState& state;
  EditorPopups& popups;
  EditorBars& bars;
  QWidget* frame;
  QWidget* designBar = nullptr;
  QWidget* tabStrip = nullptr;
  QWidget* toolRow = nullptr;
  QWidget* caseBox = nullptr;
  QWidget* leftGroup = nullptr;
  QWidget* centreGroup = nullptr;
  QWidget* rightGroup = nullptr;
  QWidget* designShelf = nullptr;
  FadeAfter* pagePill = nullptr;
  QWidget* logoTab = nullptr;
  NoteTitle* title = nullptr;
  std::vector<QWidget*> tabWidgets;
  std::vector<CaseTool*> tools;
  std::vector<CButton*> buttons;
  DotsRow* shelfDots = nullptr;
  QString shelfSig;
  QString tabsSig;
  bool wideRight = true;
};

}  // namespace plumwick
