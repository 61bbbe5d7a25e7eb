/*
 * Turns styled text into a flat list of styled runs, and that list into what the paragraph engine
 * lays out and paints. SpanBuilder walks the text line by line: it settles a line style first,
 * emits any marker or task glyph, then cuts the rest wherever a mark, address, preview or
 * selection begins or ends. A formula becomes a span of its own holding its placeholder character.
 * paragraphSpec and formulaPainter then find each formula by its index in the span list, so both
 * must be given the same list.
 */
#include "app/model/styled_display.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <set>

#include "app/model/markdown.h"

namespace plumwick {
namespace {

// The factors multiply the base text size, and headingFactors is indexed by heading level: at size
// 17 a level 1 heading is 17 × 1.7 = 28.9.
constexpr int boldWeight = 800;
constexpr double headingFactors[] = {1.0, 1.7, 1.4, 1.2};
constexpr double fencedFactor = 0.92;
constexpr double glyphFactor = 1.25;
constexpr double formulaFactor = 1.12;
constexpr double formulaDefaultSize = 17;
constexpr std::uint32_t formulaDefaultColor = 0xFF171A1F;

std::uint32_t markColour(const Mark& m) {
  return std::uint32_t(m.number(0));
}

TextStyle bold(TextStyle s) {
  s.weight = boldWeight;
  return s;
}

// Size, weight and text colour stay as they were, so code inside a heading keeps the heading's
// size.
TextStyle withCode(TextStyle s, const MdTheme& theme) {
  s.families = codeFamilies();
  s.background = theme.codeBackground;
  return s;
}

// Replaces a text colour set earlier but leaves font and background alone, so a link in code still
// looks like code.
TextStyle link(TextStyle s, const MdTheme& theme) {
  s.color = theme.accent;
  s.underline = true;
  s.decorationColor = theme.accent;
  return s;
}

// The look of an inline mark on top of a style.
void applyMark(TextStyle& s, const Mark& m, const MdTheme& theme) {
  switch (m.kind) {
    case Kind::bold:
      s.weight = boldWeight;
      break;
    case Kind::italic:
      s.italic = true;
      break;
    case Kind::strike:
      s.strike = true;
      break;
    case Kind::code:
      s = withCode(s, theme);
      break;
    case Kind::highlight:
      s.background = markColour(m);
      break;
    case Kind::color:
      s.color = markColour(m);
      break;
    case Kind::link:
      s = link(s, theme);
      break;
    // Nothing to do here: build() has already put the line kinds into the line style, and
    // addContent() gives a formula its own span.
    case Kind::heading:
    case Kind::quote:
    case Kind::formula:
      break;
  }
}

struct Range {
  int start, end;
};

// Bare web addresses: a scheme at a word boundary, then anything up to white
// space or a closing bracket, not ending in sentence punctuation.
QList<Range> webAddresses(const QString& text, int from, int to) {
  // The last character class needs one character after the scheme, and backtracking to it gives up
  // a closing full stop or comma.
  static const QRegularExpression address(R"(\bhttps?://[^\s<>)\]]*[^\s<>)\].,;:!?])",
                                          QRegularExpression::UseUnicodePropertiesOption);
  QList<Range> out;
  // Matching runs on a copy of the part, so the offsets it yields count from 0 and need from added
  // to become text offsets.
  const QString part = text.mid(from, to - from);
  for (auto it = address.globalMatch(part); it.hasNext();) {
    const auto m = it.next();
    out.append({from + int(m.capturedStart()), from + int(m.capturedEnd())});
  }
  return out;
}

class SpanBuilder {
 public:
  // The selection may come reversed or reach past the text: ends 9 and 3 in a text of 5 become
  // 3..5. A negative end leaves 0..0, which is treated as empty. The arguments are kept by
  // reference and must outlive the builder.
  SpanBuilder(const Styled& styled, const TextStyle& base, const MdTheme& theme, const SpanOptions& options)
      : styled(styled), text(styled.text()), base(base), theme(theme), options(options) {
    const int n = int(text.size());
    if (options.selectionStart >= 0 && options.selectionEnd >= 0) {
      const int a = std::clamp(options.selectionStart, 0, n), b = std::clamp(options.selectionEnd, 0, n);
      selStart = std::min(a, b);
      selEnd = std::max(a, b);
    }
  }

  QList<Span> build() {
    const std::set<int> fenced = fencedLines(text);
    const QList<TextLine> lines = linesOf(text);
    // The marks that reach into each line, in mark order, so that a line
    // looks only at its own.
    std::vector<std::vector<const Mark*>> lineMarks(size_t(lines.size()));
    for (const Mark& m : styled.marks()) {
      auto it = std::lower_bound(lines.begin(), lines.end(), m.start,
                                 [](const TextLine& line, int pos) { return line.end < pos; });
      for (; it != lines.end() && it->start < m.end; ++it) lineMarks[size_t(it - lines.begin())].push_back(&m);
    }
    // Starting as if after a blank line keeps the first line from getting air above it.
    bool previousBlank = true;
    bool previousQuote = false;
    for (int li = 0; li < lines.size(); ++li) {
      const TextLine line = lines[li];
      // The line break belongs to the run of the line it ends, so no character is lost: "ab\ncd"
      // gives 0..3 and 3..5.
      const int runEnd = line.end < text.size() ? line.end + 1 : line.end;
      const int first = int(spans.size());
      const QStringView lineText = QStringView(text).mid(line.start, line.end - line.start);
      // Fenced lines bypass marks and addresses altogether; only the selection can split them. The
      // fence itself keeps the base size in the muted colour, while the code inside shrinks to
      // 0.92 of it.
      if (fenced.count(li)) {
        TextStyle s = withCode(base, theme);
        if (isFenceLine(lineText))
          s.color = theme.muted;
        else
          s.size = base.size.value_or(defaultTextSize) * fencedFactor;
        addCut(line.start, runEnd, s);
        // A fenced line counts as neither blank nor quote, so a heading or quote directly below it
        // gets air.
        previousBlank = previousQuote = false;
        continue;
      }
      // Only a heading or quote mark covering the whole line counts, and the first such mark wins.
      // An empty line takes neither kind.
      const Mark* lineMark = nullptr;
      if (line.end > line.start)
        for (const Mark* m : lineMarks[size_t(li)])
          if ((m->kind == Kind::heading || m->kind == Kind::quote) && m->start <= line.start && m->end >= line.end) {
            lineMark = m;
            break;
          }
      const bool heading = lineMark && lineMark->kind == Kind::heading;
      const bool quote = lineMark && lineMark->kind == Kind::quote;
      TextStyle lineStyle = base;
      if (heading) {
        // The clamp keeps the index inside the four-entry table: a level of 7 is drawn as level 3.
        const int level = int(std::clamp<std::int64_t>(lineMark->number(1), 0, 3));
        lineStyle.size = base.size.value_or(defaultTextSize) * headingFactors[level];
        lineStyle.weight = boldWeight;
      } else if (quote && options.blockAir == 0) {
        // With blockAir above 0 a quote keeps the base colour and slant here, though it still
        // counts for the air below.
        lineStyle.color = theme.quoteText;
        lineStyle.italic = true;
      }
      bool air = false;
      // A heading gets air after any non-blank line. Other lines get it only where a quote begins
      // or ends, so lines within one quote stay together.
      if (options.blockAir > 0 && !previousBlank && line.end > line.start) air = heading || quote != previousQuote;
      previousBlank = lineText.trimmed().isEmpty();

      const int content = contentStart(text, line.start, line.end);
      int glyphAt = line.start;
      while (glyphAt < content && (text[glyphAt] == u' ' || text[glyphAt] == u'\t')) ++glyphAt;
      const bool task = glyphAt < content && (text[glyphAt] == openTaskChar || text[glyphAt] == doneTaskChar);
      if (task) {
        const bool done = text[glyphAt] == doneTaskChar;
        addCut(line.start, glyphAt, lineStyle);
        TextStyle glyph = lineStyle;
        glyph.families = QStringList{done ? "PhosphorFill" : "PhosphorRegular"};
        glyph.size = lineStyle.size.value_or(defaultTextSize) * glyphFactor;
        // Height is a multiple of the font size, so dividing by the same factor leaves the line as
        // tall as before: 17 × 1.2 = 20.4, and 21.25 × 0.96 = 20.4.
        glyph.height = lineStyle.height.value_or(1.2) / glyphFactor;
        glyph.weight = 400;
        glyph.italic = false;
        glyph.color = done ? theme.accent : theme.quoteText;
        addCut(glyphAt, glyphAt + 1, glyph);
        addCut(glyphAt + 1, content, lineStyle);
        // Changed only after the glyph and its surroundings are emitted, so the muted colour and
        // strike reach the task's text but not its box.
        if (done) {
          lineStyle.color = theme.muted;
          lineStyle.strike = true;
          lineStyle.decorationColor = theme.muted;
        }
      } else if (content > line.start) {
        TextStyle prefix = bold(lineStyle);
        prefix.color = theme.accent;
        addCut(line.start, content, prefix);
      }

      addContent(lineMarks[size_t(li)], content, line.end, runEnd, lineStyle);
      // Must follow addContent(), when the line's spans exist. The span it may insert disturbs no
      // saved index, because the next line takes its own first afterwards.
      if (air) airAbove(first);
      previousQuote = quote;
    }
    return spans;
  }

 private:
  // Drops empty ranges, which lets callers pass the pieces of a split without checking each one.
  void add(int from, int to, const TextStyle& style) {
    if (to > from) spans.append({text.mid(from, to - from), style, std::nullopt});
  }

  bool selected(int from, int to) const {
    return options.selectionColor && selStart < selEnd && selStart <= from && selEnd >= to;
  }

  // A run split by the selection: the part inside takes the selection colour.
  void addCut(int from, int to, const TextStyle& style) {
    if (to <= from) return;
    if (!options.selectionColor || selStart >= selEnd || selEnd <= from || selStart >= to) return add(from, to, style);
    // A run 0..10 with selection 4..7 comes out as 0..4, 4..7 and 7..10; pieces of no length
    // vanish in add().
    const int a = std::max(from, selStart), b = std::min(to, selEnd);
    add(from, a, style);
    TextStyle s = style;
    s.background = options.selectionColor;
    add(a, b, s);
    add(b, to, style);
  }

  // Collects the edges of everything that can change the look, sorts them, and emits one run per
  // neighbouring pair. Content 0..10 with bold 2..6 and selection 4..8 gives cuts 0, 2, 4, 6, 8,
  // 10, hence five runs.
  void addContent(const std::vector<const Mark*>& reaching, int content, int lineEnd, int runEnd,
                  const TextStyle& lineStyle) {
    const QList<Range> addresses = webAddresses(text, content, lineEnd);
    QList<const Mark*> marks;
    for (const Mark* m : reaching)
      if (!isLineKind(m->kind) && m->start < runEnd && m->end > content) marks.append(m);
    std::vector<int> cuts{content, runEnd};
    auto cut = [&](int c) {
      // Edges outside the line's content are dropped, so a mark spanning several lines is cut only
      // where it really begins or ends.
      if (c >= content && c <= runEnd) cuts.push_back(c);
    };
    if (selStart < selEnd) {
      cut(selStart);
      cut(selEnd);
    }
    for (const Mark* m : marks) {
      cut(m->start);
      cut(m->end);
    }
    for (const Range& r : addresses) {
      cut(r.start);
      cut(r.end);
    }
    if (options.preview) {
      cut(options.preview->start);
      cut(options.preview->end);
    }
    std::sort(cuts.begin(), cuts.end());
    // Shared edges collapse to one cut. An empty last line is left with a single cut and so yields
    // no run.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // Every mark and address edge is a cut, so a run is covered by the marks
    // that started at or before it and have not ended; they apply in order.
    std::vector<qsizetype> byStart(static_cast<size_t>(marks.size()));
    // Holds indices rather than pointers because covering is ordered by them: start order decides
    // when a mark enters, but mark order decides how marks apply. Of two overlapping colours the
    // later mark wins, wherever it starts.
    for (qsizetype k = 0; k < marks.size(); ++k) byStart[size_t(k)] = k;
    std::stable_sort(byStart.begin(), byStart.end(),
                     [&](qsizetype x, qsizetype y) { return marks[x]->start < marks[y]->start; });
    size_t nextMark = 0;
    std::set<qsizetype> covering;
    qsizetype nextAddress = 0;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      const int a = cuts[i], b = cuts[i + 1];
      if (a >= b) continue;
      for (; nextMark < byStart.size() && marks[byStart[nextMark]]->start <= a; ++nextMark)
        covering.insert(byStart[nextMark]);
      TextStyle s = lineStyle;
      const Mark* formula = nullptr;
      for (auto it = covering.begin(); it != covering.end();) {
        const Mark* m = marks[*it];
        // Since a mark's end is itself a cut, one that stops short of b ended at or before a. Runs
        // go left to right, so it can be dropped for good.
        if (m->end < b) {
          it = covering.erase(it);
          continue;
        }
        applyMark(s, *m, theme);
        if (m->kind == Kind::formula && m->start == a) formula = m;
        ++it;
      }
      while (nextAddress < addresses.size() && addresses[nextAddress].end < b) ++nextAddress;
      // Addresses are in text order, so one moving index is enough. The link look goes on after
      // the marks and overrides their colour.
      if (nextAddress < addresses.size() && addresses[nextAddress].start <= a) s = link(s, theme);
      // The preview replaces a highlight's or code's background, and the selection, set later,
      // replaces the preview's.
      if (options.preview && options.preview->start <= a && options.preview->end >= b)
        s.background = options.preview->color;
      const bool sel = selected(a, b);
      if (formula) {
        const std::optional<std::uint32_t> selColour = sel ? options.selectionColor : std::nullopt;
        const FormulaSpan f = options.formula ? options.formula(formula->string(), s, a, selColour)
                                              : staticFormula(formula->string(), s, a, selColour);
        // The span takes just the placeholder character. Its selection colour travels in the
        // formula, while any text left in the run follows as an ordinary span.
        spans.append({text.mid(a, 1), s, f});
        if (b > a + 1) {
          if (sel) s.background = options.selectionColor;
          add(a + 1, b, s);
        }
        continue;
      }
      if (sel) s.background = options.selectionColor;
      add(a, b, s);
    }
  }

  // The line grows by blockAir: its first character gets the extra height,
  // shared above and below in proportion to the font's ascent and descent.
  void airAbove(int index) {
    // An empty last line adds no span, so index can equal the list's size. A first span that holds
    // a formula or has no size is left unchanged, as the added height is worked out from the size.
    if (index >= spans.size()) return;
    Span& span = spans[index];
    if (span.formula || span.text.isEmpty() || !span.style.size) return;
    // Cutting at a grapheme boundary keeps a letter with its combining marks, or a surrogate pair,
    // in one span.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, span.text);
    const int firstEnd = int(std::max<qsizetype>(1, graphemes.toNextBoundary()));
    Span first = span;
    first.text = span.text.left(firstEnd);
    // blockAir is divided by the size to become a height multiple: at size 17 and height 1.2, an
    // air of 8.5 gives 1.7.
    first.style.height = span.style.height.value_or(1.2) + options.blockAir / *span.style.size;
    Span rest = span;
    rest.text = span.text.mid(firstEnd);
    // span refers into the list, so both parts are copied out of it before this assignment
    // overwrites it.
    spans[index] = first;
    if (!rest.text.isEmpty()) spans.insert(index + 1, rest);
  }

  const Styled& styled;
  const QString& text;
  const TextStyle& base;
  const MdTheme& theme;
  const SpanOptions& options;
  int selStart = 0, selEnd = 0;
  QList<Span> spans;
};

// The stand-in until formulas are typeset: the LaTeX in the code font, with
// a little room when it is empty so the caret can reach it.
QFont codeFont(double size) {
  QFont f;
  f.setFamilies({"Noto Sans Mono"});
  // Text is set at eight times its size, and measurements and drawing are scaled back by 8. The
  // floor of 0.125 keeps the point size at 1 or more, as Qt needs one above 0.
  f.setPointSizeF(std::max(size, 0.125) * 8);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

InlineBox codeDimensions(const QString& latex, double size) {
  const QFontMetricsF m(codeFont(size), unitDevice());
  // Empty LaTeX gets 0.6 of the size, so 12 at size 20.
  const double width = latex.isEmpty() ? size * 0.6 : m.horizontalAdvance(latex) / 8;
  return {width, (m.ascent() + m.descent()) / 8, m.ascent() / 8};
}

void paintCode(QPainter& p, const QRectF& rect, const FormulaSpan& f) {
  if (f.background) p.fillRect(rect, QColor::fromRgba(*f.background));
  if (f.latex.isEmpty()) return;
  const QFont font = codeFont(f.size);
  const QFontMetricsF m(font, unitDevice());
  // The origin moves to the baseline, using the same ascent that codeDimensions() reports, so the
  // text sits in the box the layout reserved.
  p.translate(rect.left(), rect.top() + m.ascent() / 8);
  p.scale(1.0 / 8, 1.0 / 8);
  p.setFont(font);
  p.setPen(QColor::fromRgba(f.color));
  p.drawText(QPointF(0, 0), f.latex);
}

}  // namespace

const QStringList& codeFamilies() {
  static const QStringList families{"Consolas", "Consolas", "Menlo", "Courier New", "monospace"};
  return families;
}

QList<Span> styledSpans(const Styled& styled, const TextStyle& style, const MdTheme& theme,
                        const SpanOptions& options) {
  return SpanBuilder(styled, style, theme, options).build();
}

QList<Span> markdownSpans(const QString& stored, const TextStyle& style, const MdTheme& theme, double blockAir) {
  SpanOptions options;
  options.blockAir = blockAir;
  // The parsed text is a temporary that lasts until this call returns, which is long enough
  // because the spans hold their own copies of the text.
  return styledSpans(parseMarkdown(stored), style, theme, options);
}

FormulaSpan staticFormula(const QString& latex, const TextStyle& style, int position,
                          std::optional<std::uint32_t> selectionColor) {
  // The factor applies to the fallback size too: with no size set the formula is 17 × 1.12 =
  // 19.04.
  return {latex, style.size.value_or(formulaDefaultSize) * formulaFactor, style.color.value_or(formulaDefaultColor),
          selectionColor, position};
}

// Sizing and painting fall back separately, so a look with only a painter paints into boxes
// measured for the code font.
InlineBox FormulaLook::box(const QString& latex, double size) const {
  return dimensions ? dimensions(latex, size) : codeDimensions(latex, size);
}

void FormulaLook::paint(QPainter& p, const QRectF& rect, const FormulaSpan& formula) const {
  if (painter)
    painter(p, rect, formula);
  else
    paintCode(p, rect, formula);
}

QList<InlineBox> placeholdersOf(const QList<Span>& spans, const FormulaLook& look) {
  QList<InlineBox> out;
  for (const Span& s : spans)
    if (s.formula) out.append(look.box(s.formula->latex, s.formula->size));
  return out;
}

// Runs join without gaps, each starting where the text ended before it. Spans "ab", a formula and
// "c" give runs 0..2, 2..3 and 3..4, with a placeholder at 2 whose id is 1.
ParagraphSpec paragraphSpec(const QList<Span>& spans, const TextStyle& base, const FormulaLook& look) {
  ParagraphSpec paraSpec;
  paraSpec.base = base;
  const QList<InlineBox> boxes = placeholdersOf(spans, look);
  int formula = 0;
  for (int i = 0; i < spans.size(); ++i) {
    const Span& s = spans[i];
    const int start = int(paraSpec.text.size());
    paraSpec.text += s.text;
    paraSpec.runs.append({start, int(paraSpec.text.size()), s.style});
    // boxes has one entry per formula span, so this counter must advance under the same test that
    // placeholdersOf() uses.
    if (s.formula) paraSpec.placeholders.append({start, boxes[formula++], i});
  }
  return paraSpec;
}

PlaceholderPainter formulaPainter(const QList<Span>& spans, const FormulaLook& look) {
  // Captures copies, so the painter can outlive the caller's list and look. An id that is out of
  // range or names a plain span paints nothing.
  return [spans, look](QPainter& p, const QRectF& rect, const Placeholder& ph) {
    if (ph.id >= 0 && ph.id < spans.size() && spans[ph.id].formula) look.paint(p, rect, *spans[ph.id].formula);
  };
}

}  // namespace plumwick
