#pragma once
// The outline of a tab in the top strips: its upper corners rounded, its
// lower edge straight, so it joins what lies below it.
#include <QPainterPath>
#include <QRectF>

namespace plumwick {

QPainterPath tabShape(const QRectF& r, double round);

}  // namespace plumwick
