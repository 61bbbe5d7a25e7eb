/*
 * Tests the whole editor screen as a widget: its bars and desk colours, the back action, popups,
 * wheel and undo keys, and the error view. Each widget test builds a ScreenRig, sets the state or
 * sends an event, lets posted events run, and then reads widgets, pixels or the shared page state.
 * Movement runs on the rig's manual clock, so a test that waits for a scroll or zoom has to
 * advance it. Sizes and colours are checked as exact numbers, so a change of layout shows up here.
 */
#include "app/editor/editor_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>

#include "app/design/dock_button.h"
#include "app/design/error_screen.h"
#include "app/editor/editor_bars.h"
#include "app/editor/editor_popups.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_pictures.h"
#include "app/editor/pages_area.h"
#include "app/editor/undo_journal.h"
#include "tests/editor/editor_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

// A screen over its own editor state, with a count of how often the editor asked to be closed. The
// order of the members matters: closes must exist before the page's callback refers to it, and rig
// before the screen. The callback keeps that reference, so the rig must not be copied or moved.
struct ScreenRig {
  int closes = 0;
  EditorRig rig;
  EditorScreen screen;
  // The classic bars unless `designC`.
  explicit ScreenRig(int w = 1280, int h = 800, QList<PgRef> pages = {textPage()}, bool designC = false)
      : rig(false, page(closes)), screen((rig.flags.set("designC", designC), *rig)) {
    rig->pages = std::move(pages);
    screen.resize(w, h);
    screen.refresh();
  }
  // Static, since it runs while the rig is still being built; the counter comes in as an argument
  // instead of through this.
  static InkPage page(int& closes) {
    InkPage p;
    p.title = "Fractions";
    p.onClose = [&closes] { ++closes; };
    return p;
  }
  QWidget* find(const QString& name) { return screen.findChild<QWidget*>(name); }
  void settle() { QCoreApplication::processEvents(); }
};

}  // namespace

TEST(EditorScreen, DeskColoursAreExact) {
  const QColor accent = QColor::fromRgba(0xFF4F7CF7);
  EXPECT_EQ(deskFor(accent).rgba(), 0xFFE9EDF7u);
  EXPECT_EQ(deskC(accent).rgba(), 0xFFEDF0FAu);
  // This accent comes back from deskFor unchanged, unlike the one above.
  EXPECT_EQ(deskFor(QColor::fromRgba(0xFFF3F5F7)).rgba(), 0xFFF3F5F7u);
}

TEST(EditorScreen, BarRowsFollowTheLayout) {
  struct Case {
    bool designC, keyboard, compact, filing;
    // The heights grow in steps of 51: 50, 101, 152. Among the classic rows, filing adds a step
    // only together with compact: alone it stays at 101, while compact with filing gives 152, or
    // 101 with the keyboard.
    double rows;
  } cases[] = {
      {true, false, false, false, 113}, {false, false, false, false, 101}, {false, true, false, false, 50},
      {false, false, true, true, 152},  {false, false, false, true, 101},  {false, true, true, true, 101},
  };
  for (const Case& c : cases)
    EXPECT_EQ(barRowsFor(c.designC, c.keyboard, c.compact, c.filing), c.rows)
        << c.designC << c.keyboard << c.compact << c.filing;
}

TEST(EditorScreen, CompactRuleAtSixHundred) {
  // The widths on both sides of the limit: 599 is compact and 600 is not.
  for (int w : {599, 600}) {
    ScreenRig r(w, 700, {textPage(), textPage()});
    r.screen.show();
    r.settle();
    EXPECT_EQ(r.rig->compact, w < 600) << w;
    // The page counter shows only on a wide window.
    auto* count = qobject_cast<QLabel*>(r.find("page-count"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->isVisible(), w >= 600) << w;
    // The text is kept up to date even while the label is hidden.
    EXPECT_EQ(count->text(), "1 / 2");
    // The top bar reserves the rows plus four; the pages area fills the rest.
    EXPECT_EQ(r.find("top-bar")->height(), 105);
    EXPECT_EQ(r.screen.pagesArea().geometry().top(), 105);
  }
}

TEST(EditorScreen, NoPageCounterForOnePage) {
  // The window is wide, so it is the single page that hides the counter, not the compact rule.
  ScreenRig r(1280, 700);
  r.screen.show();
  r.settle();
  EXPECT_FALSE(r.find("page-count")->isVisible());
  auto* title = r.find("note-title");
  ASSERT_TRUE(title);
  EXPECT_TRUE(title->isVisible());
}

TEST(EditorScreen, BackGuardClosesThePopupFirst) {
  ScreenRig r;
  r.screen.show();
  r.settle();
  DockButton* more = r.screen.bars().button("More");
  ASSERT_TRUE(more);
  r.screen.popups().openPopup("more", more);
  ASSERT_EQ(r.rig->popup, QString("more"));
  EXPECT_TRUE(r.screen.popups().shown());
  // back() answers false when it used the action to close something inside the editor, and true
  // when it went on to close the editor itself. So the first call leaves closes at 0 and the
  // second makes it 1.
  EXPECT_FALSE(r.screen.back());
  EXPECT_FALSE(r.rig->popup);
  EXPECT_EQ(r.closes, 0);
  EXPECT_TRUE(r.screen.back());
  EXPECT_EQ(r.closes, 1);
}

TEST(EditorScreen, BackGuardClosesAPanelOverACompactWindow) {
  // 500 is below the compact limit, and the panel is opened by setting the state directly; the
  // window need not be shown.
  ScreenRig r(500, 700);
  r.rig->pagesOpen = true;
  EXPECT_FALSE(r.screen.back());
  EXPECT_FALSE(r.rig->pagesOpen);
  EXPECT_EQ(r.closes, 0);
}

TEST(EditorScreen, EscapeAndAltLeftAreTheBackAction) {
  ScreenRig r;
  r.screen.show();
  r.screen.activateWindow();
  r.settle();
  r.screen.pagesArea().setFocus();
  r.screen.popups().openPopup("more", r.screen.bars().button("More"));
  // With a popup open, Escape stops at the popup. Alt + Left finds nothing more to close and so
  // leaves the editor.
  QTest::keyClick(&r.screen.pagesArea(), Qt::Key_Escape);
  EXPECT_FALSE(r.rig->popup);
  EXPECT_EQ(r.closes, 0);
  QTest::keyClick(&r.screen.pagesArea(), Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(r.closes, 1);
}

TEST(EditorPopups, PlacementIsClampedInsideTheArea) {
  const QSizeF area(500, 400);
  for (double left : {-50.0, 0.0, 100.0, 192.0, 300.0, 480.0}) {
    for (bool end : {false, true}) {
      const QRectF anchor(left, -40, 44, 44);
      const PopupPlace p = placePopupIn(anchor, area, end, false);
      // Measured from the side the popup hangs from, so one pair of bounds serves both directions.
      // Anchors at -50 and 480 would push it past an edge if it were not clamped.
      const double edge = end ? area.width() - p.rect.right() : p.rect.left();
      EXPECT_GE(edge, 8) << left << end;
      EXPECT_LE(edge, 192) << left << end;
      EXPECT_EQ(p.rect.top(), 8);
      // The area's 400 less a margin of 8 at the top and at the bottom.
      EXPECT_EQ(p.rect.height(), 384);
    }
  }
  // From a button 200 from the right edge, a pen popup hangs from the button's right edge.
  const PopupPlace pen = placePopupIn(QRectF(1000 - 244, -40, 44, 44), QSizeF(1000, 600), true, false);
  // The button runs from 756 to 756 + 44 = 800, and with this much room nothing is clamped.
  EXPECT_EQ(pen.rect.right(), 800);
}

TEST(EditorPopups, OpeningTwiceClosesAndPressOutsideOnlyCloses) {
  ScreenRig r;
  r.screen.show();
  r.settle();
  int pointers = 0;
  // Takes the place of the area's pointer handler and counts only the down phase, so a whole click
  // counts once.
  r.screen.pagesArea().onPointer = [&](const PointerEvent& e) {
    if (e.phase == PointerPhase::down) ++pointers;
  };
  DockButton* pen = r.screen.bars().button("Pen");
  ASSERT_TRUE(pen);
  // The pen is already the chosen tool, so activating its button opens the popup instead of
  // picking the tool.
  r.rig->tool = Tool::pen;
  pen->activate();
  EXPECT_EQ(r.rig->popup, QString("pen"));
  EXPECT_FALSE(r.rig->popupEnd);
  pen->activate();
  EXPECT_FALSE(r.rig->popup);

  r.screen.popups().openPopup("more", r.screen.bars().button("More"));
  EXPECT_TRUE(r.rig->popupEnd);
  const QPoint at = r.screen.pagesArea().mapTo(&r.screen, QPoint(100, 300));
  // QTest sends the click straight to the widget it is given, so the topmost widget at that point
  // has to be looked up. Clicking the pages area itself would go past whatever the open popup lays
  // over it.
  QTest::mouseClick(r.screen.childAt(at), Qt::LeftButton, {}, r.screen.childAt(at)->mapFrom(&r.screen, at));
  EXPECT_FALSE(r.rig->popup);
  EXPECT_EQ(pointers, 0);
  // With the popup gone the same spot reaches the pages, which shows that the earlier count of 0
  // was the popup's doing.
  QTest::mouseClick(&r.screen.pagesArea(), Qt::LeftButton, {}, QPoint(100, 300));
  EXPECT_EQ(pointers, 1);
}

TEST(EditorPopups, KeyboardOpenedPopupTakesFocusAndGivesItBack) {
  ScreenRig r;
  r.screen.show();
  r.screen.activateWindow();
  // Qt gives keyboard focus only within an active window, so the focus checks below depend on this
  // wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&r.screen));
  DockButton* more = r.screen.bars().button("More");
  // The focus reason marks the button as reached by keyboard, the case in which the popup takes
  // the focus over.
  more->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(more->hasFocus());
  r.screen.popups().openPopup("more", more);
  r.settle();
  QWidget* focused = QApplication::focusWidget();
  ASSERT_TRUE(focused);
  EXPECT_TRUE(r.screen.popups().shown()->isAncestorOf(focused));
  r.screen.popups().closePopup();
  EXPECT_TRUE(more->hasFocus());
}

TEST(PagesArea, WheelScrollsAndCtrlWheelZooms) {
  // Two pages with 3000 units of text each leave plenty of room to scroll below an 800-high
  // window.
  ScreenRig r(1000, 800, {textPage(3000), textPage(3000)});
  r.screen.show();
  r.settle();
  PagesArea& area = r.screen.pagesArea();
  EXPECT_EQ(r.rig->viewport, QSizeF(area.size()));
  const QPointF before = r.rig->offset;
  QWheelEvent down(QPointF(300, 300), area.mapToGlobal(QPointF(300, 300)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&area, &down);
  // The wheel starts a movement on the manual clock; the offset is read once 60 frames have
  // passed. Scrolling down makes the offset smaller.
  r.rig.clock.advanceFrames(60);
  EXPECT_LT(r.rig->offset.y(), before.y());
  const double scale = r.rig->scale;
  QWheelEvent zoom(QPointF(300, 300), area.mapToGlobal(QPointF(300, 300)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&area, &zoom);
  r.rig.clock.advanceFrames(60);
  EXPECT_GT(r.rig->scale, scale);
}

TEST(PagesArea, RepaintsOnViewChangesAndPaintsPages) {
  ScreenRig r(800, 600, {textPage()});
  r.screen.show();
  r.rig->reveal();  // the pages lie under a cover until then
  r.settle();
  PagesArea& area = r.screen.pagesArea();
  const QImage shot = area.grab().toImage();
  // The paper of the page is white in the middle of the area.
  EXPECT_EQ(shot.pixelColor(shot.width() / 2, 120).rgb(), QColor(Qt::white).rgb());
  EXPECT_FALSE(area.items().empty());
  const int paints = area.paints();
  r.rig->viewTick.bump();
  // repaint() paints before it returns, so the count can be read on the next line.
  area.repaint();
  EXPECT_GT(area.paints(), paints);
}

namespace {

// Saves a picture of the widget for looking at by eye, and does nothing unless the environment
// variable names a folder. The folder is made if it is missing.
void shot(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("PLUMWICK_SHOTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  w->grab().save(dir + "/" + name + ".png");
}

}  // namespace

TEST(EditorScreen, ShotsOfATextAndAPdfPage) {
  struct Case {
    const char* name;
    bool pdf;
    int width;
  } cases[] = {{"editor-text-599", false, 599},
               {"editor-text-1280", false, 1280},
               {"editor-pdf-599", true, 599},
               {"editor-pdf-1280", true, 1280}};
  for (const Case& c : cases) {
    ScreenRig r(c.width, 800, {c.pdf ? pdfPage() : textPage()});
    r.screen.show();
    r.settle();
    const QImage img = r.screen.grab().toImage();
    // The accent line runs along the top of the bar; the pages start under the bar.
    EXPECT_EQ(img.pixelColor(c.width / 2, 1).rgb(), QColor::fromRgba(0xFF4F7CF7).rgb()) << c.name;
    EXPECT_EQ(img.pixelColor(c.width / 2, 50).rgb(), QColor(Qt::white).rgb()) << c.name;
    // QRect counts its bottom edge inclusively, so 799 means that the area reaches the end of the
    // 800-high window.
    EXPECT_EQ(r.screen.pagesArea().geometry().bottom(), 799) << c.name;
    shot(&r.screen, c.name);
  }
}

TEST(EditorScreen, UndoAndRedoButtonsFollowTheJournal) {
  ScreenRig r;
  r.screen.show();
  r.settle();
  DockButton* undo = r.screen.bars().button("Undo");
  DockButton* redo = r.screen.bars().button("Redo");
  ASSERT_TRUE(undo && redo);
  EXPECT_FALSE(undo->enabled());
  EXPECT_FALSE(redo->enabled());

  Pg& page = r.rig->current();
  Stroke line(0xFF111111);
  line.points = {QPointF(10, 10), QPointF(60, 40)};
  line.widths = {2, 2};
  // Strokes are added by making a new document from the old one and committing it; the commit is
  // what gives the journal a step to undo.
  journal::commit(*r.rig, std::make_shared<const Doc>(page.doc()->withStrokes({line})));
  // The test refreshes the screen after each change, before it reads the buttons.
  r.screen.refresh();
  EXPECT_TRUE(undo->enabled());
  EXPECT_FALSE(redo->enabled());

  undo->activate();
  r.screen.refresh();
  EXPECT_TRUE(page.doc()->strokes().isEmpty());
  EXPECT_FALSE(undo->enabled());
  ASSERT_TRUE(redo->enabled());
  redo->activate();
  r.screen.refresh();
  EXPECT_EQ(page.doc()->strokes().size(), 1);
}

TEST(EditorScreen, ASettledViewRebuildsOnlyWhenTheLastPageChangedHeight) {
  ScreenRig r;
  // Settled before the signal is connected, so that work left over from building the screen is not
  // counted.
  r.settle();
  int rebuilds = 0;
  QObject::connect(r.rig.state.get(), &InkPageState::rebuild, [&] { ++rebuilds; });
  PagePictures& pictures = r.screen.findChild<PagesArea*>()->pictures();
  pictures.viewSettled();
  EXPECT_EQ(rebuilds, 0);
  // The change of height alone signals nothing here; it is noticed when the view next settles.
  r.rig->pages.back()->height += 40;
  pictures.viewSettled();
  EXPECT_EQ(rebuilds, 1);
  r.settle();  // the rebuild takes the new height
  pictures.viewSettled();
  EXPECT_EQ(rebuilds, 1);
}

// The undo keys work with the focus anywhere in the editor, not only on the
// pages: after a press on a bar's button the last stroke still goes.
TEST(EditorScreen, UndoKeysHoldWhereverTheFocusIsInTheEditor) {
  ScreenRig r;
  r.screen.show();
  r.screen.activateWindow();
  r.settle();
  Pg& page = r.rig->current();
  Stroke line(0xFF111111);
  line.points = {QPointF(10, 10), QPointF(60, 40)};
  line.widths = {2, 2};
  journal::commit(*r.rig, std::make_shared<const Doc>(page.doc()->withStrokes({line})));
  DockButton* more = r.screen.bars().button("More");
  ASSERT_TRUE(more);
  more->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), more);
  // The key goes to the button and not to the pages, so the screen has to catch it on the way.
  // Redo is tried in both its forms, Ctrl + Shift + Z here and Ctrl + Y below.
  QTest::keyClick(more, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(page.doc()->strokes().isEmpty());
  QTest::keyClick(more, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(page.doc()->strokes().size(), 1);
  // Once a key, also where the pages area has the focus.
  r.screen.pagesArea().setFocus();
  QTest::keyClick(&r.screen.pagesArea(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(page.doc()->strokes().isEmpty());
  QTest::keyClick(&r.screen.pagesArea(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(page.doc()->strokes().size(), 1);
}

// The desk takes the design-C colour only where the design bar shows.
TEST(EditorScreen, TheDeskFollowsTheLayout) {
  struct Case {
    int width;
    bool designC, deskC;
  };
  // The middle case is the telling one: the flag is on, but at 599 the window is compact and keeps
  // the classic desk.
  for (const Case c : {Case{1280, true, true}, Case{599, true, false}, Case{1280, false, false}}) {
    ScreenRig r(c.width, 700, {textPage()}, c.designC);
    const QColor accent = QColor::fromRgba(r.rig->accent());
    EXPECT_EQ(r.screen.desk(), c.deskC ? deskC(accent) : deskFor(accent)) << c.width << " " << c.designC;
  }
}

// A refresh that fails puts the error view in the editor's place, and the
// next refresh that works takes it away again.
TEST(EditorScreen, AFailedRefreshShowsTheErrorViewInItsPlace) {
  ScreenRig r;
  r.screen.show();
  r.settle();
  int made = 0, shown = 0;
  bool failing = true;
  // A new signature at every call makes the open popup look changed, so a refresh builds its
  // content again.
  r.screen.popups().signatures["broken"] = [&] { return QString::number(++shown); };
  r.screen.popups().contents["broken"] = [&]() -> QWidget* {
    // The first build, when the popup opens, succeeds; later ones throw for as long as failing is
    // set, which places the failure inside refresh().
    if (made++ > 0 && failing) throw std::runtime_error("the page file is damaged");
    return new QWidget;
  };
  r.screen.popups().openPopup("broken", r.screen.bars().button("More"));
  ASSERT_FALSE(r.screen.failed());
  r.screen.refresh();
  ErrorView* view = r.screen.failed();
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->text().startsWith("Something went wrong on this screen.\n\n"));
  EXPECT_TRUE(view->text().contains("the page file is damaged"));
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->geometry(), r.screen.rect());
  failing = false;
  r.screen.refresh();
  r.settle();
  // processEvents() leaves deferred deletions waiting here, so they are sent by hand before the
  // error view is checked to be gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(r.screen.failed());
  EXPECT_EQ(r.closes, 0) << "the editor stays open";
}
