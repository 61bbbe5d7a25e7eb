/*
 * Turns formatting commands over a styled text into new mark lists, and answers which styles or
 * link a position has. An edit runs one way: toggleStyle takes its range from wordOr, reads the
 * marks to decide between on and off, and setStyle cuts the old marks of that kind, adds the new
 * one and normalizes the list. At a caret outside any word there is no text to mark, so the change
 * goes into the pending styles instead. Inputs are only read; results are new values.
 */
#include "app/model/formatting.h"

#include <QRegularExpression>
#include <cmath>
#include <vector>

namespace plumwick {

namespace {

// Sees one UTF-16 unit, so half of a surrogate pair is no letter and ends a word.
bool wordChar(QChar c) {
  return c.isLetter() || c.isNumber() || c == u'_';
}

StyleSet withoutKind(const StyleSet& set, Kind kind) {
  StyleSet out;
  for (const StyleEntry& e : set)
    if (e.kind != kind) out.append(e);
  return out;
}

void addName(QStringList& names, Kind kind) {
  const QString name = kindName(kind);
  if (!names.contains(name)) names.append(name);
}

// Everything after the scheme is opaque; only its presence matters.
const QRegularExpression& schemeRe() {
  thread_local const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:"));
  return re;
}

// A bare web address: no closing brackets or blanks inside, and trailing
// sentence punctuation left out.
const QRegularExpression& bareUrlRe() {
  // The last class also excludes sentence punctuation, so the match backs up to the last character
  // that may end an address: a final full stop or comma stays outside.
  thread_local const QRegularExpression re(QStringLiteral("\\bhttps?://[^\\s<>)\\]]*[^\\s<>)\\].,;:!?]"),
                                           QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

std::optional<QString> cleanTarget(const QString& raw) {
  const QString target = raw.trimmed();
  // A blank target and the bare word "url" count as no link at all.
  if (target.isEmpty() || target == QStringLiteral("url")) return std::nullopt;
  if (schemeRe().match(target).hasMatch()) return target;
  return QStringLiteral("https://") + target;
}

}  // namespace

TextRange wordOr(const QString& text, Selection selection) {
  const int n = int(text.size());
  // Clamping turns the negative offsets of "no selection" into a caret at 0. In "ab cd" a caret at
  // 2 grows left to give 0..2, and one at 3 grows right to give 3..5.
  int start = std::clamp(selection.start(), 0, n);
  int end = std::clamp(selection.end(), 0, n);
  if (start < end) return {start, end};
  while (start > 0 && wordChar(text[start - 1])) --start;
  while (end < n && wordChar(text[end])) ++end;
  return {start, end};
}

StyleSet stylesAt(const Styled& styled, int start, int end) {
  const bool caret = start >= end;
  // With bold on 0..4, a caret at 4 looks at character 3 and continues the bold; a caret at 0 has
  // no character before it and gets the empty set.
  const int reference = caret ? start - 1 : start;
  StyleSet out;
  if (reference < 0) return out;
  for (const Mark& m : styled.marks()) {
    if (!isInlineKind(m.kind) || m.start > reference || reference >= m.end) continue;
    // reference + 1 is the caret itself, so this drops a link that ends exactly there. A caret
    // inside the link still reports it.
    if (caret && m.kind == Kind::link && m.end == reference + 1) continue;
    const StyleEntry entry{m.kind, m.value};
    if (!out.contains(entry)) out.append(entry);
  }
  return out;
}

bool hasStyle(const Styled& styled, Kind kind, int start, int end, const MarkValue& value) {
  const QString& text = styled.text();
  start = std::max(start, 0);
  end = std::min(end, int(text.size()));
  if (start >= end) return false;
  const bool anyValue = std::holds_alternative<std::monostate>(value);
  // Coverage is collected per character because several marks may cover the range together: in "a
  // b" with bold on 0..1 and 2..3, the range 0..3 is bold, as the gap is a blank.
  std::vector<bool> covered(size_t(end - start), false);
  for (const Mark& m : styled.marks()) {
    if (m.kind != kind || (!anyValue && m.value != value)) continue;
    for (int p = std::max(m.start, start); p < std::min(m.end, end); ++p) covered[size_t(p - start)] = true;
  }
  for (int p = start; p < end; ++p) {
    if (!covered[size_t(p - start)] && !text[p].isSpace()) return false;
  }
  return true;
}

// A mark on 2..10 cut by 4..6 leaves 2..4 and 6..10, both with its kind and value; one that only
// touches the range, such as 6..10 here, is kept whole.
QList<Mark> detail::cut(const QList<Mark>& marks, const QList<Kind>& kinds, int start, int end) {
  QList<Mark> out;
  out.reserve(marks.size() + 1);
  for (const Mark& m : marks) {
    if (!kinds.contains(m.kind) || !(m.start < end && start < m.end)) {
      out.append(m);
      continue;
    }
    if (m.start < start) out.append(m.at(m.start, start));
    if (m.end > end) out.append(m.at(end, m.end));
  }
  return out;
}

Styled setStyle(const Styled& styled, Kind kind, int start, int end, bool on, const MarkValue& value) {
  // The cut comes first even when switching on, so an older value of the same kind, such as
  // another colour, does not stay beneath the new mark.
  QList<Mark> marks = detail::cut(styled.marks(), {kind}, start, end);
  if (on && start < end) marks.append(Mark(kind, start, end, value));
  return Styled(styled.text(), normalize(styled.text(), marks));
}

FormatResult toggleStyle(const Styled& styled, Selection selection, Kind kind, const PendingStyles& pending,
                         const MarkValue& value) {
  const auto [start, end] = wordOr(styled.text(), selection);
  if (start >= end) {
    const StyleSet current = pending ? *pending : stylesAt(styled, start, start);
    // Any highlight counts as present whatever its colour, so the toggle removes it; a different
    // text colour does not count and is replaced.
    const bool anyValue = std::holds_alternative<std::monostate>(value) || kind == Kind::highlight;
    const bool present = std::any_of(current.begin(), current.end(), [&](const StyleEntry& e) {
      return e.kind == kind && (anyValue || e.value == value);
    });
    StyleSet next = withoutKind(current, kind);
    if (!present) next.append({kind, value});
    // The set may be empty and is still returned as a value: typing then starts with no styles,
    // whereas nullopt would continue those around the caret.
    return {styled, selection, next};
  }
  bool on = true;
  if (kind == Kind::highlight) {
    // One highlight overlapping any part of the range is enough to clear the range. The other
    // kinds must cover all its non-blank characters before the toggle switches them off.
    on = std::none_of(styled.marks().begin(), styled.marks().end(),
                      [&](const Mark& m) { return m.kind == Kind::highlight && m.start < end && start < m.end; });
  } else if (kind == Kind::color) {
    on = !hasStyle(styled, kind, start, end, value);
  } else {
    on = !hasStyle(styled, kind, start, end);
  }
  return {setStyle(styled, kind, start, end, on, value), selection, std::nullopt};
}

Styled setLink(const Styled& styled, int start, int end, const QString& url) {
  const QString target = url.trimmed();
  // A blank url arrives as on = false, so setStyle only cuts the links out of the range.
  return setStyle(styled, Kind::link, start, end, !target.isEmpty(), target);
}

std::optional<QString> linkAt(const Styled& styled, int offset) {
  const QString& text = styled.text();
  const int n = int(text.size());
  if (offset < 0 || offset > n) return std::nullopt;

  const QList<Mark>& marks = styled.marks();
  for (const Mark& m : marks) {
    // Both ends of a link count as on it, so a tap just behind its last character still finds it.
    if (m.kind != Kind::link || m.start > offset || offset > m.end) continue;
    if (m.start == m.end) continue;
    if (offset == m.end && offset != n) {
      // Between two touching links the later one is meant.
      const bool nextStarts = std::any_of(marks.begin(), marks.end(), [&](const Mark& other) {
        return other.kind == Kind::link && other.start == offset && !(other == m);
      });
      if (nextStarts) continue;
    }
    // A link mark settles the answer: if its target is blank or "url" the result is none, and the
    // line is not searched for a bare address.
    return cleanTarget(m.string());
  }

  // Offset 0 needs its own case, since lastIndexOf takes a start of -1 as the last character. In
  // "ab\ncd" offset 4 finds the break at 2, so the line starts at 3.
  const int lineStart = offset == 0 ? 0 : int(text.lastIndexOf(u'\n', offset - 1)) + 1;
  int lineEnd = int(text.indexOf(u'\n', offset));
  if (lineEnd < 0) lineEnd = n;
  const QString line = text.mid(lineStart, lineEnd - lineStart);
  const int at = offset - lineStart;
  auto it = bareUrlRe().globalMatch(line);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    if (match.capturedStart() <= at && at <= match.capturedEnd()) return cleanTarget(match.captured());
  }
  return std::nullopt;
}

QStringList activeStyles(const Styled& styled, Selection selection, const PendingStyles& pending) {
  const QString& text = styled.text();
  const int start = selection.start();
  const int end = selection.end();
  QStringList names;
  if (start < 0 || end > text.size()) return names;

  if (start == end) {
    for (const StyleEntry& e : pending ? *pending : stylesAt(styled, start, start)) addName(names, e.kind);
  } else {
    // Walks the enum by number, so a new inline kind has to lie between bold and formula to show
    // up here.
    for (int k = int(Kind::bold); k <= int(Kind::formula); ++k) {
      const Kind kind = Kind(k);
      if (!isLineKind(kind) && hasStyle(styled, kind, start, end)) addName(names, kind);
    }
  }

  const int lineStart = start == 0 ? 0 : int(text.lastIndexOf(u'\n', start - 1)) + 1;
  int lineEnd = int(text.indexOf(u'\n', start));
  if (lineEnd < 0) lineEnd = int(text.size());
  // Only the line holding the selection's start is looked at, and a line kind counts only when its
  // mark spans that whole line; an empty line shows none.
  if (lineStart < lineEnd) {
    for (const Mark& m : styled.marks()) {
      if (isLineKind(m.kind) && m.start <= lineStart && m.end >= lineEnd) addName(names, m.kind);
    }
  }
  if (start == end && pending) {
    for (const StyleEntry& e : *pending)
      if (isLineKind(e.kind)) addName(names, e.kind);
  }

  const QStringView line = QStringView(text).mid(lineStart, lineEnd - lineStart);
  if (const int prefix = listPrefixLength(line)) {
    const QStringView mark = line.left(prefix).trimmed();
    // A mark longer than one character leaves c at 0 and so ends up as "number".
    const char16_t c = mark.size() == 1 ? mark[0].unicode() : 0;
    if (c == bulletChar)
      names.append(QStringLiteral("bullet"));
    else if (c == openTaskChar || c == doneTaskChar)
      names.append(QStringLiteral("task"));
    else
      names.append(QStringLiteral("number"));
  }
  return names;
}

CopiedPart copyPart(const Styled& styled, int start, int end) {
  const QString& text = styled.text();
  start = std::clamp(start, 0, int(text.size()));
  end = std::clamp(end, start, int(text.size()));
  QList<Mark> formulas;
  for (const Mark& m : styled.marks()) {
    // A formula only partly inside the range is left out, and marks of other kinds are dropped.
    // Those kept are shifted to count from the start of the part.
    if (m.kind == Kind::formula && m.start >= start && m.end <= end)
      formulas.append(m.at(m.start - start, m.end - start));
  }
  // The loop below copies the text between formulas from left to right, so it needs them in order
  // of start. For "a", a placeholder with LaTeX x, and "b", it writes "a$x$b".
  std::stable_sort(formulas.begin(), formulas.end(), [](const Mark& a, const Mark& b) { return a.start < b.start; });

  const QString partText = text.mid(start, end - start);
  QString plain;
  plain.reserve(partText.size());
  int copied = 0;
  for (const Mark& f : formulas) {
    // Canonical marks hold one formula per placeholder; a repeated start is skipped.
    if (f.start < copied) continue;
    plain += QStringView(partText).mid(copied, f.start - copied);
    plain += u'$' + f.string() + u'$';
    copied = f.end;
  }
  plain += QStringView(partText).mid(copied);
  return {Styled(partText, normalize(partText, formulas)), plain};
}

std::uint32_t pastelOf(std::uint32_t argb) {
  const auto channel = [argb](int shift) {
    const double c = double((argb >> shift) & 0xFF) / 255.0;
    // Black goes to 0.67 · 255 = 170.85, stored as 171, and 255 stays 255, so opaque black becomes
    // 0xFFABABAB. Alpha takes the same mix.
    const double mixed = 1.0 + 0.33 * (c - 1.0);
    return std::uint32_t(std::clamp<long>(std::lround(mixed * 255.0), 0, 255)) << shift;
  };
  return channel(24) | channel(16) | channel(8) | channel(0);
}

}  // namespace plumwick
