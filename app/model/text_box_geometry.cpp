/*
 * Lays out a text box's Markdown and derives its outline, hit tests and stepped copies from the
 * result. measureRect and indexAt both go through measure() to layout(), which asks the look's
 * memo first and stores what it had to build. The memo is changed through const looks, so its
 * entries are touched only under its lock.
 */
#include "app/model/text_box_geometry.h"

#include <algorithm>

#include "app/model/styled_display.h"

namespace plumwick::textBox {

TextStyle style(double size, double lineHeight) {
  TextStyle s;
  s.families = {"Nunito"};
  s.size = size;
  s.weight = 400;
  s.color = TextBox::textColor;
  s.height = lineHeight;
  return s;
}

QRectF Look::measure(const TextBox& box) const {
  return measureRect(box, *this);
}

// Drops this memo's entries instead of copying the other's. Formula sizing is not part of an
// entry's key, so layouts kept across an assignment could carry the old look's formula sizes.
LayoutMemo& LayoutMemo::operator=(const LayoutMemo& other) {
  if (this != &other) {
    std::lock_guard g(lock);
    entries.clear();
  }
  return *this;
}

std::shared_ptr<const Paragraph> LayoutMemo::find(const QString& text, const TextStyle& style, double width,
                                                  const MdTheme& theme, bool sheet) const {
  std::lock_guard g(lock);
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (it->width == width && it->sheet == sheet && it->theme == theme && it->style == style && it->text == text) {
      // Moves the hit to the front and shifts the ones before it back: A B C with a hit on C
      // becomes C A B.
      std::rotate(entries.begin(), it, it + 1);
      return entries.front().paragraph;
    }
  return nullptr;
}

void LayoutMemo::keep(const QString& text, const TextStyle& style, double width, const MdTheme& theme, bool sheet,
                      std::shared_ptr<const Paragraph> paragraph) const {
  std::lock_guard g(lock);
  entries.insert(entries.begin(), Entry{text, style, width, theme, sheet, std::move(paragraph)});
  // A ninth entry pushes out the one unused for longest. Callers holding its paragraph keep it
  // alive through their shared pointer.
  if (entries.size() > size_t(capacity)) entries.pop_back();
}

std::shared_ptr<const Paragraph> layout(const QString& text, const TextStyle& style, std::optional<double> width,
                                        const Look& look) {
  // Resolved before the lookup, so no width and a width of 600 share one entry.
  const double w = width.value_or(defaultLayoutWidth);
  if (auto kept = look.memo.find(text, style, w, look.theme, look.sheet)) return kept;
  const QList<Span> spans = markdownSpans(text, style, look.theme);
  auto paragraph = Paragraph::layout(paragraphSpec(spans, style, look.formulas), w);
  look.memo.keep(text, style, w, look.theme, look.sheet, paragraph);
  return paragraph;
}

double autoWidthAt(QPointF at, bool wide, bool sheet) {
  const double edge = sheet ? sheetRightEdge : wide ? wideRightEdge : plainRightEdge;
  // With 300 left to the edge the width is 300 − 8 = 292; with 20 left, 12 is raised to 48.
  return std::max(std::min(edge - at.x() - 2 * padding, maxAutoWidth), minAutoWidth);
}

double autoWidth(const TextBox& box, const Look& look) {
  return autoWidthAt(box.at(), box.wide(), look.sheet);
}

double layoutWidth(const TextBox& box, const Look& look) {
  return box.fixedWidth() ? *box.fixedWidth() : autoWidth(box, look);
}

QRectF measureRect(const TextBox& box, const Look& look) {
  return measure(box.text(), style(box), layoutWidth(box, look), look, [&](const Paragraph& p) {
    // Without a fixed width the outline hugs the longest line rather than the width laid out at: a
    // line of 100 gives 108.
    const double w = box.fixedWidth() ? *box.fixedWidth() : p.longestLine();
    return QRectF(box.at(), QSizeF(w + 2 * padding, p.height() + 2 * padding));
  });
}

int indexAt(const TextBox& box, QPointF point, const Look& look) {
  return measure(box.text(), style(box), layoutWidth(box, look), look,
                 [&](const Paragraph& p) { return p.offsetAt(point - box.at() - QPointF(padding, padding)); });
}

TextBox edited(const TextBox& box, QPointF at, const QString& text, std::optional<double> fixedWidth) {
  return TextBox(at, text, box.lineHeight(), box.size(), box.id(), fixedWidth, box.wide());
}

TextBox stepSize(const TextBox& box, int direction) {
  std::optional<double> next;
  // The ladder ascends, so going down keeps the last smaller size and going up keeps the first
  // larger one. From 15 that is 14 or 17. A direction of 0 steps down.
  for (const double s : sizeLadder) {
    if (direction <= 0 && s < box.size()) next = s;
    if (direction > 0 && s > box.size() && !next) next = s;
  }
  if (!next) return box;
  return TextBox(box.at(), box.text(), box.lineHeight(), *next, box.id(), box.fixedWidth(), box.wide());
}

TextBox stepHeight(const TextBox& box, int delta) {
  const double moved = std::clamp(box.lineHeight() + delta * 0.1, minLineHeight, maxLineHeight);
  // Rounded as printed with one decimal from the exact binary value.
  const double rounded = QString::number(moved, 'f', 1).toDouble();
  return TextBox(box.at(), box.text(), rounded, box.size(), box.id(), box.fixedWidth(), box.wide());
}

}  // namespace plumwick::textBox
