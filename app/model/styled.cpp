/*
 * Brings marks over a text into one canonical form and carries them through edits. An edit first
 * shifts the old marks and adds those for the inserted text, then hands the new text and the loose
 * marks to normalize, which clamps, cuts, merges and sorts them. That step leans on linesOf, whose
 * ordered lines let it find the lines a mark reaches by binary search. The fence and list prefix
 * scanners work on plain text alone and ignore marks. No state is kept between calls, and
 * positions are UTF-16 offsets with the end excluded.
 */
#include "app/model/styled.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace plumwick {

namespace {

// A total order on values, so that marks that differ only in value still have
// one canonical order.
int compareValues(const MarkValue& a, const MarkValue& b) {
  // No value sorts before an integer, and an integer before text. Past this line both sides hold
  // the same alternative, so std::get below cannot throw.
  if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
  if (const auto* x = std::get_if<std::int64_t>(&a)) {
    const auto y = std::get<std::int64_t>(b);
    return *x < y ? -1 : (*x > y ? 1 : 0);
  }
  if (const auto* x = std::get_if<QString>(&a)) return x->compare(std::get<QString>(b));
  return 0;
}

// Also the comparator of normalize's formula set, so marks that tie on all four fields count as
// one there.
bool canonicalLess(const Mark& a, const Mark& b) {
  if (a.start != b.start) return a.start < b.start;
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.end != b.end) return a.end < b.end;
  return compareValues(a.value, b.value) < 0;
}

// QChar::isSpace does not accept U+FEFF, so it is tested by itself.
bool isWhite(QChar c) {
  return c.isSpace() || c.unicode() == 0xFEFF;
}

// ASCII only: QChar::isDigit would also take the digits of other scripts as list numbers.
bool isAsciiDigit(QChar c) {
  return c.unicode() >= '0' && c.unicode() <= '9';
}
bool isAsciiLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}
bool isRomanLetter(QChar c) {
  switch (c.unicode()) {
    case 'i':
    case 'v':
    case 'x':
    case 'I':
    case 'V':
    case 'X':
      return true;
    default:
      return false;
  }
}
bool isNumberEnd(QChar c) {
  return c.unicode() == '.' || c.unicode() == ')';
}

}  // namespace

QString kindName(Kind kind) {
  switch (kind) {
    case Kind::bold:
      return QStringLiteral("bold");
    case Kind::italic:
      return QStringLiteral("italic");
    case Kind::strike:
      return QStringLiteral("strike");
    case Kind::code:
      return QStringLiteral("code");
    case Kind::highlight:
      return QStringLiteral("highlight");
    case Kind::color:
      return QStringLiteral("color");
    case Kind::link:
      return QStringLiteral("link");
    case Kind::heading:
      return QStringLiteral("heading");
    case Kind::quote:
      return QStringLiteral("quote");
    case Kind::formula:
      return QStringLiteral("formula");
  }
  return {};
}

// Rests on the order of the enumerators: a kind inserted before link becomes inline.
bool isInlineKind(Kind kind) {
  return kind <= Kind::link;
}
bool isLineKind(Kind kind) {
  return kind == Kind::heading || kind == Kind::quote;
}

std::int64_t Mark::number(std::int64_t fallback) const {
  if (const auto* n = std::get_if<std::int64_t>(&value)) return *n;
  return fallback;
}

QString Mark::string() const {
  if (const auto* s = std::get_if<QString>(&value)) return *s;
  return {};
}

QString Mark::toString() const {
  QString out = kindName(kind) + u'[' + QString::number(start) + u',' + QString::number(end);
  if (const auto* n = std::get_if<std::int64_t>(&value)) {
    // Colours are easier to read in hex; levels are small.
    const bool colour = kind == Kind::highlight || kind == Kind::color;
    out += u' ' + (colour ? QStringLiteral("0x") + QString::number(*n, 16).toUpper() : QString::number(*n));
  } else if (const auto* s = std::get_if<QString>(&value)) {
    out += u' ' + *s;
  }
  return out + u']';
}

// The alternative's index goes in as well, so no value and the integer 0 feed different data to
// the hash.
size_t qHash(const Mark& mark, size_t seed) noexcept {
  size_t h = ::qHashMulti(seed, int(mark.kind), mark.start, mark.end, mark.value.index());
  if (const auto* n = std::get_if<std::int64_t>(&mark.value)) h = ::qHash(*n, h);
  if (const auto* s = std::get_if<QString>(&mark.value)) h = ::qHash(*s, h);
  return h;
}

QString Styled::toString() const {
  QStringList parts;
  for (const Mark& m : markList) parts << m.toString();
  return u'"' + plainText + QStringLiteral("\" [") + parts.join(QStringLiteral(", ")) + u']';
}

// "a\n\nb" gives (0,1), (2,2) and (3,4): the feed itself belongs to no line, and an empty line has
// start equal to end.
QList<TextLine> linesOf(const QString& text) {
  QList<TextLine> lines;
  int start = 0;
  for (;;) {
    const int feed = int(text.indexOf(u'\n', start));
    if (feed < 0) break;
    lines.append({start, feed});
    start = feed + 1;
  }
  lines.append({start, int(text.size())});
  return lines;
}

bool isFenceLine(QStringView line) {
  qsizetype i = 0;
  while (i < line.size() && isWhite(line[i])) ++i;
  // The length test comes first and guards the three index reads. Text after the backticks does
  // not matter, so an opening line may name a language.
  return line.size() - i >= 3 && line[i] == u'`' && line[i + 1] == u'`' && line[i + 2] == u'`';
}

std::set<int> fencedLines(const QString& text) {
  std::set<int> fenced;
  bool inside = false;
  const QList<TextLine> lines = linesOf(text);
  for (int i = 0; i < lines.size(); ++i) {
    const QStringView line = QStringView(text).mid(lines[i].start, lines[i].end - lines[i].start);
    // The opening and the closing line both count as part of the fence, so they are inserted
    // whichever way the flag flips.
    if (isFenceLine(line)) {
      fenced.insert(i);
      inside = !inside;
    } else if (inside) {
      fenced.insert(i);
    }
  }
  return fenced;
}

// Moves i past indent and marker, then asks for one blank. "  12. x" has its digits at 2 and 3 and
// its dot at 4, so i becomes 5 and the result is 6.
int listPrefixLength(QStringView line) {
  const qsizetype n = line.size();
  qsizetype i = 0;
  while (i < n && (line[i] == u' ' || line[i] == u'\t')) ++i;
  if (i >= n) return 0;
  const char16_t c = line[i].unicode();
  if (c == bulletChar || c == openTaskChar || c == doneTaskChar) {
    ++i;
  } else {
    qsizetype j = i;
    if (line[j] == u'(') ++j;
    qsizetype k = j;
    while (k < n && isAsciiDigit(line[k])) ++k;
    if (k > j) {
      // Once digits are found no other form is tried: "12 a" has no prefix.
      if (k >= n || !isNumberEnd(line[k])) return 0;
      i = k + 1;
    } else if (j + 1 < n && isAsciiLetter(line[j]) && isNumberEnd(line[j + 1])) {
      i = j + 2;
    } else {
      // One to four of i, v, x: a longer run can never be followed by "." or ")".
      k = j;
      while (k < n && k - j < 4 && isRomanLetter(line[k])) ++k;
      if (k == j || k >= n || !isNumberEnd(line[k])) return 0;
      i = k + 1;
    }
  }
  // The blank is required and counted, so "1.5" and a bullet at the very end of a line both give
  // 0.
  return i < n && line[i] == u' ' ? int(i + 1) : 0;
}

int contentStart(const QString& text, int lineStart, int lineEnd) {
  lineStart = std::clamp(lineStart, 0, int(text.size()));
  // Must follow the clamp of lineStart, which is the lower bound here; std::clamp needs its bounds
  // in order.
  lineEnd = std::clamp(lineEnd, lineStart, int(text.size()));
  return lineStart + listPrefixLength(QStringView(text).mid(lineStart, lineEnd - lineStart));
}

QList<Mark> normalize(const QString& text, const QList<Mark>& marks) {
  const int n = int(text.size());
  if (n == 0) return {};
  const QList<TextLine> lines = linesOf(text);

  std::vector<Mark> pieces;
  // Drops exact repeats only: two formulas on one placeholder with different LaTeX both stay.
  std::set<Mark, decltype(&canonicalLess)> formulas(&canonicalLess);
  // Keyed by line index, so heading and quote compete for a line and the last one in the input
  // wins.
  std::map<int, Mark> lineMarks;

  for (const Mark& m : marks) {
    const int s = std::clamp(m.start, 0, n);
    const int e = std::clamp(m.end, 0, n);
    if (s >= e) continue;
    if (m.kind == Kind::formula) {
      // A formula range that is longer than one unit is dropped, not cut down.
      if (e - s != 1 || text[s] != QChar(formulaChar)) continue;
      formulas.insert(m.at(s, e));
    } else if (isLineKind(m.kind)) {
      // The first line that ends after s; lines are ordered, so stop past e.
      auto it = std::lower_bound(lines.begin(), lines.end(), s,
                                 [](const TextLine& line, int pos) { return line.end <= pos; });
      for (; it != lines.end() && it->start < e; ++it) {
        if (it->start == it->end || !(s < it->end)) continue;
        lineMarks[int(it - lines.begin())] = m.at(it->start, it->end);
      }
    } else {
      // One piece per line it reaches.
      auto it = std::lower_bound(lines.begin(), lines.end(), s,
                                 [](const TextLine& line, int pos) { return line.end <= pos; });
      for (; it != lines.end() && it->start < e; ++it) {
        // Over "ab\ncd", bold 0..5 becomes 0..2 and 3..5. The feed between them keeps the merge
        // below from joining them again.
        const int a = std::max(s, it->start), b = std::min(e, it->end);
        if (a < b) pieces.push_back(m.at(a, b));
      }
    }
  }

  std::stable_sort(pieces.begin(), pieces.end(), [](const Mark& a, const Mark& b) {
    return a.start != b.start ? a.start < b.start : a.kind < b.kind;
  });

  // Pieces come in order of start, so only the latest merged mark of a style
  // can overlap or touch the next piece of that style.
  QList<Mark> result;
  // Ignores the range, so the map below has one entry per kind and value; two different colours
  // never merge.
  const auto styleLess = [](const Mark& a, const Mark& b) {
    return a.kind != b.kind ? a.kind < b.kind : compareValues(a.value, b.value) < 0;
  };
  std::map<Mark, qsizetype, decltype(styleLess)> latest(styleLess);
  for (const Mark& p : pieces) {
    const auto [it, added] = latest.try_emplace(p, result.size());
    // Touching is enough: 0..3 and 3..5 become 0..5. The max matters when a piece lies inside the
    // merged mark, as 2..4 in 0..9, which must not shorten it.
    if (!added && result[it->second].end >= p.start) {
      result[it->second].end = std::max(result[it->second].end, p.end);
    } else {
      // After a gap the style's entry moves on to the new mark; the earlier one can no longer
      // grow, since later pieces start no sooner.
      it->second = result.size();
      result.append(p);
    }
  }
  for (const Mark& f : formulas) result.append(f);
  for (const auto& [line, m] : lineMarks) result.append(m);
  std::sort(result.begin(), result.end(), canonicalLess);
  return result;
}

Styled replace(const Styled& styled, int start, int end, const QString& insert, const StyleSet& styles) {
  const QString& text = styled.text();
  start = std::clamp(start, 0, int(text.size()));
  end = std::clamp(end, start, int(text.size()));
  const int length = int(insert.size());
  // c is where the inserted text ends and d is how far the text behind the range shifts. Replacing
  // 2..4 by three characters gives c = 5 and d = 1, so a mark 1..5 becomes 1..6.
  const int c = start + length;
  const int d = length - (end - start);

  QList<Mark> moved;
  moved.reserve(styled.marks().size() + styles.size());
  for (const Mark& m : styled.marks()) {
    // A start inside the replaced range moves behind the insert and an end inside it moves back to
    // its front. A mark lying wholly within the range thus ends up empty or reversed and is
    // dropped below.
    const int s = m.start < start ? m.start : (m.start < end ? c : m.start + d);
    const int e = m.end <= start ? m.end : (m.end < end ? start : m.end + d);
    if (s < e) moved.append(m.at(s, e));
  }
  if (length > 0) {
    const int feed = int(insert.indexOf(u'\n'));
    for (const StyleEntry& style : styles) {
      // A line style stops at the insert's first feed, so later inserted lines do not take it. If
      // the insert begins with a feed, the range is empty and normalize discards it.
      const int styleEnd = isLineKind(style.kind) ? start + (feed >= 0 ? feed : length) : c;
      // Appended after the moved marks, so a new line style beats the one already on that line in
      // normalize.
      moved.append(Mark(style.kind, start, styleEnd, style.value));
    }
  }
  QString newText = text;
  newText.replace(start, end - start, insert);
  // The moved marks are positions in the new text, so they are normalized against it. Line marks
  // are also stretched to their whole line again here, even when the text was inserted at their
  // edge.
  QList<Mark> marks = normalize(newText, moved);
  return Styled(std::move(newText), std::move(marks));
}

QString plainText(const Styled& styled) {
  const QString& text = styled.text();
  if (!text.contains(QChar(formulaChar))) return text;
  QHash<int, QString> latexAt;
  for (const Mark& m : styled.marks()) {
    // When several formula marks share a position, the first in mark order supplies the LaTeX.
    if (m.kind == Kind::formula && !latexAt.contains(m.start)) latexAt.insert(m.start, m.string());
  }
  QString out;
  out.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] != QChar(formulaChar)) {
      out += text[i];
    } else if (const auto it = latexAt.constFind(i); it != latexAt.constEnd()) {
      out += *it;
    }
  }
  return out;
}

}  // namespace plumwick
