// The editing tools of typed text in the editor's screen on the offscreen
// platform: the shortcuts and indent keys on page text and in a text box,
// the format bar and its style chip, the style menu and the line spacing
// popup, the link dialog, copy, cut and paste through the system clipboard,
// and the context menu of the fields.
#include "app/pages/text_tools.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "app/design/dock_button.h"
#include "app/design/ds.h"
#include "app/design/ds_menu.h"
#include "app/editor/editor_bars.h"
#include "app/editor/editor_popups.h"
#include "app/editor/editor_screen.h"
#include "app/editor/note_save.h"
#include "app/editor/pages_area.h"
#include "app/model/markdown.h"
#include "app/model/text_box_geometry.h"
#include "app/pages/link_dialog.h"
#include "app/pages/page_text_layer.h"
#include "app/pages/page_texts.h"
#include "app/pages/text_box_tool.h"
#include "app/pages/text_field_host.h"
#include "app/pages/text_focus.h"
#include "tests/editor/editor_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

// The rig's clock counts microseconds, so the 100'000 that key() adds is a tenth of this.
constexpr std::int64_t second = 1'000'000;
// A formula takes one character in a text's value, whatever the length of its LaTeX. Selections
// below count it as one.
const QString F(formulaChar);

// An editor screen on one text page of a note folder, with the autosave and
// no motion, so popups and dialogs open and close at once.
struct ToolsRig {
  // Declared first so that it is destroyed last: the folder must outlast the screen and the saver
  // that work in it.
  QTemporaryDir tmp;
  std::unique_ptr<EditorRig> rig;
  std::shared_ptr<NoteSave> save;
  std::unique_ptr<EditorScreen> screen;
  PgRef page;
  bool inBox = false;

  // The order matters: the page and its files must be in the state before the saver attaches and
  // the screen is built, and the window must be active before a text can take the keyboard. At the
  // end either a new box or the page text has the focus, so a test can send keys at once.
  explicit ToolsRig(bool box = false) : inBox(box) {
    Ds::setReducedMotionForTest(true);
    InkPage note;
    note.folder = QDir(tmp.path());
    rig = std::make_unique<EditorRig>(false, note);
    rig->still = true;
    PageEntry entry = PageEntry::flow();
    entry.md = "pages/" + entry.id + ".md";
    entry.ink = "pages/" + entry.id + ".ink.json";
    page = std::make_shared<Pg>(entry);
    page->files.emplace(tmp.path(), entry, false);
    st().pages = {page};
    st().dir = QDir(tmp.path());
    save = NoteSave::attach(st());
    screen = std::make_unique<EditorScreen>(st());
    st().hooks.wire(*page);
    st().start();
    screen->resize(1000, 900);
    screen->show();
    screen->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    screen->refresh();
    QCoreApplication::processEvents();
    if (box) {
      st().boxTool->newBoxAt({300, 300});
    } else {
      area().texts().focus(*page);
    }
    settle();
  }
  // Tears down from the outside in: the screen goes while the state it shows still exists, then
  // the state, and then the pending saves and pool jobs are waited for. Only after this body do
  // the members go, so no job is left to write into a removed folder.
  ~ToolsRig() {
    screen.reset();
    st().dispose();
    await(save->idle());
    QThreadPool::globalInstance()->waitForDone();
    Ds::setReducedMotionForTest(std::nullopt);
  }

  InkPageState& st() { return **rig; }
  PagesArea& area() { return screen->pagesArea(); }
  TextFieldHost& host() { return area().texts().host(); }
  PageText& text() { return inBox ? boxTextOf(st()) : textOf(*page); }
  // Dereferences what fieldOf returns, so the page must have its field; the focus call in the
  // constructor comes first.
  TextField& field() { return inBox ? st().boxTool->field() : *area().texts().fieldOf(*page); }
  TextTools& tools() { return *screen->findChild<TextTools*>(); }
  // The journal's entries (a box keeps its own history while open).
  int entries() { return int(st().journal.size()); }
  // Replaces the whole text, so one rig can run many cases. The selection counts characters of the
  // text without its inline marks: in "**one** two", {0, 7} covers all of "one two". The jump of
  // two seconds keeps the next edit from joining what came before.
  void put(const QString& markdown, Selection sel) {
    text().load(markdown);
    text().setValue(TextValue{text().value().text, sel, {-1, -1}});
    rig->clock.advance(2 * second);
  }
  // Keys go to the shared host, not to the field, on page text and in a box alike.
  void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(&host(), k, mods);
    rig->clock.advance(100'000);  // well within a second: only commands part entries
  }
  // Leaves the clock alone, so all the characters fall at one instant. toLatin1 limits the keys to
  // Latin-1.
  void type(const QString& keys) {
    for (const QChar c : keys) QTest::keyClick(&host(), c.toLatin1());
  }
  // Runs what waits on the event loop, closed popups' deletions included.
  void settle() {
    // One round is not enough, as a handled event or a deletion can post further events. Deferred
    // deletions are sent by hand because processEvents alone does not run them here.
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // A control of the format bar by its key.
  QWidget* item(const QString& key) {
    settle();
    // The object name is tried before a dock button's label. Hidden widgets are passed over, and
    // null means that nothing visible matches.
    for (QWidget* w : screen->findChildren<QWidget*>(key))
      if (w->isVisible()) return w;
    for (DockButton* b : screen->findChildren<DockButton*>())
      if (b->label() == key && b->isVisible()) return b;
    return nullptr;
  }
  DockButton* button(const QString& label) { return qobject_cast<DockButton*>(item(label)); }
  // Activates the control directly, without a mouse event, so its place on the screen plays no
  // part. A failed assertion leaves only this helper; the calling test runs on with the failure
  // recorded.
  void press(const QString& key) {
    auto* p = qobject_cast<DsPressable*>(item(key));
    ASSERT_NE(p, nullptr) << key.toStdString();
    p->activate();
    settle();
  }
  // The labels of the context row, in order.
  QStringList barLabels() {
    QStringList out;
    for (const ContextItem& c : screen->bars().contextItems()) out << c.label;
    return out;
  }
  // Null means that no dialog is open, and tests use it to prove that too. Settling first matters:
  // a dialog that was just closed would otherwise still be found until its deletion ran.
  QLineEdit* linkField() {
    settle();
    return screen->window()->findChild<QLineEdit*>("link-address");
  }
};

std::string str(const QString& s) {
  return s.toStdString();
}

QString clipboardText() {
  return QGuiApplication::clipboard()->text();
}
// The clipboard takes ownership, so pass an object made with new and do not delete it.
void setClipboard(QMimeData* data) {
  QGuiApplication::clipboard()->setMimeData(data);
}

TEST(Indented, TabAndShiftTabFollowTheCaretAndTheLineStart) {
  struct Case {
    const char* name;
    QString text;
    Selection sel;
    bool forward;
    std::optional<QString> out;
    // Compared only when out holds a text.
    int caret;
  };
  // Two rules show in the numbers. With spaces right before the caret, those go: in the third row
  // the caret moves from 9 to 7. With other text before it, up to four leading spaces of the line
  // go: "      xy" with the caret at 8 becomes "  xy" with the caret at 4. For a selection the end
  // counts, so {4, 8} ends as a caret at 8 - 4 = 4.
  const Case cases[] = {
      {"tab replaces the selection", "one two", {0, 3}, true, "     two", 4},
      {"tab at a caret", "ab", {1, 1}, true, "a    b", 5},
      {"back removes the spaces before the caret", "      x  y", {9, 9}, false, "      xy", 7},
      {"back takes at most four", "      x", {6, 6}, false, "  x", 2},
      {"back with text before: leading spaces go", "      xy", {8, 8}, false, "  xy", 4},
      {"back never reaches over the line start", "a\n  b", {4, 4}, false, "a\nb", 2},
      {"back stops at the line start", "a\n  ", {4, 4}, false, "a\n", 2},
      {"back with nothing to take", "a\nb", {3, 3}, false, std::nullopt, 0},
      {"back on a selection collapses it", "    word", {4, 8}, false, "word", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TextValue> got = indented(TextValue{c.text, c.sel, {-1, -1}}, c.forward);
    ASSERT_EQ(got.has_value(), c.out.has_value());
    // Both sides agree that nothing changes, so there is no text or caret to compare.
    if (!got) continue;
    EXPECT_EQ(got->text, *c.out);
    EXPECT_EQ(got->selection, Selection::caret(c.caret));
  }
  EXPECT_FALSE(indented(TextValue{"ab", {-1, -1}, {-1, -1}}, true)) << "no selection, nothing happens";
}

TEST(TextTools, ShortcutsOnPageTextAndInABoxLeaveTheirTextSelectionAndOneEntryEach) {
  // One table serves page text and box, since the shortcuts must act alike in both. A false entry
  // leaves the history count unchecked, and an empty active list checks no style.
  struct Case {
    const char* name;
    QString markdown;
    Selection sel;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    QString out;
    Selection after;
    bool entry;          // one new history entry
    QStringList active;  // names the bar shows as on, when given
  };
  const Qt::KeyboardModifiers ctl = Qt::ControlModifier, meta = Qt::MetaModifier, shift = Qt::ShiftModifier;
  // In the row for all bold, the blank between the two words carries no bold, yet {0, 7} still
  // counts as fully bold and loses it. In the row for partly bold, "two" lacks it, so the same key
  // adds it instead.
  const Case cases[] = {
      {"bold at a caret in a word bolds the word",
       "one two",
       {1, 1},
       Qt::Key_B,
       ctl,
       "**one** two",
       {1, 1},
       true,
       {"bold"}},
      {"meta works as control", "one two", {5, 5}, Qt::Key_B, meta, "one **two**", {5, 5}, true, {"bold"}},
      {"bold between spaces only turns it on", "one  two", {4, 4}, Qt::Key_B, ctl, "one  two", {4, 4}, true, {"bold"}},
      {"partly bold becomes all bold", "**one** two", {0, 7}, Qt::Key_B, ctl, "**one two**", {0, 7}, true, {}},
      {"all bold loses bold, blanks do not count",
       "**one** **two**",
       {0, 7},
       Qt::Key_B,
       ctl,
       "one two",
       {0, 7},
       true,
       {}},
      {"italic", "one two", {0, 3}, Qt::Key_I, ctl, "*one* two", {0, 3}, true, {"italic"}},
      {"control shift x strikes through",
       "one two",
       {0, 3},
       Qt::Key_X,
       ctl | shift,
       "~~one~~ two",
       {0, 3},
       true,
       {"strike"}},
      {"shift must be held as listed", "one two", {0, 3}, Qt::Key_B, ctl | shift, "one two", {0, 3}, false, {}},
      // With Alt, Control is the AltGr of some keyboards: the field types.
      {"alt must not be held", "one two", {0, 3}, Qt::Key_B, ctl | Qt::AltModifier, "b two", {1, 1}, false, {}},
      {"control and meta together are none", "one two", {0, 3}, Qt::Key_I, ctl | meta, "one two", {0, 3}, false, {}},
      {"tab replaces the selection with four spaces",
       "one two",
       {0, 3},
       Qt::Key_Tab,
       {},
       "     two",
       {4, 4},
       false,
       {}},
      {"shift tab removes the spaces before the caret",
       "      x  y",
       {9, 9},
       Qt::Key_Backtab,
       shift,
       "      xy",
       {7, 7},
       false,
       {}},
  };
  // Each case loads its own text into the same rig, so no case depends on the result of the one
  // before.
  for (const bool box : {false, true}) {
    ToolsRig r(box);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(box ? "box: " : "page: ") + c.name);
      r.put(c.markdown, c.sel);
      const int before = r.entries();
      r.key(c.key, c.mods);
      EXPECT_EQ(str(r.text().markdown()), str(c.out));
      EXPECT_EQ(r.text().value().selection, c.after);
      if (c.entry && !box) {
        EXPECT_EQ(r.entries(), before + 1);
      }
      // The pending styles belong in the question: a caret between two spaces has no bold text
      // around it, and only the pending set tells that bold is on. Names beyond the listed ones do
      // not fail the check.
      const QStringList on = activeStyles(r.text().styled(), r.text().value().selection, r.text().pending());
      for (const QString& name : c.active) EXPECT_TRUE(on.contains(name)) << name.toStdString();
      // Cases that leave the markdown as it was, such as bold between spaces, have no text change
      // to take back and skip the undo.
      if (c.out != c.markdown) {
        // One undo step takes the command back.
        r.key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(str(r.text().markdown()), str(c.markdown));
      }
    }
  }
}

TEST(TextTools, BoldAtACaretOutsideAWordIsTakenByTheNextTypedTextAndShowsOn) {
  ToolsRig r;
  // Position 4 lies between the two spaces, so there is no word for the command to act on.
  r.put("one  two", {4, 4});
  r.key(Qt::Key_B, Qt::ControlModifier);
  ASSERT_NE(r.button("Bold"), nullptr);
  EXPECT_TRUE(r.button("Bold")->on());
  // The pending bold covers just the new character; the spaces on both sides stay plain.
  r.type("x");
  EXPECT_EQ(r.text().markdown(), "one **x** two");
}

TEST(TextTools, TwoFormatCommandsWithinASecondMakeTwoEntriesAndUndoStepsBack) {
  for (const bool box : {false, true}) {
    SCOPED_TRACE(box ? "box" : "page");
    ToolsRig r(box);
    r.put("one two", {0, 3});
    // The x replaces "one" and leaves the caret at 1, so Shift+Left below selects exactly that x.
    r.type("x");  // typing, then two commands at once after it
    // Counted after the typing, so the two entries expected below are those of the commands alone.
    const int before = r.entries();
    r.key(Qt::Key_Left, Qt::ShiftModifier);
    r.key(Qt::Key_B, Qt::ControlModifier);
    r.key(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(r.text().markdown(), "***x*** two");
    if (!box) {
      EXPECT_EQ(r.entries(), before + 2);
    }
    r.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(r.text().markdown(), "**x** two");
    // The second undo stops at the typed x: the typing is a step of its own and is not swept away
    // with the bold.
    r.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(r.text().markdown(), "x two");
  }
}

TEST(TextTools, TheFormatBarShowsItsItemsAndTheBoxItemsOnlyInABox) {
  // The bar "|" stands for a separator between groups. The list is compared whole, so order and
  // separators count as well as labels.
  const QStringList format{"Text style", "|",       "Bold", "Italic",      "Strikethrough", "Code",
                           "Link",       "Formula", "|",    "Bullet list", "Numbered list", "Task list"};
  {
    ToolsRig r;
    EXPECT_EQ(r.barLabels(), format);
    ASSERT_NE(r.item("Text style"), nullptr);
    EXPECT_EQ(r.item("Text style")->accessibleName(), "Text style, Normal text");
  }
  ToolsRig r(true);
  const QStringList boxItems{"|", "Text size",           "Smaller text", "size", "Bigger text", "Line spacing",
                             "|", "Delete this text box"};
  EXPECT_EQ(r.barLabels(), format + boxItems) << r.barLabels().join(",").toStdString();
  // The expected sizes come from the same step function on a throwaway box, so this test holds no
  // step amounts of its own.
  const double size = r.st().editing->size();
  r.press("Bigger text");
  EXPECT_EQ(r.st().editing->size(), textBox::stepSize(TextBox({0, 0}, "", 1.5, size), 1).size());
  r.press("Smaller text");
  EXPECT_EQ(r.st().editing->size(), size);

  // The line spacing popup steps the box's spacing and shows it.
  r.press("Line spacing");
  EXPECT_EQ(r.st().popup, QString("box"));
  EXPECT_TRUE(r.button("Line spacing")->on());
  // A copy, not a reference: the presses below change the open box, and the comparison needs the
  // spacing it had before.
  const TextBox before = *r.st().editing;
  r.press("More space between lines");
  EXPECT_EQ(r.st().editing->lineHeight(), textBox::stepHeight(before, 1).lineHeight());
  EXPECT_GT(r.st().editing->lineHeight(), before.lineHeight());
  r.press("Less space between lines");
  // Compared with one step up and one down as the step function computes them, which does not
  // assume that the two cancel out exactly.
  EXPECT_EQ(r.st().editing->lineHeight(), textBox::stepHeight(textBox::stepHeight(before, 1), -1).lineHeight());
  // The button toggles: pressing it again with the popup open closes it.
  r.press("Line spacing");
  EXPECT_FALSE(r.st().popup);

  // Comes last because the checks above all read the box that is being edited.
  r.press("Delete this text box");
  EXPECT_FALSE(r.st().editing);
}

TEST(TextTools, TheBarButtonsRunTheirCommandsOnPageTextAndInABoxAsOneUndoStep) {
  struct Case {
    const char* label;
    QString markdown;
    Selection sel;
    QString out;
  };
  // The third list row takes the numbers off again. Its end of 14 is the length of the three lines
  // with their numbers and line breaks, 4 + 1 + 4 + 1 + 4. The task list row has only a caret,
  // which is enough to turn its whole line into a task.
  const Case cases[] = {
      {"Bold", "one two", {4, 7}, "one **two**"},
      {"Italic", "one two", {1, 1}, "*one* two"},
      {"Strikethrough", "one two", {0, 7}, "~~one two~~"},
      {"Code", "word", {0, 4}, "`word`"},
      {"Bullet list", "a\nb", {0, 3}, "- a\n- b"},
      {"Numbered list", "a\nb\nc", {0, 5}, "1. a\n2. b\n3. c"},
      {"Numbered list", "1. a\n2. b\n3. c", {0, 14}, "a\nb\nc"},
      {"Task list", "milk", {2, 2}, "- [ ] milk"},
  };
  for (const bool box : {false, true}) {
    ToolsRig r(box);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(box ? "box: " : "page: ") + c.label);
      r.put(c.markdown, c.sel);
      r.press(c.label);
      EXPECT_EQ(str(r.text().markdown()), str(c.out));
      EXPECT_TRUE(r.text().focused()) << "the bar leaves the typing where it was";
      ASSERT_NE(r.button(c.label), nullptr);
      // Each command leaves its button lit except the one that removes an existing list, and only
      // the expected text tells the two numbered list rows apart.
      const bool cleared = QString(c.label) == "Numbered list" && c.out == "a\nb\nc";
      EXPECT_EQ(r.button(c.label)->on(), !cleared);
      r.key(Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(str(r.text().markdown()), str(c.markdown));
    }
    // The formula button opens a new formula at the caret; the link button the dialog.
    r.put("x", {1, 1});
    r.press("Formula");
    ASSERT_NE(r.text().formula(), nullptr);
    // The formula stands after the x, at the caret's place in the text.
    EXPECT_EQ(r.text().formulaAt(), 1);
    r.key(Qt::Key_Escape);
    // A caret inside the word is enough: the dialog then links all of "word".
    r.put("word", {1, 1});
    r.press("Link");
    ASSERT_NE(r.linkField(), nullptr);
    r.linkField()->setText("https://a.org");
    QTest::keyClick(r.linkField(), Qt::Key_Return);
    r.settle();
    EXPECT_EQ(str(r.text().markdown()), "[word](https://a.org)");
    EXPECT_FALSE(r.button("Link")->on()) << "the caret at the link's end does not continue it";
    // One step left puts the caret inside the linked word, where the button lights up.
    r.key(Qt::Key_Left);
    EXPECT_TRUE(r.button("Link")->on());
  }
}

TEST(TextTools, TheStyleMenuSetsTheLineStyleAndTitleOnAnEmptyLineIsPending) {
  for (const bool box : {false, true}) {
    SCOPED_TRACE(box ? "box" : "page");
    ToolsRig r(box);
    struct Case {
      const char* key;
      QString out;
    };
    // Each row loads plain "line" and selects only its first two characters, yet the style takes
    // the whole line. The last row picks the style the line already has and must leave it
    // unchanged.
    const Case cases[] = {{"style:title", "# line"},
                          {"style:heading", "## line"},
                          {"style:subheading", "### line"},
                          {"style:quote", "> line"},
                          {"style:normal", "line"}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.key);
      r.put("line", {0, 2});
      r.press("Text style");
      ASSERT_EQ(r.st().popup, QString("style"));
      // The rows are found by object name, so a change of their visible labels does not break this
      // test.
      auto* row = r.screen->findChild<DsMenuRow*>(c.key);
      ASSERT_NE(row, nullptr);
      row->activate();
      r.settle();
      // Choosing a row also closes the popup, with no further press needed.
      EXPECT_FALSE(r.st().popup);
      EXPECT_EQ(str(r.text().markdown()), str(c.out));
    }
    // An empty line has no characters to hold a style, so the choice has to wait for the first
    // typed text while the style chip already shows it.
    r.put("", {0, 0});
    r.press("Text style");
    r.screen->findChild<DsMenuRow*>("style:title")->activate();
    r.settle();
    EXPECT_EQ(r.item("Text style")->accessibleName(), "Text style, Title");
    r.type("Big");
    EXPECT_EQ(r.text().markdown(), "# Big");
  }
}

TEST(TextTools, TheLinkDialogLinksTheWordAndTrimsRemovesOrRefusesAddresses) {
  struct Case {
    const char* name;
    QString markdown;
    Selection sel;
    QString typed;  // empty: "Remove link"
    QString out;
    Selection after;
  };
  // In the first row the caret at 6 lies in "here", which spans 4 to 8. The word is linked, the
  // spaces around the address are dropped and the caret lands at 8, the link's end. The last row
  // splits one link in two: "two" loses it, and the blanks beside it end up outside both remaining
  // links.
  const Case cases[] = {
      {"the word at the caret",
       "see here now",
       {6, 6},
       "  https://a.org/x  ",
       "see [here](https://a.org/x) now",
       {8, 8}},
      {"mail", "write me", {6, 8}, "mailto:m@a.org", "write [me](mailto:m@a.org)", {8, 8}},
      {"a scheme in capitals", "go there", {3, 8}, "HTTPS://A.ORG", "go [there](HTTPS://A.ORG)", {8, 8}},
      {"no scheme is kept as typed", "go there", {3, 8}, "a.org", "go [there](a.org)", {8, 8}},
      {"only spaces remove it", "[ab](http://x.org)", {0, 2}, "   ", "ab", {2, 2}},
      {"remove inside a longer link unlinks only that word",
       "[one two three](http://x.org)",
       {4, 7},
       "",
       "[one](http://x.org) two [three](http://x.org)",
       {7, 7}},
  };
  ToolsRig r;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r.put(c.markdown, c.sel);
    r.key(Qt::Key_K, Qt::ControlModifier);
    QLineEdit* field = r.linkField();
    ASSERT_NE(field, nullptr);
    // Only a truly empty entry uses the button. The row with three spaces goes through the field
    // and Return, to show that a blank address removes the link as well.
    if (c.typed.isEmpty()) {
      auto* remove = r.screen->window()->findChild<DsPressable*>("Remove link");
      ASSERT_NE(remove, nullptr);
      remove->activate();
    } else {
      field->setText(c.typed);
      QTest::keyClick(field, Qt::Key_Return);
    }
    r.settle();
    // The dialog must be gone before the next case, or its lookup would find the old field.
    EXPECT_EQ(r.linkField(), nullptr);
    EXPECT_EQ(str(r.text().markdown()), str(c.out));
    EXPECT_EQ(r.text().value().selection, c.after);
  }
  // Addresses that would never open stay in the open dialog, selected.
  for (const QString refused : {"javascript:alert(1)", "file:///etc/passwd", " data:text/html,x", "localhost:80"}) {
    SCOPED_TRACE(str(refused));
    r.put("click me", {6, 8});
    r.key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_NE(r.linkField(), nullptr);
    // Setting the text from code leaves nothing selected, so the selection found after Return was
    // made by the refusal.
    r.linkField()->setText(refused);
    QTest::keyClick(r.linkField(), Qt::Key_Return);
    r.settle();
    ASSERT_NE(r.linkField(), nullptr);
    // The whole entry is still there untrimmed, with the leading space of the third address, ready
    // to be typed over.
    EXPECT_EQ(r.linkField()->selectedText(), refused);
    // The button must refuse just as Return does; only Escape closes the dialog, and the text
    // stays unlinked.
    r.screen->window()->findChild<DsPressable*>("Done")->activate();
    r.settle();
    ASSERT_NE(r.linkField(), nullptr);
    QTest::keyClick(r.linkField(), Qt::Key_Escape);
    r.settle();
    EXPECT_EQ(str(r.text().markdown()), "click me");
  }
  // A dismissed dialog changes nothing; a caret between spaces opens none.
  r.put("a word", {3, 3});
  r.key(Qt::Key_K, Qt::ControlModifier);
  ASSERT_NE(r.linkField(), nullptr);
  // The field starts empty because the word at the caret has no link yet.
  EXPECT_EQ(r.linkField()->text(), QString());
  QTest::keyClick(r.linkField(), Qt::Key_Escape);
  r.settle();
  EXPECT_EQ(r.text().markdown(), "a word");
  // The caret at 2 has a space on each side, so there is no word to link.
  r.put("a  b", {2, 2});
  r.key(Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(r.linkField(), nullptr);
}

TEST(TextTools, ALinkWithParenthesesAndBackslashesRoundTripsThroughTheSavedText) {
  ToolsRig r;
  r.put("see it", {4, 6});
  r.key(Qt::Key_K, Qt::ControlModifier);
  ASSERT_NE(r.linkField(), nullptr);
  // The last parenthesis has no partner and the doubled backslash is a single one in the string.
  // Written raw into markdown, such a parenthesis would end the address early, so both must be
  // escaped on writing and restored on reading.
  const QString address = "https://a.org/wiki/X_(y)\\z)";
  r.linkField()->setText(address);
  QTest::keyClick(r.linkField(), Qt::Key_Return);
  r.settle();
  const Styled back = parseMarkdown(r.text().markdown());
  EXPECT_EQ(back.text(), "see it");
  ASSERT_EQ(back.marks().size(), 1);
  // Exactly one mark over "it", at 4 to 6, with the address character for character as typed.
  EXPECT_EQ(back.marks()[0], Mark(Kind::link, 4, 6, address));
  // The dialog shows the stored address again.
  r.put(r.text().markdown(), {5, 5});
  r.key(Qt::Key_K, Qt::ControlModifier);
  ASSERT_NE(r.linkField(), nullptr);
  EXPECT_EQ(r.linkField()->text(), address);
  QTest::keyClick(r.linkField(), Qt::Key_Escape);
}

TEST(TextTools, ACopyPastesIntoAnotherNoteAsTheSameMarkdownAndGivesOtherProgramsLatex) {
  const QString markdown = "Some **bold** and [a link](https://a.org)\n- first $x^{2}$\n- then $\\frac{a}{b}$ end";
  {
    // This rig is gone before the second one is made, so the paste can rely only on what the
    // clipboard holds.
    ToolsRig from;
    // The first load is there to learn the length of the text, which is shorter than the markdown;
    // the second selects all of it.
    from.put(markdown, {0, 0});
    from.put(markdown, {0, int(from.text().value().text.size())});
    from.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(from.text().markdown(), markdown) << "a copy changes nothing";
  }
  // The plain text other programs read.
  EXPECT_EQ(clipboardText(), "Some bold and a link\n\u2022 first $x^{2}$\n\u2022 then $\\frac{a}{b}$ end");
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  // Our own format carries the styles that the plain text drops. That text keeps no bold and no
  // link address, but it does keep bullets as characters and formulas as LaTeX.
  EXPECT_TRUE(data->hasFormat(styledTextMime));
  EXPECT_FALSE(data->hasHtml());

  ToolsRig into;
  into.key(Qt::Key_V, Qt::ControlModifier);
  into.settle();
  // The bold, the link, the list and both formulas must come back, which the plain text alone
  // could not give.
  EXPECT_EQ(str(into.text().markdown()), str(markdown));
  into.entries();
}

TEST(TextTools, PlainTextFromOtherProgramsStaysPlainAndItsFormulasReturnOnlyFromOurCopy) {
  ToolsRig r;
  // The formula counts as one, so "a $x$ b" is five characters and {0, 5} selects all of it.
  r.put("a $x$ b", {0, 5});
  r.key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboardText(), "a $x$ b");
  // Another program puts the same text back with CR LF line ends: formulas return.
  r.put("a $x$ b\nline", {0, 10});
  r.key(Qt::Key_C, Qt::ControlModifier);
  // Holds plain text only, without our own format. It can be recognised only by comparing its text
  // with our last copy, and that comparison has to look past the different line ends.
  auto* crlf = new QMimeData;
  crlf->setText("a $x$ b\r\nline");
  setClipboard(crlf);
  r.put("", {0, 0});
  r.key(Qt::Key_V, Qt::ControlModifier);
  r.settle();
  EXPECT_EQ(str(r.text().markdown()), "a $x$ b\nline");
  // Other text is pasted as it is: dollars stay dollars, bold is not carried.
  auto* other = new QMimeData;
  other->setText("cost $5 and $x^2$");
  setClipboard(other);
  r.put("**in** ", {7, 7});
  r.key(Qt::Key_V, Qt::ControlModifier);
  r.settle();
  EXPECT_EQ(r.text().value().text, "in cost $5 and $x^2$");
  // The dollars gave no formula, although "$x^2$" has the shape of one.
  EXPECT_FALSE(r.text().value().text.contains(F));
}

TEST(TextTools, HtmlOnlyAndPictureOnlyClipboardsPasteNoTextAndOnlyThePasteKeyPlacesThePicture) {
  ToolsRig r;
  auto* html = new QMimeData;
  html->setHtml("<b>bold</b><script>x</script>");
  setClipboard(html);
  r.put("keep", {4, 4});
  r.key(Qt::Key_V, Qt::ControlModifier);
  r.settle();
  EXPECT_EQ(r.text().markdown(), "keep");
  // The HTML is neither turned into text nor placed as a picture.
  EXPECT_TRUE(r.page->doc()->pictures().isEmpty());
  // A picture alone: the context menu's paste takes nothing, the paste key places it.
  auto* picture = new QMimeData;
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::red);
  picture->setImageData(image);
  setClipboard(picture);
  // A point just inside the field's top left corner, turned from the field's own units into pixels
  // of the area that receives the event.
  const QPoint at = r.field().toPixels(QRectF(2, 2, 1, 1)).center().toPoint();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, r.area().mapToGlobal(at));
  QCoreApplication::sendEvent(&r.area(), &menu);
  r.settle();
  auto* paste = r.screen->window()->findChild<DsMenuRow*>("Paste");
  ASSERT_NE(paste, nullptr);
  paste->activate();
  // Waits for background work before checking that nothing arrived; otherwise a picture placed
  // late would slip past the check.
  QThreadPool::globalInstance()->waitForDone();
  r.settle();
  EXPECT_EQ(r.text().markdown(), "keep");
  EXPECT_TRUE(r.page->doc()->pictures().isEmpty());
  r.key(Qt::Key_V, Qt::ControlModifier);
  // Placing a picture takes turns of both the worker pool and the event loop, so this alternates
  // between them. It stops at the first picture and gives up after five rounds, so a failure ends
  // in the check below and not in a hang.
  for (int i = 0; i < 5 && r.page->doc()->pictures().isEmpty(); ++i) {
    QThreadPool::globalInstance()->waitForDone();
    r.settle();
  }
  EXPECT_EQ(r.text().markdown(), "keep");
  EXPECT_EQ(r.page->doc()->pictures().size(), 1);
}

TEST(TextTools, CutTakesTheSelectionAwayAsOneEntryAndLeavesLatexOnTheClipboard) {
  for (const bool box : {false, true}) {
    SCOPED_TRACE(box ? "box" : "page");
    ToolsRig r(box);
    // The range {4, 5} holds just the formula. Cutting it leaves the blanks from both sides next
    // to each other, hence the two spaces in the expected text.
    r.put("one $y_{1}$ two", {4, 5});
    const int before = r.entries();
    r.key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(r.text().markdown(), "one  two");
    EXPECT_EQ(r.text().value().selection, Selection::caret(4));
    EXPECT_EQ(clipboardText(), "$y_{1}$");
    if (!box) {
      EXPECT_EQ(r.entries(), before + 1);
    }
    r.put("one $z$ two", {4, 5});
    if (box) {
      // A read-only field only copies, and takes no paste.
      r.field().setReadOnly(true);
      r.key(Qt::Key_X, Qt::ControlModifier);
      // The cut left the formula in place, and the paste after it must not change the text either.
      EXPECT_EQ(str(r.text().markdown()), "one $z$ two");
      r.key(Qt::Key_V, Qt::ControlModifier);
      r.settle();
      EXPECT_EQ(str(r.text().markdown()), "one $z$ two");
      r.field().setReadOnly(false);
    }
    r.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), "$z$");
    r.put("", {0, 0});
    // Pasting our own copy into an empty text gives back a formula, not the characters of its
    // LaTeX.
    r.key(Qt::Key_V, Qt::ControlModifier);
    r.settle();
    EXPECT_EQ(r.text().markdown(), "$z$");
  }
}

TEST(TextTools, TheContextMenuRoutesCopyCutPasteAndSelectAll) {
  for (const bool box : {false, true}) {
    SCOPED_TRACE(box ? "box" : "page");
    ToolsRig r(box);
    // "alpha " is six characters and the formula the seventh, so {0, 7} ends right after it.
    r.put("alpha $q$ beta", {0, 7});
    // Opens the menu with a secondary press inside the text and runs the row with the given name.
    // The press must leave the selection alone, since Copy and Cut below both act on the one set
    // above.
    const auto menu = [&r](const QString& pick) {
      const QPoint at = r.field().toPixels(QRectF(2, 2, 1, 1)).center().toPoint();
      QContextMenuEvent e(QContextMenuEvent::Mouse, at, r.area().mapToGlobal(at));
      QCoreApplication::sendEvent(&r.area(), &e);
      r.settle();
      auto* row = r.screen->window()->findChild<DsMenuRow*>(pick);
      ASSERT_NE(row, nullptr) << pick.toStdString();
      row->activate();
      r.settle();
    };
    menu("Copy");
    EXPECT_EQ(clipboardText(), "alpha $q$");
    menu("Cut");
    EXPECT_EQ(r.text().markdown(), " beta");
    // Works at the caret the cut left at the start, so the text is whole again.
    menu("Paste");
    EXPECT_EQ(r.text().markdown(), "alpha $q$ beta");
    menu("Select all");
    EXPECT_EQ(r.text().value().selection, (Selection{0, int(r.text().value().text.size())}));
    // The Menu key opens it at the caret; outside the text a secondary press opens none.
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(0, 0), r.host().mapToGlobal(QPoint(0, 0)));
    // Sent to the host, which has the keyboard, and not to the area that gets the mouse events.
    QCoreApplication::sendEvent(&r.host(), &byKey);
    r.settle();
    auto* row = r.screen->window()->findChild<DsMenuRow*>("Copy");
    ASSERT_NE(row, nullptr);
    QTest::keyClick(row, Qt::Key_Escape);
    r.settle();
    EXPECT_EQ(r.screen->window()->findChild<DsMenuRow*>("Copy"), nullptr);
    // Sixty units left of the field's edge, well clear of the text.
    const QPoint outside = r.field().toPixels(QRectF(-60, 2, 1, 1)).center().toPoint();
    QContextMenuEvent far(QContextMenuEvent::Mouse, outside, r.area().mapToGlobal(outside));
    QCoreApplication::sendEvent(&r.area(), &far);
    r.settle();
    EXPECT_EQ(r.screen->window()->findChild<DsMenuRow*>("Copy"), nullptr);
  }
}

TEST(TextTools, AnOpenFormulaKeepsTabAndTheFormatKeysAwayFromThePageText) {
  ToolsRig r;
  r.put("ab", {2, 2});
  // The dollar opens a formula after "ab ", and the x goes into that formula.
  r.type(" $x");
  ASSERT_NE(r.text().formula(), nullptr);
  const QString before = r.text().value().text;
  r.key(Qt::Key_Tab);
  r.key(Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(r.text().value().text, before);
  ASSERT_NE(r.text().formula(), nullptr);
  // Moving right past its end closes the formula and keeps it in the text.
  r.key(Qt::Key_Right);
  EXPECT_EQ(r.text().formula(), nullptr);
  EXPECT_EQ(str(r.text().markdown()), "ab $x$");
  // A paste from the menu with a formula open lands after it, in one edit.
  r.key(Qt::Key_Left);
  ASSERT_NE(r.text().formula(), nullptr);
  auto* plain = new QMimeData;
  plain->setText(" and y");
  setClipboard(plain);
  // Called directly because the paste must close the open formula first. Its text would otherwise
  // have to go into the formula, while "ab $x$ and y" shows it following as plain text.
  r.tools().pasteText(r.text(), &r.field());
  r.settle();
  EXPECT_EQ(r.text().formula(), nullptr);
  EXPECT_EQ(str(r.text().markdown()), "ab $x$ and y");
}

}  // namespace
}  // namespace plumwick::test
