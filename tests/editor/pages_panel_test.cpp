// The pages side panel: its sizes and colours, reordering by dragging a
// tile's handle, deleting with an offer to undo, and the page pictures that
// are asked for around the current page and released on closing.
#include "app/editor/pages_panel.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/design/design_c.h"
#include "app/design/dock_button.h"
#include "app/design/ds.h"
#include "app/design/ds_pressable.h"
#include "app/design/ds_snack.h"
#include "app/editor/design_bar.h"
#include "app/editor/editor_screen.h"
#include "app/editor/page_list.h"
#include "app/editor/pages_area.h"
#include "app/editor/undo_journal.h"
#include "tests/editor/bar_rig_helpers.h"
#include "tests/editor/page_list_helpers.h"

namespace plumwick::test {
namespace {

// A PDF engine whose renders answer with a plain picture, or hang until let go.
class PictureEngine : public RecordingPdf {
 public:
  QList<int> asked;  // page indexes in the order rendered
  bool hold = false;
  std::optional<QPromise<QImage>> pending;
  QFuture<QImage> renderImage(PdfHandle, int index, int width, QRect) override {
    asked << index;
    QImage image(width, width * 842 / 595, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 40, 40));
    if (hold) {
      pending.emplace();
      pending->start();
      return pending->future();
    }
    QPromise<QImage> done;
    done.start();
    done.addResult(image);
    done.finish();
    return done.future();
  }
};

struct PanelRig {
  explicit PanelRig(const QString& letters, PdfProvider* engine = nullptr) : list(letters, engine) {
    window.resize(1280, 800);
    snacks = DsSnackHost::install(&window);
    panel = new PagesPanel(*list, &window);
  }
  void open(int now = 0) {
    list->shownPage.set(now);
    list->pagesOpen = true;
    panel->place(QRect(0, 0, 1280, 800), false);
    QCoreApplication::processEvents();
  }
  void close() {
    list->pagesOpen = false;
    panel->place(QRect(0, 0, 1280, 800), false);
  }
  // Drags tile `from` by its handle until its top sits at `y` in the list.
  void drag(int from, int y) {
    PageTiles* t = panel->tiles();
    const QPoint grab = t->handleRect(from).center();
    QTest::mousePress(t, Qt::LeftButton, {}, grab);
    QMouseEvent move(QEvent::MouseMove, QPointF(grab.x(), y + (grab.y() - t->tileTop(from))), t->mapToGlobal(QPointF()),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(t, &move);
    QTest::mouseRelease(t, Qt::LeftButton, {}, QPoint(grab.x(), y));
  }
  QString snackTitle() const { return snacks->current() ? snacks->current()->body().title : QString(); }
  void pressUndo() {
    ASSERT_TRUE(snacks->current() && snacks->current()->actionButton());
    snacks->current()->actionButton()->activate();
  }

  ListRig list;
  QWidget window;
  DsSnackHost* snacks = nullptr;
  PagesPanel* panel = nullptr;
};

TEST(PagesPanel, TheDesignBarsPagesButtonOpensThePanelBesideThePages) {
  struct Case {
    int width;
    int panel;
    int areaLeft;  // the pages area's left edge while the panel is open
  };
  for (const Case& c : {Case{1280, 280, 280}, Case{500, 280, 0}}) {
    SCOPED_TRACE(c.width);
    BarRig r(c.width, 800, {textPage(), textPage(), textPage()});
    r.screen.show();
    r.settle();
    if (c.width >= 600) {
      // "Pages" leads the left group, before the history.
      CButton* pages = r.screen.designC().button("Pages");
      CButton* undo = r.screen.designC().button("Undo");
      ASSERT_TRUE(pages && undo);
      EXPECT_LT(pages->mapTo(&r.screen, QPoint()).x(), undo->mapTo(&r.screen, QPoint()).x());
      pages->activate();
    } else {
      ASSERT_TRUE(r.press("Pages"));
    }
    r.settle();
    PagesPanel& panel = r.screen.pagesPanel();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.width(), c.panel);
    EXPECT_EQ(r.screen.pagesArea().geometry().left(), c.areaLeft);
    if (c.width >= 600) {
      EXPECT_TRUE(r.screen.designC().button("Pages")->config().selected);
    }
    auto* close = BarRig::shownChild<DockButton>(&panel, "Close pages");
    if (!close)
      for (DockButton* b : panel.findChildren<DockButton*>())
        if (b->label() == "Close pages") close = b;
    ASSERT_TRUE(close);
    close->activate();
    r.settle();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(r.screen.pagesArea().geometry().left(), 0);
  }
}

TEST(PagesPanel, SizesFollowTheWindowAndThePage) {
  struct Width {
    int window;
    bool compact;
    int want;
  };
  for (const Width& c : {Width{1280, false, 280}, Width{600, false, 240}, Width{599, true, 280}, Width{300, true, 255}})
    EXPECT_EQ(PagesPanel::widthFor(c.window, c.compact), c.want) << c.window;
  struct Thumb {
    double height;
    int picture, tile;
  };
  // A4 at full width; a short page keeps the handle's height; a tall page shows its top 1080 units.
  for (const Thumb& c : {Thumb{1018.08, 186, 214}, Thumb{200, 36, 72}, Thumb{3000, 198, 226}}) {
    EXPECT_EQ(PageTiles::thumbHeight(c.height), c.picture) << c.height;
    EXPECT_EQ(PageTiles::tileHeight(c.height), c.tile) << c.height;
  }
}

TEST(PagesPanel, OpenPanelStandsBesideThePagesAndPaintsTheCurrentTile) {
  PanelRig r("ABC");
  r.list.settle();
  const QRect kept = [&] {
    r.list->shownPage.set(1);
    r.list->pagesOpen = true;
    return r.panel->place(QRect(0, 60, 1280, 740), false);
  }();
  EXPECT_EQ(r.panel->geometry(), QRect(0, 60, 280, 740));
  EXPECT_EQ(kept, QRect(280, 60, 1000, 740));
  // In the compact layout the panel lies over the pages.
  EXPECT_EQ(r.panel->place(QRect(0, 60, 500, 740), true), QRect(0, 60, 500, 740));
  r.panel->place(QRect(0, 60, 1280, 740), false);
  r.window.show();
  QCoreApplication::processEvents();

  const QImage shot = r.panel->grab().toImage();
  PageTiles* t = r.panel->tiles();
  const QPoint origin = t->mapTo(r.panel, QPoint());
  const QColor accent = QColor::fromRgba(r.list->accent());
  auto at = [&](QPoint p) { return shot.pixelColor(p + origin); };
  const QRect current = t->frameRect(1);
  // The current tile: a 13 % tint inside, the accent on its edge; the others plain.
  auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1;
  };
  EXPECT_TRUE(near(at(QPoint(current.left() + 12, current.bottom() - 6)), Ds::tint(accent, 0.13)));
  EXPECT_TRUE(near(at(QPoint(current.center().x(), current.top() + 1)), accent));
  const QRect other = t->frameRect(0);
  EXPECT_EQ(at(QPoint(other.left() + 12, other.bottom() - 6)), QColor(Qt::white));
  // A text page's picture is white, 132 wide, next to the 28-wide handle.
  const QRect thumb = t->thumbRect(1);
  EXPECT_EQ(thumb.width(), 132);
  EXPECT_EQ(thumb.left() - current.left(), 8 + 28);
  EXPECT_EQ(at(QPoint(thumb.center().x(), thumb.bottom() - 4)), QColor(Qt::white));
  // The column's thin line on its right edge.
  EXPECT_NE(shot.pixelColor(r.panel->width() - 1, r.panel->height() / 2), QColor(Qt::white));
  EXPECT_EQ(r.panel->findChild<QWidget*>("page-list"), t);
}

TEST(PagesPanel, EachTileIsAButtonToAssistiveToolsAndInTheElementReport) {
  PanelRig r("ABCDEFGH");
  r.list.settle();
  r.list.rig->show(r.list->pages);
  r.open();
  r.window.show();
  QCoreApplication::processEvents();
  PageTiles* t = r.panel->tiles();
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(t);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->childCount(), 8);
  const QStringList report = t->elementLines();
  for (int i = 0; i < 3; ++i) {
    const QString n = QString::number(i + 1);
    SCOPED_TRACE(n.toStdString());
    QAccessibleInterface* tile = list->child(i);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->role(), QAccessible::Button);
    EXPECT_EQ(tile->text(QAccessible::Name), "Go to page " + n);
    EXPECT_TRUE(tile->actionInterface() &&
                tile->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QStringList inside;
    for (int k = 0; k < tile->childCount(); ++k) inside << tile->child(k)->text(QAccessible::Name);
    EXPECT_TRUE(inside.contains("Move page " + n)) << inside.join(", ").toStdString();
    EXPECT_TRUE(inside.contains("Page " + n + " menu")) << inside.join(", ").toStdString();
    // The keyed parts lie over what the list paints, and the report says where.
    const struct {
      QString key;
      QRect painted;
      QString label;
    } parts[] = {{"page:" + n, t->frameRect(i), "\tGo to page " + n},
                 {"move-page:" + n, t->handleRect(i), "\tMove page " + n},
                 {"thumb:" + n, t->thumbRect(i), ""},
                 {"page-menu:" + n, t->menuRect(i), "\tPage " + n + " menu"}};
    for (const auto& part : parts) {
      auto* w = t->findChild<QWidget*>(part.key);
      ASSERT_TRUE(w) << part.key.toStdString();
      EXPECT_EQ(QRect(w->mapTo(t, QPoint()), w->size()), part.painted) << part.key.toStdString();
      const QPoint at = t->mapToGlobal(part.painted.topLeft());
      const QString line = QString("element: %1\t%2 %3 %4 %5%6")
                               .arg(part.key)
                               .arg(at.x())
                               .arg(at.y())
                               .arg(part.painted.width())
                               .arg(part.painted.height())
                               .arg(part.label);
      EXPECT_TRUE(report.contains(line)) << line.toStdString();
    }
  }
  // The press action glides to the page, as a press on the tile does.
  list->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  r.list.rig->clock.advanceFrames(240);
  EXPECT_NEAR(r.list->offset.y(), r.list->viewTop() - r.list->pages[2]->top * r.list->scale, 0.5);

  // The parts follow the pages: a deleted page takes its parts along, and
  // without the design-C layout no tile has a menu.
  r.list.list().pageChosen(r.list.page('C'), "delete");
  r.list.settle();
  EXPECT_EQ(list->childCount(), 7);
  EXPECT_FALSE(t->findChild<QWidget*>("page:8"));
  r.list.rig->flags.set("designC", false);
  r.list.settle();
  EXPECT_FALSE(t->findChild<QWidget*>("page-menu:1")->isVisible());
  EXPECT_FALSE(t->elementLines().join('\n').contains("page-menu:"));
}

TEST(PagesPanel, DraggingAHandleMovesThePageOnePlaceAtATime) {
  struct Case {
    const char* name;
    int from;
    int to;  // final index
    QString after;
  };
  const Case cases[] = {
      {"page 2 to the fifth place", 1, 4, "ACDEBF"},
      {"page 3 to the top", 2, 0, "CABDEF"},
      {"last page one up", 5, 4, "ABCDFE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelRig r("ABCDEF");
    r.list.settle();
    r.open();
    PageTiles* t = r.panel->tiles();
    const int steps = r.list->journal.size();
    const int writes = r.list.manifestWrites();
    // Drop the tile so that its top lands on the target tile's top.
    const int y = c.to > c.from ? t->tileTop(c.to) + 4 : t->tileTop(c.to) - 4;
    r.drag(c.from, y);
    r.list.settle();
    EXPECT_EQ(r.list.labels(), c.after);
    EXPECT_EQ(r.list.onDisk(), c.after);
    const int moves = std::abs(c.to - c.from);
    EXPECT_EQ(r.list->journal.size(), steps + moves);
    EXPECT_EQ(r.list.manifestWrites(), writes + moves);
    for (int k = 0; k < moves; ++k) journal::undoAny(*r.list);
    r.list.settle();
    EXPECT_EQ(r.list.labels(), "ABCDEF");
  }
}

TEST(PagesPanel, APressOffTheHandleGlidesAndDoesNotReorder) {
  PanelRig r("ABCDEFGH");
  r.list.settle();
  r.list.rig->show(r.list->pages);
  r.open();
  PageTiles* t = r.panel->tiles();
  const int steps = r.list->journal.size();
  const QPoint onThumb = t->thumbRect(2).center();
  QTest::mouseClick(t, Qt::LeftButton, {}, onThumb);
  EXPECT_EQ(r.list.labels(), "ABCDEFGH");
  EXPECT_EQ(r.list->journal.size(), steps);
  // The glide ends with the page's top at the view's top margin.
  r.list.rig->clock.advanceFrames(240);
  const double want = r.list->viewTop() - r.list->pages[2]->top * r.list->scale;
  EXPECT_NEAR(r.list->offset.y(), want, 0.5);
  EXPECT_EQ(r.list->viewTop(), 16);
}

TEST(PagesPanel, TheListFollowsTheCurrentPage) {
  Ds::setReducedMotionForTest(true);
  PanelRig r(QString(30, 'A'));
  r.list.settle();
  r.window.show();
  r.open();
  QCoreApplication::processEvents();
  QScrollBar* bar = r.panel->scroller()->verticalScrollBar();
  const int view = r.panel->scroller()->viewport()->height();
  ASSERT_GT(bar->maximum(), 0);
  struct Case {
    int page;
    std::function<int(PageTiles&)> want;
  };
  const Case cases[] = {
      // Out of sight below: a third of the way down the list.
      {20, [&](PageTiles& t) { return std::clamp(t.tileTop(20) - view / 3, 0, bar->maximum()); }},
      // Already in sight: the list stays.
      {21, [&](PageTiles&) { return bar->value(); }},
      // The last page: as far as the list scrolls.
      {29, [&](PageTiles&) { return bar->maximum(); }},
      {0, [&](PageTiles&) { return 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const int want = c.want(*r.panel->tiles());
    r.list->shownPage.set(c.page);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), want);
  }
  Ds::setReducedMotionForTest(std::nullopt);
}

TEST(PagesPanel, DeleteOffersAnUndoThatTakesBackOnlyThatDelete) {
  struct Case {
    const char* name;
    std::function<void(PanelRig&)> between;
    QString afterUndo;
  };
  const Case cases[] = {
      {"nothing in between", [](PanelRig&) {}, "ABCD"},
      {"another page moved since", [](PanelRig& r) { r.list.list().movePage(r.list.page('A'), 1); }, "BAD"},
      {"a box open", [](PanelRig& r) { r.list->editing = TextBox(QPointF(40, 40), "x", 1.4, 17); }, "ABD"},
      {"the delete undone by the keys already",
       [](PanelRig& r) {
         journal::undoAny(*r.list);
         r.list.list().addPage(0);
       },
       "A*BCD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelRig r("ABCD");
    r.list.settle();
    r.open();
    r.list.list().pageChosen(r.list.page('C'), "delete");
    r.list.settle();
    EXPECT_EQ(r.list.labels(), "ABD");
    EXPECT_EQ(r.snackTitle(), "Deleted page 3");
    EXPECT_EQ(r.snacks->current()->durationMs(), DsSnack::undoMs);
    c.between(r);
    r.pressUndo();
    r.list.settle();
    EXPECT_EQ(r.list.labels(), c.afterUndo);
  }
}

TEST(PagesPanel, NoSnackWhenNothingWasDeleted) {
  PanelRig r("A");
  r.list.settle();
  r.open();
  const int steps = r.list->journal.size();
  r.panel->deleteWithUndo(r.list.page('A'), 0);
  EXPECT_EQ(r.list.labels(), "A");
  EXPECT_EQ(r.list->journal.size(), steps);
  EXPECT_EQ(r.snackTitle(), "");
  // The page menu shows "Delete page" but disabled.
  bool found = false;
  for (const DsMenuItem& i : r.list.list().pageMenuItems(0, *r.list.page('A')))
    if (i.label == "Delete page") {
      found = true;
      EXPECT_FALSE(i.enabled);
    }
  EXPECT_TRUE(found);
}

TEST(PagesPanel, OpeningAsksForThePicturesAroundTheCurrentPageNewestFirst) {
  PictureEngine engine;
  engine.hold = true;
  PanelRig r(QString(100, 'P'), &engine);
  for (int i = 0; i < 100; ++i) r.list->pages[i]->pdfPage->index = i;
  r.open(39);
  // Page 40 current: pages 25 to 55 are asked for; the first starts the loop at once.
  ASSERT_EQ(engine.asked, QList<int>{24});
  const QList<PgRef> waiting = r.panel->queuedPages();
  ASSERT_EQ(waiting.size(), 30);
  EXPECT_EQ(waiting.front(), r.list->pages[25]);
  EXPECT_EQ(waiting.back(), r.list->pages[54]);
  EXPECT_TRUE(r.panel->thumbsRunning());
  // The first render lands; after the frame the newest request comes next.
  QImage image(280, 396, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::red);
  engine.pending->addResult(image);
  engine.pending->finish();
  QCoreApplication::processEvents();
  EXPECT_EQ(r.panel->thumbVersion(*r.list->pages[24]), 1);
  ASSERT_NE(r.panel->thumb(*r.list->pages[24]), nullptr);
  // The tile shows the stored picture over the whole page; a page still waiting stays white.
  PageTiles* t = r.panel->tiles();
  const QImage shown = t->grab(t->thumbRect(24)).toImage();
  EXPECT_EQ(shown.pixelColor(shown.rect().center()), QColor(Qt::red));
  const QImage blank = t->grab(t->thumbRect(30)).toImage();
  EXPECT_EQ(blank.pixelColor(blank.rect().center()), QColor(Qt::white));
  r.list.rig->clock.drawFrame();
  QCoreApplication::processEvents();
  ASSERT_EQ(engine.asked.size(), 2);
  EXPECT_EQ(engine.asked[1], 54);

  // Closing while that render is under way releases what arrives and every stored picture.
  r.close();
  EXPECT_EQ(r.panel->queued(), 0);
  engine.pending->addResult(image);
  engine.pending->finish();
  QCoreApplication::processEvents();
  EXPECT_EQ(r.panel->thumb(*r.list->pages[24]), nullptr);
  EXPECT_EQ(r.panel->thumb(*r.list->pages[54]), nullptr);
  // The loop notices the closing after its frame and stops.
  r.list.rig->clock.drawFrame();
  QCoreApplication::processEvents();
  EXPECT_FALSE(r.panel->thumbsRunning());
  EXPECT_EQ(engine.asked.size(), 2);
}

}  // namespace
}  // namespace plumwick::test
