// The inline scanner against the regular-expression reader it replaced, kept
// here as the reference on inputs small enough for it; and the cases the old
// reader lost: long spans and what followed a construct that failed to match.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <random>
#include <vector>

#include "app/model/markdown.h"
#include "tests/model/styled_printing.h"

using namespace plumwick;

namespace {

// These repeat the literal parts of the pattern below, because their lengths are used to cut the
// colour and the content out of a match. A change in one needs the same change in the other.
const QString kMarkOpen = QStringLiteral("<mark style=\"background:#");
const QString kSpanOpen = QStringLiteral("<span style=\"color:#");
const QString kTagMid = QStringLiteral("\">");
const QString kMarkClose = QStringLiteral("</mark>");
const QString kSpanClose = QStringLiteral("</span>");

const QRegularExpression& referenceRe() {
  // At one position the first alternative that matches wins, so three asterisks come before two
  // and two before one. The group numbers are used in construct(), and \5 repeats the tag name
  // from group 5; a group added in between would shift both. With Unicode properties on, \s and \d
  // go beyond ASCII.
  static const QRegularExpression re(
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
  // The matcher does not accept broken UTF-16. Each lone surrogate is swapped for one replacement
  // character, one unit for one, so offsets found in the copy are valid in the source as well.
  QString out = text;
  for (qsizetype i = 0; i < out.size(); ++i) {
    if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
      ++i;
    else if (out[i].isSurrogate())
      out[i] = QChar(QChar::ReplacementCharacter);
  }
  return out;
}

// Puts full opacity on top of the six digits: 00ff00 becomes 0xFF00FF00.
std::uint32_t opaqueFromHex(QStringView digits) {
  bool ok = false;
  const uint rgb = digits.toUInt(&ok, 16);
  return 0xFF000000u | (ok ? rgb : 0u);
}

// The reader as it was, construct for construct.
class ReferenceReader {
 public:
  QString out;
  QList<Mark> marks;
  bool failed = false;  // the matcher gave up (the old reader stopped there)

  // Calls itself through construct() for the content of a match, and all levels append to the same
  // out and marks. The content is matched as a string of its own, so the look-behinds and
  // look-aheads take its ends for the ends of the text and do not see the delimiters around it.
  void read(const QString& src) {
    const QString probe = withoutLoneSurrogates(src);
    QRegularExpressionMatchIterator it = referenceRe().globalMatch(probe);
    qsizetype last = 0;
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      if (!m.isValid()) failed = true;
      // The text before a match has to be in out before the construct is handled, because marks
      // take their positions from the length of out. It is cut from src, not from the copy, so
      // lone surrogates survive.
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
  // Content is copied without another read, so asterisks inside code stay text.
  void literal(Kind kind, const QString& content) {
    const int begin = pos();
    out += content;
    marks.append(Mark(kind, begin, pos()));
  }
  // Inner colours win: the outer one is laid only where no mark of the same kind has another
  // value. With red around "abcd" and green on 1 to 3, red gets 0 to 1 and 3 to 4.
  void coloured(Kind kind, std::uint32_t colour, const QString& inner) {
    const int begin = pos();
    const qsizetype before = marks.size();
    read(inner);
    const MarkValue value = std::int64_t(colour);
    std::vector<Mark> others;
    for (qsizetype i = before; i < marks.size(); ++i)
      if (marks[i].kind == kind && marks[i].value != value) others.push_back(marks[i]);
    // A mark is appended when its construct ends, not where it starts, so the list is not ordered
    // by start; the sweep below needs that order to find the gaps.
    std::stable_sort(others.begin(), others.end(), [](const Mark& a, const Mark& b) { return a.start < b.start; });
    int cursor = begin;
    for (const Mark& o : others) {
      if (o.start > cursor) marks.append(Mark(kind, cursor, o.start, value));
      // One mark may end inside another, and the cursor must not move back.
      cursor = std::max(cursor, o.end);
    }
    if (cursor < pos()) marks.append(Mark(kind, cursor, pos(), value));
  }
  void construct(const QRegularExpressionMatch& m, const QString& whole) {
    const auto inside = [&](qsizetype open, qsizetype close) { return whole.mid(open, whole.size() - open - close); };
    if (m.hasCaptured(1)) {
      literal(Kind::code, inside(1, 1));
    } else if (m.hasCaptured(2)) {
      // The opening part is 25 characters, the colour 6 and the end of the tag 2, so the content
      // starts at 33.
      coloured(Kind::highlight, opaqueFromHex(QStringView(whole).mid(kMarkOpen.size(), 6)),
               inside(kMarkOpen.size() + 6 + kTagMid.size(), kMarkClose.size()));
    } else if (m.hasCaptured(3)) {
      coloured(Kind::color, opaqueFromHex(QStringView(whole).mid(kSpanOpen.size(), 6)),
               inside(kSpanOpen.size() + 6 + kTagMid.size(), kSpanClose.size()));
    } else if (m.hasCaptured(4)) {
      const QString name = m.captured(5);
      // The name plus 2 covers the opening tag and plus 3 the closing one: "<b>x</b>" has 8
      // characters, less 3 and 4 leaves the x.
      const QString content = inside(name.size() + 2, name.size() + 3);
      if (name == u"code")
        literal(Kind::code, content);
      else
        styled(name == u"b" ? Kind::bold : name == u"i" ? Kind::italic : Kind::strike, content);
    } else if (m.hasCaptured(6)) {
      // The pattern allows no ] in the label, so the first one ends it. In "[a](b)" it is at 2,
      // and the target starts at 4 with length 6 - 2 - 3 = 1. Escapes in the target are resolved
      // here because the final pass handles only the text.
      const qsizetype close = whole.indexOf(u']');
      styled(Kind::link, whole.mid(1, close - 1), detail::showEscapes(whole.mid(close + 2, whole.size() - close - 3)));
    } else if (m.hasCaptured(7)) {
      // The content is read once and marked twice; two calls of styled() would append the text
      // twice.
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
      // The text gets a single placeholder, and the source of the formula becomes the value of the
      // mark without being read for styles.
      const int begin = pos();
      out += QChar(formulaChar);
      marks.append(Mark(Kind::formula, begin, pos(), detail::keepEscapes(inside(1, 1))));
    }
  }
};

Styled referenceRead(const QString& hidden) {
  ReferenceReader reader;
  reader.read(hidden);
  // Escapes stay hidden until all constructs are found, or an escaped asterisk could open one. The
  // marks were counted on the hidden text, so they fit the shown one because an escape is one unit
  // in both.
  const QString text = detail::showEscapes(reader.out);
  return Styled(text, normalize(text, reader.marks));
}

// Pieces that make and break constructs, with escaped punctuation as the
// reader sees it (U+E000 + character).
const QStringList& pieces() {
  // Blanks, letters and digits from outside ASCII are included because they decide whether a
  // delimiter may open or close.
  static const QStringList list = {
      "a",
      "b",
      "x y",
      " ",
      "\t",
      "\n",
      "*",
      "**",
      "***",
      "_",
      "~",
      "~~",
      "=",
      "==",
      "`",
      "$",
      "5",
      "٣",
      "[",
      "]",
      "(",
      ")",
      "](",
      "[a](b)",
      "<b>",
      "</b>",
      "<i>",
      "</i>",
      "<s>",
      "</s>",
      "<code>",
      "</code>",
      "<b",
      "</",
      "<mark style=\"background:#A0b1C2\">",
      "</mark>",
      "<span style=\"color:#00ff00\">",
      "</span>",
      "<span style=\"color:#0g0000\">",
      "é",
      "日",
      "\U0001D400",
      "\U0001D7CE",
      "\U0001F600",
      "\u00A0",
      "\u2003",
      "\u3000",
      "\u180E",
      "\u0085",
      "\u2028",
      "\uFEFF",
      QString(QChar(0xD800)),
      QString(QChar(0xDC00)),
      QString(QChar(formulaChar)),
      QString(QChar(0xE02A)),
      QString(QChar(0xE05F)),
      QString(QChar(0xE05C)),
      QString(QChar(0xE024)),
      QString(QChar(0xE029)),
  };
  return list;
}

QString randomText(std::mt19937& rng, int maxPieces) {
  std::uniform_int_distribution<int> count(0, maxPieces);
  std::uniform_int_distribution<qsizetype> pick(0, pieces().size() - 1);
  QString s;
  for (int i = count(rng); i > 0; --i) s += pieces()[pick(rng)];
  return s;
}

TEST(MarkdownScan, MatchesTheReferenceReader) {
  std::mt19937 rng(20261231);
  for (int round = 0; round < 60000; ++round) {
    // Each third input may have up to 60 pieces, enough for nesting; the others stay at 14 or
    // fewer, which makes a failure easier to read.
    const QString input = randomText(rng, round % 3 == 0 ? 60 : 14);
    const Styled expected = referenceRead(input);
    const Styled actual = detail::readInline(input);
    ASSERT_EQ(actual, expected) << "input " << input.toStdString();
  }
}

// The scanner's white space, letter and digit tests agree with the pattern
// classes they replace, for every code point.
TEST(MarkdownScan, CharacterClassesMatchThePatterns) {
  const QRegularExpression blank(QStringLiteral("^\\s$"), QRegularExpression::UseUnicodePropertiesOption);
  const QRegularExpression letter(QStringLiteral("^[\\p{L}\\p{N}]$"), QRegularExpression::UseUnicodePropertiesOption);
  const QRegularExpression digit(QStringLiteral("^\\d$"), QRegularExpression::UseUnicodePropertiesOption);
  // Every code point of the first two planes, a sample of the rest.
  for (char32_t c = 1; c < 0x110000; c += c < 0x20000 ? 1 : 97) {
    // Surrogates are no code points; U+E000..U+E07F stand for escapes.
    if ((c >= 0xD800 && c <= 0xDFFF) || (c >= 0xE000 && c <= 0xE07F)) continue;
    // Not fromUcs4: it would drop U+FEFF as a byte order mark.
    QString s;
    // Above U+FFFF a code point takes two units, and both must reach the reader together or it
    // would see lone surrogates.
    if (c < 0x10000) {
      s += QChar(char16_t(c));
    } else {
      s += QChar(QChar::highSurrogate(c));
      s += QChar(QChar::lowSurrogate(c));
    }
    // Through the reader: "*x*" italic needs x not blank, "_" italic needs no
    // letter or number after it, a formula no digit after it.
    const bool isBlank = blank.match(s).hasMatch();
    const bool italic = detail::readInline(QStringLiteral("*") + s + QStringLiteral("*")).marks().size() == 1;
    // The asterisk is excepted because it gives "***", which has no content to mark.
    ASSERT_EQ(italic, !isBlank && c != u'*') << std::hex << unsigned(c);
    if (c < 0x3000 || c % 7 == 0) {
      const bool isLetter = letter.match(s).hasMatch();
      const bool underscoreItalic = detail::readInline(QStringLiteral("_a_") + s).marks().size() == 1;
      ASSERT_EQ(underscoreItalic, !isLetter) << std::hex << unsigned(c);
      // Digits are a narrower class than the numbers tested above: a fraction such as ½ blocks the
      // closing underscore but not the closing $.
      const bool isDigit = digit.match(s).hasMatch();
      const bool formula = detail::readInline(QStringLiteral("$a$") + s).marks().size() == 1;
      ASSERT_EQ(formula, !isDigit) << std::hex << unsigned(c);
    }
  }
}

}  // namespace

namespace {

// Long spans read whole, and a construct that cannot match is text: the
// constructs after it still read.
TEST(MarkdownScan, LongSpansAndLaterMarksRead) {
  const QString as(100000, u'a');
  struct Case {
    QString stored;
    Kind kind;
  };
  const Case cases[] = {
      {"**" + as + "**", Kind::bold},    {"***" + as + "***", Kind::bold},
      {"~~" + as + "~~", Kind::strike},  {"==" + as + "==", Kind::highlight},
      {"<b>" + as + "</b>", Kind::bold}, {"<mark style=\"background:#FF0000\">" + as + "</mark>", Kind::highlight},
      {"`" + as + "`", Kind::code},
  };
  for (const Case& c : cases) {
    // The expected length is that of the span plus four: x, two blanks and y. The short marks on
    // both sides show that reading went on correctly before and after the long span.
    const Styled s = parseMarkdown("*x* " + c.stored + " *y*");
    ASSERT_EQ(s.text().size(), as.size() + 4) << c.stored.left(40).toStdString();
    EXPECT_TRUE(s.marks().contains(Mark(Kind::italic, 0, 1)));
    EXPECT_TRUE(s.marks().contains(Mark(Kind::italic, int(s.text().size()) - 1, int(s.text().size()))))
        << c.stored.left(40).toStdString();
    // Searched for instead of compared as a whole, since three asterisks give an italic mark on
    // the same range too.
    EXPECT_TRUE(std::any_of(s.marks().begin(), s.marks().end(), [&](const Mark& m) {
      return m.kind == c.kind && m.start == 2 && m.end == 2 + int(as.size());
    })) << c.stored.left(40).toStdString();
  }
  // Ten thousand unclosed openers stay text and the mark after them reads.
  QString many;
  // None of these openers can close: no end tag follows, and each later ** has a blank before it.
  // Were every failed search to run to the end of the text, the time would grow with the square of
  // the count.
  for (int i = 0; i < 10000; ++i) many += "<b>x **y <i>";
  const Styled s = parseMarkdown(many + "*z*");
  EXPECT_EQ(s.marks(), QList<Mark>({Mark(Kind::italic, int(s.text().size()) - 1, int(s.text().size()))}));
}

}  // namespace
