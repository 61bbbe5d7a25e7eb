#pragma once
// Styled text: an immutable plain text with marks that give ranges of it a
// style. Positions are UTF-16 code unit offsets (QString indexes).
#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <set>
#include <variant>

namespace plumwick {

// The kinds of marks. The order is the tie-break when marks are sorted and
// when the Markdown writer opens several marks at one place.
enum class Kind { bold, italic, strike, code, highlight, color, link, heading, quote, formula };

// "bold", "italic", … as the kind is spelled.
QString kindName(Kind kind);
// bold to link: style characters, never reach over a line feed.
bool isInlineKind(Kind kind);
// heading and quote: style one whole line.
bool isLineKind(Kind kind);

// A mark's value: none; an integer (a heading level, or an ARGB colour of a
// highlight or coloured text); or text (a link target, a formula's LaTeX).
using MarkValue = std::variant<std::monostate, std::int64_t, QString>;

inline constexpr std::uint32_t defaultHighlight = 0xFFFEEAB7;
// Characters with a meaning inside styled text.
inline constexpr char16_t formulaChar = u'\uFFFC';
inline constexpr char16_t bulletChar = u'\u2022';
inline constexpr char16_t openTaskChar = u'\uE45E';
inline constexpr char16_t doneTaskChar = u'\uE186';

struct Mark {
  Kind kind = Kind::bold;
  int start = 0;
  int end = 0;  // excluded
  MarkValue value;

  Mark() = default;
  Mark(Kind kind, int start, int end, MarkValue value = {})
      : kind(kind), start(start), end(end), value(std::move(value)) {}

  // The same kind and value over another range.
  Mark at(int newStart, int newEnd) const { return Mark(kind, newStart, newEnd, value); }
  // Same kind and equal values (two absent values are equal).
  bool sameStyle(const Mark& other) const { return kind == other.kind && value == other.value; }
  bool operator==(const Mark& other) const = default;

  bool hasValue() const { return !std::holds_alternative<std::monostate>(value); }
  // The value as integer, or fallback when it holds none.
  std::int64_t number(std::int64_t fallback = 0) const;
  // The value as text, or empty when it holds none.
  QString string() const;

  // Diagnostics only: bold[0,3], heading[0,5 2].
  QString toString() const;
};

size_t qHash(const Mark& mark, size_t seed = 0) noexcept;

// The kind and value of a mark without a range: what typed text takes on.
struct StyleEntry {
  Kind kind = Kind::bold;
  MarkValue value;
  bool operator==(const StyleEntry& other) const = default;
};
// Insertion-ordered, without duplicates by convention of its producers.
using StyleSet = QList<StyleEntry>;

// A plain value; the constructor stores text and marks as given. Every
// operation that returns a Styled has put its marks in canonical form.
class Styled {
 public:
  Styled() = default;
  Styled(QString text, QList<Mark> marks) : plainText(std::move(text)), markList(std::move(marks)) {}

  const QString& text() const { return plainText; }
  const QList<Mark>& marks() const { return markList; }
  bool operator==(const Styled& other) const = default;

  // Diagnostics only: the text in double quotes, a blank and the marks.
  QString toString() const;

 private:
  QString plainText;
  QList<Mark> markList;
};

// One line of a text: start, and end at its line feed or the text's end.
struct TextLine {
  int start = 0;
  int end = 0;
  bool operator==(const TextLine& other) const = default;
};

// The lines in order; an empty text has the one line (0, 0), and a text that
// ends with a line feed has an empty last line.
QList<TextLine> linesOf(const QString& text);
// Whether a line opens or closes a code fence: three backticks after leading
// white space (U+FEFF counts as white space).
bool isFenceLine(QStringView line);
// Indices (as in linesOf) of the lines that belong to code fences; a fence that
// is never closed runs to the end.
std::set<int> fencedLines(const QString& text);
// Length of the list prefix at the start of a line ("• ", "1. ", "(iv) ", a
// task glyph and a blank, after blanks or tabs), or 0 when there is none.
int listPrefixLength(QStringView line);
// lineStart plus the length of the list prefix of that line.
int contentStart(const QString& text, int lineStart, int lineEnd);

// The canonical form of marks over text: clamped and non-empty, inline marks
// cut at line feeds and merged, formula marks only on U+FFFC, line marks
// covering whole non-empty lines (one per line), sorted by start, kind, end.
QList<Mark> normalize(const QString& text, const QList<Mark>& marks);

// The range start..end replaced by insert; the inserted text takes on styles
// (a line kind styles the line on which the insert begins). Text inserted at
// a mark's edge does not extend it, text inserted strictly inside does.
// Positions outside the text are clamped into it.
Styled replace(const Styled& styled, int start, int end, const QString& insert, const StyleSet& styles = {});

// The text with each formula placeholder replaced by its LaTeX (dropped when
// it has no formula mark).
QString plainText(const Styled& styled);

}  // namespace plumwick
