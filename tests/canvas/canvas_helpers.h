#pragma once
// Pictures of canvas painting for the pixel checks: painted offscreen on
// white, and compared by colour with a tolerance.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTransform>
#include <functional>

#include "app/canvas/canvas_doc.h"

namespace plumwick::test {

// A picture of the size in the background colour with `paint` run on it.
QImage picture(QSize size, const std::function<void(QPainter&)>& paint, const QColor& background = Qt::white);
// Saves the picture when PLUMWICK_SHOTS names a folder.
void shot(const QImage& image, const QString& name);

using PixelTest = std::function<bool(const QColor&)>;
// Each channel within `tolerance` of the colour.
PixelTest near(const QColor& c, int tolerance = 12);
// The bounding box of the matching pixels inside `within` (all when empty).
QRect matchBounds(const QImage& image, const PixelTest& match, QRect within = {});
int matchCount(const QImage& image, const PixelTest& match, QRect within = {});
// The top rows of the bands of rows that hold a matching pixel.
QList<int> bandTops(const QImage& image, const PixelTest& match, QRect within = {});
// A colour put over white at an opacity.
QColor overWhite(const QColor& c, double opacity);

// A node of a type at a rectangle.
CNode node(const QString& id, const QString& type, const QRectF& rect);

}  // namespace plumwick::test
