#pragma once
// The home side that the root screen shows: the launcher state with its
// boot, the home screen with the tab strip of the tabbed layout above it,
// and the note routes over them: a popup that grows over the whole window,
// or a tab that takes the whole window at once.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <optional>

#include "app/home/launcher_state.h"
#include "app/home/navigator.h"

namespace plumwick {

class DsPageRoute;
class HomeScreen;
class HomeTabs;
class NoteEditorHost;
class UpdateState;

class Launcher : public QWidget, public RoutePresenter {
  Q_OBJECT
 public:
  struct Options {
    // A note folder to open at start ("--note"), made when missing.
    std::optional<QString> openNote;
    std::function<QFuture<bool>()> pdfDefaultSuggestion;
    // Makes the program the desktop's PDF program.
    std::function<QFuture<void>()> setPdfDefault;
    // The update notice: whether there is one, its card, and a way to hear
    // when it changes.
    std::function<bool()> updateShown;
    std::function<QWidget*()> updateCard;
    std::function<void(std::function<void()>)> watchUpdates;
    // Stands in for parts of the state's surroundings (tests).
    std::function<void(LauncherState::Env&)> adjust;
  };

  Launcher(std::optional<QString> notesDir, std::optional<QString> stateDir, UpdateState* updates, Options options = {},
           QWidget* parent = nullptr);
  ~Launcher() override;

  LauncherState& state() { return *launcherState; }
  HomeScreen* home() const { return homeScreen; }
  HomeTabs* tabStrip() const { return strip; }
  // The editor a route shows, while it is on the screen.
  NoteEditorHost* editorOf(const NoteRouteRef& route) const;

  void show(const NoteRouteRef& route) override;
  void hide(const NoteRouteRef& route) override;
  void settled(const NoteRouteRef& route) override;
  void flush(const NoteRouteRef& route) override;
  using QWidget::hide;
  using QWidget::show;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void place();
  struct Shown {
    QPointer<NoteEditorHost> editor;
    QPointer<DsPageRoute> popup;
  };
  LauncherState* launcherState;
  QWidget* body;
  HomeScreen* homeScreen;
  HomeTabs* strip;
  std::map<const NoteRoute*, Shown> shown;
};

}  // namespace plumwick
