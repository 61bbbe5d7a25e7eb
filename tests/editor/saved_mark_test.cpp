/*
 * Checks how the save status reaches the user: savedLook turns a status into a key, colour and
 * icon, and the mark in the editor's bars takes on that look whenever the save state changes. The
 * tests set the state on the editor, refresh the screen where the layout matters, and then read
 * the widget's name, place, accessible text and fade. The fade runs on the rig's test clock, so it
 * moves only when a test advances it. The page counter beside these bars is covered as well, by
 * its clicks and by what screen readers are told.
 */
#include "app/editor/saved_mark.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include "app/design/dock_button.h"
#include "app/design/ds.h"
#include "app/editor/editor_bars.h"
#include "app/editor/editor_screen.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/note_save.h"
#include "app/editor/page_count.h"
#include "tests/design/design_helpers.h"
#include "tests/editor/editor_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

struct BarRig {
  EditorRig rig{false};
  EditorScreen screen;
  // The comma expression switches the flag off before the screen's constructor runs, so the plain
  // bar is in force from the start. `rig` is declared first for the same reason.
  explicit BarRig(int w = 1280, QList<PgRef> pages = {textPage()}) : screen((rig.flags.set("designC", false), *rig)) {
    rig->pages = std::move(pages);
    screen.resize(w, 700);
    screen.show();
    screen.refresh();
    QCoreApplication::processEvents();
  }
  SavedMark& mark() { return *screen.bars().saveStatus(); }
};

}  // namespace

TEST(SavedMark, EachStatusHasItsKeyColourAndIcon) {
  const QColor accent = QColor::fromRgba(0xFF4F7CF7);
  const QColor grey = QColor::fromRgba(0xFF5E6672);
  struct Case {
    QString status;
    bool filing;
    const char* key;
    QColor colour;
    char32_t icon;
  } cases[] = {
      {NoteSave::saved, false, "saved-mark:true", grey, 0xE182},
      {NoteSave::saved, true, "saved-mark:true", Ds::deep(accent), 0xE182},
      {NoteSave::notSaved, true, "saved-mark:false", QColor::fromRgba(0xFFD64545), 0xE4E2},
      {NoteSave::notSaved, false, "saved-mark:false", QColor::fromRgba(0xFFD64545), 0xE4E2},
      {NoteSave::saving, true, "saved-mark:saving", grey, 0},
      {"Something else", false, "saved-mark:saving", grey, 0},
  };
  // Filing changes only the colour of a saved note; an unsaved one looks the same either way. A
  // status outside the known ones is shown like saving, with no icon.
  for (const Case& c : cases) {
    const SavedLook look = savedLook(c.status, c.filing, accent);
    EXPECT_EQ(look.key, c.key) << c.status.toStdString();
    EXPECT_EQ(look.colour.rgba(), c.colour.rgba()) << c.status.toStdString() << c.filing;
    EXPECT_EQ(look.icon.code, c.icon) << c.status.toStdString();
  }
  EXPECT_EQ(savedLook(NoteSave::notSaved, false, accent).icon.style, IconStyle::Fill);
  EXPECT_EQ(savedLook(NoteSave::saved, false, accent).icon.style, IconStyle::Regular);
}

// Nothing shows until a first status; then the mark sits right after the
// title, is read out by its text, and keeps only its icon on a compact window.
TEST(SavedMark, ShowsBesideTheTitleOnceThereIsAStatus) {
  // One width on each side of the 600 px that the width check below uses to separate compact
  // windows from wide ones.
  for (const int w : {1280, 500}) {
    SCOPED_TRACE(w);
    BarRig r(w);
    SavedMark& mark = r.mark();
    EXPECT_FALSE(mark.isVisible());
    r.rig->saveState.set(NoteSave::saved);
    r.screen.refresh();
    QCoreApplication::processEvents();
    EXPECT_TRUE(mark.isVisible());
    EXPECT_EQ(mark.objectName(), "saved-mark:true");
    // The object name follows the status, so code that looks the mark up by name must use the
    // current one.
    EXPECT_EQ(r.screen.findChild<SavedMark*>("saved-mark:true"), &mark);
    EXPECT_EQ(mark.accessibleName(), "Saved");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&mark);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::StatusBar);
    EXPECT_EQ(a->text(QAccessible::Name), "Saved");
    QWidget* title = r.screen.findChild<QWidget*>("note-title");
    ASSERT_TRUE(title);
    // QRect::right() is the last column inside the title, so the mark's ideal left edge is one
    // further. Up to 4 px of difference is allowed.
    EXPECT_NEAR(mark.geometry().left(), title->geometry().right() + 1, 4);
    EXPECT_EQ(mark.width() == 16, w < 600);
    r.rig->saveState.set(NoteSave::notSaved);
    // No refresh comes between the change of state and this check: name and spoken text follow the
    // state at once.
    EXPECT_EQ(mark.objectName(), "saved-mark:false");
    EXPECT_EQ(mark.accessibleName(), "Not saved yet");
  }
}

// With the design bar the mark's icon follows the title in the current
// note's tab.
TEST(SavedMark, TheDesignBarShowsItInTheNotesTab) {
  EditorRig rig{false};
  EditorScreen screen((rig.flags.set("designC", true), *rig));
  rig->pages = {textPage()};
  screen.resize(1280, 700);
  screen.show();
  screen.refresh();
  QCoreApplication::processEvents();
  QWidget* tab = screen.findChild<QWidget*>("current-tab");
  ASSERT_TRUE(tab);
  rig->saveState.set(NoteSave::notSaved);
  screen.refresh();
  QCoreApplication::processEvents();
  // Searched for inside the tab and not the whole screen, so a mark placed elsewhere in the bar
  // would not pass.
  auto* mark = tab->findChild<SavedMark*>("saved-mark:false");
  ASSERT_TRUE(mark) << "no mark in the note's tab";
  EXPECT_TRUE(mark->isVisible());
  EXPECT_EQ(mark->accessibleName(), "Not saved yet");
  EXPECT_EQ(mark->width(), 16) << "the icon alone";
  QWidget* title = tab->findChild<QWidget*>("note-title");
  ASSERT_TRUE(title);
  EXPECT_NEAR(mark->geometry().left(), title->geometry().right() + 1, 6);
  QWidget* close = tab->findChild<QWidget*>("Close note");
  ASSERT_TRUE(close);
  // The mark must end before the close button begins, or it would lie over it.
  EXPECT_LE(mark->geometry().right(), close->geometry().left());
  // Writes a picture only when the variable names a folder; nothing is checked with it.
  if (const QByteArray to = qgetenv("PLUMWICK_SHOTS"); !to.isEmpty()) screen.grab().save(to + "/design-tab.png");
}

TEST(SavedMark, AChangeCrossFadesUnlessMotionIsReduced) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "moving");
    // Set up before the rig, so the bars are built and updated under the chosen motion setting.
    MotionScope motion(reduced);
    BarRig r;
    SavedMark& mark = r.mark();
    r.rig->saveState.set(NoteSave::saving);
    EXPECT_EQ(mark.fade(), 1) << "the first status has nothing to fade from";
    r.rig->saveState.set(NoteSave::saved);
    if (reduced) {
      EXPECT_EQ(mark.fade(), 1);
      continue;
    }
    // 0 is the start of the fade and 1 its end. It lasts 180,000 us, so 90,000 gives 0.5 and
    // another 90,000 completes it.
    EXPECT_EQ(mark.fade(), 0);
    r.rig.clock.advance(90000);
    EXPECT_NEAR(mark.fade(), 0.5, 0.01);
    r.rig.clock.advance(90000);
    EXPECT_EQ(mark.fade(), 1);
    // A finished fade must let go of the clock, or it would keep asking for frames with nothing
    // left to change.
    EXPECT_FALSE(r.rig.clock.ticking());
  }
}

// A tap on "n / m" opens and closes the pages panel; screen readers skip it.
TEST(PageCount, TapTogglesThePagesPanelAndScreenReadersSkipIt) {
  BarRig r(1280, {textPage(), textPage()});
  auto* count = qobject_cast<PageCount*>(r.screen.findChild<QLabel*>("page-count"));
  ASSERT_TRUE(count);
  ASSERT_TRUE(count->isVisible());
  EXPECT_FALSE(r.rig->pagesOpen);
  QTest::mouseClick(count, Qt::LeftButton);
  EXPECT_TRUE(r.rig->pagesOpen);
  // The panel's state flips with the click itself, while the button in the bar is read only after
  // pending events have run.
  QCoreApplication::processEvents();
  EXPECT_TRUE(r.screen.bars().button("Pages")->on());
  QTest::mouseClick(count, Qt::LeftButton);
  EXPECT_FALSE(r.rig->pagesOpen);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(count);
  ASSERT_TRUE(a);
  // The label is visible on screen, as checked above, yet reports itself invisible and nameless to
  // accessibility tools, which is how they come to pass over it.
  EXPECT_TRUE(a->state().invisible);
  EXPECT_TRUE(a->text(QAccessible::Name).isEmpty());
}
