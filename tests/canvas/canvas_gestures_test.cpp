// The canvas editor's drag gestures driven by pointer scripts: the marquee,
// new lines and new cards, moving line ends, resizing, moving with
// carrying and snapping, Alt copies, and what the overlay is fed meanwhile.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>

#include "app/canvas/canvas_editor_state.h"
#include "app/canvas/overlay_painter.h"
#include "tests/canvas/canvas_editor_helpers.h"
#include "tests/canvas/canvas_helpers.h"

namespace plumwick {
namespace {

using detail::Mode;
using test::card;
using test::EditorRig;
using test::group;
using test::line;

QStringList ids(const CanvasDoc& doc) {
  QStringList out;
  for (const CNode& n : doc.nodes) out << n.id;
  return out;
}

TEST(CanvasGestures, TheMarqueeTakesCardsItOverlapsAndGroupsItCovers) {
  CanvasDoc doc;
  doc.nodes = {card("p", {0, 0, 100, 100}), card("q", {200, 0, 100, 100}), group("G", {400, 0, 200, 200})};
  struct Case {
    const char* what;
    QPointF from, to;  // canvas = screen here
    bool shift;
    QStringList selected;
  };
  const Case cases[] = {
      {"a card it overlaps", {-50, -50}, {150, 50}, false, {"p"}},
      {"a card whose edge it only touches is not taken", {-50, -50}, {200, 50}, false, {"p"}},
      {"half a unit over the edge takes it", {-50, -50}, {200.5, 50}, false, {"p", "q"}},
      {"from the other corner", {200.5, 150}, {-50, -50}, false, {"p", "q"}},
      {"a group it does not wholly cover", {350, -10}, {600, 250}, false, {}},
      {"a group it covers", {350, -10}, {600.5, 250}, false, {"G"}},
      {"with Shift held the earlier selection stays", {350, -10}, {600.5, 250}, true, {"q", "G"}},
  };
  for (const Case& c : cases) {
    EditorRig rig(doc);
    rig.s().selected = {"q"};
    rig.keys.shift = c.shift;
    rig.down(c.from);
    rig.move(c.to);
    EXPECT_EQ(rig.s().mode, Mode::marquee) << c.what;
    EXPECT_EQ(rig.s().marquee, QRectF(c.from, c.to).normalized()) << c.what;
    rig.up(c.to);
    EXPECT_EQ(rig.s().selected.values(), c.selected) << c.what;
    EXPECT_EQ(rig.s().history.size(), 1) << c.what;
  }
}

// Card s at the origin, 260 x 80, hovered so its side dots show.
struct LineRig : EditorRig {
  explicit LineRig(CanvasDoc doc, double scale = 1) : EditorRig(doc, scale) {}
  void fromDot(CSide side, QPointF to) {
    hover(screenOf("s"));
    const QPointF dot = screen(sideAnchor(doc().node("s")->rect, side));
    down(dot);
    move(dot + (to - dot) / 2);
    move(to);
    up(to);
  }
};

CanvasDoc source() {
  CanvasDoc doc;
  doc.nodes = {card("s", {0, 0, 260, 80})};
  return doc;
}

TEST(CanvasGestures, ALineDroppedOnEmptyCanvasMakesACardFacingItsSource) {
  struct Case {
    const char* what;
    CSide from;
    QPointF drop;  // canvas, at scale 2
    QRectF card;
    CSide facing;
  };
  const Case cases[] = {
      {"to the right", CSide::right, {400, 40}, {400, 0, 260, 80}, CSide::left},
      {"to the left", CSide::left, {-300, 60}, {-560, 20, 260, 80}, CSide::right},
      {"below", CSide::bottom, {130, 300}, {0, 300, 260, 80}, CSide::top},
      {"above", CSide::top, {150, -200}, {20, -280, 260, 80}, CSide::bottom},
      {"more across than down goes beside", CSide::right, {600, 280}, {600, 240, 260, 80}, CSide::left},
  };
  for (const Case& c : cases) {
    LineRig rig(source(), 2);
    rig.fromDot(c.from, rig.screen(c.drop));
    ASSERT_EQ(rig.doc().nodes.size(), 2u) << c.what;
    const CNode& made = rig.doc().nodes[1];
    EXPECT_EQ(made.rect, c.card) << c.what;
    EXPECT_EQ(sideAnchor(made.rect, c.facing), c.drop) << c.what;
    ASSERT_EQ(rig.doc().edges.size(), 1u) << c.what;
    const CEdge& e = rig.doc().edges[0];
    EXPECT_EQ(e.fromNode, "s") << c.what;
    EXPECT_EQ(e.fromSide, c.from) << c.what;
    EXPECT_EQ(e.toNode, made.id) << c.what;
    EXPECT_EQ(e.toSide, c.facing) << c.what;
    EXPECT_TRUE(rig.s().fresh.contains(made.id)) << c.what;
    EXPECT_EQ(rig.s().editing, made.id) << c.what;
    EXPECT_EQ(rig.s().selected.values(), QStringList({made.id})) << c.what;
    // The step waits for the card's edit.
    EXPECT_EQ(rig.s().history.size(), 1) << c.what;
    rig.s().finishEdit();
    EXPECT_EQ(rig.s().history.size(), 2) << c.what;
    rig.s().undo();
    EXPECT_EQ(rig.doc().nodes.size(), 1u) << c.what;
    EXPECT_TRUE(rig.doc().edges.empty()) << c.what;
  }
}

TEST(CanvasGestures, ALineDroppedNearItsStartMakesNothing) {
  // 12 screen pixels is 6 canvas units at scale 2.
  for (const auto& [drop, made] : {std::pair{QPointF(265.9, 40), false}, std::pair{QPointF(266, 40), true}}) {
    LineRig rig(source(), 2);
    rig.fromDot(CSide::right, rig.screen(drop));
    EXPECT_EQ(rig.doc().nodes.size(), made ? 2u : 1u) << drop.x();
    EXPECT_EQ(rig.doc().edges.size(), made ? 1u : 0u) << drop.x();
  }
}

TEST(CanvasGestures, ALineDroppedOnItsOwnCardGoesToWhatLiesUnderIt) {
  // Over the source itself with nothing below: a new card.
  LineRig alone(source());
  alone.fromDot(CSide::right, {200, 40});
  EXPECT_EQ(alone.doc().nodes.size(), 2u);
  // With a group around it the line goes to the group.
  CanvasDoc doc = source();
  doc.nodes.insert(doc.nodes.begin(), group("g", {-50, -50, 400, 200}));
  LineRig framed(doc);
  framed.fromDot(CSide::right, {200, 40});
  ASSERT_EQ(framed.doc().edges.size(), 1u);
  EXPECT_EQ(framed.doc().edges[0].toNode, "g");
  EXPECT_EQ(framed.doc().edges[0].toSide, CSide::right);
  EXPECT_EQ(framed.s().history.size(), 2);
  EXPECT_FALSE(framed.s().editing);
}

TEST(CanvasGestures, ALineToACardThatVanishedMeanwhileMakesACardInstead) {
  CanvasDoc doc = source();
  doc.nodes.push_back(card("t", {600, 0, 100, 80}));
  LineRig rig(doc);
  rig.hover(rig.screenOf("s"));
  rig.down({260, 40});
  rig.move({650, 40});
  ASSERT_EQ(rig.s().toCard, "t");
  rig.doc().nodes.pop_back();
  rig.up({650, 40});
  EXPECT_EQ(test::brokenRule(rig.doc()), "");
  ASSERT_EQ(rig.doc().edges.size(), 1u);
  EXPECT_NE(rig.doc().edges[0].toNode, "t");
}

// Cards a and b joined by line ab from a's right to b's left.
CanvasDoc joined() {
  CanvasDoc doc;
  doc.nodes = {card("a", {0, 0, 100, 60}), card("b", {300, 0, 100, 60}), card("c", {300, 200, 100, 60})};
  doc.edges = {line("ab", "a", "b")};
  return doc;
}

TEST(CanvasGestures, AMovedLineEndIsReattachedOrTheLineRemoved) {
  struct Case {
    const char* what;
    QPointF handle;                   // the grabbed end: (100, 30) is a's, (300, 30) b's
    std::optional<QPointF> dropAt;    // none: released without a move
    std::optional<QString> from, to;  // none: the line is gone
  };
  const Case cases[] = {
      {"the end onto another card", {300, 30}, QPointF(350, 230), "a", "c"},
      {"the start onto another card", {100, 30}, QPointF(350, 230), "c", "b"},
      {"the end onto its fixed end's card", {300, 30}, QPointF(50, 30), "a", "a"},
      {"over empty canvas", {300, 30}, QPointF(600, 500), {}, {}},
      {"a handle clicked without a move", {300, 30}, std::nullopt, {}, {}},
  };
  for (const Case& c : cases) {
    EditorRig rig(joined());
    rig.s().selectedEdge = "ab";
    rig.down(c.handle);
    ASSERT_EQ(rig.s().mode, Mode::reconnect) << c.what;
    if (c.dropAt) {
      rig.move((c.handle + *c.dropAt) / 2);
      rig.move(*c.dropAt);
    }
    rig.up(c.dropAt.value_or(c.handle));
    EXPECT_EQ(rig.s().history.size(), 2) << c.what;
    const CEdge* e = rig.doc().edge("ab");
    if (!c.from) {
      EXPECT_EQ(e, nullptr) << c.what;
      EXPECT_FALSE(rig.s().selectedEdge) << c.what;
      continue;
    }
    ASSERT_NE(e, nullptr) << c.what;
    EXPECT_EQ(e->fromNode, *c.from) << c.what;
    EXPECT_EQ(e->toNode, *c.to) << c.what;
    EXPECT_EQ(rig.s().selectedEdge, "ab") << c.what;
  }
  // A line removed while its end is moved: the drop does nothing.
  EditorRig rig(joined());
  rig.s().selectedEdge = "ab";
  rig.down({300, 30});
  rig.move({350, 230});
  rig.doc().edges.clear();
  rig.up({350, 230});
  EXPECT_EQ(rig.s().history.size(), 1);
}

TEST(CanvasGestures, AResizeKeepsItsMinimumsAndSnapsItsMovingEdges) {
  struct Case {
    const char* what;
    QPointF grab;  // screen = canvas here
    QPointF by;
    HeldKeys keys;
    QRectF rect;
  };
  // Card r is 200 x 100 at (0, 0); card o stands at (300, 200), 100 x 50.
  const Case cases[] = {
      {"the left edge stops at 60 wide", {2, 50}, {500, 0}, {}, {140, 0, 60, 100}},
      {"the top edge stops at 40 high", {100, 2}, {0, 500}, {}, {0, 60, 200, 40}},
      {"the right edge grows", {199, 50}, {50, 0}, {}, {0, 0, 250, 100}},
      {"the right edge snaps to a left edge 6 units off", {199, 50}, {94, 0}, {}, {0, 0, 300, 100}},
      {"not 7 units off", {199, 50}, {93, 0}, {}, {0, 0, 293, 100}},
      {"with Space held nothing snaps", {199, 50}, {94, 0}, {.space = true}, {0, 0, 294, 100}},
      {"the bottom edge snaps to a top edge", {100, 99}, {0, 104}, {}, {0, 0, 200, 200}},
      {"a corner moves both", {199, 99}, {50, 20}, {}, {0, 0, 250, 120}},
      {"with Shift a corner keeps the ratio", {199, 99}, {100, 10}, {.shift = true}, {0, 0, 300, 150}},
      {"with Shift the width follows a tall drag", {199, 99}, {10, 100}, {.shift = true}, {0, 0, 400, 200}},
      {"with Shift the top-left corner keeps the ratio",
       {1, 1},
       {-100, -10},
       {.shift = true},
       {QPointF(-100, -50), QPointF(200, 100)}},
      {"with Shift an edge ignores the ratio", {199, 50}, {50, 0}, {.shift = true}, {0, 0, 250, 100}},
  };
  for (const Case& c : cases) {
    CanvasDoc doc;
    doc.nodes = {card("r", {0, 0, 200, 100}), card("o", {300, 200, 100, 50})};
    EditorRig rig(doc);
    rig.s().selected = {"o"};
    rig.down(c.grab);
    rig.keys = c.keys;  // held from here: Space at the press would pan
    ASSERT_EQ(rig.s().mode, Mode::resize) << c.what;
    EXPECT_EQ(rig.s().selected.values(), QStringList({"r"})) << c.what;
    rig.move(c.grab + c.by / 2);
    rig.move(c.grab + c.by);
    EXPECT_EQ(rig.doc().node("r")->rect, c.rect) << c.what;
    EXPECT_TRUE(rig.s().guides.isEmpty()) << "a resize draws no guides: " << c.what;
    rig.up(c.grab + c.by);
    EXPECT_EQ(rig.s().history.size(), 2) << c.what;
  }
  // A node removed during its resize is left alone.
  CanvasDoc doc;
  doc.nodes = {card("r", {0, 0, 200, 100})};
  EditorRig rig(doc);
  rig.down({199, 50});
  rig.doc().nodes.clear();
  rig.move({250, 50});
  EXPECT_TRUE(rig.doc().nodes.empty());
}

// Group outer (0, 0, 500, 400) holds card in1 and group inner, which holds
// card in2; card edge's right and bottom lie on outer's; card out is outside.
CanvasDoc nested() {
  CanvasDoc doc;
  doc.nodes = {group("outer", {0, 0, 500, 400}), group("inner", {50, 150, 200, 200}), card("in1", {300, 20, 100, 50}),
               card("in2", {60, 200, 100, 50}),  card("edge", {400, 300, 100, 100}),  card("out", {700, 0, 100, 50})};
  return doc;
}

TEST(CanvasGestures, AGroupCarriesWhatLiesWhollyInsideIt) {
  EditorRig rig(nested());
  EXPECT_EQ(rig.s().carried({"outer"}), QStringList({"outer", "inner", "in1", "in2"}));
  EXPECT_EQ(rig.s().carried({"inner"}), QStringList({"inner", "in2"}));
  EXPECT_EQ(rig.s().carried({"in1", "out"}), QStringList({"in1", "out"}));
  // A node on the group's very left and top edges is inside; on its right or bottom edge it is not.
  rig.doc().nodes.push_back(card("corner", {0, 0, 10, 10}));
  EXPECT_TRUE(rig.s().carried({"outer"}).contains("corner"));

  // Dragging the group's title tab moves them all by the drag, and nothing else.
  rig.down({100, -10});
  rig.move({100, 90});
  rig.move({130, 190});
  rig.up({130, 190});
  const QPointF d(30, 200);
  EXPECT_EQ(rig.doc().node("outer")->rect, QRectF(0, 0, 500, 400).translated(d));
  EXPECT_EQ(rig.doc().node("in2")->rect, QRectF(60, 200, 100, 50).translated(d));
  EXPECT_EQ(rig.doc().node("corner")->rect, QRectF(0, 0, 10, 10).translated(d));
  EXPECT_EQ(rig.doc().node("edge")->rect, QRectF(400, 300, 100, 100));
  EXPECT_EQ(rig.doc().node("out")->rect, QRectF(700, 0, 100, 50));
  EXPECT_EQ(rig.s().history.size(), 2);
  EXPECT_EQ(rig.s().selected.values(), QStringList({"outer"}));
}

TEST(CanvasGestures, AMoveSnapsItsSelectionToOtherNodesAndShowsAGuide) {
  // At scale 2, 6 screen pixels are 3 canvas units. Card m (100 x 50) is
  // moved; card t stands at (500, 300), 200 x 100, with left 500, centre
  // x 600 and right 700.
  struct Case {
    const char* what;
    QPointF by;  // canvas units of drag
    QPointF at;  // m's top-left after the move
    QList<QPair<QPointF, QPointF>> guides;
  };
  const Case cases[] = {
      {"left to left within 3", {497, 0}, {500, 0}, {{{500, 0}, {500, 400}}}},
      {"left to left just out of reach", {496.5, 0}, {496.5, 0}, {}},
      {"centre to centre", {548, 0}, {550, 0}, {{{600, 0}, {600, 400}}}},
      {"left to centre wins a tie with right to right", {601, 0}, {600, 0}, {{{600, 0}, {600, 400}}}},
      {"right to left", {402.5, 0}, {400, 0}, {{{500, 0}, {500, 400}}}},
      {"both axes", {498, 248}, {500, 250}, {{{500, 250}, {500, 400}}, {{500, 300}, {700, 300}}}},
      {"bottom to top", {0, 252}, {0, 250}, {{{0, 300}, {700, 300}}}},
  };
  for (const Case& c : cases) {
    CanvasDoc doc;
    doc.nodes = {card("m", {0, 0, 100, 50}), card("t", {500, 300, 200, 100})};
    EditorRig rig(doc, 2);
    const QPointF grab = rig.screenOf("m");
    rig.down(grab);
    rig.move(grab + c.by);  // half way, in screen pixels at scale 2
    rig.move(grab + c.by * 2);
    EXPECT_EQ(rig.doc().node("m")->rect.topLeft(), c.at) << c.what;
    EXPECT_EQ(rig.s().guides, c.guides) << c.what;
    rig.up(grab + c.by * 2);
    EXPECT_TRUE(rig.s().guides.isEmpty()) << c.what;
  }
}

TEST(CanvasGestures, WhatMovesAlongIsNeverASnapTarget) {
  // The group carries card in; moving the group 2 units right would put
  // the group's left 2 units from nothing but its own card's old place.
  CanvasDoc doc;
  doc.nodes = {group("g", {0, 0, 300, 200}), card("in", {100, 50, 100, 50}), card("far", {1000, 1000, 50, 50})};
  EditorRig rig(doc);
  rig.down({150, -10});
  rig.move({152, -10});
  rig.move({155, -10});
  EXPECT_EQ(rig.doc().node("g")->rect.left(), 5);
  EXPECT_EQ(rig.doc().node("in")->rect.left(), 105);
  EXPECT_TRUE(rig.s().guides.isEmpty()) << "the group's centre is 5 units from its card's";
}

TEST(CanvasGestures, ShiftLocksTheMainAxisAndSpaceStopsSnapping) {
  // Card t's top lies 3 units below m's bottom.
  CanvasDoc doc;
  doc.nodes = {card("m", {0, 0, 100, 50}), card("t", {300, 53, 100, 50})};
  struct Case {
    const char* what;
    HeldKeys keys;
    QPointF by;
    QPointF at;
  };
  const Case cases[] = {
      {"locked to x, and a snap shifts it a little along y", {.shift = true}, {200, 40}, {200, 3}},
      {"locked to y", {.shift = true}, {10, 300}, {0, 300}},
      {"unlocked and snapped", {}, {250, 52}, {250, 53}},
  };
  for (const Case& c : cases) {
    EditorRig rig(doc);
    rig.down({50, 25});
    rig.keys = c.keys;  // read at each move, not at the press
    rig.move(QPointF(50, 25) + c.by / 2);
    rig.move(QPointF(50, 25) + c.by);
    EXPECT_EQ(rig.doc().node("m")->rect.topLeft(), c.at) << c.what;
  }
  EditorRig rig(doc);
  rig.down({50, 25});
  rig.keys.space = true;
  rig.move({300, 124});
  EXPECT_EQ(rig.doc().node("m")->rect.topLeft(), QPointF(250, 99)) << "4 units from t's bottom, unsnapped";
  EXPECT_TRUE(rig.s().guides.isEmpty());
}

TEST(CanvasGestures, AnAltDragMovesCopiesWithNewIdsAsOneStep) {
  EditorRig rig(joined());
  rig.doc().nodes[0].rect = QRectF(0, 0.2, 100, 60);  // the copies come out on whole units
  rig.s().selected = {"a", "b"};
  const QByteArray before = rig.s().history[0];
  rig.keys.alt = true;
  rig.down({50, 30});
  rig.move({50, 130});
  rig.move({50, 230 + 500});
  rig.up({50, 730});
  ASSERT_EQ(rig.doc().nodes.size(), 5u);
  // The originals stay where they were (a was raised by the press).
  EXPECT_EQ(ids(rig.doc()).mid(0, 3), QStringList({"b", "c", "a"}));
  EXPECT_EQ(rig.doc().node("a")->rect, QRectF(0, 0.2, 100, 60));
  EXPECT_EQ(rig.doc().node("b")->rect, QRectF(300, 0, 100, 60));
  const CNode& b2 = rig.doc().nodes[3];
  const CNode& a2 = rig.doc().nodes[4];
  EXPECT_EQ(a2.rect, QRectF(0, 700, 100, 60));
  EXPECT_EQ(b2.rect, QRectF(300, 700, 100, 60));
  EXPECT_EQ(rig.s().selected.values(), QStringList({b2.id, a2.id}));
  ASSERT_EQ(rig.doc().edges.size(), 2u);
  EXPECT_EQ(rig.doc().edges[1].fromNode, a2.id);
  EXPECT_EQ(rig.doc().edges[1].toNode, b2.id);
  EXPECT_NE(rig.doc().edges[1].id, "ab");
  // One step for the copy and its move.
  EXPECT_EQ(rig.s().history.size(), 2);
  rig.s().undo();
  EXPECT_EQ(rig.doc().encode(), before);

  // An Alt drag of ids that name nothing copies nothing.
  EditorRig gone(joined());
  gone.keys.alt = true;
  gone.down({50, 30});
  gone.s().selected = {"nothing"};
  gone.move({50, 130});
  EXPECT_EQ(gone.doc().nodes.size(), 3u);
}

TEST(CanvasGestures, APressRaisesACardButNotAGroupAndTheOrderWaitsForTheNextStep) {
  CanvasDoc doc;
  doc.nodes = {card("a", {0, 0, 100, 100}), group("g", {500, 0, 100, 100}), card("b", {200, 0, 100, 100})};
  EditorRig rig(doc);
  rig.click({50, 50});
  EXPECT_EQ(ids(rig.doc()), QStringList({"g", "b", "a"}));
  rig.click({550, 50});
  EXPECT_EQ(ids(rig.doc()), QStringList({"g", "b", "a"}));
  EXPECT_EQ(rig.s().history.size(), 1);
  EXPECT_TRUE(rig.copies.empty());
  rig.s().setColour(QString("#22B8CF"));
  ASSERT_EQ(rig.copies.size(), 1u);
  EXPECT_EQ(ids(rig.copies[0]), QStringList({"g", "b", "a"}));
}

TEST(CanvasGestures, TheOverlayIsFedFromTheEditorState) {
  EditorRig rig(joined());
  // Drawing a line from b's bottom dot to c: the target ring, no dots, the loose line.
  rig.hover(rig.screenOf("b"));
  detail::OverlayState o = rig.s().overlayState();
  EXPECT_EQ(o.dotCards, QStringList({"b"}));
  EXPECT_EQ(o.hoverCard, "b");
  EXPECT_EQ(o.doc, &rig.doc());
  EXPECT_EQ(o.view, &rig.s().view);
  EXPECT_EQ(o.accent, rig.s().editor.accent);
  rig.down({350, 60});
  rig.move({350, 150});
  rig.move({350, 245});
  o = rig.s().overlayState();
  EXPECT_EQ(o.mode, Mode::connect);
  EXPECT_EQ(o.toCard, "c");
  const std::optional<EdgeGeom> loose = rig.s().looseLine();
  ASSERT_TRUE(loose);
  EXPECT_EQ(loose->start, QPointF(350, 60));
  EXPECT_EQ(loose->end, QPointF(350, 260)) << "the target side's anchor, not the pointer";
  rig.up({350, 245});
  EXPECT_FALSE(rig.s().looseLine());

  // A marquee and the selection it takes, painted by the overlay.
  rig.down({-50, 300});
  rig.move({450, 150});
  o = rig.s().overlayState();
  EXPECT_EQ(o.marquee, QRectF(QPointF(-50, 150), QPointF(450, 300)));
  EXPECT_EQ(o.selected, QStringList({"c"}));
  const QImage img = test::picture({600, 400}, [&](QPainter& p) { detail::OverlayPainter(o).paint(p); });
  // The selection outline 3 pixels out from c's top edge, in the accent.
  const QColor outline = img.pixelColor(350, 197);
  EXPECT_GT(outline.blue(), 200);
  EXPECT_LT(outline.red(), 170);
}

}  // namespace
}  // namespace plumwick
