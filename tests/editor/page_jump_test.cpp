/*
 * Drives a PageJump widget in a real window with simulated taps and keys, and checks where it asks
 * to go. JumpRig supplies an observable zero-based page index, a page count and a callback that
 * records each requested index in `gone`. A tap on the number opens a field, Return or a tap
 * elsewhere submits it, and the typed one-based number reaches `gone` as an index within the note.
 */
#include "app/editor/page_jump.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <optional>

#include "app/design/ds.h"

using namespace plumwick;

namespace {

// A window holding the page jump and another control to tap or focus.
struct JumpRig {
  // Declared before `window` so that it is destroyed after it: the jump, a child of the window,
  // holds on to this value and to callbacks that read `count` and `gone`.
  Observable<int> current{2};
  int count = 5;
  QList<int> gone;
  QWidget window;
  // Owned by the window through Qt's parent link, like `other`; neither is deleted here.
  PageJump* jump = nullptr;
  QPushButton* other = nullptr;
  int undos = 0;

  JumpRig() {
    auto* layout = new QVBoxLayout(&window);
    jump = new PageJump(
        current, [this] { return count; }, [this](int i) { gone << i; }, &window);
    other = new QPushButton("Other", &window);
    layout->addWidget(jump);
    layout->addWidget(other);
    // The editor's undo key.
    auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), &window);
    QObject::connect(undo, &QShortcut::activated, [this] { ++undos; });
    window.resize(200, 120);
    window.show();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
  }
  void tapNumber() { QTest::mouseClick(jump->box(), Qt::LeftButton, {}, jump->box()->rect().center()); }
};

}  // namespace

TEST(PageJump, ShowsTheCurrentNumberWithinTheCount) {
  JumpRig rig;
  EXPECT_EQ(rig.jump->accessibleName(), "Page number");
  EXPECT_EQ(rig.jump->now(), 3);
  rig.current.set(7);  // a page was just removed
  // Index 7 would show as 8, so the number is held to the count of 5.
  EXPECT_EQ(rig.jump->now(), 5);
  EXPECT_EQ(rig.jump->sizeHint().height(), PageJump::pillHeight);
  EXPECT_FALSE(rig.jump->grab().isNull());
}

TEST(PageJump, TypedNumbersGoToAPageWithinTheNote) {
  struct Case {
    const char* typed;
    std::optional<int> goesTo;
  };
  // The long numbers test the range: the first does not fit in 32 bits, and the second is the
  // lowest 64-bit value, where taking one off for the index would overflow. An empty field asks
  // for nothing.
  const Case cases[] = {
      {"2", 1},          {"0", 0}, {"-4", 0}, {"5", 4}, {"9", 4}, {"123456789012", 4}, {"-9223372036854775808", 0},
      {"", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    JumpRig rig;
    rig.tapNumber();
    ASSERT_TRUE(rig.jump->typing());
    EXPECT_TRUE(rig.jump->field()->isVisible());
    EXPECT_EQ(rig.jump->field()->selectedText(), "3") << "opens with the number selected";
    // The text is set directly because a typed minus sign is dropped, as the next test shows.
    rig.jump->field()->setText(c.typed);
    QTest::keyClick(rig.jump->field(), Qt::Key_Return);
    EXPECT_FALSE(rig.jump->typing());
    EXPECT_FALSE(rig.jump->field()->isVisible());
    if (c.goesTo) {
      EXPECT_EQ(rig.gone, QList<int>{*c.goesTo});
    } else {
      EXPECT_TRUE(rig.gone.isEmpty());
    }
    // The field is closed by now, so `go` must not add a second entry.
    rig.jump->go("4");
    EXPECT_EQ(rig.gone.size(), c.goesTo ? 1 : 0) << "a late second submit is ignored";
  }
}

TEST(PageJump, TypingTakesDigitsAndATapOutsideCloses) {
  JumpRig rig;
  rig.tapNumber();
  QTest::keyClicks(rig.jump->field(), "a-4");
  EXPECT_EQ(rig.jump->field()->text(), "4") << "digits only, replacing the selection";
  QTest::mouseClick(rig.other, Qt::LeftButton);
  EXPECT_FALSE(rig.jump->typing());
  // The tap outside submitted the 4, which is index 3.
  EXPECT_EQ(rig.gone, QList<int>{3});

  // An empty field closed by a tap outside goes nowhere.
  rig.tapNumber();
  rig.jump->field()->clear();
  QTest::mouseClick(rig.other, Qt::LeftButton);
  EXPECT_FALSE(rig.jump->typing());
  EXPECT_EQ(rig.gone, QList<int>{3});
  EXPECT_TRUE(rig.jump->box()->isVisible()) << "the current number shows again";

  // A tap inside the open field keeps it open.
  rig.tapNumber();
  QTest::mouseClick(rig.jump->field(), Qt::LeftButton);
  EXPECT_TRUE(rig.jump->typing());
}

TEST(PageJump, CaretAndSelectionAreTheAccent) {
  JumpRig rig;
  rig.tapNumber();
  PageJumpField* field = rig.jump->field();
  ASSERT_TRUE(field->hasFocus());
  EXPECT_EQ(field->palette().color(QPalette::Highlight), argbColor(DsColors::accent));
  // End also drops the selection, whose highlight has the same accent colour and would be counted
  // as a caret.
  QTest::keyClick(field, Qt::Key_End);  // the caret alone, after the number
  const QImage shot = field->grab().toImage();
  const QColor accent = argbColor(DsColors::accent);
  auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
  };
  // The caret is a column of accent pixels; nothing else in the field is blue.
  int tallest = 0;
  for (int x = 0; x < shot.width(); ++x) {
    int run = 0;
    for (int y = 0; y < shot.height(); ++y) {
      // The run restarts at a pixel of another colour and at each new column, so only an unbroken
      // vertical line counts.
      run = near(shot.pixelColor(x, y), accent) ? run + 1 : 0;
      tallest = std::max(tallest, run);
    }
  }
  EXPECT_GE(tallest, 10) << "the caret is drawn in the accent blue";
}

TEST(PageJump, UndoKeyWhileTypingIsSwallowed) {
  JumpRig rig;
  rig.other->setFocus();
  QTest::keyClick(rig.other, Qt::Key_Z, Qt::ControlModifier);
  // This first key press, sent to the button, shows whether window shortcuts fire here at all. The
  // later check compares with this count, so it holds either way, but it proves something only if
  // the count is 1. Otherwise the test ends as skipped.
  const int before = rig.undos;
  const bool shortcutsWork = before == 1;

  rig.tapNumber();
  rig.jump->field()->setFocus();
  QTest::keyClicks(rig.jump->field(), "12");
  QTest::keyClick(rig.jump->field(), Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(rig.jump->field(), Qt::Key_Z, Qt::MetaModifier);
  EXPECT_EQ(rig.jump->field()->text(), "12") << "the field's own undo does nothing either";
  EXPECT_EQ(rig.undos, before) << "the editor's undo never hears it";
  QKeyEvent over(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
  // A new event starts out accepted. Clearing that first means only the field can set it, and
  // accepting a ShortcutOverride is how a Qt widget keeps a key from becoming a shortcut.
  over.ignore();
  QCoreApplication::sendEvent(rig.jump->field(), &over);
  EXPECT_TRUE(over.isAccepted());
  if (!shortcutsWork) GTEST_SKIP() << "window shortcuts do not run on this platform";
}
