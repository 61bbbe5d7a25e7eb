#include "app/container/export_layout.h"

#include <algorithm>
#include <cmath>

#include "app/model/markdown.h"
#include "app/model/text_box_geometry.h"

namespace plumwick {
namespace {

constexpr double fallbackSize = 17;
constexpr std::uint32_t fallbackColor = 0xFF111111;

// The baseline of the first line that the box stands on, else its bottom.
double baselineOf(const Paragraph& paragraph, const QRectF& box) {
  for (const LineMetrics& line : paragraph.lines())
    if (line.baseline > box.top() - 0.5 && line.baseline <= box.bottom() + 0.5) return line.baseline;
  return box.bottom();
}

int charLength(const QString& text, int at) {
  return at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate() ? 2 : 1;
}

void addWords(ExportLayout& layout, const Paragraph& paragraph, const QString& text, int start, QPointF offset,
              const ExportWord& look) {
  const auto place = [&](const QString& word, const QRectF& box) {
    ExportWord w = look;
    w.text = word;
    w.x = box.left() + offset.x();
    w.y = baselineOf(paragraph, box) + offset.y();
    layout.words.append(w);
  };
  int i = 0;
  while (i < text.size()) {
    if (text[i].isSpace()) {
      ++i;
      continue;
    }
    int end = i;
    while (end < text.size() && !text[end].isSpace()) ++end;
    const QList<QRectF> boxes = paragraph.boxes(start + i, start + end);
    if (boxes.size() == 1) {
      place(text.mid(i, end - i), boxes.first());
    } else {
      for (int k = i; k < end;) {
        const int n = charLength(text, k);
        const QList<QRectF> own = paragraph.boxes(start + k, start + k + n);
        if (!own.isEmpty()) place(text.mid(k, n), own.first());
        k += n;
      }
    }
    i = end;
  }
}

void addSpan(ExportLayout& layout, const Paragraph& paragraph, const TextStyle& base, const Span& span, int start,
             QPointF offset) {
  const TextStyle& style = span.style;
  if ((style.size && *style.size < 1) || (style.color && (*style.color >> 24) == 0)) return;
  const int end = start + int(span.text.size());
  const QList<QRectF> boxes = paragraph.boxes(start, end);
  if (boxes.isEmpty()) return;
  const double size = style.size.value_or(base.size.value_or(fallbackSize));
  const std::uint32_t color = style.color.value_or(base.color.value_or(fallbackColor));
  const QString family = style.families.value(0);
  if (family.startsWith(u"Phosphor")) {
    const double side = 0.78 * size;
    const QPointF centre = boxes.first().center() + offset;
    layout.icons.append(
        {QRectF(centre - QPointF(side / 2, side / 2), QSizeF(side, side)), family == u"PhosphorFill", color});
    return;
  }
  if (style.background && (*style.background >> 24) > 0)
    for (const QRectF& b : boxes) layout.backgrounds.append({b.translated(offset), *style.background});
  if (style.underline || style.strike) {
    const std::uint32_t lineColor = style.decorationColor.value_or(color);
    const double thickness = std::max(0.7, 0.06 * size);
    for (const QRectF& b : boxes) {
      const double baseline = baselineOf(paragraph, b);
      const auto line = [&](double y) {
        layout.lines.append({QPointF(b.left(), y) + offset, QPointF(b.right(), y) + offset, lineColor, thickness});
      };
      if (style.underline) line(baseline + 0.12 * size);
      if (style.strike) line(baseline - 0.3 * size);
    }
  }
  ExportWord look;
  look.size = size;
  look.color = color;
  look.bold = style.weight >= 700;
  look.italic = style.italic;
  look.mono = family == u"Consolas";
  addWords(layout, paragraph, span.text, start, offset, look);
}

}  // namespace

void layoutRuns(ExportLayout& layout, const TextStyle& base, const QList<Span>& spans, QPointF offset, double maxWidth,
                bool body) {
  const std::shared_ptr<const Paragraph> paragraph = Paragraph::layout(paragraphSpec(spans, base), maxWidth);
  if (body) {
    layout.height = paragraph->height();
    for (const LineMetrics& line : paragraph->lines())
      layout.lineBottoms.append(line.baseline + line.descent + 2 + offset.y());
  }
  int j = 0;
  for (const Span& span : spans) {
    if (span.formula) {
      const QList<QRectF> boxes = paragraph->boxes(j, j + 1);
      if (!boxes.isEmpty())
        layout.formulas.append(
            {boxes.first().translated(offset), span.formula->latex, span.formula->size, span.formula->color});
      j += int(span.text.size());
      continue;
    }
    if (!span.text.isEmpty()) addSpan(layout, *paragraph, base, span, j, offset);
    j += int(span.text.size());
  }
}

// The one place that asks the note model how a text box is styled, laid out
// and measured.
QRectF textBoxOutline(const TextBox& box, const textBox::Look& look) {
  return box.rect(look);
}

ExportLayout layoutTextBox(const TextBox& box, const textBox::Look& look) {
  const TextStyle style = textBox::style(box);
  ExportLayout layout;
  layoutRuns(layout, style, markdownSpans(box.text(), style, look.theme, 0),
             box.at() + QPointF(textBox::padding, textBox::padding), textBox::layoutWidth(box, look));
  return layout;
}

TextStyle pageTextStyle() {
  TextStyle style;
  style.families = {QStringLiteral("Nunito")};
  style.size = 17;
  style.height = 1.55;
  style.weight = 400;
  style.color = 0xFF111111;
  return style;
}

ExportLayout layoutForPdf(const QString& markdown, const Doc& snapshot, const textBox::Look& look) {
  ExportLayout layout;
  const TextStyle base = pageTextStyle();
  layoutRuns(layout, base, markdownSpans(markdown, base, look.theme, 16), QPointF(pageTextLeft, pageTextTop),
             pageTextWidth, true);
  for (const TextBox& box : snapshot.texts()) {
    const TextStyle style = textBox::style(box);
    layoutRuns(layout, style, markdownSpans(box.text(), style, look.theme, 0),
               box.at() + QPointF(textBox::padding, textBox::padding), textBox::layoutWidth(box, look));
  }
  return layout;
}

QList<double> pageBreaks(const QList<double>& lineBottoms, double contentHeight, double bandHeight) {
  QList<double> tops{0};
  // A band height that does not move the cut on would never end.
  if (!(bandHeight > 0) || !std::isfinite(contentHeight)) return tops;
  double last = 0;
  while (bandHeight < contentHeight - last) {
    const double limit = last + bandHeight;
    const double floor = last + 0.6 * bandHeight;
    double next = -1;
    for (double bottom : lineBottoms)
      if (bottom > floor && bottom <= limit) next = std::max(next, bottom);
    if (next < 0) next = limit;
    tops.append(next);
    last = next;
  }
  return tops;
}

}  // namespace plumwick
