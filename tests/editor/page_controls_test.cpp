// The controls on the pages in the real pages area: each page's corner menu
// and the margin tabs of PDF pages are painted, named, and take their press.
#include "app/editor/page_controls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include "app/editor/editor_screen.h"
#include "app/editor/page_stack.h"
#include "app/editor/pages_area.h"
#include "app/editor/side_pages.h"
#include "tests/editor/editor_helpers.h"

namespace plumwick::test {
namespace {

// Pages carry their corner menus where the classic bars are: without the
// design bar or in a compact window. With the design bar the pages panel's
// tiles have the page menus.
TEST(PageControls, CornerMenusShowOnlyWithoutTheDesignBar) {
  struct Case {
    bool designC;
    int width;
    bool menus;
  };
  for (const Case c : {Case{false, 1200, true}, Case{true, 1200, false}, Case{true, 599, true}}) {
    EditorRig rig(false);
    rig.flags.set("designC", c.designC);
    rig.show({textPage(), pdfPage()}, c.width, 800);
    rig->compact = isCompact(c.width);
    PagesArea area(*rig);
    area.resize(c.width, 800);
    rig->layoutPages();
    rig->viewChanged();
    area.grab();
    EXPECT_EQ(area.item("page-menu:1") != nullptr, c.menus) << c.designC << " at " << c.width;
    // A switch of layout on a resize takes the menus away or brings them.
    rig->compact = !rig->compact;
    rig->viewChanged();
    area.grab();
    EXPECT_EQ(area.item("page-menu:1") != nullptr, c.menus != c.designC) << "after the switch";
  }
}

TEST(PageControls, CornerMenusAndMarginTabsArePaintedAndPressable) {
  EditorRig rig(false);
  rig.flags.set("designC", false);
  PgRef pdf = pdfPage();
  PdfPageInfo info;
  info.width = 595;
  info.height = 842;
  pdf->pdfPage = PdfPageRef{1, 0, info};
  rig.show({textPage(), pdf}, 1200, 800);
  PagesArea area(*rig);
  area.resize(1200, 800);
  rig->layoutPages();
  rig->offset.setY(-pdf->top * rig->scale);  // the PDF page fills the view
  rig->viewChanged();
  area.grab();
  const PaintedItem* menu = area.item("page-menu:2");
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->label, "Page 2 menu");
  EXPECT_DOUBLE_EQ(menu->rect.width(), PageControls::cornerSize);
  EXPECT_TRUE(area.item("page-menu:1"));

  const PaintedItem* tab = area.item("margin-tab:1");
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->label, "Open a margin for notes beside the page");
  // A press on the tab is the tab's: it opens the margin and draws nothing.
  bool routed = false;
  area.onPointer = [&](const PointerEvent&) { routed = true; };
  QMouseEvent press(QEvent::MouseButtonPress, tab->rect.center(), area.mapToGlobal(tab->rect.center()), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&area, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, tab->rect.center(), area.mapToGlobal(tab->rect.center()),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&area, &release);
  EXPECT_FALSE(routed);
  EXPECT_DOUBLE_EQ(pdf->marginW, SidePages::openedMargin);
  area.grab();
  ASSERT_TRUE(area.item("margin-tab:1"));
  EXPECT_EQ(area.item("margin-tab:1")->label, "Close the margin");
  EXPECT_TRUE(area.press("margin-tab:1"));
  EXPECT_DOUBLE_EQ(pdf->marginW, 0);
}

}  // namespace
}  // namespace plumwick::test

namespace plumwick::test {
namespace {

TEST(PageControls, MarginTabFadesInOnHoverAndOutWhenContentHoldsTheMargin) {
  EditorRig rig(false);
  PgRef pdf = pdfPage();
  PdfPageInfo info;
  info.width = 595;
  info.height = 842;
  pdf->pdfPage = PdfPageRef{1, 0, info};
  rig.show({pdf}, 1200, 800);
  QWidget area;
  PageStack stack(*rig);
  PageControls controls(*rig, &area);
  controls.place(*stack.build());
  const QString key = "margin-tab:0";
  EXPECT_DOUBLE_EQ(controls.opacity(key), PageControls::tabIdle) << "a new tab starts at its look";
  QRectF tab;
  for (const PageControl& c : controls.controls())
    if (c.key == key) tab = c.rect;
  ASSERT_FALSE(tab.isEmpty());

  const struct {
    std::optional<QPointF> hover;
    std::int64_t afterUs;
    double opacity;
  } steps[] = {
      {tab.center(), 0, 0.55}, {tab.center(), 60'000, 0.775}, {tab.center(), 60'000, 1.0},
      {std::nullopt, 0, 1.0},  {std::nullopt, 120'000, 0.55},
  };
  for (const auto& s : steps) {
    if (s.afterUs == 0) controls.hoverAt(s.hover);
    rig.clock.advanceFrames(1, s.afterUs);
    EXPECT_NEAR(controls.opacity(key), s.opacity, 1e-9);
  }
  // Ink in the margin holds it open: the tab goes and takes no press.
  pdf->history = {inkTo(800, 300)};
  controls.place(*stack.build());
  rig.clock.advanceFrames(1, 120'000);
  EXPECT_DOUBLE_EQ(controls.opacity(key), 0);
  EXPECT_FALSE(controls.press(tab.center()));
}

}  // namespace
}  // namespace plumwick::test

namespace plumwick::test {
namespace {

// A control acts when the press that went down on it comes up on it.
TEST(PageControls, APressActsOnlyWhenItEndsOnTheControl) {
  const struct {
    const char* name;
    QPointF moveBy;
    bool up;
    bool opens;
  } cases[] = {
      {"up on the tab", {2, 3}, true, true},
      {"up away from it", {200, 0}, true, false},
      {"cancelled", {0, 0}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRig rig(false);
    PgRef pdf = pdfPage();
    PdfPageInfo info;
    info.width = 595;
    info.height = 842;
    pdf->pdfPage = PdfPageRef{1, 0, info};
    rig.show({pdf}, 1200, 800);
    QWidget area;
    PageStack stack(*rig);
    PageControls controls(*rig, &area);
    controls.place(*stack.build());
    QRectF tab;
    for (const PageControl& pc : controls.controls())
      if (pc.key == "margin-tab:0") tab = pc.rect;
    ASSERT_TRUE(controls.press(tab.center()));
    EXPECT_EQ(controls.pressed(), QString("margin-tab:0"));
    EXPECT_DOUBLE_EQ(pdf->marginW, 0) << "nothing happens on the way down";
    controls.release(tab.center() + c.moveBy, c.up);
    EXPECT_FALSE(controls.pressed());
    EXPECT_DOUBLE_EQ(pdf->marginW, c.opens ? SidePages::openedMargin : 0);
  }
}

}  // namespace
}  // namespace plumwick::test
