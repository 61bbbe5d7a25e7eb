#include "app/model/markdown.h"

#include <QStringList>
#include <algorithm>
#include <climits>
#include <set>
#include <vector>

namespace plumwick {

namespace {

constexpr char16_t hiddenFirst = 0xE000;
constexpr char16_t hiddenLast = 0xE07F;

bool isAsciiPunctuation(char16_t c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// The characters that the escaping writer modes put a backslash before.
bool needsEscape(QChar c) {
  switch (c.unicode()) {
    case '\\':
    case '*':
    case '_':
    case '~':
    case '=':
    case '`':
    case '[':
    case ']':
    case '<':
    case '>':
    case '$':
      return true;
    default:
      return false;
  }
}

// Code is stored literally, but the reader still takes a backslash before
// punctuation as an escape; doubling just those backslashes keeps them. A
// backslash at the end of a piece is doubled when a delimiter may follow it.
void appendKeepingBackslashes(QString& out, QStringView code, bool delimiterFollows) {
  for (qsizetype i = 0; i < code.size(); ++i) {
    if (code[i] == u'\\' && (i + 1 < code.size() ? isAsciiPunctuation(code[i + 1].unicode()) : delimiterFollows))
      out += u'\\';
    out += code[i];
  }
}

bool isBlankText(QStringView s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isSpace(); });
}

const QString kMarkOpen = QStringLiteral("<mark style=\"background:#");
const QString kSpanOpen = QStringLiteral("<span style=\"color:#");
const QString kTagMid = QStringLiteral("\">");
const QString kMarkClose = QStringLiteral("</mark>");
const QString kSpanClose = QStringLiteral("</span>");

// What the reader's patterns count as white space, letters or numbers, and
// digits, by code point.
bool isBlank(char32_t c) {
  // U+180E was white space in older Unicode and still is to the patterns.
  return QChar::isSpace(c) || c == 0x180E;
}
bool isLetterOrNumber(char32_t c) {
  return QChar::isLetterOrNumber(c);
}
bool isDecimalDigit(char32_t c) {
  return QChar::isDigit(c);
}

// Written after a formula's closing "$" when a digit follows, which would
// otherwise make the "$" read as a currency sign. No earlier writer put an
// escaped "?" there: it never escapes "?" outside formulas and code.
constexpr char16_t afterFormula = u'?';

QString withoutLoneSurrogates(const QString& text) {
  QString out = text;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const QChar c = out[i];
    if (c.isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
      ++i;
    } else if (c.isSurrogate()) {
      out[i] = QChar(QChar::ReplacementCharacter);
    }
  }
  return out;
}

std::uint32_t opaqueFromHex(QStringView digits) {
  bool ok = false;
  const uint rgb = digits.toUInt(&ok, 16);
  return 0xFF000000u | (ok ? rgb : 0u);
}

bool isHexDigit(QChar c) {
  const char16_t u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// The first place at or after a given one where a fixed text starts. Each use
// asks from places that only ever move forward (or back by a character or
// two), so every answer is remembered and the text is searched about once.
class NextOf {
 public:
  NextOf(QStringView text, QStringView what) : text_(text), what_(what) {}

  // text.size() when there is none.
  qsizetype operator()(qsizetype from) {
    const qsizetype none = text_.size();
    if (from >= none) return none;
    if (from_ >= 0 && from >= from_ && from <= found_) return found_;
    qsizetype found = -1;
    if (from_ >= 0 && from < from_) {
      // Only the places before the remembered search are new.
      const qsizetype stop = std::min(none, from_ + what_.size() - 1);
      found = text_.left(stop).indexOf(what_, from);
      if (found < 0) found = found_;
    } else {
      found = text_.indexOf(what_, from);
      if (found < 0) found = none;
    }
    from_ = from;
    found_ = found;
    return found;
  }

 private:
  QStringView text_;
  QStringView what_;
  qsizetype from_ = -1;
  qsizetype found_ = -1;
};

// The inline constructs, tried in this order at each place; what matches none
// is text, and the scan goes on at the next place:
//   `code`  <mark style="background:#RRGGBB">…</mark>  <span style="color:#RRGGBB">…</span>
//   <b>…</b> <i>…</i> <s>…</s> <code>…</code>  [label](target)
//   ***both***  **bold**  ~~strike~~  ==highlight==  *italic*  _italic_  $formula$
// Tag contents end at the first closing tag on the line. A delimited content
// starts and ends with a character that is neither blank nor its delimiter,
// ends at the first delimiter (bold: the first "**") and may run over line
// feeds; italic "*" has no "*" on either side, "_" no letter or number, and a
// formula stays on its line and is not followed by a digit, unless an escaped
// "?" stands between (the construct takes it in and drops it).
enum class Construct { none, code, mark, span, tag, link, both, bold, strike, highlight, star, underscore, formula };

struct Match {
  Construct kind = Construct::none;
  qsizetype end = 0;           // after the construct
  qsizetype contentStart = 0;  // the inside
  qsizetype contentEnd = 0;
  Kind tag = Kind::bold;  // the kind of a tag
};

// Reads inline constructs into one output text, collecting marks at output
// positions. A construct's inside is read again for constructs of other kinds
// (a tag's inside ends at the first closing tag of its name), so nesting
// stays shallow and every character is looked at a bounded number of times.
class InlineReader {
 public:
  QString out;
  QList<Mark> marks;

  void read(const QString& src) {
    Scan scan(src);
    scan.reader = this;
    scan.run(0, src.size());
  }

 private:
  struct Scan {
    // The matching looks at a copy in which each lone surrogate is U+FFFD
    // (same length), and the text comes from `src`.
    explicit Scan(const QString& src)
        : src(src),
          probe(withoutLoneSurrogates(src)),
          backtick(probe, u"`"),
          feedCode(probe, u"\n"),
          markClose(probe, kMarkClose),
          feedMark(probe, u"\n"),
          spanClose(probe, kSpanClose),
          feedSpan(probe, u"\n"),
          tagClose{{probe, u"</b>"}, {probe, u"</i>"}, {probe, u"</s>"}, {probe, u"</code>"}},
          feedTag(probe, u"\n"),
          bracket(probe, u"]"),
          feedLabel(probe, u"\n"),
          paren(probe, u")"),
          feedTarget(probe, u"\n"),
          tripleStar(probe, u"*"),
          doubleStar(probe, u"**"),
          tilde(probe, u"~"),
          equals(probe, u"="),
          star(probe, u"*"),
          underscore(probe, u"_"),
          dollar(probe, u"$"),
          feedFormula(probe, u"\n") {}

    const QString& src;
    const QString probe;
    InlineReader* reader = nullptr;
    NextOf backtick, feedCode, markClose, feedMark, spanClose, feedSpan;
    NextOf tagClose[4];
    NextOf feedTag, bracket, feedLabel, paren, feedTarget;
    NextOf tripleStar, doubleStar, tilde, equals, star, underscore, dollar, feedFormula;

    QChar at(qsizetype i) const { return probe[i]; }
    // The code point at i and its length; lone surrogates are gone.
    char32_t pointAt(qsizetype i, qsizetype hi, qsizetype* length) const {
      if (probe[i].isHighSurrogate() && i + 1 < hi && probe[i + 1].isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(probe[i], probe[i + 1]);
      }
      *length = 1;
      return probe[i].unicode();
    }
    char32_t pointBefore(qsizetype i, qsizetype lo) const {
      if (probe[i - 1].isLowSurrogate() && i - 2 >= lo && probe[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(probe[i - 2], probe[i - 1]);
      return probe[i - 1].unicode();
    }
    bool startsWith(qsizetype p, qsizetype hi, QStringView what) const {
      return hi - p >= what.size() && QStringView(probe).mid(p, what.size()) == what;
    }

    // A tag's inside runs from `from` to the first `close` on the line, and
    // holds at least one character.
    bool tagged(qsizetype from, qsizetype hi, NextOf& close, NextOf& feed, qsizetype closeLength, Construct kind,
                Match* m) {
      if (from >= hi) return false;
      const qsizetype x = close(from + 1);
      if (x + closeLength > hi || feed(from) < x) return false;
      *m = {kind, x + closeLength, from, x};
      return true;
    }

    // Delimited by `d` (one or more of one character) around an inside whose
    // first and last characters are neither blank nor that character.
    bool delimited(qsizetype p, qsizetype hi, qsizetype open, NextOf& next, Construct kind, Match* m,
                   qsizetype* closeAt) {
      const qsizetype first = p + open;
      if (first >= hi) return false;
      const char16_t d = at(p).unicode();
      qsizetype length = 0;
      const char32_t c0 = pointAt(first, hi, &length);
      if (c0 == d || isBlank(c0)) return false;
      const qsizetype q = first + length;
      const qsizetype t = next(q);
      if (t >= hi) return false;
      if (t > q && isBlank(at(t - 1).unicode())) return false;
      *m = {kind, t, first, t};
      *closeAt = t;
      return true;
    }

    Match matchAt(qsizetype p, qsizetype lo, qsizetype hi) {
      Match m;
      qsizetype t = 0;
      switch (at(p).unicode()) {
        case u'`': {
          const qsizetype x = backtick(p + 1);
          if (x < hi && x > p + 1 && feedCode(p + 1) > x) m = {Construct::code, x + 1, p + 1, x};
          return m;
        }
        case u'<': {
          if (startsWith(p, hi, kMarkOpen)) {
            const qsizetype digits = p + kMarkOpen.size();
            if (hexThenMid(digits, hi))
              tagged(digits + 6 + kTagMid.size(), hi, markClose, feedMark, kMarkClose.size(), Construct::mark, &m);
            return m;
          }
          if (startsWith(p, hi, kSpanOpen)) {
            const qsizetype digits = p + kSpanOpen.size();
            if (hexThenMid(digits, hi))
              tagged(digits + 6 + kTagMid.size(), hi, spanClose, feedSpan, kSpanClose.size(), Construct::span, &m);
            return m;
          }
          static const QString names[4] = {QStringLiteral("<b>"), QStringLiteral("<i>"), QStringLiteral("<s>"),
                                           QStringLiteral("<code>")};
          static const Kind kinds[4] = {Kind::bold, Kind::italic, Kind::strike, Kind::code};
          for (int k = 0; k < 4; ++k) {
            if (!startsWith(p, hi, names[k])) continue;
            if (tagged(p + names[k].size(), hi, tagClose[k], feedTag, names[k].size() + 1, Construct::tag, &m))
              m.tag = kinds[k];
            return m;
          }
          return m;
        }
        case u'[': {
          const qsizetype r = bracket(p + 1);
          if (r >= hi || r == p + 1 || feedLabel(p + 1) < r || r + 1 >= hi || at(r + 1) != u'(') return m;
          const qsizetype c = paren(r + 2);
          if (c >= hi || feedTarget(r + 2) < c) return m;
          m = {Construct::link, c + 1, p + 1, r};
          return m;
        }
        case u'*': {
          if (p + 2 < hi && at(p + 1) == u'*' && at(p + 2) == u'*' &&
              delimited(p, hi, 3, tripleStar, Construct::both, &m, &t) && t + 2 < hi && at(t + 1) == u'*' &&
              at(t + 2) == u'*') {
            m.end = t + 3;
            return m;
          }
          if (p + 1 < hi && at(p + 1) == u'*') {
            if (delimited(p, hi, 2, doubleStar, Construct::bold, &m, &t) && t + 1 < hi) {
              m.end = t + 2;
              return m;
            }
          }
          m = {};
          if ((p == lo || at(p - 1) != u'*') && delimited(p, hi, 1, star, Construct::star, &m, &t) &&
              (t + 1 == hi || at(t + 1) != u'*')) {
            m.end = t + 1;
            return m;
          }
          return {};
        }
        case u'~':
        case u'=': {
          const bool strike = at(p) == u'~';
          if (p + 1 < hi && at(p + 1) == at(p) &&
              delimited(p, hi, 2, strike ? tilde : equals, strike ? Construct::strike : Construct::highlight, &m, &t) &&
              t + 1 < hi && at(t + 1) == at(p)) {
            m.end = t + 2;
            return m;
          }
          return {};
        }
        case u'_': {
          if (p > lo && isLetterOrNumber(pointBefore(p, lo))) return m;
          if (!delimited(p, hi, 1, underscore, Construct::underscore, &m, &t)) return {};
          qsizetype length = 0;
          if (t + 1 < hi && isLetterOrNumber(pointAt(t + 1, hi, &length))) return {};
          m.end = t + 1;
          return m;
        }
        case u'$': {
          if (!delimited(p, hi, 1, dollar, Construct::formula, &m, &t) || feedFormula(p + 1) < t) return {};
          qsizetype length = 0;
          if (t + 1 < hi && isDecimalDigit(pointAt(t + 1, hi, &length))) return {};
          m.end = t + 1;
          if (t + 2 < hi && at(t + 1) == QChar(char16_t(hiddenFirst + afterFormula)) &&
              isDecimalDigit(pointAt(t + 2, hi, &length)))
            m.end = t + 2;
          return m;
        }
        default:
          return m;
      }
    }

    bool hexThenMid(qsizetype digits, qsizetype hi) const {
      if (hi - digits < 6) return false;
      for (qsizetype i = digits; i < digits + 6; ++i)
        if (!isHexDigit(at(i))) return false;
      return startsWith(digits + 6, hi, kTagMid);
    }

    void run(qsizetype lo, qsizetype hi) {
      qsizetype last = lo;
      qsizetype p = lo;
      while (p < hi) {
        const Match m = matchAt(p, lo, hi);
        if (m.kind == Construct::none) {
          ++p;
          continue;
        }
        reader->out += QStringView(src).mid(last, p - last);
        construct(m, p);
        p = last = m.end;
      }
      reader->out += QStringView(src).mid(last, hi - last);
    }

    QStringView inside(const Match& m) const {
      return QStringView(src).mid(m.contentStart, m.contentEnd - m.contentStart);
    }

    void styled(Kind kind, const Match& m, MarkValue value = {}) {
      const int begin = reader->pos();
      run(m.contentStart, m.contentEnd);
      reader->marks.append(Mark(kind, begin, reader->pos(), std::move(value)));
    }

    void literal(Kind kind, const Match& m) {
      const int begin = reader->pos();
      reader->out += inside(m);
      reader->marks.append(Mark(kind, begin, reader->pos()));
    }

    // An inner mark of the same kind with another colour wins: the outer colour
    // covers only what no such inner mark covers.
    void coloured(Kind kind, std::uint32_t colour, const Match& m) {
      const int begin = reader->pos();
      const qsizetype before = reader->marks.size();
      run(m.contentStart, m.contentEnd);
      const MarkValue value = std::int64_t(colour);
      std::vector<Mark> others;
      for (qsizetype i = before; i < reader->marks.size(); ++i) {
        if (reader->marks[i].kind == kind && reader->marks[i].value != value) others.push_back(reader->marks[i]);
      }
      std::stable_sort(others.begin(), others.end(), [](const Mark& a, const Mark& b) { return a.start < b.start; });
      int cursor = begin;
      for (const Mark& o : others) {
        if (o.start > cursor) reader->marks.append(Mark(kind, cursor, o.start, value));
        cursor = std::max(cursor, o.end);
      }
      if (cursor < reader->pos()) reader->marks.append(Mark(kind, cursor, reader->pos(), value));
    }

    void construct(const Match& m, qsizetype p) {
      switch (m.kind) {
        case Construct::code:
          literal(Kind::code, m);
          break;
        case Construct::mark:
          coloured(Kind::highlight, opaqueFromHex(QStringView(src).mid(p + kMarkOpen.size(), 6)), m);
          break;
        case Construct::span:
          coloured(Kind::color, opaqueFromHex(QStringView(src).mid(p + kSpanOpen.size(), 6)), m);
          break;
        case Construct::tag:
          if (m.tag == Kind::code)
            literal(Kind::code, m);
          else
            styled(m.tag, m);
          break;
        case Construct::link: {
          // The target runs from after "](" to before ")".
          const QString target = src.mid(m.contentEnd + 2, m.end - 1 - (m.contentEnd + 2));
          styled(Kind::link, m, detail::showEscapes(target));
          break;
        }
        case Construct::both: {
          const int begin = reader->pos();
          run(m.contentStart, m.contentEnd);
          reader->marks.append(Mark(Kind::bold, begin, reader->pos()));
          reader->marks.append(Mark(Kind::italic, begin, reader->pos()));
          break;
        }
        case Construct::bold:
          styled(Kind::bold, m);
          break;
        case Construct::strike:
          styled(Kind::strike, m);
          break;
        case Construct::highlight:
          styled(Kind::highlight, m, std::int64_t(defaultHighlight));
          break;
        case Construct::star:
        case Construct::underscore:
          styled(Kind::italic, m);
          break;
        case Construct::formula: {
          const int begin = reader->pos();
          reader->out += QChar(formulaChar);
          reader->marks.append(Mark(Kind::formula, begin, reader->pos(), detail::keepEscapes(inside(m).toString())));
          break;
        }
        case Construct::none:
          break;
      }
    }
  };

  int pos() const { return int(out.size()); }
};

// One to six "#" at the very start and one or more blanks: the level (four to
// six read as 3) and where the rest begins; 0 when the line is no heading.
int headingLevel(QStringView line, qsizetype* restStart) {
  qsizetype h = 0;
  while (h < line.size() && line[h] == u'#') ++h;
  if (h < 1 || h > 6 || h >= line.size() || line[h] != u' ') return 0;
  qsizetype i = h;
  while (i < line.size() && line[i] == u' ') ++i;
  *restStart = i;
  return int(std::min<qsizetype>(h, 3));
}

// Optional white space, one or more ">" and an optional blank.
bool isQuote(QStringView line, qsizetype* restStart) {
  qsizetype i = 0;
  while (i < line.size() && line[i].isSpace()) ++i;
  const qsizetype first = i;
  while (i < line.size() && line[i] == u'>') ++i;
  if (i == first) return false;
  if (i < line.size() && line[i] == u' ') ++i;
  *restStart = i;
  return true;
}

bool isPlainLine(QStringView line) {
  qsizetype rest = 0;
  return !isBlankText(line) && !isFenceLine(line) && headingLevel(line, &rest) == 0 && !isQuote(line, &rest) &&
         listPrefixLength(line) == 0;
}

template <class Convert>
QString convertOutsideFences(const QString& text, Convert convert) {
  QStringList lines = text.split(u'\n');
  bool inside = false;
  for (QString& line : lines) {
    if (isFenceLine(line)) {
      inside = !inside;
    } else if (!inside) {
      convert(line);
    }
  }
  return lines.join(u'\n');
}

qsizetype indentOf(QStringView line) {
  qsizetype i = 0;
  while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
  return i;
}

// A link target as stored: the reader takes "\\" before punctuation as an
// escape and ends the target at the first bare ")", so those two are escaped.
// A target with neither is written as it is, as before.
QString storedTarget(const QString& target) {
  QString out;
  out.reserve(target.size());
  for (qsizetype i = 0; i < target.size(); ++i) {
    const QChar c = target[i];
    const bool escapes = i + 1 == target.size() || isAsciiPunctuation(target[i + 1].unicode());
    if (c == u')' || (c == u'\\' && escapes)) out += u'\\';
    out += c;
  }
  return out;
}

// The opening and closing text of an inline mark in the given mode.
std::pair<QString, QString> delimiters(const Mark& m, detail::WriteMode mode) {
  const bool tags = mode == detail::WriteMode::tags;
  auto either = [tags](const char* tag, const char* mark) {
    const QString t = QString::fromLatin1(tag);
    return tags ? std::pair{"<" + t + ">", "</" + t + ">"}
                : std::pair{QString::fromLatin1(mark), QString::fromLatin1(mark)};
  };
  switch (m.kind) {
    case Kind::bold:
      return either("b", "**");
    case Kind::italic:
      return either("i", "*");
    case Kind::strike:
      return either("s", "~~");
    case Kind::code:
      return either("code", "`");
    case Kind::highlight: {
      const auto colour = std::uint32_t(m.number(defaultHighlight));
      if (colour == defaultHighlight && !tags) return {QStringLiteral("=="), QStringLiteral("==")};
      return {kMarkOpen + detail::hexColour(colour).mid(1) + kTagMid, kMarkClose};
    }
    case Kind::color:
      return {kSpanOpen + detail::hexColour(std::uint32_t(m.number(0))).mid(1) + kTagMid, kSpanClose};
    case Kind::link:
      return {QStringLiteral("["), QStringLiteral("](") + storedTarget(m.string()) + u')'};
    case Kind::formula:
      return {QStringLiteral("$"), QStringLiteral("$")};
    case Kind::heading:
    case Kind::quote:
      break;
  }
  return {};
}

bool trimsWhiteSpace(Kind kind) {
  switch (kind) {
    case Kind::bold:
    case Kind::italic:
    case Kind::strike:
    case Kind::highlight:
    case Kind::color:
    case Kind::link:
      return true;
    default:
      return false;
  }
}

// Same-kind colours that overlap cannot be stored as tags (a tag's inside ends
// at the first closing tag of its name), so they are stored as what shows:
// over each piece, the colour of the mark that comes last (the display
// applies marks in order, so the last one covering a character wins).
void keepVisibleColours(QList<Mark>& marks, Kind kind) {
  std::vector<qsizetype> of;
  for (qsizetype i = 0; i < marks.size(); ++i)
    if (marks[i].kind == kind) of.push_back(i);
  if (of.size() < 2) return;
  std::vector<std::pair<int, qsizetype>> events;  // place, then +(i+1) opens or -(i+1) closes
  for (const qsizetype i : of) {
    events.push_back({marks[i].start, i + 1});
    events.push_back({marks[i].end, -(i + 1)});
  }
  std::sort(events.begin(), events.end());
  std::set<qsizetype> covering;
  QList<Mark> pieces;
  for (size_t e = 0; e < events.size();) {
    const int at = events[e].first;
    for (; e < events.size() && events[e].first == at; ++e) {
      if (events[e].second > 0)
        covering.insert(events[e].second - 1);
      else
        covering.erase(-events[e].second - 1);
    }
    if (covering.empty() || e == events.size()) continue;
    const int next = events[e].first;
    const Mark& shown = marks[*covering.rbegin()];
    if (!pieces.isEmpty() && pieces.back().end == at && pieces.back().value == shown.value)
      pieces.back().end = next;
    else
      pieces.append(shown.at(at, next));
  }
  QList<Mark> out;
  for (const Mark& m : marks)
    if (m.kind != kind) out.append(m);
  marks = out + pieces;
}

// The inline and formula marks of one line as the writer stores them.
QList<Mark> lineMarksToWrite(const QString& text, const std::vector<const Mark*>& marks, int contentStart,
                             int lineEnd) {
  QList<Mark> collected;
  for (const Mark* mark : marks) {
    const Mark& m = *mark;
    if (isLineKind(m.kind)) continue;
    int s = std::max(m.start, contentStart);
    int e = std::min(m.end, lineEnd);
    if (trimsWhiteSpace(m.kind)) {
      while (s < e && text[s].isSpace()) ++s;
      while (e > s && text[e - 1].isSpace()) --e;
    }
    if (s < e) collected.append(m.at(s, e));
  }
  // Code content is stored literally, so nothing inside it can be a mark.
  std::vector<std::pair<int, int>> codes;  // start, end
  for (const Mark& m : collected)
    if (m.kind == Kind::code) codes.push_back({m.start, m.end});
  std::sort(codes.begin(), codes.end());
  std::vector<int> reach(codes.size());  // the furthest end of codes so far
  for (size_t i = 0; i < codes.size(); ++i) reach[i] = std::max(codes[i].second, i ? reach[i - 1] : 0);
  const auto inCode = [&](const Mark& m) {
    const auto it = std::upper_bound(codes.begin(), codes.end(), std::pair{m.start, INT_MAX});
    return it != codes.begin() && reach[size_t(it - codes.begin() - 1)] >= m.end;
  };
  QList<Mark> kept;
  for (const Mark& m : collected)
    if (m.kind == Kind::code || !inCode(m)) kept.append(m);
  keepVisibleColours(kept, Kind::highlight);
  keepVisibleColours(kept, Kind::color);

  // A mark that starts or ends inside code holds only part of it: the code is
  // cut there, so that each piece lies wholly inside or outside the mark.
  std::vector<int> edges;
  for (const Mark& m : kept) {
    if (m.kind == Kind::code) continue;
    edges.push_back(m.start);
    edges.push_back(m.end);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  QList<Mark> result;
  for (const Mark& m : kept) {
    if (m.kind != Kind::code) {
      result.append(m);
      continue;
    }
    int from = m.start;
    for (auto it = std::upper_bound(edges.begin(), edges.end(), m.start); it != edges.end() && *it < m.end; ++it) {
      result.append(m.at(from, *it));
      from = *it;
    }
    result.append(m.at(from, m.end));
  }
  return result;
}

}  // namespace

namespace detail {

QString hideEscapes(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size() && isAsciiPunctuation(text[i + 1].unicode())) {
      out += QChar(char16_t(hiddenFirst + text[i + 1].unicode()));
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

QString showEscapes(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    if (c.unicode() >= hiddenFirst && c.unicode() <= hiddenLast) c = QChar(char16_t(c.unicode() - hiddenFirst));
  }
  return out;
}

QString keepEscapes(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c.unicode() >= hiddenFirst && c.unicode() <= hiddenLast) {
      out += u'\\';
      out += QChar(char16_t(c.unicode() - hiddenFirst));
    } else {
      out += c;
    }
  }
  return out;
}

QString hexColour(std::uint32_t argb) {
  return u'#' + QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

Written write(const Styled& styled, WriteMode mode) {
  const QString& text = styled.text();
  const QList<Mark>& marks = styled.marks();
  const bool escaping = mode != WriteMode::plain;
  const QList<TextLine> lines = linesOf(text);
  const std::set<int> fenced = fencedLines(text);

  // The marks that reach into each line, in mark order, so that long texts
  // are not scanned in full for every line.
  std::vector<std::vector<const Mark*>> lineMarks(size_t(lines.size()));
  for (const Mark& m : marks) {
    auto it = std::lower_bound(lines.begin(), lines.end(), m.start,
                               [](const TextLine& line, int pos) { return line.end <= pos; });
    for (; it != lines.end() && it->start < m.end; ++it) lineMarks[size_t(it - lines.begin())].push_back(&m);
  }

  Written result;
  QStringList written;
  for (int index = 0; index < lines.size(); ++index) {
    const int ls = lines[index].start;
    const int le = lines[index].end;
    if (fenced.count(index)) {
      QString line;
      if (escaping)
        appendKeepingBackslashes(line, QStringView(text).mid(ls, le - ls), false);
      else
        line = text.mid(ls, le - ls);
      written << line;
      continue;
    }
    QString line;
    const Mark* lineMark = nullptr;
    if (ls < le) {
      for (const Mark* m : lineMarks[size_t(index)]) {
        if (isLineKind(m->kind) && m->start <= ls && m->end >= le) {
          lineMark = m;
          break;
        }
      }
    }
    if (lineMark) {
      // Levels beyond what the reader knows stay headings rather than growing
      // a prefix without bound.
      line += lineMark->kind == Kind::heading
                  ? QString(int(std::clamp<std::int64_t>(lineMark->number(1), 1, 6)), u'#') + u' '
                  : QStringLiteral("> ");
      result.marks.append(lineMark->at(ls, le));
    }
    const int cs = contentStart(text, ls, le);
    line += QStringView(text).mid(ls, cs - ls);

    const QList<Mark> collected = lineMarksToWrite(text, lineMarks[size_t(index)], cs, le);
    result.marks += collected;

    std::vector<int> cuts{cs, le};
    for (const Mark& m : collected) {
      cuts.push_back(m.start);
      cuts.push_back(m.end);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    // Marks open at their start, in order of start; a mark closed because one
    // opened inside it ended opens again at once.
    const qsizetype count = collected.size();
    std::vector<qsizetype> byStart(static_cast<size_t>(count)), byEnd(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) byStart[size_t(i)] = byEnd[size_t(i)] = i;
    std::stable_sort(byStart.begin(), byStart.end(),
                     [&](qsizetype x, qsizetype y) { return collected[x].start < collected[y].start; });
    std::stable_sort(byEnd.begin(), byEnd.end(),
                     [&](qsizetype x, qsizetype y) { return collected[x].end < collected[y].end; });
    size_t nextStart = 0, nextEnd = 0;
    std::vector<qsizetype> open;  // indices into collected, top last
    int openCode = 0;
    qsizetype formulaClosedAt = -1;  // where the line ended just after a formula
    const auto close = [&](qsizetype i) {
      line += delimiters(collected[i], mode).second;
      if (collected[i].kind == Kind::code) --openCode;
      if (collected[i].kind == Kind::formula) formulaClosedAt = line.size();
    };
    for (size_t c = 0; c + 1 < cuts.size(); ++c) {
      const int a = cuts[c];
      const int b = cuts[c + 1];
      int ended = 0;  // open marks that end here
      for (; nextEnd < byEnd.size() && collected[byEnd[nextEnd]].end <= a; ++nextEnd) ++ended;
      std::vector<qsizetype> opening;
      while (ended > 0) {
        const qsizetype i = open.back();
        open.pop_back();
        close(i);
        if (collected[i].end <= a)
          --ended;
        else
          opening.push_back(i);
      }
      for (; nextStart < byStart.size() && collected[byStart[nextStart]].start <= a; ++nextStart)
        opening.push_back(byStart[nextStart]);
      // Longer marks outside; code innermost, as nothing inside it is a mark.
      std::sort(opening.begin(), opening.end(), [&](qsizetype x, qsizetype y) {
        const Mark& p = collected[x];
        const Mark& q = collected[y];
        if (p.end != q.end) return p.end > q.end;
        if ((p.kind == Kind::code) != (q.kind == Kind::code)) return q.kind == Kind::code;
        return p.kind != q.kind ? p.kind < q.kind : x < y;
      });
      const Mark* formula = nullptr;
      for (const qsizetype i : opening) {
        line += delimiters(collected[i], mode).first;
        open.push_back(i);
        if (collected[i].kind == Kind::code) ++openCode;
        if (collected[i].kind == Kind::formula && !formula) formula = &collected[i];
      }
      if (formulaClosedAt == line.size() && QChar::isDigit(QStringView(text).mid(a, b - a).toUcs4().value(0)))
        line += QStringLiteral("\\") + QChar(afterFormula);
      if (formula) {
        line += formula->string();
      } else if (escaping && openCode > 0) {
        appendKeepingBackslashes(line, QStringView(text).mid(a, b - a), true);
      } else if (escaping) {
        for (const QChar ch : QStringView(text).mid(a, b - a)) {
          if (needsEscape(ch)) line += u'\\';
          line += ch;
        }
      } else {
        line += QStringView(text).mid(a, b - a);
      }
    }
    while (!open.empty()) {
      close(open.back());
      open.pop_back();
    }

    if (escaping && !lineMark) {
      qsizetype k = 0;
      while (k < line.size() && line[k].isSpace()) ++k;
      if (k < line.size() &&
          (line[k] == u'#' || ((line[k] == u'-' || line[k] == u'+') && k + 1 < line.size() && line[k + 1] == u' ')))
        line.insert(k, u'\\');
    }
    written << line;
  }
  result.markdown = bulletsForFile(written.join(u'\n'));
  return result;
}

Styled readInline(const QString& hidden) {
  InlineReader reader;
  reader.read(hidden);
  const QString text = showEscapes(reader.out);
  QList<Mark> marks = normalize(text, reader.marks);
  return Styled(text, std::move(marks));
}

Chosen chooseMarkdown(const Styled& styled) {
  Chosen chosen;
  for (const WriteMode mode : {WriteMode::plain, WriteMode::escaped, WriteMode::tags}) {
    Written w = write(styled, mode);
    const Styled back = parseMarkdown(w.markdown);
    if (back.text() == styled.text() && back.marks() == normalize(styled.text(), w.marks))
      return {std::move(w.markdown), mode, true};
    chosen = {std::move(w.markdown), mode, false};
  }
  return chosen;
}

}  // namespace detail

QString bulletsForEditor(const QString& text) {
  return convertOutsideFences(text, [](QString& line) {
    const qsizetype i = indentOf(line);
    if (i + 1 >= line.size() || line[i + 1] != u' ') return;
    const char16_t c = line[i].unicode();
    if (c != u'-' && c != u'*' && c != u'+' && c != bulletChar) return;
    if (i + 5 < line.size() && line[i + 2] == u'[' && line[i + 4] == u']' && line[i + 5] == u' ') {
      const char16_t box = line[i + 3].unicode();
      if (box == u' ' || box == u'x' || box == u'X') {
        line = line.left(i) + QChar(box == u' ' ? openTaskChar : doneTaskChar) + u' ' + line.mid(i + 6);
        return;
      }
    }
    if (c != bulletChar) line = line.left(i) + QChar(bulletChar) + u' ' + line.mid(i + 2);
  });
}

QString bulletsForFile(const QString& text) {
  return convertOutsideFences(text, [](QString& line) {
    const qsizetype i = indentOf(line);
    if (i + 1 >= line.size() || line[i + 1] != u' ') return;
    const char16_t c = line[i].unicode();
    if (c == openTaskChar || c == doneTaskChar) {
      line = line.left(i) + (c == openTaskChar ? QStringLiteral("- [ ] ") : QStringLiteral("- [x] ")) + line.mid(i + 2);
    } else if (c == bulletChar) {
      line = line.left(i) + QStringLiteral("- ") + line.mid(i + 2);
    }
  });
}

Styled parseMarkdown(const QString& stored) {
  QString source = stored;
  source.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  source = detail::hideEscapes(bulletsForEditor(source));

  const QList<TextLine> lines = linesOf(source);
  const auto lineText = [&](qsizetype i) {
    return QStringView(source).mid(lines[i].start, lines[i].end - lines[i].start);
  };
  InlineReader reader;
  bool inFence = false;
  qsizetype i = 0;
  while (i < lines.size()) {
    const QStringView line = lineText(i);
    qsizetype rest = 0;
    if (isFenceLine(line)) {
      inFence = !inFence;
      reader.out += line;
      ++i;
    } else if (inFence) {
      reader.out += line;
      ++i;
    } else if (const int level = headingLevel(line, &rest)) {
      const int begin = int(reader.out.size());
      reader.read(line.mid(rest).toString());
      reader.marks.append(Mark(Kind::heading, begin, int(reader.out.size()), std::int64_t(level)));
      ++i;
    } else if (isQuote(line, &rest)) {
      const int begin = int(reader.out.size());
      reader.read(line.mid(rest).toString());
      reader.marks.append(Mark(Kind::quote, begin, int(reader.out.size())));
      ++i;
    } else {
      qsizetype last = i;
      while (last + 1 < lines.size() && isPlainLine(lineText(last + 1))) ++last;
      const int prefix = listPrefixLength(line);
      reader.out += line.left(prefix);
      const int from = lines[i].start + prefix;
      reader.read(source.mid(from, lines[last].end - from));
      i = last + 1;
    }
    if (i < lines.size()) reader.out += u'\n';
  }
  const QString text = detail::showEscapes(reader.out);
  QList<Mark> marks = normalize(text, reader.marks);
  return Styled(text, std::move(marks));
}

QString toMarkdown(const Styled& styled) {
  return detail::chooseMarkdown(styled).markdown;
}

}  // namespace plumwick
