// The name dialog of the home: its field has the keys as soon as it shows,
// so a name is typed without a click and Return gives it back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "app/home/name_dialog.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

TEST(NameDialogKeys, TheFieldTakesTheKeysAsItShowsAndReturnGivesTheName) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  auto asked = askName(&window, {"New subject", QString(), "Create", "For example: Physics"});
  QLineEdit* field = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (field = window.findChild<QLineEdit*>("name-field")) != nullptr; }, 5000));
  // No click into it: the keys go where the focus is.
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }, 5000))
      << "the focus is on "
      << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
  QTest::keyClicks(QApplication::focusWidget(), "Physics");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return asked.isFinished(); }, 5000));
  EXPECT_EQ(asked.result(), std::optional<QString>("Physics"));
}

}  // namespace
}  // namespace plumwick::test
