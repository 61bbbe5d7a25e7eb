#pragma once
// Child processes run on the UI loop. A program is started only from an
// absolute path (a bare name would be looked up along PATH, so whoever
// controls PATH would choose it), with its arguments as a list, never through
// a shell, with empty standard input. A child we stop reading is ended at
// once and reaped in the background; nothing here waits on the UI thread.
#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <stdexcept>

class QProcess;

namespace plumwick {

// A child that could not be started, or that ended with an error; the message
// is the child's error output or the system's reason.
class ProcessError : public std::runtime_error {
 public:
  ProcessError(QString executable, QStringList arguments, const QString& message);
  const QString& executable() const { return program; }
  const QStringList& arguments() const { return args; }

 private:
  QString program;
  QStringList args;
};

class ChildProcess : public QObject {
  Q_OBJECT
 public:
  enum class Errors { discard, collect };

  explicit ChildProcess(QObject* parent = nullptr);
  // Ends a child that is still running.
  ~ChildProcess() override;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the program once. The outcome always comes later, as
  // failedToStart or as output and exited, also for a path that is not
  // absolute. Discarded error output goes to the null device, so a child
  // that writes many errors never blocks on a full pipe.
  void start(const QString& program, const QStringList& arguments, Errors errors = Errors::discard);

  // The standard output that arrived since the last call.
  QByteArray takeOutput();
  // The error output collected so far (Errors::collect).
  QByteArray takeErrors();
  // Stops reading and kills the child; no signal comes after this.
  void end();
  // The child's process id while it runs or is still to be reaped; 0 before.
  qint64 processId() const;

 signals:
  void outputArrived();
  void failedToStart(const QString& message);
  // After the child was reaped and its last output arrived.
  void exited(int exitCode, bool crashed);

 private:
  QProcess* process = nullptr;  // outlives this object until the child is reaped
  bool started = false;
  bool ended = false;
};

struct ProcessOutcome {
  int exitCode = -1;
  bool crashed = false;
  QByteArray output;
  QByteArray errors;
};

// Runs the program to its end, collecting both outputs. Fails with
// ProcessError (executable and arguments as given) when it cannot start.
// Call it on the UI thread; the future finishes there.
QFuture<ProcessOutcome> runProcess(const QString& program, const QStringList& arguments);

}  // namespace plumwick
