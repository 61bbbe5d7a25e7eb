// A formula painted by a widget inside a window lands where the widget is,
// not offset again by the widget's place in the window.
#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

#include "app/formula/formula_elements.h"

namespace plumwick {
namespace {

class FormulaWidget : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.scale(1.5, 1.5);  // a zoomed page, as the pages area paints it
    InlineFormula{"x^2", 20, 0xFF000000, std::nullopt, nullptr}.paint(p, QPointF(10, 10), false, 1);
  }
};

TEST(FormulaInWidget, PaintsAtTheWidgetsPlace) {
  QWidget window;
  window.resize(200, 300);
  window.setAutoFillBackground(true);
  auto* child = new FormulaWidget(&window);
  child->setGeometry(0, 120, 200, 100);
  const QImage shot = window.grab().toImage();
  int inside = 0, below = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (qGray(shot.pixel(x, y)) < 100) (y >= 120 && y < 220 ? inside : below) += 1;
  EXPECT_GT(inside, 20);
  EXPECT_EQ(below, 0);
}

}  // namespace
}  // namespace plumwick
