#include "host/host_window.h"

#include <QCloseEvent>
#include <QDir>

namespace plumwick {

HostWindow::HostWindow(std::vector<std::string> arguments)
    : bus(new BinaryMessenger(this)), content(new QWidget(this)) {
  setWindowTitle("Plumwick");
  setObjectName("host-window");
  content->setObjectName("engine-view");
  engine.arguments = std::move(arguments);
  engine.view = content;
  engine.messenger = bus;
}

HostWindow::~HostWindow() {
  // The module's widgets must go before the module is unloaded; the library
  // itself stays mapped for the rest of the process.
  delete content;
  content = nullptr;
  files.reset();
  open.reset();
}

bool HostWindow::create(const QString& moduleDir) {
  module.setFileName(QDir(moduleDir).filePath("app.so"));
  module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
  if (!module.load()) {
    qWarning("Could not load the application module: %s", qPrintable(module.errorString()));
    return false;
  }
  auto entry = reinterpret_cast<PlumwickAppMain>(module.resolve("plumwick_app_main"));
  if (!entry) {
    qWarning("The application module has no entry point");
    return false;
  }
  open = std::make_unique<MethodChannel>(bus, openChannelName);
  files = std::make_unique<MethodChannel>(bus, filesChannelName);
  if (!entry(&engine)) {
    qWarning("The application module could not make its view");
    return false;
  }
  content->setGeometry(rect());
  return true;
}

void HostWindow::resizeEvent(QResizeEvent*) {
  if (content) content->setGeometry(rect());
}

void HostWindow::closeEvent(QCloseEvent* event) {
  if (exitAllowed || !engine.exitRequested) {
    event->accept();
    return;
  }
  event->ignore();
  if (exitAsked) return;
  exitAsked = true;
  QPointer<HostWindow> self(this);
  engine.exitRequested([self] {
    if (!self) return;
    self->exitAllowed = true;
    // The answer may come inside this close event, where a nested close is ignored.
    QMetaObject::invokeMethod(self.data(), &QWidget::close, Qt::QueuedConnection);
  });
}

}  // namespace plumwick
