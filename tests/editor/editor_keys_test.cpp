/*
 * Presses keys on the editor's key handler and checks both its answer and the state it leaves
 * behind. Most tests build a KeysRig, which joins a hand-clocked editor holding one writable page
 * to the handler, and feed it events made by press(). The handler answers true when it used the
 * key; the tool, scale, glide or text is then read from the shared page state. pdfKey and toolKey
 * are asked separately, since in the sheet Ctrl with a digit is refused by the first and taken by
 * the second. One test sends real key events through a whole EditorScreen instead.
 */
#include "app/editor/editor_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>

#include "app/design/ds_dialog.h"
#include "app/design/ds_menu.h"
#include "app/editor/editor_popups.h"
#include "app/editor/editor_screen.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/pages_area.h"
#include "app/editor/undo_journal.h"
#include "app/pages/page_text.h"
#include "tests/editor/editor_helpers.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

// A page with files, so typing may land on it.
PgRef writablePage() {
  // The names are set before the entry is handed on, so the page and its files start from the same
  // complete entry.
  PageEntry entry = PageEntry::flow();
  entry.md = entry.id + ".md";
  entry.ink = entry.id + ".ink.json";
  auto p = std::make_shared<Pg>(entry);
  p->files.emplace("/nowhere", entry, false);
  return p;
}

// The key handler on a live page state, with a pretend popup made of a flag and a counter. The
// callbacks capture this, so a rig must stay where it was built and not be copied or moved.
struct KeysRig {
  EditorRig rig;
  EditorKeys keys;
  int popupCloses = 0;
  bool popup = false;
  // The keys are bound to the state inside rig, so rig has to stay declared above keys: members
  // are built in declaration order.
  explicit KeysRig(bool sheet) : rig(sheet), keys(*rig, nullptr) {
    keys.popupOpen = [this] { return popup; };
    // Closing clears the flag as a real popup would, so the next Escape finds no popup and goes on
    // to the editor; the counter shows how often the handler asked.
    keys.closePopup = [this] {
      popup = false;
      ++popupCloses;
    };
    rig.show({writablePage()});
    // Wiring comes after show(), because show() replaces the pages and the journal has to be tied
    // to the page that stays.
    journal::wire(*rig, *rig->pages.first());
  }
  InkPageState& st() { return *rig; }
};

// Builds the event as if the pages themselves had the focus: the last value is ownFocus, which a
// test clears afterwards to play a focused field. The text is passed apart from the key, so a case
// can give a control character or none.
EditorKey press(int key, Qt::KeyboardModifiers mods = {}, QString text = {}, bool repeat = false) {
  return {key, mods, std::move(text), repeat, true};
}

// A page without a text controller reads as empty, so an empty result alone does not prove that
// the page can hold text.
QString text(Pg& page) {
  return page.text ? page.text->value().text : QString();
}

}  // namespace

// Each key of the paged layout with nothing focused: whether it is used and what it did.
TEST(EditorKeys, PagedLayoutKeysAndTheirEffects) {
  // One key press: setup prepares the state, handled is the expected answer of pdfKey, and check
  // gets the scale measured after setup, so zooms are judged as ratios whatever the fitted scale
  // is.
  struct Case {
    const char* name;
    EditorKey key;
    bool handled;
    std::function<void(InkPageState&)> setup;
    std::function<void(InkPageState&, double scaleBefore)> check;
  };
  const auto none = [](InkPageState&) {};
  const auto nothing = [](InkPageState&, double) {};
  const Case cases[] = {
      {"ctrl equals zooms in", press(Qt::Key_Equal, Qt::ControlModifier), true, none,
       [](InkPageState& s, double before) { EXPECT_NEAR(s.scale / before, 1.25, 1e-6); }},
      {"meta plus zooms in", press(Qt::Key_Plus, Qt::MetaModifier | Qt::ShiftModifier), true, none,
       [](InkPageState& s, double before) { EXPECT_NEAR(s.scale / before, 1.25, 1e-6); }},
      {"keypad plus zooms in", press(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier), true, none,
       [](InkPageState& s, double before) { EXPECT_NEAR(s.scale / before, 1.25, 1e-6); }},
      {"held ctrl equals keeps zooming", press(Qt::Key_Equal, Qt::ControlModifier, {}, true), true, none,
       [](InkPageState& s, double before) { EXPECT_NEAR(s.scale / before, 1.25, 1e-6); }},
      {"ctrl minus zooms out", press(Qt::Key_Minus, Qt::ControlModifier), true,
       [](InkPageState& s) {
         // Starts from a view zoomed about the middle of the 1000 x 800 viewport. The scale is
         // read after this, so the expected 0.8 is one step out from here, the inverse of the 1.25
         // step in.
         s.zoomAt({500, 400}, 2);
       },
       [](InkPageState& s, double before) { EXPECT_NEAR(s.scale / before, 0.8, 1e-6); }},
      {"ctrl 0 fits the page", press(Qt::Key_0, Qt::ControlModifier), true,
       [](InkPageState& s) {
         s.zoomAt({500, 400}, 2);
       },
       [](InkPageState& s, double) {
         // The zoom must be exactly 1, with no tolerance, and the scale must match the fit; the
         // earlier scale plays no part here.
         EXPECT_EQ(s.zoom, 1);
         EXPECT_DOUBLE_EQ(s.scale, s.fit());
       }},
      {"ctrl and another key passes on", press(Qt::Key_K, Qt::ControlModifier), false, none, nothing},
      {"space scrolls a screen down", press(Qt::Key_Space, {}, " "), true, none,
       [](InkPageState& s, double) { EXPECT_NEAR(s.glideLeft.y(), 0.85 * 800, 1e-6); }},
      {"shift space scrolls up", press(Qt::Key_Space, Qt::ShiftModifier, " "), true, none,
       [](InkPageState& s, double) { EXPECT_NEAR(s.glideLeft.y(), -0.85 * 800, 1e-6); }},
      {"held space keeps scrolling", press(Qt::Key_Space, {}, " ", true), true, none,
       [](InkPageState& s, double) { EXPECT_NEAR(s.glideLeft.y(), 0.85 * 800, 1e-6); }},
      {"p chooses the pen", press(Qt::Key_P, {}, "p"), true, [](InkPageState& s) { s.tool = Tool::eraser; },
       [](InkPageState& s, double) { EXPECT_EQ(s.tool, Tool::pen); }},
      {"e chooses the eraser", press(Qt::Key_E, {}, "e"), true, none,
       [](InkPageState& s, double) { EXPECT_EQ(s.tool, Tool::eraser); }},
      {"h presses the highlighter", press(Qt::Key_H, {}, "h"), true, none,
       [](InkPageState& s, double) { EXPECT_EQ(s.tool, Tool::highlighter); }},
      {"t turns text box mode on", press(Qt::Key_T, {}, "t"), true, none,
       [](InkPageState& s, double) { EXPECT_TRUE(s.textMode); }},
      {"held p does nothing", press(Qt::Key_P, {}, "p", true), false, [](InkPageState& s) { s.tool = Tool::eraser; },
       [](InkPageState& s, double) { EXPECT_EQ(s.tool, Tool::eraser); }},
      {"shift p does nothing", press(Qt::Key_P, Qt::ShiftModifier, "P"), false,
       [](InkPageState& s) { s.tool = Tool::eraser; },
       [](InkPageState& s, double) { EXPECT_EQ(s.tool, Tool::eraser); }},
      {"alt e passes on", press(Qt::Key_E, Qt::AltModifier, "e"), false, none,
       [](InkPageState& s, double) { EXPECT_EQ(s.tool, Tool::pen); }},
      {"escape drops text box mode", press(Qt::Key_Escape), true, [](InkPageState& s) { s.textMode = true; },
       [](InkPageState& s, double) { EXPECT_FALSE(s.textMode); }},
      {"escape with nothing to drop passes on", press(Qt::Key_Escape), false, none, nothing},
      {"delete with nothing chosen passes on", press(Qt::Key_Delete), false, none, nothing},
      {"another letter passes on", press(Qt::Key_K, {}, "k"), false, none, nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each row keeps a tool, glide or text mode left by one key from deciding the
    // next.
    KeysRig r(false);
    c.setup(r.st());
    // Read between setup and the press. Taken before setup, it would mix the zoom made by setup
    // into the ratio.
    const double before = r.st().scale;
    EXPECT_EQ(r.keys.pdfKey(c.key), c.handled);
    c.check(r.st(), before);
  }
}

// With a text field or a control focused, or a box open, the page keys stay
// out; only the popup's Escape and the PDF copy come first.
TEST(EditorKeys, FocusElsewhereOrAnOpenBoxLeavesThePageAlone) {
  // Keys that the paged layout would use, or could use, if the pages had the focus and no box were
  // open.
  struct Case {
    const char* name;
    EditorKey key;
  };
  const Case cases[] = {
      {"p", press(Qt::Key_P, {}, "p")},  {"space", press(Qt::Key_Space, {}, " ")},
      {"delete", press(Qt::Key_Delete)}, {"ctrl equals", press(Qt::Key_Equal, Qt::ControlModifier)},
      {"escape", press(Qt::Key_Escape)},
  };
  for (const bool boxOpen : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (boxOpen ? " with a box open" : " with a field focused"));
      KeysRig r(false);
      // Text box mode is on so that Escape has something to drop; its staying on shows that the
      // key was left alone.
      r.st().textMode = true;
      EditorKey k = c.key;
      // The two obstacles are tried apart: an open box keeps ownFocus true, and a focused field
      // has no box. Either one alone must be enough to stop the key.
      if (boxOpen)
        r.st().editing = TextBox(QPointF(10, 10), "box", 1.55, 17);
      else
        k.ownFocus = false;
      const double scale = r.st().scale;
      EXPECT_FALSE(r.keys.pdfKey(k));
      EXPECT_EQ(r.st().tool, Tool::pen);
      EXPECT_EQ(r.st().scale, scale);
      // Space would leave a glide of 680 here (0.85 x 800), so a null point shows that no scroll
      // was started.
      EXPECT_EQ(r.st().glideLeft, QPointF());
      EXPECT_TRUE(r.st().textMode);
    }
  }
}

TEST(EditorKeys, EscapeClosesThePopupFirstThenDropsSelections) {
  KeysRig r(false);
  r.st().textMode = true;
  r.popup = true;
  EditorKey esc = press(Qt::Key_Escape);
  // The popup is looked at before the focus: with ownFocus false the Escape is still used, while
  // without a popup the same press would be passed on.
  esc.ownFocus = false;  // the popup has the focus
  EXPECT_TRUE(r.keys.pdfKey(esc));
  EXPECT_EQ(r.popupCloses, 1);
  EXPECT_TRUE(r.st().textMode) << "the first Escape closes only the popup";
  // The callback has cleared the popup flag, so this second Escape reaches the page and drops text
  // box mode; the close count stays at 1.
  esc.ownFocus = true;
  EXPECT_TRUE(r.keys.pdfKey(esc));
  EXPECT_FALSE(r.st().textMode);
  EXPECT_EQ(r.popupCloses, 1);
}

// In the sheet the letters are typed; the tools are on Ctrl + 1 to 4.
TEST(EditorKeys, SheetLayoutTypesLettersAndPicksToolsByDigit) {
  // Unlike the table of the paged layout, this test keeps one rig throughout, so the order of the
  // presses matters.
  KeysRig r(true);
  Pg& page = *r.st().pages.first();
  EXPECT_TRUE(r.keys.pdfKey(press(Qt::Key_E, {}, "e")));
  EXPECT_EQ(r.st().tool, Tool::pen) << "E types instead of choosing the eraser";
  EXPECT_EQ(text(page), "e");
  EXPECT_TRUE(r.keys.pdfKey(press(Qt::Key_Space, {}, " ")));
  EXPECT_NEAR(r.st().glideLeft.y(), 0.85 * 800, 1e-6) << "Space still scrolls";
  // Tab, Backspace and Delete arrive with a text of their own, the control characters 9, 8 and
  // 127. They must not be typed into the page just because that text is not empty.
  EXPECT_FALSE(r.keys.pdfKey(press(Qt::Key_Tab, {}, "\t")));
  EXPECT_FALSE(r.keys.pdfKey(press(Qt::Key_Backspace, {}, "\b")));
  EXPECT_FALSE(r.keys.pdfKey(press(Qt::Key_Delete, {}, QString(QChar(127)))));

  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    Tool tool;
  };
  // The eraser comes first because the rig starts with the pen; that way Ctrl + 1 has a real
  // change to make. The repeated lasso row shows that a second press does not switch the tool
  // back.
  const Case cases[] = {
      {Qt::Key_3, Qt::ControlModifier, Tool::eraser},   {Qt::Key_1, Qt::ControlModifier, Tool::pen},
      {Qt::Key_2, Qt::MetaModifier, Tool::highlighter}, {Qt::Key_4, Qt::ControlModifier, Tool::lasso},
      {Qt::Key_4, Qt::ControlModifier, Tool::lasso},  // picking the lasso again keeps it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Turned on again for each row, since picking a tool has to end text box mode as well, even
    // when the tool is already the chosen one.
    r.st().textMode = true;
    // pdfKey is asked first and must decline; a digit used by both handlers would act twice.
    EXPECT_FALSE(r.keys.pdfKey(press(c.key, c.mods)));
    EXPECT_TRUE(r.keys.toolKey(press(c.key, c.mods)));
    EXPECT_EQ(r.st().tool, c.tool);
    EXPECT_FALSE(r.st().textMode);
  }
  // The two edges of the rule: a digit past 4 is no tool, and an added Shift makes even Ctrl + 1 a
  // different key.
  EXPECT_FALSE(r.keys.toolKey(press(Qt::Key_5, Qt::ControlModifier)));
  EXPECT_FALSE(r.keys.toolKey(press(Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier)));

  KeysRig paged(false);
  EXPECT_FALSE(paged.keys.toolKey(press(Qt::Key_3, Qt::ControlModifier)));
  EXPECT_EQ(paged.st().tool, Tool::pen) << "in paged mode Ctrl+3 does nothing here";
}

TEST(EditorKeys, TypingFirstAppendsOnItsOwnLine) {
  struct Case {
    QString before;
    QString after;
  };
  // A line break is added only when text stands before the letter and does not already end in one:
  // "Sums" gains a break, "Sums\n" does not, and an empty page starts straight with the letter.
  const Case cases[] = {{"", "a"}, {"Sums", "Sums\na"}, {"Sums\n", "Sums\na"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.toStdString());
    KeysRig r(true);
    Pg& page = *r.st().pages.first();
    // The caret is put at the very start, so an insertion at the caret would give "aSums"; the
    // expected result proves that the letter goes to the end.
    page.text->setValue(TextValue{c.before, Selection::caret(0), {-1, -1}});
    EXPECT_TRUE(r.keys.typeFirst("a"));
    EXPECT_EQ(text(page), c.after);
    // The caret must follow the letter, so typing goes on from there: for "Sums\na" it stands at
    // 6.
    EXPECT_EQ(page.text->value().selection, Selection::caret(int(c.after.size())));
  }
}

TEST(EditorKeys, TypingFirstSkipsCanvasAndReadOnlyPages) {
  for (const bool canvas : {true, false}) {
    SCOPED_TRACE(canvas ? "canvas" : "read-only");
    KeysRig r(true);
    // Replaces the writable page the rig was built with, so a refusal comes from the kind of page
    // and not from the layout.
    r.rig.show({canvas ? canvasPage() : textPage()});
    EXPECT_FALSE(r.keys.typeFirst("a"));
  }
}

TEST(EditorKeys, ShortcutRowsFollowTheLayout) {
  const auto keysOf = [](bool sheet) {
    QStringList out;
    for (const ShortcutRow& r : shortcutRows(sheet)) out << r.keys;
    return out;
  };
  EXPECT_EQ(keysOf(false),
            QStringList({"Space", "Shift + Space", "Ctrl + wheel", "Ctrl + plus, minus", "Ctrl + 0", "P", "E", "H", "T",
                         "Ctrl + Z", "Ctrl + Y", "Ctrl + C", "Ctrl + V", "Delete", "Tab", "Esc"}));
  EXPECT_EQ(keysOf(true), QStringList({"Space", "Shift + Space", "Ctrl + wheel", "Ctrl + plus, minus", "Ctrl + 0",
                                       "Ctrl + Z", "Ctrl + Y", "Ctrl + C", "Ctrl + V", "Delete", "Tab", "Esc",
                                       "Ctrl + 1", "Ctrl + 2", "Ctrl + 3", "Ctrl + 4"}));
  EXPECT_EQ(shortcutRows(true).back().what, "Lasso");
  // Counting from 0, row 8 is "T" in the paged list; a row added above it moves this index.
  EXPECT_EQ(shortcutRows(false)[8].what, "Text box, then click the page");
}

// The dialog opens from the editor's menu and every row it lists that is the
// page's own key works when pressed on the pages area.
TEST(EditorKeys, TheDialogsRowsWorkOnTheScreen) {
  for (const bool sheet : {false, true}) {
    SCOPED_TRACE(sheet ? "sheet" : "paged");
    EditorRig rig(sheet);
    // The screen holds on to the state inside rig, so rig is declared first and outlives it.
    EditorScreen screen(*rig);
    rig->pages = {writablePage()};
    journal::wire(*rig, *rig->pages.first());
    screen.resize(1280, 800);
    screen.show();
    screen.activateWindow();
    QCoreApplication::processEvents();
    PagesArea& area = screen.pagesArea();
    area.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &area);

    // The item follows "Reset view" in the editor's menu and opens the
    // dialog, one bold keys label per row.
    screen.popups().openPopup("more", &area);
    ASSERT_TRUE(screen.popups().shown());
    QStringList items;
    for (DsMenuRow* row : screen.popups().shown()->findChildren<DsMenuRow*>()) items << row->objectName();
    // Guards the next check: a missing "Reset view" gives -1, and -1 + 1 = 0 would match a
    // "Keyboard shortcuts" item that stood first.
    ASSERT_GE(items.indexOf("Reset view"), 0);
    EXPECT_EQ(items.indexOf("Keyboard shortcuts"), items.indexOf("Reset view") + 1) << items.join(", ").toStdString();
    QMetaObject::invokeMethod(screen.popups().shown()->findChild<DsMenuRow*>("Keyboard shortcuts"), "activate");
    // The dialog need not be there when activate returns, so the test waits for it instead of
    // looking once.
    ASSERT_TRUE(waitUntil([&] { return screen.window()->findChild<DialogFrame*>() != nullptr; }));
    EXPECT_FALSE(rig->popup) << "the menu closes first";
    auto* frame = screen.window()->findChild<DialogFrame*>();
    ASSERT_TRUE(frame);
    QStringList listed;
    for (QLabel* l : frame->findChildren<QLabel*>("shortcut-keys")) {
      EXPECT_EQ(l->font().weight(), QFont::Bold);
      listed << l->text();
    }
    QStringList expected;
    for (const ShortcutRow& r : shortcutRows(sheet)) expected << r.keys;
    EXPECT_EQ(listed, expected);
    auto* route = screen.window()->findChild<DsDialogRoute*>();
    ASSERT_TRUE(route);
    // The dialog has to go and the pages area must get the focus back before the rows are pressed,
    // or the keys would meet a focus elsewhere.
    route->dismiss();
    QCoreApplication::processEvents();
    area.setFocus();

    // Each listed row of the page's keys, pressed, and what it must change.
    using Check = std::function<void()>;
    InkPageState& s = *rig;
    // Keyed by the text shown in the row; the first function presses the key and the second checks
    // the result. Both capture by reference, so they hold only within this turn of the loop.
    const std::map<QString, std::pair<std::function<void()>, Check>> effects{
        {"Space", {[&] { QTest::keyClick(&area, Qt::Key_Space); }, [&] { EXPECT_GT(s.glideLeft.y(), 0); }}},
        {"Shift + Space",
         {[&] { QTest::keyClick(&area, Qt::Key_Space, Qt::ShiftModifier); }, [&] { EXPECT_LT(s.glideLeft.y(), 0); }}},
        {"Ctrl + plus, minus",
         {[&] { QTest::keyClick(&area, Qt::Key_Equal, Qt::ControlModifier); },
          [&] { EXPECT_NEAR(s.zoom, 1.25, 1e-6); }}},
        {"Ctrl + 0",
         {[&] {
            // The loop resets the view before each row, so it is zoomed here first; otherwise Ctrl
            // + 0 would have nothing to undo.
            s.zoomAt({500, 400}, 2);
            QTest::keyClick(&area, Qt::Key_0, Qt::ControlModifier);
          },
          [&] { EXPECT_EQ(s.zoom, 1); }}},
        {"P",
         {[&] {
            // The loop leaves the pen chosen, so another tool is set first to make the key's
            // effect visible.
            s.tool = Tool::eraser;
            QTest::keyClick(&area, Qt::Key_P);
          },
          [&] { EXPECT_EQ(s.tool, Tool::pen); }}},
        {"E", {[&] { QTest::keyClick(&area, Qt::Key_E); }, [&] { EXPECT_EQ(s.tool, Tool::eraser); }}},
        {"H", {[&] { QTest::keyClick(&area, Qt::Key_H); }, [&] { EXPECT_EQ(s.tool, Tool::highlighter); }}},
        {"T", {[&] { QTest::keyClick(&area, Qt::Key_T); }, [&] { EXPECT_TRUE(s.textMode); }}},
        {"Esc",
         {[&] {
            s.textMode = true;
            QTest::keyClick(&area, Qt::Key_Escape);
          },
          [&] { EXPECT_FALSE(s.textMode); }}},
        {"Ctrl + 1",
         {[&] { QTest::keyClick(&area, Qt::Key_1, Qt::ControlModifier); }, [&] { EXPECT_EQ(s.tool, Tool::pen); }}},
        {"Ctrl + 2",
         {[&] { QTest::keyClick(&area, Qt::Key_2, Qt::ControlModifier); },
          [&] { EXPECT_EQ(s.tool, Tool::highlighter); }}},
        {"Ctrl + 3",
         {[&] { QTest::keyClick(&area, Qt::Key_3, Qt::ControlModifier); }, [&] { EXPECT_EQ(s.tool, Tool::eraser); }}},
        {"Ctrl + 4",
         {[&] { QTest::keyClick(&area, Qt::Key_4, Qt::ControlModifier); }, [&] { EXPECT_EQ(s.tool, Tool::lasso); }}},
    };
    int walked = 0;
    for (const ShortcutRow& row : shortcutRows(sheet)) {
      const auto it = effects.find(row.keys);
      // Rows without an entry are passed over silently, which is why the walked count is checked
      // at the end.
      if (it == effects.end()) continue;  // keys of the text fields, the journal and the wheel
      SCOPED_TRACE(row.keys.toStdString());
      // Each row starts from the same state. The glide matters most: what Space leaves downward
      // could hide the upward glide that Shift + Space must show.
      s.resetView();
      s.stopCoast();
      s.glideLeft = {};
      s.tool = Tool::pen;
      s.textMode = false;
      it->second.first();
      it->second.second();
      ++walked;
    }
    // Nine in both layouts: four scroll and zoom rows plus Esc, and then P, E, H and T when paged
    // or Ctrl + 1 to 4 in the sheet. A renamed row would lower the count.
    EXPECT_EQ(walked, 9);
  }
}

// With a PDF page in view the letter opens a text box 96 units below the
// view's top, right of the page when the view reaches that far.
TEST(EditorKeys, TypingFirstOnAPdfPageOpensABoxHoldingTheLetter) {
  KeysRig r(true);
  PgRef pdf = pdfPage();
  pdf->files.emplace("/nowhere", *pdf->entry, true);
  r.rig.show({pdf}, 1000, 800);
  InkPageState& s = r.st();
  // The letter goes through pdfKey as a real press would, so this also covers the way from the key
  // to the new box.
  ASSERT_TRUE(r.keys.pdfKey(press(Qt::Key_A, {}, "a")));
  ASSERT_TRUE(s.editing);
  ASSERT_TRUE(s.ctl);
  EXPECT_EQ(s.ctl->value().text, "a");
  EXPECT_EQ(s.ctl->value().selection, Selection::caret(1));
  // Turns the view's edges into page units by taking off the offset and dividing by the scale: an
  // offset of -200 at scale 2 puts the view's top at 100.
  const double viewTop = -s.offset.y() / s.scale;
  const double viewRight = (s.viewport.width() - s.offset.x()) / s.scale - pdf->left;
  // Up to and including 992 the box starts 32 units in from the view's left edge; beyond that it
  // starts at 752, beside the page.
  const double x = viewRight <= 992 ? -s.offset.x() / s.scale - pdf->left + 32 : 752;
  // A view that starts above the page counts from the page's top: a difference of -20 becomes 0,
  // which gives y = 96 and not 76.
  const QPointF point(x, std::max(0.0, viewTop - pdf->top) + 96);
  // The box's corner lies just above and left of the point its first line starts at.
  const QPointF corner = s.editing->at();
  // Bounds rather than exact values, so the box's inner margins may change a little without
  // breaking the test.
  EXPECT_GE(point.x() - corner.x(), 0);
  EXPECT_LT(point.x() - corner.x(), 10);
  EXPECT_GT(point.y() - corner.y(), 0);
  EXPECT_LT(point.y() - corner.y(), 30);
}
