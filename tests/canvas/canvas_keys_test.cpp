// The canvas editor's shortcuts, clipboard and context menu items.
#include "app/canvas/canvas_keys.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/canvas/canvas_navigation.h"
#include "tests/canvas/canvas_editor_helpers.h"

using namespace plumwick;
using test::EditorRig;

namespace {

// A board of two cards a, b joined by line ab, and a lone card c.
CanvasDoc board() {
  // The tests press points of this layout: (50, 25) is the centre of a, (50, 325) that of c, (200,
  // 25) lies halfway between a and b, and (500, 500) is clear of all three cards.
  CanvasDoc doc;
  doc.nodes.push_back(test::card("a", QRectF(0, 0, 100, 50), "A"));
  doc.nodes.push_back(test::card("b", QRectF(300, 0, 100, 50), "B"));
  doc.nodes.push_back(test::card("c", QRectF(0, 300, 100, 50), "C"));
  doc.edges.push_back(test::line("ab", "a", "b"));
  return doc;
}

// An editor with navigation and shortcuts on top, and a plain string in place of the system
// clipboard, so each Rig has a clipboard of its own.
struct Rig {
  explicit Rig(const CanvasDoc& doc = board()) : rig(doc), nav(rig.s()), keys(rig.s(), nav) {
    // Without animation the view has its final scale as soon as a key press returns, which is when
    // the checks read it.
    nav.animate = false;
    // Both callbacks hold this, so a Rig must stay where it was built and not be copied or moved.
    keys.setClipboard = [this](const QString& t) { clipboard = t; };
    keys.clipboardText = [this] { return clipboard; };
  }
  CanvasEditorState& s() { return rig.s(); }
  // The physical key is passed apart from the key because Shift changes the latter: Shift+1 comes
  // as Key_Exclam with physical 1.
  bool press(int key, bool ctrl = false, bool shift = false, int physical = 0) {
    CanvasKey k;
    k.key = key;
    k.ctrl = ctrl;
    k.shift = shift;
    k.physical = physical;
    return keys.onKey(k);
  }
  // The order matters: members are built as declared, nav needs the state in rig, and keys needs
  // both.
  EditorRig rig;
  CanvasNavigation nav;
  CanvasKeys keys;
  QString clipboard;
};

TEST(CanvasKeys, ShortcutTable) {
  struct Case {
    const char* name;
    int key;
    bool ctrl, shift;
    int physical;
    // What onKey must return: true when the shortcut took the key, false when it passes on.
    bool handled;
    std::function<void(Rig&)> check;
  };
  // Each row starts from three cards with one selected, so undo and delete leave 2 and duplicate
  // makes 4.
  auto nodes = [](Rig& r) { return r.s().doc.nodes.size(); };
  const Case cases[] = {
      {"ctrl+z undoes", Qt::Key_Z, true, false, 0, true, [&](Rig& r) { EXPECT_EQ(nodes(r), 2u); }},
      {"ctrl+shift+z redoes", Qt::Key_Z, true, true, 0, true, [&](Rig& r) { EXPECT_EQ(nodes(r), 3u); }},
      {"ctrl+y redoes", Qt::Key_Y, true, false, 0, true, [&](Rig& r) { EXPECT_EQ(nodes(r), 3u); }},
      {"ctrl+a selects all", Qt::Key_A, true, false, 0, true, [](Rig& r) { EXPECT_EQ(r.s().selected.size(), 3); }},
      {"ctrl+d duplicates", Qt::Key_D, true, false, 0, true, [&](Rig& r) { EXPECT_EQ(nodes(r), 4u); }},
      {"ctrl+= zooms in", Qt::Key_Equal, true, false, 0, true,
       [](Rig& r) { EXPECT_DOUBLE_EQ(r.s().view.scale(), 1.25); }},
      {"ctrl++ zooms in", Qt::Key_Plus, true, false, 0, true,
       [](Rig& r) { EXPECT_DOUBLE_EQ(r.s().view.scale(), 1.25); }},
      {"ctrl+- zooms out", Qt::Key_Minus, true, false, 0, true,
       [](Rig& r) { EXPECT_DOUBLE_EQ(r.s().view.scale(), 0.8); }},
      {"ctrl+0 resets", Qt::Key_0, true, false, 0, true, [](Rig& r) { EXPECT_DOUBLE_EQ(r.s().view.scale(), 1); }},
      {"ctrl+delete is ignored", Qt::Key_Delete, true, false, 0, false, [&](Rig& r) { EXPECT_EQ(nodes(r), 3u); }},
      {"ctrl+shift+1 is ignored", Qt::Key_Exclam, true, true, 1, false, {}},
      {"shift+1 fits", Qt::Key_Exclam, false, true, 1, true, [](Rig& r) { EXPECT_LT(r.s().view.scale(), 1.01); }},
      {"shift+2 zooms to the selection", Qt::Key_At, false, true, 2, true,
       [](Rig& r) { EXPECT_DOUBLE_EQ(r.s().view.scale(), 2); }},
      {"delete removes", Qt::Key_Delete, false, false, 0, true, [&](Rig& r) { EXPECT_EQ(nodes(r), 2u); }},
      {"backspace removes", Qt::Key_Backspace, false, false, 0, true, [&](Rig& r) { EXPECT_EQ(nodes(r), 2u); }},
      {"escape clears the selection", Qt::Key_Escape, false, false, 0, true,
       [](Rig& r) { EXPECT_TRUE(r.s().selected.isEmpty()); }},
      {"f2 edits the card", Qt::Key_F2, false, false, 0, true,
       [](Rig& r) { EXPECT_EQ(r.s().editing, r.s().doc.nodes.back().id); }},
      {"enter edits the card", Qt::Key_Return, false, false, 0, true,
       [](Rig& r) { EXPECT_EQ(r.s().editing, r.s().doc.nodes.back().id); }},
      {"space is taken", Qt::Key_Space, false, false, 0, true, {}},
      {"a letter passes on", Qt::Key_Q, false, false, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r(CanvasDoc{});
    // Three steps of history: a, b, then c added and selected.
    for (const CNode& n : board().nodes) r.s().addCard(n.rect.center(), n.text, false);
    // At scale 1 the zoom steps can be read directly: one step in gives 1.25 and one step out 1 /
    // 1.25 = 0.8.
    r.s().view.set({}, 1);
    // The redo rows need an undone step first, which takes the board to 2 cards so that 3 proves
    // the redo. They are found by name, so a row's name and this line must change together.
    if (std::string(c.name) == "ctrl+shift+z redoes" || std::string(c.name) == "ctrl+y redoes") r.s().undo();
    EXPECT_EQ(r.press(c.key, c.ctrl, c.shift, c.physical), c.handled);
    // Rows with an empty check test only whether the key was taken.
    if (c.check) c.check(r);
  }
}

TEST(CanvasKeys, KeysRestWhileAFieldIsOpenAndEscapeNeedsSomethingToClear) {
  Rig r;
  EXPECT_FALSE(r.press(Qt::Key_Escape));  // nothing selected, no row open
  // With a card's field open, undo and Delete must come back unhandled and leave all three cards.
  r.s().startEdit("a");
  EXPECT_FALSE(r.press(Qt::Key_Z, true));
  EXPECT_FALSE(r.press(Qt::Key_Delete));
  EXPECT_EQ(r.s().doc.nodes.size(), 3u);
  // Closing the field gives the keys back to the board, so the presses below are handled again.
  r.s().finishEdit();
  r.s().selected = {"a", "b"};
  EXPECT_TRUE(r.press(Qt::Key_Return));  // two nodes: handled, nothing opens
  EXPECT_FALSE(r.s().editing);
  EXPECT_TRUE(r.press(Qt::Key_Delete));
  EXPECT_TRUE(r.press(Qt::Key_Delete));  // a held key repeats and finds nothing more
  // Only c is left: the first Delete took a and b, and the repeat took nothing.
  EXPECT_EQ(r.s().doc.nodes.size(), 1u);
}

TEST(CanvasKeys, CopyAndPasteBetweenTwoBoardsKeepsUnknownMembers) {
  CanvasDoc doc = board();
  // Members without a field of their own live in extra; one on a card and one on a line must both
  // survive the trip through the clipboard text.
  doc.nodes[0].extra["shape"] = "cloud";
  doc.edges[0].extra["weight"] = 3;
  Rig from(doc);
  from.s().selected = {"a", "b"};
  from.keys.copy();
  ASSERT_FALSE(from.clipboard.isEmpty());

  Rig to(CanvasDoc{});
  // The two boards share nothing but this text, so all that is checked below came through it.
  to.clipboard = from.clipboard;
  to.s().pointerAt = QPointF(200, 100);
  to.keys.paste();
  ASSERT_EQ(to.s().doc.nodes.size(), 2u);
  ASSERT_EQ(to.s().doc.edges.size(), 1u);
  const CNode& a = to.s().doc.nodes[0];
  // Pasted cards get new ids, and the line must follow them: its fromNode is checked against the
  // new id further down.
  EXPECT_NE(a.id, "a");
  EXPECT_EQ(a.text, "A");
  EXPECT_EQ(a.extra.value("shape", ""), "cloud");
  EXPECT_EQ(to.s().doc.edges[0].extra.value("weight", 0), 3);
  EXPECT_EQ(to.s().doc.edges[0].fromNode, a.id);
  EXPECT_EQ(to.s().selected.size(), 2);
  // Centred on the last hover position.
  const QRectF box = *to.s().doc.bounds();
  // The copied cards span 400 x 50 around (200, 25), so they move about 75 down to centre on (200,
  // 100). The tolerance of 1 leaves room for rounding.
  EXPECT_NEAR(box.center().x(), 200, 1);
  EXPECT_NEAR(box.center().y(), 100, 1);
  EXPECT_EQ(from.s().doc.nodes[0].id, "a");
}

TEST(CanvasKeys, ClipboardCases) {
  {
    SCOPED_TRACE("a line alone is not copied");
    Rig r;
    r.s().selectedEdge = "ab";
    r.clipboard = "before";
    // The argument makes this a cut; with no card selected it must neither replace the clipboard
    // text nor remove the line.
    r.keys.copy(true);
    EXPECT_EQ(r.clipboard, "before");
    EXPECT_EQ(r.s().doc.edges.size(), 1u);
  }
  {
    SCOPED_TRACE("cut takes the card and its line; the clipboard holds the card alone");
    Rig r;
    r.s().selected = {"a"};
    r.keys.copy(true);
    EXPECT_EQ(r.s().doc.nodes.size(), 2u);
    EXPECT_TRUE(r.s().doc.edges.empty());
    // Read back as a document: line ab has only one end among the cut cards, so it is left out of
    // the copy, yet it goes from the board with a.
    const CanvasDoc held = CanvasDoc::parse(r.clipboard.toUtf8());
    ASSERT_EQ(held.nodes.size(), 1u);
    EXPECT_TRUE(held.edges.empty());
  }
  // Broken JSON, valid JSON without canvas content, and plain words each become one card with the
  // text unchanged, outer spaces included.
  for (const QString& text : {QString("{not json"), QString("{}"), QString("  plain words ")}) {
    SCOPED_TRACE(text.toStdString());
    Rig r(CanvasDoc{});
    r.clipboard = text;
    r.keys.paste();
    ASSERT_EQ(r.s().doc.nodes.size(), 1u);
    EXPECT_EQ(r.s().doc.nodes[0].text, text);
    EXPECT_EQ(r.s().doc.nodes[0].rect.size(), QSizeF(260, 80));
  }
  {
    SCOPED_TRACE("leading spaces before canvas content still insert it; empty pastes nothing");
    Rig r(CanvasDoc{});
    // The leading blanks must not turn the canvas text into a single text card: all three cards of
    // the board arrive.
    r.clipboard = "  \n" + QString::fromUtf8(board().encode());
    r.keys.paste();
    EXPECT_EQ(r.s().doc.nodes.size(), 3u);
    r.clipboard.clear();
    r.keys.paste();
    EXPECT_EQ(r.s().doc.nodes.size(), 3u);
  }
}

// Compares items by value, the string runMenu takes, and not by the text shown.
QStringList values(const QList<CanvasMenuItem>& items) {
  QStringList out;
  for (const CanvasMenuItem& i : items) out << i.value;
  return out;
}

TEST(CanvasKeys, MenuItemsByTarget) {
  struct Case {
    const char* name;
    bool emptyBoard;
    IdSet selected;
    QPointF at;  // canvas = screen at scale 1
    QStringList items;
    QStringList selectedAfter;
  };
  const Case cases[] = {
      {"empty canvas of an empty board", true, {}, {500, 500}, {"card", "group"}, {}},
      {"empty canvas", false, {"a"}, {500, 500}, {"card", "group", "paste"}, {"a"}},
      {"an unselected card", false, {"a", "b"}, {50, 325}, {"edit", "group-sel", "zoom", "dup", "remove"}, {"c"}},
      {"one of two selected cards", false, {"a", "b"}, {50, 25}, {"group-sel", "zoom", "dup", "remove"}, {"a", "b"}},
      {"a line", false, {"a"}, {200, 25}, {"label", "zoom", "remove"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r(c.emptyBoard ? CanvasDoc{} : board());
    r.s().selected = c.selected;
    // Asking for the menu may change the selection first. Pressing c while a and b are selected
    // selects c alone, pressing a keeps both, a line clears the card selection, and empty canvas
    // leaves it as it was.
    EXPECT_EQ(values(r.keys.menuFor(c.at)), c.items);
    EXPECT_EQ(r.s().selected.values(), c.selectedAfter);
  }
  Rig r;
  // Nothing is selected here, so the press picks a alone and the menu begins with the edit item;
  // the last item is the removal.
  const auto items = r.keys.menuFor({50, 25});
  EXPECT_EQ(items[0].text, "Edit");
  EXPECT_TRUE(items.back().danger);
}

TEST(CanvasKeys, MenuActions) {
  {
    SCOPED_TRACE("paste lands on the clicked point");
    Rig r;
    r.s().selected = {"c"};
    r.keys.copy();
    // Puts the last hover position far from the click, so that a paste at (800, 600) can only have
    // used the clicked point.
    r.s().pointerAt = QPointF(0, 0);
    r.keys.menuFor({800, 600});
    r.keys.runMenu("paste", {800, 600});
    const CNode& pasted = r.s().doc.nodes.back();
    EXPECT_EQ(pasted.rect.center(), QPointF(800, 600));
  }
  {
    SCOPED_TRACE("create group around the point; add card with its field open");
    Rig r(CanvasDoc{});
    r.keys.runMenu("group", {400, 300});
    ASSERT_EQ(r.s().doc.nodes.size(), 1u);
    // The group is 520 x 360 around the point: 400 - 260 = 140 and 300 - 180 = 120.
    EXPECT_EQ(r.s().doc.nodes[0].rect, QRectF(140, 120, 520, 360));
    // Closes any field left open by the new group, so that the editing seen below belongs to the
    // card.
    r.s().finishEdit();
    r.keys.runMenu("card", {100, 100});
    EXPECT_TRUE(r.s().editing);
  }
  {
    SCOPED_TRACE("edit label, remove, duplicate act on the target and selection");
    Rig r;
    // Opens the menu on the line before its item is run, as the label action needs the line as its
    // target.
    r.keys.menuFor({200, 25});
    r.keys.runMenu("label", {200, 25});
    EXPECT_EQ(r.s().editingEdge, "ab");
    r.s().finishEdit();
    r.s().selected = {"a", "b"};
    // Card a is already selected, so both cards stay selected and the next two actions take two
    // cards each: 3 + 2 = 5, then 5 - 2 = 3.
    r.keys.menuFor({50, 25});
    r.keys.runMenu("dup", {50, 25});
    EXPECT_EQ(r.s().doc.nodes.size(), 5u);
    r.keys.runMenu("remove", {50, 25});
    EXPECT_EQ(r.s().doc.nodes.size(), 3u);
  }
}

}  // namespace
