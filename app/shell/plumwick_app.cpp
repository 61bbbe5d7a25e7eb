/*
 * Runs the root widget from start to exit. The constructor creates the update state before the
 * timer and the launcher's options, which use it, as the exit does later. On exit, control passes
 * from requestExit through the hook, if there is one, to installUpdateThen, which ends by calling
 * allow; a hook or an installation that fails does not hold the exit up.
 */
#include "app/shell/plumwick_app.h"

#include <QCoreApplication>
#include <QFutureWatcher>

#include "app/base/app_module.h"
#include "app/design/ds_snack.h"
#include "app/design/error_screen.h"
#include "app/editor/note_entry.h"
#include "app/home/launcher.h"
#include "app/shell/pdf_default.h"
#include "app/shell/update_card.h"
#include "app/shell/update_state.h"
#include "app/shell/updater.h"

namespace plumwick {

PlumwickApp::PlumwickApp(std::optional<QString> notes, std::optional<QString> state, std::shared_ptr<Updater> updater,
                         QWidget* parent)
    : QWidget(parent), notesDir(std::move(notes)), stateDir(std::move(state)) {
  setObjectName("root");
  DsSnackHost::install(this);  // every screen's snack bars float over the whole window
  if (!updater) updater = std::make_shared<Updater>(Updater::defaultUpdater());
  updateState = new UpdateState(std::move(updater), this);
  if (updateState->updater().supported()) {
    updateTimer = new QTimer(this);
    updateTimer->setSingleShot(true);
    connect(updateTimer, &QTimer::timeout, updateState, &UpdateState::start);
    updateTimer->start(updateDelayMs);
  }
  screen = new GuardedScreen(
      [this](QWidget* parent) -> QWidget* {
        Launcher::Options options;
        // A note folder on the command line opens through the launcher, in place of the last note.
        options.openNote = noteFolderAsked(QCoreApplication::arguments());
        options.pdfDefaultSuggestion = windowsPdfDefaultSuggestion();
        options.setPdfDefault = [] { return setDesktopPdfDefault(); };
        // The launcher's callbacks can be called when the update state is already gone, so each
        // one checks this pointer.
        const QPointer<UpdateState> updates = updateState;
        options.updateShown = [updates] { return updates && updates->notice().has_value(); };
        options.updateCard = [updates]() -> QWidget* {
          if (!updates || !updates->notice()) return nullptr;
          return new UpdateCard(updates, *updates->notice());
        };
        options.watchUpdates = [updates](std::function<void()> changed) {
          if (updates) QObject::connect(updates, &UpdateState::changed, updates, std::move(changed));
        };
        return new Launcher(notesDir, stateDir, updateState, options, parent);
      },
      this);
}

PlumwickApp::~PlumwickApp() {
  if (updateTimer) updateTimer->stop();
}

void PlumwickApp::resizeEvent(QResizeEvent*) {
  screen->setGeometry(rect());
}

void PlumwickApp::requestExit(std::function<void()> allow) {
  // The flag is never reset: a later request returns without calling its own allow, and the first
  // one carries the exit through.
  if (exiting) return;
  exiting = true;
  const auto hook = exitHook();
  if (!hook) {
    installUpdateThen(std::move(allow));
    return;
  }
  QFuture<void> running;
  try {
    running = (*hook)();
  } catch (...) {
    installUpdateThen(std::move(allow));  // a hook that fails at once is ignored
    return;
  }
  auto* watcher = new QFutureWatcher<void>(this);
  auto* timeout = new QTimer(this);
  timeout->setSingleShot(true);
  // Only the first of finish and time-out goes on.
  auto goOn = [this, watcher, timeout, allow = std::move(allow)] {
    // The flag sits on the timer because each connection holds its own copy of goOn; a captured
    // bool would not be shared between them.
    if (timeout->property("done").toBool()) return;
    timeout->setProperty("done", true);
    timeout->stop();
    // goOn runs inside a signal of one of these two objects, so neither may be deleted on the
    // spot.
    watcher->deleteLater();
    timeout->deleteLater();
    installUpdateThen(allow);
  };
  connect(watcher, &QFutureWatcher<void>::finished, this, goOn);
  connect(timeout, &QTimer::timeout, this, goOn);
  timeout->start(exitWaitMs);
  // Set after the connections, or a future that finishes early could go unnoticed.
  watcher->setFuture(running);
}

void PlumwickApp::installUpdateThen(std::function<void()> allow) {
  const auto& notice = updateState->notice();
  if (!notice || !notice->ready) {
    allow();
    return;
  }
  QFuture<bool> install;
  try {
    install = updateState->updater().installOnExit();
  } catch (...) {
    allow();
    return;
  }
  auto* watcher = new QFutureWatcher<bool>(this);
  // The result is not read: false or a failure lets the exit go on just the same. The 20 s limit
  // covers the hook alone, not this wait.
  connect(watcher, &QFutureWatcher<bool>::finished, this, [watcher, allow] {
    watcher->deleteLater();
    allow();
  });
  watcher->setFuture(install);
}

}  // namespace plumwick
