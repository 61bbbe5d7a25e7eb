/*
 * Tests where popups are placed and how menus, popups, dialogs and pages behave over a window.
 * placePopup is checked as plain arithmetic; tests that need a route open it from a button in an
 * 800 by 600 window, then click, press keys or grab pixels. Results travel through the route: a
 * picked row or a call to close completes the future with a value, while Escape or a click outside
 * completes it with none. The menu and dialog tests hold reduced motion on, and the popup test
 * turns motion on to watch the transition.
 */
#include "app/design/ds_popup.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include "app/design/ds_button.h"
#include "app/design/ds_dialog.h"
#include "app/design/ds_menu.h"
#include "app/design/ds_text.h"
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
  // The popup keeps 6 from its anchor and 8 from the window's sides. In the first case the top is
  // 40 + 44 + 6 = 90. In the second, 706 + 150 would pass 800, so it opens above at 656 - 6 - 150
  // = 500, with its left at 944 - 200 = 744. The too wide one shrinks to 1000 - 2 * 8 = 984.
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

// The opener is a child of the window and the anchor of what the tests open. At the default corner
// it ends at y = 84, so a popup 6 below it starts at 90. Another corner can change the side on
// which the popup opens.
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

// The first field is the value a pick yields, and the string near the end is the object name that
// findChild looks for. Delete alone is marked as dangerous, and it comes last.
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
  // No route places this panel, so the test gives it its size before it reads the geometry of rows
  // and dividers.
  panel.resize(panel.sizeHint());
  panel.show();
  const QList<double> d = panel.dividers();
  // Two dangerous rows stand together at the end and share one divider. It has to lie between row
  // 1, the last harmless one, and row 2.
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
  // static_cast checks nothing at run time: this relies on a menu being opened as a DsPopupRoute.
  auto* route = static_cast<DsPopupRoute*>(routes[0]);
  EXPECT_EQ(route->surface()->geometry().topLeft(), QPoint(40, 90));  // 6 below the anchor
  test::shot(&w.window, "menu_open");
  auto* move = route->findChild<DsMenuRow*>("menu-move");
  ASSERT_TRUE(move);
  QTest::mouseClick(move, Qt::LeftButton, {}, move->rect().center());
  EXPECT_EQ(test::await(picked), std::optional<int>(2));

  QFuture<DsResult> dismissed = showDsMenu(w.opener, noteMenu());
  // The key goes to whichever widget has the focus, so this also shows that an open menu leaves
  // focus where Escape can close it.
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
  // Rename comes first but is disabled, so the focus has to skip to the second row.
  EXPECT_TRUE(move->hasFocus());
  EXPECT_FALSE(rename->enabled());
  // Opened with the mouse: the focused row shows no fill.
  QTest::mouseMove(&w.window, {700, 500});
  // Sends a move event straight to the window as well, so that the pointer counts as the last
  // input even if the simulated move delivers none.
  QMouseEvent moveEv(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
  QApplication::sendEvent(&w.window, &moveEv);
  // Focus is dropped and given back so that the row gains it anew after the pointer moved, with no
  // key pressed in between.
  move->clearFocus();
  move->setFocus();
  EXPECT_FALSE(move->fillShown());
  // The arrow key moves the focus and makes the keyboard the last input, so this time the focused
  // row does show its fill.
  QTest::keyClick(move, Qt::Key_Down);
  EXPECT_TRUE(del->hasFocus());
  EXPECT_TRUE(del->fillShown());
  test::shot(&w.window, "menu_key_focus");
  route->dismiss();
}

TEST(DsPopup, PopupAtBottomRightGrowsFromItsBottomRightCorner) {
  test::MotionScope moving(false);
  // The button spans 690 to 790 across and 500 to 544 down. Below it the popup would end at 544 +
  // 6 + 120 = 670, past the window's 600, so it opens above with its bottom at 500 - 6 = 494 and
  // its right edge at 790.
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
  // With motion on the route may still be on its way out, so the test asks whether it is closing
  // and not whether it is gone.
  EXPECT_TRUE(route->closing());
}

TEST(DsDialog, FrameLayoutAndResult) {
  test::MotionScope still(true);
  Window w;
  DialogFrame* frame = nullptr;
  // The builder has run by the time showDialog returns, which is why frame can be used right after
  // the call.
  QFuture<DsResult> result = showDialog(w.opener, [&](DsDialogRoute& route) -> QWidget* {
    auto* body = new QLabel("Pages, ink and text move to the bin.");
    body->setWordWrap(true);
    // Keep closes with false, which is still a result. A dismissed dialog differs: its future
    // holds no value.
    auto* keep = new DsButton(
        "Keep", [&route] { route.close(false); }, DsButtonKind::ghost);
    auto* del = new DsButton(
        "Delete", [&route] { route.close(true); }, DsButtonKind::primary);
    frame = new DialogFrame("Delete this note?", body, {keep, del}, true, 400);
    return frame;
  });
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width(), 400);
  // A frame 400 wide in an 800 window covers pixels 200 to 599, and QRect rounds the centre down
  // to 399.
  EXPECT_EQ(frame->geometry().center().x(), 400 - 1);
  EXPECT_EQ(frame->bodyRect().left(), 24);
  test::shot(&w.window, "dialog");
  // Counts on Keep coming before Delete among the frame's children, in the order of the actions
  // list.
  auto* del = frame->findChildren<DsButton*>().value(1);
  ASSERT_TRUE(del);
  // right() is the last pixel inside the button, so 1 is added to get its edge, here 400 - 24 =
  // 376.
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
  // Point (3, 3) lies on the route outside the centred frame, so the click dismisses the dialog.
  QTest::mouseClick(DsOverlayRoute::openOn(&w.window).value(0), Qt::LeftButton, {}, {3, 3});
  EXPECT_FALSE(test::await(dismissed).has_value());
}

TEST(DsDialog, BodyTextTakesTheBodyLineHeight) {
  test::MotionScope still(true);
  Window w;
  // These words have tall letters and no descenders, so the ink of one line stays apart from the
  // next and bandTops finds one band per line. Twelve copies are enough to wrap into several
  // lines.
  auto* body = new QLabel(QString("Bold lines hold ink. ").repeated(12));
  body->setWordWrap(true);
  DialogFrame* frame = nullptr;
  showDialog(w.opener,
             [&](DsDialogRoute&) { return frame = new DialogFrame("Delete this note?", body, {}, true, 400); });
  ASSERT_TRUE(frame);
  test::shot(frame, "dialog_body_lines");
  const QList<int> tops = test::bandTops(body->grab().toImage(), test::inkish);
  ASSERT_GE(tops.size(), 3);
  // There is one gap fewer than there are tops: four tops share three gaps. The average evens out
  // lines that were rounded to whole pixels.
  const double spacing = double(tops.last() - tops.first()) / double(tops.size() - 1);
  EXPECT_NEAR(spacing, Ds::body().lineHeight(), 0.75);
  EXPECT_NEAR(body->height(), tops.size() * Ds::body().lineHeight(), 2);
  // Markup-looking plain text stays text.
  auto* literal = new QLabel("a <b>bold</b> & d");
  literal->setTextFormat(Qt::PlainText);
  literal->setWordWrap(true);
  DialogFrame plain("Title", literal, {}, true, 400);
  plain.resize(400, plain.naturalHeight(400));
  plain.show();
  const QImage one = literal->grab().toImage();
  EXPECT_EQ(test::bandTops(one, test::inkish).size(), 1);
  // Measures the string with its tags. If the label read them as markup, the painted ink would
  // come out clearly narrower.
  const double markupWidth = textWidth("a <b>bold</b> & d", Ds::body());
  EXPECT_NEAR(test::matchBounds(one, test::inkish).width(), markupWidth, 3);
}

TEST(DsDialog, PlainFieldsTakeTheKitsFieldLook) {
  test::MotionScope still(true);
  Window w;
  w.window.activateWindow();
  // A widget gets keyboard focus only in an active window, and the focused look is checked further
  // down.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
  auto* field = new QLineEdit("Biology");
  DialogFrame* frame = nullptr;
  showDialog(w.opener, [&](DsDialogRoute&) { return frame = new DialogFrame("Rename", field, {}, true, 400); });
  ASSERT_TRUE(frame);
  // Grabs the whole frame and cuts the field out of it, so that the corner pixels show the dialog
  // behind the rounded border.
  auto look = [&] {
    const QImage all = frame->grab().toImage();
    return all.copy(field->geometry());
  };
  const QColor hairline = argbColor(DsColors::hairline), accent = argbColor(DsColors::accent);
  QImage img = look();
  test::shot(field, "dialog_field");
  const int w2 = img.width() / 2, h2 = img.height() / 2;
  EXPECT_TRUE(test::near(hairline, 10)(img.pixelColor(w2, 0)));
  EXPECT_TRUE(test::near(hairline, 10)(img.pixelColor(w2, img.height() - 1)));
  EXPECT_TRUE(test::near(hairline, 10)(img.pixelColor(0, h2)));
  EXPECT_TRUE(test::near(Qt::white, 2)(img.pixelColor(w2, 3)));
  EXPECT_TRUE(test::near(Qt::white, 2)(img.pixelColor(img.width() - 20, h2)));
  // Rounded by 12: the corner pixel is the dialog behind, the border runs straight from 12 on.
  EXPECT_TRUE(test::near(Qt::white, 2)(img.pixelColor(1, 1)));
  EXPECT_TRUE(test::near(hairline, 10)(img.pixelColor(14, 0)));
  EXPECT_FALSE(test::near(hairline, 10)(img.pixelColor(5, 0)));

  // The text starts 16 px in, as the same text painted 16 px from an edge.
  QImage ref(img.size(), QImage::Format_ARGB32);
  ref.fill(Qt::white);
  {
    QPainter p(&ref);
    const DsTextStyle st = Ds::body();
    // The huge width keeps the text from wrapping.
    paintTextLines(p, layoutText("Biology", st, 1e6, 1), st, QPointF(16, 14));
  }
  const QRect text = test::matchBounds(img, test::inkish);
  const QRect refText = test::matchBounds(ref, test::inkish);
  ASSERT_FALSE(text.isEmpty());
  // Comparing ink with ink cancels the small gap that the font leaves before the B, which a
  // comparison with 16 would not.
  EXPECT_NEAR(text.left(), refText.left(), 1);
  EXPECT_NEAR(img.height(), 14 + Ds::body().lineHeight() + 14, 3);

  field->setFocus();
  ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus(); }, 1000));
  img = look();
  // The focused border is two pixels thick, rows 0 and 1, and by row 3 the field is white again.
  EXPECT_TRUE(test::near(accent, 10)(img.pixelColor(w2, 0)));
  EXPECT_TRUE(test::near(accent, 10)(img.pixelColor(w2, 1)));
  EXPECT_TRUE(test::near(Qt::white, 2)(img.pixelColor(w2, 3)));
  // Stops at the right end of the earlier text, which keeps anything drawn after it, such as the
  // caret, out of the box. The thicker border must not push the text sideways.
  const QRect focusedText = test::matchBounds(img, test::inkish, QRect(0, 0, text.right() + 1, img.height()));
  EXPECT_NEAR(focusedText.left(), text.left(), 1);

  // A field that carries a look of its own keeps it.
  auto* own = new QLineEdit;
  own->setStyleSheet("QLineEdit { background: black; }");
  DialogFrame styled("Rename", own, {}, true, 400);
  EXPECT_EQ(own->styleSheet(), "QLineEdit { background: black; }");
}

TEST(DsPageRoute, OpensInstantlyWhenAsked) {
  Window w;
  auto* page = new QLabel("note");
  DsPageRoute* r = openFromRoute(w.opener, page, {2, -3}, false, true);
  // The motion setting is left alone here, so the full amount right after the call comes from the
  // arguments given to openFromRoute.
  EXPECT_DOUBLE_EQ(r->shownAmount(), 1.0);
  EXPECT_EQ(page->geometry(), w.window.rect());
  r->close(QVariant());
  EXPECT_TRUE(r->closing());
}

}  // namespace
}  // namespace plumwick
