#pragma once
// The stack of note routes above the home screen: a note opens in a popup
// route that grows out of the pointer, or in a tab route that replaces the
// note beneath it once it has drawn itself. The stack itself is headless; a
// presenter puts the routes on the screen (the launcher's widgets, or a
// test's recorder). Popping or removing a route fires its completion at once,
// which is what an opening waits for; the presenter then takes the editor
// off the screen, which ends it and starts its final save.
#include <QFuture>
#include <QObject>
#include <QPointF>
#include <QPromise>
#include <memory>
#include <vector>

#include "app/editor/ink_page.h"

namespace plumwick {

enum class RouteKind { popup, tab };

class NoteRoute {
 public:
  NoteRoute(RouteKind kind, InkPage page, QPointF alignment = {}, bool animate = false);
  ~NoteRoute();
  NoteRoute(const NoteRoute&) = delete;
  NoteRoute& operator=(const NoteRoute&) = delete;

  RouteKind kind() const { return routeKind; }
  // What the presenter builds the editor from.
  const InkPage& page() const { return inkPage; }
  // Where a popup grows from, -1 to 1 on each axis.
  QPointF alignment() const { return align; }
  bool animate() const { return animated; }
  // Pushed, and neither popped nor removed yet.
  bool active() const { return pushed && !ended; }
  // A tab route is see-through until settled: the note beneath stays drawn.
  bool settled() const { return isSettled; }
  // Finishes when the route is popped or removed.
  QFuture<void> completion() const { return done.future(); }

 private:
  friend class Navigator;
  RouteKind routeKind;
  InkPage inkPage;
  QPointF align;
  bool animated;
  bool pushed = false, ended = false, isSettled = false;
  QPromise<void> done;
};

using NoteRouteRef = std::shared_ptr<NoteRoute>;

// Puts routes on the screen and takes them off again.
class RoutePresenter {
 public:
  virtual ~RoutePresenter() = default;
  virtual void show(const NoteRouteRef& route) = 0;
  // Off the screen: the editor goes, and with it its final save starts.
  virtual void hide(const NoteRouteRef& route) = 0;
  // A tab route became opaque.
  virtual void settled(const NoteRouteRef&) {}
  // Ends the route's editor where it stands (on exit), so its final save
  // runs now; the route stays.
  virtual void flush(const NoteRouteRef& route) = 0;
};

class Navigator : public QObject {
  Q_OBJECT
 public:
  explicit Navigator(QObject* parent = nullptr);
  ~Navigator() override;
  void setPresenter(RoutePresenter* presenter) { shown = presenter; }
  RoutePresenter* presenter() const { return shown; }

  void push(const NoteRouteRef& route);
  // Pops the top route; false when there is none.
  bool pop();
  // Takes the route out wherever it is in the stack; nothing when it is not active.
  void remove(const NoteRouteRef& route);
  void settle(const NoteRouteRef& route);
  NoteRouteRef top() const;
  const std::vector<NoteRouteRef>& stack() const { return routes; }

 signals:
  void changed();

 private:
  void end(const NoteRouteRef& route);
  std::vector<NoteRouteRef> routes;
  RoutePresenter* shown = nullptr;
};

}  // namespace plumwick
