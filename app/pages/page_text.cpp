/*
 * Keeps a rich text's plain string, marks and selection in step and tells listeners of changes
 * through one signal. Edits from the field enter at setValue, which passes them to the open
 * formula's editor or reduces them to one replaced range and moves the marks along. Loading,
 * pasting and undo replace the whole text through setAndCount. An inline formula is one
 * placeholder character in the string plus a mark at the same offset that holds its LaTeX, so both
 * have to change together. The change counter follows text and marks: a plain caret move emits the
 * signal without raising it.
 */
#include "app/pages/page_text.h"

#include <QTextBoundaryFinder>
#include <algorithm>

#include "app/design/ds.h"
#include "app/formula/formula_editor.h"
#include "app/model/markdown.h"
#include "app/model/typing_shortcuts.h"

namespace plumwick {

namespace {

constexpr std::uint32_t formulaDefaultColor = 0xFF111111;
constexpr double formulaDefaultTextSize = 17;
constexpr double formulaFactor = 1.12;

// Replaces the alpha byte rather than multiplying it, so the colour's own alpha is lost. An alpha
// of 0.28 gives 71.4, rounded to 71. Values must stay within 0 to 1 to fit the byte.
std::uint32_t withAlpha(std::uint32_t argb, double alpha) {
  return (std::uint32_t(std::lround(alpha * 255)) << 24) | (argb & 0x00FFFFFF);
}

// The user-perceived characters of a text, in order.
QStringList graphemes(const QString& text) {
  QStringList out;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype from = 0;
  while (finder.toNextBoundary() >= 0) {
    const qsizetype at = finder.position();
    if (at > from) out.append(text.mid(from, at - from));
    from = at;
  }
  return out;
}

}  // namespace

// Offsets in the result count in the old text. The caret is tried first because comparing strings
// alone is ambiguous: typing "a" at the start of "aa" gives "aaa", which a prefix scan would place
// at the end.
detail::TextChange detail::findChange(const TextValue& old, const QString& text) {
  const QString& was = old.text;
  const int oldLen = int(was.size()), newLen = int(text.size());
  const Selection sel = old.selection;
  if (sel.isCollapsed() && sel.base >= 0 && sel.base <= oldLen) {
    const int c = sel.base;
    const int c2 = c + (newLen - oldLen);
    const QStringView t(text), w(was);
    if (newLen > oldLen && t.left(c) == w.left(c) && t.mid(c2) == w.mid(c)) return {c, c, text.mid(c, c2 - c)};
    // Backspace moves the caret back by what was removed: "aaa" with the caret at 2 becoming "aa"
    // gives c2 = 1, so the range 1 to 2 went.
    if (newLen < oldLen && c2 >= 0 && t.left(c2) == w.left(c2) && t.mid(c2) == w.mid(c)) return {c2, c, QString()};
  }
  int i = 0;
  const int shorter = std::min(oldLen, newLen);
  while (i < shorter && was[i] == text[i]) ++i;
  // The suffix may only use what the prefix left over, otherwise the two overlap and the end falls
  // before the start. "aa" to "aaa" matches 2 in front and so 0 behind: "a" inserted at 2.
  int j = 0;
  while (j < shorter - i && was[oldLen - 1 - j] == text[newLen - 1 - j]) ++j;
  return {i, oldLen - j, text.mid(i, newLen - j - i)};
}

PageText::PageText(double blockAir, QObject* parent)
    : QObject(parent), theme(colorArgb(Ds::theme().primary)), air(blockAir) {}

// The editor member is destroyed after this body, so its signals are cut off first and cannot
// reach a half-destroyed controller.
PageText::~PageText() {
  if (editor) editor->disconnect(this);
}

QString PageText::markdown() const {
  return toMarkdown(styled());
}

// Returns whether anything changed and leaves the signal to the caller, who may have marks to
// store first.
bool PageText::assign(TextValue next) {
  if (next == current) return false;
  current = std::move(next);
  return true;
}

// Counts and notifies even for an equal value, since the marks alone may differ. Callers set
// markList beforehand, because listeners may read styled() during the signal.
void PageText::setAndCount(TextValue next) {
  ++changes;
  assign(std::move(next));
  notify();
}

void PageText::setValue(TextValue next) {
  // Typing into the open formula: what was typed over its placeholder goes to
  // the formula editor and the page text stays as it was.
  if (editor && next.text != current.text) {
    // Both views leave out the placeholder. With "a", placeholder, "b" and "x" typed over it, the
    // new text "axb" starts with "a", ends with "b" and is longer than both, so "x" is the typed
    // part. A deletion is not longer and falls through to leaving the formula.
    const QStringView before = QStringView(current.text).left(editorAt);
    const QStringView after = QStringView(current.text).mid(editorAt + 1);
    const QStringView n(next.text);
    if (n.size() > before.size() + after.size() && n.startsWith(before) && n.endsWith(after)) {
      const QString typed = next.text.mid(before.size(), n.size() - before.size() - after.size());
      for (const QString& g : graphemes(typed)) {
        // A dollar sign ends the formula with the caret behind it; whatever followed it in the
        // same input is not used.
        if (g == u"$") {
          closeFormula(true);
          return;
        }
        // Control characters such as line breaks are skipped, and so is the placeholder itself,
        // which is part of `typed` when the input came beside it instead of over it.
        if (g[0].unicode() < 32 || g[0] == QChar(formulaChar)) continue;
        // A listener told of the last character may have dropped the editor.
        if (!editor) return;
        editor->type(g);
      }
      notify();
      return;
    }
  }

  // Leaving the open formula by editing elsewhere or moving the caret off it.
  if (editor && (next.text != current.text || next.selection != Selection{editorAt, editorAt + 1})) {
    const int at = editorAt;
    const bool textChanged = next.text != current.text;
    // True means the empty formula's placeholder is gone, so `next` was built on a text that no
    // longer exists. A changed text is not applied; a mere caret move is kept with its offsets
    // corrected: with the placeholder at 3, offset 5 becomes 4 and 3 stays.
    if (closeFormula(true)) {
      if (textChanged) return;
      const auto back = [at](int o) { return o > at ? o - 1 : o; };
      next = TextValue{current.text, {back(next.selection.base), back(next.selection.extent)}, {-1, -1}};
    }
  }

  if (next.text == current.text) {
    // Styles chosen for the next character belong to this caret position and lapse when it moves.
    // A change of the composing range alone keeps them.
    if (next.selection != current.selection) pendingStyles.reset();
    if (assign(std::move(next))) notify();
    return;
  }

  detail::TextChange change = detail::findChange(current, next.text);
  // A placeholder arriving with pasted text has no mark and so no LaTeX. It is taken out and the
  // text and caret are rebuilt: three characters with one placeholder, pasted at 2, leave the
  // caret at 4.
  if (change.inserted.contains(formulaChar)) {
    change.inserted.remove(formulaChar);
    next.text = current.text.left(change.start) + change.inserted + current.text.mid(change.end);
    next.selection = Selection::caret(change.start + int(change.inserted.size()));
    next.composing = {-1, -1};
  }
  const Styled now = styled();
  // Styles picked beforehand win over those around the change, and serve for one edit only: they
  // are cleared just below, before a shortcut may set new ones.
  const StyleSet styles = pendingStyles ? *pendingStyles : stylesAt(now, change.start, change.end);
  Styled result = replace(now, change.start, change.end, change.inserted, styles);
  pendingStyles.reset();

  std::optional<TypedFormulaResult> toOpen;
  const int s = change.start;
  // Shortcuts run only after a single typed character with the caret right behind it. Longer
  // pastes and text still being composed by an input method stay as they are.
  if (change.inserted.size() == 1 && next.selection == Selection::caret(s + 1) && !next.isComposing()) {
    if (const auto shortcut = autoformat(result, s + 1)) {
      result = shortcut->styled;
      next.text = result.text();
      next.selection = Selection::caret(shortcut->caret);
      pendingStyles = shortcut->pending;
    } else if (const qsizetype dollar = result.text().indexOf(u'$'); dollar >= 0 && dollar <= s) {
      if (const auto typed = typedFormula(result, s + 1)) {
        result = typed->styled;
        next.text = result.text();
        next.selection = Selection::caret(typed->at + 1);
        if (typed->open) toOpen = typed;
      }
    }
  }
  // The marks are stored before the signal goes out, so a listener never pairs the new text with
  // the old marks. Opening the formula comes last, since openFormula looks its mark up in this
  // list.
  markList = result.marks();
  ++changes;
  if (assign(std::move(next))) notify();
  if (toOpen) openFormula(toOpen->at, false, toOpen->keys);
}

void PageText::setFocused(bool focused) {
  if (focused == hasFocus) return;
  hasFocus = focused;
  if (!focused) closeFormula(true);
  notify();
}

void PageText::load(const QString& markdown, std::optional<int> caret) {
  const Styled parsed = parseMarkdown(markdown);
  const int length = int(parsed.text().size());
  // The caret is clamped to the parsed text, not to the Markdown source: 9 in a parsed text of 4
  // characters lands at 4.
  apply(parsed, Selection::caret(caret ? std::clamp(*caret, 0, length) : length));
}

void PageText::apply(const Styled& styled, Selection selection, const PendingStyles& pending) {
  // The open formula has to go first: its offset refers to the text being replaced.
  dropFormula();
  markList = styled.marks();
  setAndCount(TextValue{styled.text(), selection, {-1, -1}});
  pendingStyles = pending;
}

void PageText::restore(const TextSnap& entry) {
  dropFormula();
  markList = entry.marks;
  pendingStyles.reset();
  setAndCount(entry.value);
}

void PageText::insertCopied(const Styled& part) {
  const Styled now = styled();
  const int length = int(now.text().size());
  const Selection sel = current.selection;
  const int start = std::clamp(sel.start(), 0, length), end = std::clamp(sel.end(), 0, length);
  const Styled replaced = replace(now, start, end, part.text(), stylesAt(now, start, end));
  QList<Mark> marks = replaced.marks();
  // The part's marks count from its own start and are shifted to the place of insertion: a mark
  // over 0 to 2 pasted at 5 covers 5 to 7.
  for (const Mark& m : part.marks()) marks.append(m.at(m.start + start, m.end + start));
  apply(Styled(replaced.text(), normalize(replaced.text(), marks)), Selection::caret(start + int(part.text().size())));
}

void PageText::insertFormula() {
  // Closing may remove an empty placeholder, so it has to happen before the length and selection
  // are read.
  closeFormula(true);
  const int length = int(current.text.size());
  Selection sel = current.selection;
  if (!current.hasSelection()) sel = Selection::caret(length);
  const int start = sel.start(), end = sel.end();
  QString selected = current.text.mid(start, end - start);
  selected.remove(formulaChar);
  selected = selected.trimmed();
  const QString latex = selected.isEmpty() ? QString() : latexFromTyped(selected);

  const Styled replaced = replace(styled(), start, end, QString(formulaChar));
  QList<Mark> marks = replaced.marks();
  marks.append(Mark(Kind::formula, start, start + 1, latex));
  markList = normalize(replaced.text(), marks);
  ++changes;
  if (assign(TextValue{replaced.text(), Selection::caret(start + 1), {-1, -1}})) notify();
  openFormula(start);
}

void PageText::openFormula(int index, bool atStart, const QString& keys) {
  if (editor && editorAt == index) return;
  if (editor) {
    const int at = editorAt;
    // Closing an empty formula in front of the wanted one pulls that one back by a character: with
    // 2 closed and removed, index 7 becomes 6.
    if (closeFormula(true) && at < index) --index;
  }
  const auto mark = std::find_if(markList.begin(), markList.end(),
                                 [index](const Mark& m) { return m.kind == Kind::formula && m.start == index; });
  if (mark == markList.end()) return;

  auto opened = std::make_unique<FormulaEditor>(mark->string());
  if (atStart) opened->home();
  // Keys are fed one code point at a time, keeping surrogate pairs whole. The signal is connected
  // only afterwards, so the resulting LaTeX is written back once below instead of per key.
  for (qsizetype i = 0; i < keys.size();) {
    const qsizetype n = keys[i].isHighSurrogate() && i + 1 < keys.size() && keys[i + 1].isLowSurrogate() ? 2 : 1;
    opened->type(keys.mid(i, n));
    i += n;
  }
  connect(opened.get(), &FormulaEditor::changed, this, &PageText::formulaChanged);
  editor = std::move(opened);
  editorAt = index;
  pendingStyles.reset();
  if (!keys.isEmpty()) formulaChanged0(index, editor->latex());
  assign(TextValue{current.text, {index, index + 1}, {-1, -1}});
  notify();
}

bool PageText::closeFormula(bool forward) {
  if (!editor) return false;
  // Disconnected before finish(), so nothing it changes comes back through formulaChanged. The
  // editor then moves to `retired` before any signal is sent, and a listener that calls
  // closeFormula again finds none open.
  editor->disconnect(this);
  editor->finish();
  const QString latex = editor->latex();
  retired = std::move(editor);
  const int at = editorAt;
  editorAt = -1;

  if (latex.isEmpty() && at < current.text.size() && current.text[at] == QChar(formulaChar)) {
    const Styled removed = replace(styled(), at, at + 1, QString());
    markList = removed.marks();
    ++changes;
    assign(TextValue{removed.text(), Selection::caret(at), {-1, -1}});
    notify();
    return true;
  }
  formulaChanged0(at, latex);
  assign(TextValue{current.text, Selection::caret(forward ? at + 1 : at), {-1, -1}});
  notify();
  return false;
}

QList<Mark> PageText::withFormulaLatex(int index, const QString& latex) const {
  QList<Mark> marks = markList;
  for (Mark& m : marks)
    if (m.kind == Kind::formula && m.start == index) m.value = latex;
  return marks;
}

void PageText::formulaChanged() {
  if (!editor) return;
  markList = withFormulaLatex(editorAt, editor->latex());
  ++changes;
  notify();
}

// Unlike formulaChanged it sends no signal and counts only a real difference, so closing a formula
// whose LaTeX stayed the same does not raise the version.
void PageText::formulaChanged0(int index, const QString& latex) {
  QList<Mark> marks = withFormulaLatex(index, latex);
  if (marks == markList) return;
  markList = std::move(marks);
  ++changes;
}

void PageText::dropFormula() {
  if (!editor) return;
  editor->disconnect(this);
  retired = std::move(editor);
  editorAt = -1;
}

void PageText::showPreview(const std::optional<TextPreview>& preview) {
  if (preview == shownPreview) return;
  shownPreview = preview;
  notify();
}

std::uint32_t PageText::selectionColor() const {
  return withAlpha(theme.accent, 0.28);
}

QList<Span> PageText::buildTextSpan(const TextStyle& style, bool /*composing*/, bool withSelection) {
  SpanOptions options;
  options.blockAir = air;
  options.formula = [this](const QString& latex, const TextStyle& s, int index, std::optional<std::uint32_t> colour) {
    return formulaSpan(latex, s, index, colour);
  };
  if (shownPreview) options.preview = Preview{shownPreview->range.start, shownPreview->range.end, shownPreview->color};
  const bool selecting = withSelection && hasFocus && !editor && current.hasSelection();
  // A range from 0 to -1 stands for no selection. An open formula also counts as none, because its
  // selected placeholder would otherwise be painted as selected text.
  options.selectionStart = selecting ? current.selection.start() : 0;
  options.selectionEnd = selecting ? current.selection.end() : -1;
  options.selectionColor = selectionColor();
  return styledSpans(styled(), style, theme, options);
}

FormulaSpan PageText::formulaSpan(const QString& latex, const TextStyle& style, int index,
                                  std::optional<std::uint32_t> selectionColor) {
  const double size = style.size.value_or(formulaDefaultTextSize) * formulaFactor;
  FormulaSpan span{latex, size, style.color.value_or(formulaDefaultColor), selectionColor, index};
  if (editor && editorAt == index) {
    // Building the spans is what updates formulaSize(): text of size 20 gives an open formula of
    // 22.4.
    openSize = size;
    span.background = withAlpha(theme.accent, 0.07);
  }
  return span;
}

}  // namespace plumwick
