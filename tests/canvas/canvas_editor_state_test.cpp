/*
 * Drives a CanvasEditorState through its commands and checks the document, the snapshot history
 * and the copies handed to the host. Tests build an EditorRig, often from board(), set the
 * selection or the open text field directly, run commands and compare the outcome. Snapshots are
 * encoded documents, so undo and redo can be judged byte for byte. An open edit is committed by
 * finishEdit, by undo or by starting another edit, so when a step is counted depends on that
 * order. The last two tests go wider, with a table of commands and a seeded random session.
 */
#include "app/canvas/canvas_editor_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/canvas/canvas_editor_helpers.h"
#include "tests/canvas/canvas_helpers.h"

namespace plumwick {
namespace {

using test::card;
using test::EditorRig;
using test::group;
using test::line;

// Three cards in a row and a group around the first, the first two joined,
// the second joined to the third.
CanvasDoc board() {
  CanvasDoc doc;
  // The group spans (-20, -20) to (180, 120), so it holds card a, which ends at (120, 60), and not
  // b, which starts at x 300. Tests rely on this order: g is node 0 and a is node 1.
  doc.nodes = {group("g", {-20, -20, 200, 140}, "Plan"), card("a", {0, 0, 120, 60}, "first"),
               card("b", {300, 0, 120, 60}, "second"), card("c", {600, 0, 120, 60}, "third")};
  doc.edges = {line("ab", "a", "b"), line("bc", "b", "c")};
  return doc;
}

TEST(CanvasEditorHistory, AFreshEditorHasOneSnapshotAndHasNotCalledTheHost) {
  EditorRig rig(board());
  EXPECT_EQ(rig.s().history.size(), 1);
  // The first snapshot is the encoding of a clone, because the editor works on a copy and not on
  // the document it was given.
  EXPECT_EQ(rig.s().history[0], board().clone().encode());
  EXPECT_FALSE(rig.s().canUndo());
  EXPECT_FALSE(rig.s().canRedo());
  EXPECT_TRUE(rig.copies.empty());
  // Undo at the first snapshot and redo at the last change nothing.
  rig.s().undo();
  rig.s().redo();
  EXPECT_EQ(rig.s().historyAt, 0);
  EXPECT_TRUE(rig.copies.empty());
}

TEST(CanvasEditorHistory, TheWorkingDocumentIsACopyOfTheHostsDocument) {
  CanvasDoc given = board();
  // Fractions show the rounding of the file form: 0.4 becomes 0, 0.6 becomes 1 and 120.2 becomes
  // 120.
  given.nodes[1].rect = QRectF(0.4, 0.6, 120.2, 60);
  EditorRig rig(given);
  // The copy passes through the file form; the host's document is not touched.
  EXPECT_EQ(rig.doc().node("a")->rect, QRectF(0, 1, 120, 60));
  rig.s().selected = {"a"};
  // Removing from the working document must leave the card in editor.doc, which still holds what
  // the host passed in.
  rig.s().removeSelection();
  EXPECT_NE(rig.s().editor.doc.node("a"), nullptr);
}

TEST(CanvasEditorHistory, AnAddedCardLeftEmptyIsOneStepAndOneHostCall) {
  EditorRig rig;
  // The point is the card's centre: a 260 x 80 card at (100, 50) starts at (100 - 130, 50 - 40) =
  // (-30, 10).
  const CNode n = rig.s().addCard(QPointF(100, 50));
  EXPECT_EQ(rig.s().editing, n.id);
  EXPECT_TRUE(rig.copies.empty()) << "the step waits for the edit";
  EXPECT_EQ(rig.s().history.size(), 1);
  // Adding the card and closing its editor make a single step, so the history goes from 1 to 2
  // even though no text was typed.
  rig.s().finishEdit();
  ASSERT_EQ(rig.doc().nodes.size(), 1u);
  EXPECT_EQ(rig.doc().nodes[0].rect, QRectF(-30, 10, 260, 80));
  EXPECT_EQ(rig.doc().nodes[0].text, "");
  EXPECT_TRUE(rig.s().fresh.contains(n.id));
  EXPECT_EQ(rig.s().history.size(), 2);
  ASSERT_EQ(rig.copies.size(), 1u);
  EXPECT_EQ(rig.copies[0].encode(), rig.doc().encode());
}

TEST(CanvasEditorHistory, AGroupAndItsTitleAreTwoSteps) {
  EditorRig rig;
  rig.s().addGroup();
  ASSERT_EQ(rig.doc().nodes.size(), 1u);
  // Centred on the canvas point under the middle of the 1000 x 800 area.
  EXPECT_EQ(rig.doc().nodes[0].rect, QRectF(240, 220, 520, 360));
  EXPECT_TRUE(rig.s().editingGroup);
  // Unlike a card, a group is recorded at once, before its title is typed. The title is then a
  // second step, which makes three snapshots with the first one.
  EXPECT_EQ(rig.copies.size(), 1u);
  rig.s().field.text = "  Plan  ";
  rig.s().finishEdit();
  EXPECT_EQ(rig.doc().nodes[0].label, "Plan");
  EXPECT_EQ(rig.s().history.size(), 3);
  rig.s().undo();
  EXPECT_EQ(rig.doc().nodes.size(), 1u);
  // Accepts an unset label as well as an empty one, since only the absence of a title matters
  // here.
  EXPECT_EQ(rig.doc().nodes[0].label.value_or(""), "");
  rig.s().undo();
  EXPECT_TRUE(rig.doc().nodes.empty());
  // The host hears of steps and of undos alike: the group, its title and two undos make four
  // calls.
  EXPECT_EQ(rig.copies.size(), 4u);
}

TEST(CanvasEditorHistory, UndoWhileTypingRecordsTheTextThenStepsBackOverIt) {
  EditorRig rig(board());
  rig.s().startEdit("b");
  rig.s().field.text = "changed\n";
  // Undo first commits the open edit as a step and then goes back over it. Without that commit the
  // typed text would be lost and redo could not bring it back.
  rig.s().undo();
  EXPECT_EQ(rig.doc().node("b")->text, "second");
  EXPECT_TRUE(rig.s().canRedo());
  rig.s().redo();
  EXPECT_EQ(rig.doc().node("b")->text, "changed\n");

  // A card added with its editor open disappears with one undo.
  rig.s().addCard(QPointF(0, 400));
  // The board has 4 nodes and the new card makes 5. The card and its text are committed as one
  // step, so a single undo returns to 4 and redo gives 5 again.
  rig.s().field.text = "new";
  rig.s().undo();
  EXPECT_EQ(rig.doc().nodes.size(), 4u);
  rig.s().redo();
  EXPECT_EQ(rig.doc().nodes.size(), 5u);
}

TEST(CanvasEditorHistory, EditsKeepCardTextAsTypedAndTrimTitlesAndLabels) {
  EditorRig rig(board());
  rig.s().startEdit("g");
  EXPECT_EQ(rig.s().field.text, "Plan");
  EXPECT_EQ(rig.s().field.selectionStart, 0) << "the whole title is selected";
  EXPECT_EQ(rig.s().field.selectionEnd, 4);
  rig.s().field.text = "  Trip ";
  // Starting another edit commits the first.
  rig.s().startEdit("a");
  EXPECT_EQ(rig.doc().node("g")->label, "Trip");
  // The caret position is the length of "first", the text of card a.
  EXPECT_EQ(rig.s().field.selectionStart, 5) << "the caret goes after the text";
  rig.s().field.text = "  two\nlines ";
  rig.s().startLabelEdit("ab");
  EXPECT_EQ(rig.doc().node("a")->text, "  two\nlines ");
  EXPECT_EQ(rig.s().selectedEdge, "ab");
  EXPECT_TRUE(rig.s().selected.isEmpty());
  rig.s().field.text = "   ";
  rig.s().finishEdit();
  EXPECT_EQ(rig.doc().edge("ab")->label, "");
  // A label of blanks is trimmed to nothing and then left out of the file form, not written as an
  // empty string.
  EXPECT_FALSE(rig.doc().encode().contains("\"label\": \"\""));
  // An edit that changes nothing records nothing.
  const int steps = int(rig.s().history.size());
  const std::size_t calls = rig.copies.size();
  rig.s().startEdit("c");
  rig.s().finishEdit();
  EXPECT_EQ(rig.s().history.size(), steps);
  EXPECT_EQ(rig.copies.size(), calls);
  // Nodes that are neither cards nor groups are not edited.
  rig.doc().nodes.push_back(test::node("f", "file", {0, 300, 100, 100}));
  rig.s().startEdit("f");
  EXPECT_FALSE(rig.s().editing);
}

TEST(CanvasEditorHistory, ARepeatedColourRecordsNothingAndANewStepDropsTheRedoTail) {
  EditorRig rig(board());
  rig.s().selected = {"a", "b"};
  rig.s().setColour(QString("#4F7CF7"));
  EXPECT_EQ(rig.s().history.size(), 2);
  rig.s().setColour(QString("#4F7CF7"));
  EXPECT_EQ(rig.s().history.size(), 2);
  EXPECT_EQ(rig.copies.size(), 1u);

  rig.s().undo();
  EXPECT_TRUE(rig.s().canRedo());
  // A command that changes nothing keeps the redo tail.
  rig.s().selected = {"a"};
  rig.s().setColour(std::nullopt);
  EXPECT_TRUE(rig.s().canRedo());
  // A real change drops it.
  rig.s().selectedEdge = "ab";
  rig.s().selected.clear();
  rig.s().setDirection(true, true);
  EXPECT_FALSE(rig.s().canRedo());
  // The size is 2 as before the undo, because the new step replaces the dropped one; canRedo is
  // what tells the two cases apart.
  EXPECT_EQ(rig.s().history.size(), 2);
  EXPECT_TRUE(rig.doc().edge("ab")->fromArrow);
}

TEST(CanvasEditorHistory, DuplicateCopiesTheSelectionAndTheLinesInsideIt) {
  EditorRig rig(board());
  // Chosen in reverse on purpose, so the order of the copies shows which order was used.
  rig.s().selected = {"b", "a"};
  rig.s().duplicate();
  ASSERT_EQ(rig.doc().nodes.size(), 6u);
  // Only ab is copied, as both its ends are selected. The line bc has one end outside the
  // selection and gets no copy.
  ASSERT_EQ(rig.doc().edges.size(), 3u);
  // These references point into the document's node list, so they are read before the next
  // duplicate adds to it.
  const CNode& a2 = rig.doc().nodes[4];
  const CNode& b2 = rig.doc().nodes[5];
  EXPECT_EQ(a2.text, "first") << "document order, not selection order";
  EXPECT_EQ(a2.rect, QRectF(30, 30, 120, 60));
  EXPECT_EQ(b2.rect, QRectF(330, 30, 120, 60));
  EXPECT_EQ(a2.id.size(), 16);
  const CEdge& e = rig.doc().edges[2];
  EXPECT_EQ(e.fromNode, a2.id);
  EXPECT_EQ(e.toNode, b2.id);
  EXPECT_EQ(rig.s().selected.values(), QStringList({a2.id, b2.id}));
  EXPECT_FALSE(rig.s().selectedEdge);
  EXPECT_EQ(rig.copies.size(), 1u);

  // A group's copy goes to the front, drawn behind everything.
  rig.s().selected = {"g"};
  rig.s().duplicate();
  EXPECT_EQ(rig.doc().nodes[0].label, "Plan");
  EXPECT_NE(rig.doc().nodes[0].id, "g");
  // Copies are shifted by 30 both ways, so the group at (-20, -20) lands at (10, 10).
  EXPECT_EQ(rig.doc().nodes[0].rect, QRectF(10, 10, 200, 140));

  // A line alone, and ids that name nothing, are not duplicated.
  const QByteArray before = rig.doc().encode();
  rig.s().selected.clear();
  rig.s().selectedEdge = "ab";
  rig.s().duplicate();
  rig.s().selected = {"gone"};
  rig.s().duplicate();
  EXPECT_EQ(rig.doc().encode(), before);
  // One call for each duplicate that changed something; the two without effect made none.
  EXPECT_EQ(rig.copies.size(), 2u);
}

TEST(CanvasEditorHistory, InsertGivesNewIdsPutsGroupsFirstAndDropsLooseLines) {
  EditorRig rig(board());
  CanvasDoc content;
  content.nodes = {group("g1", {0, 30, 100, 100}, "one"), card("x", {10, 40, 50, 50}),
                   group("g2", {200, 30, 100, 100})};
  content.nodes[1].extra["custom"] = 7;
  // The line l2 ends at a node that is not in the content, so it must be dropped rather than left
  // loose.
  content.edges = {line("l1", "x", "g1"), line("l2", "x", "elsewhere")};
  content.edges[0].label = "in";
  // Bounds (0, 0) to (300, 130): a group counts 30 taller for its title.
  rig.s().insert(content, QPointF(1000, 1000));
  ASSERT_EQ(rig.doc().nodes.size(), 7u);
  EXPECT_EQ(rig.doc().nodes[0].rect, QRectF(1050, 965, 100, 100));  // g2, inserted last, is first
  EXPECT_EQ(rig.doc().nodes[1].label, "one");
  EXPECT_EQ(rig.doc().nodes[1].rect, QRectF(850, 965, 100, 100));
  const CNode& x = rig.doc().nodes.back();
  EXPECT_EQ(x.extra["custom"], 7);
  ASSERT_EQ(rig.doc().edges.size(), 3u);
  const CEdge& l = rig.doc().edges.back();
  EXPECT_EQ(l.fromNode, x.id);
  EXPECT_EQ(l.toNode, rig.doc().nodes[1].id);
  EXPECT_EQ(l.label, "in");
  EXPECT_EQ(rig.s().selected.size(), 3);
  // The selection keeps the order of the content, g1 first, although g2 comes first in the
  // document.
  EXPECT_EQ(rig.s().selected.front(), rig.doc().nodes[1].id);
  for (const QString& id : rig.s().selected) EXPECT_TRUE(rig.s().fresh.contains(id));
}

TEST(CanvasEditorHistory, GroupingTheSelectionFramesItWithAMargin) {
  CanvasDoc doc;
  doc.nodes = {card("a", {0, 0, 260, 80})};
  EditorRig rig(doc);
  rig.s().selected = {"a", "gone"};
  rig.s().groupSelection();
  ASSERT_EQ(rig.doc().nodes.size(), 2u);
  EXPECT_TRUE(rig.doc().nodes[0].isGroup());
  // The margin is 32 on each side of the card, which spans (0, 0) to (260, 80). The missing id
  // adds nothing to the frame.
  EXPECT_EQ(rig.doc().nodes[0].rect, QRectF(QPointF(-32, -32), QPointF(292, 112)));
  EXPECT_EQ(rig.s().editing, rig.doc().nodes[0].id);
  EXPECT_TRUE(rig.s().editingGroup);
  // Nothing that exists selected: no group.
  rig.s().finishEdit();
  rig.s().selected = {"gone"};
  const int steps = int(rig.s().history.size());
  rig.s().groupSelection();
  EXPECT_EQ(rig.s().history.size(), steps);
}

TEST(CanvasEditorHistory, RemovingACardTakesItsLinesAndTheSelectedLine) {
  EditorRig rig(board());
  // This line touches neither a nor the selected line, so it is the one that has to survive.
  rig.doc().edges.push_back(line("ca", "c", "g"));
  rig.s().selected = {"a"};
  rig.s().selectedEdge = "bc";
  rig.s().panel = "colour";
  rig.s().removeSelection();
  EXPECT_EQ(rig.doc().node("a"), nullptr);
  ASSERT_EQ(rig.doc().edges.size(), 1u);
  // The line ab went with its card and bc because it was selected, while cards b and c stay.
  EXPECT_EQ(rig.doc().edges[0].id, "ca");
  EXPECT_TRUE(rig.s().selected.isEmpty());
  EXPECT_FALSE(rig.s().selectedEdge);
  EXPECT_FALSE(rig.s().panel);
  // Nothing selected: nothing happens and the host is not called.
  rig.s().removeSelection();
  EXPECT_EQ(rig.copies.size(), 1u);
}

TEST(CanvasEditorHistory, RemovingALineSparesANodeThatBearsTheSameId) {
  // Line ids and node ids are apart: a file may name a line like a node.
  CanvasDoc doc = board();
  doc.edges.push_back(line("c", "a", "c"));
  EditorRig rig(doc);
  rig.s().selectedEdge = "c";
  rig.s().removeSelection();
  EXPECT_NE(rig.doc().node("c"), nullptr);
  EXPECT_EQ(rig.doc().edges.size(), 2u);
  // And a node's id removes no unrelated line of that name.
  rig.doc().edges.push_back(line("a", "b", "c"));
  rig.s().selected = {"a"};
  rig.s().removeSelection();
  ASSERT_EQ(rig.doc().edges.size(), 2u);
  // The line ab goes with node a. The line named a joins b and c, so it stays, second after bc.
  EXPECT_EQ(rig.doc().edges[1].id, "a");
}

TEST(CanvasEditorHistory, GoingToASnapshotPrunesTheSelection) {
  EditorRig rig(board());
  // With false no editor opens, so the card is recorded at once and undo takes away the card
  // itself.
  const CNode n = rig.s().addCard(QPointF(0, 300), "x", false);
  rig.s().selected = {"a", n.id};
  rig.s().selectedEdge = "ab";
  rig.s().undo();
  EXPECT_EQ(rig.s().selected.values(), QStringList({"a"}));
  EXPECT_EQ(rig.s().selectedEdge, "ab");
  rig.s().redo();
  rig.s().selectedEdge = "ab";
  rig.s().selected = {"a"};
  rig.s().removeSelection();
  rig.s().selectedEdge = "ab";
  // Going to the current snapshot moves nowhere but still prunes: ab was removed with card a and
  // was then selected again by hand.
  rig.s().goTo(rig.s().historyAt);
  EXPECT_FALSE(rig.s().selectedEdge);
}

TEST(CanvasEditorHistory, SelectAllSelectsInDocumentOrderWithoutAStep) {
  EditorRig rig(board());
  rig.s().selectedEdge = "ab";
  const std::int64_t tick = rig.s().tick;
  rig.s().selectAll();
  EXPECT_EQ(rig.s().selected.values(), QStringList({"g", "a", "b", "c"}));
  EXPECT_FALSE(rig.s().selectedEdge);
  // The tick has to rise although the document stays the same, as a selection change records no
  // step.
  EXPECT_GT(rig.s().tick, tick);
  EXPECT_EQ(rig.s().history.size(), 1);
}

// Every command that records a step: undo gives back the document before it
// byte for byte, redo the one after it, and the host gets each.
TEST(CanvasEditorHistory, EveryCommandUndoesAndRedoesByteForByte) {
  struct Case {
    const char* what;
    // Must record exactly one step on a fresh board, since the loop expects two snapshots
    // afterwards. A command that opens an edit with changed text has to finish it here.
    std::function<void(CanvasEditorState&)> run;
  };
  const Case cases[] = {
      {"add card without editor", [](CanvasEditorState& s) { s.addCard(QPointF(5, 500), "pasted", false); }},
      {"add card, edited",
       [](CanvasEditorState& s) {
         s.addCard(QPointF(5, 500));
         s.field.text = "typed";
         s.finishEdit();
       }},
      {"add group", [](CanvasEditorState& s) { s.addGroup(QRectF(0, 0, 10, 10)); }},
      {"group selection",
       [](CanvasEditorState& s) {
         s.selected = {"b", "c"};
         // Leaves the title edit open. The undo in the loop commits it unchanged, which must not
         // add a step.
         s.groupSelection();
       }},
      {"duplicate",
       [](CanvasEditorState& s) {
         s.selected = {"g", "a"};
         s.duplicate();
       }},
      {"insert", [](CanvasEditorState& s) { s.insert(board(), QPointF(-400, 33.3)); }},
      {"remove",
       [](CanvasEditorState& s) {
         s.selected = {"b"};
         s.removeSelection();
       }},
      {"colour",
       [](CanvasEditorState& s) {
         s.selected = {"c"};
         s.selectedEdge = "bc";
         s.setColour(QString("#22B8CF"));
       }},
      {"direction",
       [](CanvasEditorState& s) {
         s.selectedEdge = "ab";
         s.setDirection(false, false);
       }},
      {"title",
       [](CanvasEditorState& s) {
         s.startEdit("g");
         s.field.text = "Other";
         s.finishEdit();
       }},
      {"label",
       [](CanvasEditorState& s) {
         s.startLabelEdit("bc");
         s.field.text = "then";
         s.finishEdit();
       }},
  };
  for (const Case& c : cases) {
    CanvasDoc doc = board();
    doc.nodes[2].rect = QRectF(300.4, -0.5, 119.7, 60.2);  // not on whole units
    EditorRig rig(doc);
    // Taken from the history and not from `doc`, whose fractions are already rounded in the
    // snapshot.
    const QByteArray before = rig.s().history[0];
    c.run(rig.s());
    ASSERT_EQ(rig.s().history.size(), 2) << c.what;
    const QByteArray after = rig.doc().encode();
    EXPECT_EQ(rig.s().history[1], after) << c.what;
    EXPECT_NE(after, before) << c.what;
    rig.s().undo();
    EXPECT_EQ(rig.doc().encode(), before) << c.what;
    rig.s().redo();
    EXPECT_EQ(rig.doc().encode(), after) << c.what;
    // One copy each for the command, the undo and the redo, in that order.
    ASSERT_EQ(rig.copies.size(), 3u) << c.what;
    EXPECT_EQ(rig.copies[0].encode(), after) << c.what;
    EXPECT_EQ(rig.copies[1].encode(), before) << c.what;
    EXPECT_EQ(rig.copies[2].encode(), after) << c.what;
  }
}

// A seeded random session of commands, gestures, edits, undos and redos:
// after every step the history rules hold, no line ends at a missing node in
// the document or in any copy the host got, and every recorded step undoes
// to the snapshot before it byte for byte and redoes to its own.
TEST(CanvasEditorHistory, ARandomSessionKeepsTheHistoryAndTheDocumentSound) {
  // A fixed seed lets a failing round be run again. Adding or removing a single pick changes
  // everything that comes after it in the session.
  std::mt19937 rng(61);
  // Gives 0 to n - 1 and needs n above 0, so the helpers below test for an empty list before they
  // pick from it.
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  EditorRig rig(board());
  CanvasEditorState& s = rig.s();
  // Every copy is checked as it arrives rather than kept.
  int hostCalls = 0;
  std::string hostBroke;
  // Takes the place of the rig's own callback, so rig.copies stays empty in this test. Only the
  // first broken rule is kept, as later copies may just repeat it.
  s.editor.onChanged = [&](CanvasDoc copy) {
    ++hostCalls;
    if (hostBroke.empty()) hostBroke = test::brokenRule(copy);
  };
  auto randomNode = [&]() -> QString {
    // One pick in twelve names a node that does not exist, so commands also meet stale ids.
    if (s.doc.nodes.empty() || pick(12) == 0) return "gone";
    return s.doc.nodes[std::size_t(pick(int(s.doc.nodes.size())))].id;
  };
  auto randomEdge = [&]() -> std::optional<QString> {
    if (s.doc.edges.empty() || pick(8) == 0) return std::nullopt;
    return s.doc.edges[std::size_t(pick(int(s.doc.edges.size())))].id;
  };
  // Covers x from -100 to 1099 and y from -50 to 849, a little beyond the 1000 x 800 area on all
  // sides. The result serves as a screen point for gestures and as a canvas point for commands.
  auto somewhere = [&]() { return QPointF(pick(1200) - 100, pick(900) - 50); };
  auto onNode = [&](const QString& id) {
    const CNode* n = s.doc.node(id);
    // The fractions run from 0 to 0.99, so the left and top edges can be hit but not the right and
    // bottom ones. An id without a node falls back to a random point.
    return n ? rig.screen(QPointF(n->rect.left() + pick(100) / 100.0 * n->rect.width(),
                                  n->rect.top() + pick(100) / 100.0 * n->rect.height()))
             : somewhere();
  };
  // The mouse is listed twice, so it makes about half of the gestures, and pen and touch a quarter
  // each.
  const PointerKind kinds[] = {PointerKind::mouse, PointerKind::mouse, PointerKind::stylus, PointerKind::touch};
  auto pointerGesture = [&]() {
    const PointerKind kind = kinds[pick(4)];
    // About two gestures in three start on a node, so cards are dragged more often than empty
    // canvas.
    const QPointF from = pick(3) ? onNode(randomNode()) : somewhere();
    rig.keys = HeldKeys{pick(4) == 0, false, pick(5) == 0, pick(12) == 0};
    rig.down(from, kind);
    const int steps = 1 + pick(4);
    QPointF at = from;
    for (int i = 0; i < steps; ++i) {
      at += QPointF(pick(161) - 80, pick(161) - 80);
      rig.move(at, kind);
    }
    if (pick(6) == 0)
      rig.cancel(at, kind);
    else
      rig.up(at, kind);
    // Keys are held for this gesture only; left set, they would carry over into the connection and
    // line-end gestures below.
    rig.keys = {};
  };
  // One entry is drawn at random per command round. The pointer gesture stands in the list three
  // times to be drawn three times as often as the others.
  const std::function<void()> commands[] = {
      [&] { s.addCard(somewhere(), "card", pick(2) == 0); },
      [&] { s.addGroup(pick(2) ? std::optional<QRectF>(QRectF(somewhere(), QSizeF(300, 200))) : std::nullopt); },
      [&] {
        // The two picks may name the same node or none at all, which the command has to bear.
        s.selected = {randomNode(), randomNode()};
        s.groupSelection();
      },
      [&] {
        s.selected = {randomNode(), randomNode(), randomNode()};
        s.duplicate();
      },
      [&] { s.insert(pick(2) && s.doc.nodes.size() < 20 ? s.doc.clone() : board(), somewhere()); },
      [&] {
        // Keeps the board from growing without end.
        if (s.doc.nodes.size() < 40) return;
        s.selectAll();
        s.removeSelection();
      },
      [&] {
        s.selected = {randomNode()};
        s.selectedEdge = randomEdge();
        s.removeSelection();
      },
      [&] {
        // Either selection may name nothing, so this covers nodes alone, a line alone, both and
        // neither.
        s.selected = {randomNode()};
        s.selectedEdge = randomEdge();
        // Draws from only three colours, so repeats that change nothing come up often. A pick of 2
        // gives 2 * 0x400000 = 0x800000, written "#800000".
        s.setColour(pick(3)
                        ? std::optional<QString>(QString("#%1").arg(pick(3) * 0x400000, 6, 16, QChar('0')).toUpper())
                        : std::nullopt);
      },
      [&] {
        s.selectedEdge = randomEdge();
        s.setDirection(pick(2), pick(2));
      },
      [&] {
        if (pick(2))
          s.startEdit(randomNode());
        else if (const auto e = randomEdge())
          s.startLabelEdit(*e);
        // Blanks are trimmed away in titles and labels but kept in card text, so both outcomes are
        // met.
        s.field.text = pick(2) ? QString("text %1").arg(pick(100)) : QString("  ");
        // About a third of these edits stay open, so the commands of later rounds run into an edit
        // in progress.
        if (pick(3)) s.finishEdit();
      },
      [&] { s.selectAll(); },
      pointerGesture,
      pointerGesture,
      pointerGesture,
      [&] {
        // A connection from a side dot of a hovered card to somewhere.
        const QString id = randomNode();
        if (!s.doc.node(id)) return;
        // The hover has to come before the press, since the drag starts from a side dot of the
        // hovered card.
        rig.hover(onNode(id));
        const CSide side = CSide(pick(4));
        const QPointF dot = rig.screen(sideAnchor(s.doc.node(id)->rect, side));
        rig.down(dot);
        rig.move(dot + QPointF(30, 0));
        const QPointF end = pick(2) ? onNode(randomNode()) : somewhere();
        rig.move(end);
        rig.up(end);
      },
      [&] {
        // A selected line's end moved to a node or to nowhere.
        const auto e = randomEdge();
        if (!e) return;
        // Leaves the line as the only selection, so the press at its end is not made with nodes
        // selected as well.
        s.selected.clear();
        s.selectedEdge = e;
        const std::optional<EdgeGeom> g = s.geom(*e);
        if (!g) return;
        const QPointF from = rig.screen(pick(2) ? g->start : g->end);
        rig.down(from);
        // About one time in three the end stays where it was pressed, which gives a press and
        // release with no move between them.
        const QPointF end = pick(3) ? onNode(randomNode()) : from;
        if (end != from) rig.move(end);
        rig.up(end);
      },
  };
  int checked = 0;
  int recorded = 0;
  for (int round = 0; round < 10000; ++round) {
    const int at = s.historyAt;
    // Copied before the command runs, because this is what undo must give back later.
    const QByteArray snapshotBefore = s.history[at];
    const int kind = pick(10);
    // Undo and redo take about one round in ten each, and commands the other eight.
    if (kind == 0) {
      s.undo();
    } else if (kind == 1) {
      s.redo();
    } else {
      commands[pick(int(std::size(commands)))]();
      // An open edit or a waiting tap counts as not yet done; finish it now and then.
      if (pick(4) == 0) s.finishEdit();
    }
    ASSERT_FALSE(s.history.isEmpty());
    ASSERT_TRUE(s.historyAt >= 0 && s.historyAt < s.history.size());
    ASSERT_EQ(test::brokenRule(s.doc), "") << "round " << round;
    ASSERT_EQ(hostBroke, "") << "round " << round;
    // Picks out rounds that added exactly one step on top of the old position. From position 3 of
    // 9 snapshots that leaves position 4 of 5, the redo tail being gone. A round that commits an
    // open edit and then records its own step moves by two and is passed over. Redo is excluded
    // because reaching the last snapshot would look the same.
    if (kind >= 2 && s.historyAt == at + 1 && s.history.size() == at + 2) {
      ++recorded;
      ASSERT_NE(s.history[at], s.history[at + 1]) << "two equal snapshots follow each other";
      const QByteArray after = s.history[at + 1];
      const bool editing = s.editing || s.editingEdge;
      if (editing) continue;  // undo would first commit the edit
      s.undo();
      ASSERT_EQ(s.doc.encode(), snapshotBefore) << "round " << round;
      // Also puts the session back where the command left it, so the check does not change the
      // rounds that follow.
      s.redo();
      ASSERT_EQ(s.doc.encode(), after) << "round " << round;
      ++checked;
    }
  }
  // Most rounds recorded a step and were checked; the host got every step.
  EXPECT_GT(checked, 3000) << recorded;
  // Each recorded step is one call, and each checked one adds an undo and a redo. It is a lower
  // bound, because undo and redo rounds and rounds with several steps call the host too.
  EXPECT_GE(hostCalls, recorded + 2 * checked);
}

}  // namespace
}  // namespace plumwick
