#include "app/home/navigator.h"

#include <algorithm>

namespace plumwick {

NoteRoute::NoteRoute(RouteKind kind, InkPage page, QPointF alignment, bool animate)
    : routeKind(kind), inkPage(std::move(page)), align(alignment), animated(animate) {
  done.start();
}

NoteRoute::~NoteRoute() {
  if (!done.future().isFinished()) done.finish();
}

Navigator::Navigator(QObject* parent) : QObject(parent) {}

Navigator::~Navigator() {
  // Whoever still waits for a route hears that it went.
  for (const auto& r : routes) {
    r->ended = true;
    if (!r->done.future().isFinished()) r->done.finish();
  }
}

void Navigator::push(const NoteRouteRef& route) {
  if (!route || route->pushed) return;
  route->pushed = true;
  route->isSettled = route->kind() == RouteKind::popup;
  routes.push_back(route);
  if (shown) shown->show(route);
  emit changed();
}

bool Navigator::pop() {
  if (routes.empty()) return false;
  end(routes.back());
  return true;
}

void Navigator::remove(const NoteRouteRef& route) {
  if (!route || !route->active()) return;
  end(route);
}

void Navigator::settle(const NoteRouteRef& route) {
  if (!route || !route->active() || route->isSettled) return;
  route->isSettled = true;
  if (shown) shown->settled(route);
  emit changed();
}

NoteRouteRef Navigator::top() const {
  return routes.empty() ? nullptr : routes.back();
}

void Navigator::end(const NoteRouteRef& route) {
  const auto it = std::find(routes.begin(), routes.end(), route);
  if (it == routes.end()) return;
  const NoteRouteRef keep = route;  // the stack may hold the last reference
  routes.erase(it);
  keep->ended = true;
  // The opener hears first, then the editor goes: its final save is then
  // already awaited by a close handling that knows the route is gone.
  keep->done.finish();
  if (shown) shown->hide(keep);
  emit changed();
}

}  // namespace plumwick
