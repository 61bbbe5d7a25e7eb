#pragma once
// The page editor's screen: the frame with its bars, the pages area with the
// popup layer over it, the key bindings and the guard of the back action.
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace plumwick {

class InkPageState;
class PagesArea;
class EditorPopups;
class EditorBars;
class EditorKeys;
class FileActions;
class Screenshot;
class DesignC;
class PagesPanel;
class OverPrevious;
class EditorReveal;
struct PointerEvent;

// Narrower than this is a compact window.
constexpr int compactBelow = 600;
inline bool isCompact(double width) {
  return width < compactBelow;
}

// The desk colours from the note's accent colour.
QColor deskFor(QColor accent);
QColor deskC(QColor accent);
// Per-channel linear blend of ARGB from a toward b by t.
QColor blendArgb(QColor a, QColor b, double t);

class ErrorView;
class EditorScreen : public QWidget {
  Q_OBJECT
 public:
  explicit EditorScreen(InkPageState& state, QWidget* parent = nullptr);
  ~EditorScreen() override;

  InkPageState& editor() { return state; }
  PagesArea& pagesArea() { return *area; }
  EditorPopups& popups() { return *popupLayer; }
  EditorBars& bars() { return *barSet; }
  FileActions& fileActions() { return *files; }
  Screenshot& screenshot() { return *grabber; }
  DesignC& designC() { return *design; }
  PagesPanel& pagesPanel() { return *sidePanel; }
  EditorReveal& revealCovers() { return *reveal; }
  OverPrevious& bodyOverPrevious() { return *body; }
  QColor desk() const;

  // The system back action; true when it left the editor.
  bool back();
  // Brings the frame up to date with the state (one coalesced refresh).
  void refresh();
  // The error view in the editor's place after a failed refresh, or none.
  ErrorView* failed() const;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject*, QEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  void refreshNow();
  void layoutFrame();
  // Sends a pointer event of the pages area to the editor's handler for its phase.
  void route(const PointerEvent& e);
  bool handleKey(QKeyEvent* e);
  InkPageState& state;
  PagesArea* area = nullptr;
  EditorPopups* popupLayer = nullptr;
  EditorBars* barSet = nullptr;
  FileActions* files = nullptr;
  Screenshot* grabber = nullptr;
  DesignC* design = nullptr;
  PagesPanel* sidePanel = nullptr;
  OverPrevious* body = nullptr;
  EditorReveal* reveal = nullptr;
  EditorKeys* keys = nullptr;
  bool refreshPosted = false;
  QPointer<ErrorView> failure;
};

}  // namespace plumwick
