/*
 * Runs a program through QProcess and reports the outcome as signals, or as a future that gathers
 * both outputs. start() links the process's signals to this object's; end() cuts those links and
 * leaves the process to delete itself after the child is gone, and the destructor goes the same
 * way. runProcess() builds on this with a parentless ChildProcess that schedules its own deletion
 * once the outcome is in.
 */
#include "app/platform/child_process.h"

#include <QDir>
#include <QMetaObject>
#include <QProcess>
#include <QPromise>
#include <memory>

namespace plumwick {

ProcessError::ProcessError(QString executable, QStringList arguments, const QString& message)
    : std::runtime_error(message.toStdString()), program(std::move(executable)), args(std::move(arguments)) {}

ChildProcess::ChildProcess(QObject* parent) : QObject(parent) {}

ChildProcess::~ChildProcess() {
  end();
}

void ChildProcess::start(const QString& program, const QStringList& arguments, Errors errors) {
  if (started) return;
  started = true;
  const auto fail = [this](const QString& message) {
    // Queued, so that a caller never sees the outcome inside start().
    QMetaObject::invokeMethod(
        this,
        [this, message] {
          // An end() between the failure and this queued call keeps the signal from coming.
          if (!ended) emit failedToStart(message);
        },
        Qt::QueuedConnection);
  };
  if (!QDir::isAbsolutePath(program)) {
    fail("The program path is not absolute: " + program);
    return;
  }
  process = new QProcess();
  process->setProgram(program);
  process->setArguments(arguments);
  process->setStandardInputFile(QProcess::nullDevice());
  if (errors == Errors::discard) process->setStandardErrorFile(QProcess::nullDevice());
  connect(process, &QProcess::readyReadStandardOutput, this, &ChildProcess::outputArrived);
  // A crash raises this signal too, but finished follows it. Passing on just a failed start, which
  // has no finished signal, gives one outcome per run.
  connect(process, &QProcess::errorOccurred, this, [this, fail](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) fail(process->errorString());
  });
  connect(process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    // Lets the receiver drain the last bytes before exited. It may call end() in answer, so the
    // flag is tested again afterwards.
    emit outputArrived();
    if (!ended) emit exited(code, status != QProcess::NormalExit);
  });
  process->start();
}

QByteArray ChildProcess::takeOutput() {
  return process ? process->readAllStandardOutput() : QByteArray();
}

QByteArray ChildProcess::takeErrors() {
  return process ? process->readAllStandardError() : QByteArray();
}

void ChildProcess::end() {
  ended = true;
  if (!process) return;
  // Clearing the member first makes a second end() return early and the take functions give empty
  // bytes.
  QProcess* p = std::exchange(process, nullptr);
  p->disconnect(this);
  if (p->state() == QProcess::NotRunning) {
    p->deleteLater();
    return;
  }
  // The object must live until the child is reaped, or it would be left a
  // zombie; deleting a running QProcess would block until it is.
  connect(p, &QProcess::finished, p, &QObject::deleteLater);
  // A failed start raises no finished signal, so this path needs its own deletion.
  connect(p, &QProcess::errorOccurred, p, [p](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) p->deleteLater();
  });
  p->kill();
}

qint64 ChildProcess::processId() const {
  return process ? process->processId() : 0;
}

QFuture<ProcessOutcome> runProcess(const QString& program, const QStringList& arguments) {
  auto promise = std::make_shared<QPromise<ProcessOutcome>>();
  promise->start();
  auto* child = new ChildProcess();
  auto outcome = std::make_shared<ProcessOutcome>();
  // Error output alone does not raise this signal; it waits in the process's buffer until standard
  // output arrives or the child exits.
  QObject::connect(child, &ChildProcess::outputArrived, child, [child, outcome] {
    outcome->output += child->takeOutput();
    outcome->errors += child->takeErrors();
  });
  QObject::connect(child, &ChildProcess::failedToStart, child, [child, promise, program, arguments](const QString& m) {
    promise->setException(std::make_exception_ptr(ProcessError(program, arguments, m)));
    promise->finish();
    child->deleteLater();
  });
  QObject::connect(child, &ChildProcess::exited, child, [child, promise, outcome](int code, bool crashed) {
    outcome->errors += child->takeErrors();
    outcome->exitCode = code;
    outcome->crashed = crashed;
    promise->addResult(std::move(*outcome));
    promise->finish();
    child->deleteLater();
  });
  // Started after the connections are made, so no outcome can be missed.
  child->start(program, arguments, ChildProcess::Errors::collect);
  return promise->future();
}

}  // namespace plumwick
