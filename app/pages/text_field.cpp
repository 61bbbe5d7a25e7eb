/*
 * Turns keys, pointer events, taps and input-method edits into new text values for a PageText,
 * then lays out and paints the result. Text changes and caret moves in the text end in edit(),
 * which runs the input formatter, hands the value to the controller, restarts the blink and sends
 * the signals. Offsets are found through layout(), which keeps the paragraph and its spans until
 * something they depend on changes. Beside the selection the field holds the affinity, which picks
 * the line at a soft wrap; it has to be set before select() or edit(), because those send
 * caretMoved at once.
 */
#include "app/pages/text_field.h"

#include <QGuiApplication>
#include <QLineF>
#include <QPainter>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <map>

#include "app/formula/formula_editor.h"
#include "app/formula/formula_elements.h"
#include "app/model/line_styles.h"
#include "app/model/styled_display.h"
#include "app/pages/text_focus.h"

namespace plumwick {

namespace {

// The paragraph engine's formula sizes and painting are reached only here, so
// a change of how they are handed over touches these two functions.
std::shared_ptr<const Paragraph> layoutSpans(const QList<Span>& spans, const TextStyle& base, double width,
                                             const FormulaLook& look) {
  return Paragraph::layout(paragraphSpec(spans, base, look), width);
}

PlaceholderPainter paintFormulas(const QList<Span>& spans, const FormulaLook& look) {
  return formulaPainter(spans, look);
}

// Formula sizes by LaTeX and size: a keystroke lays the text out again, and
// typesetting every formula of a page for it would cost more than the rest.
FormulaLook cachedSizes(FormulaLook look) {
  using Key = std::pair<QString, double>;
  // Copies of the look copy the function too, so the map sits behind a shared pointer and they all
  // fill one cache. The capture takes the old function before the assignment replaces it;
  // otherwise a miss would call itself.
  auto sizes = std::make_shared<std::map<Key, InlineBox>>();
  look.dimensions = [sizes, measure = look.dimensions](const QString& latex, double size) {
    const Key key{latex, size};
    if (const auto found = sizes->find(key); found != sizes->end()) return found->second;
    // Emptying the map at 1024 entries bounds it; a dropped size is measured again when next asked
    // for. Sizes are returned by value, so clearing leaves no caller with a dangling reference.
    if (sizes->size() >= 1024) sizes->clear();
    return sizes->emplace(key, measure(latex, size)).first->second;
  };
  return look;
}

// Clicks this close in pixels count towards a double or triple click.
constexpr double clickSlop = 4;

// Looks at the first UTF-16 unit alone: Tab (9), Escape (27) and Delete (127) are refused, as is
// empty text, which modifier keys produce.
bool printable(const QString& text) {
  return !text.isEmpty() && text[0].unicode() > 31 && text[0].unicode() != 127;
}

}  // namespace

TextField::TextField(PageText& controller, FrameClock& clock, FormulaClipboard& clipboard, QObject* parent)
    : QObject(parent), ctl(controller), clock(clock), clipboard(clipboard), blink(clock) {
  // The open formula shows its editor live, with the field's caret blink.
  formulas = cachedSizes(formulaLook([this] {
    // Read through a callback, so the look built once here follows whichever formula is open when
    // it is asked. The flag joins the blink phase and the focus, so a formula's caret blinks in
    // step with the field's timer.
    return OpenFormula{ctl.formulaAt(), ctl.formula(), caretOn && ctl.focused()};
  }));
  connect(&ctl, &PageText::changed, this, &TextField::repaint);
}

TextField::~TextField() = default;

void TextField::setStyle(const TextStyle& style) {
  base = style;
  emit repaint();
}

void TextField::setWidth(double width) {
  maxWidth = width;
  emit repaint();
}

void TextField::setView(QPointF origin, double scale) {
  // A zero, negative or NaN scale becomes 1, since toField() divides by it.
  scale = scale > 0 ? scale : 1;
  if (origin == viewOrigin && scale == viewScale) return;
  viewOrigin = origin;
  viewScale = scale;
  emit repaint();
  // The caret's offset is unchanged, but its pixels are not, and input methods place their windows
  // by pixels.
  emit caretMoved();
}

// The inverse of toField(): with origin (10, 20) and scale 2, a 3 × 4 rectangle at (5, 5) lands at
// (20, 30) with size 6 × 8.
QRectF TextField::toPixels(const QRectF& rect) const {
  return QRectF(viewOrigin + rect.topLeft() * viewScale, rect.size() * viewScale);
}

std::shared_ptr<const Paragraph> TextField::layout() {
  const TextValue& v = ctl.value();
  // Each input of the layout is compared with the one it was built from, so a new input needs a
  // field here and an assignment below, or stale text stays on screen. The text itself is compared
  // last, as the longest check.
  if (laidOut && laidVersion == ctl.version() && laidFormula == ctl.formulaAt() && laidPreview == ctl.preview() &&
      laidStyle == base && laidWidth == maxWidth && laidText == v.text)
    return laidOut;
  // The spans are kept with the paragraph because paint() and formulaItems() match its
  // placeholders with them. Both must call layout() before they read the spans.
  laidSpans = ctl.buildTextSpan(base, v.isComposing(), false);
  laidOut = layoutSpans(laidSpans, base, maxWidth, formulas);
  laidVersion = ctl.version();
  laidFormula = ctl.formulaAt();
  laidPreview = ctl.preview();
  laidStyle = base;
  laidWidth = maxWidth;
  laidText = v.text;
  return laidOut;
}

// The extent is the end that moves while a selection grows, so it is the caret. Without a
// selection the caret counts as being at the end of the text, which is also where
// replaceSelection() types.
int TextField::caretOffset() const {
  const TextValue& v = ctl.value();
  return v.hasSelection() ? v.selection.extent : int(v.text.size());
}

TextPosition TextField::caretPosition() {
  return {caretOffset(), affinity};
}

QRectF TextField::caretRect() {
  const QRectF r = layout()->caretRect(caretPosition());
  // Centred on the insertion point: at x = 10 a caret 2 units wide covers 9 to 11.
  return QRectF(r.x() - caretWidth / 2, r.y(), caretWidth, r.height());
}

void TextField::setFocused(bool focus) {
  // The controller has to know first: scheduleBlink() asks it for the focus and would otherwise
  // stop the timer instead of starting it.
  ctl.setFocused(focus);
  if (focus)
    restartBlink();
  else
    blink.stop();
  emit repaint();
}

// Starts again with the caret visible, so it does not vanish while someone types or moves it.
void TextField::restartBlink() {
  caretOn = true;
  scheduleBlink();
}

void TextField::scheduleBlink() {
  if (!ctl.focused()) return blink.stop();
  // Each tick flips the caret and arms the next one, giving half a second on and half a second
  // off. The chain ends at the first call that finds the focus gone.
  blink.start(blinkUs, [this] {
    caretOn = !caretOn;
    emit repaint();
    scheduleBlink();
  });
}

void TextField::edit(const QString& text, Selection selection, TextRange composing) {
  const TextValue& old = ctl.value();
  TextValue next{text, selection, composing};
  // While a preedit is shown the text passes unformatted, as the input method still owns that
  // range and counts on its offsets. Otherwise the formatter compares the old value with the new
  // one and may change both text and selection, so callers must not assume that their offsets
  // survive.
  if (!next.isComposing()) {
    const EditValue formatted = formatter.formatEditUpdate({old.text, old.selection}, {text, selection});
    next.text = formatted.text;
    next.selection = formatted.selection;
    next.composing = {-1, -1};
  }
  ctl.setValue(std::move(next));
  restartBlink();
  emit caretMoved();
  emit repaint();
}

// Clamps both ends to the text, then passes the unchanged text through edit(). The composing range
// is left at its default there, so selecting also ends a composition.
void TextField::select(Selection selection) {
  const int length = int(ctl.value().text.size());
  selection.base = std::clamp(selection.base, 0, length);
  selection.extent = std::clamp(selection.extent, 0, length);
  edit(ctl.value().text, selection);
}

void TextField::caretAt(QPointF pixels) {
  const TextPosition p = layout()->positionAt(toField(pixels));
  // At a soft wrap one offset has two places, the end of one line and the start of the next; the
  // affinity remembers which of them was hit.
  affinity = p.affinity;
  goalX.reset();
  select(Selection::caret(p.offset));
}

// Shared by typing, pasting, cutting and deleting a selection. In "abcd" with 1 to 3 selected,
// typing "x" gives "axd" and the caret at 2. An empty text just deletes.
void TextField::replaceSelection(const QString& text) {
  if (locked) return;
  const TextValue& v = ctl.value();
  const int length = int(v.text.size());
  const Selection sel = v.hasSelection() ? v.selection : Selection::caret(length);
  const int start = sel.start(), end = sel.end();
  affinity = Affinity::downstream;
  goalX.reset();
  edit(v.text.left(start) + text + v.text.mid(end), Selection::caret(start + int(text.size())));
}

// Steps over a whole grapheme cluster, so a surrogate pair or a letter with combining marks is not
// split. The finder answers -1 when there is no further boundary, which becomes the end of the
// text.
int TextField::nextGrapheme(int from) const {
  const QString& text = ctl.value().text;
  if (from >= text.size()) return int(text.size());
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(from);
  const qsizetype next = finder.toNextBoundary();
  return next < 0 ? int(text.size()) : int(next);
}

int TextField::previousGrapheme(int from) const {
  const QString& text = ctl.value().text;
  if (from <= 0) return 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(from);
  const qsizetype previous = finder.toPreviousBoundary();
  return previous < 0 ? 0 : int(previous);
}

// Stops where a word ends, passing over the spaces before it: in "ab  cd" it goes from 0 to 2, and
// from 2 to 6.
int TextField::wordRight(int from) const {
  const QString& text = ctl.value().text;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
  finder.setPosition(from);
  for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary())
    if (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem) return int(at);
  return int(text.size());
}

// The mirror of wordRight(), stopping at word starts: in "ab  cd" it goes from 6 to 4, and from 4
// to 0.
int TextField::wordLeft(int from) const {
  const QString& text = ctl.value().text;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
  finder.setPosition(from);
  for (qsizetype at = finder.toPreviousBoundary(); at >= 0; at = finder.toPreviousBoundary())
    if (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem) return int(at);
  return 0;
}

void TextField::deleteBackward(bool word) {
  const TextValue& v = ctl.value();
  if (locked) return;
  // A selection is deleted as it is, whether or not a whole word was asked for.
  if (v.hasSelection() && !v.selection.isCollapsed()) return replaceSelection(QString());
  const int caret = caretOffset();
  const int from = word ? wordLeft(caret) : previousGrapheme(caret);
  // At the start of the text nothing changes, so no edit is sent.
  if (from == caret) return;
  affinity = Affinity::downstream;
  goalX.reset();
  edit(v.text.left(from) + v.text.mid(caret), Selection::caret(from));
}

void TextField::deleteForward(bool word) {
  const TextValue& v = ctl.value();
  if (locked) return;
  if (v.hasSelection() && !v.selection.isCollapsed()) return replaceSelection(QString());
  const int caret = caretOffset();
  const int to = word ? wordRight(caret) : nextGrapheme(caret);
  if (to == caret) return;
  goalX.reset();
  // The caret keeps its offset, since the text removed lies behind it.
  edit(v.text.left(caret) + v.text.mid(to), Selection::caret(caret));
}

// Extending keeps the base and moves the extent, so the selection may run backwards. With no
// selection to extend, the anchor is the target itself and the result is a plain caret.
void TextField::move(int offset, bool extend) {
  const TextValue& v = ctl.value();
  const int anchor = v.hasSelection() ? v.selection.base : offset;
  select(extend ? Selection{anchor, offset} : Selection::caret(offset));
}

void TextField::moveVertical(bool up, bool extend) {
  const std::shared_ptr<const Paragraph> l = layout();
  const TextPosition at = caretPosition();
  const int line = l->lineAt(at);
  // The first vertical step fixes the goal and later ones reuse it. Starting at x = 120, a caret
  // that passes through a line only 40 wide returns to 120 on the next long one. Horizontal moves,
  // edits and clicks clear it.
  if (!goalX) goalX = l->caretRect(at).x();
  const double x = *goalX;
  const int target = line + (up ? -1 : 1);
  // Above the first line or below the last, the caret goes to the very start or end of the text;
  // the goal is kept, so stepping back returns to the old column.
  if (target < 0 || target >= l->lines().size()) {
    affinity = Affinity::downstream;
    const double keep = x;
    move(up ? 0 : int(ctl.value().text.size()), extend);
    goalX = keep;
    return;
  }
  const LineMetrics& m = l->lines()[target];
  // Aiming at the middle of the target line's height keeps the hit inside that line when line
  // heights differ.
  const TextPosition p = l->positionAt({x, m.top + m.height / 2});
  affinity = p.affinity;
  move(p.offset, extend);
  goalX = x;
}

void TextField::copyPlain(bool cut) {
  const TextValue& v = ctl.value();
  if (!v.hasSelection() || v.selection.isCollapsed()) return;
  clipboard.setText(v.text.mid(v.selection.start(), v.selection.end() - v.selection.start()));
  // replaceSelection() does nothing in a read-only field, so a cut there comes down to a copy.
  if (cut) replaceSelection(QString());
}

void TextField::pastePlain() {
  if (locked) return;
  // The answer may come after the field is gone, hence the guarded pointer. The text lands on the
  // selection as it is by then, and replaceSelection() checks again for read-only.
  clipboard.readText([guard = QPointer<TextField>(this)](std::optional<QString> text) {
    if (!guard || !text) return;
    QString pasted = *text;
    pasted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    guard->replaceSelection(pasted);
  });
}

bool TextField::key(const TextKeyEvent& event) {
  // Releases go to the hook alone; the editing below happens on presses and repeats.
  if (event.phase == TextKeyEvent::Phase::up) return keyHooks.keys && keyHooks.keys(event) == KeyResult::handled;
  if (keyHooks.keys && keyHooks.keys(event) == KeyResult::handled) {
    // Keys of an open formula move its caret: show it at once.
    restartBlink();
    emit repaint();
    return true;
  }
  const Qt::KeyboardModifiers mods = event.modifiers;
  const bool command = mods & (Qt::ControlModifier | Qt::MetaModifier);
  const bool shift = mods & Qt::ShiftModifier;
  const bool alt = mods & Qt::AltModifier;
  const TextValue& v = ctl.value();
  const int length = int(v.text.size());
  const int caret = caretOffset();
  const bool ranged = v.hasSelection() && !v.selection.isCollapsed();

  switch (event.key) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const bool right = event.key == Qt::Key_Right;
      affinity = Affinity::downstream;
      goalX.reset();
      // A plain arrow collapses a selection to its edge without a further step: with 2 to 5
      // selected, Right goes to 5 and Left to 2.
      if (ranged && !shift && !command) {
        move(right ? v.selection.end() : v.selection.start(), false);
      } else if (command) {
        move(right ? wordRight(caret) : wordLeft(caret), shift);
      } else {
        move(right ? nextGrapheme(caret) : previousGrapheme(caret), shift);
      }
      return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
      moveVertical(event.key == Qt::Key_Up, shift);
      return true;
    case Qt::Key_Home:
    case Qt::Key_End: {
      const bool home = event.key == Qt::Key_Home;
      goalX.reset();
      if (command) {
        affinity = Affinity::downstream;
        move(home ? 0 : length, shift);
        return true;
      }
      // The line is looked up with the old affinity, so it must be found before the affinity is
      // set below.
      const std::shared_ptr<const Paragraph> l = layout();
      const LineMetrics& line = l->lines()[l->lineAt(caretPosition())];
      // The end of a soft-wrapped line has the same offset as the start of the next one. Upstream
      // keeps the caret on the line where End was pressed; after a hard break or at the end of the
      // text there is no such double place.
      affinity = home || line.hardBreak || line.end >= length ? Affinity::downstream : Affinity::upstream;
      move(home ? line.start : line.end, shift);
      return true;
    }
    case Qt::Key_Backspace:
      deleteBackward(command);
      return true;
    case Qt::Key_Delete:
      deleteForward(command);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      replaceSelection(QStringLiteral("\n"));
      return true;
    default:
      break;
  }
  // Control with Alt is left out because AltGr arrives that way on Windows; its characters are
  // typed further down.
  if (command && !alt) {
    switch (event.key) {
      case Qt::Key_A:
        goalX.reset();
        select({0, length});
        return true;
      case Qt::Key_C:
        keyHooks.copy ? keyHooks.copy() : copyPlain(false);
        return true;
      case Qt::Key_X:
        keyHooks.cut ? keyHooks.cut() : copyPlain(!locked);
        return true;
      case Qt::Key_V:
        keyHooks.paste ? keyHooks.paste() : pastePlain();
        return true;
      default:
        return false;
    }
  }
  if (!printable(event.text) || (command && !alt)) return false;
  replaceSelection(event.text);
  return true;
}

bool TextField::openFormulaAt(QPointF point) {
  const std::shared_ptr<const Paragraph> l = layout();
  for (const Placeholder& ph : l->paraSpec().placeholders) {
    // The open formula is skipped, since opening it again is not what a press inside it means;
    // tap() and pointer() handle that case before they come here.
    if (ph.offset == ctl.formulaAt()) continue;
    const std::optional<QRectF> rect = l->placeholderRect(ph.id);
    if (!rect || !rect->contains(point)) continue;
    openFormula(ph.offset);
    return true;
  }
  return false;
}

void TextField::openFormula(int position) {
  // The formula is opened before the focus is requested, so whatever reacts to the focus already
  // finds it open.
  ctl.openFormula(position);
  if (TextFocus* node = ctl.focusNode()) node->requestFocus();
  emit caretMoved();
  emit repaint();
}

std::optional<QRectF> TextField::openFormulaRect() {
  if (!ctl.formula()) return std::nullopt;
  const std::shared_ptr<const Paragraph> l = layout();
  for (const Placeholder& ph : l->paraSpec().placeholders)
    if (ph.offset == ctl.formulaAt()) return l->placeholderRect(ph.id);
  return std::nullopt;
}

void TextField::formulaPointer(QPointF point, bool select) {
  const std::optional<QRectF> rect = openFormulaRect();
  if (!rect) return;
  // The field sits at the placeholder's top left, at the size the layout gave the open formula.
  FormulaField{ctl.formula(), ctl.formulaSize()}.pointer(point - rect->topLeft(), select);
  restartBlink();
  emit caretMoved();
  emit repaint();
}

QList<TextField::FormulaItem> TextField::formulaItems() {
  // Must come first: it brings laidSpans up to date with the placeholders walked below.
  const std::shared_ptr<const Paragraph> l = layout();
  std::map<int, QString> latex;
  for (const Span& span : laidSpans)
    if (span.formula) latex[span.formula->position] = span.formula->latex;
  QList<FormulaItem> items;
  for (const Placeholder& ph : l->paraSpec().placeholders) {
    const std::optional<QRectF> rect = l->placeholderRect(ph.id);
    if (!rect) continue;
    const bool open = ctl.formula() && ph.offset == ctl.formulaAt();
    items.append({ph.offset, toPixels(*rect), open ? ctl.formula()->latex() : latex[ph.offset], open});
  }
  return items;
}

std::optional<TextField::FormulaItem> TextField::formulaUnder(QPointF pixels) {
  for (const FormulaItem& item : formulaItems())
    if (item.rect.contains(pixels)) return item;
  return std::nullopt;
}

// The formula helpers take field units, while caretAt() converts for itself and so gets the raw
// pixels.
void TextField::tap(QPointF pixels) {
  const QPointF at = toField(pixels);
  if (const std::optional<QRectF> open = openFormulaRect(); open && open->contains(at))
    return formulaPointer(at, false);
  if (openFormulaAt(at)) return;
  caretAt(pixels);
}

void TextField::pointer(const PointerEvent& event, Qt::KeyboardModifiers modifiers) {
  const QPointF at = toField(event.position);
  if (formulaDrag) {
    // A press that began in the open formula stays the formula's until its up.
    if (event.phase == PointerPhase::move) formulaPointer(at, true);
    if (event.phase == PointerPhase::up || event.phase == PointerPhase::cancel) formulaDrag = false;
    if (event.phase != PointerPhase::down) return;
  }
  switch (event.phase) {
    case PointerPhase::down: {
      formulaDrag = false;
      if (!(event.buttons & PointerEvent::primaryButton)) return;
      if (const std::optional<QRectF> open = openFormulaRect(); open && open->contains(at)) {
        dragging = false;
        // Forgets earlier clicks, so the next press in the text counts as a single one.
        clicks = 0;
        formulaDrag = true;
        formulaPointer(at, false);
        return;
      }
      if (openFormulaAt(at)) return;
      const std::int64_t intervalUs = std::int64_t(QGuiApplication::styleHints()->mouseDoubleClickInterval()) * 1000;
      const bool near = QLineF(event.position, lastClickAt).length() <= clickSlop;
      // Presses within the system's interval and the slop count 1, 2, 3, and a fourth starts again
      // at 1. The distance is measured in host pixels, so the zoom does not change it.
      clicks = clicks > 0 && clicks < 3 && near && event.timeUs - lastClickUs <= intervalUs ? clicks + 1 : 1;
      lastClickUs = event.timeUs;
      lastClickAt = event.position;
      const std::shared_ptr<const Paragraph> l = layout();
      const TextPosition p = l->positionAt(at);
      affinity = p.affinity;
      goalX.reset();
      dragging = true;
      if (clicks == 1) {
        // A negative start marks a drag by characters; the other two cases store the word or line
        // that the drag grows from.
        dragUnit = {-1, -1};
        const TextValue& v = ctl.value();
        if ((modifiers & Qt::ShiftModifier) && v.hasSelection())
          select({v.selection.base, p.offset});
        else
          select(Selection::caret(p.offset));
      } else if (clicks == 2) {
        const auto [start, end] = l->wordAt(p.offset);
        dragUnit = {start, end};
        select({start, end});
      } else {
        // This lineAt() gets the text and no layout, so soft wraps do not count, unlike the
        // paragraph's own lineAt().
        dragUnit = lineAt(ctl.value().text, p.offset);
        select({dragUnit.start, dragUnit.end});
      }
      return;
    }
    case PointerPhase::move: {
      if (!dragging) return;
      const std::shared_ptr<const Paragraph> l = layout();
      const TextPosition p = l->positionAt(at);
      affinity = p.affinity;
      if (dragUnit.start < 0) {
        const TextValue& v = ctl.value();
        select({v.hasSelection() ? v.selection.base : p.offset, p.offset});
        return;
      }
      TextRange unit = clicks == 2 ? TextRange{l->wordAt(p.offset).first, l->wordAt(p.offset).second}
                                   : lineAt(ctl.value().text, p.offset);
      // The unit first clicked stays selected in both directions. With 4 to 9 clicked, dragging
      // back into a word at 0 to 3 selects from 9 to 0, and dragging on into one at 11 to 16
      // selects from 4 to 16.
      if (p.offset < dragUnit.start)
        select({dragUnit.end, unit.start});
      else
        select({dragUnit.start, std::max(unit.end, dragUnit.end)});
      return;
    }
    case PointerPhase::up:
    case PointerPhase::cancel:
      dragging = false;
      return;
    case PointerPhase::hover:
      return;
  }
}

void TextField::inputMethod(const ImeEdit& imeEdit) {
  if (locked) return;
  const TextValue& v = ctl.value();
  const int length = int(v.text.size());
  // The range to replace is the old preedit while composing, else the selection, else the empty
  // place at the end.
  int from = length, to = length;
  if (v.isComposing()) {
    from = std::clamp(std::min(v.composing.start, v.composing.end), 0, length);
    to = std::clamp(std::max(v.composing.start, v.composing.end), 0, length);
  } else if (v.hasSelection()) {
    from = v.selection.start();
    to = v.selection.end();
  }
  // An event that carries just a selection must leave here; going on would delete the selected
  // text and insert nothing.
  if (imeEdit.preedit.isEmpty() && imeEdit.commit.isEmpty() && imeEdit.replaceLength == 0 && imeEdit.selection &&
      !v.isComposing()) {
    select(*imeEdit.selection);
    return;
  }
  QString text = v.text.left(from) + v.text.mid(to);
  int at = from;
  // The input method's own range is removed after the old preedit, so it counts in the text
  // without it. In "hello" with the caret at 5, start -2, length 2 and the commit "p!" first leave
  // "hel" with the insertion point at 3, then give "help!".
  if (imeEdit.replaceLength > 0) {
    const int rs = std::clamp(at + imeEdit.replaceStart, 0, int(text.size()));
    const int re = std::clamp(rs + imeEdit.replaceLength, rs, int(text.size()));
    text.remove(rs, re - rs);
    if (at >= re)
      at -= re - rs;
    else if (at > rs)
      at = rs;
  }
  text.insert(at, imeEdit.commit + imeEdit.preedit);
  const int preStart = at + int(imeEdit.commit.size());
  const int preLength = int(imeEdit.preedit.size());
  // An empty preedit yields -1, -1, which ends the composition and lets edit() run the formatter.
  const TextRange composing = preLength > 0 ? TextRange{preStart, preStart + preLength} : TextRange{-1, -1};
  Selection sel = Selection::caret(preStart + std::clamp(imeEdit.preeditCaret.value_or(preLength), 0, preLength));
  // These are absolute offsets into the finished text, so they are clamped after the insertion.
  // While a preedit is shown, the caret inside it wins.
  if (imeEdit.selection && preLength == 0) {
    const int n = int(text.size());
    sel = {std::clamp(imeEdit.selection->base, 0, n), std::clamp(imeEdit.selection->extent, 0, n)};
  }
  affinity = Affinity::downstream;
  goalX.reset();
  edit(text, sel, composing);
}

void TextField::paint(QPainter& painter, std::optional<QRectF> clip) {
  const std::shared_ptr<const Paragraph> l = layout();
  const TextValue& v = ctl.value();
  QList<Overlay> overlays;
  // With a formula open the caret is in the formula, so the selection of the text around it is not
  // painted.
  if (ctl.focused() && !ctl.formula() && v.hasSelection() && !v.selection.isCollapsed())
    overlays.append({v.selection.start(), v.selection.end(), ctl.selectionColor(), std::nullopt});
  if (v.isComposing())
    overlays.append({std::min(v.composing.start, v.composing.end), std::max(v.composing.start, v.composing.end),
                     std::nullopt, base.color.value_or(caretColor)});
  l->paint(painter, QPointF(0, 0), overlays, paintFormulas(laidSpans, formulas), clip);
  // Painted last, to lie above the text and the overlays.
  if (caretShown() && v.selection.isCollapsed()) painter.fillRect(caretRect(), QColor::fromRgba(caretArgb));
}

}  // namespace plumwick
