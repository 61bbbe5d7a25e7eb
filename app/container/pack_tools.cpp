#include "app/container/pack_tools.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QThread>
#include <exception>

#include "app/base/app_module.h"
#include "app/formula/formula_elements.h"

namespace plumwick {

namespace {

bool onUiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// The renderer may finish its future on the UI loop; waiting on the UI
// thread without running that loop would never end.
void waitFor(QFuture<FormulaPicture>& future) {
  if (future.isFinished()) return;
  if (!onUiThread()) {
    future.waitForFinished();
    return;
  }
  QEventLoop loop;
  QFutureWatcher<FormulaPicture> watcher;
  QObject::connect(&watcher, &QFutureWatcher<FormulaPicture>::finished, &loop, &QEventLoop::quit);
  watcher.setFuture(future);
  if (!future.isFinished()) loop.exec();
}

}  // namespace

FormulaPng renderedFormulaPng() {
  return [](const QString& latex, double size, std::uint32_t color) -> std::optional<QByteArray> {
    QFuture<FormulaPicture> future = formulaPng(latex, size, QRgb(color));
    try {
      waitFor(future);
      if (future.isCanceled() || future.resultCount() == 0) return std::nullopt;
      QByteArray png = future.result().png;
      if (png.isEmpty()) return std::nullopt;
      return png;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
}

PackTools packToolsFor(const textBox::Look& look) {
  // Without a data folder the faces are missing, and drawing says which.
  const QString data = moduleDataDir();
  return {&look, renderedFormulaPng(), data.isEmpty() ? QString() : data + "/fonts"};
}

}  // namespace plumwick
