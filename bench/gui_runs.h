#pragma once
// Whole programs with windows, for the benchmarks that time a start until
// something is on screen: an X server of the benchmark's own (Xvfb), a
// program started on it with its standard error gathered, the wait for its
// visible window, and its peak memory read from /proc once it has settled.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "tests/support/xvfb.h"

namespace plumwick::bench {

// The benchmark's own X server (see test::Xvfb).
class XServer : public test::Xvfb {
 public:
  // Whether process `pid` has a visible top-level window on this display.
  bool hasVisibleWindow(qint64 pid) const {
    QProcess search;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", name());
    search.setProcessEnvironment(env);
    search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
    return search.waitForFinished(10000) && search.exitCode() == 0 &&
           !search.readAllStandardOutput().trimmed().isEmpty();
  }
};

// The peak resident memory of a running process in MB (its VmHWM), 0 when
// it cannot be read. The figure belongs to the process image it runs now, so
// a child started by exec does not carry its parent's memory in it.
inline double peakMbOf(qint64 pid) {
  QFile status(QString("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  static const QRegularExpression line(R"(VmHWM:\s+(\d+) kB)");
  const auto m = line.match(QString::fromLatin1(status.readAll()));
  return m.hasMatch() ? m.captured(1).toDouble() / 1024.0 : 0;
}

// One run of a program with a window: the seconds from its start until
// `shown` held, and its peak memory once that had settled.
struct GuiRun {
  double seconds = -1;  // negative when it was never shown
  double peakMb = 0;
  QByteArray err;  // what it wrote to its standard error
};

// Starts `program` in `env`, polls `shown` (given the process and its
// standard error so far) until it holds, then waits until the peak memory
// has not grown for half a second (at most 10 s) and ends the program.
inline GuiRun runUntilShown(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                            const std::function<bool(const QProcess&, const QByteArray&)>& shown) {
  GuiRun run;
  QProcess p;
  p.setProcessEnvironment(env);
  p.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  p.start(program, args);
  if (p.waitForStarted(10000)) {
    QDeadlineTimer deadline(60000);
    while (p.state() == QProcess::Running && !deadline.hasExpired()) {
      run.err += p.readAllStandardError();
      if (shown(p, run.err)) {
        run.seconds = double(clock.nsecsElapsed()) / 1e9;
        break;
      }
      p.waitForReadyRead(2);
    }
  }
  if (run.seconds >= 0) {
    double last = peakMbOf(p.processId());
    QDeadlineTimer settle(10000);
    for (int still = 0; still < 5 && !settle.hasExpired() && p.state() == QProcess::Running;) {
      p.waitForFinished(100);  // a pause that ends early when the program does
      const double now = peakMbOf(p.processId());
      still = now > last ? 0 : still + 1;
      last = std::max(last, now);
    }
    run.peakMb = last;
  }
  p.terminate();
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished(5000);
  }
  run.err += p.readAllStandardError();
  return run;
}

// Whether the trace (as the program writes it under automation) has `text`,
// whole or, with `prefix`, at a line's start.
inline bool traced(const QByteArray& err, const QByteArray& text, bool prefix = false) {
  return err.contains(" ms  " + text + (prefix ? QByteArray() : QByteArray("\n")));
}

// The program's own milliseconds since its start at the first trace line
// that begins with `text`; negative when there is none.
inline double tracedMs(const QByteArray& err, const QByteArray& text) {
  const qsizetype at = err.indexOf(" ms  " + text);
  if (at < 0) return -1;
  const qsizetype start = err.lastIndexOf("trace: ", at);
  return start < 0 ? -1 : err.mid(start + 7, at - start - 7).trimmed().toDouble();
}

}  // namespace plumwick::bench
