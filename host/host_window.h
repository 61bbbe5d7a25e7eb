#pragma once
// The top-level window: loads the application module, gives it the content
// view and the channels, serves the file services, keeps its placement and
// asks the module before closing.
#include <QLibrary>
#include <QWidget>
#include <memory>
#include <string>

#include "common/engine_api.h"
#include "common/method_channel.h"

namespace plumwick {

namespace host {
class NoteFiles;
class TitleBarTheme;
class UiTaskQueue;
}  // namespace host

class HostWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int logicalWidth = 1280, logicalHeight = 720, originX = 10, originY = 10;

  explicit HostWindow(std::vector<std::string> arguments);
  ~HostWindow() override;
  // Loads data/app.so beside the program and starts it; false when the
  // module or its view cannot be made.
  bool create(const QString& moduleDir);
  // Shows the window at its saved placement, else maximised, once the
  // module's first content has been laid out and drawn.
  void showWhenReady();
  // Brings the window forward for another instance, restoring it when
  // minimised, and hands on a path it forwarded.
  void raiseForOtherInstance();
  void openForwarded(const std::string& path);

  BinaryMessenger* messenger() const { return bus; }
  MethodChannel* openChannel() const { return open.get(); }
  MethodChannel* filesChannel() const { return files.get(); }
  QWidget* view() const { return content; }
  std::shared_ptr<host::UiTaskQueue> uiTasks() const { return tasks; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  EngineApi engine;
  QLibrary module;
  BinaryMessenger* bus;        // the host's end
  BinaryMessenger* moduleBus;  // the module's end
  QWidget* content;
  std::unique_ptr<MethodChannel> open, files;
  std::shared_ptr<host::UiTaskQueue> tasks;
  host::NoteFiles* noteFiles = nullptr;
  host::TitleBarTheme* titleBar = nullptr;
  bool exitAllowed = false, exitAsked = false, placementSaved = false;
};

}  // namespace plumwick
