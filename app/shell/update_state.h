#pragma once
// What the home side shows of updates: the notice of a ready update or of the
// news after one.
#include <QFuture>
#include <QObject>
#include <memory>
#include <optional>

#include "app/shell/updater.h"

namespace plumwick {

class UpdateState : public QObject {
  Q_OBJECT
 public:
  explicit UpdateState(std::shared_ptr<Updater> updater, QObject* parent = nullptr);
  Updater& updater() const { return *up; }
  // Nothing until the check run has found something, and after a dismiss.
  const std::optional<UpdateNotice>& notice() const { return current; }
  // Runs the check and stores its result in `notice`. A second call gives the
  // first run's result instead of checking again.
  QFuture<std::optional<UpdateNotice>> start();
  // Hides the notice; the news of a finished update is also deleted for good.
  void dismiss();

 signals:
  void changed();

 private:
  std::shared_ptr<Updater> up;
  std::optional<UpdateNotice> current;
  std::optional<QFuture<std::optional<UpdateNotice>>> running;
};

}  // namespace plumwick
