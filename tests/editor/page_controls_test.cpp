// The controls on the pages in the real pages area: each page's corner menu
// and the margin tabs of PDF pages are painted, named, and take their press.
#include "app/editor/page_controls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include "app/editor/pages_area.h"
#include "app/editor/side_pages.h"
#include "tests/editor/editor_helpers.h"

namespace plumwick::test {
namespace {

TEST(PageControls, CornerMenusAndMarginTabsArePaintedAndPressable) {
  EditorRig rig(false);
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
