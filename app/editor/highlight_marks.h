#pragma once
// Highlights over PDF text work like a real marker: the page's own pixels
// under a highlight are multiplied by its colour, so print stays dark and
// only the paper takes the colour.
#include <QBrush>
#include <QColor>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <cstdint>

#include "app/model/doc.h"

namespace plumwick {

class Pg;

// The fill for a highlight colour where no page picture is at hand: each of
// red, green and blue as clamp(2c - 1, 0, 1), at half opacity.
QColor markerPaint(std::uint32_t colour);

// Draws the rectangles (page units, each grown by 1 on every side) over the
// page: the page's picture and tile again inside them, multiplied by the
// colour; plain marker fills while the page has no picture. `height` is the
// page's height in page units.
void paintMarks(QPainter& painter, const Pg* page, const QList<PageRect>& rects, std::uint32_t colour, double height);

// Multiplies the highlights into BGRA pixels (width x height, stride 4 x
// width) that show `area` of the page (page units). Each highlight touches
// a pixel at most once, however many of its rectangles cover it; alpha is
// left as it is. Floors like the integer rule x * c / 255.
void multiplyHighlights(std::uint8_t* pixels, int width, int height, const QRectF& area,
                        const QList<PdfHighlight>& highlights);

// 0 for no highlights, else a hash over each highlight's range and colour in order.
int hlKey(const QList<PdfHighlight>& highlights);

}  // namespace plumwick
