// The host program: one window running the application module.
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <exception>

#include "host/host_window.h"
#include "host/unix_signals.h"

namespace {

// No exception may leave an event handler: report it and carry on.
class HostApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "plumwick: unhandled error: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "plumwick: unhandled error\n");
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  HostApplication app(argc, argv);
  QApplication::setApplicationName("Plumwick");
  QApplication::setOrganizationName("orvo");

  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

  plumwick::HostWindow window(std::move(arguments));
  if (!window.create(QDir(QApplication::applicationDirPath()).filePath("data"))) return 1;
  window.setGeometry(plumwick::HostWindow::originX, plumwick::HostWindow::originY, plumwick::HostWindow::logicalWidth,
                     plumwick::HostWindow::logicalHeight);
  plumwick::closeOnTerminationSignals([&window] { window.close(); });
  window.show();
  return QApplication::exec();
}
