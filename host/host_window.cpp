#include "host/host_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QSettings>
#include <QTimer>

#include "host/note_files/note_files.h"
#include "host/title_bar_theme.h"
#include "host/ui_task_queue.h"
#include "host/window_placement.h"

namespace plumwick {

HostWindow::HostWindow(std::vector<std::string> arguments)
    : bus(new BinaryMessenger(this)),
      moduleBus(new BinaryMessenger(this)),
      content(new QWidget(this)),
      tasks(std::make_shared<host::UiTaskQueue>()) {
  setWindowTitle("Plumwick");
  setObjectName("host-window");
  content->setObjectName("engine-view");
  BinaryMessenger::link(*bus, *moduleBus);
  engine.arguments = std::move(arguments);
  engine.view = content;
  engine.messenger = moduleBus;
}

HostWindow::~HostWindow() {
  tasks->close();
  // The module's widgets must go before the module is unloaded; the library
  // itself stays mapped for the rest of the process.
  delete content;
  content = nullptr;
  delete noteFiles;
  noteFiles = nullptr;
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
  noteFiles = new host::NoteFiles(this, files.get(), tasks, host::NoteFiles::desktopLayers());
  // The desktop's palette is read before the module puts its own in place.
  titleBar = new host::TitleBarTheme(this, std::make_shared<host::DesktopThemeProbe>(),
                                     std::make_shared<host::X11TitleBarHint>());
  if (!entry(&engine)) {
    qWarning("The application module could not make its view");
    return false;
  }
  content->setGeometry(rect());
  titleBar->apply();
  titleBar->watchDesktop();
  return true;
}

void HostWindow::showWhenReady() {
  // The window stays hidden until the module's first build has run on the
  // event loop, so it never appears empty.
  QTimer::singleShot(0, this, [this] {
    QSettings settings(host::placementOrganization, host::placementApplication);
    host::showAtSavedPlacement(settings, *this);
  });
}

void HostWindow::raiseForOtherInstance() {
  if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  if (isVisible()) {
    raise();
    activateWindow();
  }
}

void HostWindow::openForwarded(const std::string& path) {
  if (open) open->invokeMethod("open", path);
}

void HostWindow::resizeEvent(QResizeEvent*) {
  if (content) content->setGeometry(rect());
}

void HostWindow::closeEvent(QCloseEvent* event) {
  if (exitAllowed || !engine.exitRequested) {
    event->accept();
    if (!placementSaved && isVisible()) {
      placementSaved = true;
      QSettings settings(host::placementOrganization, host::placementApplication);
      host::savePlacement(settings, *this);
    }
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
