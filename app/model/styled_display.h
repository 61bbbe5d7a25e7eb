#pragma once
// How styled text looks: the runs of every mark and line kind, task glyphs,
// list markers, bare web addresses, selection and preview backgrounds, and
// inline formulas in place of their placeholders. The runs feed the
// paragraph engine.
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/model/paragraph.h"
#include "app/model/styled.h"

class QPainter;

namespace plumwick {

// The colours styled text is drawn with; only the accent varies.
struct MdTheme {
  std::uint32_t accent;                  // links, addresses, list markers, done task glyphs
  std::uint32_t muted = 0xFF9AA3AE;      // fence lines, done task text
  std::uint32_t quoteText = 0xFF6B7280;  // quote text, open task glyphs
  std::uint32_t codeBackground = 0xFFF3F5F7;

  explicit MdTheme(std::uint32_t accent) : accent(accent) {}
  bool operator==(const MdTheme& other) const = default;
};

// The font list of code and fenced lines.
const QStringList& codeFamilies();

// An inline formula shown in place of its placeholder.
struct FormulaSpan {
  QString latex;
  double size = 0;
  std::uint32_t color = 0;
  std::optional<std::uint32_t> background;  // the selection colour when selected
  int position = 0;                         // offset of the placeholder
  bool operator==(const FormulaSpan& other) const = default;
};

// One run of text, or (with formula set) one placeholder character.
struct Span {
  QString text;
  TextStyle style;
  std::optional<FormulaSpan> formula;
};

// Builds the inline formula of a placeholder from its LaTeX, the run's style,
// the placeholder's offset and the selection colour when it is selected.
using FormulaBuilder = std::function<FormulaSpan(const QString& latex, const TextStyle& style, int position,
                                                 std::optional<std::uint32_t> selectionColor)>;

struct Preview {
  int start = 0;
  int end = 0;
  std::uint32_t color = 0;
};

struct SpanOptions {
  double blockAir = 0;     // extra height above headings and at quote block edges
  FormulaBuilder formula;  // none: staticFormula
  std::optional<Preview> preview;
  int selectionStart = 0;  // a negative end counts as no selection
  int selectionEnd = 0;
  std::optional<std::uint32_t> selectionColor;
};

// The runs of a styled text over the base style, in text order; their texts
// joined give the styled text's text.
QList<Span> styledSpans(const Styled& styled, const TextStyle& style, const MdTheme& theme,
                        const SpanOptions& options = {});
// styledSpans of the parsed storage form.
QList<Span> markdownSpans(const QString& stored, const TextStyle& style, const MdTheme& theme, double blockAir = 0);
// A formula at 1.12 times the style's size (17 when it has none) in the
// style's colour (0xFF171A1F when it has none).
FormulaSpan staticFormula(const QString& latex, const TextStyle& style, int position,
                          std::optional<std::uint32_t> selectionColor);

// The size of a formula for text layout and its painting into its box.
using FormulaDimensions = std::function<InlineBox(const QString& latex, double size)>;
using FormulaPainter = std::function<void(QPainter&, const QRectF&, const FormulaSpan&)>;

// How inline formulas are sized and painted. The formula view gives its own;
// a part left empty sets the LaTeX in the code font instead.
struct FormulaLook {
  FormulaDimensions dimensions;
  FormulaPainter painter;

  InlineBox box(const QString& latex, double size) const;
  void paint(QPainter& painter, const QRectF& rect, const FormulaSpan& formula) const;
};

// The placeholder sizes the layout needs, one per formula span in order.
QList<InlineBox> placeholdersOf(const QList<Span>& spans, const FormulaLook& look = {});
// The paragraph of the spans under a base style; a placeholder's id is the
// index of its span.
ParagraphSpec paragraphSpec(const QList<Span>& spans, const TextStyle& base, const FormulaLook& look = {});
// Paints the formulas of the spans (ids as paragraphSpec gives them).
PlaceholderPainter formulaPainter(const QList<Span>& spans, const FormulaLook& look = {});

}  // namespace plumwick
