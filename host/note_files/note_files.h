#pragma once
// The host's end of the channel "ch.orvo.plumwick/files": reveal, share and
// print, and "failed" for what goes wrong after a call was taken.
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "common/method_channel.h"
#include "host/note_files/print_pages.h"

class QWidget;

namespace plumwick::host {

class FileManager;
class ProcessRunner;
class UiTaskQueue;

// The value under `key` when the argument is a map and that value is a
// string; empty otherwise.
QString stringArgument(const ChannelValue& argument, const std::string& key);

// The pages of a "print" argument in order. An element counts only when it
// is a map whose "width" and "height" are floating-point numbers that are
// finite and positive once narrowed to 32 bits.
std::vector<PrintPage> printPagesArgument(const ChannelValue& argument);

class NoteFiles : public QObject {
  Q_OBJECT
 public:
  struct Layers {
    std::shared_ptr<FileManager> fileManager;
    std::shared_ptr<ProcessRunner> processes;
    std::shared_ptr<PrintDialogLayer> printDialog;
  };
  // The desktop's own services.
  static Layers desktopLayers();

  // Handles the channel's calls for the window; "failed" goes out on the
  // same channel, which must outlive this object.
  NoteFiles(QWidget* window, MethodChannel* channel, std::shared_ptr<UiTaskQueue> queue, Layers layers,
            QObject* parent = nullptr);
  ~NoteFiles() override;

  void handleFilesCall(const MethodCall& call, const MethodResult& result);
  // Sends "failed" with the message; nothing once the channel is gone.
  void reportFailed(const QString& message);
  NotePrinter& printer() { return *notePrinter; }

 private:
  QPointer<QWidget> window;
  MethodChannel* channel;
  std::shared_ptr<UiTaskQueue> queue;
  Layers layers;
  NotePrinter* notePrinter;
};

}  // namespace plumwick::host
