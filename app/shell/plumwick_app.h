#pragma once
// The root screen: shows the launcher, owns the update state, starts the
// update check and runs the exit handler.
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace plumwick {
class GuardedScreen;
class UpdateState;
class Updater;

class PlumwickApp : public QWidget {
  Q_OBJECT
 public:
  static constexpr int exitHookWaitMs = 20000;
  static inline int exitWaitMs = exitHookWaitMs;  // shortened by tests
  static constexpr int updateDelayMs = 6000;

  PlumwickApp(std::optional<QString> notesDir, std::optional<QString> stateDir, std::shared_ptr<Updater> updater,
              QWidget* parent = nullptr);
  ~PlumwickApp() override;

  // The exit handler: finishes the exit hook (at most 20 s), installs a ready
  // update, then calls `allow`.
  void requestExit(std::function<void()> allow);
  UpdateState& updates() const { return *updateState; }
  GuardedScreen* home() const { return screen; }
  bool updateCheckScheduled() const { return updateTimer && updateTimer->isActive(); }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void installUpdateThen(std::function<void()> allow);

  std::optional<QString> notesDir, stateDir;
  UpdateState* updateState;
  QPointer<QTimer> updateTimer;
  GuardedScreen* screen;
  bool exiting = false;
};

}  // namespace plumwick
