// The lasso through the editor's pointer routing: picking by loop and tap,
// moving and scaling with the frame, deleting, each one undo step, on note
// and PDF pages, and what the pages paint meanwhile.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLineF>
#include <QPainter>

#include "app/design/dock_button.h"
#include "app/editor/editor_bars.h"
#include "app/editor/editor_screen.h"
#include "app/editor/page_stack.h"
#include "app/editor/undo_journal.h"
#include "app/tools/lasso_tool.h"
#include "tests/editor/editor_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

using Points = QList<QPointF>;

// Eleven evenly spaced points, both ends included. From (200, 200) to (260, 240) the step is (6,
// 4), so the sixth point is exactly (230, 220), the spot the tests press to hit stroke "a".
Stroke line(QPointF from, QPointF to, const QString& id, double width = 2) {
  Stroke s(0xFF223344, id);
  for (int i = 0; i <= 10; ++i) {
    s.points << from + (to - from) * (i / 10.0);
    s.widths << width;
  }
  return s;
}

// Stroke "a" spans (200, 200)-(260, 240), 2 wide; "b" lies far off; a box and
// a picture sit below "a".
Doc sample() {
  const TextBox box(QPointF(220, 260), "note", 1.55, 17, "box");
  const Picture pic("assets/0123456789abcdef0123456789abcdef.png", PageRect{200, 320, 260, 360}, "pic");
  // Lies outside the loop and belongs to no selection; it is there to show that moving and
  // deleting leave highlights alone.
  const PdfHighlight mark(0xFFFEEAB7, 0, 3, {PageRect{10, 10, 40, 20}});
  return Doc({line({200, 200}, {260, 240}, "a"), line({500, 600}, {560, 640}, "b")}, {box}, {mark}, {}, {pic});
}

// Around "a", the box and the picture, every 10 units.
Points loopAroundSample() {
  const Points corners{{150, 150}, {350, 150}, {350, 400}, {150, 400}, {150, 150}};
  Points out;
  // Each side stops one step before its end, because the next side starts with that corner. The
  // first corner is added again at the end to close the loop, which makes 4 * 20 + 1 = 81 points.
  for (int k = 0; k + 1 < corners.size(); ++k)
    for (int i = 0; i < 20; ++i) out << corners[k] + (corners[k + 1] - corners[k]) * (i / 20.0);
  out << corners.back();
  return out;
}

// The hand is bound to the rig, so the rig has to be declared before it. Points given to the hand
// are in page coordinates, the same ones the sample uses.
struct LassoRig {
  EditorRig rig;
  PgRef page;
  Hand hand{rig, PointerKind::mouse};

  explicit LassoRig(bool pdf = false, bool sheet = false) : rig(sheet) {
    page = pdf ? pdfPage() : textPage();
    // Replaces the page's history with the sample as its single snapshot, before the page is
    // shown, so the undo journal starts out empty.
    page->history = {std::make_shared<const Doc>(sample())};
    rig.show({page});
    rig->tool = Tool::lasso;
  }
  LassoTool& lasso() { return *rig->lassoTool; }
  // Dereferences without a check: call it once lasso().selection() is known to hold something.
  const Lasso& selection() { return *lasso().selection(); }
  // Picks everything the sample's loop holds.
  void pickSample() {
    hand.drag(loopAroundSample());
    // A failed ASSERT leaves just this function, not the test. Callers therefore wrap the call in
    // ASSERT_NO_FATAL_FAILURE, or they would go on and dereference an empty selection.
    ASSERT_TRUE(lasso().selection());
  }
  // Returns a copy of the running drag's transform, or nothing while no drag is under way.
  std::optional<LassoXf> live() {
    const auto& xf = lasso().lassoLive.value();
    return xf ? std::optional<LassoXf>(*xf) : std::nullopt;
  }
};

Points shifted(const Points& points, QPointF by) {
  Points out;
  for (const QPointF& p : points) out << p + by;
  return out;
}

// The ink as serialised text, so that two documents can be compared byte for byte.
std::string inkText(const Doc& doc) {
  return doc.toInkJson().dump();
}

}  // namespace

TEST(Lasso, ALoopPicksAndADragMovesTheSelectionInOneStep) {
  for (const bool pdf : {false, true}) {
    SCOPED_TRACE(pdf ? "PDF page" : "note page");
    LassoRig r(pdf);
    // Keeps the snapshot alive and remembers which one it was: the later comparisons with it are
    // by identity, not by content.
    const DocRef before = r.page->doc();
    const std::string bytesBefore = inkText(*before);
    ASSERT_NO_FATAL_FAILURE(r.pickSample());
    EXPECT_EQ(r.selection().strokes, QSet<QString>{"a"});
    EXPECT_EQ(r.selection().boxes, QSet<QString>{"box"});
    EXPECT_EQ(r.selection().pictures, QSet<QString>{"pic"});
    const QRectF bounds = *r.selection().bounds;
    EXPECT_FALSE(r.lasso().loop());
    EXPECT_TRUE(r.rig->journal.isEmpty());

    // Less than 3 px does not start the drag; then the items leave the page layers.
    r.hand.down({230, 220});
    EXPECT_TRUE(r.lasso().grabbing());
    // About 1.4 px from the press, under the threshold of 3: the frame is grabbed, yet nothing is
    // hidden and no transform exists.
    r.hand.move({231, 221});
    EXPECT_TRUE(r.rig->hidden.isEmpty());
    EXPECT_FALSE(r.live());
    r.hand.move({330, 270});
    EXPECT_EQ(r.rig->hidden, (QSet<QString>{"a", "box", "pic"}));
    ASSERT_TRUE(r.live());
    // Counted from the press at (230, 220), not from where the threshold was passed, so the items
    // do not lag behind the pointer by those first pixels.
    EXPECT_EQ(r.live()->shift, QPointF(100, 50));
    EXPECT_EQ(r.live()->scale, 1);
    EXPECT_EQ(r.page->doc(), before);  // nothing is built while it drags
    r.hand.up({330, 270});

    EXPECT_TRUE(r.rig->hidden.isEmpty());
    EXPECT_FALSE(r.live());
    ASSERT_EQ(r.rig->journal.size(), 1);
    EXPECT_TRUE(r.page->worked);
    const Doc& after = *r.page->doc();
    const Doc& was = *before;
    EXPECT_EQ(after.strokes()[0].points, shifted(was.strokes()[0].points, {100, 50}));
    EXPECT_EQ(after.strokes()[0].widths, was.strokes()[0].widths);
    // Stroke "b" was outside the loop and must come through unchanged.
    EXPECT_EQ(after.strokes()[1], was.strokes()[1]);
    // The box's corner (220, 260) moved by (100, 50); the picture's rectangle gets the same shift
    // on all four sides.
    EXPECT_EQ(after.texts()[0].at(), QPointF(320, 310));
    EXPECT_EQ(after.pictures()[0].rect, (PageRect{300, 370, 360, 410}));
    EXPECT_EQ(after.highlights(), was.highlights());
    // The same items stay selected, framed where they went.
    EXPECT_EQ(r.selection().strokes, QSet<QString>{"a"});
    EXPECT_EQ(*r.selection().bounds, bounds.translated(100, 50));

    // Undo brings the very snapshot back, so the ink file is written as it was.
    journal::undoAny(*r.rig);
    EXPECT_EQ(r.page->doc(), before);
    EXPECT_EQ(inkText(*r.page->doc()), bytesBefore);
    // The selection outlives the undo and its frame follows the items back, so the old centre is a
    // place to grab again.
    ASSERT_TRUE(r.lasso().lassoCursor(bounds.center()) == Qt::SizeAllCursor);
    journal::redoAny(*r.rig);
    EXPECT_EQ(r.page->doc()->strokes()[0].points, shifted(was.strokes()[0].points, {100, 50}));
  }
}

TEST(Lasso, ATapPicksTheItemUnderIt) {
  LassoRig r;
  // The points are about 2.8 px apart. The pick goes by the first one, which lies on "a", and
  // takes that stroke alone.
  r.hand.drag({{230, 220}, {232, 222}});  // less than 12 px: a tap at the first point
  ASSERT_TRUE(r.lasso().selection());
  EXPECT_EQ(r.selection().strokes, QSet<QString>{"a"});
  EXPECT_TRUE(r.selection().boxes.isEmpty());
  // A tap on nothing leaves nothing selected.
  r.hand.drag({{600, 100}});
  // A tap always replaces the selection, so an empty spot is the way to clear it.
  EXPECT_FALSE(r.lasso().selection());
}

TEST(Lasso, NothingIsCommittedWithoutAMoveThatStays) {
  struct Case {
    const char* what;
    Points path;
    bool cancel;
  };
  // The three ways to end without a change: the drag never starts, it starts but its final shift
  // is zero, or it is called off. Each must leave the same snapshot, an empty journal and the
  // selection as it was.
  const Case cases[] = {
      {"a press and release on the frame", {{230, 220}, {231, 221}}, false},
      {"a drag that ends where it started", {{230, 220}, {300, 300}, {230, 220}}, false},
      {"a cancelled drag", {{230, 220}, {300, 300}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LassoRig r;
    ASSERT_NO_FATAL_FAILURE(r.pickSample());
    const DocRef before = r.page->doc();
    // draw() leaves the button down, so the case decides whether the stroke ends in a release or a
    // cancel.
    r.hand.draw(c.path);
    if (c.cancel)
      r.hand.cancel(c.path.back());
    else
      r.hand.up(c.path.back());
    EXPECT_EQ(r.page->doc(), before);
    EXPECT_TRUE(r.rig->journal.isEmpty());
    EXPECT_TRUE(r.rig->hidden.isEmpty());
    EXPECT_FALSE(r.live());
    EXPECT_TRUE(r.lasso().selection());
  }
}

TEST(Lasso, MovesStopAtThePageEdges) {
  using Limit = QPointF (*)(const QRectF&);
  struct Case {
    const char* what;
    bool pdf, sheet;
    QPointF drag;
    Limit shift;  // from the selection's bounds
  };
  // A limit keeps part of the frame within reach. With a bottom edge at 360, dragging up by 2000
  // would be cut to 40 - 360 = -320. In the sheet the note page's side limits of 40 and 680 apply
  // too, moved outwards by 26350 each way.
  const Case cases[] = {
      {"up: the bottom stays 40 below the page top",
       false,
       false,
       {0, -2000},
       [](const QRectF& b) { return QPointF(0, 40 - b.bottom()); }},
      {"down: no limit", false, false, {0, 5000}, [](const QRectF&) { return QPointF(0, 5000); }},
      {"left on a note page: the right edge stays right of 40",
       false,
       false,
       {-2000, 0},
       [](const QRectF& b) { return QPointF(40 - b.right(), 0); }},
      {"right on a note page: the left edge stays left of 680",
       false,
       false,
       {2000, 0},
       [](const QRectF& b) { return QPointF(680 - b.left(), 0); }},
      {"right on a PDF page: its margin counts",
       true,
       false,
       {2000, 0},
       [](const QRectF& b) { return QPointF(1160 - b.left(), 0); }},
      {"left on a PDF page", true, false, {-2000, 0}, [](const QRectF& b) { return QPointF(40 - b.right(), 0); }},
      {"right in the sheet",
       false,
       true,
       {30000, 0},
       [](const QRectF& b) { return QPointF(26350 + 680 - b.left(), 0); }},
      {"left in the sheet",
       false,
       true,
       {-30000, 0},
       [](const QRectF& b) { return QPointF(-26350 + 40 - b.right(), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LassoRig r(c.pdf, c.sheet);
    ASSERT_NO_FATAL_FAILURE(r.pickSample());
    const QRectF bounds = *r.selection().bounds;
    // Worked out from the measured frame, because the text box's share of it depends on how the
    // text is laid out.
    const QPointF shift = c.shift(bounds);
    r.hand.down({230, 220});
    r.hand.move(QPointF(230, 220) + c.drag);
    ASSERT_TRUE(r.live());
    EXPECT_NEAR(r.live()->shift.x(), shift.x(), 1e-9);
    // The drags run along one axis, so this also checks that the other axis stays at zero.
    EXPECT_NEAR(r.live()->shift.y(), shift.y(), 1e-9);
    r.hand.up(QPointF(230, 220) + c.drag);
    // What is committed is the limited shift as well, not the distance the pointer went.
    EXPECT_NEAR(r.selection().bounds->left(), bounds.left() + shift.x(), 1e-6);
    EXPECT_NEAR(r.selection().bounds->bottom(), bounds.bottom() + shift.y(), 1e-6);
  }
}

TEST(Lasso, TheHandleScalesAboutTheTopLeftCorner) {
  struct Case {
    const char* what;
    QPointF to;  // from the frame's top-left corner, in frame sizes
    double scale;
  };
  // The pointer's place is given in frame sizes from the fixed corner, so on the diagonal it
  // equals the scale: (2, 2) gives 2. The other two would give -0.5 and 20 and are held at 0.2 and
  // 6.
  const Case cases[] = {
      {"towards the corner: no smaller than 0.2", {-0.5, -0.5}, 0.2},
      {"away from it: no larger than 6", {20, 20}, 6.0},
      {"along the diagonal, to twice the size", {2, 2}, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LassoRig r;
    ASSERT_NO_FATAL_FAILURE(r.pickSample());
    const QRectF bounds = *r.selection().bounds;
    const QPointF to = bounds.topLeft() + QPointF(c.to.x() * bounds.width(), c.to.y() * bounds.height());
    // Within 22 px of the corner, a little outside the frame.
    r.hand.down(bounds.bottomRight() + QPointF(10, 10));
    EXPECT_EQ(r.rig->cursor.value(), Qt::SizeFDiagCursor);
    r.hand.move(to);
    ASSERT_TRUE(r.live());
    // The press was 10 px beyond the corner both ways, yet the scale comes out exact: it follows
    // from where the pointer is, not from how far it moved since the press.
    EXPECT_NEAR(r.live()->scale, c.scale, 1e-9);
    EXPECT_EQ(r.live()->shift, QPointF());
    r.hand.up(to);
    // Letting go gives the move cursor wherever the pointer ends; in the first case that is half a
    // frame above and left of the frame.
    EXPECT_EQ(r.rig->cursor.value(), Qt::SizeAllCursor);
    const QRectF now = *r.selection().bounds;
    EXPECT_NEAR(now.left(), bounds.left(), 1e-6);
    EXPECT_NEAR(now.top(), bounds.top(), 1e-6);
    const Stroke& a = r.page->doc()->strokes()[0];
    EXPECT_DOUBLE_EQ(a.widths[0], 2 * c.scale);
    // Text has its own limits on top of the scale: 17 * 0.2 = 3.4 is raised to 6, while 17 * 6 =
    // 102 stays below 120. Stroke widths simply scale, from 2 down to 0.4 or up to 12.
    EXPECT_DOUBLE_EQ(r.page->doc()->texts()[0].size(), std::clamp(17 * c.scale, 6.0, 120.0));
  }
}

TEST(Lasso, DeleteTakesTheSelectionAwayInOneStep) {
  LassoRig r;
  r.lasso().lassoDelete();  // nothing selected: nothing happens
  EXPECT_TRUE(r.rig->journal.isEmpty());
  ASSERT_NO_FATAL_FAILURE(r.pickSample());
  const DocRef before = r.page->doc();
  r.lasso().lassoDelete();
  EXPECT_FALSE(r.lasso().selection());
  ASSERT_EQ(r.rig->journal.size(), 1);
  const Doc& after = *r.page->doc();
  ASSERT_EQ(after.strokes().size(), 1);
  EXPECT_EQ(after.strokes()[0].id, "b");
  EXPECT_TRUE(after.texts().isEmpty());
  EXPECT_TRUE(after.pictures().isEmpty());
  EXPECT_EQ(after.highlights(), before->highlights());
  journal::undoAny(*r.rig);
  // The same snapshot as before the delete, so one undo step brings back stroke, box and picture
  // together.
  EXPECT_EQ(r.page->doc(), before);
}

TEST(Lasso, TheToolButtonClearsAnActiveLassoAndGoesBackToThePen) {
  LassoRig r;
  // The rig starts with the lasso chosen; from there the first press would already count as the
  // second one and lead to the pen.
  r.rig->tool = Tool::pen;
  r.lasso().pressLasso();
  EXPECT_EQ(r.rig->tool, Tool::lasso);
  ASSERT_NO_FATAL_FAILURE(r.pickSample());
  // Another tool keeps the selection; it shows again with the lasso.
  r.rig->choose(Tool::eraser);
  EXPECT_TRUE(r.lasso().selection());
  r.rig->choose(Tool::lasso);
  // Pressing the button while the lasso is active is what clears the selection; changing tools
  // does not.
  r.lasso().pressLasso();
  EXPECT_FALSE(r.lasso().selection());
  EXPECT_EQ(r.rig->tool, Tool::pen);
}

TEST(Lasso, TheCursorTellsWhatAPressWouldDo) {
  LassoRig r;
  EXPECT_EQ(r.lasso().lassoCursor({230, 220}), Qt::CrossCursor);
  ASSERT_NO_FATAL_FAILURE(r.pickSample());
  const QRectF b = *r.selection().bounds;
  struct Case {
    const char* what;
    QPointF at;
    Qt::CursorShape shape;
  };
  // The frame's margin is counted per side: (5, 5) off the corner is about 7.1 px away and still
  // grabs, while 7 px straight to the left does not. The scale handle goes by its own, wider reach
  // around the bottom-right corner, so 21 px to the right of it is outside the margin but still
  // scales.
  const Case cases[] = {
      {"inside", b.center(), Qt::SizeAllCursor},
      {"5 px outside the frame", b.topLeft() - QPointF(5, 5), Qt::SizeAllCursor},
      {"7 px outside it", b.topLeft() - QPointF(7, 0), Qt::CrossCursor},
      {"21 px from the corner", b.bottomRight() + QPointF(21, 0), Qt::SizeFDiagCursor},
      {"23 px from it", b.bottomRight() + QPointF(23, 0), Qt::CrossCursor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(r.lasso().lassoCursor(c.at), c.shape);
    // The mouse hovering there shows the same.
    r.rig->updateCursor(r.hand.event(PointerPhase::hover, c.at));
    EXPECT_EQ(r.rig->cursor.value(), c.shape);
  }
}

TEST(Lasso, ASelectionWhoseItemsAreGoneIsDropped) {
  LassoRig r;
  r.hand.drag({{230, 220}});
  ASSERT_TRUE(r.lasso().selection());
  // The stroke goes (as an undo or the eraser would take it): nothing is framed.
  journal::commit(*r.rig, std::make_shared<const Doc>(r.page->doc()->withStrokes({})));
  // Asked before any press: a selection none of whose items are left has no frame, so the cursor
  // already promises a new loop.
  EXPECT_EQ(r.lasso().lassoCursor({230, 220}), Qt::CrossCursor);
  // The next press starts a loop instead of a grab.
  r.hand.down({230, 220});
  EXPECT_FALSE(r.lasso().selection());
  EXPECT_TRUE(r.lasso().loop());
  r.hand.up({230, 220});
}

TEST(Lasso, ASelectionOfAnotherPageIsDropped) {
  EditorRig rig(false);
  PgRef first = textPage(), second = textPage();
  first->history = {std::make_shared<const Doc>(sample())};
  // Both pages hold the same ids, so stroke "a" exists on the second one too. The page itself has
  // to be compared for the selection to be dropped.
  second->history = {std::make_shared<const Doc>(sample())};
  rig.show({first, second});
  rig->tool = Tool::lasso;
  LassoTool& lasso = *rig->lassoTool;
  // Selects on the first page directly, without the pointer, so the press below is the first one
  // the lasso sees.
  lasso.lassoSelect(lassoTapPick(first, {230, 220}, 1, rig->boxLook()));
  ASSERT_TRUE(lasso.selection());
  rig->enter(*second);
  Hand hand{rig, PointerKind::mouse};
  hand.down({230, 220});
  EXPECT_FALSE(lasso.selection());
  hand.up({230, 220});
  // The tap on the second page picks its own stroke.
  ASSERT_TRUE(lasso.selection());
  EXPECT_EQ(lasso.selection()->page(), second.get());
}

// While the selection is dragged the page's ink layer leaves it out and the
// overlay draws it where it goes; afterwards the ink layer has it there.
TEST(Lasso, TheDragIsDrawnByTheOverlay) {
  LassoRig r;
  PageStack stack(*r.rig);
  // Frames below are painted by the stack alone, so the dragged ink can reach the image just
  // through what the lasso adds to the stack here.
  r.lasso().paintInto(stack);
  auto frame = [&] {
    QImage image(1000, 800, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setTransform(r.rig->view());
    // The image's area mapped back into the view's source coordinates, which is what the stack is
    // told to paint.
    const QRectF visible = r.rig->view().inverted().mapRect(QRectF(image.rect()));
    stack.paint(p, *stack.build(), visible);
    return image;
  };
  // Ink within 2 px of the point.
  auto inked = [&](const QImage& image, QPointF page) {
    // View coordinates count from the stack's origin, so the page's own left and top are added
    // before mapping.
    const QPoint at = r.rig->view().map(page + QPointF(r.page->left, r.page->top)).toPoint();
    // The 5 by 5 pixels around the point allow for rounding and soft edges. The stroke's colour
    // has a grey value of 47 against 255 for the white ground, so 128 separates them clearly.
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (qGray(image.pixel(at + QPoint(dx, dy))) < 128) return true;
    return false;
  };
  const QPointF onA(230, 220);
  ASSERT_NO_FATAL_FAILURE(r.pickSample());
  EXPECT_TRUE(inked(frame(), onA));
  r.hand.down(onA);
  r.hand.move(onA + QPointF(100, 50));
  for (int i = 0; i < 2; ++i) {  // the second frame reuses the overlay's picture
    const QImage dragging = frame();
    EXPECT_FALSE(inked(dragging, onA));
    EXPECT_TRUE(inked(dragging, onA + QPointF(100, 50)));
  }
  // Moves on after the overlay's picture exists: the picture may be reused, but it has to appear
  // at the new shift of 140, not at the old 100.
  r.hand.move(onA + QPointF(140, 50));
  EXPECT_TRUE(inked(frame(), onA + QPointF(140, 50)));
  r.hand.up(onA + QPointF(140, 50));
  // After the release the ink layer has to draw the stroke at its new place, so a kept picture of
  // the page from before the drag must not show up here.
  const QImage after = frame();
  EXPECT_FALSE(inked(after, onA));
  EXPECT_TRUE(inked(after, onA + QPointF(140, 50)));
}

TEST(Lasso, TheToolRowButtonAndTheDeleteActionReachIt) {
  EditorRig rig(false);
  PgRef page = textPage();
  page->history = {std::make_shared<const Doc>(sample())};
  rig->pages = {page};
  EditorScreen screen(*rig);
  screen.resize(1280, 800);
  screen.show();
  // Lets the pending show and layout events run before the buttons are looked up and used.
  QCoreApplication::processEvents();
  DockButton* button = screen.bars().button("Lasso");
  ASSERT_TRUE(button);
  button->activate();
  EXPECT_EQ(rig->tool, Tool::lasso);
  // The bars take up the new state on refresh, so it is called after each change made directly on
  // the rig.
  screen.refresh();
  // The lasso alone offers no action; the delete entry comes with a selection.
  EXPECT_TRUE(screen.bars().contextItems().empty());
  rig->lassoTool->lassoSelect(lassoTapPick(page, {230, 220}, 1, rig->boxLook()));
  screen.refresh();
  const auto items = screen.bars().contextItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].label, "Delete selection");
  EXPECT_TRUE(items[0].danger);
  auto* remove = screen.findChild<DockButton*>("Delete selection");
  ASSERT_TRUE(remove);
  remove->activate();
  // The tap picked stroke "a" alone, so "b" is the one left.
  EXPECT_EQ(page->doc()->strokes().size(), 1);
  EXPECT_FALSE(rig->lassoTool->selection());
  // With the lasso active, its button leads back to the pen, the same path as pressLasso().
  button->activate();
  EXPECT_EQ(rig->tool, Tool::pen);
}
