#include "app/editor/tool_case.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>

#include "app/base/frame_clock.h"

using namespace plumwick;

namespace {

constexpr std::uint32_t ink = 0xFF4F7CF7, hl = 0xFFFEEAB7;

QImage drawn(CaseKind kind, double lift, std::uint32_t inkColour = ink, std::uint32_t hlColour = hl,
             QSize size = QSize(40, 72)) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  CasePainter{kind, lift, inkColour, hlColour, darkHighlighter(hlColour)}.paint(p, QSizeF(size));
  return img;
}

// A point of the 28 x 64 design space in the box, with the tool `lift` down.
QPoint at(QPointF design, double lift, double boxW = 40) {
  return QPoint(int((boxW - 32) / 2 + design.x() * 8 / 7), int(lift + design.y() * 1.140625));
}

bool near(QRgb a, std::uint32_t b, int tolerance = 6) {
  const QColor x = QColor::fromRgb(a), y = QColor::fromRgba(b);
  return std::abs(x.red() - y.red()) <= tolerance && std::abs(x.green() - y.green()) <= tolerance &&
         std::abs(x.blue() - y.blue()) <= tolerance;
}

void hover(QWidget* w, bool in) {
  if (in) {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(w, &e);
  } else {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
  }
}

}  // namespace

TEST(ToolCase, EachToolIsDrawnFromItsShapesAtRestAndLifted) {
  struct Probe {
    CaseKind kind;
    QPointF design;
    std::uint32_t colour;
  } probes[] = {
      {CaseKind::pen, {14, 10}, ink},              // tip
      {CaseKind::pen, {14, 35.5}, ink},            // band
      {CaseKind::pen, {14, 50}, 0xFFFFFFFF},       // barrel
      {CaseKind::pen, {14, 18}, 0xFFEEF0F3},       // cone
      {CaseKind::hl, {14, 20}, hl},                // chisel tip
      {CaseKind::hl, {14, 36}, hl},                // band
      {CaseKind::hl, {14, 50}, 0xFFFFFFFF},        // body
      {CaseKind::eraser, {14, 16}, 0xFFF5D8DE},    // rubber
      {CaseKind::eraser, {14, 45}, 0xFFDDE3EB},    // sleeve over the rubber's lower part
      {CaseKind::lasso, {14, 20.75}, 0xFFB4864A},  // knot
  };
  for (double lift : {CaseTool::raisedLift, CaseTool::hoverLift, CaseTool::restLift})
    for (const Probe& p : probes) {
      const QPoint pixel = at(p.design, lift);
      if (pixel.y() >= 72) continue;  // cut off by the box
      const QImage img = drawn(p.kind, lift);
      EXPECT_TRUE(near(img.pixel(pixel), p.colour))
          << int(p.kind) << " lift " << lift << " at " << pixel.x() << "," << pixel.y() << " got "
          << QColor(img.pixel(pixel)).name().toStdString();
    }
  // Above the raised pen's tip the box is empty; the resting pen's tip sits 16 lower.
  EXPECT_TRUE(near(drawn(CaseKind::pen, 10).pixel(at({14, 3}, 10)), 0xFFFFFFFF));
  EXPECT_TRUE(near(drawn(CaseKind::pen, 26).pixel(at({14, 10}, 10)), 0xFFFFFFFF));
  // The rope is brown with light twists along it.
  const QImage lasso = drawn(CaseKind::lasso, 10);
  int brown = 0, light = 0;
  for (int y = at({0, 24}, 10).y(); y < 72; ++y)
    for (int x = 0; x < 40; ++x) {
      brown += near(lasso.pixel(x, y), 0xFFB4864A, 20);
      light += near(lasso.pixel(x, y), 0xFFE8CC9C, 20);
    }
  EXPECT_GT(brown, 20);
  EXPECT_GT(light, 5);
}

TEST(ToolCase, ColoursReachOnlyTheirOwnTool) {
  const std::uint32_t red = 0xFFDC2626, mint = 0xFFB9F0DC;
  // The ink colour changes the pen only, the highlighter colour the highlighter only.
  EXPECT_NE(drawn(CaseKind::pen, 10), drawn(CaseKind::pen, 10, red));
  EXPECT_EQ(drawn(CaseKind::pen, 10), drawn(CaseKind::pen, 10, ink, mint));
  EXPECT_NE(drawn(CaseKind::hl, 10), drawn(CaseKind::hl, 10, ink, mint));
  EXPECT_EQ(drawn(CaseKind::hl, 10), drawn(CaseKind::hl, 10, red));
  for (CaseKind k : {CaseKind::eraser, CaseKind::lasso}) EXPECT_EQ(drawn(k, 10), drawn(k, 10, red, mint)) << int(k);
  // The tip's outline is the highlighter colour blended 45 % toward near-black.
  EXPECT_EQ(darkHighlighter(0xFFFFFFFF), 0xFF939393u);
}

TEST(ToolCase, WiderBoxKeepsTheDrawingCentred) {
  const QImage wide = drawn(CaseKind::pen, 10, ink, hl, QSize(60, 72));
  EXPECT_TRUE(near(wide.pixel(at({14, 35.5}, 10, 60)), ink));
  EXPECT_TRUE(near(wide.pixel(at({14, 35.5}, 10, 60) - QPoint(10, 0)), 0xFFFFFFFF));
}

TEST(ToolCase, RepaintsOnlyForLiftKindOrColours) {
  const CasePainter base{CaseKind::pen, 10, ink, hl, darkHighlighter(hl)};
  struct Case {
    CasePainter other;
    bool repaint;
  } cases[] = {
      {base, false},
      {{CaseKind::pen, 10, ink, hl, 0xFF000000}, false},  // the dark colour follows the highlighter colour
      {{CaseKind::pen, 11, ink, hl, darkHighlighter(hl)}, true},
      {{CaseKind::hl, 10, ink, hl, darkHighlighter(hl)}, true},
      {{CaseKind::pen, 10, 0xFF111111, hl, darkHighlighter(hl)}, true},
      {{CaseKind::pen, 10, ink, 0xFFB9F0DC, darkHighlighter(hl)}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.other.shouldRepaint(base), c.repaint);
}

TEST(ToolCase, LiftGlidesOnTheFrameClock) {
  ManualFrameClock clock;
  int presses = 0;
  CaseTool tool(clock, "Pen", CaseKind::pen, [&] { ++presses; });
  tool.set(false, ink, hl, darkHighlighter(hl));
  EXPECT_EQ(tool.lift(), CaseTool::restLift);  // first shown where it belongs
  EXPECT_FALSE(clock.ticking());

  tool.set(true, ink, hl, darkHighlighter(hl));
  clock.advance(90000);
  const double half = CaseTool::liftCurve().valueForProgress(0.5);
  EXPECT_NEAR(tool.lift(), 26 + (10 - 26) * half, 1e-6);
  clock.advance(90000);
  EXPECT_EQ(tool.lift(), CaseTool::raisedLift);
  EXPECT_FALSE(clock.ticking());

  // A hovered tool that is not current rises to 20 and sinks back along the same curve.
  tool.set(false, ink, hl, darkHighlighter(hl));
  clock.advance(CaseTool::liftUs);
  EXPECT_EQ(tool.lift(), CaseTool::restLift);
  hover(&tool, true);
  clock.advance(CaseTool::liftUs);
  EXPECT_EQ(tool.lift(), CaseTool::hoverLift);
  hover(&tool, false);
  clock.advance(90000);
  EXPECT_NEAR(tool.lift(), 20 + (26 - 20) * half, 1e-6);
  clock.advance(90000);
  EXPECT_EQ(tool.lift(), CaseTool::restLift);

  // A raised tool stays raised under the pointer; every frame of a movement repaints.
  const int before = tool.repaints();
  tool.set(true, ink, hl, darkHighlighter(hl));
  clock.advanceFrames(12);
  EXPECT_EQ(tool.lift(), CaseTool::raisedLift);
  EXPECT_GE(tool.repaints() - before, 10);
  tool.activate();
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(tool.accessibleName(), "Pen");
}
