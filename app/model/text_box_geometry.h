#pragma once
// Text box geometry: a box's look, its outline, its automatic width, the
// character under a point and the size and spacing steppers. Every user lays
// a box out here, so a box measures the same everywhere.
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "app/model/doc.h"
#include "app/model/page_reach.h"
#include "app/model/paragraph.h"
#include "app/model/styled_display.h"

namespace plumwick::textBox {

inline constexpr double padding = 4;  // on every side, between outline and text
inline constexpr double defaultLayoutWidth = 600;
inline constexpr double minAutoWidth = 48;
inline constexpr double maxAutoWidth = 600;
inline constexpr double plainRightEdge = pageReach::pageWidth;
inline constexpr double wideRightEdge = pageReach::marginRight;
inline constexpr double sheetRightEdge = pageReach::sheetRight;
inline constexpr double sizeLadder[] = {8, 10, 12, 14, 17, 22, 28, 36, 48};
inline constexpr double minLineHeight = 1.0;
inline constexpr double maxLineHeight = 2.5;

// Nunito 400 at the box's size and line height, colour 0xFF111111.
TextStyle style(double size, double lineHeight);
inline TextStyle style(const TextBox& box) {
  return style(box.size(), box.lineHeight());
}

// The last few layouts a look made, by text, style, width and look, so that
// hit tests during a drag reuse one. A copied look starts with none.
class LayoutMemo {
 public:
  static constexpr int capacity = 8;
  LayoutMemo() = default;
  LayoutMemo(const LayoutMemo&) {}
  LayoutMemo& operator=(const LayoutMemo&);

  std::shared_ptr<const Paragraph> find(const QString& text, const TextStyle& style, double width, const MdTheme& theme,
                                        bool sheet) const;
  void keep(const QString& text, const TextStyle& style, double width, const MdTheme& theme, bool sheet,
            std::shared_ptr<const Paragraph> paragraph) const;

 private:
  struct Entry {
    QString text;
    TextStyle style;
    double width;
    MdTheme theme;
    bool sheet;
    std::shared_ptr<const Paragraph> paragraph;
  };
  mutable std::mutex lock;
  mutable std::vector<Entry> entries;  // most recent first
};

// What laying a box out depends on besides the box: the styled-text theme
// (its accent is the design kit's primary colour in the program), the
// "sheet" flag and how inline formulas are sized. It measures box outlines
// for TextBox::rect and Doc's bounds.
class Look final : public BoxMeasure {
 public:
  explicit Look(MdTheme theme, bool sheet = false, FormulaLook formulas = {})
      : theme(theme), sheet(sheet), formulas(std::move(formulas)) {}
  QRectF measure(const TextBox& box) const override;

  MdTheme theme;
  bool sheet;
  FormulaLook formulas;  // set before the first layout: the memo cannot compare it
  LayoutMemo memo;
};

// The Markdown text laid out as the editor shows it, within width (600 when
// none).
std::shared_ptr<const Paragraph> layout(const QString& text, const TextStyle& style, std::optional<double> width,
                                        const Look& look);

// Hands the laid-out paragraph to use and gives what use gives.
template <class Use>
auto measure(const QString& text, const TextStyle& style, std::optional<double> width, const Look& look, Use&& use) {
  const std::shared_ptr<const Paragraph> paragraph = layout(text, style, width, look);
  return std::forward<Use>(use)(*paragraph);
}

// right edge − at.x − 8 clamped to 48..600; the right edge is the sheet's
// when `sheet`, else the wide page's when `wide`, else the page's.
double autoWidthAt(QPointF at, bool wide, bool sheet);
double autoWidth(const TextBox& box, const Look& look);
// The width a box is laid out at: its fixed width, else its automatic width.
double layoutWidth(const TextBox& box, const Look& look);

// The box's outline, measured anew (TextBox::rect keeps it).
QRectF measureRect(const TextBox& box, const Look& look);

// The offset in the box's text nearest to a page point.
int indexAt(const TextBox& box, QPointF point, const Look& look);

// Same id, size, line height and wide; new corner, text and fixed width.
TextBox edited(const TextBox& box, QPointF at, const QString& text, std::optional<double> fixedWidth);
// The next ladder size up (direction > 0) or down; the box itself at the end.
TextBox stepSize(const TextBox& box, int direction);
// Line height moved by delta tenths, clamped to 1.0..2.5, one decimal.
TextBox stepHeight(const TextBox& box, int delta);

}  // namespace plumwick::textBox
