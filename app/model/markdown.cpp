#include "app/model/markdown.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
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

// The inline constructs, tried in this order at each place. Group 5 is the
// name of a simple tag, so that its closing tag must match it. Contents that
// may run over line feeds are matched as short as possible.
const QRegularExpression& inlineRe() {
  // The matcher keeps per-object state, so each thread has its own.
  thread_local const QRegularExpression re(
      QStringLiteral(R"re((`[^`\n]+`))re"
                     R"re(|(<mark style="background:#[0-9A-Fa-f]{6}">[^\n]+?</mark>))re"
                     R"re(|(<span style="color:#[0-9A-Fa-f]{6}">[^\n]+?</span>))re"
                     R"re(|(<(b|i|s|code)>[^\n]+?</\5>))re"
                     R"re(|(\[[^\]\n]+\]\([^)\n]*\)))re"
                     R"re(|(\*\*\*[^*\s](?:[^*]*?[^*\s])?\*\*\*))re"
                     R"re(|(\*\*[^*\s](?:(?:[^*]|\*(?!\*))*?[^*\s])?\*\*))re"
                     R"re(|(~~[^~\s](?:[^~]*?[^~\s])?~~))re"
                     R"re(|(==[^=\s](?:[^=]*?[^=\s])?==))re"
                     R"re(|((?<!\*)\*[^*\s](?:[^*]*?[^*\s])?\*(?!\*)))re"
                     R"re(|((?<![\p{L}\p{N}])_[^_\s](?:[^_]*?[^_\s])?_(?![\p{L}\p{N}])))re"
                     R"re(|(\$[^$\s](?:[^$\n]*?[^$\s])?\$(?!\d)))re"),
      QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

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

// Reads inline constructs into one output text, collecting marks at output
// positions. Every construct's delimiters are at least two characters, and a
// construct can only hold constructs of other kinds, so recursion stays shallow.
class InlineReader {
 public:
  QString out;
  QList<Mark> marks;

  void read(const QString& src) {
    // The matcher refuses text with a lone surrogate outright; it matches on a
    // copy where each is U+FFFD (same length), and the text comes from `src`.
    const QString probe = withoutLoneSurrogates(src);
    QRegularExpressionMatchIterator it = inlineRe().globalMatch(probe);
    qsizetype last = 0;
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      out += QStringView(src).mid(last, m.capturedStart() - last);
      last = m.capturedEnd();
      construct(m, src.mid(m.capturedStart(), m.capturedLength()));
    }
    out += QStringView(src).mid(last);
  }

 private:
  int pos() const { return int(out.size()); }

  void styled(Kind kind, const QString& inner, MarkValue value = {}) {
    const int begin = pos();
    read(inner);
    marks.append(Mark(kind, begin, pos(), std::move(value)));
  }

  void literal(Kind kind, const QString& content) {
    const int begin = pos();
    out += content;
    marks.append(Mark(kind, begin, pos()));
  }

  // An inner mark of the same kind with another colour wins: the outer colour
  // covers only what no such inner mark covers.
  void coloured(Kind kind, std::uint32_t colour, const QString& inner) {
    const int begin = pos();
    const qsizetype before = marks.size();
    read(inner);
    const MarkValue value = std::int64_t(colour);
    std::vector<Mark> others;
    for (qsizetype i = before; i < marks.size(); ++i) {
      if (marks[i].kind == kind && marks[i].value != value) others.push_back(marks[i]);
    }
    std::stable_sort(others.begin(), others.end(), [](const Mark& a, const Mark& b) { return a.start < b.start; });
    int cursor = begin;
    for (const Mark& o : others) {
      if (o.start > cursor) marks.append(Mark(kind, cursor, o.start, value));
      cursor = std::max(cursor, o.end);
    }
    if (cursor < pos()) marks.append(Mark(kind, cursor, pos(), value));
  }

  void construct(const QRegularExpressionMatch& m, const QString& whole) {
    const auto inside = [&](qsizetype open, qsizetype close) { return whole.mid(open, whole.size() - open - close); };
    if (m.hasCaptured(1)) {
      literal(Kind::code, inside(1, 1));
    } else if (m.hasCaptured(2)) {
      const qsizetype open = kMarkOpen.size() + 6 + kTagMid.size();
      coloured(Kind::highlight, opaqueFromHex(QStringView(whole).mid(kMarkOpen.size(), 6)),
               inside(open, kMarkClose.size()));
    } else if (m.hasCaptured(3)) {
      const qsizetype open = kSpanOpen.size() + 6 + kTagMid.size();
      coloured(Kind::color, opaqueFromHex(QStringView(whole).mid(kSpanOpen.size(), 6)),
               inside(open, kSpanClose.size()));
    } else if (m.hasCaptured(4)) {
      const QString name = m.captured(5);  // ASCII, the same in `whole`
      const QString content = inside(name.size() + 2, name.size() + 3);
      if (name == u"code")
        literal(Kind::code, content);
      else
        styled(name == u"b" ? Kind::bold : name == u"i" ? Kind::italic : Kind::strike, content);
    } else if (m.hasCaptured(6)) {
      const qsizetype close = whole.indexOf(u']');
      const QString target = whole.mid(close + 2, whole.size() - close - 3);
      styled(Kind::link, whole.mid(1, close - 1), detail::showEscapes(target));
    } else if (m.hasCaptured(7)) {
      const int begin = pos();
      read(inside(3, 3));
      marks.append(Mark(Kind::bold, begin, pos()));
      marks.append(Mark(Kind::italic, begin, pos()));
    } else if (m.hasCaptured(8)) {
      styled(Kind::bold, inside(2, 2));
    } else if (m.hasCaptured(9)) {
      styled(Kind::strike, inside(2, 2));
    } else if (m.hasCaptured(10)) {
      styled(Kind::highlight, inside(2, 2), std::int64_t(defaultHighlight));
    } else if (m.hasCaptured(11) || m.hasCaptured(12)) {
      styled(Kind::italic, inside(1, 1));
    } else if (m.hasCaptured(13)) {
      const int begin = pos();
      out += QChar(formulaChar);
      marks.append(Mark(Kind::formula, begin, pos(), detail::keepEscapes(inside(1, 1))));
    }
  }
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
  QList<Mark> kept;
  for (const Mark& m : collected) {
    const bool inCode = m.kind != Kind::code && std::any_of(collected.begin(), collected.end(), [&](const Mark& c) {
                          return c.kind == Kind::code && c.start <= m.start && m.end <= c.end;
                        });
    if (!inCode) kept.append(m);
  }
  return kept;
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

    std::vector<qsizetype> open;  // indices into collected, top last
    const auto isOpen = [&](qsizetype i) { return std::find(open.begin(), open.end(), i) != open.end(); };
    for (size_t c = 0; c + 1 < cuts.size(); ++c) {
      const int a = cuts[c];
      const int b = cuts[c + 1];
      const auto active = [&](qsizetype i) { return collected[i].start <= a && collected[i].end > a; };
      while (std::any_of(open.begin(), open.end(), [&](qsizetype i) { return !active(i); })) {
        line += delimiters(collected[open.back()], mode).second;
        open.pop_back();
      }
      std::vector<qsizetype> opening;
      for (qsizetype i = 0; i < collected.size(); ++i) {
        if (active(i) && !isOpen(i)) opening.push_back(i);
      }
      std::stable_sort(opening.begin(), opening.end(), [&](qsizetype x, qsizetype y) {
        const Mark& p = collected[x];
        const Mark& q = collected[y];
        return p.end != q.end ? p.end > q.end : p.kind < q.kind;
      });
      for (const qsizetype i : opening) {
        line += delimiters(collected[i], mode).first;
        open.push_back(i);
      }
      const auto openOf = [&](Kind kind) -> const Mark* {
        for (const qsizetype i : open) {
          if (collected[i].kind == kind) return &collected[i];
        }
        return nullptr;
      };
      if (const Mark* formula = openOf(Kind::formula)) {
        line += formula->string();
      } else if (escaping && openOf(Kind::code)) {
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
      line += delimiters(collected[open.back()], mode).second;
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
