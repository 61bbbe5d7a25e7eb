/*
 * Checks the pen panel in the classic and the design layout: which size is marked, and how a
 * change travels from a control to the pen in use and to the stored record. Most tests build a
 * whole screen with BarRig, open the "pen" popup and find its controls by key. After a control is
 * activated, settle() runs before the results are read from state().pen() and stored.pens. The
 * test without a writer uses a bare EditorRig and sets the pen directly.
 */
#include "app/editor/pen_panel.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/design/ds.h"
#include "app/design/ds_pressable.h"
#include "app/editor/editor_popups.h"
#include "app/editor/ink_page_state.h"
#include "app/tools/pen_style_x.h"
#include "tests/editor/bar_rig_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

// Only size and marker are given. Pressure and snap are left out, so they take their defaults,
// which the stored record below shows to be on.
InkPage withPen(double size) {
  InkPage page;
  page.penStyle = nlohmann::ordered_json{{"size", size}, {"marker", 12.0}};
  return page;
}

}  // namespace

TEST(PenPanel, SizeKeysHaveADigitAfterThePoint) {
  EXPECT_EQ(sizeKey("pen-size:", 3), "pen-size:3.0");
  EXPECT_EQ(sizeKey("pen-size:", 2.2), "pen-size:2.2");
  EXPECT_EQ(sizeKey("marker-size:", 16), "marker-size:16.0");
}

// 2.205 is 0.005 away from 2.2 and so selects that line; 2.5 is not within a hundredth of any size
// and selects none.
TEST(PenPanel, ClassicPanelSelectsTheSizeWithinAHundredth) {
  struct Case {
    double stored;
    const char* selected;  // none when empty
  } cases[] = {{2.205, "pen-size:2.2"}, {2.5, ""}, {3.0, "pen-size:3.0"}, {7.0, "pen-size:7.0"}};
  for (const Case& c : cases) {
    BarRig r(1280, 800, {textPage()}, false, withPen(c.stored));
    r.state().popup.reset();
    r.screen.popups().openPopup("pen", r.find("tool-row"));
    ASSERT_TRUE(r.popup()) << c.stored;
    // Counting the selected lines also catches two being marked at once, which a check of the key
    // alone would miss.
    int selected = 0;
    for (const LineSize& s : lineSizes) {
      auto* b = BarRig::shownChild<DsPressable>(r.popup(), sizeKey("pen-size:", s.width));
      ASSERT_TRUE(b) << s.width;
      EXPECT_EQ(b->accessibleName(), QString(s.name) + " line");
      // A button that leaves its selected state unset counts as not selected.
      const bool on = b->config().selected.value_or(false);
      selected += on;
      if (on) {
        EXPECT_EQ(b->objectName(), c.selected) << c.stored;
      }
    }
    EXPECT_EQ(selected, QString(c.selected).isEmpty() ? 0 : 1) << c.stored;
  }
}

TEST(PenPanel, ChangesAreStoredAtOnceAndKeepTheOtherValues) {
  BarRig r(1280, 800, {textPage()}, false, withPen(3.0));
  r.screen.popups().openPopup("pen", r.find("tool-row"));
  QMetaObject::invokeMethod(BarRig::shownChild<QWidget>(r.popup(), "pen-size:1.5"), "activate");
  r.settle();
  EXPECT_EQ(r.state().pen().size, 1.5);
  EXPECT_EQ(r.state().pen().marker, 12.0);  // the shelf's marker survives
  ASSERT_EQ(r.stored.pens.size(), 1u);
  // The whole record is written, not just the changed size: the defaults are filled in and the
  // marker is carried over.
  EXPECT_EQ(r.stored.pens[0],
            (nlohmann::ordered_json{{"size", 1.5}, {"pressure", true}, {"snap", true}, {"marker", 12.0}}));
  // The panel stays open and shows the change.
  EXPECT_EQ(r.state().popup, QString("pen"));
  // Looked up again after the change instead of reusing the earlier widget, so the test does not
  // rely on the panel keeping its widgets.
  auto* fine = BarRig::shownChild<DsPressable>(r.popup(), "pen-size:1.5");
  ASSERT_TRUE(fine);
  EXPECT_TRUE(fine->config().selected.value_or(false));
  // A click on the row's words, not the switch, flips it.
  auto* pressure = BarRig::shownChild<SwitchRow>(r.popup(), "pen-pressure");
  ASSERT_TRUE(pressure);
  EXPECT_TRUE(pressure->value());
  QTest::mouseClick(pressure, Qt::LeftButton, {}, QPoint(30, pressure->height() / 2));
  r.settle();
  EXPECT_FALSE(r.state().pen().pressure);
  EXPECT_EQ(r.state().pen().size, 1.5);
  // Each change adds one record, so the second one holds the new pressure together with the size
  // chosen before.
  ASSERT_EQ(r.stored.pens.size(), 2u);
  EXPECT_EQ(r.stored.pens[1]["pressure"], false);
  auto* snap = BarRig::shownChild<SwitchRow>(r.popup(), "pen-snap");
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->accessibleName(), "Straighten shapes");
  QMetaObject::invokeMethod(snap, "activate");
  r.settle();
  EXPECT_FALSE(r.state().pen().snap);
  // Turning snap off must not bring back the pressure that was turned off a step earlier.
  EXPECT_FALSE(r.state().pen().pressure);
}

TEST(PenPanel, DesignLayoutShowsOnlyTheTitleAndSwitches) {
  BarRig r(1280, 800);
  r.press("Pen");
  ASSERT_EQ(r.state().popup, QString("pen"));
  ASSERT_TRUE(r.popup());
  EXPECT_FALSE(BarRig::shownChild<QWidget>(r.popup(), "pen-sizes"));
  EXPECT_TRUE(BarRig::shownChild<SwitchRow>(r.popup(), "pen-pressure"));
  EXPECT_TRUE(BarRig::shownChild<SwitchRow>(r.popup(), "pen-snap"));
  EXPECT_EQ(BarRig::shownChild<QWidget>(r.popup(), "pen-panel")->width(), 300);
}

// The change sets the size alone, and copyWith takes the rest from the current pen. Nothing is
// stored, yet the editor must give the new size back.
TEST(PenPanel, WithoutAWriterChangesLastForTheEditorOnly) {
  EditorRig rig(false);
  PenStyle::Change change;
  change.size = 4.5;
  rig->penStyleX->setPen(rig->pen().copyWith(change));
  EXPECT_EQ(rig->pen().size, 4.5);
}

TEST(PenPanel, SwitchesShowTheirValue) {
  BarRig r(1280, 800);
  r.press("Pen");
  auto* pressure = BarRig::shownChild<SwitchRow>(r.popup(), "pen-pressure");
  ASSERT_TRUE(pressure);
  // On, the switch's track is the theme's primary colour at the row's right end.
  const QPoint track(pressure->width() - 12 - 20, pressure->height() / 2 - 11);  // above the knob
  // The sampled point is 32 pixels from the right end and 11 above the middle. The same point is
  // read again after the switch is turned off, so only the colour may differ.
  EXPECT_EQ(pressure->grab().toImage().pixelColor(track).rgb(), Ds::editorTheme().primary.rgb());
  QMetaObject::invokeMethod(pressure, "activate");
  r.settle();
  pressure = BarRig::shownChild<SwitchRow>(r.popup(), "pen-pressure");
  EXPECT_FALSE(pressure->value());
  EXPECT_EQ(pressure->grab().toImage().pixelColor(track).rgb(), QColor::fromRgba(0xFFC9CFD8).rgb());
}
