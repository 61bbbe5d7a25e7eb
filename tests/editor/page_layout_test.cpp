/*
 * Checks how the editor sizes and places pages, limits zoom and scroll, and eases towards new
 * positions. The paged view (`EditorRig rig(false)`) has gaps between pages, while the sheet
 * (`true`) stacks them without gaps in whole lines of 26.35. Tests usually call `show`, change
 * fields of the page state by hand, and then call `layoutPages`, `followSizes`, `viewChanged` or
 * `settle` to apply them. Animation runs on the rig's own clock, so it moves only when a test
 * advances it, and `still` stands for reduced motion.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/base/trace.h"
#include "tests/editor/editor_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

QList<PgRef> textPages(int n) {
  QList<PgRef> list;
  for (int i = 0; i < n; ++i) list << textPage();
  return list;
}

// Dividing by the pitch leaves a rounding error, hence the tolerance around the whole number.
bool onLinePitch(double h) {
  const double lines = h / 26.35;
  return std::abs(lines - std::round(lines)) < 1e-9;
}

}  // namespace

TEST(PageLayout, FitAndZoomLimits) {
  struct Case {
    bool sheet;
    double width;
    bool sides;
    double fit, minZoom, maxZoom;
  };
  // The limits apply to the scale, and the zoom limits are those divided by the fit. Paged at 500
  // wide, the fit is 500 / 720 and the smallest scale 500 / 1200, which gives a least zoom of 720
  // / 1200 = 0.6; the largest scale is 4. A side page widens the column to 720 + 36 + 720 = 1476
  // and the width to zoom out to from 1200 to 1956. The sheet's scale runs from 0.1 to 5. With no
  // width, the fit is 1.
  const Case cases[] = {
      {false, 1000, false, 1, 1000.0 / 1200, 4},
      {false, 500, false, 500.0 / 720, 0.6, 4 / (500.0 / 720)},
      {false, 2000, false, 1, 1, 4},  // the column and its margin fit: no zooming out
      {false, 1000, true, 1000.0 / 1476, 1000.0 / 1956 / (1000.0 / 1476), 4 / (1000.0 / 1476)},
      {false, 0, false, 1, 1, 4},
      {true, 1000, false, 1, 0.1, 5},
      {true, 400, false, 400 / 825.4, 0.1 / (400 / 825.4), 5 / (400 / 825.4)},
      {true, 0, false, 1, 0.1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sheet " << c.sheet << " width " << c.width << " sides " << c.sides);
    EditorRig rig(c.sheet);
    QList<PgRef> pages{pdfPage(), textPage()};
    if (c.sides) addSide(*pages[0]);
    // Set without `show`: the three functions work from the pages and the viewport alone.
    rig->pages = pages;
    rig->viewport = QSizeF(c.width, c.width > 0 ? 800 : 0);
    EXPECT_NEAR(rig->fit(), c.fit, 1e-12);
    EXPECT_NEAR(rig->minZoom(), c.minZoom, 1e-12);
    EXPECT_NEAR(rig->maxZoom(), c.maxZoom, 1e-12);
    EXPECT_LE(rig->fit(), 1);
    if (!c.sheet) {
      EXPECT_LE(rig->minZoom(), 1);
    }
  }
}

TEST(PageLayout, ScaleIsFitTimesZoomWithinTheLimits) {
  struct Case {
    bool sheet;
    double zoom, scale;
  };
  // The fit is 1 in both modes here, so the scale is the zoom held to its limits: paged 0.2
  // becomes 1000 / 1200 and 9 becomes 4.
  for (const Case& c : {Case{false, 1, 1}, Case{false, 0.2, 1000.0 / 1200}, Case{false, 3, 3}, Case{false, 9, 4},
                        Case{true, 0.01, 0.1}, Case{true, 0.5, 0.5}, Case{true, 7, 5}}) {
    EditorRig rig(c.sheet);
    rig->zoom = c.zoom;
    rig.show({textPage()});
    EXPECT_NEAR(rig->scale, c.scale, 1e-12) << c.sheet << " " << c.zoom;
  }
}

TEST(PageLayout, PagedHeightsAndGaps) {
  struct Case {
    const char* name;
    double textH, tailBlank, inkBottom, liveBottom;
    bool worked, last;
    double height;
  };
  // Text counts with 80 added, and 320 is the least height. An ordinary page takes off its blank
  // tail and adds 44: 300 + 80 - 100 + 44 = 324. A worked or last page adds 200 instead, and a
  // worked one keeps the blank tail: 400 + 80 + 200 = 680. Live ink counts only while the page is
  // worked on. An empty last page would need 0 + 80 + 200 = 280, so it stays at 320.
  const Case cases[] = {
      {"empty text page", 0, 0, 0, 0, false, false, 320},
      {"text", 300, 0, 0, 0, false, false, 300 + 80 + 44},
      {"text with blank tail", 300, 100, 0, 0, false, false, 300 + 80 - 100 + 44},
      {"ink", 0, 0, 500, 0, false, false, 500 + 44},
      {"live ink of a page not worked on", 0, 0, 0, 900, false, false, 320},
      {"worked, live ink", 0, 0, 0, 700, true, false, 700 + 200},
      {"worked, text", 400, 50, 0, 0, true, false, 400 + 80 + 200},
      {"last, empty", 0, 0, 0, 0, false, true, 320},
      {"last, text", 400, 0, 0, 0, false, true, 400 + 80 + 200},
      {"last, ink", 0, 0, 600, 0, false, true, 600 + 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRig rig(false);
    // Without this, a visible worked page would keep its old height until the ticker ran.
    rig.still = true;
    PgRef p = textPage(c.textH);
    p->tailBlank = c.tailBlank;
    if (c.inkBottom > 0) p->history = {inkTo(100, c.inkBottom)};
    p->liveBottom = c.liveBottom;
    p->worked = c.worked;
    // Makes `p` the current page, since a pointer that is down keeps only the current page worked
    // on.
    rig->index = 1;
    rig->pointers.insert(1);  // keeps the current page worked on before its first layout
    QList<PgRef> pages{textPage(), p};
    if (!c.last) pages << textPage();
    rig.show(pages);
    EXPECT_DOUBLE_EQ(p->height, c.height);
    EXPECT_DOUBLE_EQ(p->fitH, c.height);
    EXPECT_DOUBLE_EQ(p->top, 320 + 44);
    if (!c.last) {
      EXPECT_DOUBLE_EQ(pages[2]->top, 320 + 44 + c.height + 44);
    }
  }
}

TEST(PageLayout, FixedHeightsOfPdfAndCanvasPages) {
  struct Case {
    bool sheet;
    PgRef page;
    double top, height;
  };
  // 1018.08 / 26.35 is about 38.6, so the sheet gives that PDF page 39 lines. A height of exactly
  // 30 lines must stay 30, despite rounding errors.
  const Case cases[] = {
      {false, pdfPage(1018.08), 0, 1018.08},
      {false, canvasPage(), 0, 520},
      {true, pdfPage(1018.08), 52.7, 39 * 26.35},  // taken up to the next line
      {true, pdfPage(26.35 * 30), 52.7, 26.35 * 30},
      {true, canvasPage(), 0, 520},  // canvases keep their own height on the sheet
  };
  for (const Case& c : cases) {
    EditorRig rig(c.sheet);
    rig.show({c.page, textPage()});
    EXPECT_NEAR(c.page->top, c.top, 1e-9) << c.sheet;
    EXPECT_NEAR(c.page->height, c.height, 1e-9) << c.sheet;
  }
}

TEST(PageLayout, SheetHeightsAreWholeLines) {
  EditorRig rig(true);
  rig.still = true;
  PgRef ink = textPage();
  ink->history = {inkTo(300, 333)};
  PgRef room = textPage();
  room->room = 400;
  PgRef worked = textPage(100);
  worked->worked = true;
  rig->pointers.insert(1);  // keeps the current page worked on before its first layout
  QList<PgRef> pages{worked, textPage(), textPage(100), ink, room, pdfPage(), textPage(10)};
  rig.show(pages);
  // The first and third pages hold the same text, but being worked on gives the first 8 lines
  // instead of 7. Ink down to 333 is 12.6 lines, taken up to 13, and a room of 400 is 15.2, taken
  // up to 16. The seventh page is left out because, as the last one, its height depends on the
  // window.
  const double expected[] = {8 * 26.35, 52.7, 7 * 26.35, 13 * 26.35, 16 * 26.35, 39 * 26.35};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(pages[i]->height, expected[i], 1e-9) << i;
  double y = 0;
  for (const PgRef& p : pages) {
    EXPECT_TRUE(onLinePitch(p->height)) << p->height;
    EXPECT_NEAR(p->top, y, 1e-9) << "no gaps on the sheet";
    y += p->height;
  }
  // The last page reaches at least to the bottom of the window.
  const Pg& last = *pages.back();
  // At scale 1, the bottom of the 800 pixel window lies at document y = 800 - offset.y.
  EXPECT_GE(last.top + last.height, 800 - rig->offset.y());
  EXPECT_DOUBLE_EQ(last.left, 26350);
  EXPECT_DOUBLE_EQ(last.shownExtra, 26350);
}

TEST(PageLayout, SidePagesMoveTheColumn) {
  EditorRig rig(false);
  PgRef withSide = pdfPage(1000);
  Pg& side = addSide(*withSide);
  side.textH = 2000;
  QList<PgRef> pages{withSide, textPage(), pdfPage(900)};
  rig.show(pages, 2000, 800);
  // The widest row sets the width: 720 + 36 + 720 = 1476. Rows without a side page are centred in
  // it, at (1476 - 720) / 2 = 378.
  EXPECT_DOUBLE_EQ(rig->contentWidth(), 1476);
  EXPECT_DOUBLE_EQ(rig->fit(), 1);
  EXPECT_DOUBLE_EQ(withSide->left, 0);
  EXPECT_DOUBLE_EQ(pages[1]->left, 378);
  EXPECT_DOUBLE_EQ(pages[2]->left, 378);
  EXPECT_DOUBLE_EQ(side.left, 720 + 36);
  EXPECT_DOUBLE_EQ(side.top, withSide->top);
  // The frame takes the height of the main page; the side page's own content may be taller and
  // then scrolls inside it.
  EXPECT_DOUBLE_EQ(side.frameH, 1000);
  EXPECT_DOUBLE_EQ(side.height, 2000 + 80 + 200);
  EXPECT_DOUBLE_EQ(side.visibleH(), 1000);
  // Far past the end, so the next layout must bring it back to content minus frame: 2280 - 1000 =
  // 1280. The extra room of the main page pushes the side page right by the same 240.
  side.sideY = 5000;
  withSide->shownExtra = 240;
  EXPECT_TRUE(rig->layoutPages());
  EXPECT_DOUBLE_EQ(side.left, 240 + 720 + 36);
  EXPECT_DOUBLE_EQ(side.sideY, 2280 - 1000);
  // A short side page is as tall as its frame.
  side.textH = 0;
  rig->layoutPages();
  EXPECT_DOUBLE_EQ(side.height, 1000);
  EXPECT_DOUBLE_EQ(side.sideY, 0);
  // A side page comes directly after the main page it belongs to.
  EXPECT_EQ(rig->all(), (std::vector<Pg*>{withSide.get(), &side, pages[1].get(), pages[2].get()}));
}

TEST(PageLayout, TopPageStaysStillWhileAPageAboveGrows) {
  for (bool sheet : {false, true}) {
    EditorRig rig(sheet);
    QList<PgRef> pages = textPages(10);
    rig.show(pages);
    const double s = rig->scale;
    // Puts the view's top 10 units inside the fourth page. When a page above it grows, `offset`
    // must move by the same amount times the scale, or the text being read would jump.
    rig->offset.setY(-(pages[3]->top + 10) * s);
    rig->layoutPages();
    const double before = rig->offset.y() + pages[3]->top * s;
    const double top = pages[3]->top;
    pages[1]->textH = 600;
    EXPECT_TRUE(rig->layoutPages());
    EXPECT_GT(pages[3]->top, top + 300);
    EXPECT_NEAR(rig->offset.y() + pages[3]->top * s, before, 1e-9) << sheet;
  }
}

TEST(PageLayout, VerticalClamp) {
  EditorRig rig(false);
  QList<PgRef> pages = textPages(10);
  rig.show(pages);
  rig->offset.setY(500);
  rig->viewChanged();
  EXPECT_DOUBLE_EQ(rig->offset.y(), 16) << "the first page stays below the top margin";
  rig->offset.setY(-1e6);
  rig->viewChanged();
  const Pg& last = *pages.back();
  // The 56 is room kept below the last page, which counts as part of the content here.
  const double bottom = rig->offset.y() + (last.top + last.height) * rig->scale + 56;
  EXPECT_NEAR(bottom, 800 - 16, 1e-9) << "room below the last page stays above the bottom margin";

  // Content shorter than the window: the top limit wins.
  EditorRig shortNote(false);
  // One empty page is 320 high, so the bottom limit alone would ask for an offset of 784 - 56 -
  // 320 = 408. The top limit of 16 overrides it.
  shortNote.show({textPage()});
  shortNote->offset.setY(-300);
  shortNote->viewChanged();
  EXPECT_DOUBLE_EQ(shortNote->offset.y(), 16);
}

TEST(PageLayout, HorizontalPlaceOfThePagedColumn) {
  struct Case {
    const char* name;
    double width;
    double shownExtra;
    double x;
  };
  // Centred means (1000 - 720) / 2 = 140. With 240 of extra room the right end would reach 140 +
  // 720 + 240 = 1100, so the column moves left by the missing 100 to 40. At 500 the page is scaled
  // to fill the window.
  const Case cases[] = {
      {"centred", 1000, 0, 140},
      {"narrow window", 500, 0, 0},
      {"right room would be cut off", 1000, 240, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRig rig(false);
    PgRef p = pdfPage(900);
    p->shownExtra = c.shownExtra;
    // `marginW` is the room aimed at and `shownExtra` the room shown now. Equal values leave
    // nothing to ease.
    p->marginW = c.shownExtra;
    // The first layout must place the column whatever the offset was before.
    rig->offset.setX(-999);
    rig.show({p}, c.width, 800);
    EXPECT_NEAR(rig->offset.x(), c.x, 1e-9);
  }
}

TEST(PageLayout, ResizedWindowKeepsThePageInViewAndBringsItBack) {
  // Below 825 px (sheet) or 720 px (paged) the scale shrinks with the width.
  const double widths[] = {1280, 840, 820, 800, 599, 1280};
  const double H = 800, y = 4000;
  for (bool sheet : {false, true}) {
    SCOPED_TRACE(sheet ? "sheet" : "paged");
    EditorRig rig(sheet);
    QList<PgRef> pages;
    for (int i = 0; i < 4; ++i) pages << textPage(3000);
    rig.show(pages, widths[0], H);
    // Brings document height 4000 to the view's top.
    rig->offset.setY(rig->viewTop() - y * rig->scale);
    rig->viewChanged();
    const QPointF start = rig->offset;
    for (const double w : widths) {
      SCOPED_TRACE(w);
      rig->settle(QSizeF(w, H));
      rig->viewChanged();
      // Gives any sideways easing time to finish before the edges are measured.
      rig.clock.advanceFrames(30);
      const double left = rig->offset.x() + pages[0]->left * rig->scale;
      EXPECT_GE(left, -0.5) << "the page's left edge is in the view";
      EXPECT_LE(left + Pg::width * rig->scale, w + 0.5) << "and so is its right edge";
      // The scale changes with the width, so the offset must change to keep this place. Paged at
      // 599 the scale is about 0.832, which puts document height 4000 some 3328 pixels below the
      // origin instead of 4000.
      EXPECT_NEAR((rig->viewTop() - rig->offset.y()) / rig->scale, y, 1e-6) << "the same place at the view's top";
    }
    EXPECT_NEAR(rig->offset.x(), start.x(), 1e-6);
    EXPECT_NEAR(rig->offset.y(), start.y(), 1e-6);
  }
}

TEST(PageLayout, ZoomFollowsItsLimitsWhenTheWindowChanges) {
  for (bool sheet : {false, true}) {
    SCOPED_TRACE(sheet ? "sheet" : "paged");
    EditorRig rig(sheet);
    rig.show(textPages(3), 400, 800);
    // Far beyond the limit, so the zoom stops at its maximum. Paged, that is 4 / (400 / 720) =
    // 7.2.
    rig->zoomAt(QPointF(200, 400), 100);
    ASSERT_DOUBLE_EQ(rig->zoom, rig->maxZoom());
    const double maxScale = rig->scale;
    rig->settle(QSizeF(1920, 800));
    // At 1920 the fit is 1 and the paged limit falls to 4. If the zoom stayed at 7.2 and only the
    // scale were held, a step of 0.8 would give 5.76, still above 4, and nothing would seem to
    // happen.
    EXPECT_DOUBLE_EQ(rig->zoom, rig->maxZoom()) << "the zoom itself is taken into the new limits";
    EXPECT_DOUBLE_EQ(rig->scale, maxScale);
    rig->zoomAt(QPointF(960, 400), 0.8);  // Ctrl+minus
    rig->viewChanged();
    EXPECT_NEAR(rig->scale, 0.8 * maxScale, 1e-9) << "the first step out shows";
  }
}

TEST(PageLayout, SheetRefitPutsTheColumnNearTheLeftEdge) {
  EditorRig rig(true);
  rig.show({textPage()});
  // The column starts at 26350 in the document, so this puts its left edge 52.7 pixels into the
  // window.
  EXPECT_NEAR(rig->offset.x(), -26297.3, 1e-9);
  EXPECT_DOUBLE_EQ(rig->offset.y(), 40);
  EXPECT_FALSE(rig->refit);
  // Scrolling far sideways stops where the content leaves the window.
  rig->offset.setX(1e7);
  rig->viewChanged();
  EXPECT_NEAR(rig->offset.x(), 1000 - 26350, 1e-9);
  rig->offset.setX(-1e7);
  rig->viewChanged();
  EXPECT_NEAR(rig->offset.x(), -27070, 1e-9);
  // A flag change asks for the refit again.
  rig.flags.set("designC", false);
  EXPECT_TRUE(rig->refit);
}

TEST(PageLayout, PinchKeepsContentInTheMiddleThirdsThenEasesBack) {
  for (bool still : {false, true}) {
    SCOPED_TRACE(still ? "reduced motion" : "animated");
    EditorRig rig(false);
    rig.still = still;
    rig.show(textPages(3));
    rig->zoom = 2;
    rig->zooming = true;
    rig->offset.setX(5000);
    rig->viewChanged();
    const double e = 720 * 2;
    // During a pinch the usual placing is off. The page, 1440 wide at zoom 2, may move freely as
    // long as its left edge is at most at 666.7 and its right edge at least at 333.3.
    EXPECT_NEAR(rig->offset.x(), 2000.0 / 3, 1e-9) << "left edge within two thirds";
    rig->offset.setX(-5000);
    rig->viewChanged();
    EXPECT_NEAR(rig->offset.x() + e, 1000.0 / 3, 1e-9) << "right edge beyond one third";

    // The zoom ends: the view eases back to its settled place.
    rig->offset.setX(2000.0 / 3);
    rig->zooming = false;
    rig->zoomEnded = true;
    // This call only picks the goal and starts the ticker, even with reduced motion; the offset
    // itself moves on the first tick. The goal is 0 because the page is wider than the window.
    rig->viewChanged();
    EXPECT_TRUE(rig->easeX);
    EXPECT_DOUBLE_EQ(*rig->settleX, 0);
    EXPECT_NEAR(rig->offset.x(), 2000.0 / 3, 1e-9) << "the settle does not jump";
    ASSERT_TRUE(rig->followTicker && rig->followTicker->isActive());
    rig.clock.advance(16000);
    if (still) {
      EXPECT_DOUBLE_EQ(rig->offset.x(), 0);
    } else {
      // One tick of 16 ms leaves exp(-0.32), about 0.726, of the distance: 666.7 becomes 484.1.
      EXPECT_NEAR(rig->offset.x(), 2000.0 / 3 * std::exp(-0.016 / 0.05), 1e-9);
      rig.clock.advanceFrames(40);
      // An exponential approach never quite arrives, so the exact 0 also shows that the last small
      // rest is dropped.
      EXPECT_DOUBLE_EQ(rig->offset.x(), 0);
    }
    EXPECT_FALSE(rig->easeX);
    EXPECT_FALSE(rig->followTicker->isActive()) << "the ticker stops when nothing moves";
  }
}

TEST(PageLayout, PointerDownHoldsTheHorizontalPlace) {
  EditorRig rig(false);
  rig.show(textPages(2));
  // While a pointer is down, a sideways move would shift the page under it. The wish to settle is
  // noted in `easeX`, but frames change nothing until the pointers are gone and the view changes
  // again.
  rig->pointers.insert(1);
  rig->offset.setX(300);
  rig->viewChanged();
  EXPECT_DOUBLE_EQ(rig->offset.x(), 300);
  EXPECT_TRUE(rig->easeX);
  rig.clock.advanceFrames(5);
  EXPECT_DOUBLE_EQ(rig->offset.x(), 300);
  rig->pointers.clear();
  rig->viewChanged();
  rig.clock.advanceFrames(60);
  EXPECT_DOUBLE_EQ(rig->offset.x(), 140);
}

TEST(PageLayout, AWorkedPageGrowsSmoothly) {
  for (bool still : {false, true}) {
    SCOPED_TRACE(still ? "reduced motion" : "animated");
    EditorRig rig(false);
    rig.still = still;
    QList<PgRef> pages = textPages(3);
    rig.show(pages);
    Pg& p = *pages[0];
    rig->work(p);
    p.liveBottom = 1000;
    rig->followSizes();
    // `fitH` is the height aimed at, known at once: live ink to 1000 plus 200. `height` is what is
    // laid out now and catches up with it.
    EXPECT_DOUBLE_EQ(p.fitH, 1200);
    if (still) {
      EXPECT_DOUBLE_EQ(p.height, 1200) << "sizes jump at once";
      // The ticker may not exist yet, so no ticker and a stopped one both pass.
      EXPECT_FALSE(rig->followTicker && rig->followTicker->isActive());
      continue;
    }
    EXPECT_DOUBLE_EQ(p.height, 320) << "a visible worked page keeps its height for the ticker";
    rig.clock.advance(16000);
    // The first tick covers about 27 % of the 880 to grow, which gives a height near 561.
    EXPECT_NEAR(p.height, 320 + 880 * (1 - std::exp(-0.016 / 0.05)), 1e-9);
    EXPECT_NEAR(pages[1]->top, p.height + 44, 1e-9) << "the pages below follow";
    rig.clock.advanceFrames(60);
    EXPECT_DOUBLE_EQ(p.height, 1200);
    EXPECT_FALSE(rig->followTicker->isActive());
  }
}

TEST(PageLayout, PdfRightRoomEasesOpen) {
  EditorRig rig(false);
  PgRef p = pdfPage(900);
  rig.show({p});
  p->marginW = 240;
  rig->followSizes();
  ASSERT_TRUE(rig->followTicker && rig->followTicker->isActive());
  rig.clock.advanceFrames(60);
  EXPECT_DOUBLE_EQ(p->shownExtra, 240);
  EXPECT_DOUBLE_EQ(rig->offset.x(), 40) << "the column moves left to show the room";
}

TEST(PageLayout, WorkEndsWhenThePageLeavesTheView) {
  struct Case {
    const char* name;
    bool current, pointerDown, editing;
    bool stillWorked;
  };
  // Out of view, a page stays worked on only if it is the current one and a pointer is down or a
  // box is being edited. When the work ends, its right room closes too, so `marginW` goes back to
  // 0.
  const Case cases[] = {
      {"other page", false, false, false, false},
      {"other page, pointer down", false, true, false, false},
      {"current page", true, false, false, false},
      {"current page, pointer down", true, true, false, true},
      {"current page, box edited", true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRig rig(false);
    QList<PgRef> pages = textPages(8);
    rig.show(pages);
    Pg& p = *pages[0];
    p.worked = true;
    p.marginW = 240;
    rig->index = c.current ? 0 : 5;
    if (c.pointerDown) rig->pointers.insert(3);
    if (c.editing) rig->editing = TextBox(QPointF(10, 10), "x", 1.55, 17);
    rig->offset.setY(-3000);
    rig->layoutPages();
    EXPECT_EQ(p.worked, c.stillWorked);
    EXPECT_DOUBLE_EQ(p.marginW, c.stillWorked ? 240 : 0);
  }
  // A page whose text has the focus stays worked on.
  InkPageState::Hooks hooks;
  // Focus is enough by itself: the page below is kept although another one is current and no
  // pointer is down.
  hooks.textFocused = [](const Pg&) { return true; };
  EditorRig rig(false, {}, hooks);
  QList<PgRef> pages = textPages(8);
  rig.show(pages);
  pages[0]->worked = true;
  rig->index = 5;
  rig->offset.setY(-3000);
  rig->layoutPages();
  EXPECT_TRUE(pages[0]->worked);
}

TEST(PageLayout, ViewChangeFindsTheCurrentPageAndCounts) {
  EditorRig rig(false);
  int nearPasses = 0;
  rig->hooks.updateNear = [&] { ++nearPasses; };
  QList<PgRef> pages = textPages(10);
  rig.show(pages);
  // The counter is shared by the whole process, so only its growth can be checked.
  const int before = Trace::viewChanges;
  const auto ticks = rig->viewTick.value();
  // 35 % down the 800-pixel view lies at page y = 280 - offset.
  struct Case {
    double offsetY;
    int page;
  };
  // The second page starts at 320 + 44 = 364. An offset of -84 gives y = 364, which is already
  // that page, and -83 gives 363, still the first. The huge scroll is clamped to 784 - 3652 =
  // -2868, so y = 3148 lies in the ninth page, index 8: the last page starts only at 3276.
  for (const Case& c : {Case{16, 0}, Case{-84, 1}, Case{-85, 1}, Case{-83, 0}, Case{-1e9, 8}}) {
    rig->offset.setY(c.offsetY);
    rig->viewChanged();
    EXPECT_EQ(rig->shownPage.value(), c.page) << c.offsetY;
  }
  EXPECT_EQ(Trace::viewChanges - before, 5);
  EXPECT_EQ(rig->viewTick.value() - ticks, 5);
  EXPECT_EQ(nearPasses, 5);
}

TEST(PageLayout, EmptyViewportChangesNothing) {
  EditorRig rig(false);
  // One side of zero is enough to refuse the size, and the stored viewport stays empty.
  EXPECT_FALSE(rig->settle(QSizeF(0, 800)));
  EXPECT_FALSE(rig->settle(QSizeF(800, 0)));
  EXPECT_TRUE(rig->viewport.isEmpty());
  rig->viewChanged();
  EXPECT_EQ(rig->shownPage.value(), 0);
  EXPECT_EQ(rig->offset, QPointF(0, 16));
}

TEST(PageLayout, TextMeasuredAfterTheFrame) {
  InkPageState::Hooks hooks;
  int measured = 0, reveals = 0;
  // The pair holds the text height and its blank tail, which end up in `textH` and `tailBlank`.
  hooks.measureText = [&](Pg&) {
    ++measured;
    return std::optional<std::pair<double, double>>({500.3, 26.35});
  };
  hooks.caretSpan = [&] {
    ++reveals;
    // An empty result means there is no caret to bring into view; only the call is counted.
    return std::optional<std::pair<double, double>>();
  };
  EditorRig rig(false, {}, hooks);
  QList<PgRef> pages = textPages(2);
  int rebuilds = 0;
  QObject::connect(rig.state.get(), &InkPageState::rebuild, [&] { ++rebuilds; });
  const int asked = rig.clock.framesAsked();
  rig.show(pages);  // a new viewport height asks for a measurement
  rig->afterLayout();
  // `show` and `afterLayout` may both ask for a measurement, but they must share one frame.
  EXPECT_EQ(rig.clock.framesAsked() - asked, 1) << "one measurement is scheduled";
  EXPECT_EQ(measured, 0);
  rig.clock.drawFrame();
  EXPECT_EQ(measured, 2);
  EXPECT_EQ(reveals, 1);
  EXPECT_DOUBLE_EQ(pages[0]->textH, 500.3);
  EXPECT_DOUBLE_EQ(pages[0]->tailBlank, 26.35);
  EXPECT_DOUBLE_EQ(pages[0]->height, 500.3 + 80 - 26.35 + 44);
  EXPECT_EQ(rebuilds, 1);
  // Sub-pixel differences do not count as a change.
  rig->hooks.measureText = [&](Pg&) { return std::optional<std::pair<double, double>>({500.6, 26.0}); };
  rig->afterLayout();
  rig.clock.drawFrame();
  // The new values differ by 0.3 and 0.35, so the old ones stay and no rebuild follows. The second
  // caret request below shows that the pass did run.
  EXPECT_DOUBLE_EQ(pages[0]->textH, 500.3);
  EXPECT_EQ(rebuilds, 1);
  EXPECT_EQ(reveals, 2);
}

TEST(PageLayout, ResizedBoxAndSnapshotCursor) {
  int saves = 0;
  InkPageState::Hooks hooks;
  hooks.scheduleSave = [&] { ++saves; };
  EditorRig rig(false, {}, hooks);
  PgRef pdf = pdfPage();
  // Two snapshots, so the cursor `at` may be 0 or 1.
  pdf->history = {std::make_shared<const Doc>(), inkTo(100, 100)};
  rig.show({textPage(), pdf});
  const TextBox box(QPointF(10, 10), "a", 1.8, 22);
  rig->resized(box);
  EXPECT_EQ(rig->editing, box);
  EXPECT_FALSE(rig->lastBoxLook) << "only a box on a PDF page sets the look";
  rig->enter(*pdf);
  EXPECT_EQ(rig->index, 1);
  rig->resized(box);
  ASSERT_TRUE(rig->lastBoxLook);
  EXPECT_DOUBLE_EQ(rig->lastBoxLook->size, 22);
  EXPECT_DOUBLE_EQ(rig->lastBoxLook->lineHeight, 1.8);

  rig->goTo(1);
  EXPECT_EQ(pdf->at, 1);
  EXPECT_EQ(rig->doc(), pdf->history[1]);
  EXPECT_EQ(saves, 1);
  // Both positions lie outside the history and must be ignored, without a save.
  rig->goTo(2);
  rig->goTo(-1);
  EXPECT_EQ(pdf->at, 1) << "the cursor never leaves the history";
  EXPECT_EQ(saves, 1);
}
