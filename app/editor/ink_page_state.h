#pragma once
// The page editor's long-lived state, one per open note. Every editor
// operation is a method of it or of a unit built on it. The fields are open to
// those units and to the screen, which read and write them as the editor's one
// shared state; the view maps page point p to offset + scale * p.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QTransform>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/base/frame_clock.h"
#include "app/base/pointer_event.h"
#include "app/editor/ink_page.h"
#include "app/editor/observable.h"
#include "app/editor/page_record.h"
#include "app/editor/pointer_targets.h"
#include "app/model/doc.h"
#include "app/model/ink_model.h"
#include "app/model/pen_style.h"
#include "app/model/styled.h"
#include "app/model/text_box_geometry.h"

namespace plumwick {

class Lab;
class PdfProvider;

class Dots;
class Highlighter;
class LassoTool;
class PageList;
class PdfText;
class PenStyleX;
class Pictures;
class SidePages;
class TextBoxTool;
class PageText;
class TextField;
struct FormulaKeyEvent;
class VelocityTracker;
// Input values of the view's handlers.
struct ScrollSignal;
struct PadEvent;

// One step of the undo journal: its kind letter and the page it touched.
struct JournalStep {
  QString kind;
  PgRef page;
};

class InkPageState : public QObject {
  Q_OBJECT
 public:
  // Calls into the units of the editor that are built on top of this state:
  // the renderer's near pass, saving, loading, the page text, side pages and
  // the box editor. Each does nothing until its unit installs it.
  struct Hooks {
    std::function<void()> updateNear;
    std::function<void()> scheduleSave;
    // After a change of the current page's text.
    std::function<void()> scheduleTextSave;
    std::function<void()> saveNow;
    // The same, finishing when those writes have.
    std::function<QFuture<void>()> savedNow;
    // Queues a manifest write of the page list and title as they are now.
    std::function<void()> writeManifest;
    // Undoes or redoes a journal step of the page operations (adding,
    // deleting and moving pages, side pages).
    std::function<void(const JournalStep&, bool undo)> pageStep;
    // Opens a canvas page full screen.
    std::function<void(Pg&)> openMap;
    // Shows a problem message: title, message and details.
    std::function<void(const QString&, const QString&, const QString&)> problem;
    // The final save of every page, side pages included.
    std::function<QFuture<void>()> closingSave;
    std::function<void()> load;
    // Listens to a page's text and focus.
    std::function<void(Pg&)> wire;
    // Listens to the box editor's focus and controller.
    std::function<void()> listenBox;
    std::function<void(bool disposing, bool keepOpen)> finishEdit;
    std::function<void()> stopCoast;
    // The side page under a point of the pages area, if any.
    std::function<Pg*(QPointF)> sideAt;
    // Top and bottom of the caret of the focused text of the current page (the
    // active side page's, else the main page's) in pages-area pixels; none
    // while that text is not built or has no focus.
    std::function<std::optional<std::pair<double, double>>()> caretSpan;
    // Gives the page's text the focus.
    std::function<void(Pg&)> focusText;
    // Whether the page's text has the focus.
    // The text shortcuts of a page text or text box field; true when used.
    std::function<bool(PageText&, TextField&, const FormulaKeyEvent&)> textKeys;
    std::function<bool(const Pg&)> textFocused;
    // The laid-out height of the page's text field and the height of its
    // blank tail, when the field is built.
    std::function<std::optional<std::pair<double, double>>(Pg&)> measureText;
    // Releases a page's text controller, focus and observables.
    std::function<void(Pg&)> releasePage;
    // Releases the screen's focus nodes, the box editor and the observables.
    std::function<void()> releaseFocus;
    std::function<void()> releaseScreen;
    // True when the platform asks for no animations.
    std::function<bool()> animationsOff;
    // Each step of start-up and closing, by name, for diagnostics.
    std::function<void(const QString& step)> step;
  };

  InkPageState(InkPage page, FrameClock& clock, PdfProvider& pdf, Lab& lab, Hooks hooks = {});
  // On the main window's scheduler, the shared PDF engine and the program's flags.
  explicit InkPageState(InkPage page, Hooks hooks = {});
  ~InkPageState() override;

  // Start-up, when the editor is first put on screen; dispose when it closes.
  void start();
  void dispose();
  bool mounted() const { return started && !disposed; }
  // Life-cycle changes of the application; ignored once disposed.
  void lifecycleChanged(Qt::ApplicationState state);

  // -- Derived values and page helpers --
  // The current page record: the side page when one is active.
  Pg& current();
  const DocRef& doc() { return current().doc(); }
  QTransform view() const;
  // Every page record in reading order, each main page followed by its side page.
  std::vector<Pg*> all() const;
  // Makes the page current; nothing when it (or its main page) is not shown.
  void enter(Pg& page);
  // Marks a page as worked on and redraws, once.
  void work(Pg& page);
  void reportView();
  void reveal();
  bool sheet() const;
  // The design-C editor: the flag on and the window not compact.
  bool designC() const;
  // The platform asks for no animations.
  bool animationsOff() const;
  // How text boxes lay out here: the kit's accent, the current "sheet" flag.
  const textBox::Look& boxLook() const;
  std::uint32_t accent() const { return page.accent; }

  // -- Moving the view: zoom, glide, coast, wheel, touchpad, touch, reveal --
  // Zooms by `factor` about a point of the pages area; callers call viewChanged after.
  void zoomAt(QPointF focal, double factor);
  void resetView();
  // Glides by d pixels; positive y moves the content up, like a wheel delta.
  void glide(QPointF d);
  // Glides so that the page's top reaches the view top.
  void glideToPage(int index);
  // Coasts at `velocity` pixels per second, or at the touch tracker's as of
  // the last touch event (the lift).
  void coastFromFlick(std::optional<QPointF> velocity = std::nullopt);
  void stopCoast();
  void signal(const ScrollSignal& event);
  void padStart(const PadEvent& event);
  void padMove(const PadEvent& event);
  void padEnd(const PadEvent& event);
  QPointF padVelocity(std::int64_t timeUs) const;
  // A navigating touch moved: one finger pans, two pinch.
  void touchMove(const PointerEvent& event);
  // Scrolls a side page inside its frame by dy units; true when it moved.
  bool scrollSide(Pg& page, double dy);
  void showPage(const PgRef& page, bool focus = true);
  void seenSoon();
  void revealCaret();
  void revealWhenDrawn();

  // -- Layout and zoom limits --
  double contentWidth() const;
  double fit() const;
  double minZoom() const;
  double maxZoom() const;
  double viewTop() const;
  double layerWidth() const;
  // Lays all pages out; true when a left edge, top or shown height changed.
  bool layoutPages();
  // Takes the pages area size, fixes the scale, lays out and clamps the offset.
  bool settle(QSizeF size);
  // The one entry point after anything moved the view or changed sizes.
  void viewChanged();
  // Starts easing when sizes or the horizontal target changed.
  void followSizes();
  // One measurement of page texts after the next frame.
  void afterLayout();
  // Replaces the edited box with a restyled copy; on a PDF page new boxes
  // take its look from then on.
  void resized(const TextBox& box);
  // Shows snapshot i of the current page.
  void goTo(int i);

  // -- Page coordinates and hit tests --
  // The page point of a pages-area position on the current page.
  QPointF toCanvas(QPointF local);
  // The page under a page-space point: a boundary point belongs to the lower
  // page, a point above every page to the first.
  Pg& pageAtDoc(QPointF p);
  // Makes the page under the position current, unless a box stays in edit.
  void switchTo(QPointF local);
  bool onPaper(QPointF p);
  bool onSheet(QPointF p);
  // Near the characters of a line of the current page's flowing text; the
  // position is in pages-area pixels, where the page's text field is hosted.
  bool onPageText(QPointF local);
  // The snapshot's text boxes containing the point, topmost first.
  QList<TextBox> boxesAt(QPointF p);
  static bool isPen(const PointerEvent& e) { return e.isPen(); }
  bool penIsNear(const PointerEvent& e) const;
  // Whether the pointer draws with the current tool rather than navigating.
  bool draws(const PointerEvent& e) const;

  // -- Pointer routing, taps and tool choice --
  void down(const PointerEvent& e);
  void move(const PointerEvent& e);
  // Up and cancel both.
  void up(const PointerEvent& e);
  // Whether a press is the editor's, so no other gesture takes it.
  bool claims(const PointerEvent& e);
  void navTap(const PointerEvent& e);
  bool tapWithTool(const PointerEvent& e, bool placeCaret);
  // Choosing the current tool again returns to the pen.
  void choose(Tool next);

  // -- The stroke road --
  // Adds one pointer sample to the stroke in progress.
  void add(const PointerEvent& e);
  // The stroke as drawn, with an optional predicted point at its end.
  std::optional<Stroke> inkTo(std::optional<QPointF> extra) const;
  // The stroke as it will be stored.
  std::optional<Stroke> liveInk() const { return inkTo(std::nullopt); }
  // Ends the stroke of a drawing press at its up or cancel.
  void endStroke(const PointerEvent& e, bool tap);

  // -- Eraser --
  // One eraser step at a page point of the current page.
  void eraseAt(QPointF p);

  // -- Pointer cursor and pen hover --
  void hoverEvent(const PointerEvent& e);
  void updateCursor(const PointerEvent& e);

  // -- Configuration and services --
  const InkPage page;
  FrameClock& clock;
  PdfProvider& pdf;
  Lab& lab;
  textBox::Look plainLook;
  textBox::Look sheetLook;
  Hooks hooks;

  // -- Pages and note --
  QList<PgRef> pages{std::make_shared<Pg>()};
  int index = 0;
  Pg* side = nullptr;
  std::optional<QDir> dir;
  std::map<QString, PdfHandle> pdfs;
  std::optional<QString> manifestTitle;
  bool autoTitle = false;
  QString& title();
  bool manifestAgain = false;
  QFuture<void> manifestWrite;

  // -- Saving --
  ClockTimer saveTimer{clock};
  int saveFails = 0;
  Observable<std::optional<QString>> saveState;

  // -- Undo and page text history --
  QList<JournalStep> journal;
  int journalAt = 0;
  static constexpr std::int64_t dayUs = 86400LL * 1000000;
  std::int64_t lastTextAt = -dayUs;
  bool restoring = false;

  // -- Text box editing: the open box, its text controller and its focus --
  std::optional<TextBox> editing;
  std::shared_ptr<PageText> ctl;
  std::shared_ptr<TextFocus> boxFocus;

  // -- View, zoom and layout --
  double zoom = 1;
  double scale = 1;
  QPointF offset{0, 16};
  QSizeF viewport{0, 0};
  double dpr = 1.0;
  bool refit = true;
  bool zooming = false;
  bool zoomEnded = false;
  ClockTimer zoomTimer{clock};
  std::optional<double> settleX;
  bool easeX = false;
  bool wasZoomedIn = false;
  bool afterPending = false;
  std::unique_ptr<Ticker> followTicker;
  std::int64_t followFor = 0;
  double lastH = 0.0;
  TickCounter layoutTick;
  TickCounter viewTick;
  Observable<int> shownPage{0};
  int builds = 0;

  // -- Rendering --
  ClockTimer settleTimer{clock};
  ClockTimer extrasTimer{clock};
  std::int64_t movedAt = 0;
  QPointF lastOffset;
  double lastScale = 0.0;
  bool rendering = false;

  // -- Tools and pointer input --
  Tool tool = Tool::pen;
  std::uint32_t inkColour = 0xFF111111;
  std::uint32_t hlColour = 0xFFFEEAB7;
  const PenStyle& pen();
  const std::vector<std::uint32_t>& penPins();
  const std::vector<std::uint32_t>& hlPins();
  // Replaces the pins of the highlighter or of the pen for this editor.
  void setPinsOf(bool highlighter, std::vector<std::uint32_t> pins);
  // Makes the style current for this editor; storing it is the caller's.
  void usePen(const PenStyle& style) { penCache = style; }
  bool handDraws = false;
  bool textMode = false;
  std::optional<Stroke> stroke;
  bool erasing = false;
  bool marker = false;
  bool rubOutMode = false;
  bool erased = false;
  std::optional<Stroke> lastErased;
  // The live stroke has become a shape: it takes no more points and no taper.
  bool snapped = false;
  QSet<std::int64_t> pointers;
  QSet<std::int64_t> ignored;
  TouchPoints touches;
  QHash<std::int64_t, std::pair<std::int64_t, QPointF>> downs;
  bool pressTaken = false;
  std::int64_t penSeen = -dayUs;
  std::int64_t lastTouchAt = -dayUs;
  std::optional<QPointF> lastPos;
  std::int64_t lastTime = 0;
  std::unique_ptr<InkModel> model;
  std::optional<QPointF> ahead;
  ClockTimer aheadTimer{clock};
  int emitted = 0;
  std::shared_ptr<VelocityTracker> velocity;
  std::unique_ptr<Ticker> coastTicker;
  QPointF glideLeft;
  double padScale = 1.0;
  bool padZooming = false;
  QList<std::pair<std::int64_t, QPointF>> padSamples;
  std::optional<QPointF> hoverAt;
  Observable<Qt::CursorShape> cursor{Qt::IBeamCursor};
  Observable<std::optional<QPointF>> hover;
  TickCounter inkTick;
  // A press on a canvas page awaiting its up.
  struct Press {
    std::int64_t timeUs;
    Pg* page;
    std::int64_t pointer;
    QPointF at;
  };
  std::optional<Press> press;
  // The last press that counts towards a double or triple click.
  struct Tap {
    std::int64_t timeUs;
    int count;
    QPointF at;
  };
  std::optional<Tap> lastTap;
  // The text box last opened by a click, for cycling through overlapping ones.
  struct LastOpen {
    QString box;
    QPointF at;
  };
  std::optional<LastOpen> lastOpen;
  // The page text before a click below it added blank lines.
  std::optional<Styled> belowSnap;
  PointerTargets targets;

  // -- Lasso --
  // Ids of the items a lasso drag moves: the page layers leave them out on the working page.
  QSet<QString> hidden;
  // Decoded pictures by asset path, for what paints them over the page; a
  // null image while its decode runs or when it failed.
  QHash<QString, QImage> picImages;
  std::optional<int> pdfAnchor;

  // -- Behaviour groups, each the owner of its fields and timers --
  std::shared_ptr<LassoTool> lassoTool;
  std::shared_ptr<PenStyleX> penStyleX;
  std::shared_ptr<PdfText> pdfText;
  std::shared_ptr<Highlighter> highlighter;
  std::shared_ptr<Pictures> pictures;
  std::shared_ptr<TextBoxTool> boxTool;
  std::shared_ptr<Dots> dots;
  // The page list's operations, and the side pages and margins of PDF pages.
  std::shared_ptr<PageList> pageList;
  std::shared_ptr<SidePages> sidePages;

  // -- Popups and screen --
  std::optional<QString> popup;
  QRectF popupAnchor;
  bool popupEnd = false;
  bool popupDocked = false;
  bool compact = false;
  bool keyboardUp = false;
  bool pagesOpen = false;
  bool revealed;
  ClockTimer revealTimer{clock};
  ClockTimer revealPoll{clock};
  bool filing = false;
  Pg* roomPage = nullptr;
  int roomIndex = -1;
  Observable<std::optional<QRectF>> grabRect;

 signals:
  // The screen should bring itself up to date (one coalesced refresh).
  void rebuild();

 private:
  void log(const QString& name);
  // The index of the last page whose top is at or above y (page units).
  int lastPageAtOrAbove(double y) const;
  void followTick(std::int64_t elapsedUs);
  void measureTexts();

  bool started = false;
  bool disposed = false;
  QMetaObject::Connection labConnection;
  QMetaObject::Connection lifeConnection;
  std::optional<QString> shownTitle;
  std::optional<PenStyle> penCache;
  std::optional<std::vector<std::uint32_t>> penPinsCache;
  std::optional<std::vector<std::uint32_t>> hlPinsCache;
};

// The highlighter's default colours, in order.
std::vector<std::uint32_t> highlightColours();

}  // namespace plumwick
