/*
 * Runs the one open text box from the press that makes or opens it to the journal step that stores
 * it. beginEdit loads the box into the shared controller and finishEdit writes the result into the
 * page's document. In between, `state.editing` keeps the box's identity and look, while its
 * corner, width and text live in `at`, `width` and the controller. sync gives these to the field,
 * and editorPlace derives from them the geometry that hit testing, painting and page growth share.
 * Typing fills a history of the box's own, and dirty narrows each repaint to what changed.
 */
#include "app/pages/text_box_tool.h"

#include <QKeyCombination>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/base/pointer_event.h"
#include "app/design/ds_icon.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_stack.h"
#include "app/editor/undo_journal.h"
#include "app/formula/formula_keys.h"
#include "app/model/page_reach.h"
#include "app/model/text_box_geometry.h"
#include "app/pages/line_keys.h"
#include "app/pages/page_texts.h"
#include "app/pages/text_field_host.h"
#include "app/pages/text_focus.h"

namespace plumwick {

namespace {

constexpr std::uint32_t ink = TextBox::textColor;
constexpr double frameAlpha = 0.35;
constexpr double handleAlpha = 0.75;
// The grip's bar is fainter while the width is automatic and stronger once it is fixed.
constexpr double gripAutoAlpha = 0.25, gripFixedAlpha = 0.85;
constexpr double gripBarWidth = 4, gripBarLongest = 22;
constexpr double handleIconSize = 18;
constexpr char32_t moveIcon = 0xEAE2;
// The first line of a new box is centred on the point, its text starts at it.
constexpr double lineMiddle = 0.5;
// How a box sits on an answer line: its text's baseline on the line.
constexpr double lineSpacingBase = 1.364, lineAscent = 1.011, lineLift = 1.0 / 6;
// A wide box is measured against the page's right margin when it is shut.
constexpr double pageRight = pageReach::pageWidth;
// How far a box reaches into an open PDF margin: the text, the inset, the
// grip and the margin's own room beyond them.
constexpr double marginPad = 28;
// A finger's press on the text places the caret when it ends this soon and this near.
constexpr std::int64_t tapUs = 299999;
constexpr double tapPx = 8;

QColor inkAt(double alpha) {
  QColor c = QColor::fromRgba(ink);
  c.setAlphaF(alpha);
  return c;
}

// Also serves as the test whether a page still belongs to the note: null means it is neither a
// main page nor a side page.
PgRef refOf(const InkPageState& s, const Pg& page) {
  for (const PgRef& p : s.pages) {
    if (p.get() == &page) return p;
    if (p->side.get() == &page) return p->side;
  }
  return {};
}

// Text of spaces and line breaks alone counts as blank, so finishing such a box stores nothing or
// removes the stored one.
bool blankText(const QString& markdown) {
  return markdown.trimmed().isEmpty();
}

}  // namespace

TextBoxTool::TextBoxTool(InkPageState& s) : state(s), lastBoxAt(-InkPageState::dayUs) {
  PointerTargets& t = state.targets;
  t.openAt = [this](QPointF p) { return openAt(p); };
  t.newBoxAt = [this](QPointF p) { newBoxAt(p); };
  t.newBoxOnLine = [this](const QRectF& line) { newBoxOnLine(line); };
  // The state's own tests record these calls with stand-ins of theirs.
  InkPageState::Hooks& h = state.hooks;
  if (!h.finishEdit) h.finishEdit = [this](bool disposing, bool keepOpen) { finishEdit(disposing, keepOpen); };
  if (!h.listenBox) {
    h.listenBox = [this] {
      connect(&boxTextOf(state), &PageText::changed, this, &TextBoxTool::boxChanged, Qt::UniqueConnection);
    };
  }
  // The field keeps its own view position, so it has to follow each scroll, zoom and layout
  // change.
  connect(&state.viewTick, &Notifier::changed, this, &TextBoxTool::place);
  connect(&state.layoutTick, &Notifier::changed, this, &TextBoxTool::place);
}

TextBoxTool::~TextBoxTool() = default;

// -- The life of a box --

void TextBoxTool::newBoxAt(QPointF point) {
  // The open box is finished before the point is tested, so a press off the paper still closes it.
  finishEdit();
  if (!state.onPaper(point)) return;
  state.lastOpen.reset();
  Pg& page = state.current();
  const std::optional<BoxLook> copied = page.isPdf() ? pdfBoxLook() : std::nullopt;
  // With size 20 and spacing 1.5 the first line is 30 high, so the corner goes 15 plus the inset
  // above the point.
  const double size = copied ? copied->size : newSize;
  const double spacing = copied ? copied->lineHeight : TextBox::defaultLineHeight;
  // Inside the inset the text starts at the point, and its first line's middle lies on it.
  const QPointF corner = point - QPointF(inset, size * spacing * lineMiddle + inset);
  // A wide box may wrap into the page's margin, but only while that margin is open; sync checks
  // this.
  const bool wide = page.isPdf() || state.sheet();
  beginEdit(TextBox(corner, QString(), spacing, size, std::nullopt, std::nullopt, wide));
}

void TextBoxTool::newBoxOnLine(const QRectF& line) {
  finishEdit();
  state.lastOpen.reset();
  const std::optional<BoxLook> copied = pdfBoxLook();
  const double size = copied ? copied->size : newSize;
  const double spacing = copied ? copied->lineHeight : TextBox::defaultLineHeight;
  // The distance from the top of the text to its baseline: half the spacing beyond the base
  // spacing, plus the ascent. Size 20 with spacing 1.764 gives 20 * (0.2 + 1.011) = 24.22. The
  // corner then goes up by this, the inset and a sixth of the size, so the baseline lies just
  // above the line's top.
  const double base = size * ((spacing - lineSpacingBase) / 2 + lineAscent);
  const QPointF corner(line.left() - inset, line.top() - size * lineLift - base - inset);
  // The box takes the line's width as a fixed width, so its text wraps where the line ends; very
  // short lines are widened to narrowestLine.
  const double fixed = std::max(line.width(), narrowestLine);
  beginEdit(TextBox(corner, QString(), spacing, size, std::nullopt, fixed, true));
}

std::optional<BoxLook> TextBoxTool::pdfBoxLook() const {
  // A look set by resizing a box on a PDF page goes before anything found on the pages.
  if (lastLook) return lastLook;
  const int n = int(state.pages.size());
  const int from = std::clamp(state.index, 0, std::max(0, n - 1));
  // The working page, then one before, one after, two before, two after...
  for (int d = 0; d < n; ++d) {
    // From page 2 of 5 the order is 2, 1, 3, 0, 4; indices outside the note are passed over.
    const int tries[] = {from - d, from + d};
    for (int k = 0; k < (d == 0 ? 1 : 2); ++k) {
      const int i = tries[k];
      if (i < 0 || i >= n) continue;
      const Pg& p = *state.pages[i];
      if (p.isPdf() && !p.doc()->texts().isEmpty()) {
        const TextBox& last = p.doc()->texts().back();
        return BoxLook{last.size(), last.lineHeight()};
      }
    }
  }
  return std::nullopt;
}

bool TextBoxTool::openAt(QPointF point) {
  finishEdit();
  // Looked up after finishEdit, so the list already has the changes to the box that was open.
  const QList<TextBox> boxes = state.boxesAt(point);
  if (boxes.isEmpty()) return false;
  // Boxes can lie on top of each other. Another tap near the last one takes the box after the one
  // it opened, and wraps round: with three boxes, index 2 is followed by index 0.
  qsizetype pick = 0;
  const auto& last = state.lastOpen;
  if (last && boxes.size() > 1 && QLineF(point, last->at).length() < cycleUnits) {
    for (qsizetype i = 0; i < boxes.size(); ++i)
      if (boxes[i].id() == last->box) pick = (i + 1) % boxes.size();
  }
  const TextBox& box = boxes[pick];
  state.lastOpen = InkPageState::LastOpen{box.id(), point};
  beginEdit(box, textBox::indexAt(box, point, state.boxLook()));
  return true;
}

void TextBoxTool::beginEdit(const TextBox& box, std::optional<int> caret) {
  Pg& page = state.current();
  state.work(page);
  on = refOf(state, page);
  press.reset();
  // Without this, the first step of this box could merge into one made for another.
  keptDoc.reset();
  state.editing = box;
  at = box.at();
  width = box.fixedWidth();
  PageText& text = boxTextOf(state);
  // Loading changes the controller, and boxChanged must not take that for typing. The flag covers
  // the signals sent during the load, and the noted version covers a later one that brings no new
  // text.
  boxLoading = true;
  text.load(box.text(), caret);
  boxSeen = text.version();
  boxLoading = false;
  // The text as opened is entry 0, so undoing within the box stops there.
  boxHistory = {text.snap()};
  boxHistoryPos = 0;
  // sync comes first because it makes the field when there is none yet, and place does nothing
  // without one.
  sync();
  place();
  editorTick.bump();
  emit state.rebuild();
  state.boxFocus->requestFocus();
}

void TextBoxTool::close(bool disposing) {
  // Only the editing state is cleared; `at`, `width`, `on` and the controller's text stay, and
  // finishEdit still reads some of them after closing.
  state.editing.reset();
  press.reset();
  const PgRef page = on.lock();
  // The room the open box claimed on its page is given back, and sizes are worked out again only
  // if there was some.
  if (page && (page->liveBottom != 0 || page->liveRight != 0)) {
    page->liveBottom = 0;
    page->liveRight = 0;
    if (!disposing) state.followSizes();
  }
  // While the editor is being torn down, no signal is sent and the focus is left alone.
  if (disposing) return;
  emit state.rebuild();
  if (state.boxFocus) state.boxFocus->unfocus();
  editorTick.bump();
}

void TextBoxTool::finishEdit(bool disposing, bool keepOpen) {
  if (!state.editing) return;
  // Copied before close, which clears `state.editing`.
  const TextBox box = *state.editing;
  const QString text = boxTextOf(state).markdown();
  const PgRef page = on.lock();
  if (!keepOpen) close(disposing);
  // If the page has left the note meanwhile, the box is closed but nothing is written.
  if (!page || !refOf(state, *page)) return;
  // The box's page stays current while it is open; should it not be, the step belongs to it all the same.
  if (&state.current() != page.get()) state.enter(*page);
  if (&state.current() != page.get()) return;

  // The step merges into the one made while the box was kept open only if the page still has that
  // very document; any commit in between makes it a step of its own.
  const bool merge = keptDoc && keptDoc == page->doc();
  keptDoc.reset();
  QList<TextBox> boxes = page->doc()->texts();
  const auto found = std::find_if(boxes.begin(), boxes.end(), [&](const TextBox& b) { return b.id() == box.id(); });
  // An index of -1 marks a box that is not in the document yet.
  const qsizetype index = found == boxes.end() ? -1 : found - boxes.begin();

  const textBox::Look& look = state.boxLook();
  // An unset width means automatic. It turns into a fixed one below only for a wide box that runs
  // past the page's right edge with the margin shut.
  std::optional<double> fixed = width;
  if (!fixed && box.wide() && !page->marginOpen(state.sheet())) {
    // A wide box that reached into the margin is wrapped to the page once the margin is shut.
    if (textBox::edited(box, at, text, std::nullopt).rect(look).right() > pageRight)
      fixed = textBox::autoWidthAt(at, false, look.sheet);
  }
  const TextBox done = textBox::edited(box, at, text, fixed);
  if (state.sheet() && !blankText(text)) lastPlace = Place{done.rect(look).bottomLeft(), page};

  // Clearing the text is also a way to delete: a stored box left blank is removed by this step.
  if (blankText(text)) {
    if (index < 0) return;  // an empty new box leaves no trace
    boxes.removeAt(index);
  } else if (index < 0) {
    boxes.append(done);
  } else {
    const TextBox& stored = boxes[index];
    if (stored.text() == text && stored.at() == at && stored.fixedWidth() == fixed && stored.size() == box.size() &&
        stored.lineHeight() == box.lineHeight()) {
      // Nothing changed: a box kept open still merges into the step it made.
      if (keepOpen && merge) keptDoc = page->doc();
      return;
    }
    boxes[index] = done;
  }
  journal::commit(state, std::make_shared<const Doc>(page->doc()->withBoxes(std::move(boxes))), merge,
                  !(disposing || keepOpen));
  // Taken after the commit, so that the next finish can compare it with the page's document then.
  if (keepOpen) keptDoc = page->doc();
}

// Closes without storing the text typed so far, then removes the stored box by its id in one step.
void TextBoxTool::deleteEditing() {
  if (!state.editing) return;
  const QString id = state.editing->id();
  const PgRef page = on.lock();
  keptDoc.reset();
  close(false);
  if (!page || !refOf(state, *page)) return;
  if (&state.current() != page.get()) state.enter(*page);
  if (&state.current() != page.get()) return;
  QList<TextBox> boxes = page->doc()->texts();
  const qsizetype before = boxes.size();
  boxes.removeIf([&](const TextBox& b) { return b.id() == id; });
  if (boxes.size() == before) return;  // never committed: nothing to take away
  journal::commit(state, std::make_shared<const Doc>(page->doc()->withBoxes(std::move(boxes))));
}

void TextBoxTool::newHistoryEntry() {
  // Puts the last change far into the past, so the next one falls outside the merge time and gets
  // its own entry.
  lastBoxAt = -InkPageState::dayUs;
}

void TextBoxTool::resized(const TextBox& box) {
  state.editing = box;
  sync();
  editorTick.bump();
  emit state.rebuild();
  // Later boxes on PDF pages start with this size and spacing.
  if (state.current().isPdf()) lastLook = BoxLook{box.size(), box.lineHeight()};
  growSoon();
}

// -- The box's own history --

bool TextBoxTool::canUndo() const {
  return state.editing && boxHistoryPos > 0;
}

bool TextBoxTool::canRedo() const {
  // With three entries, position 2 is the newest and there is nothing to redo.
  return state.editing && boxHistoryPos < boxHistory.size() - 1;
}

bool TextBoxTool::undoStep() {
  if (!canUndo()) return false;
  // The position moves before setBox sends its rebuild, so whoever asks canUndo or canRedo then
  // gets the new answer.
  boxHistoryPos -= 1;
  setBox(boxHistory[boxHistoryPos]);
  return true;
}

bool TextBoxTool::redoStep() {
  if (!canRedo()) return false;
  boxHistoryPos += 1;
  setBox(boxHistory[boxHistoryPos]);
  return true;
}

void TextBoxTool::setBox(const TextSnap& entry) {
  PageText& text = boxTextOf(state);
  // Restoring an entry must not be recorded as a new one, so boxChanged is held off as it is
  // during loading.
  boxLoading = true;
  text.restore(entry);
  boxSeen = text.version();
  boxLoading = false;
  emit state.rebuild();
}

void TextBoxTool::boxChanged() {
  if (!state.editing || boxLoading) return;
  PageText& text = boxTextOf(state);
  // A composition is taken in once the input method commits it.
  if (text.value().isComposing()) return;
  if (text.version() == boxSeen) return;  // the selection alone moved
  boxSeen = text.version();
  const std::int64_t now = state.clock.nowUs();
  // Noted before the history changes, so that the rebuild below happens only when undo or redo
  // becomes possible or stops being so.
  const bool couldUndo = canUndo(), couldRedo = canRedo();
  const int lastIndex = int(boxHistory.size()) - 1;
  // Quick typing replaces the newest entry. Position 0 is left out so that the opened text is
  // never overwritten: from [A], the first change gives [A, B], and another within mergeUs gives
  // [A, C].
  if (boxHistoryPos == lastIndex && boxHistoryPos > 0 && now - lastBoxAt < mergeUs) {
    boxHistory[lastIndex] = text.snap();
  } else {
    // Typing after an undo drops the entries that could have been redone: at position 1 of four,
    // the last two go before the new one is added.
    boxHistory.erase(boxHistory.begin() + boxHistoryPos + 1, boxHistory.end());
    boxHistory.append(text.snap());
    boxHistoryPos += 1;
  }
  lastBoxAt = now;
  if (state.mounted() && (couldUndo != canUndo() || couldRedo != canRedo())) emit state.rebuild();
  growSoon();
}

void TextBoxTool::growSoon() {
  // However many changes come before the next frame, the box is measured once. The callback holds
  // a guarded pointer because the tool may be gone by then.
  if (growPending) return;
  growPending = true;
  state.clock.afterNextFrame([self = QPointer<TextBoxTool>(this)] {
    if (!self) return;
    self->growPending = false;
    self->boxGrows();
  });
}

// The live sizes only grow while the box is open, so deleting text does not make the page shrink
// under it; close sets them back to 0.
void TextBoxTool::boxGrows() {
  if (!state.mounted()) return;
  const std::optional<BoxEditorPlace> place = editorPlace();
  const PgRef page = on.lock();
  if (!place || !page) return;
  bool grew = false;
  if (page->isPdf()) {
    // Measures how far the frame, its grip and some padding pass the page's right edge, held
    // between 0 and the full margin. With the margin shut it is 0, so nothing is claimed.
    const double need = page->marginOpen(state.sheet())
                            ? std::clamp(at.x() + place->textWidth + 2 * inset + gripRoom - pageRight + marginPad, 0.0,
                                         pageReach::margin)
                            : 0.0;
    if (need > page->liveRight) {
      page->liveRight = need;
      grew = true;
    }
  } else {
    // Other pages grow downwards, to the bottom edge of the frame.
    const double need = at.y() + place->textHeight + 2 * inset;
    if (need > page->liveBottom) {
      page->liveBottom = need;
      grew = true;
    }
  }
  if (!grew) return;
  state.work(*page);
  state.followSizes();
}

double TextBoxTool::autoWidth() {
  // The shown width includes room for the caret, which a stored width does not, so it is taken off
  // again.
  if (const std::optional<BoxEditorPlace> place = editorPlace()) return place->textWidth - caretRoom;
  const TextBox b = state.editing ? *state.editing : TextBox(at, QString(), TextBox::defaultLineHeight, newSize);
  return textBox::measure(boxTextOf(state).markdown(), textBox::style(b), std::nullopt, state.boxLook(),
                          [](const Paragraph& p) { return p.longestLine(); });
}

// -- The box editor --

Pg* TextBoxTool::boxPage() const {
  if (!state.editing) return nullptr;
  // Null as well when the page has been destroyed while its box was open.
  return on.lock().get();
}

TextField& TextBoxTool::field() {
  if (!boxField) {
    // Makes the controller and focus if they are missing. The copies kept below share their
    // ownership, so the field's controller outlives a reset of the state's own pointer.
    boxTextOf(state);
    fieldText = state.ctl;
    fieldFocus = state.boxFocus;
    boxField = std::make_unique<TextField>(*fieldText, state.clock, systemClipboard());
    TextField::Hooks hooks;
    hooks.keys = [this](const TextKeyEvent& e) { return keys(e); };
    boxField->setHooks(hooks);
    boxField->setCaretColor(ink);
  }
  return *boxField;
}

void TextBoxTool::sync() {
  if (!state.editing) return;
  const TextBox& b = *state.editing;
  TextField& f = field();
  const TextStyle style = textBox::style(b);
  // editorPlace calls sync at every query, so style and width are set only when they differ.
  if (!(f.style() == style)) f.setStyle(style);
  const Pg* page = boxPage();
  const bool margin = page && const_cast<Pg*>(page)->marginOpen(state.sheet());
  // A fixed width wins. Otherwise the wrap width depends on the corner, so moving a box with
  // automatic width can wrap its text anew.
  const double wrap = width ? *width : textBox::autoWidthAt(at, b.wide() && margin, state.boxLook().sheet);
  if (f.width() != wrap) f.setWidth(wrap);
}

std::optional<BoxEditorPlace> TextBoxTool::editorPlace() {
  if (!state.editing || !boxPage()) return std::nullopt;
  sync();
  TextField& f = field();
  const std::shared_ptr<const Paragraph> laidOut = f.layout();
  const TextBox& b = *state.editing;
  BoxEditorPlace out;
  // An automatic box is as wide as its longest line plus the caret room, but no narrower than
  // narrowestField and no wider than the wrap width plus that room. A fixed one keeps its width
  // however short the text is.
  out.textWidth = width ? *width + caretRoom
                        : std::clamp(laidOut->longestLine() + caretRoom, narrowestField, f.width() + caretRoom);
  out.textHeight = laidOut->height();
  out.frame = QRectF(at, QSizeF(out.textWidth + 2 * inset, out.textHeight + 2 * inset));
  // The grip lies outside the frame, against its right edge, and the handle outside its left edge.
  out.grip = QRectF(out.frame.topRight(), QSizeF(gripRoom, out.frame.height()));
  // Level with the first line.
  const double down = std::max(0.0, b.size() * b.lineHeight() / 2 + inset - handleSize / 2);
  out.handle = QRectF(at.x() - handleSize, at.y() + down, handleSize, handleSize);
  out.textAt = at + QPointF(inset, inset);
  // An empty box on a sheet shows no frame, handle or grip; the parts can still be pressed.
  out.hushed = state.sheet() && boxTextOf(state).value().text.isEmpty();
  return out;
}

QPointF TextBoxTool::toBox(QPointF local) const {
  const Pg* page = boxPage();
  if (!page) return QPointF();
  // The reverse of the mapping in place, down to the box's page. With offset 100, scale 2 and the
  // page's left at 50, the pixel 300 becomes 100 in the view and 50 on the page.
  return (local - state.offset) / state.scale - QPointF(page->left, page->top - page->sideY);
}

void TextBoxTool::place() {
  const Pg* page = boxPage();
  if (!page || !boxField) return;
  const QPointF origin(page->left + at.x() + inset, page->top - page->sideY + at.y() + inset);
  boxField->setView(state.offset + origin * state.scale, state.scale);
}

std::optional<TextBoxTool::Part> TextBoxTool::partAt(QPointF local) {
  const std::optional<BoxEditorPlace> place = editorPlace();
  if (!place) return std::nullopt;
  const QPointF p = toBox(local);
  // The order matters on the shared edges: contains counts a rectangle's edge as inside, so the
  // handle and the grip win over the text there.
  if (place->handle.contains(p)) return Part::handle;
  if (place->grip.contains(p)) return Part::grip;
  if (place->frame.contains(p)) return Part::text;
  return std::nullopt;
}

bool TextBoxTool::editorDown(const PointerEvent& e, Qt::KeyboardModifiers modifiers) {
  const std::optional<Part> part = partAt(e.position);
  if (!part) return false;
  const bool mouse = e.kind == PointerKind::mouse;
  press = Press{e.pointer, *part, e.position, e.position, e.timeUs, mouse};
  switch (*part) {
    case Part::handle:
      if (mouse) state.cursor.set(Qt::ClosedHandCursor);
      break;
    case Part::grip:
      gripTravel = 0;
      break;
    case Part::text:
      // The field turns pixels into text positions with its own view, so that is brought up to
      // date before the press reaches it.
      place();
      // A mouse sets the caret at once. A finger's press has to prove itself a tap first, which
      // editorPointer decides.
      if (mouse) {
        field().pointer(e, modifiers);
        state.boxFocus->requestFocus();
      }
      break;
  }
  return true;
}

void TextBoxTool::editorPointer(const PointerEvent& e) {
  // Events of a second pointer do not disturb the press that is running.
  if (!press || press->pointer != e.pointer || !state.editing) return;
  const bool ends = e.phase == PointerPhase::up || e.phase == PointerPhase::cancel;
  const QPointF moved = e.position - press->last;
  press->last = e.position;
  // Keeps the divisions below from dividing by zero.
  const double scale = state.scale > 0 ? state.scale : 1;
  switch (press->part) {
    case Part::handle:
      if (!moved.isNull()) {
        // Movement is in pixels and the corner in page units: 30 pixels at scale 2 move the box by
        // 15.
        at += moved / scale;
        sync();
        place();
        editorTick.bump();
        growSoon();
      }
      if (ends && press->mouse) state.cursor.set(Qt::OpenHandCursor);
      break;
    case Part::grip:
      if (!moved.isNull()) {
        // Adds up the path and not the distance from the start, so 20 pixels out and 20 back count
        // as 40 and do not pass for standing still.
        gripTravel += std::hypot(moved.x(), moved.y());
        // A first drag starts from the width shown, so the box does not jump when its width turns
        // from automatic to fixed.
        width = std::max((width ? *width : autoWidth()) + moved.x() / scale, narrowestFixed);
        sync();
        editorTick.bump();
        growSoon();
      }
      // A click on the grip gives the box its automatic width back.
      if (e.phase == PointerPhase::up && gripTravel < gripClickPx) {
        // This also undoes the width that tiny movements during the click have just set.
        width.reset();
        sync();
        editorTick.bump();
      }
      break;
    case Part::text:
      if (press->mouse) {
        field().pointer(e);
      } else if (!ends && QLineF(e.position, press->at).length() >= tapPx) {
        // A finger that has travelled this far is no tap; with the press gone, the rest of its
        // events are ignored here.
        press.reset();
        return;
      } else if (e.phase == PointerPhase::up && e.timeUs - press->timeUs <= tapUs) {
        field().tap(e.position);
        state.boxFocus->requestFocus();
      }
      break;
  }
  if (ends) press.reset();
}

std::optional<Qt::CursorShape> TextBoxTool::cursorAt(QPointF local) {
  // While a handle or grip is dragged its cursor stays, even when the pointer runs ahead of the
  // part.
  if (press && press->part == Part::handle) return Qt::ClosedHandCursor;
  if (press && press->part == Part::grip) return Qt::SizeHorCursor;
  const std::optional<Part> part = partAt(local);
  if (!part) return std::nullopt;
  switch (*part) {
    case Part::handle:
      return Qt::OpenHandCursor;
    case Part::grip:
      return Qt::SizeHorCursor;
    case Part::text: {
      // A tap opens a formula; the open one takes the text cursor.
      const std::optional<TextField::FormulaItem> formula = field().formulaUnder(local);
      return formula && !formula->open ? Qt::PointingHandCursor : Qt::IBeamCursor;
    }
  }
  return std::nullopt;
}

void TextBoxTool::paintEditor(QPainter& p, const QRectF& visible) {
  const std::optional<BoxEditorPlace> place = editorPlace();
  const Pg* page = boxPage();
  if (!place || !page) return;
  const QPointF origin(page->left, page->top - page->sideY);
  if (!visible.intersects(place->bounds().translated(origin))) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(origin);
  if (!place->hushed) {
    p.setPen(QPen(inkAt(frameAlpha), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(place->frame.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  }
  p.save();
  p.translate(place->textAt);
  // `visible` is in the painter's units from before both translations, so both are taken off for
  // the field.
  field().paint(p, visible.translated(-origin - place->textAt));
  p.restore();
  if (!place->hushed) {
    paintGlyph(p, DsGlyph{moveIcon, IconStyle::Bold}, place->handle, handleIconSize, inkAt(handleAlpha));
    const QRectF& g = place->grip;
    // The bar is at most gripBarLongest high, and shorter in a low box, where it shrinks to
    // nothing rather than turning negative.
    const double barH = std::min(gripBarLongest, std::max(0.0, g.height() - 2 * inset));
    QPainterPath bar;
    bar.addRoundedRect(QRectF(g.center().x() - gripBarWidth / 2, g.center().y() - barH / 2, gripBarWidth, barH), 2, 2);
    p.fillPath(bar, inkAt(width ? gripFixedAlpha : gripAutoAlpha));
  }
  p.restore();
}

void TextBoxTool::paintInto(PageStack& stack) {
  stack.paintBoxEditor = [this](QPainter& p, const QRectF& visible) { paintEditor(p, visible); };
}

std::vector<TextBoxTool::Item> TextBoxTool::items() {
  const std::optional<BoxEditorPlace> place = editorPlace();
  const Pg* page = boxPage();
  if (!place || !page) return {};
  const QPointF origin(page->left, page->top - page->sideY);
  return {{"box-editor", place->frame.translated(origin), "Text box"},
          {"move-handle", place->handle.translated(origin), "Move"},
          {"width-grip", place->grip.translated(origin), "Width"}};
}

KeyResult TextBoxTool::keys(const TextKeyEvent& e) {
  PageText& text = boxTextOf(state);
  // The line keys get each event first, key releases included; everything after them acts on
  // presses only.
  if (lineKeys(text, e, &systemClipboard()) == KeyResult::handled) return KeyResult::handled;
  if (e.phase == TextKeyEvent::Phase::up) return KeyResult::ignored;
  if (state.hooks.textKeys && state.hooks.textKeys(text, field(), e)) return KeyResult::handled;
  const Qt::KeyboardModifiers mods = e.modifiers & ~Qt::KeypadModifier;
  // The key yields true for undo, false for redo and nothing for any other key. Both go through
  // the journal, not straight to this box's history.
  if (const auto undo = journal::undoKey(QKeyCombination(mods, Qt::Key(e.key)))) {
    if (*undo)
      journal::undoAny(state);
    else
      journal::redoAny(state);
    return KeyResult::handled;
  }
  if (e.key == Qt::Key_Escape && mods == Qt::NoModifier) {
    if (state.popup) return KeyResult::ignored;  // the screen closes the popup first
    finishEdit();
    // On a sheet, Escape hands the keyboard on after the box has closed.
    if (state.sheet() && state.targets.focusKeys) state.targets.focusKeys();
    return KeyResult::handled;
  }
  return KeyResult::ignored;
}

void TextBoxTool::showIn(QWidget& area, TextFieldHost& host) {
  TextField& f = field();
  TextFocus* node = state.boxFocus.get();
  QPointer<TextFieldHost> h(&host);
  connect(node, &TextFocus::focusRequested, &host, [this, h] {
    // The host gets the field before it takes the focus, so the first key already goes to this
    // box.
    h->setField(&field());
    h->setFocus(Qt::OtherFocusReason);
  });
  connect(node, &TextFocus::changed, &host, [this, h, node] {
    if (node->hasFocus()) h->setField(&field());
    field().setFocused(node->hasFocus());
    // The bars show the box's actions while it has the focus.
    emit state.rebuild();
  });
  // Only what changed is painted again: a key costs the lines it touched.
  QPointer<QWidget> a(&area);
  const auto repaint = [this, a] {
    if (!a) return;
    // dirty replaces its record of what was shown, so its result has to be used: a second call
    // right after would find no difference.
    const QRect r = dirty() & a->rect();
    if (!r.isEmpty()) a->update(r);
  };
  connect(&f, &TextField::repaint, &area, repaint);
  connect(&editorTick, &Notifier::changed, &area, repaint);
}

QRect TextBoxTool::dirty() {
  const std::optional<Shown> was = std::move(shown);
  shown.reset();
  const std::optional<BoxEditorPlace> place = editorPlace();
  // Once the box has closed, the area it last covered is painted again, to remove it.
  if (!place) return was ? was->pixels : QRect();
  const Pg* page = boxPage();
  const QPointF origin(page->left, page->top - page->sideY);
  const QTransform view = state.view();
  TextField& f = field();
  PageText& text = boxTextOf(state);
  Shown now;
  now.pixels = view.mapRect(place->bounds().translated(origin).adjusted(-2, -2, 2, 2)).toAlignedRect();
  now.place = *place;
  now.view = view;
  now.layout = f.layout();
  now.text = text.value().text;
  now.marks = text.marks();
  now.value = text.value();
  now.caret = f.caretShown();
  now.plain = !text.formula() && !text.preview();
  shown = now;
  // The whole editor is painted again when nothing was shown before, when its geometry or the view
  // changed, when a formula or preview was or is open, or when marks changed under the same text.
  // Past this point the frame is unchanged.
  if (!was || was->place != now.place || was->view != now.view || !was->plain || !now.plain ||
      (was->text == now.text && was->marks != now.marks))
    return was ? was->pixels | now.pixels : now.pixels;

  // The lines that differ: from the first that does, counted from the top,
  // to the first that does, counted from the bottom; then those under the
  // selection, caret and composition before and after.
  const QList<LineMetrics>& before = was->layout->lines();
  const QList<LineMetrics>& after = now.layout->lines();
  // Compares two lines by position, height and characters. From the bottom, positions are measured
  // from the end of the layout, so lines match even if the text above them changed its height.
  const auto same = [&](const LineMetrics& a, const LineMetrics& b, bool fromTop) {
    const double ya = fromTop ? a.top : was->layout->height() - a.top;
    const double yb = fromTop ? b.top : now.layout->height() - b.top;
    return ya == yb && a.height == b.height &&
           QStringView(was->text).mid(a.start, a.end - a.start) == QStringView(now.text).mid(b.start, b.end - b.start);
  };
  qsizetype top = 0;
  while (top < before.size() && top < after.size() && same(before[top], after[top], true)) ++top;
  // Limited to the lines not matched from the top, so none is counted twice. If only the third of
  // five lines differs, top and tail are both 2 and the band covers that line alone.
  qsizetype tail = 0;
  while (tail < before.size() - top && tail < after.size() - top &&
         same(before[before.size() - 1 - tail], after[after.size() - 1 - tail], false))
    ++tail;
  std::optional<std::pair<double, double>> band;
  const auto rows = [&](double from, double to) {
    band = band ? std::pair{std::min(band->first, from), std::max(band->second, to)} : std::pair{from, to};
  };
  if (top < before.size() - tail)
    rows(before[top].top, before[before.size() - 1 - tail].top + before[before.size() - 1 - tail].height);
  if (top < after.size() - tail)
    rows(after[top].top, after[after.size() - 1 - tail].top + after[after.size() - 1 - tail].height);
  const auto rangeRows = [&](const Paragraph& laid, int from, int to) {
    // Positions are held within the laid-out text, so a value that does not fit its layout cannot
    // ask for a caret outside it.
    const int length = int(laid.paraSpec().text.size());
    const QRectF a = laid.caretRect({std::clamp(std::min(from, to), 0, length), Affinity::downstream});
    // The end leans upstream, so a range that ends at a wrap stays on the line it ends on and does
    // not take in the next.
    const QRectF b = laid.caretRect({std::clamp(std::max(from, to), 0, length), Affinity::upstream});
    rows(std::min(a.top(), b.top()), std::max(a.bottom(), b.bottom()));
  };
  const auto selected = [&](const Paragraph& laid, const TextValue& value) {
    // A value without a selection is treated as having its caret at the end of the text.
    const Selection sel = value.hasSelection() ? value.selection : Selection::caret(int(value.text.size()));
    rangeRows(laid, sel.base, sel.extent);
    if (value.isComposing()) rangeRows(laid, value.composing.start, value.composing.end);
  };
  if (was->value != now.value || was->caret != now.caret) {
    // Both the old and the new rows are needed: the first to wipe the old caret or selection, the
    // second to draw the new one.
    selected(*was->layout, was->value);
    selected(*now.layout, now.value);
  }
  if (!band) return {};
  // The band is as wide as the frame, up to the grip, with a unit above and below for what reaches
  // past the rows.
  const QRectF lines(QPointF(place->frame.left(), place->textAt.y() + band->first - 1),
                     QPointF(place->grip.left(), place->textAt.y() + band->second + 1));
  return view.mapRect(lines.translated(origin)).toAlignedRect().adjusted(-2, -2, 2, 2);
}

void TextBoxTool::dispose() {
  press.reset();
  growPending = false;
}

}  // namespace plumwick
