// The pages panel's list under the wheel: each step glides with the 0.12 s
// time constant on the editor's clock, held inside the list's range.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

#include "app/editor/glide_controller.h"
#include "app/editor/pages_panel.h"
#include "tests/editor/page_list_helpers.h"

namespace plumwick::test {
namespace {

struct GlideRig {
  ListRig list{QString(30, 'A')};
  QWidget window;
  PagesPanel* panel = nullptr;
  GlideRig() {
    window.resize(1280, 800);
    panel = new PagesPanel(*list, &window);
    list.settle();
    window.show();
    list->shownPage.set(0);
    list->pagesOpen = true;
    panel->place(QRect(0, 0, 1280, 800), false);
    QCoreApplication::processEvents();
  }
  QScrollBar* bar() { return panel->scroller()->verticalScrollBar(); }
  void wheel(int angle, QPoint pixels = {}) {
    QWidget* port = panel->scroller()->viewport();
    const QPointF at(40, 40);
    QWheelEvent e(at, port->mapToGlobal(at), pixels, QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QCoreApplication::sendEvent(port, &e);
  }
  ManualFrameClock& clock() { return list.rig->clock; }
};

}  // namespace

TEST(PagesPanelGlide, AWheelStepGlidesToItsPlace) {
  GlideRig r;
  ASSERT_GT(r.bar()->maximum(), 1000);
  GlideController& glide = r.panel->listGlide()->controller();
  r.wheel(-120);  // one notch down: 100 px
  EXPECT_EQ(r.bar()->value(), 0) << "no jump: the step glides";
  EXPECT_TRUE(glide.gliding());
  r.clock().advance(16000);
  EXPECT_NEAR(r.bar()->value(), 100 * (1 - std::exp(-0.016 / 0.12)), 1);
  // A second notch adds to what is left.
  r.wheel(-120);
  EXPECT_NEAR(glide.left(), 200 - glide.pixels(), 1e-6);
  r.clock().advanceFrames(60);
  EXPECT_FALSE(glide.gliding());
  EXPECT_NEAR(r.bar()->value(), 200, 1);
  // Up past the top: held at 0, and the glide ends there.
  r.wheel(600);
  r.clock().advanceFrames(60);
  EXPECT_EQ(r.bar()->value(), 0);
  EXPECT_FALSE(glide.gliding());
}

TEST(PagesPanelGlide, TheBarsOwnMovesAndTouchpadsTakeOverAtOnce) {
  GlideRig r;
  GlideController& glide = r.panel->listGlide()->controller();
  r.wheel(-360);
  r.clock().advance(16000);
  ASSERT_TRUE(glide.gliding());
  // A move of the bar by other means ends the glide where the bar is.
  r.bar()->setValue(500);
  EXPECT_FALSE(glide.gliding());
  EXPECT_EQ(glide.pixels(), 500);
  r.clock().advanceFrames(10);
  EXPECT_EQ(r.bar()->value(), 500);
  // A touchpad's pixel steps move the list with the fingers.
  r.wheel(-40, QPoint(0, -40));
  EXPECT_EQ(r.bar()->value(), 540);
  EXPECT_FALSE(glide.gliding());
}

}  // namespace plumwick::test
