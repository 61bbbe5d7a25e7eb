/*
 * Drives the brand marks, icon button, note tab, fading wrapper and editable title with simulated
 * input, then checks their state, colours and painted pixels. Several tests hold reduced motion on
 * through MotionScope so that they can read the final state right after an event. The fade test
 * also supplies its own clock, which makes elapsed time whatever the test assigns. The title tests
 * activate their window and wait until the field has focus before they type into it.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QHBoxLayout>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

#include "app/design/brand_marks.h"
#include "app/design/design_c.h"
#include "app/design/ds.h"
#include "app/design/note_title.h"
#include "design_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

TEST(PlumwickMark, LeafTipAndStemEndAtSize100) {
  QImage img(100, 100, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    // The inner block destroys the painter, and so ends painting, before any pixel is read.
    QPainter p(&img);
    MarkPainter(QColor(Qt::black)).paint(p, 100);
  }
  auto alpha = [&](int x, int y) { return qAlpha(img.pixel(x, y)); };
  EXPECT_GT(alpha(50, 8), 100);   // just under the tip
  EXPECT_EQ(alpha(50, 3), 0);     // above it
  EXPECT_GT(alpha(50, 95), 100);  // the stem reaches 96 with a round cap
  EXPECT_EQ(alpha(50, 99), 0);
  EXPECT_EQ(img.pixel(50, 50), qRgba(255, 255, 255, 255));  // the white midrib on the leaf
  EXPECT_EQ(alpha(10, 60), 0);
}

TEST(PlumwickMark, RepaintsOnlyForAnotherColour) {
  PlumwickMark mark(30, argbColor(DsColors::accent));
  // The result tells whether the colour changed: the one given to the constructor yields false, a
  // different one true.
  EXPECT_FALSE(mark.setColour(argbColor(DsColors::accent)));
  EXPECT_TRUE(mark.setColour(argbColor(DsColors::done)));
  EXPECT_EQ(mark.accessibleName(), "Plumwick");
  QWidget row;
  auto* l = new QHBoxLayout(&row);
  l->addWidget(new PlumwickMark(30, argbColor(DsColors::accent)));
  l->addWidget(new Wordmark);
  l->addWidget(new Logo);
  row.setStyleSheet("background: #FAFBFC");
  row.show();
  test::shot(&row, "brand_marks");
}

TEST(CButton, DisabledSelectedAndPressedLooks) {
  test::MotionScope still(true);
  CButtonConfig cfg;
  cfg.label = "Search";
  cfg.icon = DsGlyph{0xE30C, IconStyle::Regular};
  // cfg has no onTap yet, and the button acts as disabled: arrow cursor, no pressed state on a
  // mouse press, and a disabled flag for accessibility.
  CButton off(cfg);
  off.show();
  EXPECT_EQ(colorArgb(off.glyphColour()), 0xFFAEB6C2u);
  EXPECT_EQ(off.cursor().shape(), Qt::ArrowCursor);
  QTest::mousePress(&off, Qt::LeftButton, {}, {5, 5});
  EXPECT_FALSE(off.pressed());
  QTest::mouseRelease(&off, Qt::LeftButton, {}, {5, 5});
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(&off)->state().disabled);

  int taps = 0;
  cfg.onTap = [&] { ++taps; };
  cfg.selected = true;
  CButton on(cfg);
  on.show();
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&on, &enter);
  EXPECT_EQ(colorArgb(on.backgroundNow()), 0x14171A1Fu);  // selected wins over hovered
  QTest::mousePress(&on, Qt::LeftButton, {}, {5, 5});
  // Pressing keeps the RGB part 171A1F and raises the alpha from 0x14 to 0x1F, so the pressed look
  // wins over the selected one.
  EXPECT_EQ(colorArgb(on.backgroundNow()), 0x1F171A1Fu);
  QTest::mouseRelease(&on, Qt::LeftButton, {}, {5, 5});
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(on.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(on.size(), QSize(44, 44));
}

TEST(CNoteTab, LongTitleIsCutToTheTabsWidth) {
  int opened = 0, closed = 0;
  CNoteTab tab(
      "A very long note title about the French revolution and its causes", argbColor(DsColors::accent),
      [&] { ++opened; }, [&] { ++closed; });
  tab.resize(tab.sizeHint());
  tab.show();
  EXPECT_LE(tab.sizeHint().width(), 2 + 12 + CNoteTab::maxContent + 6);
  // U+2026 is the ellipsis. Only the shown title is shortened; the close button's accessible name
  // keeps the full text.
  EXPECT_TRUE(tab.shownTitle().endsWith(QChar(0x2026)));
  EXPECT_EQ(tab.closeButton()->accessibleName(),
            "Close A very long note title about the French revolution and its causes");
  QTest::mouseClick(tab.closeButton(), Qt::LeftButton, {}, {10, 10});
  EXPECT_EQ(closed, 1);
  // A click on the close button must not reach the tab as well, or the note would open while it
  // closes.
  EXPECT_EQ(opened, 0);
  QTest::mouseClick(tab.tab(), Qt::LeftButton, {}, {20, 17});
  EXPECT_EQ(opened, 1);
  test::shot(&tab, "note_tab");
}

TEST(FadeAfter, StaysWhileNotifiedAndFadesAfterTheLast) {
  test::MotionScope still(true);
  QWidget window;
  auto* pill = new QWidget;
  qint64 now = 0;
  // The lambda reads now by reference, so assigning to it moves the widget's time without any
  // waiting.
  auto* fade = new FadeAfter(pill, &window, [&] { return now; });
  window.show();
  EXPECT_TRUE(fade->childVisible());
  now = 700;
  fade->notify();
  now = 1700;  // 1000 ms after the last notify, 1700 after the first
  fade->expire();
  EXPECT_TRUE(fade->childVisible());
  EXPECT_FALSE(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
  now = 2200;
  // 2200 is 1500 ms after the notify at 700, long enough to fade where 1000 ms was not. The faded
  // widget also lets the mouse through, so an invisible pill does not block what lies under it.
  fade->expire();
  EXPECT_FALSE(fade->childVisible());
  EXPECT_TRUE(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_DOUBLE_EQ(fade->opacityNow(), 0.0);
  now = 2300;
  fade->notify();
  EXPECT_TRUE(fade->childVisible());
  EXPECT_FALSE(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(NoteTitle, RenameRules) {
  test::MotionScope still(true);
  struct Case {
    const char* typed;
    // Empty means that the rename callback must not run at all.
    std::optional<QString> renamedTo;
  };
  const Case cases[] = {
      {"   ", std::nullopt},
      {"Biology ", std::nullopt},  // the same after cleaning
      {"Biology\tnotes", QString("Biology notes")},
  };
  for (const Case& c : cases) {
    QWidget window;
    std::optional<QString> renamed;
    auto* t = new NoteTitle(
        "Biology", [&](const QString& n) { renamed = n; }, {}, argbColor(DsColors::ink), &window);
    t->setGeometry(0, 0, 300, 48);
    window.show();
    window.activateWindow();
    QTest::mouseClick(t->display(), Qt::LeftButton, {}, {20, 20});
    ASSERT_TRUE(t->editing());
    // Focus can arrive some time after the click, so the selection is checked and the text
    // replaced only once it is there.
    ASSERT_TRUE(test::waitUntil([&] { return t->field()->hasFocus(); }, 1000));
    EXPECT_EQ(t->field()->selectedText(), "Biology");
    t->field()->setText(c.typed);
    QTest::keyClick(t->field(), Qt::Key_Return);
    EXPECT_FALSE(t->editing()) << c.typed;
    EXPECT_EQ(renamed, c.renamedTo) << c.typed;
    // The field reports a new name but does not adopt it: after "Biology notes" is entered,
    // title() still gives "Biology".
    EXPECT_EQ(t->title(), "Biology");
  }
}

TEST(NoteTitle, EscapeCancelsAndUndoStaysInTheField) {
  test::MotionScope still(true);
  QWidget window;
  int renames = 0, pageUndos = 0;
  // A shortcut on the window would take Ctrl+Z unless the focused field claims the key first.
  // pageUndos counts the presses that get past the field.
  auto* pageUndo = new QShortcut(QKeySequence("Ctrl+Z"), &window);
  QObject::connect(pageUndo, &QShortcut::activated, [&] { ++pageUndos; });
  auto* t = new NoteTitle(
      "Maths", [&](const QString&) { ++renames; }, {}, argbColor(DsColors::ink), &window);
  t->setGeometry(0, 0, 300, 48);
  window.show();
  window.activateWindow();
  t->startEditing();
  ASSERT_TRUE(test::waitUntil([&] { return t->field()->hasFocus(); }, 1000));
  QTest::keyClicks(t->field(), "Algebra");
  QTest::keyClicks(t->field(), " 2");
  test::shot(&window, "note_title_editing");
  QTest::keyClick(t->field(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(pageUndos, 0);
  // Asks only that undo changed the text, not how much typing one undo step removes.
  EXPECT_NE(t->field()->text(), "Algebra 2");
  QTest::keyClick(t->field(), Qt::Key_Escape);
  EXPECT_FALSE(t->editing());
  EXPECT_EQ(renames, 0);
  EXPECT_TRUE(t->display()->isVisible());
}

TEST(CleanTitleText, Rules) {
  // Two newlines shrink to one space, and so does the control character together with the space
  // after it. Spaces at both ends go.
  EXPECT_EQ(cleanTitleText(" a\n\nb\x01 c "), "a b c");
  EXPECT_EQ(cleanTitleText(QString(130, 'x')).size(), 120);
  // Slash and colon survive, so a cleaned title cannot serve as a file name as it stands.
  EXPECT_EQ(cleanTitleText("a/b:c"), "a/b:c");
}

}  // namespace
}  // namespace plumwick
