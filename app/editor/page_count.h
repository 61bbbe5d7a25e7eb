#pragma once
// The classic bar's "n / m" page counter: a tap opens or closes the pages
// panel like the Pages button beside it. Screen readers skip it, as that
// button already says the same.
#include <QLabel>
#include <functional>

namespace plumwick {

class PageCount : public QLabel {
  Q_OBJECT
 public:
  explicit PageCount(std::function<void()> onTap, QWidget* parent = nullptr);

 protected:
  void mousePressEvent(class QMouseEvent*) override;
  void mouseReleaseEvent(class QMouseEvent*) override;

 private:
  std::function<void()> onTap;
  bool pressed = false;
};

}  // namespace plumwick
