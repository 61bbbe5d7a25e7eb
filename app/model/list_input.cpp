/*
 * Rewrites edits of a text field so that list markers turn into the editor's glyphs and a line
 * feed after an item starts the next one. MarkdownInput::formatEditUpdate compares the old and new
 * values and keeps nothing between calls: growth by two or more characters counts as a paste, a
 * single inserted character as typing, and other edits pass unchanged. Pastes go through
 * convertPasted, which also maps the selection, and typed line feeds through continueList, which
 * asks detail::nextMarker what follows. toggleTaskAt works apart from this and flips the box of
 * one task item.
 */
#include "app/model/list_input.h"

#include <QRegularExpression>
#include <QStringList>
#include <array>
#include <utility>

#include "app/model/markdown.h"
#include "app/model/styled.h"

namespace plumwick {

namespace {

// Groups: 1 indent, 2 bullet, 3 "(", 4 numbered marker, 5 its "." or ")",
// 6 task glyph, 7 content.
const QRegularExpression& itemRe() {
  // Letter markers are a single letter or a run of Roman digits in one case, so "b." and "iv."
  // match but "ab." does not. The closing \z, unlike $, does not match before a final line feed.
  thread_local const QRegularExpression re(
      QStringLiteral("^([ \\t]*)(?:([\\x{2022}\\-*+])|(\\()?([0-9]+|[A-Za-z]|[ivxlcdm]+|[IVXLCDM]+)([.)])|"
                     "([\\x{E45E}\\x{E186}])) ([^\\n]*)\\z"));
  return re;
}

// A bullet, a blank, a box and the typed blank.
const QRegularExpression& typedTaskRe() {
  // The pattern expects the bullet glyph and not a hyphen, because "- " has already been converted
  // when its blank was typed.
  thread_local const QRegularExpression re(QStringLiteral("^([ \\t]*)\\x{2022} \\[([ xX])\\] \\z"));
  return re;
}

const QRegularExpression& typedBulletRe() {
  thread_local const QRegularExpression re(QStringLiteral("^([ \\t]*)[-*+] \\z"));
  return re;
}

// The order matters both ways. toRoman needs falling values, and fromRoman takes the first match,
// so "cm" must stand before "c" or it would be read as 100 and then 1000.
const std::array<std::pair<const char16_t*, std::int64_t>, 13> kRomanPairs{{{u"m", 1000},
                                                                            {u"cm", 900},
                                                                            {u"d", 500},
                                                                            {u"cd", 400},
                                                                            {u"c", 100},
                                                                            {u"xc", 90},
                                                                            {u"l", 50},
                                                                            {u"xl", 40},
                                                                            {u"x", 10},
                                                                            {u"ix", 9},
                                                                            {u"v", 5},
                                                                            {u"iv", 4},
                                                                            {u"i", 1}}};

bool isDecimal(const QString& s) {
  return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Decimal text plus one, of any length, without leading zeros.
QString incrementDecimal(const QString& digits) {
  // Works on the digits as text, so no length can overflow. "099" loses its zero, "99" turns into
  // "00", and the carry that ran off the front adds a 1: "100".
  qsizetype first = 0;
  while (first + 1 < digits.size() && digits[first] == u'0') ++first;
  QString out = digits.mid(first);
  qsizetype i = out.size() - 1;
  while (i >= 0 && out[i] == u'9') out[i--] = u'0';
  if (i < 0)
    out.prepend(u'1');
  else
    out[i] = QChar(out[i].unicode() + 1);
  return out;
}

int lineStartBefore(const QString& text, int position) {
  // Position 0 is handled apart because a start index of -1 makes lastIndexOf search from the end
  // of the text.
  return position <= 0 ? 0 : int(text.lastIndexOf(u'\n', position - 1)) + 1;
}

EditValue withCaret(QString text, int caret) {
  return {std::move(text), Selection::caret(caret)};
}

// A paste converts only the lines it brought: lines whose start lies in the
// pasted part. Old lines stay as they were, even when they hold file-form
// text that reads as a literal (a stored "\\- " line).
struct PasteConversion {
  QString text;
  // Per converted line: where its change starts and ends in the pasted text,
  // and how long the change is after conversion.
  struct Change {
    int from = 0;
    int to = 0;
    int length = 0;
  };
  std::vector<Change> changes;

  // An offset of the pasted text in the converted one; an offset inside a
  // replaced marker goes to the end of what replaced it at most.
  int map(int offset) const {
    // A negative offset stands for no selection and must stay as it is.
    if (offset < 0) return offset;
    int shift = 0;
    // Relies on the changes being in rising order, as convertPasted adds them. With a change from
    // 4 to 9 of new length 1, offset 4 stays, 6 becomes 5, 9 becomes 5 and 12 becomes 8.
    for (const Change& c : changes) {
      if (offset <= c.from) break;
      if (offset < c.to) return c.from + shift + std::min(offset - c.from, c.length);
      shift += c.length - (c.to - c.from);
    }
    return std::clamp(offset + shift, 0, int(text.size()));
  }
};

PasteConversion convertPasted(const QString& text, int pasteStart, int pasteEnd) {
  const QStringList lines = text.split(u'\n');
  // The whole text is converted and then paired with the original line by line, so the result is
  // only right while the conversion keeps the number of lines.
  const QStringList converted = bulletsForEditor(text).split(u'\n');
  PasteConversion out;
  int lineStart = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const QString& now = i < converted.size() ? converted[i] : line;
    const bool pasted = lineStart >= pasteStart && lineStart < pasteEnd;
    if (pasted && now != line) {
      int a = 0;
      while (a < line.size() && a < now.size() && line[a] == now[a]) ++a;
      // The common end may not reach into the common start. For "aa" turned into "a", the start
      // takes one character and the end none, which leaves the change 1..2 of length 0 and no
      // negative lengths.
      int b = 0;
      while (b < line.size() - a && b < now.size() - a && line[line.size() - 1 - b] == now[now.size() - 1 - b]) ++b;
      out.changes.push_back({lineStart + a, int(lineStart + line.size() - b), int(now.size() - a - b)});
      out.text += now;
    } else {
      out.text += line;
    }
    // split dropped the line feeds; they go back between lines but not after the last, and the + 1
    // below counts them.
    if (i + 1 < lines.size()) out.text += u'\n';
    lineStart += int(line.size()) + 1;
  }
  return out;
}

std::optional<EditValue> continueList(const QString& text, int lineStart, int caret) {
  // The character at caret - 1 is the line feed just typed, so this is the line as it stood before
  // the caret.
  const QString ended = text.mid(lineStart, caret - 1 - lineStart);
  const QRegularExpressionMatch item = itemRe().match(ended);
  if (!item.hasMatch()) return std::nullopt;
  const bool opened = item.capturedLength(3) > 0;
  const QString close = item.captured(5);
  // An opening bracket needs its partner: "(1)" is an item, "(1." is not.
  if (opened && close != QStringLiteral(")")) return std::nullopt;

  if (item.captured(7).trimmed().isEmpty()) {
    // An empty item ends the list: its line stays, emptied.
    return withCaret(text.left(lineStart) + text.mid(caret), lineStart);
  }

  const QString indent = item.captured(1);
  QString marker;
  if (item.capturedLength(6) > 0) {
    // The next task starts open even when the item before it was done.
    marker = indent + QChar(openTaskChar) + u' ';
  } else if (item.capturedLength(2) > 0) {
    marker = indent + QChar(bulletChar) + u' ';
  } else {
    std::optional<QString> previous;
    // A line starting at 0 has none before it, and one starting at 1 has only an empty line, so
    // neither gives a previous marker.
    if (lineStart > 1) {
      const int prevStart = lineStartBefore(text, lineStart - 1);
      const QRegularExpressionMatch prev = itemRe().match(text.mid(prevStart, lineStart - 1 - prevStart));
      if (prev.hasMatch() && prev.capturedLength(4) > 0) previous = prev.captured(4);
    }
    marker = indent + (opened ? QStringLiteral("(") : QString()) + detail::nextMarker(item.captured(4), previous) +
             close + u' ';
  }
  // Whatever stood after the caret becomes the content of the new item. For "(b) x" and a line
  // feed the caret is 6, the marker "(c) " is inserted there and the caret moves to 10.
  return withCaret(text.left(caret) + marker + text.mid(caret), caret + int(marker.size()));
}

}  // namespace

QString detail::toRoman(std::int64_t n) {
  QString out;
  // Takes the largest value that still fits: 14 gives "x", then "iv". Zero and negative numbers
  // give an empty string.
  for (const auto& [letters, value] : kRomanPairs) {
    while (n >= value) {
      out += QString::fromUtf16(letters);
      n -= value;
    }
  }
  return out;
}

std::optional<std::int64_t> detail::fromRoman(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const QString lower = text.toLower();
  std::int64_t total = 0;
  qsizetype pos = 0;
  while (pos < lower.size()) {
    bool found = false;
    for (const auto& [letters, value] : kRomanPairs) {
      const QStringView pair = QStringView(letters);
      if (QStringView(lower).mid(pos).startsWith(pair)) {
        total += value;
        pos += pair.size();
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  // Writing the total back and comparing refuses irregular forms: "iiii" adds up to 4, which is
  // "iv", and "vx" to 15, which is "xv".
  if (toRoman(total) != lower) return std::nullopt;
  return total;
}

QString detail::nextMarker(const QString& current, const std::optional<QString>& previous) {
  if (isDecimal(current)) return incrementDecimal(current);
  const bool upper = current == current.toUpper();
  const auto cased = [upper](const QString& s) { return upper ? s.toUpper() : s; };
  // A single letter such as "v" can be a Roman numeral or a plain letter, and the marker above
  // settles it: after "iv" comes "vi", after "u" comes "w".
  const bool previousRoman = previous && previous->size() >= 2 && fromRoman(*previous).has_value();

  if (const std::optional<std::int64_t> r = fromRoman(current)) {
    if (current.size() > 1 || previousRoman) return cased(toRoman(*r + 1));
    // A lone "i" is taken as Roman one unless it follows "h", where it is the ninth letter and
    // steps to "j".
    if ((current == QStringLiteral("i") || current == QStringLiteral("I")) &&
        !(previous && previous->toLower() == QStringLiteral("h")))
      return cased(QStringLiteral("ii"));
  }
  if (current.size() == 1) {
    if (current == QStringLiteral("z")) return QStringLiteral("aa");
    if (current == QStringLiteral("Z")) return QStringLiteral("AA");
    return cased(QString(QChar(current[0].unicode() + 1)));
  }
  // Reached by runs such as "ic", which the item pattern accepts but which are no proper numeral;
  // they are repeated unchanged.
  return current;
}

bool detail::inFence(const QString& text, int lineStart) {
  // The text is cut at the line's start, so a fence on the line itself does not count. An odd
  // number of fence lines above means that a block is still open.
  const QStringList lines = text.left(std::clamp(lineStart, 0, int(text.size()))).split(u'\n');
  int fences = 0;
  for (const QString& line : lines) {
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (QStringView(line).mid(i).startsWith(QStringLiteral("```"))) ++fences;
  }
  return fences % 2 == 1;
}

EditValue MarkdownInput::formatEditUpdate(const EditValue& oldValue, const EditValue& newValue) const {
  const QString& text = newValue.text;
  if (text == oldValue.text) return newValue;

  if (text.size() - oldValue.text.size() >= 2) {
    // The paste replaced the old selection; where that does not explain the
    // change, the common start and end of the two texts tell the pasted part.
    const QString& before = oldValue.text;
    // A selection can run backwards, so its ends are put in order first.
    int pasteStart = std::min(oldValue.selection.base, oldValue.selection.extent);
    const int replacedEnd = std::max(oldValue.selection.base, oldValue.selection.extent);
    // Counts the unchanged rest from the end. Pasting "xyz" into "ab" at 1 gives "axyzb": 5 - (2 -
    // 1) = 4, so the pasted part is 1..4.
    int pasteEnd = int(text.size()) - (int(before.size()) - replacedEnd);
    // The range tests come first because left and mid must not be called with offsets outside the
    // text, which an unset selection would give.
    const bool explained = pasteStart >= 0 && replacedEnd <= before.size() && pasteEnd >= pasteStart &&
                           QStringView(text).left(pasteStart) == QStringView(before).left(pasteStart) &&
                           QStringView(text).mid(pasteEnd) == QStringView(before).mid(replacedEnd);
    if (!explained) {
      int prefix = 0;
      while (prefix < before.size() && before[prefix] == text[prefix]) ++prefix;
      int suffix = 0;
      // The suffix stops at the prefix so that repeated characters are not counted twice: "aa"
      // grown to "aaaa" has prefix 2 and suffix 0, which makes the pasted part 2..4.
      while (suffix < before.size() - prefix && before[before.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
      pasteStart = prefix;
      pasteEnd = int(text.size()) - suffix;
    }
    const PasteConversion conversion = convertPasted(text, pasteStart, pasteEnd);
    if (conversion.changes.empty()) return newValue;
    return {conversion.text, {conversion.map(newValue.selection.base), conversion.map(newValue.selection.extent)}};
  }

  const int caret = newValue.selection.extent;
  if (text.size() != oldValue.text.size() + 1 || !newValue.selection.isCollapsed() || caret < 1 || caret > text.size())
    return newValue;
  const QStringView view(text);
  // Confirms that the new text without the character before the caret is the old text, so an edit
  // that merely ends up one longer is not taken for typing.
  if (view.left(caret - 1) != QStringView(oldValue.text).left(caret - 1) ||
      view.mid(caret) != QStringView(oldValue.text).mid(caret - 1))
    return newValue;

  const QChar ch = text[caret - 1];
  // The line of the typed character; a typed line feed belongs to the line it ends.
  const int lineStart = lineStartBefore(text, caret - 1);
  // Inside a fenced code block markers are literal text, so neither glyphs nor new items are made.
  if (detail::inFence(text, lineStart)) return newValue;

  if (ch == u' ') {
    const QString soFar = text.mid(lineStart, caret - lineStart);
    if (const QRegularExpressionMatch task = typedTaskRe().match(soFar); task.hasMatch()) {
      const QString indent = task.captured(1);
      const QChar glyph(task.captured(2) == QStringLiteral(" ") ? openTaskChar : doneTaskChar);
      const QString item = indent + glyph + u' ';
      // Six characters after the indent shrink to two, so the caret is set anew behind the glyph
      // and its blank.
      return withCaret(text.left(lineStart) + item + text.mid(caret), lineStart + int(item.size()));
    }
    if (const QRegularExpressionMatch bullet = typedBulletRe().match(soFar); bullet.hasMatch()) {
      QString out = text;
      // One character replaces another, so the length and the selection stay valid.
      out[lineStart + bullet.capturedLength(1)] = QChar(bulletChar);
      return {out, newValue.selection};
    }
    return newValue;
  }
  if (ch == u'\n') {
    if (std::optional<EditValue> continued = continueList(text, lineStart, caret)) return *continued;
  }
  return newValue;
}

std::optional<EditValue> toggleTaskAt(const EditValue& value, int offset) {
  const QString& text = value.text;
  if (offset < 0 || offset > text.size()) return std::nullopt;
  const int lineStart = lineStartBefore(text, offset);
  int g = lineStart;
  while (g < text.size() && (text[g] == u' ' || text[g] == u'\t')) ++g;
  // The bound on g + 1 covers the read of text[g] below as well. Without a blank after it the
  // glyph is not a task marker.
  if (g + 1 >= text.size() || text[g + 1] != u' ') return std::nullopt;
  const char16_t glyph = text[g].unicode();
  if (glyph != openTaskChar && glyph != doneTaskChar) return std::nullopt;
  // Only the two offsets on either side of the glyph count as a hit; the indent and the item's
  // text do not.
  if (offset < g || offset > g + 1) return std::nullopt;
  QString out = text;
  out[g] = QChar(glyph == doneTaskChar ? openTaskChar : doneTaskChar);
  return EditValue{out, value.selection};
}

}  // namespace plumwick
