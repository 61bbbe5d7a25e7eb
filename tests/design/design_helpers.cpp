#include "design_helpers.h"

namespace plumwick::test {

void shot(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("PLUMWICK_SHOTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  w->grab().save(dir + "/" + name + ".png");
}

}  // namespace plumwick::test
