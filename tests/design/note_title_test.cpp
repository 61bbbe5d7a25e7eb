/*
 * Checks a note title that is edited in place, where a display widget gives way to a text field.
 * One test compares pictures of the two, so that the letters do not jump and the caret has the
 * right colour. The other follows the ways out of editing: a press outside commits through the
 * rename callback, a press inside carries on, and Escape cancels. TitleWindow records the last
 * rename, and its edit() has to run before the field is typed into.
 */
#include "app/design/note_title.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/design/ds.h"
#include "app/design/ds_pressable.h"
#include "design_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

// A title in a window beside an area that takes no focus.
struct TitleWindow {
  QWidget window;
  QWidget* plain;
  NoteTitle* title;
  // Empty means the callback has not run, which stays distinct from a rename to any text.
  std::optional<QString> renamed;
  TitleWindow() {
    window.resize(400, 200);
    title = new NoteTitle(
        "Biology", [this](const QString& n) { renamed = n; }, {}, argbColor(DsColors::ink), &window);
    title->setGeometry(10, 10, 300, 48);
    plain = new QWidget(&window);
    plain->setGeometry(0, 100, 400, 100);
    window.show();
    window.activateWindow();
    // A widget gets the keyboard focus only in an active window, so edit() depends on this wait.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  void edit() {
    title->startEditing();
    ASSERT_TRUE(test::waitUntil([&] { return title->field()->hasFocus(); }, 1000));
    QTest::keyClick(title->field(), Qt::Key_End);  // no selection over the text
  }
};

TEST(NoteTitle, TextStaysPutWhenEditingStartsAndTheCaretIsTheAccent) {
  test::MotionScope still(true);
  TitleWindow w;
  const QImage shown = w.title->display()->grab().toImage();
  const QRect before = test::matchBounds(shown, test::inkish);
  ASSERT_FALSE(before.isEmpty());
  w.edit();
  const QImage editing = w.title->field()->grab().toImage();
  test::shot(w.title->field(), "note_title_caret");
  // Asks the field itself where its caret is, so the picture can be split into text and caret.
  const QRect cursor = w.title->field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  // The text only: the caret stands right of it.
  const QRect after = test::matchBounds(editing, test::inkish, QRect(0, 0, cursor.center().x() - 2, editing.height()));
  ASSERT_FALSE(after.isEmpty());
  EXPECT_NEAR(after.left(), before.left(), 1);
  EXPECT_NEAR(after.top(), before.top(), 1);

  // Inside the focus border: a caret of the accent, and no dark caret anywhere.
  const QRect inner = editing.rect().adjusted(14, 4, -14, -4);
  const QRect caret = test::matchBounds(editing, test::near(argbColor(DsColors::accent), 40), inner);
  ASSERT_FALSE(caret.isEmpty());
  // Shape tells the caret from other accent pixels: at most 2 wide and at least 14 high.
  EXPECT_LE(caret.width(), 2);
  EXPECT_GE(caret.height(), 14);
  EXPECT_GE(caret.left(), after.right() - 1);
  // Looks at one pixel column at a time. Dark pixels spanning 14 rows or more in a column would be
  // a caret in the text colour.
  for (int x = 0; x < editing.width(); ++x)
    EXPECT_LT(test::matchBounds(editing, test::inkish, QRect(x, 0, 1, editing.height())).height(), 14) << x;
}

TEST(NoteTitle, PressOutsideCommitsAndPressInsideKeepsEditing) {
  test::MotionScope still(true);
  TitleWindow w;
  // A press on this area moves no focus, so the commit below cannot come from a focus change that
  // Qt makes on the click.
  ASSERT_EQ(w.plain->focusPolicy(), Qt::NoFocus);
  w.edit();
  QTest::keyClicks(w.title->field(), " notes");
  QTest::mouseClick(w.title->field(), Qt::LeftButton, {}, {20, 20});
  EXPECT_TRUE(w.title->editing());
  QTest::mouseClick(w.plain, Qt::LeftButton, {}, {50, 50});
  EXPECT_FALSE(w.title->editing());
  EXPECT_EQ(w.renamed, QString("Biology notes"));
  EXPECT_FALSE(w.title->field()->hasFocus());

  // Cancelled editing stays cancelled: the next press outside renames nothing.
  w.renamed.reset();
  // The record was cleared just above, so any name found at the end could only come from this
  // cancelled round.
  w.edit();
  QTest::keyClicks(w.title->field(), "x");
  QTest::keyClick(w.title->field(), Qt::Key_Escape);
  QTest::mouseClick(w.plain, Qt::LeftButton, {}, {50, 50});
  EXPECT_FALSE(w.renamed);
}

}  // namespace
}  // namespace plumwick
