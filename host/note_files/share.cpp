/*
 * Shares a file in steps that change threads. shareFile checks the file on a worker, then posts
 * either the failure or the next step to the UI task queue. There showShareSheet looks for
 * xdg-email and runs it with the file attached. If the program is missing or fails, the file
 * manager shows the file instead, and `failed` hears of the mail error only when that does not
 * work either.
 */
#include "host/note_files/share.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>

#include "host/note_files/file_manager.h"
#include "host/ui_task_queue.h"

namespace plumwick::host {

QString QtProcessRunner::find(const QString& name) {
  return QStandardPaths::findExecutable(name);
}

void QtProcessRunner::run(const QString& program, const QStringList& arguments,
                          std::function<void(std::optional<SystemError>)> done) {
  // The application owns the process, not the runner, so the child does not depend on how long the
  // runner lives.
  auto* process = new QProcess(QCoreApplication::instance());
  process->setProgram(program);
  process->setArguments(arguments);
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  // Shared because `finish` is copied into two handlers, and both copies must see that `done` has
  // already run.
  auto answered = std::make_shared<bool>(false);
  auto finish = [process, answered, done](std::optional<SystemError> error) {
    if (*answered) return;
    *answered = true;
    done(std::move(error));
    process->deleteLater();
  };
  // A program that never started gives no `finished` signal, so it is reported here. A crash
  // raises both signals and is left to the handler below.
  QObject::connect(process, &QProcess::errorOccurred, process, [process, finish](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) finish(SystemError{process->errorString(), -1});
  });
  // The exit code is negated to fit SystemError: code 3 reads "The mail program could not take the
  // file. (-3)".
  QObject::connect(process, &QProcess::finished, process, [finish](int code, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit)
      finish(SystemError{"The mail program stopped unexpectedly.", -1});
    else if (code != 0)
      finish(SystemError{"The mail program could not take the file.", -code});
    else
      finish(std::nullopt);
  });
  process->start();
}

std::optional<SystemError> shareableFile(const QString& path) {
  if (path.isEmpty()) return errnoError(ENOENT);
  struct stat info {};
  // stat follows symbolic links: a link to a regular file passes, and a dangling one gives ENOENT.
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return errnoError(errno);
  if (S_ISDIR(info.st_mode)) return errnoError(EISDIR);
  // What exists but is neither file nor folder, such as a FIFO or a device, is refused as EINVAL.
  if (!S_ISREG(info.st_mode)) return errnoError(EINVAL);
  return std::nullopt;
}

QStringList mailArguments(const QString& path, const QString& title) {
  // The path is absolute here, so it can never be read as an option.
  QStringList arguments;
  // Title and path are list elements of their own, so blanks in them need no quoting. An empty
  // title leaves the option out, and its value with it.
  if (!title.isEmpty()) arguments << "--subject" << title;
  arguments << "--attach" << path;
  return arguments;
}

namespace {

// UI thread, from the task queue.
void showShareSheet(std::shared_ptr<ProcessRunner> runner, std::shared_ptr<FileManager> fileManager,
                    const QString& path, const QString& title, FailureCallback failed) {
  auto fallBack = [fileManager, path, failed](SystemError why) {
    fileManager->showItem(path, [why, failed](bool shown) {
      if (!shown) failed(systemErrorText(why));
    });
  };
  const QString mail = runner->find("xdg-email");
  if (mail.isEmpty()) {
    fallBack(errnoError(ENOENT));
    return;
  }
  runner->run(mail, mailArguments(path, title), [fallBack](std::optional<SystemError> error) {
    if (error) fallBack(*error);
  });
}

}  // namespace

void shareFile(std::shared_ptr<UiTaskQueue> queue, std::shared_ptr<ProcessRunner> runner,
               std::shared_ptr<FileManager> fileManager, const QString& path, const QString& title,
               FailureCallback failed) {
  // Made absolute before the worker starts, so a later change of the working folder cannot alter
  // which file is meant. An empty path stays empty and ends as ENOENT in shareableFile.
  const QString absolute = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
  (void)QtConcurrent::run([queue, runner, fileManager, absolute, title, failed] {
    if (const auto error = shareableFile(absolute)) {
      const QString text = systemErrorText(*error);
      // `failed` must run on the UI thread, so the worker posts it instead of calling it.
      queue->post([failed, text] { failed(text); });
      return;
    }
    queue->post([runner, fileManager, absolute, title, failed] {
      showShareSheet(runner, fileManager, absolute, title, failed);
    });
  });
}

}  // namespace plumwick::host
