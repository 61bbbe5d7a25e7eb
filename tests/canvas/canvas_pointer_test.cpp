// Pointer scripts of the canvas editor: what a press enters, what a drag
// turns each mode into, what a release ends in, the double taps, the long
// press, the pinch, hovering and the hit tests with their half-open edges.
#include <gtest/gtest.h>

#include <functional>

#include "app/canvas/canvas_editor_state.h"
#include "tests/canvas/canvas_editor_helpers.h"

namespace plumwick {
namespace {

using detail::Mode;
using test::card;
using test::EditorRig;
using test::group;
using test::line;

// Card a inside group g (which comes later in the list), cards b and c to
// the right, one above the other. Line ab runs straight along y = 90 from
// (160, 90) to (600, 90); line bc straight down x = 660 from (660, 120) to
// (660, 300).
CanvasDoc board() {
  CanvasDoc doc;
  // Later nodes lie on top, so by list order alone g would cover a. Card b spans x 600 to 720 and
  // y 60 to 120; its centre (660, 90) is the point many rows press. Card c has its centre at (660,
  // 330).
  doc.nodes = {card("a", {40, 60, 120, 60}), group("g", {0, 0, 300, 250}, "G"), card("b", {600, 60, 120, 60}),
               card("c", {600, 300, 120, 60})};
  // The lines name no sides here; they join the sides that face each other, which gives the
  // straight runs described above.
  doc.edges = {line("ab", "a", "b"), line("bc", "b", "c")};
  return doc;
}

// The rig starts at scale 1 with no offset, so screen and canvas coordinates agree in these tests
// unless a test sets or moves the view. This point lies below c, whose bottom edge is at 360.
const QPointF emptyAt(450, 500);
// Lies right of g, which ends at x = 300, and left of b, so nothing but the line can be hit.
const QPointF onAb(450, 90);

// Gives the stacking order from bottom to top; a raised card shows up as the last id.
QStringList order(const CanvasDoc& doc) {
  QStringList ids;
  for (const CNode& n : doc.nodes) ids << n.id;
  return ids;
}

// What holds before the press: a selection, held keys, an open edit.
struct Before {
  QStringList selected = {};
  std::optional<QString> edge = std::nullopt;
  HeldKeys keys = {};
  std::optional<QString> editing = std::nullopt;
};

// Writes the state directly instead of sending presses, so a row starts without any gesture behind
// it. startEdit selects the node by itself, which is why rows that set nothing but editing still
// expect that node to be selected. The field gets a new text so that a commit has something to
// record.
void apply(EditorRig& rig, const Before& s) {
  for (const QString& id : s.selected) rig.s().selected.insert(id);
  rig.s().selectedEdge = s.edge;
  if (s.editing) {
    rig.s().startEdit(*s.editing);
    rig.s().field.text = "typed";
  }
  rig.keys = s.keys;
}

// Each row makes one press on a fresh board and looks at the state before any move or release. A
// press may select, raise or open at once, or leave a pending mode whose meaning the later drag or
// release decides.
TEST(CanvasPointer, APressEntersTheModeOfWhatLiesUnderIt) {
  struct Case {
    const char* what;
    Before setup;
    QPointF at;
    PointerKind kind;
    int buttons;
    Mode mode;
    // Compared with selected.values() as a list, so the order of the ids counts as well.
    QStringList selected;
    std::optional<QString> edge;
    bool changed;  // the screen was told
    // May be left empty; the loop then skips it, since calling an empty std::function throws.
    std::function<void(EditorRig&)> check;
  };
  const int primary = PointerEvent::primaryButton;
  // Several rows sit on either side of a boundary. The title tab of g covers x from 0 up to but
  // not including 260, and y from -30: 259.5 hits and 260 misses, -30 hits and -30.5 misses. It is
  // narrower than the group, which is 300 wide. A line is hit at 10 pixels and missed at 10.5; a
  // side dot is hit at 12 by mouse and at 22 by touch, and missed at 12.5 by mouse.
  const Case cases[] = {
      {"empty canvas",
       {.selected = {"b"}},
       emptyAt,
       PointerKind::mouse,
       primary,
       Mode::pendingEmpty,
       {"b"},
       {},
       false,
       [](EditorRig& r) { EXPECT_FALSE(r.s().longPress.isActive()); }},
      {"empty canvas by touch starts the long press",
       {},
       emptyAt,
       PointerKind::touch,
       primary,
       Mode::pendingEmpty,
       {},
       {},
       false,
       [](EditorRig& r) { EXPECT_TRUE(r.s().longPress.isActive()); }},
      {"a card selects it alone and raises it",
       {.selected = {"a"}},
       {660, 90},
       PointerKind::mouse,
       primary,
       Mode::pendingCard,
       {"b"},
       {},
       true,
       [](EditorRig& r) {
         // Raising moves b to the end of the node list, so c slides down one place while a and g
         // stay where they were.
         EXPECT_EQ(order(r.doc()), QStringList({"a", "g", "c", "b"}));
         // Holds whether the card was selected before this press. The selection itself can't tell,
         // because b is in it by now in both this row and the next.
         EXPECT_FALSE(r.s().wasSelected);
       }},
      {"a selected card keeps the selection",
       {.selected = {"a", "b", "c"}},
       {660, 90},
       PointerKind::mouse,
       primary,
       Mode::pendingCard,
       {"a", "b", "c"},
       {},
       true,
       [](EditorRig& r) { EXPECT_TRUE(r.s().wasSelected); }},
      {"shift adds a card",
       {.selected = {"a"}, .keys = {.shift = true}},
       {660, 90},
       PointerKind::mouse,
       primary,
       Mode::pendingCard,
       {"a", "b"},
       {},
       true,
       {}},
      {"shift takes a selected card out",
       {.selected = {"a", "b"}, .keys = {.shift = true}},
       {660, 90},
       PointerKind::mouse,
       primary,
       Mode::pendingCard,
       {"a"},
       {},
       true,
       {}},
      {"a card clears the selected line",
       {.edge = "ab"},
       {660, 330},
       PointerKind::stylus,
       primary,
       Mode::pendingCard,
       {"c"},
       {},
       true,
       {}},
      {"a touch on an unselected card changes nothing yet",
       {.selected = {"a"}},
       {660, 90},
       PointerKind::touch,
       primary,
       Mode::touchCard,
       {"a"},
       {},
       false,
       [](EditorRig& r) {
         // A finger on an unselected card may be about to pan, so selecting and raising wait for
         // the release; a mouse does both at the press.
         EXPECT_EQ(order(r.doc()), QStringList({"a", "g", "b", "c"}));
       }},
      {"a touch on a selected card",
       {.selected = {"b"}},
       {660, 90},
       PointerKind::touch,
       primary,
       Mode::pendingCard,
       {"b"},
       {},
       true,
       {}},
      {"a card over a later group wins",
       {},
       {100, 90},
       PointerKind::mouse,
       primary,
       Mode::pendingCard,
       {"a"},
       {},
       true,
       {}},
      {"a group's body",
       {},
       {200, 200},
       PointerKind::mouse,
       primary,
       Mode::pendingCard,
       {"g"},
       {},
       true,
       [](EditorRig& r) {
         // A card pressed in the same way would move to the end. If g were raised, it would come
         // after b and c in the list.
         EXPECT_EQ(order(r.doc()), QStringList({"a", "g", "b", "c"})) << "groups keep their place";
       }},
      {"a group's title tab", {}, {10, -15}, PointerKind::mouse, primary, Mode::pendingCard, {"g"}, {}, true, {}},
      {"the title tab's top row", {}, {10, -30}, PointerKind::mouse, primary, Mode::pendingCard, {"g"}, {}, true, {}},
      {"above the title tab", {}, {10, -30.5}, PointerKind::mouse, primary, Mode::pendingEmpty, {}, {}, false, {}},
      {"the title tab's last column",
       {},
       {259.5, -15},
       PointerKind::mouse,
       primary,
       Mode::pendingCard,
       {"g"},
       {},
       true,
       {}},
      {"beside the title tab", {}, {260, -15}, PointerKind::mouse, primary, Mode::pendingEmpty, {}, {}, false, {}},
      {"a line selects it alone",
       {.selected = {"a"}},
       onAb,
       PointerKind::mouse,
       primary,
       Mode::pendingEdge,
       {},
       "ab",
       true,
       [](EditorRig& r) { EXPECT_EQ(r.s().pressedEdge, "ab"); }},
      {"10 pixels off a line",
       {},
       onAb + QPointF(0, 10),
       PointerKind::mouse,
       primary,
       Mode::pendingEdge,
       {},
       "ab",
       true,
       {}},
      {"10.5 pixels off a line",
       {},
       onAb + QPointF(0, 10.5),
       PointerKind::mouse,
       primary,
       Mode::pendingEmpty,
       {},
       {},
       false,
       {}},
      {"the middle button pans",
       {.selected = {"a"}},
       {660, 90},
       PointerKind::mouse,
       PointerEvent::middleButton,
       Mode::pan,
       {"a"},
       {},
       false,
       [](EditorRig& r) { EXPECT_EQ(r.s().cursor, CanvasCursor::grabbing); }},
      {"space pans",
       {.selected = {"a"}, .keys = {.space = true}},
       {660, 90},
       PointerKind::mouse,
       primary,
       Mode::pan,
       {"a"},
       {},
       false,
       {}},
      {"the secondary button opens the menu",
       {.selected = {"a"}},
       {660, 90},
       PointerKind::mouse,
       PointerEvent::secondaryButton,
       Mode::none,
       {"a"},
       {},
       false,
       [](EditorRig& r) {
         // Stops the lambda on an empty list, since the lines below index the first entry.
         ASSERT_EQ(r.menus.size(), 1);
         EXPECT_EQ(r.menus[0].first, QPointF(660, 90));
         // The menu gets two positions, the point inside the area and the same point shifted by
         // the rig's (100, 50).
         EXPECT_EQ(r.menus[0].second, QPointF(760, 140));
       }},
      {"a side dot of the selected card",
       {.selected = {"b"}},
       {660, 60},
       PointerKind::mouse,
       primary,
       Mode::connect,
       {"b"},
       {},
       true,
       [](EditorRig& r) {
         // The dot sits in the middle of b's top edge, where the resize band and the card would
         // also match; the dot is tried ahead of both.
         EXPECT_EQ(r.s().fromCard, "b");
         EXPECT_EQ(r.s().fromSide, CSide::top);
         EXPECT_EQ(r.s().looseEnd, QPointF(660, 60));
         // The line has a start but no target until a move finds one.
         EXPECT_FALSE(r.s().toCard);
       }},
      {"12 pixels from a dot",
       {.selected = {"b"}},
       {660, 72},
       PointerKind::mouse,
       primary,
       Mode::connect,
       {"b"},
       {},
       true,
       {}},
      {"12.5 pixels from a dot is the card",
       {.selected = {"b"}},
       {660, 72.5},
       PointerKind::mouse,
       primary,
       Mode::pendingCard,
       {"b"},
       {},
       true,
       {}},
      {"22 pixels from a dot by touch",
       {.selected = {"b"}},
       {660, 82},
       PointerKind::touch,
       primary,
       Mode::connect,
       {"b"},
       {},
       true,
       {}},
      {"the corner handle",
       {.selected = {"b"}},
       {727, 127},
       PointerKind::mouse,
       primary,
       Mode::resize,
       {"b"},
       {},
       true,
       [](EditorRig& r) {
         // The handle is a set of bits: 1 left, 2 top, 4 right, 8 bottom. The lower right corner
         // is 4 + 8 = 12. The press is 7 pixels past both edges, out of reach of the 6 pixel edge
         // bands, so it is the selected card's own handle that answers.
         EXPECT_EQ(r.s().handle, 12);
         // The rectangle at the press is kept as the starting point of the resize.
         EXPECT_EQ(r.s().resizeFrom, QRectF(600, 60, 120, 60));
       }},
      {"the corner handle by touch",
       {.selected = {"b"}},
       {735, 135},
       PointerKind::touch,
       primary,
       Mode::resize,
       {"b"},
       {},
       true,
       {}},
      {"an unselected card's edge band",
       {.selected = {"a"}, .edge = "ab"},
       {725, 330},
       PointerKind::mouse,
       primary,
       Mode::resize,
       {"c"},
       {},
       true,
       [](EditorRig& r) { EXPECT_EQ(r.s().handle, 4); }},
      {"no edge band by touch", {}, {719, 330}, PointerKind::touch, primary, Mode::touchCard, {}, {}, false, {}},
      {"the start handle of the selected line",
       {.edge = "ab"},
       {165, 90},
       PointerKind::mouse,
       primary,
       Mode::reconnect,
       {},
       "ab",
       false,
       [](EditorRig& r) {
         EXPECT_TRUE(r.s().movingFrom);
         // While an end is moved, fromCard names the card at the end that stays, here b, although
         // the line ab itself starts at a.
         EXPECT_EQ(r.s().fromCard, "b");
         EXPECT_EQ(r.s().fromSide, CSide::left) << "b's side towards the grabbed point";
       }},
      {"the end handle of the selected line",
       {.edge = "ab"},
       {600, 100},
       PointerKind::mouse,
       primary,
       Mode::reconnect,
       {},
       "ab",
       false,
       [](EditorRig& r) {
         // The point (600, 100) is 10 pixels below the line's end and also on b's left edge band;
         // the handle of the selected line wins over the resize.
         EXPECT_FALSE(r.s().movingFrom);
         EXPECT_EQ(r.s().fromCard, "a");
         EXPECT_EQ(r.s().fromSide, CSide::right);
       }},
      {"inside the card being edited",
       {.editing = "b"},
       {660, 90},
       PointerKind::mouse,
       primary,
       Mode::none,
       {"b"},
       {},
       false,
       [](EditorRig& r) { EXPECT_EQ(r.s().editing, "b"); }},
      {"outside the card being edited commits first",
       {.editing = "b"},
       emptyAt,
       PointerKind::mouse,
       primary,
       Mode::pendingEmpty,
       {"b"},
       {},
       true,
       [](EditorRig& r) {
         // The open edit is closed before the press is handled, so its text is in the document by
         // the time the new mode begins.
         EXPECT_FALSE(r.s().editing);
         EXPECT_EQ(r.doc().node("b")->text, "typed");
         // The history starts with one entry; the committed text adds the second.
         EXPECT_EQ(r.s().history.size(), 2);
       }},
      {"inside a group's title field",
       {.editing = "g"},
       {250, -20},
       PointerKind::mouse,
       primary,
       Mode::none,
       {"g"},
       {},
       false,
       {}},
  };
  for (const Case& c : cases) {
    // A new rig per row keeps the selection, raised cards and history of one row out of the next.
    EditorRig rig(board());
    apply(rig, c.setup);
    // Opened for each row because a press has to close the panel whatever it hits, even when it
    // ends in no mode.
    rig.s().panel = "colour";
    // Read after the setup, so that changes made by apply don't count as changes made by the
    // press.
    const std::int64_t tick = rig.s().tick;
    const int stops = rig.glideStops;
    rig.down(c.at, c.kind, c.buttons);
    // One press stops the glide exactly once, including presses that are left to the open text
    // field or open the menu.
    EXPECT_EQ(rig.glideStops, stops + 1) << c.what;
    EXPECT_EQ(rig.s().mode, c.mode) << c.what;
    EXPECT_EQ(rig.s().selected.values(), c.selected) << c.what;
    EXPECT_EQ(rig.s().selectedEdge, c.edge) << c.what;
    EXPECT_FALSE(rig.s().panel) << c.what;
    // With changed set, the tick must grow. Without it the tick must stand still, though the panel
    // was closed; rows with an open edit are left out of that second demand.
    if (c.changed) {
      EXPECT_GT(rig.s().tick, tick) << c.what;
    } else if (!c.setup.editing) {
      EXPECT_EQ(rig.s().tick, tick) << c.what;
    }
    if (c.check) c.check(rig);
  }
}

// A drag starts at 4 screen pixels for mouse and pen and at 8 for a finger; below that the pending
// mode stays and the release still counts as a tap. Modes that a press enters directly, such as
// resize, connect, reconnect and a middle button pan, need no start distance and follow the first
// move.
TEST(CanvasPointer, ADragPastTheStartDistanceTurnsEachModeIntoItsGesture) {
  struct Case {
    const char* what;
    Before setup;
    QPointF at;
    PointerKind kind;
    int buttons;
    QPointF by;  // screen pixels
    Mode mode;
    std::function<void(EditorRig&)> check;
  };
  const int primary = PointerEvent::primaryButton;
  const QPointF none(0, 0);
  const Case cases[] = {
      {"3 pixels on empty canvas", {}, emptyAt, PointerKind::mouse, primary, {3, 0}, Mode::pendingEmpty, {}},
      {"4 pixels on empty canvas draw a marquee",
       {.selected = {"b"}, .edge = "ab"},
       emptyAt,
       PointerKind::mouse,
       primary,
       {0, 4},
       Mode::marquee,
       [](EditorRig& r) {
         // The rectangle runs from the press point to the pointer, so a straight drag down gives
         // width 0 and height 4.
         EXPECT_EQ(r.s().marquee, QRectF(450, 500, 0, 4));
         // Starting a marquee drops the former selection and the selected line; a plain press on
         // empty canvas had left both alone.
         EXPECT_TRUE(r.s().selected.isEmpty());
         EXPECT_FALSE(r.s().selectedEdge);
       }},
      {"a pen marquee", {}, emptyAt, PointerKind::stylus, primary, {4, 0}, Mode::marquee, {}},
      {"7 pixels of a finger on empty canvas",
       {},
       emptyAt,
       PointerKind::touch,
       primary,
       {7, 0},
       Mode::pendingEmpty,
       {}},
      {"8 pixels of a finger pan the whole way",
       {},
       emptyAt,
       PointerKind::touch,
       primary,
       {8, 0},
       Mode::pan,
       [](EditorRig& r) {
         // The 8 pixels spent on recognising the drag are part of the pan, so the canvas doesn't
         // lag behind the finger.
         EXPECT_EQ(r.s().view.offset(), QPointF(8, 0));
         // The press had started the timer; without stopping it here the menu would open in the
         // middle of the pan.
         EXPECT_FALSE(r.s().longPress.isActive());
       }},
      {"3 pixels on a card",
       {},
       {660, 90},
       PointerKind::mouse,
       primary,
       {3, 0},
       Mode::pendingCard,
       [](EditorRig& r) { EXPECT_EQ(r.doc().node("b")->rect, QRectF(600, 60, 120, 60)); }},
      {"4 pixels on a card move it",
       {},
       {660, 90},
       PointerKind::mouse,
       primary,
       {0, 4},
       Mode::move,
       [](EditorRig& r) { EXPECT_TRUE(r.s().moveFrom.contains("b")); }},
      {"8 pixels of a finger on a selected card move it",
       {.selected = {"b"}},
       {660, 90},
       PointerKind::touch,
       primary,
       {8, 0},
       Mode::move,
       {}},
      {"7 pixels of a finger on a selected card",
       {.selected = {"b"}},
       {660, 90},
       PointerKind::touch,
       primary,
       {7, 0},
       Mode::pendingCard,
       {}},
      {"8 pixels of a finger on an unselected card pan",
       {},
       {660, 90},
       PointerKind::touch,
       primary,
       {0, 8},
       Mode::pan,
       [](EditorRig& r) {
         EXPECT_EQ(r.s().view.offset(), QPointF(0, 8));
         // A finger moves a card only if it was selected before the press; otherwise the drag
         // belongs to the canvas and the card keeps its place.
         EXPECT_EQ(r.doc().node("b")->rect, QRectF(600, 60, 120, 60));
       }},
      {"a drag on a line pans",
       {},
       onAb,
       PointerKind::mouse,
       primary,
       {5, 5},
       Mode::pan,
       [](EditorRig& r) {
         EXPECT_EQ(r.s().view.offset(), QPointF(5, 5));
         // The press selected the line, and turning into a pan does not undo that.
         EXPECT_EQ(r.s().selectedEdge, "ab");
       }},
      {"a pan follows",
       {},
       {660, 90},
       PointerKind::mouse,
       PointerEvent::middleButton,
       {1, 2},
       Mode::pan,
       [](EditorRig& r) { EXPECT_EQ(r.s().view.offset(), QPointF(1, 2)); }},
      {"a resize follows",
       {},
       {725, 330},
       PointerKind::mouse,
       primary,
       {30, 0},
       Mode::resize,
       [](EditorRig& r) { EXPECT_EQ(r.doc().node("c")->rect, QRectF(600, 300, 150, 60)); }},
      {"a new line follows to a target",
       {.selected = {"b"}},
       {660, 60},
       PointerKind::mouse,
       primary,
       {0, 280},
       Mode::connect,
       [](EditorRig& r) {
         // The drag goes from (660, 60) to (660, 340), which is inside c.
         EXPECT_EQ(r.s().looseEnd, QPointF(660, 340));
         EXPECT_EQ(r.s().toCard, "c");
         // The side follows from where the point lies relative to the card's centre: c's centre is
         // (660, 330), and the pointer is 10 below it.
         EXPECT_EQ(r.s().toSide, CSide::bottom);
       }},
      {"a new line skips its own card",
       {.selected = {"b"}},
       {660, 60},
       PointerKind::mouse,
       primary,
       {0, 30},
       Mode::connect,
       [](EditorRig& r) { EXPECT_FALSE(r.s().toCard); }},
      {"a moved end may land on the fixed end's card",
       {.edge = "ab"},
       {165, 90},
       PointerKind::mouse,
       primary,
       {500, 0},
       Mode::reconnect,
       [](EditorRig& r) {
         // A new line may not end on the card it came from, but a moved end may, so reconnecting
         // does not skip b.
         EXPECT_EQ(r.s().toCard, "b");
         // The pointer is at (665, 90), 5 right of b's centre. The top and bottom edges are
         // nearer, 30 against 55, so the choice goes by direction from the centre, not by the
         // closest edge.
         EXPECT_EQ(r.s().toSide, CSide::right);
       }},
      {"a moved end over nothing",
       {.edge = "ab"},
       {165, 90},
       PointerKind::mouse,
       primary,
       {300, 300},
       Mode::reconnect,
       [](EditorRig& r) {
         // The pointer is at (465, 390), clear of all nodes. Card and side are cleared together,
         // so no side is left without a card.
         EXPECT_FALSE(r.s().toCard);
         EXPECT_FALSE(r.s().toSide);
       }},
  };
  for (const Case& c : cases) {
    EditorRig rig(board());
    apply(rig, c.setup);
    rig.down(c.at, c.kind, c.buttons);
    // Another pointer's moves are ignored while this one drives.
    rig.move(c.at + QPointF(200, 200), PointerKind::stylus, 77);
    // One single move both crosses the start distance and carries out the gesture. Had the stray
    // pointer's 200 pixels counted, the rows that stay below the start distance would have left
    // their pending mode.
    rig.move(c.at + c.by, c.kind);
    EXPECT_EQ(rig.s().mode, c.mode) << c.what;
    if (c.check) c.check(rig);
  }
}

// Each row presses, drags if it has a distance, and then releases or cancels. Cancelling does not
// mean undoing: a move or resize has changed the document during the drag and is kept as a step,
// whereas a line being drawn or re-attached exists only as a loose end and is dropped.
TEST(CanvasPointer, AReleaseEndsEachModeAsItsRowSays) {
  struct Case {
    const char* what;
    Before setup;
    QPointF at;
    PointerKind kind;
    int buttons;
    QPointF by;
    bool cancelled;
    // Selection changes are not steps, so the marquee and tap rows expect 0.
    int steps;     // history steps recorded by the release
    // Changes made by the press or the drag don't count here. A tap on a line is false because its
    // press had already told the screen.
    bool changed;  // the screen was told at the release
    std::function<void(EditorRig&)> check;
  };
  const int primary = PointerEvent::primaryButton;
  const Case cases[] = {
      {"a move is one step",
       {},
       {660, 90},
       PointerKind::mouse,
       primary,
       {0, 100},
       false,
       1,
       true,
       [](EditorRig& r) {
         // The top goes from 60 to 160, the full drag of 100, though it arrived in two moves.
         EXPECT_EQ(r.doc().node("b")->rect.top(), 160);
         // The recorded starting places are emptied at the end, so the next move can't start from
         // stale ones.
         EXPECT_TRUE(r.s().moveFrom.isEmpty());
       }},
      {"a cancelled move is one step too", {}, {660, 90}, PointerKind::mouse, primary, {0, 100}, true, 1, true, {}},
      {"a cancelled resize is one step", {}, {725, 330}, PointerKind::mouse, primary, {30, 0}, true, 1, true, {}},
      {"a marquee goes and its selection stays",
       {},
       {400, -50},
       PointerKind::mouse,
       primary,
       {400, 400},
       false,
       0,
       true,
       [](EditorRig& r) {
         EXPECT_FALSE(r.s().marquee);
         // The marquee spans (400, -50) to (800, 350). Card c reaches down to 360 and is still
         // taken, so touching a card is enough; group g ends at x = 300 and stays out.
         EXPECT_EQ(r.s().selected.values(), QStringList({"b", "c"}));
       }},
      {"a new line to a card",
       {.selected = {"b"}},
       {660, 60},
       PointerKind::mouse,
       primary,
       {0, 280},
       false,
       1,
       true,
       [](EditorRig& r) {
         // Guards the reference below: without a third edge, back() would be bc and the checks
         // would describe the wrong line.
         ASSERT_EQ(r.doc().edges.size(), 3u);
         const CEdge& e = r.doc().edges.back();
         EXPECT_EQ(e.fromNode, "b");
         // The start side is the dot that was pulled, while the end side comes from where the
         // pointer was let go over c.
         EXPECT_EQ(e.fromSide, CSide::top);
         EXPECT_EQ(e.toNode, "c");
         EXPECT_EQ(e.toSide, CSide::bottom);
         EXPECT_FALSE(e.fromArrow);
         EXPECT_TRUE(e.toArrow);
         EXPECT_FALSE(r.s().selectedEdge) << "a new line is not selected";
         // The source card is cleared too, or the loose line would outlive its gesture.
         EXPECT_FALSE(r.s().fromCard);
       }},
      {"a cancelled new line drops nothing",
       {.selected = {"b"}},
       {660, 60},
       PointerKind::mouse,
       primary,
       {0, 280},
       true,
       0,
       true,
       [](EditorRig& r) {
         // Still two lines and no step, yet the screen is told, because the loose line has to
         // disappear.
         EXPECT_EQ(r.doc().edges.size(), 2u);
         EXPECT_FALSE(r.s().fromCard);
       }},
      {"a moved end re-attached",
       {.edge = "ab"},
       {600, 90},
       PointerKind::mouse,
       primary,
       {60, 240},
       false,
       1,
       true,
       [](EditorRig& r) {
         // The release is at (660, 330), the centre of c. The same line is changed in place: it
         // keeps its id and its other end.
         EXPECT_EQ(r.doc().edge("ab")->toNode, "c");
         EXPECT_EQ(r.doc().edge("ab")->fromNode, "a");
       }},
      {"a cancelled end move drops nothing",
       {.edge = "ab"},
       {600, 90},
       PointerKind::mouse,
       primary,
       {60, 240},
       true,
       0,
       true,
       [](EditorRig& r) { EXPECT_EQ(r.doc().edge("ab")->toNode, "b"); }},
      {"a tap on empty canvas clears the selection",
       {.selected = {"b"}, .edge = "ab"},
       emptyAt,
       PointerKind::mouse,
       primary,
       {},
       false,
       0,
       true,
       [](EditorRig& r) {
         // The clearing belongs to the tap and happens at the release; the press left the
         // selection as it was, so a drag or a cancel could still take another course.
         EXPECT_TRUE(r.s().selected.isEmpty());
         EXPECT_FALSE(r.s().selectedEdge);
       }},
      {"a shift tap on empty canvas keeps it",
       {.selected = {"b"}, .keys = {.shift = true}},
       emptyAt,
       PointerKind::mouse,
       primary,
       {},
       false,
       0,
       true,
       [](EditorRig& r) { EXPECT_EQ(r.s().selected.values(), QStringList({"b"})); }},
      {"a cancelled tap on empty canvas",
       {.selected = {"b"}},
       emptyAt,
       PointerKind::mouse,
       primary,
       {},
       true,
       0,
       false,
       [](EditorRig& r) { EXPECT_EQ(r.s().selected.values(), QStringList({"b"})); }},
      {"a tap on one of three selected cards",
       {.selected = {"a", "b", "c"}},
       {660, 90},
       PointerKind::mouse,
       primary,
       {},
       false,
       0,
       true,
       [](EditorRig& r) { EXPECT_EQ(r.s().selected.values(), QStringList({"b"})); }},
      {"a shift tap keeps the others out",
       {.selected = {"a", "b"}, .keys = {.shift = true}},
       {660, 90},
       PointerKind::mouse,
       primary,
       {},
       false,
       0,
       true,
       [](EditorRig& r) { EXPECT_EQ(r.s().selected.values(), QStringList({"a"})); }},
      {"a touch tap selects the card alone and raises it",
       {.selected = {"a"}},
       {660, 90},
       PointerKind::touch,
       primary,
       {},
       false,
       0,
       true,
       [](EditorRig& r) {
         // Does at the release what a mouse press does at once: a leaves the selection, b enters
         // it and goes to the end of the list.
         EXPECT_EQ(r.s().selected.values(), QStringList({"b"}));
         EXPECT_EQ(order(r.doc()).back(), "b");
       }},
      {"a cancelled touch tap changes nothing",
       {.selected = {"a"}},
       {660, 330},
       PointerKind::touch,
       primary,
       {},
       true,
       0,
       false,
       [](EditorRig& r) { EXPECT_EQ(r.s().selected.values(), QStringList({"a"})); }},
      {"a tap on a line",
       {},
       onAb,
       PointerKind::mouse,
       primary,
       {},
       false,
       0,
       false,
       [](EditorRig& r) { EXPECT_EQ(r.s().selectedEdge, "ab"); }},
      {"a pan ends",
       {},
       emptyAt,
       PointerKind::mouse,
       PointerEvent::middleButton,
       {20, 0},
       false,
       0,
       false,
       [](EditorRig& r) { EXPECT_EQ(r.s().cursor, CanvasCursor::defer); }},
  };
  for (const Case& c : cases) {
    EditorRig rig(board());
    apply(rig, c.setup);
    rig.down(c.at, c.kind, c.buttons);
    // A tap row has a zero distance and must send no move at all, so that it tests a press
    // followed directly by a release.
    if (!c.by.isNull()) {
      rig.move(c.at + c.by / 2, c.kind);
      rig.move(c.at + c.by, c.kind);
    }
    // Read after the drag, so the counts below belong to the release alone.
    const int steps = int(rig.s().history.size());
    const std::int64_t tick = rig.s().tick;
    // Another pointer's release is ignored.
    rig.up(c.at + c.by, PointerKind::stylus, 77);
    // The stray release has a foreign id; if it were taken, the gesture would already be over and
    // the real release would test nothing.
    EXPECT_NE(rig.s().mode, Mode::none) << c.what;
    if (c.cancelled)
      rig.cancel(c.at + c.by, c.kind);
    else
      rig.up(c.at + c.by, c.kind);
    EXPECT_EQ(rig.s().mode, Mode::none) << c.what;
    // -1 means that no pointer drives a gesture, which leaves the editor open to the next press.
    EXPECT_EQ(rig.s().pointer, -1) << c.what;
    // Alignment guides belong to a running drag and may not stay on screen after it, cancelled or
    // not.
    EXPECT_TRUE(rig.s().guides.isEmpty()) << c.what;
    EXPECT_EQ(rig.s().history.size(), steps + c.steps) << c.what;
    // Compares two booleans, so a row fails on an unexpected change as well as on a missing one.
    EXPECT_EQ(rig.s().tick > tick, c.changed) << c.what;
    if (c.check) c.check(rig);
  }
}

TEST(CanvasPointer, WhileAGestureRunsOtherPressesAreIgnored) {
  EditorRig rig(board());
  // The second event is 60 pixels away, far past the start distance, so the move is running when
  // the pen comes down.
  rig.down({660, 90});
  rig.move({660, 150});
  ASSERT_EQ(rig.s().mode, Mode::move);
  // Presses on c. Were it accepted, c would replace b in the selection and the pen would take over
  // as the driving pointer. A second finger during a touch gesture is treated differently: it
  // starts a pinch.
  rig.down({660, 330}, PointerKind::stylus);
  EXPECT_EQ(rig.s().mode, Mode::move);
  EXPECT_EQ(rig.s().pointer, PointerEvent::mouseId);
  EXPECT_EQ(rig.s().selected.values(), QStringList({"b"}));
}

// A double tap is two taps less than 400 ms and less than 12 pixels apart, measured from release
// to release. What it does depends on the target: empty canvas and a group's body add a card, a
// title tab, card or line opens its text.
TEST(CanvasPointer, DoubleTapsAddEditOrRename) {
  struct Case {
    const char* what;
    QPointF first, second;
    int gapMs;  // from the first release to the second
    std::function<void(EditorRig&)> check;
  };
  // Both limits are exclusive: 399 ms and 11.9 pixels still make a pair, 400 ms and 12 pixels
  // don't. The board has four nodes, so five means that a card was added.
  const Case cases[] = {
      {"on empty canvas a card is added", emptyAt, emptyAt, 300,
       [](EditorRig& r) {
         ASSERT_EQ(r.doc().nodes.size(), 5u);
         // The new card measures 260 by 80 and is centred on the tap: 450 - 130 = 320 and 500 - 40
         // = 460.
         EXPECT_EQ(r.doc().nodes.back().rect, QRectF(320, 460, 260, 80));
         EXPECT_EQ(r.s().editing, r.doc().nodes.back().id);
       }},
      {"inside a group's body a card is added",
       {200, 200},
       {205, 203},
       300,
       [](EditorRig& r) {
         ASSERT_EQ(r.doc().nodes.size(), 5u);
         // The two taps differ by (5, 3) and the card is centred on the second one.
         EXPECT_EQ(r.doc().nodes.back().rect.center(), QPointF(205, 203));
       }},
      {"on a group's title tab the title is edited",
       {10, -15},
       {10, -15},
       300,
       [](EditorRig& r) {
         EXPECT_EQ(r.s().editing, "g");
         // Tells an edit of a group's title from an edit of a card's text, as both put the node's
         // id in editing.
         EXPECT_TRUE(r.s().editingGroup);
       }},
      {"on a card its text is edited", {660, 90}, {660, 90}, 300, [](EditorRig& r) { EXPECT_EQ(r.s().editing, "b"); }},
      {"on a line its label is edited", onAb, onAb, 300, [](EditorRig& r) { EXPECT_EQ(r.s().editingEdge, "ab"); }},
      {"399 whole milliseconds apart", emptyAt, emptyAt, 399,
       [](EditorRig& r) { EXPECT_EQ(r.doc().nodes.size(), 5u); }},
      {"400 milliseconds apart", emptyAt, emptyAt, 400, [](EditorRig& r) { EXPECT_EQ(r.doc().nodes.size(), 4u); }},
      {"11.9 pixels apart", emptyAt, emptyAt + QPointF(11.9, 0), 100,
       [](EditorRig& r) { EXPECT_EQ(r.doc().nodes.size(), 5u); }},
      {"12 pixels apart", emptyAt, emptyAt + QPointF(0, 12), 100,
       [](EditorRig& r) { EXPECT_EQ(r.doc().nodes.size(), 4u); }},
      {"on two different cards", {660, 90}, {660, 330}, 100, [](EditorRig& r) { EXPECT_FALSE(r.s().editing); }},
  };
  for (const Case& c : cases) {
    EditorRig rig(board());
    rig.click(c.first);
    // The second release comes gapMs after the first.
    rig.wait(c.gapMs - 10);
    // Sent straight to the state, because the rig's own press and release move its clock by 10 ms
    // each and would shift the gap the row asks for.
    rig.s().onDown(rig.event(PointerPhase::down, c.second));
    rig.wait(10);
    rig.s().onUp(rig.event(PointerPhase::up, c.second));
    if (c.check) c.check(rig);
  }
  // A triple click makes one double click.
  EditorRig rig(board());
  rig.click(emptyAt);
  rig.click(emptyAt);
  // The second click opened an edit on the new card, which lies under this very point. Left open,
  // it would swallow the third press as one inside the text field.
  rig.s().finishEdit();
  rig.click(emptyAt);
  EXPECT_EQ(rig.doc().nodes.size(), 5u);
  // The whole milliseconds count: 399.9 ms is still 399.
  EditorRig late(board());
  // Each call also remembers the tap it was asked about: the first answers false for want of an
  // earlier one, and the second compares with it. Asking twice for one tap would therefore make it
  // its own double.
  EXPECT_FALSE(late.s().isDouble(emptyAt, ""));
  // 399,999 microseconds are cut to 399 whole milliseconds, below the limit; rounding would give
  // 400 and miss it.
  late.clock.advance(399999);
  EXPECT_TRUE(late.s().isDouble(emptyAt, ""));
}

TEST(CanvasPointer, ATouchHeldStillOnEmptyCanvasOpensTheMenu) {
  EditorRig rig(board());
  // Selected so that the end of the test can see whether the release was taken for a tap, which
  // would clear it.
  rig.s().selected = {"b"};
  rig.down(emptyAt, PointerKind::touch);
  // 5 pixels stay below a finger's start distance, so the press remains pending and the timer runs
  // on without a restart.
  rig.move(emptyAt + QPointF(5, 0), PointerKind::touch);
  // Pressed at 10 ms on the rig's clock, moved at 20: due at 510.
  rig.wait(489);
  EXPECT_TRUE(rig.menus.isEmpty());
  rig.wait(1);
  ASSERT_EQ(rig.menus.size(), 1);
  // The menu opens where the finger went down, not at the point 5 pixels further where it rests
  // now.
  EXPECT_EQ(rig.menus[0].first, emptyAt);
  EXPECT_EQ(rig.menus[0].second, emptyAt + QPointF(100, 50));
  // The gesture ends with the menu although the finger is still down, so the later release finds
  // nothing to finish.
  EXPECT_EQ(rig.s().mode, Mode::none);
  rig.up(emptyAt, PointerKind::touch);
  EXPECT_EQ(rig.s().selected.values(), QStringList({"b"})) << "its release does nothing";

  // A drag of 8 pixels before it pans instead, and the timer never fires.
  EditorRig panned(board());
  panned.down(emptyAt, PointerKind::touch);
  panned.move(emptyAt + QPointF(0, 8), PointerKind::touch);
  panned.wait(1000);
  EXPECT_TRUE(panned.menus.isEmpty());
  EXPECT_EQ(panned.s().mode, Mode::pan);
  // The editor closing stops it too.
  EditorRig closed(board());
  closed.down(emptyAt, PointerKind::touch);
  // The finger is still pressed and the timer pending. A timer that survived this would open a
  // menu for an editor that is gone.
  closed.s().dispose();
  closed.wait(1000);
  EXPECT_TRUE(closed.menus.isEmpty());
}

// A second finger turns a running touch gesture into a pinch. Distance and anchor are fixed at
// that moment, and later moves are measured against them rather than against the last event, so
// the zoom doesn't drift.
TEST(CanvasPointer, TwoTouchesPinchAndTheLastOneUpEndsIt) {
  EditorRig rig(board());
  const std::int64_t one = PointerEvent::touchIdBase + 1, two = PointerEvent::touchIdBase + 2;
  rig.down({100, 100}, PointerKind::touch, -1, one);
  rig.move({100, 200}, PointerKind::touch, one);
  EXPECT_EQ(rig.s().mode, Mode::pan);
  rig.down({300, 200}, PointerKind::touch, -1, two);
  EXPECT_EQ(rig.s().mode, Mode::pinch);
  // Two fingers steer together, so no single pointer is recorded as the driving one.
  EXPECT_EQ(rig.s().pointer, -1);
  // Measured from the first finger's present place (100, 200) to (300, 200). From its press point
  // (100, 100) it would be about 224.
  EXPECT_EQ(rig.s().pinchDistance, 200);
  // The canvas point that lay under the midpoint when the pinch began; it has to stay under the
  // midpoint from then on.
  const QPointF anchor = rig.s().pinchAnchor;
  // Spreading to twice the distance zooms by two about the midpoint, which follows the fingers.
  rig.move({50, 250}, PointerKind::touch, one);
  // The fingers are now 400 apart against 200 at the start, which gives scale 2, with their
  // midpoint at (250, 250).
  rig.move({450, 250}, PointerKind::touch, two);
  EXPECT_DOUBLE_EQ(rig.s().view.scale(), 2);
  EXPECT_EQ(rig.s().view.toScreen(anchor), QPointF(250, 250));
  // A third touch changes nothing; one finger up leaves the pinch on.
  rig.down({500, 500}, PointerKind::touch, -1, one + 5);
  // The pinch doesn't fall back to a pan with the finger that is left, which would let the canvas
  // jump; it waits until the last one is up.
  rig.up({50, 250}, PointerKind::touch, one);
  EXPECT_EQ(rig.s().mode, Mode::pinch);
  rig.up({500, 500}, PointerKind::touch, one + 5);
  rig.up({450, 250}, PointerKind::touch, two);
  EXPECT_EQ(rig.s().mode, Mode::none);

  // Two touches that start half a pixel apart count as one: spreading to 4 gives the largest scale.
  EditorRig close(board());
  close.down({100, 100}, PointerKind::touch, -1, one);
  close.down({100.5, 100}, PointerKind::touch, -1, two);
  // The floor of 1 keeps the later division from blowing up when two fingers land on nearly the
  // same spot. From 0.5 the same spread would ask for a scale of 8.
  EXPECT_EQ(close.s().pinchDistance, 1);
  close.move({104, 100}, PointerKind::touch, two);
  EXPECT_DOUBLE_EQ(close.s().view.scale(), 4.0);
}

TEST(CanvasPointer, APinchCutsIntoAMoveAndKeepsWhereItGot) {
  EditorRig rig(board());
  const std::int64_t one = PointerEvent::touchIdBase + 1, two = PointerEvent::touchIdBase + 2;
  // Needed for the finger to drag the card; on an unselected one the same movement would pan.
  rig.s().selected = {"b"};
  rig.down({660, 90}, PointerKind::touch, -1, one);
  rig.move({660, 190}, PointerKind::touch, one);
  ASSERT_EQ(rig.s().mode, Mode::move);
  rig.down({900, 500}, PointerKind::touch, -1, two);
  EXPECT_EQ(rig.s().mode, Mode::pinch);
  // The top went from 60 to 160, and the pinch neither puts the card back nor moves it on.
  EXPECT_EQ(rig.doc().node("b")->rect.top(), 160) << "what the move did stays";
  // Still the starting entry alone. A release or a cancel would have recorded the move, but a
  // pinch that cuts in does not.
  EXPECT_EQ(rig.s().history.size(), 1) << "without a step of its own";
}

// Hovering finds a card from 14 pixels outside it, so its dots can be reached from beyond the
// edge. Where a dot and an edge band overlap the dot decides the cursor: (661, 61) lies on b's top
// edge but shows the precise cursor, whereas (597, 70) is too far from the left dot and shows the
// resize one.
TEST(CanvasPointer, HoverShowsDotsAndResizeCursors) {
  struct Case {
    const char* what;
    QStringList selected;
    QPointF at;
    PointerKind kind;
    CanvasCursor cursor;
    std::optional<QString> hoverCard;
    std::optional<CSide> hoverSide;
  };
  const Case cases[] = {
      {"inside a card", {}, {660, 90}, PointerKind::mouse, CanvasCursor::defer, "b", {}},
      {"14 pixels beside a card", {}, {586, 90}, PointerKind::mouse, CanvasCursor::defer, "b", {}},
      {"15 pixels beside a card", {}, {585, 90}, PointerKind::mouse, CanvasCursor::defer, {}, {}},
      {"on the left edge of an unselected card",
       {},
       {597, 70},
       PointerKind::mouse,
       CanvasCursor::resizeLeftRight,
       "b",
       {}},
      {"on the bottom edge", {}, {630, 124}, PointerKind::mouse, CanvasCursor::resizeUpDown, "b", {}},
      {"on the top-left corner", {}, {603, 57}, PointerKind::mouse, CanvasCursor::resizeUpLeftDown, "b", {}},
      {"on the top-right corner", {}, {718, 57}, PointerKind::mouse, CanvasCursor::resizeUpRightDown, "b", {}},
      {"on the bottom-left corner", {}, {603, 124}, PointerKind::mouse, CanvasCursor::resizeUpRightDown, "b", {}},
      {"on the corner handle", {"b"}, {722, 122}, PointerKind::mouse, CanvasCursor::resizeUpLeftDown, "b", {}},
      {"on a side dot of the hovered card", {}, {661, 61}, PointerKind::mouse, CanvasCursor::precise, "b", CSide::top},
      {"on the right dot", {}, {729, 90}, PointerKind::mouse, CanvasCursor::precise, "b", CSide::right},
      {"a pen hovers like a mouse", {}, {729, 90}, PointerKind::stylus, CanvasCursor::precise, "b", CSide::right},
  };
  for (const Case& c : cases) {
    EditorRig rig(board());
    for (const QString& id : c.selected) rig.s().selected.insert(id);
    const std::int64_t tick = rig.s().tick;
    rig.hover(c.at, c.kind);
    EXPECT_EQ(rig.s().cursor, c.cursor) << c.what;
    EXPECT_EQ(rig.s().hoverCard, c.hoverCard) << c.what;
    EXPECT_EQ(rig.s().hoverSide, c.hoverSide) << c.what;
    // Recorded for each hover, also when no card is near.
    EXPECT_EQ(rig.s().pointerAt, c.at) << c.what;
    // The tick moves only when the hovered card or dot changes.
    EXPECT_EQ(rig.s().tick > tick, c.hoverCard || c.hoverSide) << c.what;
    const std::int64_t again = rig.s().tick;
    // A quarter of a pixel leaves card and dot the same in all rows, so the screen must not be
    // told again for a mere movement.
    rig.hover(c.at + QPointF(0.25, 0), c.kind);
    EXPECT_EQ(rig.s().tick, again) << c.what;
  }
  // Leaving the area clears the hover.
  EditorRig rig(board());
  rig.hover({660, 90});
  // Without this a card would keep its dots after the pointer has left the area.
  rig.s().onExit();
  EXPECT_FALSE(rig.s().hoverCard);
  // No hover feedback while a gesture runs, but the paste anchor follows.
  rig.down(emptyAt);
  // The point lies in the middle of b and would hover it at once if no press were pending.
  rig.hover({660, 90});
  EXPECT_FALSE(rig.s().hoverCard);
  EXPECT_EQ(rig.s().pointerAt, QPointF(660, 90));
}

TEST(CanvasPointer, TolerancesStayInScreenPixelsAtEveryZoom) {
  // At scale 2 with an offset, b's right edge lies at screen x 1540.
  EditorRig rig(board(), 2, QPointF(100, 50));
  struct Case {
    QPointF at;
    std::optional<int> bits;
  };
  // With scale 2 and offset (100, 50), y = 230 is canvas y 90, halfway down b, so nothing but the
  // right band can answer. The 6 pixels on screen are 3 canvas units here.
  const Case cases[] = {
      {{1545.9, 230}, 4},             // just under 6 pixels out
      {{1546, 230}, std::nullopt},    // 6 out: the grown card's right edge is not in it
      {{1534, 230}, 4},               // 6 in: nor is the shrunk card's
      {{1533.9, 230}, std::nullopt},  // inside the shrunk card: not an edge
  };
  for (const Case& c : cases) {
    // resizeAt takes screen points, while edgeAt and nodeAt take canvas points. On an untouched
    // view the two are the same, so a mix-up shows only with a zoom or offset like this one.
    const auto h = rig.s().resizeAt(c.at);
    EXPECT_EQ(h ? std::optional<int>(h->bits) : std::nullopt, c.bits) << c.at.x();
  }
  // A line hit reaches 10 screen pixels: 5 canvas units at scale 2.
  EXPECT_EQ(rig.s().edgeAt({450, 95}), "ab");
  // 5.1 units are 10.2 pixels on screen, just past the reach; the 5 units before, exactly 10
  // pixels, still hit.
  EXPECT_FALSE(rig.s().edgeAt({450, 95.1}));
}

// A rectangle owns its left and top edges but not its right and bottom ones, so two nodes that
// share an edge can't both claim a point on it.
TEST(CanvasPointer, HitTestsAreHalfOpen) {
  EditorRig rig(board());
  CanvasEditorState& s = rig.s();
  struct NodeCase {
    QPointF at;
    double slop;
    std::optional<QString> node;
  };
  // Without slop b owns x from 600 up to 720; a slop of 6 widens that to 594 up to 726, so 594
  // hits and 726 misses. The upper bound stays excluded after growing.
  const NodeCase nodes[] = {
      {{600, 60}, 0, "b"},           {{719.99, 119.99}, 0, "b"}, {{720, 90}, 0, std::nullopt},
      {{660, 120}, 0, std::nullopt}, {{594, 90}, 6, "b"},        {{725.9, 90}, 6, "b"},
      {{726, 90}, 6, std::nullopt},  {{0, 0}, 0, "g"},           {{300, 100}, 0, std::nullopt},
      {{299.9, 249.9}, 0, "g"},
  };
  for (const NodeCase& c : nodes)
    EXPECT_EQ(s.nodeAt(c.at, std::nullopt, c.slop), c.node) << c.at.x() << "," << c.at.y();
  // The skipped node lets the one below through.
  EXPECT_EQ(s.nodeAt({100, 90}, QString("a")), "g");

  // Resize bands: a lower bound belongs to the band, the shrunk card's upper bound does not.
  struct BandCase {
    QPointF at;
    std::optional<int> bits;
  };
  // A band is the card grown by 6 without the card shrunk by 6: the left one runs from 594 up to
  // 606, the right one from 714 up to 726. At a corner two bands overlap and their bits add up:
  // (597, 57) is left 1 plus top 2, (723, 123) is right 4 plus bottom 8.
  const BandCase bands[] = {
      {{594, 90}, 1}, {{593.9, 90}, std::nullopt}, {{605.9, 90}, 1}, {{606, 90}, std::nullopt},
      {{714, 90}, 4}, {{726, 90}, std::nullopt},   {{597, 57}, 3},   {{723, 123}, 12},
  };
  for (const BandCase& c : bands) {
    const auto h = s.resizeAt(c.at);
    EXPECT_EQ(h ? std::optional<int>(h->bits) : std::nullopt, c.bits) << c.at.x() << "," << c.at.y();
  }

  // Of two lines at the same distance the later one wins.
  rig.doc().edges.push_back(line("ab2", "a", "b"));
  // ab2 joins the same cards as ab and so has the same course; a tie goes to the line further on
  // in the list.
  EXPECT_EQ(s.edgeAt(onAb), "ab2");
  // A line whose node is gone is not hit.
  rig.doc().edges.push_back(line("lost", "a", "nowhere"));
  // The edge stays in the document but has no geometry, so whoever asks for it must be ready for
  // an empty answer.
  EXPECT_FALSE(s.geom("lost").has_value());
}

// The dots come from two sources, the hovered card and a selection of exactly one, and an open
// edit switches both off.
TEST(CanvasPointer, SideDotsShowForTheHoveredAndTheSingleSelectedNode) {
  EditorRig rig(board());
  CanvasEditorState& s = rig.s();
  s.selected = {"c"};
  EXPECT_EQ(s.dotCards(), QStringList({"c"}));
  s.hoverCard = "b";
  EXPECT_EQ(s.dotCards(), QStringList({"b", "c"}));
  s.hoverCard = "c";
  // Hovered and selected at once, c is still listed a single time.
  EXPECT_EQ(s.dotCards(), QStringList({"c"}));
  s.selected = {"a", "c"};
  // The hover has to go first, or c would still have dots from it and hide the effect of selecting
  // two cards.
  s.hoverCard.reset();
  EXPECT_TRUE(s.dotCards().isEmpty());
  s.selected = {"c"};
  // Starting the edit selects b, a single selection that would show dots by the rule above; the
  // open edit takes precedence.
  s.startEdit("b");
  EXPECT_TRUE(s.dotCards().isEmpty()) << "none while text is edited";
}

}  // namespace
}  // namespace plumwick
