#pragma once
// Styled text laid out for PDF drawing: positioned words, fills, underline
// and strike lines, check boxes and formula places, all in page units
// (720 to the page width, y down), from the same paragraph engine the editor
// lays its text out with.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>

#include "app/model/doc.h"
#include "app/model/paragraph.h"
#include "app/model/styled_display.h"
#include "app/model/text_box_geometry.h"

namespace plumwick {

// One word, or one character of a word that the layout split.
struct ExportWord {
  QString text;
  double x = 0;  // left edge
  double y = 0;  // baseline
  double size = 0;
  std::uint32_t color = 0;  // ARGB
  bool bold = false;        // weight 700 or more
  bool italic = false;
  bool mono = false;  // the code font
  friend bool operator==(const ExportWord&, const ExportWord&) = default;
};

struct ExportFill {
  QRectF rect;
  std::uint32_t color = 0;
};

struct ExportLine {
  QPointF start;
  QPointF end;
  std::uint32_t color = 0;
  double thickness = 0;
};

struct ExportIcon {
  QRectF rect;
  bool checked = false;
  std::uint32_t color = 0;
};

struct ExportFormula {
  QRectF rect;
  QString latex;
  double size = 0;
  std::uint32_t color = 0;
};

struct ExportLayout {
  QList<ExportWord> words;
  QList<ExportFill> backgrounds;
  QList<ExportLine> lines;
  QList<ExportIcon> icons;
  QList<ExportFormula> formulas;
  QList<double> lineBottoms;  // of the main text only
  double height = 0;          // of the main text's paragraph
};

// Lays the spans out under `base` within maxWidth, places the result at
// offset and appends its items. `body`: the page's main text, which also
// gives the height and the line bottoms.
void layoutRuns(ExportLayout& layout, const TextStyle& base, const QList<Span>& spans, QPointF offset, double maxWidth,
                bool body = false);

// One text box as the editor shows it, its text starting 4 units inside its corner.
ExportLayout layoutTextBox(const TextBox& box, const textBox::Look& look);
// The box's outline as the editor measures it (padding included).
QRectF textBoxOutline(const TextBox& box, const textBox::Look& look);

// The base style of a page's main text.
TextStyle pageTextStyle();
// Where the main text starts and how wide it is laid out.
inline constexpr double pageTextLeft = 24;
inline constexpr double pageTextTop = 40;
inline constexpr double pageTextWidth = 672;

// A page's Markdown main text and all text boxes of its snapshot, laid out as
// the editor lays them out.
ExportLayout layoutForPdf(const QString& markdown, const Doc& snapshot, const textBox::Look& look);

// The band tops of a laid-out page: each band ends at the lowest line bottom
// in its last 40 %, or at the full band height when no line ends there.
QList<double> pageBreaks(const QList<double>& lineBottoms, double contentHeight, double bandHeight);

}  // namespace plumwick
