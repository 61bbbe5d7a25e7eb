#pragma once
// The home side that the root screen shows.
#include <QString>
#include <QWidget>
#include <optional>

namespace plumwick {
class UpdateState;

class Launcher : public QWidget {
  Q_OBJECT
 public:
  Launcher(std::optional<QString> notesDir, std::optional<QString> stateDir, UpdateState* updates,
           QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<QString> notesDir, stateDir;
  UpdateState* updates;
};

}  // namespace plumwick
