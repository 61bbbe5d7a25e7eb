/*
 * Turns paragraph style and list commands into new results: a styled text, the selection to show
 * and the pending styles, with the input left as it was. The commands first widen the selection to
 * whole lines through detail::selLines. Heading and quote then pass through applyLineStyle, which
 * changes marks but never the text. List items are the opposite case: their kind lives in the text
 * as a prefix, so toggleList edits characters and has to carry the selection along.
 */
#include "app/model/line_styles.h"

#include <QList>
#include <algorithm>

namespace plumwick {

namespace {

const QList<Kind> kLineKinds{Kind::heading, Kind::quote};

// The heading and quote marks touching the lines from..to; an empty line's
// range counts as one character wide.
QList<Mark> lineMarks(const Styled& styled, TextRange lines) {
  QList<Mark> out;
  // Ranges are half-open. An empty line at 5..5 is tested as 5..6, so a mark 3..8 touches it while
  // a mark 0..5, which ends before it, does not.
  const int to = std::max(lines.end, lines.start + 1);
  for (const Mark& m : styled.marks()) {
    if (isLineKind(m.kind) && m.start < to && lines.start < m.end) out.append(m);
  }
  return out;
}

// Pending styles that are not set and a set without entries both give an empty set, to which the
// caller can add.
StyleSet withoutLineKinds(const PendingStyles& pending) {
  StyleSet out;
  if (!pending) return out;
  for (const StyleEntry& e : *pending)
    if (!isLineKind(e.kind)) out.append(e);
  return out;
}

// Gives the lines the style (or none), or on an empty line the pending styles.
FormatResult applyLineStyle(const Styled& styled, Selection selection, TextRange lines, std::optional<Kind> kind,
                            const MarkValue& value, const PendingStyles& pending) {
  if (lines.start == lines.end) {
    StyleSet next = withoutLineKinds(pending);
    if (kind) next.append({*kind, value});
    // The set is handed back even when it is empty, which differs from no pending styles at all:
    // it records that the user chose plain text for this line.
    return {styled, selection, next};
  }
  // Both line kinds are cut, whichever one is being set, so a line that becomes a quote does not
  // stay a heading too.
  QList<Mark> marks = detail::cut(styled.marks(), kLineKinds, lines.start, lines.end);
  if (kind) marks.append(Mark(*kind, lines.start, lines.end, value));
  return {Styled(styled.text(), normalize(styled.text(), marks)), selection, std::nullopt};
}

int indentLength(QStringView line) {
  int i = 0;
  while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
  return i;
}

QString prefixFor(ListStyle style, int index) {
  switch (style) {
    case ListStyle::bullet:
      return QString(QChar(bulletChar)) + u' ';
    case ListStyle::number:
      return QString::number(index + 1) + QStringLiteral(". ");
    case ListStyle::task:
      return QString(QChar(openTaskChar)) + u' ';
  }
  return {};
}

// Carries an offset over the replacement of partStart..partEnd by a prefix. With 0..3 replaced by
// nothing, 5 becomes 2 and 1 becomes 0. With a prefix of 2 inserted at 4..4, an offset of 4
// becomes 6, so a caret at the insertion point ends up behind the new prefix.
int moveOffset(int offset, int partStart, int partEnd, int prefixLength) {
  if (offset >= partEnd) return offset + partStart + prefixLength - partEnd;
  if (offset > partStart) return partStart + prefixLength;
  return offset;
}

}  // namespace

TextRange lineAt(const QString& text, int position) {
  const int n = int(text.size());
  position = std::clamp(position, 0, n);
  // Position 0 needs its own case because lastIndexOf takes -1 as the last character and would
  // search the whole text. When no line feed is found, -1 + 1 gives the start of the text.
  const int start = position == 0 ? 0 : int(text.lastIndexOf(u'\n', position - 1)) + 1;
  int end = int(text.indexOf(u'\n', start));
  if (end < 0) end = n;
  return {start, end};
}

TextRange detail::selLines(const QString& text, Selection selection) {
  const int n = int(text.size());
  const int start = std::clamp(selection.start(), 0, n);
  int end = std::clamp(selection.end(), 0, n);
  // In "ab\ncd" a selection 0..3 ends right after the line feed and is cut back to 2, so "cd"
  // stays untouched. A bare caret at 3 is not moved, as it belongs to "cd".
  if (end > start && text[end - 1] == u'\n') --end;
  return {lineAt(text, start).start, lineAt(text, end).end};
}

FormatResult toggleLineStyle(const Styled& styled, Selection selection, Kind kind, const PendingStyles& pending) {
  const TextRange lines = detail::selLines(styled.text(), selection);
  QList<StyleEntry> current;
  for (const Mark& m : lineMarks(styled, lines)) current.append({m.kind, m.value});
  // An empty line carries its style only in the pending styles; without them
  // a second press could never step or turn the style off there.
  if (lines.start == lines.end && pending) {
    for (const StyleEntry& e : *pending)
      if (isLineKind(e.kind)) current.append(e);
  }

  bool on = true;
  MarkValue value;
  if (kind == Kind::heading) {
    // The highest level among the lines decides for all of them: levels 1 and 2 together become 3,
    // and the next press turns the style off. A quote adds no level, so it becomes level 1.
    std::int64_t level = 0;
    for (const StyleEntry& e : current) {
      if (const auto* n = std::get_if<std::int64_t>(&e.value); n && e.kind == Kind::heading)
        level = std::max(level, *n);
    }
    on = level < 3;
    value = level + 1;
  } else {
    // The empty case is tested on its own because all_of is true for an empty list and would
    // switch the quote off where there is none.
    on = current.isEmpty() ||
         !std::all_of(current.begin(), current.end(), [](const StyleEntry& e) { return e.kind == Kind::quote; });
  }
  return applyLineStyle(styled, selection, lines, on ? std::optional<Kind>(kind) : std::nullopt,
                        on ? value : MarkValue{}, pending);
}

FormatResult setLineStyle(const Styled& styled, Selection selection, std::optional<Kind> kind, const MarkValue& value,
                          const PendingStyles& pending) {
  return applyLineStyle(styled, selection, detail::selLines(styled.text(), selection), kind, value, pending);
}

QString lineStyleName(const Styled& styled, Selection selection, const PendingStyles& pending) {
  std::optional<StyleEntry> found;
  // Pending styles win over marks, but only if they hold a line kind; otherwise the first mark
  // touching the lines gives the name.
  if (pending) {
    const auto it =
        std::find_if(pending->begin(), pending->end(), [](const StyleEntry& e) { return isLineKind(e.kind); });
    if (it != pending->end()) found = *it;
  }
  if (!found) {
    const QList<Mark> marks = lineMarks(styled, detail::selLines(styled.text(), selection));
    if (!marks.isEmpty()) found = StyleEntry{marks.first().kind, marks.first().value};
  }
  if (!found) return QStringLiteral("Normal text");
  if (found->kind == Kind::quote) return QStringLiteral("Quote");
  const auto* level = std::get_if<std::int64_t>(&found->value);
  if (level && *level == 1) return QStringLiteral("Title");
  if (level && *level == 2) return QStringLiteral("Heading");
  return QStringLiteral("Subheading");
}

std::optional<ListStyle> kindOf(QStringView lineText) {
  const int prefix = listPrefixLength(lineText);
  if (prefix == 0) return std::nullopt;
  // The prefix includes the indent and the blank after the marker; trimming leaves the bare marker
  // to compare.
  const QStringView mark = lineText.left(prefix).trimmed();
  if (mark.size() == 1 && (mark[0] == QChar(openTaskChar) || mark[0] == QChar(doneTaskChar))) return ListStyle::task;
  if (mark.size() == 1 && mark[0] == QChar(bulletChar)) return ListStyle::bullet;
  return ListStyle::number;
}

FormatResult toggleList(const Styled& styled, Selection selection, ListStyle style) {
  const QString& text = styled.text();
  const TextRange range = detail::selLines(text, selection);
  QList<TextLine> selected;
  for (const TextLine& line : linesOf(text)) {
    if (line.end >= range.start && line.start <= range.end) selected.append(line);
  }
  const auto lineView = [&text](const TextLine& line) {
    return QStringView(text).mid(line.start, line.end - line.start);
  };
  const bool removing = std::all_of(selected.begin(), selected.end(),
                                    [&](const TextLine& line) { return kindOf(lineView(line)) == style; });

  // Edits go into a copy, so `text` and the line offsets in `selected` keep describing the
  // original.
  Styled out = styled;
  Selection moved = selection;
  // Last line first, so the offsets of the lines still to do stay valid.
  for (qsizetype i = selected.size() - 1; i >= 0; --i) {
    const QStringView line = lineView(selected[i]);
    const int partStart = selected[i].start + indentLength(line);
    const int prefixLength = listPrefixLength(line);
    // An existing prefix is replaced and the indent before it kept; without a prefix the range is
    // empty and the new one is inserted. For an item indented by two that starts at 10 with a
    // bullet, the range is 12..14.
    const int partEnd = prefixLength ? selected[i].start + prefixLength : partStart;
    // The index is the place in the selection, not the order of work, so three lines get "3. ",
    // "2. " and "1. " in turn.
    const QString prefix = removing ? QString() : prefixFor(style, int(i));
    out = replace(out, partStart, partEnd, prefix);
    moved.base = moveOffset(moved.base, partStart, partEnd, int(prefix.size()));
    moved.extent = moveOffset(moved.extent, partStart, partEnd, int(prefix.size()));
  }
  return {out, moved, std::nullopt};
}

}  // namespace plumwick
