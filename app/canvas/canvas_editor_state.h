#pragma once
// The full-screen canvas editor without its screen: the working document,
// the selection, the snapshot history and the commands on them, the inline
// edit's commit, the pointer state machine with its hit tests, and the
// gestures it runs (moving with snapping and carrying, resizing, the
// marquee, connecting and moving line ends). The screen builds from these
// fields, hands its pointer events to onDown, onMove, onUp, onHover and
// onExit, repaints the overlay on `tickChanged` and rebuilds on
// `rebuildNeeded`. Every recorded step, and every undo or redo, hands the
// host a deep copy of the document through `CanvasEditor::onChanged`: that
// is how a canvas page's change reaches the page editor and its file.
//
// Screen points are pixels of the canvas area, canvas points the document's
// units; `view` maps one to the other. Pointer tolerances are fixed in
// screen pixels and divided by the scale where a test runs in canvas units.
#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/base/frame_clock.h"
#include "app/base/pointer_event.h"
#include "app/canvas/canvas_doc.h"
#include "app/canvas/canvas_mode.h"
#include "app/canvas/canvas_view.h"
#include "app/canvas/edge_geom.h"
#include "app/canvas/overlay_painter.h"

namespace plumwick {

// What the page editor hands the canvas editor when it opens it on a page.
struct CanvasEditor {
  CanvasDoc doc;  // read once, for the working copy
  QString title;
  // Receives a new deep copy after every recorded step and every undo or
  // redo step; the page editor keeps it as the page's document and saves it.
  std::function<void(CanvasDoc)> onChanged;
  QColor accent;
};

// The mouse cursor over the canvas area; the screen maps it to the platform's.
enum class CanvasCursor {
  defer,  // the surface's default: the cursor of what lies below
  basic,  // the plain arrow
  grabbing,
  precise,            // crosshair
  resizeLeftRight,    // a left or right edge
  resizeUpDown,       // a top or bottom edge
  resizeUpLeftDown,   // top-left or bottom-right corner
  resizeUpRightDown,  // top-right or bottom-left corner
};

// The modifier keys held at the moment of asking.
struct HeldKeys {
  bool shift = false;
  bool ctrl = false;  // Control or Meta
  bool alt = false;
  bool space = false;
};

// Ids in the order they were added, each once.
class IdSet {
 public:
  IdSet() = default;
  IdSet(std::initializer_list<QString> ids) {
    for (const QString& id : ids) insert(id);
  }
  bool contains(const QString& id) const { return members.contains(id); }
  void insert(const QString& id) {
    if (!members.contains(id)) {
      members.insert(id);
      order.append(id);
    }
  }
  void remove(const QString& id) {
    if (members.remove(id)) order.removeOne(id);
  }
  void clear() {
    members.clear();
    order.clear();
  }
  int size() const { return int(order.size()); }
  bool isEmpty() const { return order.isEmpty(); }
  const QString& front() const { return order.front(); }
  const QStringList& values() const { return order; }
  auto begin() const { return order.begin(); }
  auto end() const { return order.end(); }
  bool operator==(const IdSet& other) const { return order == other.order; }

 private:
  QStringList order;
  QSet<QString> members;
};

// The text of the inline editor's field and its selection (start and end
// as UTF-16 offsets); the screen's text field edits it.
struct FieldText {
  QString text;
  int selectionStart = 0;
  int selectionEnd = 0;
};

class CanvasEditorState : public QObject {
  Q_OBJECT
 public:
  // The editor's calls into the screen and the view navigation built on top
  // of it. Each does nothing until its part installs it.
  struct Hooks {
    // The held modifier keys, read from the toolkit's keyboard state.
    std::function<HeldKeys()> keys;
    // Stops the view's animated glide.
    std::function<void()> stopGlide;
    // Opens the context menu at a point of the area and of the whole screen.
    std::function<void(QPointF local, QPointF global)> contextMenu;
    // An inline edit opened: the field takes the focus after the next frame.
    std::function<void()> focusField;
    // The edit ended: the keyboard focus goes back to the editor.
    std::function<void()> focusEditor;
  };

  // A side dot under a point: the node and the side.
  struct DotHit {
    QString node;
    CSide side;
  };
  // A resize handle under a point: the node and the edges it moves.
  struct HandleHit {
    QString node;
    int bits;
  };

  // Resize edge bits.
  static constexpr int leftEdge = 1;
  static constexpr int topEdge = 2;
  static constexpr int rightEdge = 4;
  static constexpr int bottomEdge = 8;

  static constexpr double cardWidth = 260;
  static constexpr double cardHeight = 80;
  static constexpr double groupWidth = 520;
  static constexpr double groupHeight = 360;
  static constexpr double groupMargin = 32;    // around a grouped selection
  static constexpr double duplicateStep = 30;  // where copies land, right and down
  static constexpr double minWidth = 60;       // a resize keeps at least this
  static constexpr double minHeight = 40;
  static constexpr double titleTabHeight = 30;
  static constexpr double titleTabWidth = 260;  // at most
  static constexpr std::int64_t longPressUs = 500000;
  static constexpr std::int64_t doubleTapMs = 399;  // whole milliseconds, at most

  CanvasEditorState(CanvasEditor editor, FrameClock& clock, Hooks hooks = {});
  ~CanvasEditorState() override;
  // Stops the long-press timer; the screen calls it as it closes.
  void dispose();

  // -- Host and screen --
  // The current screen element's values; title, accent and onChanged are
  // read from it each time they are used.
  CanvasEditor editor;
  FrameClock& clock;
  Hooks hooks;

  // -- Document and view --
  CanvasDoc doc;  // the working copy that every command changes in place
  CanvasView view;
  std::int64_t tick = 0;  // the overlay repaints when it changes
  CanvasCursor cursor = CanvasCursor::defer;
  FieldText field;
  QList<QByteArray> history;  // encoded snapshots, oldest first; never empty
  int historyAt = 0;          // the snapshot the document matches
  QSizeF size;                // of the canvas area, set at every layout
  bool fitted = false;

  // -- Selection and editing --
  IdSet selected;
  std::optional<QString> selectedEdge;
  std::optional<QString> editing;      // card or group whose text or title is edited
  std::optional<QString> editingEdge;  // line whose label is edited
  bool editingGroup = false;
  QSet<QString> fresh;           // nodes added while the editor is open; never emptied
  std::optional<QString> panel;  // the open toolbar row: "colour", "direction"

  // -- Pointer gesture --
  detail::Mode mode = detail::Mode::none;
  std::int64_t pointer = -1;  // the pointer that drives the gesture
  PointerKind kind = PointerKind::mouse;
  QPointF downAt, lastAt;  // screen
  QPointF downGlobal;
  std::optional<QString> pressedCard;  // also the resized node
  std::optional<QString> pressedEdge;
  bool wasSelected = false;
  QHash<QString, QRectF> moveFrom;  // start rectangles of everything a move carries
  QRectF resizeFrom;
  int handle = 0;                   // edge bits of the resize
  std::optional<QString> fromCard;  // where the loose line starts
  CSide fromSide = CSide::right;
  QPointF looseEnd;  // canvas
  std::optional<QString> toCard;
  std::optional<CSide> toSide;
  bool movingFrom = false;        // a reconnect moves the line's from end
  std::optional<QRectF> marquee;  // canvas
  IdSet marqueeBase;
  QList<QPair<QPointF, QPointF>> guides;  // canvas
  TouchPoints touches;
  double pinchDistance = 1;
  double pinchScale = 1;
  QPointF pinchAnchor;  // canvas
  ClockTimer longPress{clock};
  std::optional<std::int64_t> lastTap;  // clock microseconds; none before the first tap
  QPointF lastTapAt;
  std::optional<QString> lastTapId;  // node or line id, "" for empty canvas
  std::optional<QString> hoverCard;
  std::optional<CSide> hoverSide;
  std::optional<QPointF> pointerAt;  // last hover position, screen

  // -- Modifiers, read now --
  bool shift() const;
  bool ctrl() const;
  bool alt() const;
  // Space held while nothing is edited inline.
  bool space() const;

  // -- History --
  // Records a snapshot unless it equals the current one, and hands the host
  // a copy. True when a step was recorded.
  bool push();
  // Goes to snapshot i: the document, then the selection pruned of what it lacks.
  void goTo(int i);
  void undo();
  void redo();
  bool canUndo() const { return historyAt > 0; }
  bool canRedo() const { return historyAt < history.size() - 1; }
  // Bumps the tick and asks for a rebuild.
  void changed();
  void bumpTick();
  void setCursor(CanvasCursor next);

  // -- Commands --
  // A 260 x 80 text card centred on a canvas point, selected alone and
  // fresh; with `edit` its editor opens and the step waits for the edit.
  CNode addCard(QPointF point, const QString& text = {}, bool edit = true);
  // A group behind everything, around a rectangle or 520 x 360 at the area's
  // centre; one step, then its title editor opens.
  void addGroup(std::optional<QRectF> around = std::nullopt);
  void groupSelection();
  void duplicate();
  // Adds a copy of `content` (at least one node) with new ids, its bounds
  // centred on a canvas point, and selects the copies.
  void insert(const CanvasDoc& content, QPointF point);
  void removeSelection();
  void selectAll();
  void setColour(const std::optional<QString>& colour);
  void setDirection(bool fromArrow, bool toArrow);
  // The selected nodes that exist, in document order, with the lines whose
  // both ends are among them.
  CanvasDoc selectionDoc() const;

  // -- Inline edits: opening and committing --
  // A text card's text or a group's title; other nodes are ignored.
  void startEdit(const QString& id);
  void startLabelEdit(const QString& id);
  // Commits the open edit as one step, if there is one.
  void finishEdit();
  // The field's text changed: a card being edited grows to fit it, never shrinks.
  void typed(const QString& text);

  // -- Hit tests --
  // The topmost node at a canvas point; any card wins over any group.
  std::optional<QString> nodeAt(QPointF p, const std::optional<QString>& except = std::nullopt, double slop = 0) const;
  // The nearest line within 10 screen pixels of a canvas point; a tie goes to the later.
  std::optional<QString> edgeAt(QPointF p) const;
  // The nodes that show side dots: the hovered, then the single selected.
  QStringList dotCards() const;
  std::optional<DotHit> dotAt(QPointF screen) const;
  std::optional<HandleHit> resizeAt(QPointF screen) const;
  // A group's title tab above its frame.
  static QRectF groupLabelRect(const CNode& group);
  // A line's geometry from its nodes; none when either is missing.
  std::optional<EdgeGeom> geom(const QString& edgeId) const;
  // Whether this tap completes a double tap; records it either way.
  bool isDouble(QPointF screen, const QString& key);

  // -- Pointer events of the canvas surface --
  void onDown(const PointerEvent& e);
  void onMove(const PointerEvent& e);
  // Up and cancel both.
  void onUp(const PointerEvent& e);
  void onHover(const PointerEvent& e);
  // The mouse left the area.
  void onExit();
  // Two touches: the pinch of the view navigation.
  void startPinch();
  void pinch();

  // -- Gesture steps --
  void startMove();
  // The ids with every node the given groups carry, nested groups included.
  QStringList carried(const QStringList& ids) const;
  void moveTo();
  // The correction that snaps the boxes to the nodes outside `moving`; fills `guides`.
  QPointF snap(const QList<QRectF>& boxes, const QSet<QString>& moving);
  void resizeTo();
  void marqueeTo(QPointF p);
  void dropArrow(QPointF screen);
  void dropReconnect();
  void toFront(const QString& id);

  // -- What the overlay and the scene read --
  detail::OverlayState overlayState() const;
  // The line being drawn or reconnected, while its start node exists.
  std::optional<EdgeGeom> looseLine() const;

  // Drag start, dot, corner handle and edge band radii for the last pointer kind.
  double dragStart() const;
  double dotRadius() const;
  double cornerRadius() const;

 signals:
  void tickChanged();
  void rebuildNeeded();
  void cursorChanged();

 private:
  bool touchKind() const { return kind == PointerKind::touch; }
  void selectOnly(const QString& id);
  bool inEditorArea(QPointF p) const;
  bool pressEndHandle(QPointF screen, QPointF p);
  void panFrom(QPointF reference);
  void tapOnNode(QPointF screen, QPointF p, detail::Mode was);
  void longPressFired();
};

}  // namespace plumwick
