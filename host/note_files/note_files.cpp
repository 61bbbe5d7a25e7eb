/*
 * Answers the calls of the files channel and sends "failed" back over it. A reveal is answered
 * once the file manager has replied, while share and print are answered as soon as the work is
 * under way, so their failures travel separately through reportFailed. The callbacks that need
 * this object later check a QPointer to it first, because a dialog or a worker may outlast it.
 */
#include "host/note_files/note_files.h"

#include <QWidget>

#include "host/forwarding.h"
#include "host/note_files/file_manager.h"
#include "host/note_files/share.h"
#include "host/ui_task_queue.h"

namespace plumwick::host {

QString stringArgument(const ChannelValue& argument, const std::string& key) {
  const ChannelValue* value = argument.find(key);
  const std::string* text = value ? value->get<std::string>() : nullptr;
  return text ? QString::fromStdString(*text) : QString();
}

std::vector<PrintPage> printPagesArgument(const ChannelValue& argument) {
  std::vector<PrintPage> pages;
  const ChannelValue* list = argument.find("pages");
  const ChannelList* elements = list ? list->get<ChannelList>() : nullptr;
  if (!elements) return pages;
  for (const ChannelValue& element : *elements) {
    const ChannelValue* width = element.find("width");
    const ChannelValue* height = element.find("height");
    if (!width || !height || !width->is<double>() || !height->is<double>()) continue;
    // The size is checked after narrowing because it can change there: 1e-50 is positive as a
    // double but becomes 0 as a float.
    const auto w = static_cast<float>(*width->get<double>());
    const auto h = static_cast<float>(*height->get<double>());
    // A page without a usable size cannot be scaled onto paper.
    if (!usablePageSize(w, h)) continue;
    pages.push_back({stringArgument(element, "image"), w, h});
  }
  return pages;
}

NoteFiles::Layers NoteFiles::desktopLayers() {
  return {std::make_shared<DesktopFileManager>(), std::make_shared<QtProcessRunner>(),
          std::make_shared<QtPrintDialog>()};
}

// The printer is built from this->layers, since the parameter of the same name has been moved from
// by then. This relies on `layers` being declared before `notePrinter`.
NoteFiles::NoteFiles(QWidget* window, MethodChannel* channel, std::shared_ptr<UiTaskQueue> queue, Layers layers,
                     QObject* parent)
    : QObject(parent),
      window(window),
      channel(channel),
      queue(std::move(queue)),
      layers(std::move(layers)),
      notePrinter(new NotePrinter(window, this->layers.printDialog, this)) {
  // Without a channel no handler is set and reportFailed does nothing, but handleFilesCall can
  // still be called directly.
  if (!channel) return;
  QPointer<NoteFiles> self(this);
  channel->setMethodCallHandler([self](const MethodCall& call, const MethodResult& result) {
    if (!self) {
      result.notImplemented();
      return;
    }
    self->handleFilesCall(call, result);
  });
}

NoteFiles::~NoteFiles() {
  // The channel outlives this object, so the handler is taken off it here.
  if (channel) channel->setMethodCallHandler({});
}

void NoteFiles::reportFailed(const QString& message) {
  if (!channel) return;
  channel->invokeMethod("failed", toUtf8(message));
}

void NoteFiles::handleFilesCall(const MethodCall& call, const MethodResult& result) {
  // Paths stay in this system's own form: '/' separators.
  const QString path = stringArgument(call.argument, "path");
  const QString title = stringArgument(call.argument, "title");
  QPointer<NoteFiles> self(this);
  const FailureCallback failed = [self](const QString& message) {
    if (self) self->reportFailed(message);
  };
  if (call.method == "reveal") {
    revealInFileManager(*layers.fileManager, path, [result](const QString& error) {
      if (error.isEmpty())
        result.success();
      else
        result.error("reveal", toUtf8(error));
    });
  } else if (call.method == "share") {
    // The queue and the layers are handed over as shared pointers, so a share in progress keeps
    // them alive even when this object is destroyed.
    shareFile(queue, layers.processes, layers.fileManager, path, title, failed);
    result.success();
  } else if (call.method == "print") {
    // When no printer can be set up, `failed` runs inside this call, so "failed" goes out before
    // the success answer below.
    notePrinter->printPages(printPagesArgument(call.argument), title, failed);
    result.success();
  } else {
    result.notImplemented();
  }
}

}  // namespace plumwick::host
