#pragma once
// Text boxes in the page editor: a box made at a point or on an answer line
// in the look of the last box, opened at a point (cycling through boxes that
// lie on one another), edited in one text field beside a move handle and
// with a width grip, with a history of its own while it is open, the page
// growing under it, and finished into one step of the journal, or into none
// when nothing changed or a new box stayed empty. Only one box is open at a
// time; while it is, its text, place and width live here and the page's
// snapshot changes only when the edit finishes.
// Page points are on the box's page; "px" sizes are screen pixels.
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <Qt>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/editor/observable.h"
#include "app/editor/page_record.h"
#include "app/model/doc.h"
#include "app/pages/page_text.h"
#include "app/pages/text_field.h"

class QPainter;
class QWidget;

namespace plumwick {

class InkPageState;
class PageStack;
class TextFieldHost;
class TextFocus;

// Text size and line spacing of a text box.
struct BoxLook {
  double size = 17;
  double lineHeight = TextBox::defaultLineHeight;
  friend bool operator==(const BoxLook&, const BoxLook&) = default;
};

// Where the open box's editor lies on its page, in page units: the move
// handle left of the text area, the frame around the text with its inset,
// and the width grip along the frame's right edge.
struct BoxEditorPlace {
  QRectF handle;
  QRectF frame;
  QRectF grip;
  QPointF textAt;        // the text field's top-left corner
  double textWidth = 0;  // the text field: its width and the height of its text
  double textHeight = 0;
  // Frame, handle and grip are not drawn (an empty box in the sheet layout).
  bool hushed = false;
  QRectF bounds() const { return handle.united(frame).united(grip); }
  friend bool operator==(const BoxEditorPlace&, const BoxEditorPlace&) = default;
};

class TextBoxTool : public QObject {
  Q_OBJECT

 public:
  static constexpr double newSize = 17;
  static constexpr double inset = 4;  // between the frame and the text
  static constexpr double handleSize = 24;
  static constexpr double gripRoom = 14;
  // The text field is this much wider than the text, for the caret.
  static constexpr double caretRoom = 3;
  static constexpr double narrowestField = 40;
  static constexpr double narrowestFixed = 48;
  // A press on the grip that travels less than this (px) is a click.
  static constexpr double gripClickPx = 3;
  // A tap this close to the last opened box cycles through the boxes under it.
  static constexpr double cycleUnits = 10;
  // Changes less than this apart join one step of the box's history.
  static constexpr std::int64_t mergeUs = 1'000'000;
  // An answer line's box sits this wide at least.
  static constexpr double narrowestLine = 48;

  // Installs the tool's pointer targets on the state, and its hooks for
  // finishing an edit and listening to the box's text unless the state was
  // given stand-ins for them.
  explicit TextBoxTool(InkPageState& state);
  ~TextBoxTool() override;
  TextBoxTool(const TextBoxTool&) = delete;
  TextBoxTool& operator=(const TextBoxTool&) = delete;

  // -- The life of a box, on the working page --
  void newBoxAt(QPointF point);
  // `line` spans the answer line from its left to its right at its top.
  void newBoxOnLine(const QRectF& line);
  // The look a new box takes on a PDF page, when there is one to copy.
  std::optional<BoxLook> pdfBoxLook() const;
  // True when a box was opened.
  bool openAt(QPointF point);
  // Opens the box with the caret at `caret` (at the end when none).
  void beginEdit(const TextBox& box, std::optional<int> caret = std::nullopt);
  void finishEdit(bool disposing = false, bool keepOpen = false);
  void deleteEditing();
  // The open box re-styled by the size and spacing steps.
  void resized(const TextBox& box);
  // The next change of the box's text starts its own history entry.
  void newHistoryEntry();

  // -- The open box's own history, walked first by undo and redo --
  bool canUndo() const;
  bool canRedo() const;
  // One step back or forth; false when there is none.
  bool undoStep();
  bool redoStep();
  void setBox(const TextSnap& entry);
  // Every change of the box's text controller.
  void boxChanged();
  // Grows the page (or a PDF page's margin) to hold the open box.
  void boxGrows();
  // The text's width when the grip starts from automatic width.
  double autoWidth();

  // -- The box editor on the page --
  // None while no box is open.
  std::optional<BoxEditorPlace> editorPlace();
  // A press of the pages area (pixels); true when it landed on the editor,
  // which then takes the pointer to its up.
  bool editorDown(const PointerEvent& e, Qt::KeyboardModifiers modifiers = {});
  // Moves, ups and cancels of the pointer the editor took.
  void editorPointer(const PointerEvent& e);
  bool holds(std::int64_t pointer) const { return press && press->pointer == pointer; }
  // The pointer's shape over the editor, none off it.
  std::optional<Qt::CursorShape> cursorAt(QPointF local);
  // Paints the editor; the painter maps page space, `visible` is on screen.
  void paintEditor(QPainter& painter, const QRectF& visible);
  // Has the stack paint the editor over the pages.
  void paintInto(PageStack& stack);
  // The editor's parts in page space: key, rectangle, label.
  struct Item {
    QString key;
    QRectF rect;
    QString label;
  };
  std::vector<Item> items();
  // The box's text field and where it is hosted: the host holds its focus
  // and input method, `area` paints it.
  TextField& field();
  void showIn(QWidget& area, TextFieldHost& host);
  // The editor's place on screen changed (the box moved, the view moved).
  void place();
  void dispose();

  // -- What the box's editing shows --
  QPointF editAt() const { return at; }
  std::optional<double> editWidth() const { return width; }
  const QList<TextSnap>& history() const { return boxHistory; }
  int historyPos() const { return boxHistoryPos; }
  // The look last given to a box on a PDF page by the size and spacing steps.
  const std::optional<BoxLook>& pdfLook() const { return lastLook; }
  // The page of the open box; none while none is open.
  Pg* boxPage() const;
  // In the sheet layout, the bottom-left corner of the last finished box with
  // text, and its page.
  struct Place {
    QPointF at;
    std::weak_ptr<Pg> page;
  };
  const std::optional<Place>& lastBoxPlace() const { return lastPlace; }
  // Bumped when the editor must be painted again (moved, resized, re-styled).
  TickCounter editorTick;

 private:
  enum class Part { handle, text, grip };
  struct Press {
    std::int64_t pointer;
    Part part;
    QPointF last;  // pixels
    QPointF at;
    std::int64_t timeUs;
    bool mouse;
  };
  std::optional<Part> partAt(QPointF local);
  QPointF toBox(QPointF local) const;
  // The field follows the open box's style and width.
  void sync();
  KeyResult keys(const TextKeyEvent& event);
  void growSoon();
  // The part of the area to paint again since the last time asked: the
  // lines of text that changed, or the whole editor when it moved, changed
  // its size or its styles.
  QRect dirty();
  // Closes the editor: the box and its press go, the page's growth ends.
  void close(bool disposing);

  InkPageState& state;
  std::weak_ptr<Pg> on;
  QPointF at;
  std::optional<double> width;
  QList<TextSnap> boxHistory;
  int boxHistoryPos = 0;
  std::int64_t boxSeen = -1;
  std::int64_t lastBoxAt;
  bool boxLoading = false;
  DocRef keptDoc;
  std::optional<BoxLook> lastLook;
  double gripTravel = 0;
  std::optional<Place> lastPlace;
  std::optional<Press> press;
  bool growPending = false;
  // The text the field edits, kept while the field lives.
  std::shared_ptr<PageText> fieldText;
  std::shared_ptr<TextFocus> fieldFocus;
  std::unique_ptr<TextField> boxField;
  // What the editor showed when a repaint was last asked for.
  struct Shown {
    QRect pixels;  // the whole editor
    BoxEditorPlace place;
    QTransform view;
    std::shared_ptr<const Paragraph> layout;
    QString text;
    QList<Mark> marks;
    TextValue value;
    bool caret = false;
    bool plain = true;  // no open formula and no preview: the text alone tells what shows
  };
  std::optional<Shown> shown;
};

}  // namespace plumwick
