// Where each press on the pages goes: ink, the eraser, a tool, a text box, a
// tap, or the view. Every pointer is routed by its own id from its down to
// its up; the editor holds one stroke at a time.
#include <QLineF>
#include <utility>

#include "app/base/app_module.h"
#include "app/editor/highlight_marks.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/view_motion.h"
#include "app/pages/page_text.h"

namespace plumwick {

namespace {

// A press counts as a tap up to this long and this far.
constexpr std::int64_t tapUs = 299999;
constexpr double tapPx = 8;
// A canvas page opens on a press shorter than this.
constexpr std::int64_t openUs = 300000;
// A press this soon and this close to the last tap continues a multiple click.
constexpr std::int64_t multiUs = 400000;
constexpr double multiPx = 24;
// A repeated click this close to the last opened box cycles through the boxes under it.
constexpr double cycleUnits = 10;
// How far a press, a tap or the hover finds a PDF character, and how far a
// mouse drag over a PDF page still finds the character it selects to.
constexpr double pdfReach = 10;
constexpr double pdfSlop = 40;
// The pen's barrel buttons erase.
constexpr int barrelBits = PointerEvent::secondaryButton | PointerEvent::middleButton;

double distance(QPointF a, QPointF b) {
  return QLineF(a, b).length();
}

bool isTouch(const PointerEvent& e) {
  return e.kind == PointerKind::touch;
}

bool isMouse(const PointerEvent& e) {
  return e.kind == PointerKind::mouse;
}

// Calls a hook that answers true when it acted; an empty hook never acts.
template <class F, class... A>
bool acted(const F& hook, A&&... args) {
  return hook && hook(std::forward<A>(args)...);
}

template <class F, class... A>
void run(const F& hook, A&&... args) {
  if (hook) hook(std::forward<A>(args)...);
}

void endEdit(InkPageState& s) {
  if (s.editing && s.hooks.finishEdit) s.hooks.finishEdit(false, false);
}

void notePointerTime(InkPageState& s, const PointerEvent& e) {
  if (e.isPen()) s.penSeen = e.timeUs;
  if (isTouch(e)) s.lastTouchAt = e.timeUs;
}

bool pdfCharThere(InkPageState& s, QPointF p) {
  return s.targets.pdfCharAt && s.targets.pdfCharAt(p, pdfReach).has_value();
}

std::optional<QRectF> answerLineAt(InkPageState& s, QPointF p) {
  return s.targets.pdfAnswerLineAt ? s.targets.pdfAnswerLineAt(p) : std::nullopt;
}

// The click count of a press: one more than the last tap when it continues it.
int clickCount(const InkPageState& s, const PointerEvent& e) {
  const auto& t = s.lastTap;
  if (t && e.timeUs - t->timeUs < multiUs && distance(e.position, t->at) < multiPx) return t->count + 1;
  return 1;
}

// A press on a canvas page waits for its up, which may open the canvas. Only
// a finger goes on, so that it can still scroll past the page.
bool canvasPress(InkPageState& s, const PointerEvent& e) {
  endEdit(s);
  s.press = InkPageState::Press{e.timeUs, &s.current(), e.pointer, e.position};
  if (isTouch(e)) return false;
  s.ignored.insert(e.pointer);
  return true;
}

void takeFocus(InkPageState& s, const PointerEvent& e, Pg& page) {
  run(s.targets.pdfClearSelection);
  const bool textHasFocus = s.hooks.textFocused && s.hooks.textFocused(page);
  if (page.isPdf() || e.isPen() || (!textHasFocus && (!s.editing || s.sheet()))) run(s.targets.focusKeys);
}

void restoreBelow(InkPageState& s) {
  if (!s.belowSnap) return;
  const Styled before = *s.belowSnap;
  s.belowSnap.reset();
  if (PageText* text = s.current().text.get()) {
    const int end = int(before.text().size());
    text->restore(TextSnap{before.marks(), TextValue{before.text(), Selection{end, end}}});
  }
}

// A double or triple click by a pointer that does not draw: a text box, or
// the word or line of PDF text under it. The pointer goes no further.
void multiClick(InkPageState& s, const PointerEvent& e, QPointF p, int count, bool taken, bool noBox) {
  Pg& page = s.current();
  s.ignored.insert(e.pointer);
  const std::optional<QRectF> line = page.isPdf() && !taken && noBox ? answerLineAt(s, p) : std::nullopt;
  if (line) {
    s.lastTap.reset();
    run(s.targets.pdfClearSelection);
    run(s.targets.deselectPic);
    run(s.targets.newBoxOnLine, *line);
    return;
  }
  if (!taken && noBox && !s.onPageText(e.position) && (!page.isPdf() || !pdfCharThere(s, p))) {
    // The blank lines that the first click added give way to the box.
    s.lastTap.reset();
    restoreBelow(s);
    run(s.targets.deselectPic);
    run(s.targets.newBoxAt, p);
    return;
  }
  s.lastTap = InkPageState::Tap{e.timeUs, count, e.position};
  if (page.isPdf() && !taken && noBox) run(s.targets.pdfSelectWord, p, count);
}

// A second finger turns the gesture into a pinch: whatever the first finger
// was drawing goes.
bool touchDown(InkPageState& s, const PointerEvent& e) {
  s.touches.set(e.pointer, e.position);
  if (s.touches.size() >= 2) {
    run(s.targets.hlEnd, true);
    s.stroke.reset();
    Pg& page = s.current();
    page.liveBottom = 0;
    page.liveRight = 0;
    s.inkTick.bump();
    s.velocity.reset();
    return true;
  }
  s.velocity = std::make_shared<VelocityTracker>();
  s.velocity->add(e.timeUs, e.position);
  return false;
}

// The press draws: erase, drive the lasso or the text highlighter, or start a stroke.
void startInk(InkPageState& s, const PointerEvent& e, QPointF p) {
  s.pointers.insert(e.pointer);
  s.erasing =
      e.kind == PointerKind::invertedStylus || (e.isPen() && (e.buttons & barrelBits)) || s.tool == Tool::eraser;
  if (s.erasing) {
    s.eraseAt(p);
    return;
  }
  if (s.tool == Tool::lasso) {
    run(s.targets.lassoDown, e, p);
    return;
  }
  s.marker = false;
  if (s.tool == Tool::highlighter) {
    if (acted(s.targets.hlStart, p, e.position)) return;
    s.marker = true;
  }
  s.stroke = Stroke(s.marker ? markerPaint(s.hlColour).rgba() : s.inkColour);
  s.snapped = false;
  run(s.targets.holdStart, e);
  s.add(e);
}

bool drivesLasso(const InkPageState& s, std::int64_t pointer) {
  return s.targets.lassoPointer && s.targets.lassoPointer() == pointer;
}

Pg* stillShown(const InkPageState& s, const Pg* page) {
  for (Pg* p : s.all())
    if (p == page) return p;
  return nullptr;
}

}  // namespace

bool InkPageState::claims(const PointerEvent& e) {
  if (draws(e)) return true;
  // The palm is claimed so that it cannot scroll.
  if (isTouch(e) && penIsNear(e)) return true;
  if (viewport.isEmpty()) return false;
  switchTo(e.position);
  const QPointF p = toCanvas(e.position);
  if (!boxesAt(p).isEmpty() || acted(targets.picAt, p)) return true;
  // The page's text field keeps its own double-click selection.
  if (lastTap && e.timeUs - lastTap->timeUs < multiUs && distance(e.position, lastTap->at) < multiPx)
    return !onPageText(e.position);
  return false;
}

void InkPageState::down(const PointerEvent& e) {
  notePointerTime(*this, e);
  if (isTouch(e) && penIsNear(e)) {
    ignored.insert(e.pointer);  // a palm, for the whole life of the contact
    return;
  }
  stopCoast();
  if (sheet() && tool == Tool::pen && draws(e) && !pressTaken && !isTouch(e)) run(targets.pageAbove, e.position);
  switchTo(e.position);
  if (draws(e) && !pressTaken) run(targets.openBelow, e.position);
  Pg& page = current();
  if (page.isCanvas() && !pressTaken && canvasPress(*this, e)) return;
  if (!pressTaken) takeFocus(*this, e, page);

  const bool taken = pressTaken;
  pressTaken = false;
  const bool inking = draws(e) && !page.isCanvas();
  if (inking || textMode) lastTap.reset();
  const QPointF p = toCanvas(e.position);
  if (!taken && !(inking ? onPaper(p) : onSheet(p))) {
    endEdit(*this);
    run(targets.deselectPic);
    run(targets.focusKeys);
  }
  if (onPaper(p) && !isTouch(e)) work(page);

  const int count = clickCount(*this, e);
  const QList<TextBox> boxes = boxesAt(p);
  if (!textMode && !taken && count < 2 && boxes.isEmpty() && acted(targets.picDown, e, p, draws(e))) {
    endEdit(*this);
    return;
  }
  const bool cycle = taken && lastOpen && distance(lastOpen->at, p) < cycleUnits && boxes.size() >= 2;
  if (!inking && count > 1 && !cycle && !page.isCanvas()) {
    multiClick(*this, e, p, count, taken, boxes.isEmpty());
    return;
  }
  belowSnap.reset();
  if (taken) {
    ignored.insert(e.pointer);
    if (cycle) run(targets.openAt, p);
    return;
  }
  endEdit(*this);
  if (textMode && onPaper(p)) {
    const bool designed = designC();
    if (!(designed && (!boxes.isEmpty() || acted(targets.inText, p)))) {
      if (!designed) {
        textMode = false;
        emit rebuild();
      }
      ignored.insert(e.pointer);
      run(targets.newBoxAt, p);
      return;
    }
  }
  if (lastOpen && distance(lastOpen->at, p) >= cycleUnits) lastOpen.reset();
  if (isTouch(e) && touchDown(*this, e)) return;
  downs[e.pointer] = {e.timeUs, e.position};
  if (page.isPdf() && isMouse(e) && !inking && targets.pdfCharAt) pdfAnchor = targets.pdfCharAt(p, pdfReach);
  if (!inking || !onPaper(p)) return;  // the pointer navigates: scroll, tap
  startInk(*this, e, p);
}

void InkPageState::move(const PointerEvent& e) {
  if ((isMouse(e) || e.isPen()) && hover.value()) hover.set(e.position);
  notePointerTime(*this, e);
  if (ignored.contains(e.pointer)) {
    if (acted(targets.pdfWord) && isMouse(e) && current().isPdf()) run(targets.pdfGrowWord, toCanvas(e.position));
    return;
  }
  if (acted(targets.picMove, e)) return;
  if (isTouch(e) && touches.size() >= 2 && touches.contains(e.pointer)) {
    touchMove(e);  // a pinch
    return;
  }
  if (pointers.contains(e.pointer)) {
    // A drawing finger still counts where it is, should a pinch begin.
    if (touches.contains(e.pointer)) touches.set(e.pointer, e.position);
    if (drivesLasso(*this, e.pointer))
      run(targets.lassoMove, e);
    else if (erasing)
      eraseAt(toCanvas(e.position));
    else if (acted(targets.hlDrag))
      run(targets.hlMove, e);
    else if (stroke && !snapped)
      add(e);
    return;
  }
  if (isTouch(e)) {
    touchMove(e);  // one finger scrolls
    return;
  }
  if (isMouse(e) && pdfAnchor && current().isPdf() && targets.pdfCharAt && targets.pdfSelect) {
    if (const auto to = targets.pdfCharAt(toCanvas(e.position), pdfSlop)) targets.pdfSelect(*pdfAnchor, *to);
  }
}

void InkPageState::up(const PointerEvent& e) {
  const bool cancel = e.phase == PointerPhase::cancel;
  pdfAnchor.reset();
  run(targets.pdfWordEnd);
  notePointerTime(*this, e);
  const bool wasTouch = touches.contains(e.pointer);
  const int touchesDown = touches.size();
  touches.remove(e.pointer);

  if (press && press->pointer == e.pointer) {
    const Press was = *press;
    press.reset();
    if (!cancel && e.timeUs - was.timeUs < openUs && distance(e.position, was.at) < tapPx && hooks.openMap)
      if (Pg* page = stillShown(*this, was.page)) hooks.openMap(*page);
  }
  if (acted(targets.picUp, e)) return;
  if (ignored.remove(e.pointer)) {
    pointers.remove(e.pointer);
    return;
  }
  const auto down = downs.find(e.pointer);
  std::optional<std::pair<std::int64_t, QPointF>> began;
  if (down != downs.end()) {
    began = *down;
    downs.erase(down);
  }
  const bool drew = pointers.remove(e.pointer);
  if (drew && drivesLasso(*this, e.pointer)) {
    run(targets.lassoUp, e);
    return;
  }
  const bool tap = !cancel && began && e.timeUs - began->first <= tapUs && distance(e.position, began->second) < tapPx;
  if (!drew) {
    if (!cancel && wasTouch && touchesDown == 1 && !tap && !side) coastFromFlick();
    velocity.reset();
    if (tap && !draws(e)) navTap(e);
    return;
  }
  erased = false;
  lastErased.reset();
  if (tool == Tool::highlighter && !erasing && !marker) {
    // A text highlight drag: a tap that acted, or a cancel, leaves nothing.
    if (targets.hlEnd) targets.hlEnd(cancel || (tap && tapWithTool(e, false)));
    return;
  }
  endStroke(e, tap);
}

void InkPageState::navTap(const PointerEvent& e) {
  Pg& page = current();
  if (page.isCanvas()) return;
  const bool sheetClick = sheet() && isMouse(e);
  if (sheetClick) run(targets.openBelow, e.position);
  const QPointF p = toCanvas(e.position);
  lastTap = Tap{e.timeUs, 1, e.position};
  if (!boxesAt(p).isEmpty() && acted(targets.openAt, p)) return;
  if (acted(targets.picTap, p)) return;
  if (!onPaper(p) || !page.files) return;
  if (page.isPdf()) {
    if (acted(targets.openPdfLinkAt, p) || !sheetClick) return;
    if (const auto line = answerLineAt(*this, p))
      run(targets.newBoxOnLine, *line);
    else if (!pdfCharThere(*this, p))
      run(targets.newBoxAt, p);
    return;
  }
  if (sheetClick && (p.x() < 0 || p.x() > Pg::width)) {
    run(targets.newBoxAt, p);
    return;
  }
  if (!acted(targets.inText, p)) {
    run(targets.continueBelow, p);
    return;
  }
  if (acted(targets.openLinkAt, e.position) || acted(targets.toggleTask, e.position)) return;
  // The page's text field handles taps inside itself.
  if (!acted(targets.inTextField, e.position)) run(targets.placeCaret, e.position);
}

bool InkPageState::tapWithTool(const PointerEvent& e, bool placeCaret) {
  const QPointF p = toCanvas(e.position);
  if (current().isPdf() && boxesAt(p).isEmpty() && acted(targets.openPdfLinkAt, p)) return true;
  if (acted(targets.openAt, p) || acted(targets.picTap, p)) return true;
  if (!acted(targets.inText, p)) return false;
  if (acted(targets.openLinkAt, e.position) || acted(targets.toggleTask, e.position)) return true;
  return placeCaret && acted(targets.placeCaret, e.position);
}

void InkPageState::choose(Tool next) {
  tool = next == tool ? Tool::pen : next;
  emit rebuild();
}

}  // namespace plumwick
