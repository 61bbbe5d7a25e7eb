#include "app/shell/update_state.h"

namespace plumwick {

UpdateState::UpdateState(std::shared_ptr<Updater> updater, QObject* parent) : QObject(parent), up(std::move(updater)) {}

void UpdateState::start() {
  if (started) return;
  started = true;
}

}  // namespace plumwick
