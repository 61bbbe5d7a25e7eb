/*
 * Checks a page record by itself, without an editor: its first state, which pages lie in the
 * sheet, the room to its right, and what it gives up on leaving the near band. The tests set
 * fields directly, then read what the record derives from them. A page's content is the snapshot
 * that `at` picks out of `history`, so content is changed by replacing or adding snapshots.
 */
#include "app/editor/page_record.h"

#include <gtest/gtest.h>

#include "tests/editor/editor_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

TEST(PageRecord, StartsWithOneEmptySnapshotAndOneEmptyTextState) {
  Pg p;
  ASSERT_EQ(p.history.size(), 1);
  EXPECT_EQ(p.at, 0);
  EXPECT_TRUE(p.doc()->isEmpty());
  ASSERT_EQ(p.textHistory.size(), 1);
  EXPECT_EQ(p.textHistory[0], TextSnap());
  EXPECT_EQ(p.textAt, 0);
  EXPECT_EQ(p.kind(), PageKind::flow);
  EXPECT_FALSE(p.fixedH);
  EXPECT_TRUE(p.canvasWrite.isFinished());
}

TEST(PageRecord, WhichPagesLieInTheSheet) {
  struct Case {
    const char* name;
    PgRef page;
    bool side;
    bool flag;
    bool inSheet;
    bool marginOpen;
  };
  const Case cases[] = {
      {"text page", textPage(), false, true, true, true},
      {"page without entry", std::make_shared<Pg>(), false, true, true, true},
      {"text page, flag off", textPage(), false, false, false, false},
      {"canvas", canvasPage(), false, true, false, false},
      {"side page", textPage(), true, true, false, false},
      {"pdf page, flag off", pdfPage(), false, false, false, false},
      {"pdf page", pdfPage(), false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pg main;
    // Pointing parent at another page is what makes this case a side page; main stays alive
    // through both checks.
    if (c.side) c.page->parent = &main;
    EXPECT_EQ(c.page->inSheet(c.flag), c.inSheet);
    EXPECT_EQ(c.page->marginOpen(c.flag), c.marginOpen);
  }
}

TEST(PageRecord, PdfMarginOpensWithInkBeyondTheEdgeOrTheTab) {
  struct Case {
    double inkRight;
    double marginW;
    bool open;
  };
  // The page is 720 units wide: ink ending exactly there keeps the margin shut, 720.5 opens it. A
  // marginW of 240 opens it even with ink at 300, inside the page.
  for (const Case& c : {Case{720, 0, false}, Case{720.5, 0, true}, Case{300, 240, true}, Case{300, 0, false}}) {
    PgRef p = pdfPage();
    p->history = {inkTo(c.inkRight, 100)};
    p->marginW = c.marginW;
    EXPECT_EQ(p->marginOpen(false), c.open) << c.inkRight << " " << c.marginW;
  }
}

TEST(PageRecord, RightRoomOfAPage) {
  struct Case {
    const char* name;
    PgRef page;
    double inkRight;  // 0: no ink
    bool worked;
    double marginW;
    double liveRight;
    bool sheet;
    double inkRoom;
    double extra;
  };
  // Room for ink grows in steps: 12 units past the edge still get 40, 13 get 80, and 480 is the
  // cap, so ink at 5000 gets no more than ink at 1180.
  const Case cases[] = {
      {"ink 5 beyond", pdfPage(), 725, false, 0, 0, false, 40, 40},
      {"ink 12 beyond", pdfPage(), 732, false, 0, 0, false, 40, 40},
      {"ink 13 beyond", pdfPage(), 733, false, 0, 0, false, 80, 80},
      {"ink 460 beyond", pdfPage(), 1180, false, 0, 0, false, 480, 480},
      {"ink far beyond", pdfPage(), 5000, true, 0, 0, false, 480, 480},
      {"worked, closed, no ink beyond", pdfPage(), 700, true, 0, 0, false, 0, 0},
      {"worked, tab open", pdfPage(), 700, true, 240, 0, false, 0, 240},
      {"tab open", pdfPage(), 0, false, 240, 0, false, 0, 240},
      {"ink 200 beyond", pdfPage(), 920, false, 0, 0, false, 240, 240},
      {"ink 200 beyond, worked", pdfPage(), 920, true, 0, 0, false, 240, 300},
      {"live ink beyond, worked", pdfPage(), 0, true, 0, 100, false, 0, 160},
      {"text page, paged", textPage(), 900, true, 0, 0, false, 0, 0},
      {"canvas in the sheet", canvasPage(), 900, true, 0, 0, true, 0, 0},
      {"sheet page", textPage(), 900, true, 0, 0, true, 240, 26350},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without ink the page keeps the empty snapshot it starts with.
    if (c.inkRight > 0) c.page->history = {inkTo(c.inkRight, 100)};
    c.page->worked = c.worked;
    c.page->marginW = c.marginW;
    c.page->liveRight = c.liveRight;
    // extra() must run before inkRoom is read: the field is set by that call, not by the
    // assignments above.
    EXPECT_DOUBLE_EQ(c.page->extra(c.sheet), c.extra);
    EXPECT_DOUBLE_EQ(c.page->inkRoom, c.inkRoom);
  }
}

TEST(PageRecord, MeasuresOnlyWhenTheSnapshotIsReplaced) {
  PgRef p = pdfPage();
  p->history = {inkTo(800, 100)};
  EXPECT_DOUBLE_EQ(p->usedRight(), 800);
  // No new snapshot here, yet the answer changes: 720 + 200 = 920 beats the measured 800, so live
  // content is added outside the stored measure.
  p->liveRight = 200;
  EXPECT_DOUBLE_EQ(p->usedRight(), 920) << "live content counts from the page edge";
  // A snapshot with equal content is still a new snapshot.
  p->history.append(inkTo(900, 100));
  // Appending alone changes nothing, since `at` still picks the old snapshot. The new ink at 900
  // stays hidden behind the live 920 until liveRight is cleared.
  p->at = 1;
  EXPECT_DOUBLE_EQ(p->usedRight(), 920);
  p->liveRight = 0;
  EXPECT_DOUBLE_EQ(p->usedRight(), 900);
  EXPECT_DOUBLE_EQ(p->bottomOfContent(), 100);
  EXPECT_EQ(p->measuredDoc, p->doc());
}

TEST(PageRecord, LeavingTheNearBandDropsRenderingsAndPdfText) {
  PgRef p = pdfPage();
  p->picture = QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
  p->picturePx = 400;
  p->tile = p->picture;
  p->tilePx = 800;
  p->pdfText = "abc";
  p->pdfBoxes = {QRectF(0, 0, 1, 1)};
  p->extrasAsked = true;
  p->selection = std::pair{0, 2};
  p->leaveNear();
  EXPECT_TRUE(p->picture.isNull());
  EXPECT_TRUE(p->tile.isNull());
  // The widths must go back to 0 with the images, or the page would still claim a picture it no
  // longer holds.
  EXPECT_EQ(p->picturePx, 0);
  EXPECT_EQ(p->tilePx, 0);
  EXPECT_TRUE(p->pdfText.isEmpty());
  EXPECT_TRUE(p->pdfBoxes.isEmpty());
  EXPECT_FALSE(p->extrasAsked);
  EXPECT_FALSE(p->selection);
}
