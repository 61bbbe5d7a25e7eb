#include "app/home/launcher.h"

#include <QPainter>

#include "app/design/ds.h"

namespace plumwick {

Launcher::Launcher(std::optional<QString> notes, std::optional<QString> state, UpdateState* u, QWidget* parent)
    : QWidget(parent), notesDir(std::move(notes)), stateDir(std::move(state)), updates(u) {
  setObjectName("launcher");
}

void Launcher::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), argbColor(DsColors::background));
}

}  // namespace plumwick
