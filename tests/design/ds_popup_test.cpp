#include "app/design/ds_popup.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "app/design/ds_button.h"
#include "app/design/ds_dialog.h"
#include "app/design/ds_menu.h"
#include "app/design/keyboard_nav.h"
#include "design_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

TEST(PlacePopup, AtTheWindowsEdges) {
  const QSizeF area(1000, 800);
  const QSizeF popup(200, 150);
  struct Case {
    const char* name;
    QRectF anchor;
    QSizeF want;
    QRectF expect;
    bool right, below;
  };
  const Case cases[] = {
      {"top-left opens below, left-aligned", {50, 40, 44, 44}, popup, {50, 90, 200, 150}, false, true},
      {"bottom-right with 100 px below opens above, right-aligned",
       {900, 656, 44, 44},
       popup,
       {744, 500, 200, 150},
       true,
       false},
      {"lower half with 200 px below still opens below", {100, 556, 44, 44}, popup, {100, 606, 200, 150}, false, true},
      {"wider than the window", {500, 40, 44, 44}, {1200, 100}, {8, 90, 984, 100}, true, true},
      {"clamped at the right edge", {960, 40, 30, 30}, popup, {790, 76, 200, 150}, true, true},
  };
  for (const Case& c : cases) {
    const DsPlacement p = placePopup(c.anchor, c.want, area);
    EXPECT_EQ(p.rect, c.expect) << c.name;
    EXPECT_EQ(p.right, c.right) << c.name;
    EXPECT_EQ(p.below, c.below) << c.name;
  }
}

struct Window {
  QWidget window;
  DsButton* opener;
  Window(QPoint at = {40, 40}) {
    window.resize(800, 600);
    opener = new DsButton(
        "Menu", [] {}, DsButtonKind::tonal, std::nullopt, 40, &window);
    opener->setGeometry(QRect(at, QSize(100, 44)));
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
};

QList<DsMenuItem> noteMenu() {
  return {
      {1, "Rename", DsGlyph{0xE3B4, IconStyle::Regular}, false, true, false, false, "menu-rename", {}},
      {2, "Move to…", DsGlyph{0xE24C, IconStyle::Regular}, false, true, false, false, "menu-move", {}},
      {3, "Delete", DsGlyph{0xE4A6, IconStyle::Regular}, true, true, false, false, "menu-delete", {}},
  };
}

TEST(DsMenu, DividerGoesBeforeTheDangerGroupOnly) {
  test::MotionScope still(true);
  auto items = noteMenu();
  DsMenuItem lastItem;
  lastItem.value = 4;
  lastItem.label = "Delete lastItem";
  lastItem.danger = true;
  items << lastItem;
  DsMenuPanel panel(
      items, [](const QVariant&) {}, false);
  panel.resize(panel.sizeHint());
  panel.show();
  const QList<double> d = panel.dividers();
  ASSERT_EQ(d.size(), 1);
  EXPECT_LT(d[0], panel.rows()[2]->geometry().top());
  EXPECT_GT(d[0], panel.rows()[1]->geometry().bottom());
  EXPECT_GE(panel.sizeHint().width(), 180);
  EXPECT_LE(panel.sizeHint().width(), 280);
}

TEST(DsMenu, PickYieldsValueEscapeYieldsNothing) {
  test::MotionScope still(true);
  Window w;
  QFuture<std::optional<int>> picked = showDsMenuOf<int>(w.opener, noteMenu());
  auto routes = DsOverlayRoute::openOn(&w.window);
  ASSERT_EQ(routes.size(), 1);
  auto* route = static_cast<DsPopupRoute*>(routes[0]);
  EXPECT_EQ(route->surface()->geometry().topLeft(), QPoint(40, 90));  // 6 below the anchor
  test::shot(&w.window, "menu_open");
  auto* move = route->findChild<DsMenuRow*>("menu-move");
  ASSERT_TRUE(move);
  QTest::mouseClick(move, Qt::LeftButton, {}, move->rect().center());
  EXPECT_EQ(test::await(picked), std::optional<int>(2));

  QFuture<DsResult> dismissed = showDsMenu(w.opener, noteMenu());
  QWidget* focused = QApplication::focusWidget();
  ASSERT_TRUE(focused);
  QTest::keyClick(focused, Qt::Key_Escape);
  EXPECT_FALSE(test::await(dismissed).has_value());
  EXPECT_TRUE(DsOverlayRoute::openOn(&w.window).isEmpty());
}

TEST(DsMenu, FirstEnabledRowTakesFocusAndFillFollowsKeys) {
  test::MotionScope still(true);
  Window w;
  auto items = noteMenu();
  items[0].enabled = false;
  showDsMenu(w.opener, items);
  auto* route = DsOverlayRoute::openOn(&w.window).value(0);
  ASSERT_TRUE(route);
  auto* rename = route->findChild<DsMenuRow*>("menu-rename");
  auto* move = route->findChild<DsMenuRow*>("menu-move");
  auto* del = route->findChild<DsMenuRow*>("menu-delete");
  EXPECT_TRUE(move->hasFocus());
  EXPECT_FALSE(rename->enabled());
  // Opened with the mouse: the focused row shows no fill.
  QTest::mouseMove(&w.window, {700, 500});
  QMouseEvent moveEv(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
  QApplication::sendEvent(&w.window, &moveEv);
  move->clearFocus();
  move->setFocus();
  EXPECT_FALSE(move->fillShown());
  QTest::keyClick(move, Qt::Key_Down);
  EXPECT_TRUE(del->hasFocus());
  EXPECT_TRUE(del->fillShown());
  test::shot(&w.window, "menu_key_focus");
  route->dismiss();
}

TEST(DsPopup, PopupAtBottomRightGrowsFromItsBottomRightCorner) {
  test::MotionScope moving(false);
  Window w({690, 500});
  showDsPopup(w.opener, [](DsPopupRoute&) {
    auto* l = new QLabel("Hello");
    l->setFixedSize(200, 120);
    return l;
  });
  auto* route = static_cast<DsPopupRoute*>(DsOverlayRoute::openOn(&w.window).value(0));
  ASSERT_TRUE(route);
  const DsPlacement p = route->placement();
  EXPECT_TRUE(p.right);
  EXPECT_FALSE(p.below);
  EXPECT_NEAR(p.rect.right(), 790, 1);
  EXPECT_NEAR(p.rect.bottom(), 494, 1);
  EXPECT_LT(route->shownAmount(), 1.0);  // the transition runs
  EXPECT_TRUE(test::waitUntil([&] { return route->shownAmount() >= 1.0; }, 1000));
  QTest::mouseClick(route, Qt::LeftButton, {}, {10, 10});  // the area behind dismisses
  EXPECT_TRUE(route->closing());
}

TEST(DsDialog, FrameLayoutAndResult) {
  test::MotionScope still(true);
  Window w;
  DialogFrame* frame = nullptr;
  QFuture<DsResult> result = showDialog(w.opener, [&](DsDialogRoute& route) -> QWidget* {
    auto* body = new QLabel("Pages, ink and text move to the bin.");
    body->setWordWrap(true);
    auto* keep = new DsButton(
        "Keep", [&route] { route.close(false); }, DsButtonKind::ghost);
    auto* del = new DsButton(
        "Delete", [&route] { route.close(true); }, DsButtonKind::primary);
    frame = new DialogFrame("Delete this note?", body, {keep, del}, true, 400);
    return frame;
  });
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width(), 400);
  EXPECT_EQ(frame->geometry().center().x(), 400 - 1);
  EXPECT_EQ(frame->bodyRect().left(), 24);
  test::shot(&w.window, "dialog");
  auto* del = frame->findChildren<DsButton*>().value(1);
  ASSERT_TRUE(del);
  EXPECT_EQ(del->geometry().right() + 1, frame->width() - 24);
  QTest::mouseClick(del, Qt::LeftButton, {}, del->rect().center());
  const DsResult r = test::await(result);
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->toBool());

  // No actions: 24 px below the body.
  auto* body = new QLabel("x");
  body->setFixedHeight(50);
  DialogFrame bare("Title", body, {}, false, 400);
  bare.resize(400, bare.naturalHeight(400));
  bare.show();
  EXPECT_EQ(bare.height() - (bare.bodyRect().bottom() + 1), 24);

  QFuture<DsResult> dismissed =
      showDialog(w.opener, [](DsDialogRoute&) { return new DialogFrame("Hi", new QLabel("body"), {}, true, 400); });
  QTest::mouseClick(DsOverlayRoute::openOn(&w.window).value(0), Qt::LeftButton, {}, {3, 3});
  EXPECT_FALSE(test::await(dismissed).has_value());
}

TEST(DsPageRoute, OpensInstantlyWhenAsked) {
  Window w;
  auto* page = new QLabel("note");
  DsPageRoute* r = openFromRoute(w.opener, page, {2, -3}, false, true);
  EXPECT_DOUBLE_EQ(r->shownAmount(), 1.0);
  EXPECT_EQ(page->geometry(), w.window.rect());
  r->close(QVariant());
  EXPECT_TRUE(r->closing());
}

}  // namespace
}  // namespace plumwick
