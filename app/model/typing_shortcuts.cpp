/*
 * Turns Markdown and formula keys into marks as they are typed, looking only at the caret's line
 * up to the caret. Both entry points first ask convertibleLineStart() whether conversion is
 * allowed there, then match patterns anchored at the caret. They return a new styled text with the
 * position that goes with it, or nothing when the typed text should stand.
 */
#include "app/model/typing_shortcuts.h"

#include <QList>
#include <QRegularExpression>
#include <array>

#include "app/formula/formula_editor.h"
#include "app/model/line_styles.h"

namespace plumwick {

namespace {

// markerLength counts one side only; the same number of characters is removed at each end.
struct InlineRule {
  QRegularExpression re;  // matched against the line so far, anchored at its end
  Kind kind;
  int markerLength;
  MarkValue value;
};

// Anchoring at the very end means markup converts only when the caret stands right after its last
// character.
QRegularExpression anchored(const QString& pattern) {
  return QRegularExpression(pattern + QStringLiteral("\\z"), QRegularExpression::UseUnicodePropertiesOption);
}

// The inner text holds no marker character and neither begins nor ends with
// white space; the order is the order in which the rules are tried.
const std::array<InlineRule, 6>& autoInline() {
  // Each thread compiles its own set once. Half-typed bold such as "**a*" does not turn italic,
  // since its first star is followed by a star and its second is preceded by one. A letter or
  // digit before the marker blocks italics too, so "2*3*" stays as typed.
  thread_local const std::array<InlineRule, 6> rules{{
      {anchored(QStringLiteral(R"(\*\*[^*\s](?:[^*]*[^*\s])?\*\*)")), Kind::bold, 2, {}},
      {anchored(QStringLiteral(R"((?<![*\p{L}\p{N}])\*[^*\s](?:[^*]*[^*\s])?\*)")), Kind::italic, 1, {}},
      {anchored(QStringLiteral(R"((?<![_\p{L}\p{N}])_[^_\s](?:[^_]*[^_\s])?_)")), Kind::italic, 1, {}},
      {anchored(QStringLiteral(R"(~~[^~\s](?:[^~]*[^~\s])?~~)")), Kind::strike, 2, {}},
      {anchored(QStringLiteral(R"(==[^=\s](?:[^=]*[^=\s])?==)")), Kind::highlight, 2, std::int64_t(defaultHighlight)},
      {anchored(QStringLiteral(R"(`[^`]+`)")), Kind::code, 1, {}},
  }};
  return rules;
}

const QRegularExpression& autoLink() {
  thread_local const QRegularExpression re = anchored(QStringLiteral(R"(\[([^\]\n]+)\]\(([^)\s]+)\))"));
  return re;
}

// A formula placeholder (U+FFFC) is never part of a typed formula's keys:
// matching across it would swallow the formula that stands there.
const QRegularExpression& closedFormulaRe() {
  thread_local const QRegularExpression re =
      anchored(QStringLiteral(R"((?<![\\$\p{L}\p{N}])\$([^$\s\x{FFFC}](?:[^$\n\x{FFFC}]*[^$\s\x{FFFC}])?)\$)"));
  return re;
}

const QRegularExpression& startedFormulaRe() {
  thread_local const QRegularExpression re = anchored(QStringLiteral(R"((?<![\\$\p{L}\p{N}])\$([^\s$\x{FFFC}]+))"));
  return re;
}

// True for "1,200.50" and false for "2x". Empty text would pass as well, but the pattern that
// supplies it requires at least one character.
bool isMoney(QStringView text) {
  return std::all_of(text.begin(), text.end(),
                     [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c == u'\''; });
}

// The line so far and its start, or none where nothing may be converted: in
// a code fence, or inside an inline code span.
std::optional<int> convertibleLineStart(const Styled& styled, int caret) {
  const QString& text = styled.text();
  if (caret < 0 || caret > text.size()) return std::nullopt;
  const int lineStart = lineAt(text, caret).start;
  // The number of line breaks before the line is its index, which is how fencedLines() numbers
  // lines.
  const int lineIndex = int(QStringView(text).left(lineStart).count(u'\n'));
  if (fencedLines(text).count(lineIndex)) return std::nullopt;
  for (const Mark& m : styled.marks()) {
    // The caret directly after the last code character counts as inside, directly before the first
    // as outside: for code at 2..5, carets 3 to 5 block conversion.
    if (m.kind == Kind::code && m.start < caret && caret <= m.end) return std::nullopt;
  }
  return lineStart;
}

StyleSet without(StyleSet set, Kind kind) {
  set.removeIf([kind](const StyleEntry& e) { return e.kind == kind; });
  return set;
}

Styled placeFormula(const Styled& styled, int at, int caret, const QString& latex) {
  // The typed keys shrink to one placeholder character first, so the existing marks are read back
  // from the new text and the formula mark covers exactly at..at + 1.
  const Styled replaced = replace(styled, at, caret, QString(QChar(formulaChar)));
  QList<Mark> marks = replaced.marks();
  marks.append(Mark(Kind::formula, at, at + 1, latex));
  return Styled(replaced.text(), normalize(replaced.text(), marks));
}

}  // namespace

std::optional<AutoformatResult> autoformat(const Styled& styled, int caret) {
  const std::optional<int> start = convertibleLineStart(styled, caret);
  if (!start) return std::nullopt;
  const int lineStart = *start;
  const QString soFar = styled.text().mid(lineStart, caret - lineStart);

  std::optional<Kind> lineKind;
  MarkValue lineValue;
  // Whole equality means the marker must open the line with the caret right after its space.
  if (soFar == QStringLiteral("# ") || soFar == QStringLiteral("## ") || soFar == QStringLiteral("### ")) {
    lineKind = Kind::heading;
    // The level is the number of hashes: "## " has three characters, so 2.
    lineValue = std::int64_t(soFar.size() - 1);
  } else if (soFar == QStringLiteral("> ")) {
    lineKind = Kind::quote;
  }
  if (lineKind) {
    Styled out = replace(styled, lineStart, caret, QString());
    const int lineEnd = lineAt(out.text(), lineStart).end;
    // An empty line has nothing for a mark to cover, so there the style lives only in the pending
    // set returned with the result.
    if (lineEnd > lineStart) {
      QList<Mark> marks = out.marks();
      // Appended last, so it takes the place of any line style the line had.
      marks.append(Mark(*lineKind, lineStart, lineEnd, lineValue));
      out = Styled(out.text(), normalize(out.text(), marks));
    }
    StyleSet pending = stylesAt(out, lineStart, lineStart);
    pending.append({*lineKind, lineValue});
    return AutoformatResult{lineStart, pending, out};
  }

  if (const QRegularExpressionMatch link = autoLink().match(soFar); link.hasMatch()) {
    const int at = lineStart + int(link.capturedStart());
    // Already counted as if the opening bracket were gone. For "[ab](t)" at 0, labelEnd is 2 while
    // the closing bracket still stands at 3, hence the + 1 below. Removing the tail first keeps at
    // valid for the second removal.
    const int labelEnd = at + int(link.captured(1).size());
    // Only the brackets and the target go, so the label keeps its formulas
    // and styles.
    Styled out = replace(styled, labelEnd + 1, caret, QString());
    out = replace(out, at, at + 1, QString());
    out = setStyle(out, Kind::link, at, labelEnd, true, link.captured(2));
    return AutoformatResult{labelEnd, without(stylesAt(out, labelEnd, labelEnd), Kind::link), out};
  }

  for (const InlineRule& rule : autoInline()) {
    const QRegularExpressionMatch match = rule.re.match(soFar);
    if (!match.hasMatch()) continue;
    const int n = rule.markerLength;
    const int s = lineStart + int(match.capturedStart());
    // The closing marker goes first so that s still holds. For "**ab**" with the caret at 6, 4..6
    // and then 0..2 are removed, leaving the caret at 2 and bold on 0..2.
    Styled out = replace(styled, caret - n, caret, QString());
    out = replace(out, s, s + n, QString());
    const int newCaret = caret - 2 * n;
    out = setStyle(out, rule.kind, s, newCaret, true, rule.value);
    // The finished kind is taken out of the pending styles, so what is typed next does not
    // continue it.
    return AutoformatResult{newCaret, without(stylesAt(out, newCaret, newCaret), rule.kind), out};
  }
  return std::nullopt;
}

std::optional<TypedFormulaResult> typedFormula(const Styled& styled, int caret) {
  const std::optional<int> start = convertibleLineStart(styled, caret);
  if (!start) return std::nullopt;
  const int lineStart = *start;
  const QString soFar = styled.text().mid(lineStart, caret - lineStart);

  // Tested before the single dollar, which would match here too. An empty formula replaces both
  // characters.
  if (soFar.endsWith(QStringLiteral("$$"))) {
    return TypedFormulaResult{caret - 2, QString(), true, placeFormula(styled, caret - 2, caret, QString())};
  }
  if (soFar.endsWith(u'$')) {
    const QRegularExpressionMatch closed = closedFormulaRe().match(soFar);
    // A closing dollar without a valid opening one, as in "$ x$", leaves the text alone and does
    // not fall through to the started case.
    if (!closed.hasMatch()) return std::nullopt;
    const QString latex = latexFromTyped(closed.captured(1));
    if (latex.isEmpty()) return std::nullopt;
    const int at = lineStart + int(closed.capturedStart());
    return TypedFormulaResult{at, QString(), false, placeFormula(styled, at, caret, latex)};
  }
  if (const QRegularExpressionMatch started = startedFormulaRe().match(soFar); started.hasMatch()) {
    const QString keys = started.captured(1);
    // Digits and separators alone may be a price, so "$5" stays text, while "$5x" starts a formula
    // with the keys "5x".
    if (isMoney(keys)) return std::nullopt;
    // The lookbehind is not part of the match, so this is the offset of the dollar itself.
    const int at = lineStart + int(started.capturedStart());
    return TypedFormulaResult{at, keys, true, placeFormula(styled, at, caret, QString())};
  }
  return std::nullopt;
}

}  // namespace plumwick
