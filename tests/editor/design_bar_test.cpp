/*
 * Tests the bar that the editor shows in wide windows: first the plain layout functions with bare
 * numbers, then the tab strip, tool case, shelf and page pill inside a BarRig. Most tests press a
 * control by its label, or change the page state directly and refresh the screen, then read state,
 * geometry, button settings or pixels. What the editor saves and its trips home are counted in the
 * rig's stored values. TabsStandIn takes the place of the launcher's list in the test where the
 * tabs change while the editor is open.
 */
#include "app/editor/design_bar.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/design/design_c.h"
#include "app/design/dock_button.h"
#include "app/editor/editor_bars.h"
#include "app/editor/editor_popups.h"
#include "app/editor/ink_page.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/pages_area.h"
#include "app/editor/tool_case.h"
#include "app/editor/undo_journal.h"
#include "app/tools/lasso_tool.h"
#include "tests/editor/bar_rig_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

// Renders the whole widget on each call. The point indexes image pixels, which match widget
// coordinates at a device pixel ratio of 1.
QColor pixelOf(QWidget* w, QPoint p) {
  return w->grab().toImage().pixelColor(p);
}

}  // namespace

TEST(DesignBar, ShelfSizesFollowThePenStyle) {
  struct Line {
    double size;
    int index;
  } lines[] = {{1.5, 1}, {2.2, 1}, {2.6, 1}, {2.61, 2}, {3.0, 2}, {3.75, 2}, {4.0, 3}, {7.0, 3}};
  // The shelf offers 2.2, 3.0 and 4.5, and the cases switch at the midpoints 2.6 and 3.75, where a
  // tie goes to the finer line: 2.6 gives 1 and 2.61 gives 2.
  for (const Line& l : lines) EXPECT_EQ(shelfLineIndex(l.size), l.index) << l.size;
  struct Marker {
    double marker, shown;
  } markers[] = {{4, 8}, {8, 8}, {11.9, 8}, {12, 16}, {16, 16}, {40, 16}};
  // Between the two markers, 8 and 16, the midpoint 12 goes to the wider one, the opposite of the
  // pen lines.
  for (const Marker& m : markers) EXPECT_EQ(shelfMarker(m.marker), m.shown) << m.marker;
}

TEST(DesignBar, TabsAroundTheCurrentNote) {
  const std::vector<OpenTab> tabs{{"A", "Algebra", 1, {}, {}}, {"B", "Biology", 2, {}, {}}, {"C", "Chem", 3, {}, {}}};
  // Writes the empty entry, which stands where the current note's own tab goes, as "*" so the
  // order can be compared as text.
  auto notes = [](const std::vector<std::optional<OpenTab>>& around) {
    QStringList out;
    for (const auto& t : around) out << (t ? t->note : "*");
    return out;
  };
  EXPECT_EQ(notes(tabsAround(tabs, "B")), QStringList({"A", "*", "C"}));
  // A note that is not in the list gets only its own place; the other tabs are left out.
  EXPECT_EQ(notes(tabsAround(tabs, "Z")), QStringList({"*"}));
  EXPECT_EQ(notes(tabsAround({}, "A")), QStringList({"*"}));
}

TEST(DesignBar, GroupsShareWhatTheCentreLeaves) {
  for (double w : {600.0, 1000.0, 1280.0}) {
    const RowGroups g = rowGroups(w);
    // Equal sides put the centre group in the middle of the row, since the gaps of 16 are equal
    // too.
    EXPECT_DOUBLE_EQ(g.left, g.right) << w;
    EXPECT_DOUBLE_EQ(g.left + 16 + g.centre + 16 + g.right, w) << w;
    EXPECT_DOUBLE_EQ(g.centreX, g.left + 16) << w;
  }
}

TEST(DesignBar, DesignBarAboveSixHundredClassicBelowAndResizeSwitches) {
  // One pixel under the limit; the resize to 600 below is the first width that gets the design
  // bar.
  BarRig r(599, 700, {textPage(), textPage()});
  EXPECT_TRUE(r.screen.bars().top()->isVisible());
  EXPECT_FALSE(r.find("design-bar")->isVisible());
  // There are two pages here, so it is the classic layout that hides the pill, not the page count.
  EXPECT_FALSE(r.find("page-pill-fade")->isVisible());
  r.screen.resize(600, 700);
  r.settle();
  EXPECT_FALSE(r.screen.bars().top()->isVisible());
  QWidget* bar = r.find("design-bar");
  ASSERT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->geometry(), QRect(0, 0, 600, 117));
  // The pages area starts right under the bar and takes the rest: 700 - 117 = 583.
  EXPECT_EQ(r.screen.pagesArea().geometry(), QRect(0, 117, 600, 583));
  EXPECT_TRUE(r.find("page-pill-fade")->isVisible());
  r.screen.resize(599, 700);
  r.settle();
  EXPECT_TRUE(r.screen.bars().top()->isVisible());
  EXPECT_FALSE(bar->isVisible());
  // With the flag off a wide window keeps the classic bars.
  BarRig classic(1280, 800, {textPage()}, false);
  EXPECT_TRUE(classic.screen.bars().top()->isVisible());
  EXPECT_FALSE(classic.find("design-bar")->isVisible());
}

TEST(DesignBar, BarSizesAndColours) {
  BarRig r(1280, 800);
  QWidget* bar = r.find("design-bar");
  // One grab serves the colour checks of the bar. It is taken before the ink changes, so it shows
  // the bar as first drawn.
  const QImage img = bar->grab().toImage();
  EXPECT_EQ(img.pixelColor(1270, 20).rgb(), QColor::fromRgba(0xFFE6EBF2).rgb());   // tab strip
  EXPECT_EQ(img.pixelColor(1270, 60).rgb(), QColor::fromRgba(0xFFFAFBFC).rgb());   // tool row
  EXPECT_EQ(img.pixelColor(1270, 112).rgb(), QColor::fromRgba(0xFFE3E7EC).rgb());  // the line under it
  // The case: four tools 40 wide from 6 in, 72 high, the tray over their lower 14.
  QWidget* box = r.find("tool-case");
  ASSERT_TRUE(box);
  // Four tools of 40 and 6 at either end make 172.
  EXPECT_EQ(box->size(), QSize(172, 72));
  const int centreX = int(std::round(rowGroups(1280).centreX));
  // The case starts at 40 and is 72 high, so it ends at 112, exactly where the line under the tool
  // row is drawn.
  EXPECT_EQ(box->mapTo(bar, QPoint(0, 0)), QPoint(centreX, 40));
  const char* labels[] = {"Pen", "Text highlighter", "Eraser", "Lasso"};
  for (int i = 0; i < 4; ++i) {
    CaseTool* t = r.screen.designC().caseTool(labels[i]);
    ASSERT_TRUE(t) << labels[i];
    EXPECT_EQ(t->geometry(), QRect(6 + 40 * i, 0, 40, 72)) << labels[i];
    EXPECT_EQ(t->raised(), i == 0) << labels[i];
  }
  // The tray covers 58 to 72 inside the case, so 65 is the middle of it, and x 2 lies left of the
  // first tool.
  EXPECT_EQ(img.pixelColor(centreX + 2, 40 + 65).rgb(), QColor::fromRgba(0xFFE6EBF2).rgb());
  // The raised pen stands 10 down, its band in the ink colour.
  r.state().inkColour = 0xFFDC2626;
  // The colour was written straight to the state, so the tool shows it only after a refresh.
  r.screen.refresh();
  CaseTool* pen = r.screen.designC().caseTool("Pen");
  EXPECT_EQ(pen->lift(), 10);
  // 35.5 * 1.140625 is about 40.49; with the lift of 10 that truncates to y 50, at the middle of
  // the 40 wide tool.
  const QColor band = pixelOf(pen, QPoint(20, int(10 + 35.5 * 1.140625)));
  EXPECT_EQ(band.rgb(), QColor::fromRgba(0xFFDC2626).rgb());
  // Picture and the hand toggle after the case, 40 high.
  CButton* hand = r.screen.designC().button("Hand and mouse draw too");
  EXPECT_EQ(hand->size(), QSize(40, 40));
  // The terms are the case 172, a gap of 8, the picture button 40, a gap of 17 and half the hand
  // button, 257 in all. Its centre is level with the middle of the case, 36 below the case's top.
  EXPECT_EQ(hand->mapTo(bar, QPoint(20, 20)), QPoint(centreX + 172 + 8 + 40 + 17 + 20, 40 + 36));
  // A wide right group shows the words.
  EXPECT_EQ(r.screen.designC().button("Add a page")->width(), 84);
  EXPECT_EQ(r.screen.designC().button("Share")->width(), 100);
  EXPECT_EQ(r.screen.designC().button("More")->width(), 44);
  // Below 240 the right group shows icons only.
  r.screen.resize(700, 800);
  r.settle();
  // Guards the premise: if 700 no longer gave a narrow right group, the widths below would test
  // nothing.
  ASSERT_LT(rowGroups(700).right, 240);
  EXPECT_EQ(r.screen.designC().button("Add a page")->width(), 44);
  EXPECT_EQ(r.screen.designC().button("Share")->width(), 44);
}

TEST(DesignBar, CaseToolActionsAndTheTextBoxTool) {
  BarRig r;
  InkPageState& s = r.state();
  DesignC& d = r.screen.designC();
  // Pressing the current pen opens the pen panel, again closes it.
  ASSERT_TRUE(r.press("Pen"));
  EXPECT_EQ(s.popup, QString("pen"));
  ASSERT_TRUE(r.popup());
  EXPECT_TRUE(BarRig::shownChild<QWidget>(r.popup(), "pen-panel"));
  // The pen is still current while its panel is open, so a second press is what closes it.
  r.press("Pen");
  EXPECT_FALSE(s.popup);
  // Another tool: choosing it again returns to the pen.
  r.press("Eraser");
  EXPECT_EQ(s.tool, Tool::eraser);
  EXPECT_TRUE(d.caseTool("Eraser")->raised());
  EXPECT_FALSE(d.caseTool("Pen")->raised());
  r.press("Eraser");
  EXPECT_EQ(s.tool, Tool::pen);
  r.press("Lasso");
  EXPECT_EQ(s.tool, Tool::lasso);
  r.press("Pen");
  EXPECT_EQ(s.tool, Tool::pen);
  EXPECT_FALSE(s.popup);  // pressing the pen while another tool was current only chooses it
  // With the text-box tool on no tool is raised, and a press only picks the tool.
  s.textMode = true;
  r.screen.refresh();
  for (const char* t : {"Pen", "Text highlighter", "Eraser", "Lasso"}) EXPECT_FALSE(d.caseTool(t)->raised()) << t;
  EXPECT_FALSE(d.shelf()->isVisible());
  // Pen is the stored tool, but the text-box tool hides that, so this press must not count as
  // pressing the current pen and open its panel.
  r.press("Pen");
  EXPECT_FALSE(s.textMode);
  EXPECT_EQ(s.tool, Tool::pen);
  EXPECT_FALSE(s.popup);
  s.textMode = true;
  r.press("Eraser");
  EXPECT_EQ(s.tool, Tool::eraser);
  EXPECT_FALSE(s.textMode);
  // The hand toggle flips and shows its filled icon while on.
  CButton* hand = d.button("Hand and mouse draw too");
  r.press("Hand and mouse draw too");
  EXPECT_TRUE(s.handDraws);
  EXPECT_TRUE(hand->config().selected);
  EXPECT_EQ(hand->config().icon.style, IconStyle::Fill);
  r.press("Hand and mouse draw too");
  EXPECT_FALSE(s.handDraws);
  EXPECT_EQ(hand->config().icon.style, IconStyle::Regular);
  // The More popup toggles and marks its button.
  r.press("More");
  EXPECT_EQ(s.popup, QString("more"));
  EXPECT_TRUE(d.button("More")->config().selected);
  r.press("More");
  EXPECT_FALSE(s.popup);
}

TEST(DesignBar, ShelfShowsTheToolsOptions) {
  BarRig r;
  InkPageState& s = r.state();
  QWidget* shelf = r.find("shelf");
  ASSERT_TRUE(shelf->isVisible());
  // One white card 52 high, centred over the pages area, 10 below its top.
  const QRect area = r.screen.pagesArea().geometry();
  // The shelf widget is 8 larger than the visible card on every side, so the card is found by
  // shrinking its geometry.
  const QRect card = shelf->geometry().adjusted(8, 8, -8, -8);
  EXPECT_EQ(card.height(), 52);
  EXPECT_EQ(card.top(), area.top() + 10);
  // Integer centres can differ by one when the widths are odd and even.
  EXPECT_LE(std::abs(card.center().x() - area.center().x()), 1);
  // 4 inside the card's left edge and halfway down its height of 52.
  EXPECT_EQ(pixelOf(shelf, QPoint(8 + 4, 8 + 26)).rgb(), QColor(Qt::white).rgb());
  // The pen: dots, then Fine, Medium and Thick; the current one in the ink colour.
  for (const char* key : {"ink:ff111111", "pen-size:2.2", "pen-size:3.0", "pen-size:4.5"})
    EXPECT_TRUE(BarRig::shownChild<QWidget>(shelf, key)) << key;
  // Passes when the 1.5 button is absent and also when it exists but is hidden.
  EXPECT_FALSE(BarRig::shownChild<QWidget>(shelf, "pen-size:1.5") &&
               BarRig::shownChild<QWidget>(shelf, "pen-size:1.5")->isVisible());
  auto* medium = BarRig::shownChild<CButton>(shelf, "pen-size:3.0");
  EXPECT_TRUE(medium->config().selected);
  EXPECT_EQ(medium->config().label, "Medium line");
  QMetaObject::invokeMethod(BarRig::shownChild<QWidget>(shelf, "pen-size:4.5"), "activate");
  r.settle();
  EXPECT_EQ(s.pen().size, 4.5);
  // One press must save the pen exactly once.
  ASSERT_EQ(r.stored.pens.size(), 1u);
  EXPECT_EQ(r.stored.pens.back()["size"], 4.5);
  // Looked up afresh, since a change of option can remake the shelf's items.
  EXPECT_TRUE(BarRig::shownChild<CButton>(shelf, "pen-size:4.5")->config().selected);
  // The highlighter: its dots and the two markers; the marker width survives.
  r.press("Text highlighter");
  EXPECT_TRUE(BarRig::shownChild<QWidget>(shelf, "hl:fffeeab7"));
  EXPECT_FALSE(BarRig::shownChild<QWidget>(shelf, "pen-size:3.0") &&
               BarRig::shownChild<QWidget>(shelf, "pen-size:3.0")->isVisible());
  auto* fine = BarRig::shownChild<CButton>(shelf, "marker-size:8.0");
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->config().label, "Extra fine marker");
  EXPECT_TRUE(BarRig::shownChild<CButton>(shelf, "marker-size:16.0")->config().selected);
  QMetaObject::invokeMethod(fine, "activate");
  r.settle();
  EXPECT_EQ(s.pen().marker, 8);
  // Line size and marker width are separate fields of the same pen, so choosing a marker must
  // leave the 4.5 chosen above.
  EXPECT_EQ(s.pen().size, 4.5);
  // The eraser: its two modes; the lasso: nothing, so no shelf.
  r.press("Eraser");
  auto* whole = BarRig::shownChild<DockButton>(shelf, "Erase whole line");
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->on());
  QMetaObject::invokeMethod(BarRig::shownChild<QWidget>(shelf, "Rub out"), "activate");
  r.settle();
  EXPECT_TRUE(s.rubOutMode);
  EXPECT_TRUE(BarRig::shownChild<DockButton>(shelf, "Rub out")->on());
  r.press("Lasso");
  EXPECT_FALSE(shelf->isVisible());
}

TEST(DesignBar, LassoSelectionShowsOnlyItsDelete) {
  PgRef page = textPage();
  Stroke line(0xFF111111);
  line.points = {QPointF(100, 100), QPointF(130, 120), QPointF(160, 140)};
  line.widths = {2, 2, 2};
  // The history is replaced before the rig is built, so the editor opens with the stroke already
  // on the page.
  page->history = {std::make_shared<const Doc>(page->doc()->withStrokes({line}))};
  BarRig r(1280, 800, {page});
  InkPageState& s = r.state();
  r.press("Lasso");
  // Selects through the lasso tool directly instead of drawing a loop. The point is the middle one
  // of the stroke, so the tap lands on ink.
  s.lassoTool->lassoSelect(lassoTapPick(page, {130, 120}, 1, s.boxLook()));
  ASSERT_TRUE(s.lassoTool->selection());
  // The selection was made without a press on the bar, so the shelf must be refreshed to show it.
  r.screen.refresh();
  r.settle();
  QWidget* shelf = r.find("shelf");
  ASSERT_TRUE(shelf->isVisible());
  EXPECT_TRUE(BarRig::shownChild<DockButton>(shelf, "Delete selection"));
  EXPECT_FALSE(BarRig::shownChild<QWidget>(shelf, "colour-dots") &&
               BarRig::shownChild<QWidget>(shelf, "colour-dots")->isVisible());
}

TEST(DesignBar, PagePillCountsMainPagesAndFades) {
  BarRig one(1280, 800, {textPage()});
  EXPECT_FALSE(one.find("page-pill-fade")->isVisible());
  BarRig r(1280, 800, {textPage(), textPage(), textPage()});
  auto* fade = r.screen.designC().pill();
  ASSERT_TRUE(fade->isVisible());
  QWidget* pill = r.find("page-pill");
  EXPECT_EQ(pill->accessibleName(), "1 of 3");
  EXPECT_EQ(pill->height(), 38);
  const QRect area = r.screen.pagesArea().geometry();
  EXPECT_EQ(fade->geometry().left(), area.left() + 16);
  // bottom() is the last row inside a rectangle; both sides count that way, so the difference is a
  // true 16.
  EXPECT_EQ(fade->geometry().bottom(), area.bottom() - 16);
  // Never above the count, even when the shown page runs past it.
  r.state().shownPage.set(7);
  r.settle();
  EXPECT_EQ(pill->accessibleName(), "3 of 3");
  // It fades 1.5 s after the last change of the view, and comes back with the next.
  r.rig.clock.advance(1600000);
  fade->expire();
  EXPECT_FALSE(fade->childVisible());
  // The pill must show again as soon as the view changes, without settling first.
  r.state().viewTick.bump();
  EXPECT_TRUE(fade->childVisible());
  // Pressing it opens the pages panel's state, as the classic Pages button does.
  const bool was = r.state().pagesOpen;
  QTest::mouseClick(pill, Qt::LeftButton);
  r.settle();
  EXPECT_NE(r.state().pagesOpen, was);
}

TEST(DesignBar, TabStripShowsTheTabsAroundThisNote) {
  // Declared before the rigs because the tab callbacks hold references to them.
  int closedB = 0, openedA = 0;
  InkPage page;
  page.path = QString("B");
  page.tabList = [&] {
    return std::vector<OpenTab>{{"A", "Algebra", 0xFF38C793, [&] { ++openedA; }, {}},
                                {"B", "Biology", 0xFF4F7CF7, {}, [&] { ++closedB; }}};
  };
  BarRig r(1280, 800, {textPage()}, true, page);
  QWidget* strip = r.find("tab-strip");
  ASSERT_TRUE(strip);
  QWidget* logo = strip->findChild<QWidget*>("Logo");
  QWidget* a = strip->findChild<QWidget*>("tab:A");
  QWidget* current = strip->findChild<QWidget*>("current-tab");
  ASSERT_TRUE(logo && a && current);
  EXPECT_EQ(logo->accessibleName(), "Plumwick, My notes");
  // right() is the last column inside, so 1 more is the logo's real edge and the further 2 is the
  // gap.
  EXPECT_EQ(a->geometry().left(), logo->geometry().right() + 1 + 2);
  EXPECT_EQ(current->geometry().left(), a->geometry().right() + 1);
  EXPECT_LE(current->width(), 260);
  EXPECT_EQ(current->height(), 34);
  // The last row is 39, so the tab meets the tool row that starts at 40; with a height of 34 its
  // top is at 6.
  EXPECT_EQ(current->geometry().bottom(), 39);
  // "Close note" closes this note's tab; the logo goes home.
  QMetaObject::invokeMethod(current->findChild<QWidget*>("Close note"), "activate");
  EXPECT_EQ(closedB, 1);
  // A note in the tab list closes through its own callback, so the editor does not also go home.
  EXPECT_EQ(r.stored.homes, 0);
  QMetaObject::invokeMethod(logo, "activate");
  EXPECT_EQ(r.stored.homes, 1);

  // A note outside the tab list: only the logo and its own tab; closing goes home.
  InkPage alone;
  alone.path = QString("Z");
  alone.tabList = page.tabList;
  BarRig z(1280, 800, {textPage()}, true, alone);
  QWidget* zs = z.find("tab-strip");
  EXPECT_FALSE(zs->findChild<QWidget*>("tab:A"));
  QMetaObject::invokeMethod(zs->findChild<QWidget*>("current-tab")->findChild<QWidget*>("Close note"), "activate");
  EXPECT_EQ(z.stored.homes, 1);
  // Both notes share the list and its counter, so an unchanged 1 shows that closing Z did not
  // close B.
  EXPECT_EQ(closedB, 1);
}

namespace {

// Stands in for the launcher's list of open tabs: it only signals.
class TabsStandIn : public QObject {
  Q_OBJECT
 signals:
  // moc writes the body of this signal, and for a class declared in a .cpp that code comes in
  // through the .moc include at the end.
  void changed();
};

}  // namespace

TEST(DesignBar, TabStripFollowsTheLaunchersList) {
  TabsStandIn list;
  std::vector<OpenTab> tabs{{"B", "Biology", 0xFF4F7CF7, {}, {}}};
  InkPage page;
  page.path = QString("B");
  page.tabs = &list;
  // Returns a copy of the list as it stands at the call, so a tab added later appears only when
  // the strip asks again.
  page.tabList = [&] { return tabs; };
  BarRig r(1280, 800, {textPage()}, true, page);
  QWidget* strip = r.find("tab-strip");
  EXPECT_FALSE(BarRig::shownChild(strip, "tab:C"));
  tabs.push_back({"C", "Chemistry", 0xFFDC2626, {}, {}});
  // The signal carries no data; it only makes the strip ask for the list again.
  emit list.changed();
  r.settle();
  QWidget* c = BarRig::shownChild(strip, "tab:C");
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->isVisible());
  EXPECT_GT(c->geometry().left(), BarRig::shownChild(strip, "current-tab")->geometry().left());
}

TEST(DesignBar, ShelfKeepsItsWidthWhenItsItemsAreRemade) {
  BarRig r;
  QWidget* shelf = r.find("shelf");
  const int before = shelf->width();
  // Ten items of 36 come to 360, and the space around them must add to that.
  EXPECT_GT(before, 7 * 36 + 3 * 36);
  QMetaObject::invokeMethod(BarRig::shownChild(shelf, "ink:fff46ac2"), "activate");
  r.settle();
  EXPECT_EQ(r.state().inkColour, 0xFFF46AC2u);
  EXPECT_EQ(shelf->width(), before);
  // Two picks follow each other with no settling between, so the items change twice before the
  // width is read.
  QMetaObject::invokeMethod(BarRig::shownChild(shelf, "ink:ff111111"), "activate");
  QMetaObject::invokeMethod(BarRig::shownChild(shelf, "ink:ff4f7cf7"), "activate");
  r.settle();
  EXPECT_EQ(shelf->width(), before);
}

TEST(DesignBar, HistoryButtonsFollowTheJournal) {
  BarRig r;
  CButton* undo = r.screen.designC().button("Undo");
  CButton* redo = r.screen.designC().button("Redo");
  EXPECT_FALSE(undo->enabled());
  EXPECT_FALSE(redo->enabled());
  Pg& page = r.state().current();
  Stroke line(0xFF111111);
  line.points = {QPointF(10, 10), QPointF(60, 40)};
  line.widths = {2, 2};
  // Goes through the journal instead of setting the document, so that there is a step for Undo to
  // take back.
  journal::commit(r.state(), std::make_shared<const Doc>(page.doc()->withStrokes({line})));
  r.screen.refresh();
  EXPECT_TRUE(undo->enabled());
  undo->activate();
  r.screen.refresh();
  // The page started without strokes, so undoing the only step leaves it empty and moves that step
  // to Redo.
  EXPECT_TRUE(page.doc()->strokes().isEmpty());
  EXPECT_FALSE(undo->enabled());
  EXPECT_TRUE(redo->enabled());
}

#include "design_bar_test.moc"
