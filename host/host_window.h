#pragma once
// The top-level window: loads the application module, gives it the content
// view and the channels, and asks it before closing.
#include <QLibrary>
#include <QWidget>
#include <memory>

#include "common/engine_api.h"
#include "common/method_channel.h"

namespace plumwick {

class HostWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int logicalWidth = 1280, logicalHeight = 720, originX = 10, originY = 10;

  explicit HostWindow(std::vector<std::string> arguments);
  ~HostWindow() override;
  // Loads data/app.so beside the program and starts it; false when the
  // module or its view cannot be made.
  bool create(const QString& moduleDir);
  BinaryMessenger* messenger() const { return bus; }
  MethodChannel* openChannel() const { return open.get(); }
  MethodChannel* filesChannel() const { return files.get(); }
  QWidget* view() const { return content; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  EngineApi engine;
  QLibrary module;
  BinaryMessenger* bus;
  QWidget* content;
  std::unique_ptr<MethodChannel> open, files;
  bool exitAllowed = false, exitAsked = false;
};

}  // namespace plumwick
