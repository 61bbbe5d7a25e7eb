#pragma once
// Laying out and painting kit text: a style, a width, at most some lines,
// the last one cut with an ellipsis.
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "app/design/ds.h"

namespace plumwick {

struct DsTextLines {
  QStringList lines;  // the shown lines, the last one elided when cut
  double lineHeight = 0;
  double width = 0;  // of the widest line
  bool cut = false;  // text was left out
  double height() const { return lineHeight * lines.size(); }
};

// Wraps at word boundaries within `width` (no wrap when `maxLines` is 1).
DsTextLines layoutText(const QString& text, const DsTextStyle& style, double width, int maxLines);
// The width the text needs on one line.
double textWidth(const QString& text, const DsTextStyle& style);
// Paints laid-out lines from the top-left of `at`, each centred vertically in its line box.
void paintTextLines(QPainter& p, const DsTextLines& lines, const DsTextStyle& style, const QPointF& at,
                    Qt::Alignment align = Qt::AlignLeft, double boxWidth = 0);

}  // namespace plumwick
