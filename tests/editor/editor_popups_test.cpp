/*
 * Drives a popup of the editor through its coming and going on a clock moved by hand. The rig
 * builds a whole screen around one text page, and the same steps run with motion on and off. The
 * popup opens from the "More" button, and its progress is read at the middle and at the end of
 * each movement.
 */
#include "app/editor/editor_popups.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsEffect>

#include "app/design/ds_motion.h"
#include "app/editor/editor_bars.h"
#include "app/editor/editor_screen.h"
#include "app/editor/ink_page_state.h"
#include "tests/design/design_helpers.h"
#include "tests/editor/editor_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

// The members' order counts: the screen is built on the state that rig owns.
struct ScreenRig {
  EditorRig rig{false};
  EditorScreen screen;
  // The comma sets the flag before the screen is constructed, so the screen starts with the
  // classic bars.
  ScreenRig() : screen((rig.flags.set("designC", false), *rig)) {
    rig->pages = {textPage()};
    screen.resize(1280, 800);
    screen.refresh();
  }
  void settle() { QCoreApplication::processEvents(); }
};

}  // namespace

// A popup grows in from its anchored corner over 120 ms and shrinks away over
// 90 ms; with reduced motion it comes and goes at once.
TEST(EditorPopups, PopupsGrowInAndShrinkAwayUnlessMotionIsReduced) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "moving");
    MotionScope motion(reduced);
    ScreenRig r;
    r.screen.show();
    r.settle();
    EditorPopups& popups = r.screen.popups();
    EXPECT_EQ(popups.accessibleName(), "Editor panel");
    popups.openPopup("more", r.screen.bars().button("More"));
    QWidget* shown = popups.shown();
    ASSERT_TRUE(shown);
    // "More" hangs from its right edge: the popup grows from its top right corner.
    EXPECT_EQ(popups.growsFrom(), QPointF(QRectF(shown->geometry()).topRight()));
    if (reduced) {
      EXPECT_EQ(popups.comingIn(), 1);
      EXPECT_FALSE(r.rig.clock.ticking());
      popups.closePopup();
      EXPECT_TRUE(popups.goingOut().empty());
      EXPECT_FALSE(popups.isVisible());
      continue;
    }
    EXPECT_EQ(popups.comingIn(), 0);
    EXPECT_TRUE(shown->graphicsEffect()) << "the real popup is unseen while its picture grows";
    // The clock counts microseconds: 60000 is half of 120 ms, so the eased curve is read at 0.5.
    r.rig.clock.advance(60000);
    EXPECT_NEAR(popups.comingIn(), DsCurves::easeOutCubic().valueForProgress(0.5), 1e-3);
    r.rig.clock.advance(60000);
    EXPECT_EQ(popups.comingIn(), 1);
    EXPECT_FALSE(shown->graphicsEffect());
    EXPECT_FALSE(r.rig.clock.ticking());

    popups.closePopup();
    EXPECT_FALSE(r.rig->popup);
    EXPECT_FALSE(popups.shown());
    ASSERT_EQ(popups.goingOut().size(), 1u);
    // Going out counts down from 1 and the entry is removed at the end, so an empty list means
    // that nothing is leaving.
    EXPECT_EQ(popups.goingOut()[0], 1);
    EXPECT_TRUE(popups.isVisible());
    EXPECT_TRUE(popups.testAttribute(Qt::WA_TransparentForMouseEvents)) << "a leaving popup takes no press";
    r.rig.clock.advance(45000);
    EXPECT_NEAR(popups.goingOut()[0], 1 - DsCurves::easeInCubic().valueForProgress(0.5), 1e-3);
    r.rig.clock.advance(45000);
    EXPECT_TRUE(popups.goingOut().empty());
    EXPECT_FALSE(popups.isVisible());
  }
}
