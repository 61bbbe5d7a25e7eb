#pragma once
// The full-screen canvas editor: the title bar with the back button, the
// canvas area with the scene, the overlay and the pointer surface, the zoom
// and history controls, the add bar, the empty hint, the floating selection
// toolbar with its colour and direction rows, and the inline text field.
// It is rebuilt from the editor state whenever that changes; panning and
// zooming only move the scene's transform and repaint.
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/canvas/canvas_editor_state.h"

class QLineEdit;
class QPlainTextEdit;

namespace plumwick {

class CanvasKeys;
class CanvasNavigation;
class CanvasSurface;
class CanvasField;
class Ticker;

namespace detail {
class NodeFades;
}

class CanvasScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int barHeight = 56;

  CanvasScreen(CanvasEditor editor, FrameClock& clock, QWidget* parent = nullptr);
  ~CanvasScreen() override;

  CanvasEditorState& state() { return *editorState; }
  CanvasNavigation& navigation() { return *nav; }
  CanvasKeys& keys() { return *keyTable; }
  QWidget* surface() const;
  // The open inline field, if any.
  QWidget* field() const;

  // Commits an open edit and closes the screen; `closed` follows.
  void close();
  // The selection box in area pixels; none without a selection.
  std::optional<QRectF> selectionBox() const;
  // The keys of the toolbar's main row, in order; empty while it is hidden.
  QStringList toolbarButtons() const;

 signals:
  void closed();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  // A held Space turns drags into panning.
  void keyReleaseEvent(QKeyEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  bool eventFilter(QObject*, QEvent*) override;

 private:
  friend class CanvasSurface;
  void build();
  void buildControls();
  void buildAddBar();
  void buildToolbar();
  bool toolbarShown() const;
  // The toolbar's entrance, 0 to 1.
  double entranceValue() const;
  void placeToolbar();
  void syncField();
  void placeField();
  void layoutArea();
  void openMenu(QPointF local, QPointF global);

  std::unique_ptr<CanvasEditorState> editorState;
  std::unique_ptr<CanvasNavigation> nav;
  std::unique_ptr<CanvasKeys> keyTable;
  std::unique_ptr<detail::NodeFades> fades;
  CanvasSurface* area = nullptr;
  QWidget* back = nullptr;
  QWidget* zoomBox = nullptr;
  QWidget* historyBox = nullptr;
  QWidget* undoButton = nullptr;
  QWidget* redoButton = nullptr;
  QWidget* addBar = nullptr;
  QWidget* toolbar = nullptr;
  QString toolbarKey;
  QStringList toolbarKeys;
  std::unique_ptr<Ticker> entrance;
  std::int64_t entranceFrom = 0;
  QPointer<QWidget> fieldWidget;
  std::optional<QString> fieldFor;  // the edit the field belongs to
  bool isClosed = false;
  bool spaceHeld = false;
  bool fitScheduled = false;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace plumwick
