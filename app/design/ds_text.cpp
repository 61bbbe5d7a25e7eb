/*
 * Measures, wraps, elides and paints text in a DsTextStyle. layoutText() turns a string into
 * finished lines, and paintTextLines() draws them one line height apart without wrapping again, so
 * both must be given the same style.
 */
#include "app/design/ds_text.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>

namespace plumwick {

double textWidth(const QString& text, const DsTextStyle& style) {
  return QFontMetricsF(style.font()).horizontalAdvance(text);
}

DsTextLines layoutText(const QString& text, const DsTextStyle& style, double width, int maxLines) {
  DsTextLines out;
  const QFont font = style.font();
  const QFontMetricsF fm(font);
  out.lineHeight = style.lineHeight();
  // Zero or a negative limit still gives one line.
  if (maxLines < 1) maxLines = 1;
  QString flat = text;
  if (maxLines == 1) flat.replace('\n', ' ');
  if (maxLines == 1) {
    const double w = fm.horizontalAdvance(flat);
    // The small tolerance keeps text measured to exactly this width from being elided over a
    // rounding difference.
    if (w <= width + 0.01) {
      out.lines << flat;
      out.width = w;
    } else {
      const QString e = fm.elidedText(flat, Qt::ElideRight, width);
      out.lines << e;
      out.width = fm.horizontalAdvance(e);
      out.cut = true;
    }
    return out;
  }
  flat.replace('\n', QChar::LineSeparator);  // the layout breaks only at this one
  QTextLayout layout(flat, font);
  QTextOption opt;
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(opt);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (out.lines.size() == maxLines - 1) {
      // The last allowed line takes the rest of its paragraph, elided; when
      // more paragraphs follow it ends with an ellipsis in any case.
      const QString rest = flat.mid(line.textStart());
      const qsizetype brk = rest.indexOf(QChar::LineSeparator);
      const QString para = (brk < 0 ? rest : rest.left(brk)).simplified();
      // With two lines allowed, "A\nB\nC" reaches this point at "B" with "C" to follow, so the
      // result is "A" and "B…" and `cut` is set. Blank text after the break does not count as
      // more.
      const bool more = brk >= 0 && !rest.mid(brk + 1).trimmed().isEmpty();
      const QChar ellipsis(0x2026);
      QString e = fm.elidedText(para, Qt::ElideRight, width);
      if (more && !e.endsWith(ellipsis)) {
        const QString withMark = para + ellipsis;
        e = fm.horizontalAdvance(withMark) <= width + 0.01 ? withMark : fm.elidedText(withMark, Qt::ElideRight, width);
      }
      out.cut = e != para || more;
      out.lines << e;
      out.width = std::max(out.width, fm.horizontalAdvance(e));
      break;
    }
    // The layout counts the break character and trailing spaces as part of the line; trimming
    // keeps them out of the stored text and its width.
    const QString part = flat.mid(line.textStart(), line.textLength()).trimmed();
    out.lines << part;
    out.width = std::max(out.width, fm.horizontalAdvance(part));
  }
  layout.endLayout();
  return out;
}

// `at` is the top left of the block, not a baseline. Alignment works only with a positive
// `boxWidth`. The painter's font and pen are restored, so a caller's pen still holds afterwards.
void paintTextLines(QPainter& p, const DsTextLines& lines, const DsTextStyle& style, const QPointF& at,
                    Qt::Alignment align, double boxWidth) {
  const QFont font = style.font();
  const QFontMetricsF fm(font);
  p.save();
  p.setFont(font);
  p.setPen(style.color);
  double y = at.y();
  for (const QString& l : lines.lines) {
    double x = at.x();
    if (boxWidth > 0 && (align & Qt::AlignHCenter)) x += (boxWidth - fm.horizontalAdvance(l)) / 2;
    if (boxWidth > 0 && (align & Qt::AlignRight)) x += boxWidth - fm.horizontalAdvance(l);
    // Half of the extra line height goes above the glyphs, as the line-height rule does.
    const double base = y + (lines.lineHeight - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    p.drawText(QPointF(x, base), l);
    y += lines.lineHeight;
  }
  p.restore();
}

}  // namespace plumwick
