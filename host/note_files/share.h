#pragma once
// Sharing a file: the desktop's mail program with the file attached, else the
// file shown in the file manager.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "host/note_files/system_error.h"

namespace plumwick::host {

class FileManager;
class UiTaskQueue;

// Runs a child program (absolute path, arguments as a list, no shell).
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // The absolute path of a program found on the search path; empty if none.
  virtual QString find(const QString& name) = 0;
  // `done` runs once on the UI thread: nothing when the program ran and
  // ended with code 0, else what went wrong.
  virtual void run(const QString& program, const QStringList& arguments,
                   std::function<void(std::optional<SystemError>)> done) = 0;
};

// QProcess on the UI loop.
class QtProcessRunner : public ProcessRunner {
 public:
  QString find(const QString& name) override;
  void run(const QString& program, const QStringList& arguments,
           std::function<void(std::optional<SystemError>)> done) override;
};

// Whether the path names a file that can be shared: nothing when it does,
// else the system's error (a missing file, a folder).
std::optional<SystemError> shareableFile(const QString& path);

// The mail program's arguments for one file.
QStringList mailArguments(const QString& path, const QString& title);

using FailureCallback = std::function<void(const QString& message)>;

// Starts the share and returns at once. The file is looked up on a worker
// thread; the mail program is started from the UI task queue. Any failure
// reaches `failed` on the UI thread.
void shareFile(std::shared_ptr<UiTaskQueue> queue, std::shared_ptr<ProcessRunner> runner,
               std::shared_ptr<FileManager> fileManager, const QString& path, const QString& title,
               FailureCallback failed);

}  // namespace plumwick::host
