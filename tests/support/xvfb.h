#pragma once
// An X server of a test's or a benchmark's own: Xvfb at 1280×900×24. It
// picks the first free display number itself and writes it to the given
// descriptor once it takes connections, so parallel runs never race for one.
// It stops with the object.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

namespace plumwick::test {

class Xvfb {
 public:
  Xvfb() {
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x900x24", "-nolisten", "tcp", "-noreset"});
    if (!server.waitForStarted(10000)) {
      why = "Xvfb did not start (scripts/setup.sh installs it): " + server.errorString();
      return;
    }
    QByteArray out;
    QDeadlineTimer deadline(20000);
    while (!out.contains('\n')) {
      if (deadline.hasExpired() || server.state() != QProcess::Running) {
        why = "Xvfb gave no display number: " + QString::fromLocal8Bit(server.readAllStandardError());
        return;
      }
      server.waitForReadyRead(100);
      out += server.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok) {
      why = "Xvfb wrote no display number: " + QString::fromLocal8Bit(out);
      return;
    }
    display = ":" + QString::number(number);
  }
  ~Xvfb() {
    if (server.state() == QProcess::NotRunning) return;
    server.terminate();
    if (!server.waitForFinished(5000)) {
      server.kill();
      server.waitForFinished(5000);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // Empty when the server runs, else why it does not.
  const QString& failure() const { return why; }
  // ":N".
  const QString& name() const { return display; }

 private:
  QProcess server;
  QString display;
  QString why;
};

}  // namespace plumwick::test
