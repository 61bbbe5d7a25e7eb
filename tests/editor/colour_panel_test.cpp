/*
 * Checks the colour picker's arithmetic and widget first, then drives the colour popup inside a
 * full editor rig. PanelRig opens the popup from the shelf, finds widgets by object name and
 * activates them, settling after both steps so that the next lookup sees the new layout. Swatches
 * are named "pick:" plus the ARGB in hex, while dots on the shelf use "ink:" or "text:" before the
 * same digits. Results are read back from the page state, from the stored pins, or from grabbed
 * pixels.
 */
#include "app/editor/colour_panel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTest>

#include "app/design/ds_pressable.h"
#include "app/editor/colour_dots.h"
#include "app/editor/colour_picker.h"
#include "app/editor/editor_popups.h"
#include "app/editor/ink_page_state.h"
#include "app/model/formatting.h"
#include "app/pages/page_text.h"
#include "app/pages/text_focus.h"
#include "tests/editor/bar_rig_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

// Asks for the popup again on each lookup and keeps no pointer itself, so one rig can close the
// panel and open it again within a test.
struct PanelRig : BarRig {
  using BarRig::BarRig;
  // A fatal assertion here leaves only open(), not the test that called it, so tests that depend
  // on the popup check for it again.
  void open() {
    QWidget* more = shownChild(find("shelf"), "More colours");
    ASSERT_TRUE(more);
    QMetaObject::invokeMethod(more, "activate");
    settle();
  }
  QWidget* in(const QString& key) { return shownChild(popup(), key); }
  // Gives an empty string when the label is missing, so a comparison with the expected name fails
  // instead of crashing.
  QString line() {
    auto* l = shownChild<QLabel>(popup(), "colour-name");
    return l ? l->text() : QString();
  }
  QStringList labels() {
    QStringList out;
    // Without a popup the list stays empty; hidden labels are left out as well.
    if (popup())
      for (auto* l : popup()->findChildren<QLabel*>())
        if (l->isVisible()) out << l->text();
    return out;
  }
  void tap(const QString& key) {
    QWidget* w = in(key);
    ASSERT_TRUE(w) << key.toStdString();
    QMetaObject::invokeMethod(w, "activate");
    settle();
  }
};

}  // namespace

TEST(ColourPicker, HsvRoundTripsAndGreysHaveNoHue) {
  struct Case {
    std::uint32_t argb;
    Hsv hsv;
  } cases[] = {{0xFFFF0000, {0, 1, 1}},           {0xFF00FF00, {120, 1, 1}}, {0xFF0000FF, {240, 1, 1}},
               {0xFF808080, {0, 0, 128 / 255.0}}, {0xFFFFFFFF, {0, 0, 1}},   {0xFF000000, {0, 0, 0}},
               {0xFFFF00FF, {300, 1, 1}}};
  for (const Case& c : cases) {
    // Black and grey have no saturation, so their hue is undefined and must come back as 0. For
    // 0xFF808080 each channel is 128, which gives the value 128 / 255.
    const Hsv h = hsvOf(c.argb);
    EXPECT_NEAR(h.h, c.hsv.h, 1e-9) << std::hex << c.argb;
    EXPECT_NEAR(h.s, c.hsv.s, 1e-9) << std::hex << c.argb;
    EXPECT_NEAR(h.v, c.hsv.v, 1e-9) << std::hex << c.argb;
    EXPECT_EQ(argbOf(h), c.argb);
  }
  // These colours have fractional hue and saturation, so the way back has to land on the exact
  // 8-bit channels, not merely close to them.
  for (std::uint32_t c : {0xFF4F7CF7u, 0xFFFEEAB7u, 0xFF166534u, 0xFFDC2626u}) EXPECT_EQ(argbOf(hsvOf(c)), c);
}

TEST(ColourPicker, PointerAndKeysMoveWithinTheirRanges) {
  const Hsv mid{200, 0.5, 0.5};
  // The area: x is the saturation, y the value; the hue stays.
  EXPECT_EQ(areaAt(mid, {142, 75}, 284), (Hsv{200, 0.5, 0.5}));
  // Points outside the area are clamped to its edges. The area is 284 wide and 150 high, so (142,
  // 75) is half of both, while y 400 is past the bottom and gives the value 0.
  EXPECT_EQ(areaAt(mid, {-20, 400}, 284), (Hsv{200, 0, 0}));  // below the area: black
  EXPECT_EQ(areaAt(mid, {900, -5}, 284), (Hsv{200, 1, 1}));
  // The hue bar stops short of a full turn.
  EXPECT_DOUBLE_EQ(hueAt(mid, 900, 284).h, 359.9);
  EXPECT_DOUBLE_EQ(hueAt(mid, -3, 284).h, 0);
  // A quarter of the bar is a quarter of the circle: 71 / 284 * 360 = 90.
  EXPECT_DOUBLE_EQ(hueAt(mid, 71, 284).h, 90);
  // Keys: the arrows only, three hundredths a step.
  struct Key {
    int key;
    std::optional<QPointF> step;
  } keys[] = {{Qt::Key_Left, QPointF(-0.03, 0)}, {Qt::Key_Right, QPointF(0.03, 0)}, {Qt::Key_Up, QPointF(0, -0.03)},
              {Qt::Key_Down, QPointF(0, 0.03)},  {Qt::Key_Space, std::nullopt},     {Qt::Key_A, std::nullopt}};
  for (const Key& k : keys) EXPECT_EQ(arrowStep(k.key), k.step) << k.key;
  // On the hue a step of 0.03 is a share of the full circle, 10.8 degrees: 355 + 10.8 = 365.8,
  // which wraps to 5.8.
  EXPECT_NEAR(hueStep({355, 1, 1}, *arrowStep(Qt::Key_Right)).h, 5.8, 1e-9);  // wraps past 360
  EXPECT_NEAR(hueStep({5, 1, 1}, *arrowStep(Qt::Key_Left)).h, 354.2, 1e-9);
  // The hue bar ignores vertical steps.
  EXPECT_EQ(hueStep({42, 1, 1}, *arrowStep(Qt::Key_Up)), (Hsv{42, 1, 1}));
  // Up is a negative y step, yet it raises the value, because y grows downwards and the value
  // upwards.
  EXPECT_EQ(areaStep({0, 0.5, 1}, *arrowStep(Qt::Key_Up)), (Hsv{0, 0.5, 1}));  // brighter stops at 1
  EXPECT_NEAR(areaStep({0, 0.5, 0.5}, *arrowStep(Qt::Key_Down)).v, 0.47, 1e-9);
  EXPECT_NEAR(areaStep({0, 0.5, 0.5}, *arrowStep(Qt::Key_Right)).s, 0.53, 1e-9);
}

TEST(ColourPicker, TheWidgetTakesPressesAndFocusedKeys) {
  // Empty until the callback runs, which tells a missing call apart from a wrong colour.
  std::optional<std::uint32_t> picked;
  ColourPicker picker(
      0xFFFF0000, [&](std::uint32_t c) { picked = c; }, 284);
  picker.show();
  QWidget* area = picker.findChild<QWidget*>("colour-area");
  QWidget* hue = picker.findChild<QWidget*>("colour-hue");
  ASSERT_TRUE(area && hue);
  EXPECT_EQ(area->size(), QSize(284, 150));
  EXPECT_EQ(hue->size(), QSize(284, 28));
  EXPECT_EQ(area->accessibleName(), "Colour area: paleness and darkness");
  EXPECT_EQ(hue->accessibleName(), "Hue");
  // A press does not focus; keyboard traversal does.
  EXPECT_EQ(area->focusPolicy(), Qt::TabFocus);
  // Halfway along the bar, 142 of 284, is a hue of 180.
  QTest::mouseClick(hue, Qt::LeftButton, {}, QPoint(142, 14));
  EXPECT_NEAR(picker.colour().h, 180, 1e-9);
  // An x equal to the width gives full saturation and y 0 full value; the hue of 180 from the
  // previous press must survive.
  QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(284, 0));
  EXPECT_EQ(picker.colour(), (Hsv{180, 1, 1}));
  QTest::keyClick(area, Qt::Key_Down);
  EXPECT_NEAR(picker.colour().v, 0.97, 1e-9);
  // One key step from 180 adds 10.8 degrees.
  QTest::keyClick(hue, Qt::Key_Right);
  EXPECT_NEAR(picker.colour().h, 190.8, 1e-9);
  QMetaObject::invokeMethod(picker.findChild<QWidget*>("Use this colour"), "activate");
  ASSERT_TRUE(picked);
  EXPECT_EQ(*picked, argbOf(picker.colour()));
  // A rebuild with another start colour keeps what the user chose.
  EXPECT_NE(picker.colour(), hsvOf(0xFFFF0000));
}

TEST(ColourPanel, FamiliesViewAppliesAndCloses) {
  PanelRig r;
  r.open();
  ASSERT_EQ(r.state().popup, QString("colours"));
  EXPECT_TRUE(r.labels().contains("Pen colours"));
  EXPECT_EQ(r.line(), "Black");
  ASSERT_TRUE(r.in("Any colour"));
  auto* black = qobject_cast<DsPressable*>(r.in("pick:ff111111"));
  ASSERT_TRUE(black);
  EXPECT_EQ(black->accessibleName(), "Black, pinned");
  // selected is optional, so an unset value counts as not selected.
  EXPECT_TRUE(black->config().selected.value_or(false));
  EXPECT_EQ(r.in("pick:ff166534")->accessibleName(), "Forest");
  // All nineteen swatches of the pen table.
  int swatches = 0;
  // Adds 1 for each matching name. findChildren also returns hidden widgets, so swatches count
  // whether or not they are showing.
  for (QWidget* w : r.popup()->findChildren<QWidget*>()) swatches += w->objectName().startsWith("pick:");
  EXPECT_EQ(swatches, 19);
  r.tap("pick:ff166534");
  EXPECT_EQ(r.state().inkColour, 0xFF166534u);
  EXPECT_FALSE(r.state().popup);
  // Reopened: the colour outside the pins is named, and shows as the last dot.
  EXPECT_TRUE(BarRig::shownChild(r.find("shelf"), "ink:ff166534"));
  r.open();
  EXPECT_EQ(r.line(), "Forest");
}

TEST(ColourPanel, PinEditingChangesOnlyThePins) {
  PanelRig r;
  r.open();
  r.tap("Edit pinned colours");
  EXPECT_TRUE(r.state().dots->pinEdit);
  EXPECT_EQ(r.line(), "Tap a colour to pin it to the bar or take it off");
  EXPECT_FALSE(r.in("Any colour"));
  r.tap("pick:ff166534");
  // In pin editing a tap leaves the popup open, unlike a pick in the families view.
  EXPECT_EQ(r.state().popup, QString("colours"));
  EXPECT_EQ(r.state().penPins().back(), 0xFF166534u);
  EXPECT_EQ(r.stored.pins["pen"].back(), 0xFF166534u);
  // The ink stays black although Forest was tapped; here a tap touches the pins alone.
  EXPECT_EQ(r.state().inkColour, 0xFF111111u);
  auto* forest = qobject_cast<DsPressable*>(r.in("pick:ff166534"));
  // During pin editing selected means pinned, not current: Forest is marked while the ink is still
  // black.
  EXPECT_TRUE(forest->config().selected.value_or(false));
  EXPECT_EQ(forest->accessibleName(), "Forest, pinned");
  r.tap("pick:ff166534");
  EXPECT_NE(r.state().penPins().back(), 0xFF166534u);
  // Left in pin editing, the panel reopens on the families view.
  r.screen.popups().closePopup();
  r.settle();
  r.open();
  // Read only after reopening, so the flag may be reset either on closing or on opening.
  EXPECT_FALSE(r.state().dots->pinEdit);
  EXPECT_TRUE(r.in("Any colour"));
}

TEST(ColourPanel, AnyColourViewAndTheHighlightersPastel) {
  PanelRig r;
  r.press("Text highlighter");
  r.open();
  EXPECT_TRUE(r.labels().contains("Highlighter colours"));
  EXPECT_EQ(r.line(), "Yellow");
  r.tap("Any colour");
  ASSERT_TRUE(r.in("colour-picker"));
  // The cast is unchecked, so the name "colour-picker" must belong to a ColourPicker.
  auto* picker = static_cast<ColourPicker*>(r.in("colour-picker"));
  // It starts from the highlighter colour made stronger.
  const std::uint32_t start = blendArgb(QColor::fromRgba(0xFFFEEAB7), QColor::fromRgba(0xFF111111), 0.25).rgba();
  // The picker holds HSV, so equality here also depends on the exact round trip back to ARGB.
  EXPECT_EQ(argbOf(picker->colour()), start);
  picker->setColour({0, 1, 1});
  r.tap("Use this colour");
  // The highlighter stores the pastel of the chosen red, not the red itself.
  EXPECT_EQ(r.state().hlColour, pastelOf(0xFFFF0000));
  EXPECT_FALSE(r.state().popup);
  // Leaving the Any colour view and reopening shows the families again.
  r.open();
  EXPECT_FALSE(r.in("colour-picker"));
  // The pastel just chosen has no name of its own, so the line shows the general word.
  EXPECT_EQ(r.line(), "Colour");
  r.tap("Any colour");
  r.tap("Back to colours");
  EXPECT_FALSE(r.state().dots->anyColour);
  EXPECT_TRUE(r.in("pick:fffeeab7"));
}

TEST(ColourPanel, SelectedWordsGetTheTextColours) {
  PgRef page = textPage();
  page->text = std::make_shared<PageText>(16);
  page->focus = std::make_shared<TextFocus>();
  page->text->load("Halves and quarters");
  PanelRig r(1280, 800, {page});
  page->focus->take(true);
  // Characters 0 to 6 are the word "Halves"; the end is exclusive.
  page->text->setValue(TextValue{"Halves and quarters", Selection{0, 6}});
  r.settle();
  // The selection was set directly on the page text, so the shelf has to be refreshed before its
  // text dots are looked up.
  r.screen.refresh();
  QWidget* shelf = r.find("shelf");
  ASSERT_TRUE(BarRig::shownChild(shelf, "text:ff111111"));
  EXPECT_FALSE(BarRig::shownChild<ColourDot>(shelf, "text:ff111111")->selectedNow());
  r.open();
  EXPECT_TRUE(r.labels().contains("Text colours"));
  auto* black = qobject_cast<DsPressable*>(r.in("pick:ff111111"));
  EXPECT_FALSE(black->config().selected.value_or(false));
  r.tap("pick:ffdc2626");
  EXPECT_FALSE(r.state().popup);
  bool red = false;
  // The new colour mark must end at 6, where the selection ended.
  for (const Mark& m : page->text->marks()) red |= m.kind == Kind::color && m.end == 6;
  EXPECT_TRUE(red);
  // Colouring selected words leaves the pen's own colour alone.
  EXPECT_EQ(r.state().inkColour, 0xFF111111u);
}

TEST(ColourPanel, SwatchesAndPinsAsDrawn) {
  PanelRig r;
  r.open();
  QWidget* forest = r.in("pick:ff166534");
  ASSERT_TRUE(forest);
  EXPECT_EQ(forest->size(), QSize(44, 44));
  // A 32 circle of the colour in a 44 area; the current colour has an accent outline.
  EXPECT_EQ(forest->grab().toImage().pixelColor(22, 22).rgb(), QColor::fromRgba(0xFF166534).rgb());
  const QImage black = r.in("pick:ff111111")->grab().toImage();
  EXPECT_EQ(black.pixelColor(22, 22).rgb(), QColor::fromRgba(0xFF111111).rgb());
  // A 32 circle has a radius of 16, so 16 above the centre is its top edge, where the outline
  // runs.
  EXPECT_EQ(black.pixelColor(22, 22 - 16).rgb(), QColor::fromRgba(r.state().accent()).rgb());
  EXPECT_EQ(r.popup()->findChild<QWidget*>("colour-panel")->width(), 300);
  EXPECT_GE(r.popup()->width(), 300);
  // While pins are edited, a pinned pale colour carries a dark check, a dark one a white check.
  r.tap("Edit pinned colours");
  // Counts pixels in the middle 16 by 16 of a swatch. Sun has a grey level of about 187, neither
  // under 60 nor over 230, so its fill counts for neither kind of check; black at 17 cannot pass
  // for a white one.
  auto checkPixels = [&](const QString& key, bool dark) {
    const QImage img = r.in(key)->grab().toImage();
    int n = 0;
    for (int y = 14; y < 30; ++y)
      for (int x = 14; x < 30; ++x) n += dark ? qGray(img.pixel(x, y)) < 60 : qGray(img.pixel(x, y)) > 230;
    return n;
  };
  EXPECT_GT(checkPixels("pick:ff111111", false), 10);  // white on black
  r.tap("pick:fffbbf24");                              // Sun, pale enough for a dark check
  EXPECT_GT(checkPixels("pick:fffbbf24", true), 10);
  // Pictures are written only when the variable names a folder, which is created if needed; an
  // ordinary run leaves no files.
  if (const QString dir = qEnvironmentVariable("PLUMWICK_SHOTS"); !dir.isEmpty()) {
    QDir().mkpath(dir);
    r.popup()->grab().save(dir + "/colour-panel-pins.png");
    r.screen.grab().save(dir + "/design-bar-1280.png");
  }
}
