/*
 * Checks how the editor turns points into pages, canvas positions and text boxes, and which
 * pointer events may draw. Each test builds an EditorRig, hands it pages through `show`, which
 * gives them their places, and then questions the page state behind `rig->`. Expected positions
 * are mostly read back from the laid-out pages. Values such as `scale`, `offset` and `sideY` are
 * written after `show`, so the layout done there cannot replace them.
 */
#include <gtest/gtest.h>

#include "tests/editor/editor_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

TEST(PageHits, PageUnderAPoint) {
  EditorRig rig(false);
  QList<PgRef> pages{textPage(), pdfPage(), textPage()};
  Pg& side = addSide(*pages[1]);
  rig.show(pages);
  const Pg& a = *pages[0];
  const Pg& b = *pages[1];
  const Pg& c = *pages[2];
  ASSERT_LT(a.top, b.top);
  ASSERT_LT(b.top, c.top);
  struct Case {
    const char* what;
    QPointF at;
    const Pg* page;
  };
  // The main pages cover the full height between them: space above the first goes to the first, a
  // gap to the page over it, and space below the last to the last. A side column counts only
  // within its own width, right edge included, and beside its page. Past that, the point falls
  // back to the main page.
  const Case cases[] = {
      {"above the first page", {100, a.top - 500}, &a},
      {"on the boundary: the lower page", {100, b.top}, &b},
      {"just above the boundary", {100, b.top - 1e-9}, &a},
      {"below the last page", {100, c.top + c.height + 900}, &c},
      {"in the side column beside its page", {side.left + 10, b.top + 10}, &side},
      {"the side column's right edge", {side.left + Pg::width, b.top + 10}, &side},
      {"past the side column", {side.left + Pg::width + 1, b.top + 10}, &b},
      {"in the side column below the main page", {side.left + 10, b.top + b.height + 1}, &b},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(&rig->pageAtDoc(k.at), k.page);
  }
}

TEST(PageHits, CanvasPointsAndPaper) {
  EditorRig rig(false);
  QList<PgRef> pages{textPage(), pdfPage()};
  Pg& side = addSide(*pages[1]);
  rig.show(pages);
  // A local point is offset + scale * document point, so document (50, top + 20) lies at local
  // (130, 2 * top - 60).
  rig->scale = 2;
  rig->offset = QPointF(30, -100);

  // A local position maps through the view and the current page's corner.
  rig->switchTo(QPointF(30, -100) + 2 * QPointF(50, pages[1]->top + 20));
  ASSERT_EQ(&rig->current(), pages[1].get());
  const QPointF p = rig->toCanvas(QPointF(30, -100) + 2 * QPointF(50, pages[1]->top + 20));
  EXPECT_NEAR(p.x(), 50 - pages[1]->left, 1e-9);
  EXPECT_NEAR(p.y(), 20, 1e-9);

  // A side page scrolled in its frame measures from the top of its content.
  rig->enter(side);
  // The frame now shows canvas rows 300 to 300 + 500 = 800. Both ends count as paper, as do both
  // edges of the 720 wide page.
  side.sideY = 300;
  side.frameH = 500;
  struct Case {
    QPointF at;
    bool paper;
  };
  const Case frame[] = {{{10, 299.9}, false}, {{10, 300}, true},  {{10, 800}, true},    {{10, 800.1}, false},
                        {{-0.1, 400}, false}, {{720, 400}, true}, {{720.1, 400}, false}};
  for (const Case& k : frame) {
    SCOPED_TRACE(testing::Message() << k.at.x() << "," << k.at.y());
    EXPECT_EQ(rig->onPaper(k.at), k.paper);
  }
  // The point lies 5 units below the top of the frame, so on the canvas it is at 300 + 5 = 305.
  const QPointF local = rig->offset + rig->scale * QPointF(side.left + 10, side.top + 5);
  EXPECT_NEAR(rig->toCanvas(local).y(), 305, 1e-9);
}

TEST(PageHits, SheetPaperReachesFar) {
  EditorRig rig(true);
  rig.show({pdfPage(), textPage()});
  // On the sheet the paper runs 26350 units past either side of the 720 wide page, the far edge
  // included.
  EXPECT_TRUE(rig->onPaper({-26350, 10}));
  EXPECT_FALSE(rig->onPaper({-26350.1, 10}));
  EXPECT_TRUE(rig->onPaper({720 + 26350, 10}));
  EXPECT_FALSE(rig->onPaper({720 + 26350.1, 10}));
}

TEST(PageHits, WhoDraws) {
  EditorRig rig(false);
  rig.show({textPage()});
  // Times are in microseconds. A touch may draw from one full second after `penSeen`: 5,999,999 is
  // refused and 6,000,000 draws.
  const std::int64_t pen = 5'000'000;
  rig->penSeen = pen;
  auto event = [](PointerKind kind, std::int64_t t) {
    PointerEvent e;
    e.kind = kind;
    e.timeUs = t;
    return e;
  };
  struct Case {
    const char* what;
    Tool tool;
    bool hand, text, designC;
    PointerEvent e;
    bool draws;
    bool compact = false;
  };
  // Both stylus kinds draw without hand drawing. A mouse needs it, except with the highlighter or
  // the lasso; touch has no such exception for the lasso, even two seconds after the pen.
  const Case cases[] = {
      {"pen", Tool::pen, false, false, false, event(PointerKind::stylus, pen), true},
      {"the eraser end", Tool::pen, false, false, false, event(PointerKind::invertedStylus, pen), true},
      {"mouse, hand drawing off", Tool::pen, false, false, false, event(PointerKind::mouse, pen), false},
      {"mouse with the highlighter", Tool::highlighter, false, false, false, event(PointerKind::mouse, pen), true},
      {"mouse with the lasso", Tool::lasso, false, false, false, event(PointerKind::mouse, pen), true},
      {"touch with the lasso", Tool::lasso, false, false, false, event(PointerKind::touch, pen + 2'000'000), false},
      {"mouse, hand drawing on", Tool::pen, true, false, false, event(PointerKind::mouse, pen), true},
      {"touch 0.999 s after the pen", Tool::pen, true, false, false, event(PointerKind::touch, pen + 999'999), false},
      {"touch 1 s after the pen", Tool::pen, true, false, false, event(PointerKind::touch, pen + 1'000'000), true},
      {"armed text tool, design C", Tool::pen, true, true, true, event(PointerKind::stylus, pen), false},
      {"armed text tool, classic", Tool::pen, true, true, false, event(PointerKind::stylus, pen), true},
      // A compact window has the classic bars, and their text tool, with the flag on.
      {"armed text tool, compact", Tool::pen, true, true, true, event(PointerKind::stylus, pen), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rig is shared by the cases, so each input is written again and none carries over.
    rig->tool = c.tool;
    rig->handDraws = c.hand;
    rig->textMode = c.text;
    rig.flags.set("designC", c.designC);
    rig->compact = c.compact;
    EXPECT_EQ(rig->draws(c.e), c.draws);
  }
}

TEST(PageHits, BoxesTopmostFirst) {
  EditorRig rig(false);
  PgRef page = textPage();
  const TextBox low(QPointF(100, 100), "low", TextBox::defaultLineHeight, 17, QString("low"));
  const TextBox high(QPointF(110, 105), "high", TextBox::defaultLineHeight, 17, QString("high"));
  // A box later in the list lies on top, so `high` must come first in the result.
  page->history = {std::make_shared<const Doc>(QList<Stroke>{}, QList<TextBox>{low, high})};
  rig.show({page});
  const QList<TextBox> both = rig->boxesAt(QPointF(115, 110));
  ASSERT_EQ(both.size(), 2);
  EXPECT_EQ(both[0].id(), "high");
  EXPECT_EQ(both[1].id(), "low");
  EXPECT_TRUE(rig->boxesAt(QPointF(90, 90)).isEmpty());
}
