// The launcher's widgets on the offscreen platform: the home lists the shown
// folder and makes notes, notes open as tabs in a wide window and as popups
// in a compact one, the tab strip switches and closes, and a failed start
// shows why with a way to try again.
#include "app/home/launcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/base/app_module.h"
#include "app/design/design_c.h"
#include "app/design/ds.h"
#include "app/design/ds_popup.h"
#include "app/design/ds_pressable.h"
#include "app/editor/editor_screen.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/note_entry.h"
#include "app/home/home_screen.h"
#include "app/home/home_tabs.h"
#include "tests/home/home_fixture.h"
#include "tests/home/launcher_rig.h"

namespace plumwick::test {
namespace {

struct LauncherRig : LauncherOnWidgets {
  using LauncherOnWidgets::LauncherOnWidgets;
  template <class W = QWidget>
  W* find(const QString& key) {
    home()->rebuild();
    return launcher->findChild<W*>(key);
  }
  // Presses a kit control as the pupil would.
  bool press(const QString& key) {
    auto* p = find<DsTapArea>(key);
    if (!p) return false;
    QMetaObject::invokeMethod(p, "activate");
    return true;
  }
  NoteEditorHost* editor() {
    const auto top = state().navigator().top();
    return top ? launcher->editorOf(top) : nullptr;
  }
};

TEST(Launcher, TheHomeListsTheShownFolderAndEntersItsFolders) {
  LauncherRig r;
  writeFolderNote(r.notes, "Fractions", "halves");
  writeFolderNote(r.notes + "/Physics", "Waves", "sound");
  r.start();
  EXPECT_TRUE(r.find("note:Fractions"));
  ASSERT_TRUE(r.find("folder:Physics"));
  EXPECT_FALSE(r.find("back"));
  ASSERT_TRUE(r.press("folder:Physics"));
  ASSERT_TRUE(waitUntil([&] { return r.find("note:Waves") != nullptr; }));
  EXPECT_FALSE(r.find("note:Fractions"));
  // The wide home goes back up through its crumbs.
  EXPECT_FALSE(r.find("back"));
  ASSERT_TRUE(r.press("crumb:0"));
  ASSERT_TRUE(waitUntil([&] { return r.find("note:Fractions") != nullptr; }));
}

TEST(Launcher, ANewNoteFromTheHomeOpensAsATabAndItsTabGoesWithIt) {
  LauncherRig r;
  LauncherState& s = r.start();
  ASSERT_TRUE(r.launcher->tabStrip()->isVisible());
  ASSERT_TRUE(r.press("New note"));
  ASSERT_TRUE(waitUntil([&] { return r.editor() != nullptr; }, 20000));
  NoteEditorHost* editor = r.editor();
  EXPECT_EQ(editor->parentWidget(), r.launcher);  // a tab takes the whole window
  EXPECT_EQ(editor->geometry(), r.launcher->rect());
  ASSERT_EQ(s.noteTabs().list().size(), 1u);
  const QString id = s.noteTabs().list()[0].note;
  // The editor's "Notes" goes home; the tab stays in the strip.
  editor->editor().page.onClose();
  ASSERT_TRUE(waitUntil([&] { return r.editor() == nullptr && !s.noteOpen(); }));
  auto* tab = r.launcher->tabStrip()->findChild<CNoteTab*>("tab:" + id);
  ASSERT_TRUE(tab);
  QMetaObject::invokeMethod(tab->closeButton(), "activate");
  ASSERT_TRUE(waitUntil([&] { return s.noteTabs().list().empty(); }));
}

TEST(Launcher, ACompactWindowOpensNotesAsPopups) {
  LauncherRig r(QSize(599, 800));
  writeFolderNote(r.notes, "Fractions", "halves");
  LauncherState& s = r.start();
  EXPECT_FALSE(r.launcher->tabStrip()->isVisible());
  ASSERT_TRUE(r.press("note:Fractions"));
  ASSERT_TRUE(waitUntil([&] { return r.editor() != nullptr; }, 20000));
  EXPECT_EQ(s.navigator().top()->kind(), RouteKind::popup);
  auto* route = qobject_cast<DsPageRoute*>(r.editor()->parentWidget());
  ASSERT_TRUE(route);
  EXPECT_EQ(route->page(), r.editor());
  r.editor()->editor().page.onClose();
  ASSERT_TRUE(waitUntil([&] { return !s.noteOpen() && DsOverlayRoute::openOn(&r.window).isEmpty(); }));
}

TEST(Launcher, TheNoteOfTheCommandLineOpensThroughTheLauncher) {
  LauncherRig r;
  const QString outside = r.dir.filePath("elsewhere/Fractions");
  LauncherState& s = r.start(outside);
  ASSERT_TRUE(waitUntil([&] { return r.editor() != nullptr; }, 20000));
  EXPECT_TRUE(QFileInfo(outside).isDir());  // made when missing
  EXPECT_EQ(r.editor()->editor().page.folder.path(), outside);
  // A folder outside the library is not the library's: nothing remembers it.
  EXPECT_FALSE(s.deviceState()->last());
  EXPECT_TRUE(s.noteTabs().list().empty());
}

TEST(Launcher, AFailedStartShowsWhyAndTriesAgain) {
  LauncherRig r;
  writeFile(r.notes, "not a folder");
  r.start();
  ASSERT_TRUE(r.find("home-error"));
  QFile::remove(r.notes);
  ASSERT_TRUE(r.press("retry"));
  ASSERT_TRUE(waitUntil([&] { return r.find("home-content") != nullptr; }, 20000));
  EXPECT_FALSE(r.find("home-error"));
}

}  // namespace
}  // namespace plumwick::test
