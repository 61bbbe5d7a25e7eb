#include "app/canvas/canvas_view.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace plumwick {
namespace {

TEST(CanvasView, ScreenAndCanvasPointsAreInverses) {
  CanvasView view;
  EXPECT_EQ(view.scale(), 1);
  EXPECT_EQ(view.toScreen({12, -7}), QPointF(12, -7));
  struct Case {
    QPointF offset;
    double scale;
  };
  const Case cases[] = {{{0, 0}, 1}, {{120, -40}, 2}, {{-3.5, 8.25}, 0.1}, {{1000, 1000}, 4}, {{0, 0}, 0.37}};
  const QPointF points[] = {{0, 0}, {10, -20}, {-123.456, 789.1}, {1e6, -1e6}};
  for (const Case& c : cases) {
    view.set(c.offset, c.scale);
    EXPECT_EQ(view.toScreen({0, 0}), c.offset);
    for (const QPointF& p : points) {
      const QPointF s = view.toScreen(p);
      EXPECT_NEAR(s.x(), p.x() * c.scale + c.offset.x(), 1e-6);
      const QPointF back = view.toCanvas(s);
      EXPECT_NEAR(back.x(), p.x(), 1e-6 * std::max(1.0, std::abs(p.x())));
      EXPECT_NEAR(back.y(), p.y(), 1e-6 * std::max(1.0, std::abs(p.y())));
      const QPointF again = view.toScreen(view.toCanvas(p));
      EXPECT_NEAR(again.x(), p.x(), 1e-6 * std::max(1.0, std::abs(p.x())));
      EXPECT_NEAR(again.y(), p.y(), 1e-6 * std::max(1.0, std::abs(p.y())));
    }
  }
  view.set({10, 20}, 2);
  EXPECT_EQ(view.rectToScreen(QRectF(5, 5, 10, 20)), QRectF(20, 30, 20, 40));
}

TEST(CanvasView, SetTellsListenersOnce) {
  CanvasView view;
  QSignalSpy spy(&view, &CanvasView::changed);
  view.set({5, 6}, 3);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(view.offset(), QPointF(5, 6));
  EXPECT_EQ(view.scale(), 3);
  view.set({5, 6}, 3);
  EXPECT_EQ(spy.count(), 2);
}

}  // namespace
}  // namespace plumwick
