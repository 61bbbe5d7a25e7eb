// Seeded random inputs for the Markdown reader and writer: the reader never
// fails and always gives canonical marks, and what the writer's own check
// accepted reads back to the same styled text.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "app/model/markdown.h"
#include "tests/model/styled_printing.h"

using namespace plumwick;

namespace {

// The canonical-form rules, checked directly rather than through normalize.
std::string canonicalFault(const Styled& s) {
  // Gives the first broken rule together with the mark, or an empty string when all hold, so
  // callers compare with "" and the failure message names the fault.
  const QString& t = s.text();
  const int n = int(t.size());
  const QList<Mark>& marks = s.marks();
  for (qsizetype i = 0; i < marks.size(); ++i) {
    const Mark& m = marks[i];
    const std::string name = m.toString().toStdString();
    // The range comes first because the checks below index the text with start and end. It also
    // refuses empty marks, where start equals end.
    if (m.start < 0 || m.start >= m.end || m.end > n) return "range " + name;
    const QStringView covered = QStringView(t).mid(m.start, m.end - m.start);
    // A formula covers exactly its one placeholder. For the other kinds a line feed is out of
    // bounds, so a style over two lines has to be two marks.
    if (m.kind == Kind::formula) {
      if (m.end - m.start != 1 || t[m.start] != QChar(formulaChar)) return "formula off its placeholder " + name;
    } else if (covered.contains(u'\n')) {
      return "over a line feed " + name;
    }
    if (isLineKind(m.kind)) {
      // A line mark has to cover its line from end to end: a line feed or the edge of the text
      // must lie on either side.
      if ((m.start > 0 && t[m.start - 1] != u'\n') || (m.end < n && t[m.end] != u'\n')) return "part line " + name;
    }
    if (i > 0) {
      const Mark& p = marks[i - 1];
      // Marks are ordered by start, then kind, then end. Equal keys pass here and are left to the
      // pair checks below.
      const auto key = [](const Mark& x) { return std::tuple(x.start, int(x.kind), x.end); };
      if (key(p) > key(m)) return "order " + p.toString().toStdString() + " " + name;
    }
    for (qsizetype j = 0; j < i; ++j) {
      const Mark& o = marks[j];
      // The comparison includes equality, so marks that merely touch count as well: bold 0 to 2
      // and bold 2 to 4 must have been joined to 0 to 4. Every earlier mark is compared, since
      // marks of one style need not be neighbours in the list.
      if (isInlineKind(m.kind) && o.sameStyle(m) && o.start <= m.end && m.start <= o.end) return "touching " + name;
      if (m.kind == Kind::formula && o == m) return "duplicate formula " + name;
      if (isLineKind(m.kind) && isLineKind(o.kind) && o.start == m.start) return "two line marks " + name;
    }
  }
  return {};
}

const QStringList& storedTokens() {
  // The line feed is listed twice to be drawn twice as often, as much of the syntax depends on
  // line starts. Half constructs and lone surrogates are there on purpose: the reader has to
  // accept them as text.
  static const QStringList tokens = {
      "a",
      "b",
      "xyz",
      " ",
      "  ",
      "\t",
      "\n",
      "\n",
      "\r\n",
      "\r",
      "*",
      "**",
      "***",
      "_",
      "__",
      "~~",
      "~",
      "==",
      "=",
      "`",
      "```",
      "$",
      "$$",
      "5",
      "\\",
      "\\*",
      "\\\\",
      "\\$",
      "\\`",
      "[",
      "]",
      "](",
      "(",
      ")",
      "[a](b)",
      "#",
      "# ",
      "### ",
      "####### ",
      ">",
      "> ",
      "- ",
      "* ",
      "+ ",
      "- [ ] ",
      "- [x] ",
      "* [X] ",
      "1. ",
      "(iv) ",
      "a) ",
      "<b>",
      "</b>",
      "<i>",
      "</i>",
      "<s>",
      "</s>",
      "<code>",
      "</code>",
      "<mark style=\"background:#A0b1C2\">",
      "</mark>",
      "<span style=\"color:#00ff00\">",
      "</span>",
      "<span style=\"color:#zz\">",
      "é",
      "日本",
      "\U0001F600",
      "\U0001F468\u200D\U0001F469",
      QString(QChar(0xD800)),
      QString(QChar(0xDC00)),
      QString(QChar(formulaChar)),
      QString(QChar(0xE02A)),
      QString(QChar(0xE07F)),
      QString(QChar(openTaskChar)),
      QString(QChar(doneTaskChar)),
      QString(QChar(bulletChar)),
      QString(QChar(0xFEFF)),
      QString(QChar(0x00A0)),
      "\\#",
      "\\- ",
  };
  return tokens;
}

QString randomStored(std::mt19937& rng) {
  const QStringList& tokens = storedTokens();
  // A draw of zero gives an empty text, which is a case too. The standard does not fix how
  // distributions compute their values, so a seed repeats its inputs with the same standard
  // library, not across different ones.
  std::uniform_int_distribution<int> count(0, 40);
  std::uniform_int_distribution<qsizetype> pick(0, tokens.size() - 1);
  QString s;
  for (int i = count(rng); i > 0; --i) s += tokens[pick(rng)];
  return s;
}

// Text without what the storage form cannot keep as plain text: carriage
// returns, the private-use range that stands for escapes, broken UTF-16.
QString randomPlain(std::mt19937& rng) {
  static const QStringList pieces = {
      "a",
      "word",
      " ",
      "\t",
      "\n",
      "\n```",
      "*",
      "_",
      "~",
      "=",
      "`",
      "$",
      "5",
      "\\",
      "[",
      "]",
      "(",
      ")",
      "<",
      ">",
      "#",
      "- ",
      "+ ",
      "* ",
      "1. ",
      "i) ",
      "[ ] ",
      "[x] ",
      "<b>",
      "http://x.y",
      "é",
      "\U0001F600",
      QString(QChar(bulletChar)) + " ",
      QString(QChar(openTaskChar)) + " ",
      QString(QChar(doneTaskChar)) + " ",
      QString(QChar(formulaChar)),
  };
  std::uniform_int_distribution<int> count(0, 30);
  std::uniform_int_distribution<qsizetype> pick(0, pieces.size() - 1);
  QString s;
  for (int i = count(rng); i > 0; --i) s += pieces[pick(rng)];
  return s;
}

Styled randomStyled(std::mt19937& rng) {
  QString text = randomPlain(rng);
  // Sprinkle formula placeholders so formula marks have somewhere to sit.
  std::uniform_int_distribution<int> coin(0, 3);
  if (coin(rng) == 0) text.insert(text.size() / 2, QChar(formulaChar));
  const int n = int(text.size());
  std::uniform_int_distribution<int> markCount(0, 6);
  // For an empty text the upper bound is still 1, so a mark can reach past the end; normalize has
  // to cope with that.
  std::uniform_int_distribution<int> pos(0, std::max(n, 1));
  std::uniform_int_distribution<int> kind(0, int(Kind::formula));
  static const MarkValue colours[] = {std::int64_t(defaultHighlight), std::int64_t(0xFFFF0000),
                                      std::int64_t(0xFF00AA11), std::int64_t(0x80102030)};
  // Values chosen to be awkward to store: "a)b" holds the character that closes a link, and " x"
  // starts with a blank, which may not follow the opening $ of a formula.
  static const MarkValue strings[] = {QStringLiteral("x^2"), QStringLiteral("a.b/c"), QStringLiteral(" x"),
                                      QStringLiteral("a)b"), QStringLiteral("\\frac{1}{2}")};
  QList<Mark> marks;
  for (int i = markCount(rng); i > 0; --i) {
    const Kind k = Kind(kind(rng));
    int s = pos(rng), e = pos(rng);
    if (s > e) std::swap(s, e);
    MarkValue v;
    if (k == Kind::highlight || k == Kind::color) v = colours[coin(rng)];
    if (k == Kind::link || k == Kind::formula) v = strings[std::uniform_int_distribution<int>(0, 4)(rng)];
    if (k == Kind::heading) v = std::int64_t(1 + coin(rng) % 3);
    if (k == Kind::formula) {
      // Random positions would hardly hit a placeholder, so the mark is moved to the first one.
      // Without any the mark is skipped, and the text simply gets fewer marks.
      const int at = int(text.indexOf(QChar(formulaChar)));
      if (at < 0) continue;
      s = at, e = at + 1;
    }
    marks.append(Mark(k, s, e, v));
  }
  // Normalizing has to be finished before the text is moved. As arguments of one call the two
  // could run in either order, and normalize might see an emptied string.
  QList<Mark> canonical = normalize(text, marks);
  return Styled(std::move(text), std::move(canonical));
}

// What the writer's check promises when it passes.
void expectCheckedWriteReadsBack(const Styled& s, const std::string& context) {
  const detail::Chosen chosen = detail::chooseMarkdown(s);
  EXPECT_EQ(toMarkdown(s), chosen.markdown) << context;
  const Styled back = parseMarkdown(chosen.markdown);
  EXPECT_EQ(canonicalFault(back), "") << context;
  if (!chosen.readsBack) return;
  // Writing again in the chosen mode shows which marks the writer kept. It may drop some, so the
  // text has to come back whole but the marks are compared with the kept ones, not with those of
  // s.
  const detail::Written w = detail::write(s, chosen.mode);
  EXPECT_EQ(back, Styled(s.text(), normalize(s.text(), w.marks))) << context;
  // When the writer kept every mark, the round trip is exact.
  if (normalize(s.text(), w.marks) == s.marks()) {
    EXPECT_EQ(back, s) << context;
  }
}

}  // namespace

TEST(MarkdownFuzz, ReaderNeverFailsAndStaysCanonical) {
  // The bound at the end asks for more than 80 percent: of 4000 inputs over 3200 have to read
  // back.
  int readBack = 0, total = 0;
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 rng(seed);
    for (int i = 0; i < 1000; ++i) {
      const QString stored = randomStored(rng);
      const std::string context =
          "seed " + std::to_string(seed) + " #" + std::to_string(i) + ": " + stored.toStdString();
      const Styled s = parseMarkdown(stored);
      ASSERT_EQ(canonicalFault(s), "") << context;
      // Normalizing what is already canonical must change nothing. This checks normalize itself as
      // well as the reader.
      ASSERT_EQ(normalize(s.text(), s.marks()), s.marks()) << context;
      expectCheckedWriteReadsBack(s, context);
      ++total;
      readBack += detail::chooseMarkdown(s).readsBack ? 1 : 0;
    }
  }
  // Most of what the reader makes can be stored again exactly; a writer that
  // silently fell back to its last mode everywhere would show here.
  EXPECT_GT(readBack * 10, total * 8) << readBack << " of " << total;
}

TEST(MarkdownFuzz, PlainTextAlwaysReadsBack) {
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; ++i) {
    const QString text = randomPlain(rng);
    const detail::Chosen chosen = detail::chooseMarkdown(Styled(text, {}));
    // Stricter than the tests with marks, which accept a share of failures: text without marks has
    // to survive in each case, and without the tags mode.
    ASSERT_TRUE(chosen.readsBack) << text.toStdString() << " -> " << chosen.markdown.toStdString();
    ASSERT_NE(chosen.mode, detail::WriteMode::tags) << text.toStdString();
    ASSERT_EQ(parseMarkdown(chosen.markdown), Styled(text, {})) << text.toStdString();
  }
}

TEST(MarkdownFuzz, StyledTextWritesAndReadsBack) {
  int readBack = 0, total = 0;
  for (const unsigned seed : {11u, 12u, 13u}) {
    std::mt19937 rng(seed);
    for (int i = 0; i < 1000; ++i) {
      const Styled s = randomStyled(rng);
      // Checks the generator's own output first, so that a fault in normalize is not taken for one
      // in the writer.
      ASSERT_EQ(canonicalFault(s), "") << s.toString().toStdString();
      expectCheckedWriteReadsBack(s, "seed " + std::to_string(seed) + ": " + s.toString().toStdString());
      ++total;
      readBack += detail::chooseMarkdown(s).readsBack ? 1 : 0;
    }
  }
  EXPECT_GT(readBack * 2, total) << readBack << " of " << total;
}

TEST(MarkdownFuzz, ReplaceKeepsMarksCanonical) {
  std::mt19937 rng(21);
  for (int i = 0; i < 2000; ++i) {
    const Styled s = randomStyled(rng);
    const int n = int(s.text().size());
    // The range goes one past the text on both sides, so replace also gets offsets of -1 and n + 1
    // and still has to return canonical marks.
    std::uniform_int_distribution<int> pos(-1, n + 1);
    int a = pos(rng), b = pos(rng);
    if (a > b) std::swap(a, b);
    const StyleSet styles = {{Kind(std::uniform_int_distribution<int>(0, int(Kind::quote))(rng)), {}}};
    // The inserted text may contain line feeds or be empty, so the given style cannot just be laid
    // over it as one mark.
    const Styled r = replace(s, a, b, randomPlain(rng), styles);
    ASSERT_EQ(canonicalFault(r), "") << s.toString().toStdString();
  }
}
