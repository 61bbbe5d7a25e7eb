#pragma once
// A launcher on widgets over a temporary notes folder, with flags of its
// own: started, it waits for the first listing (or the boot's failure) and
// the look for OneNote, and builds the home once.
#include <QCoreApplication>
#include <QSize>
#include <QTemporaryDir>
#include <QWidget>
#include <optional>

#include "app/base/app_module.h"
#include "app/design/ds.h"
#include "app/home/home_screen.h"
#include "app/home/launcher.h"
#include "app/home/onenote_card.h"
#include "tests/support/test_support.h"

namespace plumwick::test {

struct LauncherOnWidgets {
  QTemporaryDir dir;
  QString notes = dir.filePath("notes");
  Lab flags;
  QWidget window;
  Launcher* launcher = nullptr;

  explicit LauncherOnWidgets(QSize size = {1280, 800}, bool reducedMotion = true, bool designC = true) {
    flags.set("designC", designC);
    Ds::setReducedMotionForTest(reducedMotion);
    window.resize(size);
  }
  ~LauncherOnWidgets() {
    delete launcher;
    QCoreApplication::processEvents();
    Ds::setReducedMotionForTest(std::nullopt);
  }
  LauncherOnWidgets(const LauncherOnWidgets&) = delete;
  LauncherOnWidgets& operator=(const LauncherOnWidgets&) = delete;

  // What the launcher is started with besides the notes; start() sets its
  // note to open and its environment's adjustments.
  Launcher::Options options;

  LauncherState& start(std::optional<QString> openNote = std::nullopt) {
    options.openNote = openNote;
    options.adjust = [this](LauncherState::Env& env) {
      env.convertNotes = false;
      env.lab = &flags;
    };
    launcher = new Launcher(notes, dir.filePath("state"), nullptr, options, &window);
    launcher->setGeometry(window.rect());
    window.show();
    EXPECT_TRUE(waitUntil([&] { return state().listing() || state().bootError(); }, 20000));
    // The look for OneNote ends after the listing and rebuilds the home: a
    // test starts on a home that nothing rebuilds under it.
    if (state().listing()) {
      EXPECT_TRUE(waitUntil([&] { return state().oneNote().answered(); }, 20000));
    }
    QCoreApplication::processEvents();
    home()->rebuild();
    return state();
  }
  LauncherState& state() { return launcher->state(); }
  HomeScreen* home() { return launcher->home(); }
};

}  // namespace plumwick::test
