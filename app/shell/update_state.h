#pragma once
// What the home side shows of updates: the notice of a ready update or of the
// news after one.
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
  const std::optional<UpdateNotice>& notice() const { return current; }
  // Runs the check once per run.
  void start();

 signals:
  void changed();

 private:
  std::shared_ptr<Updater> up;
  std::optional<UpdateNotice> current;
  bool started = false;
};

}  // namespace plumwick
