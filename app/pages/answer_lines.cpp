#include "app/pages/answer_lines.h"

#include <QStringView>
#include <algorithm>

namespace plumwick {

namespace {

// The engine's character boxes reach from the font's ascender down to its
// descender; line marks are printed at the baseline, which lies about this
// share of the box's height above its bottom. A box on the line then sits on
// the printed line, not a text line higher.
constexpr double descentShare = 0.21;

bool usable(const QRectF& r) {
  return r.left() < r.right() && r.top() < r.bottom();
}

}  // namespace

std::optional<QRectF> answerLineAround(const QString& text, const QVector<QRectF>& boxes, int i) {
  const qsizetype n = text.size();
  constexpr QStringView marks = u"_.\u2026\u2025-\u2013\u2014";
  constexpr QStringView aloneMarks = u"_\u2026\u2025";
  const auto mark = [&](qsizetype k) { return k >= 0 && k < n && marks.contains(text[k]); };
  const auto blank = [&](qsizetype k) {
    return mark(k) && (aloneMarks.contains(text[k]) || mark(k - 1) || mark(k + 1));
  };
  const auto joins = [&](qsizetype k) {
    return blank(k) || (k >= 0 && k < n && (text[k] == u' ' || text[k] == u'\u00A0'));
  };
  if (!blank(i)) return std::nullopt;
  qsizetype start = i, end = i + 1;
  while (joins(start - 1)) --start;
  while (joins(end)) ++end;
  int counted = 0;
  std::optional<QRectF> line;
  for (qsizetype k = start; k < end; ++k) {
    if (!blank(k)) continue;
    ++counted;
    if (k >= boxes.size() || !usable(boxes[k])) continue;
    line = line ? line->united(boxes[k]) : boxes[k];
  }
  if (counted <= 2 || !line) return std::nullopt;
  line->setTop(line->bottom() - descentShare * line->height());
  return line;
}

}  // namespace plumwick
