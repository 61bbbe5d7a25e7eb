#include "app/pages/answer_lines.h"

#include <QStringView>
#include <algorithm>
#include <vector>

#include "app/editor/ink_page_state.h"
#include "app/editor/undo_journal.h"

namespace plumwick {

namespace {

// The engine's character boxes reach from the font's ascender down to its
// descender; line marks are printed at the baseline, which lies about this
// share of the box's height above its bottom. A box on the line then sits on
// the printed line, not a text line higher.
constexpr double descentShare = 0.21;

constexpr double boxInset = 4;
constexpr double minLineWidth = 48;
constexpr double defaultSize = 17;

bool usable(const QRectF& r) {
  return r.left() < r.right() && r.top() < r.bottom();
}

// The size and line spacing of a new box on a PDF page: the last one set by
// the size steps, else the last box of the nearest PDF page that has boxes,
// nearest by list distance and the earlier page first.
std::optional<BoxLook> pdfBoxLook(const InkPageState& s) {
  if (s.lastBoxLook) return s.lastBoxLook;
  const int n = int(s.pages.size());
  std::vector<int> order{s.index};
  for (int d = 1; d < n; ++d) order.insert(order.end(), {s.index - d, s.index + d});
  for (const int i : order) {
    if (i < 0 || i >= n) continue;
    const Pg& p = *s.pages[i];
    if (!p.isPdf() || p.doc()->texts().isEmpty()) continue;
    const TextBox& last = p.doc()->texts().back();
    return BoxLook{last.size(), last.lineHeight()};
  }
  return std::nullopt;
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

void openBoxOnLine(InkPageState& state, const QRectF& line) {
  if (state.editing && state.hooks.finishEdit) state.hooks.finishEdit(false, false);
  state.lastOpen.reset();
  const std::optional<BoxLook> look = pdfBoxLook(state);
  const double size = look ? look->size : defaultSize;
  const double spacing = look ? look->lineHeight : TextBox::defaultLineHeight;
  // The box font's ascent is 1.011 and its ascent and descent 1.364 of the
  // size: the first line's baseline comes a sixth of the size above the line.
  const double b = size * ((spacing - 1.364) / 2 + 1.011);
  const QPointF at(line.left() - boxInset, line.top() - size / 6 - b - boxInset);
  const TextBox box(at, QString(), spacing, size, std::nullopt, std::max(line.width(), minLineWidth), true);
  Pg& page = state.current();
  state.work(page);
  QList<TextBox> boxes = page.doc()->texts();
  boxes.append(box);
  journal::commit(state, std::make_shared<const Doc>(page.doc()->withBoxes(std::move(boxes))));
}

}  // namespace plumwick
