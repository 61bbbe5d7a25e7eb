/*
 * Keeps the one update notice and the future of its check, and tells listeners when the notice
 * appears, changes or goes.
 */
#include "app/shell/update_state.h"

#include <QPointer>

namespace plumwick {

UpdateState::UpdateState(std::shared_ptr<Updater> updater, QObject* parent) : QObject(parent), up(std::move(updater)) {}

QFuture<std::optional<UpdateNotice>> UpdateState::start() {
  if (running) return *running;
  QPointer<UpdateState> self(this);
  running = up->run().then(this, [self](std::optional<UpdateNotice> notice) {
    if (self && (notice || self->current)) {
      self->current = notice;
      emit self->changed();
    }
    return notice;
  });
  return *running;
}

void UpdateState::dismiss() {
  if (!current) return;
  // A ready notice leaves its files alone, so the next start can offer the update again.
  if (!current->ready) up->newsSeen();
  current.reset();
  emit changed();
}

}  // namespace plumwick
