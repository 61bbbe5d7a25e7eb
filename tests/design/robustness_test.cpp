// Design-kit controls whose actions change or remove the control itself.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include "app/design/ds_pressable.h"

namespace plumwick {
namespace {

TEST(DsPressableRobustness, ActionThatReplacesItselfRunsToTheEndFromEveryPress) {
  // The keyboard press, the tap and the assistive press all start the action;
  // it clears its own slot (as a spent snack action does) and then reads what
  // it captured.
  enum class Via { Activate, AccessibleAction };
  for (const Via via : {Via::Activate, Via::AccessibleAction}) {
    QWidget window;
    DsPressable* button = nullptr;
    QString seen;
    const QString word = QString("spent action with a capture on the heap");
    DsPressableConfig cfg;
    cfg.semanticLabel = "Undo";
    cfg.onTap = [&button, &seen, word] {
      button->setOnTap(nullptr);
      seen = word;
    };
    button = new DsPressable(cfg, &window);
    window.show();
    if (via == Via::Activate) {
      button->activate();
    } else {
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
      ASSERT_TRUE(face && face->actionInterface());
      face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_EQ(seen, word);
    EXPECT_FALSE(button->enabled());
  }
}

}  // namespace
}  // namespace plumwick
