// The canvas view's wheel, touchpad, zoom commands, fitting and glide.
#include "app/canvas/canvas_navigation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/canvas/canvas_editor_helpers.h"

using namespace plumwick;
using test::EditorRig;

namespace {

void expectNear(QPointF a, QPointF b, double eps = 1e-6) {
  EXPECT_NEAR(a.x(), b.x(), eps);
  EXPECT_NEAR(a.y(), b.y(), eps);
}

// A plain wheel step moves the offset by minus the delta: from (10, 20), a delta of (0, 100) gives
// (10, -80). Zooming multiplies the scale by exp(-delta / 300), so 100 gives exp(-1/3), about
// 0.717.
TEST(CanvasNavigation, WheelPansOrZoomsByTheHeldKeys) {
  struct Case {
    const char* name;
    HeldKeys keys;
    QPointF delta;
    double scale;         // expected after the step from 1
    QPointF offsetDelta;  // expected when only panning
  };
  const Case cases[] = {
      {"plain pans up", {}, {0, 100}, 1, {0, -100}},
      {"shift pans sideways", {.shift = true}, {0, 100}, 1, {-100, 0}},
      {"ctrl zooms out", {.ctrl = true}, {0, 100}, std::exp(-1.0 / 3), {}},
      {"ctrl zooms in", {.ctrl = true}, {0, -100}, std::exp(1.0 / 3), {}},
      {"space zooms like ctrl", {.space = true}, {0, 100}, std::exp(-1.0 / 3), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRig rig(CanvasDoc(), 1, {10, 20});
    CanvasNavigation nav(rig.s());
    rig.keys = c.keys;
    const QPointF at(300, 200);
    // Taken before the step, since the zoom has to bring this same canvas point back under the
    // pointer.
    const QPointF under = rig.s().view.toCanvas(at);
    nav.onSignal(c.delta, at);
    EXPECT_NEAR(rig.s().view.scale(), c.scale, 1e-9);
    if (c.scale == 1)
      expectNear(rig.s().view.offset(), QPointF(10, 20) + c.offsetDelta);
    else
      expectNear(rig.s().view.toScreen(under), at);
  }
}

TEST(CanvasNavigation, ZoomStepsStopAtTheLimits) {
  EditorRig rig;
  CanvasNavigation nav(rig.s());
  nav.animate = false;
  // Six steps reach 1.25^6, about 3.81; the seventh would give 4.77 and is cut to 4, where the
  // eighth stays.
  const double ins[] = {1.25, 1.5625, 1.953125, 2.44140625, 3.0517578125, 3.814697265625, 4.0, 4.0};
  for (double want : ins) {
    nav.zoomBy(1.25);
    EXPECT_NEAR(rig.s().view.scale(), want, 1e-12);
  }
  // From 4, seventeen steps of 0.8 already pass below 0.1 (4 * 0.8^17 is about 0.09), so forty
  // leave ample room to show the floor.
  for (int i = 0; i < 40; ++i) nav.zoomBy(0.8);
  EXPECT_DOUBLE_EQ(rig.s().view.scale(), 0.1);
  nav.resetZoom();
  EXPECT_DOUBLE_EQ(rig.s().view.scale(), 1);
}

TEST(CanvasNavigation, TouchpadPansUntilItZoomsAndCtrlPanZooms) {
  EditorRig rig;
  CanvasNavigation nav(rig.s());
  nav.padStart();
  nav.padMove({5, 7}, 1, {100, 100});
  expectNear(rig.s().view.offset(), {5, 7});
  nav.padMove({3, 3}, 1.2, {100, 100});
  EXPECT_NEAR(rig.s().view.scale(), 1.2, 1e-12);
  const QPointF offsetNow = rig.s().view.offset();
  // The scale argument counts from padStart, not from the last move: a repeated 1.2 leaves the
  // view at 1.2, not 1.44.
  nav.padMove({50, 50}, 1.2, {100, 100});  // zooming from now on: the pan is not applied
  EXPECT_NEAR(rig.s().view.scale(), 1.2, 1e-12);
  expectNear(rig.s().view.offset(), offsetNow);

  EditorRig ctrl;
  CanvasNavigation nav2(ctrl.s());
  ctrl.keys.ctrl = true;
  nav2.padStart();
  nav2.padMove({0, 10}, 1, {0, 0});
  // Ctrl turns the vertical pan of 10 into exp(-10 / 200), a stronger step per unit than the
  // wheel's division by 300.
  EXPECT_NEAR(ctrl.s().view.scale(), std::exp(-0.05), 1e-12);
}

TEST(CanvasNavigation, FittingCases) {
  {
    SCOPED_TRACE("no nodes: origin at the centre");
    EditorRig rig;
    CanvasNavigation nav(rig.s());
    nav.fitTo(rig.s().doc.bounds(), false);
    expectNear(rig.s().view.offset(), {500, 400});
    EXPECT_EQ(rig.s().view.scale(), 1);
  }
  {
    SCOPED_TRACE("one small card: scale 1, centre at (500, 410); its selection scale 2");
    CanvasDoc doc;
    doc.nodes.push_back(test::card("a", QRectF(0, 0, 100, 50)));
    EditorRig rig(doc);
    CanvasNavigation nav(rig.s());
    nav.animate = false;
    nav.fit();
    EXPECT_EQ(rig.s().view.scale(), 1);
    expectNear(rig.s().view.toScreen({50, 25}), {500, 410});
    // The same card has room to grow past 1, which fit does not use; zooming to a selection goes
    // on to 2.
    rig.s().selected.insert("a");
    nav.zoomToSelection();
    EXPECT_EQ(rig.s().view.scale(), 2);
  }
  {
    SCOPED_TRACE("narrow area: the smallest scale; zero size: nothing");
    CanvasDoc doc;
    doc.nodes.push_back(test::card("a", QRectF(0, 0, 100, 50)));
    EditorRig rig(doc);
    CanvasNavigation nav(rig.s());
    rig.s().size = QSizeF(100, 800);
    nav.fitTo(doc.bounds(), false);
    EXPECT_DOUBLE_EQ(rig.s().view.scale(), 0.1);
    rig.s().size = QSizeF();
    // Set after the size, so that the offset checked below is one the refused fit would have had
    // to overwrite.
    rig.s().view.set({3, 4}, 2);
    nav.fitTo(doc.bounds(), false);
    expectNear(rig.s().view.offset(), {3, 4});
  }
}

TEST(CanvasNavigation, AGlideTakes220MsAndAPressStopsIt) {
  EditorRig rig;
  CanvasNavigation nav(rig.s());
  nav.zoomBy(2);
  EXPECT_TRUE(nav.gliding());
  EXPECT_EQ(rig.s().view.scale(), 1);
  // Six frames of 16,000 microseconds make 96 ms, well inside the glide, so the scale must lie
  // strictly between start and target.
  rig.clock.advanceFrames(6, 16000);
  const double mid = rig.s().view.scale();
  EXPECT_GT(mid, 1);
  EXPECT_LT(mid, 2);
  // The canvas point at the centre stays put while zooming about it.
  expectNear(rig.s().view.toCanvas({500, 400}), {500, 400}, 1e-6);
  // The press goes to the editor state, not to nav, and still has to end the glide nav started.
  rig.down({10, 10});
  EXPECT_FALSE(nav.gliding());
  const double stopped = rig.s().view.scale();
  EXPECT_LT(stopped, 2);
  // 320 ms is longer than a whole glide, so one that was still running would show here.
  rig.clock.advanceFrames(20, 16000);
  EXPECT_EQ(rig.s().view.scale(), stopped);
  rig.up({10, 10});

  nav.zoomBy(2);
  rig.clock.advance(230000);
  EXPECT_FALSE(nav.gliding());
  // The new target is twice the scale where the press stopped the glide, not twice the abandoned
  // target of 2.
  EXPECT_NEAR(rig.s().view.scale(), std::min(4.0, stopped * 2), 1e-9);
}

}  // namespace
