/*
 * Wraps items into rows with one routine, place(), which either measures or also moves them.
 * heightForWidth() runs it dry and setGeometry() runs it for real, so the height promised to the
 * parent matches the rows later laid out.
 */
#include "app/home/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace plumwick {

FlowLayout::FlowLayout(int spacing, int rowSpacing, QWidget* parent)
    : QLayout(parent), across(spacing), down(rowSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its QLayoutItems, and QLayout does not delete them itself. takeAt(0) returns
// null on an empty list, which ends the loop.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
  items.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items.size() ? items[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < items.size() ? items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const {
  return place(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items) size = size.expandedTo(item->minimumSize());
  return size;
}

// The size with all items in one row; hidden items add neither width nor spacing.
QSize FlowLayout::sizeHint() const {
  int w = 0, h = 0;
  for (const QLayoutItem* item : items) {
    if (item->isEmpty()) continue;
    w += (w ? across : 0) + item->sizeHint().width();
    h = std::max(h, item->sizeHint().height());
  }
  return {w, h};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  place(rect, true);
}

int FlowLayout::place(const QRect& rect, bool apply) const {
  int x = rect.x(), y = rect.y(), rowHeight = 0;
  for (QLayoutItem* item : items) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint().boundedTo(QSize(rect.width(), QWIDGETSIZE_MAX));
    // QRect::right() is x + width - 1, hence the + 1. With width 100 and spacing 12, two items of
    // 44 end exactly at 100 and share a row; the third wraps. The first test keeps a row from
    // being left empty.
    if (x > rect.x() && x + hint.width() > rect.right() + 1) {
      x = rect.x();
      y += rowHeight + down;
      rowHeight = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + across;
    rowHeight = std::max(rowHeight, hint.height());
  }
  return y + rowHeight - rect.y();
}

}  // namespace plumwick
