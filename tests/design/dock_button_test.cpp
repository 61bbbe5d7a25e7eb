/*
 * Checks the hover pill that glides between dock buttons, and the looks and slot widths of the
 * buttons themselves. Row puts three adjoining buttons under a HoverGlide, and the tests tell the
 * glide directly which button was entered or left. With motion on they call tick with seconds they
 * count themselves, one sixtieth per frame, and read position and opacity in between. With reduced
 * motion the same enter and exit calls must take effect at once. The button tests work without a
 * glide.
 */
#include "app/design/dock_button.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QTest>

#include "app/design/ds.h"
#include "design_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

// Zero margins and spacing put the left edges of the 44-pixel buttons at 0, 44 and 88, the numbers
// the tests expect from the glide's rect. The default width of 800 stays clear of the narrow
// layout.
struct Row {
  QWidget window;
  HoverGlide* glide;
  QList<DockButton*> buttons;
  explicit Row(int width = 800) {
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    for (const char* name : {"Pen", "Highlighter", "Eraser"}) {
      DockButtonOptions o;
      o.filled = DsGlyph{0xE3AE, IconStyle::Fill};
      auto* b = dockButton(
          name, DsGlyph{0xE3AE, IconStyle::Regular}, [] {}, o);
      buttons << b;
      l->addWidget(b);
    }
    glide = new HoverGlide(row, &window);
    glide->setGeometry(0, 0, 132, 44);
    window.resize(width, 100);
    window.show();
    // A fatal ASSERT returns from the function and cannot be used in a constructor, so a failure
    // here is recorded and the test goes on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
};

// Runs the glide's ticker by hand, frame by frame.
void run(HoverGlide* g, double& t, double seconds) {
  // t is the caller's clock and keeps its value between calls. The loop stops early once the glide
  // settles, so t then tells when that happened.
  for (double end = t + seconds; t < end && g->ticking();) {
    t += 1.0 / 60;
    g->tick(t);
  }
}

TEST(HoverGlide, SlidesToTheNeighbourWithoutFading) {
  test::MotionScope moving(false);
  Row r;
  r.glide->enter(r.buttons[0]);
  double t = 0;
  run(r.glide, t, 0.3);
  EXPECT_FALSE(r.glide->ticking());
  EXPECT_EQ(r.glide->rect(), QRectF(0, 0, 44, 44));
  EXPECT_GT(r.glide->opacity(), 0.99);
  r.glide->exit(r.buttons[0]);
  // No tick runs between exit and enter, as when the pointer crosses from one button straight to
  // the next. The pill must therefore slide at full opacity.
  r.glide->enter(r.buttons[1]);
  t = 0;
  double minOpacity = 1;
  for (int i = 0; i < 12; ++i) {  // 0.2 s
    t += 1.0 / 60;
    r.glide->tick(t);
    // Keeps the lowest opacity of all 12 frames, since a short dip would not show in the last one.
    minOpacity = std::min(minOpacity, r.glide->opacity());
  }
  EXPECT_GT(minOpacity, 0.99);
  EXPECT_NEAR(r.glide->rect().left(), 44, 1.0);
  test::shot(&r.window, "dock_glide");
}

TEST(HoverGlide, LingersThenFadesAndReentersWithoutSliding) {
  test::MotionScope moving(false);
  Row r;
  r.glide->enter(r.buttons[0]);
  double t = 0;
  run(r.glide, t, 0.5);
  r.glide->exit(r.buttons[0]);
  t = 0;
  for (int i = 0; i < 5; ++i) {  // 83 ms: still lingering
    t += 1.0 / 60;
    r.glide->tick(t);
  }
  EXPECT_GT(r.glide->opacity(), 0.99);
  run(r.glide, t, 1.0);
  EXPECT_FALSE(r.glide->ticking());
  EXPECT_EQ(r.glide->opacity(), 0.0);
  // run stopped when the ticker did, so t is the time the fade ended. Lingering and fading
  // together must take less than 0.39 s.
  EXPECT_LT(t, 0.09 + 0.3);
  // A faint pill does not slide in from afar.
  r.glide->enter(r.buttons[2]);
  // No tick comes after enter, so the pill must already stand at the third button, 2 * 44 = 88.
  EXPECT_EQ(r.glide->rect(), QRectF(88, 0, 44, 44));
}

TEST(HoverGlide, GoneButtonAndReducedMotionAreInstant) {
  {
    test::MotionScope still(true);
    Row r;
    r.glide->enter(r.buttons[1]);
    EXPECT_EQ(r.glide->opacity(), 1.0);
    EXPECT_EQ(r.glide->rect(), QRectF(44, 0, 44, 44));
    EXPECT_FALSE(r.glide->ticking());
    r.glide->exit(r.buttons[1]);
    EXPECT_EQ(r.glide->opacity(), 0.0);
  }
  // The first scope has ended with its block. Its destructor resets a shared setting and would
  // undo this one if it ran later.
  test::MotionScope moving(false);
  Row r;
  r.glide->enter(r.buttons[1]);
  // There is no exit call here: the glide has to notice by itself that its button is gone, and it
  // drops the pill at once even with motion on.
  r.buttons[1]->hide();
  EXPECT_EQ(r.glide->opacity(), 0.0);
  EXPECT_FALSE(r.glide->ticking());
}

TEST(DockButton, LooksOnOffDisabledAndOutsideAGlide) {
  test::MotionScope still(true);
  const QColor accent = argbColor(DsColors::accent);
  QWidget window;
  window.resize(800, 100);
  DockButtonOptions o;
  o.filled = DsGlyph{0xE3AF, IconStyle::Fill};
  o.on = true;
  auto* on = new DockButton(
      "Pen", DsGlyph{0xE3AE, IconStyle::Regular}, [] {}, o, &window);
  // A null tap handler gives the disabled look, with the foreground at a quarter of full opacity
  // and no keyboard focus.
  auto* off = new DockButton("Lasso", DsGlyph{0xE3AE, IconStyle::Regular}, nullptr, {}, &window);
  DockButtonOptions small;
  small.size = 36;
  small.glyph = QString::fromUtf8("√x");
  auto* lone = new DockButton(
      "Formula", {}, [] {}, small, &window);
  on->move(0, 0);
  off->move(50, 0);
  lone->move(100, 0);
  window.show();
  EXPECT_EQ(colorArgb(on->fillTarget()), colorArgb(Ds::tint(accent, 0.18)));
  EXPECT_EQ(colorArgb(on->foreground()), colorArgb(Ds::deep(accent)));
  EXPECT_EQ(on->shownGlyph().code, 0xE3AFu);
  EXPECT_NEAR(off->foreground().alphaF(), 0.25, 1e-3);
  EXPECT_EQ(off->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(lone->width(), 36);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(lone, &enter);
  EXPECT_EQ(colorArgb(lone->fillTarget()), colorArgb(Ds::tint(accent, 0.08)));  // its own hover fill
  test::shot(&window, "dock_buttons");

  window.resize(500, 100);  // narrow: every button takes a 44-wide slot
  QWidget narrow;
  narrow.resize(500, 100);
  auto* lone2 = new DockButton(
      "Formula", {}, [] {}, small, &narrow);
  narrow.show();
  EXPECT_EQ(lone2->width(), 44);
}

TEST(DockButton, SlotWidthFollowsTheWindowAcrossTheNarrowLimit) {
  test::MotionScope still(true);
  QWidget window;
  window.resize(800, 100);
  auto* row = new QWidget(&window);
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  DockButtonOptions small;
  small.size = 36;
  small.glyph = QString::fromUtf8("√x");
  auto* formula = new DockButton(
      "Formula", {}, [] {}, small);
  auto* pen = new DockButton("Pen", DsGlyph{0xE3AE, IconStyle::Regular}, [] {}, {});
  l->addWidget(formula);
  l->addWidget(pen);
  row->setGeometry(0, 0, 200, 44);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(formula->width(), 36);
  // The widths cross the limit in both directions, then test its two sides: 599 needs the 44-wide
  // slot, 600 goes back to 36.
  const int widths[] = {500, 800, 599, 600};
  for (int w : widths) {
    window.resize(w, 100);
    const int slot = w < 600 ? 44 : 36;
    // The new width may reach the button only after events have run, so it is polled for up to 500
    // ms. The checks after it rely on the layout having caught up.
    EXPECT_TRUE(test::waitUntil([&] { return formula->width() == slot; }, 500)) << w;
    EXPECT_EQ(pen->width(), 44) << w;
    EXPECT_EQ(formula->height(), 44) << w;
    // The circle stays its own size, centred in the slot.
    EXPECT_EQ(formula->circle().width(), 36) << w;
    EXPECT_EQ(formula->circle().center().x(), formula->width() / 2.0) << w;
  }
}

}  // namespace
}  // namespace plumwick
