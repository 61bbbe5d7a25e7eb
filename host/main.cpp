// The host program: one instance per program path and user, running the
// application module in one window.
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <exception>
#include <memory>

#include "host/forwarding.h"
#include "host/host_window.h"
#include "host/program_identity.h"
#include "host/single_instance.h"
#include "host/unix_signals.h"

namespace {

// No exception may leave an event handler: report it and carry on.
class HostApplication : public QApplication {
 public:
  using QApplication::QApplication;
  // An exception caught here ends only the event that raised it, and the event loop goes on with
  // the next one.
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "plumwick: unhandled error: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "plumwick: unhandled error\n");
    }
    // False tells Qt that the event was not handled.
    return false;
  }
};

}  // namespace

// The first instance takes the lock and listens; a later one forwards its path and ends. The order
// of the locals matters at exit: the window goes first, then the server, and the instance lock is
// released last, so no other process becomes the first instance while this one still listens.
int main(int argc, char** argv) {
  HostApplication app(argc, argv);
  QApplication::setApplicationName("Plumwick");
  QApplication::setOrganizationName("orvo");
  plumwick::host::applyProgramIdentity();

  namespace host = plumwick::host;
  host::SingleInstance instance(QCoreApplication::applicationFilePath(), host::runtimeFolder());
  std::unique_ptr<host::ForwardingServer> server;
  if (instance.acquire()) {
    server = std::make_unique<host::ForwardingServer>();
    server->listen(instance.socketPath());
  } else {
    // The running instance has another working folder: it gets the path whole.
    const QString pdf =
        host::absoluteForForwarding(host::pdfToForward(QCoreApplication::arguments().mid(1)), QDir::currentPath());
    // When the forwarding fails, this process goes on and opens a window of its own. `server` then
    // stays null, because another process holds the lock.
    if (host::forwardToRunningInstance(instance.socketPath(), pdf)) return 0;
  }

  // QApplication has already taken its own options, such as -platform, out of argc and argv, so
  // the window gets what is left after the program name.
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

  plumwick::HostWindow window(std::move(arguments));
  if (!window.create(QDir(QApplication::applicationDirPath()).filePath("data"))) return 1;
  if (server) {
    QObject::connect(server.get(), &host::ForwardingServer::raiseRequested, &window,
                     &plumwick::HostWindow::raiseForOtherInstance);
    QObject::connect(server.get(), &host::ForwardingServer::pathReceived, &window,
                     &plumwick::HostWindow::openForwarded);
  }
  window.setGeometry(plumwick::HostWindow::originX, plumwick::HostWindow::originY, plumwick::HostWindow::logicalWidth,
                     plumwick::HostWindow::logicalHeight);
  // Closing goes through closeEvent, so a termination signal takes the same path as the window's
  // close button.
  plumwick::closeOnTerminationSignals([&window] { window.close(); });
  window.showWhenReady();
  return QApplication::exec();
}
