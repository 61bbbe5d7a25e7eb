#pragma once
// A layout that places its items in rows from left to right and starts a
// new row when the next item does not fit: Qt has none of its own.
#include <QLayout>
#include <QList>

namespace plumwick {

class FlowLayout : public QLayout {
 public:
  FlowLayout(int spacing, int rowSpacing, QWidget* parent = nullptr);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(items.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int place(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> items;
  int across, down;
};

}  // namespace plumwick
