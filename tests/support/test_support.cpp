/*
 * File access for tests, a check for the shared fixtures, and a wait that keeps Qt events flowing.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace plumwick::test {

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  // A short write counts as a failure too; ADD_FAILURE lets the test carry on.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    ADD_FAILURE() << "could not write " << path.toStdString();
}

std::string sharedFixturesMissing() {
  if (QFileInfo(sharedFixtures()).isDir()) return {};
  return "fixture folder " + sharedFixtures().toStdString() + " not found; CI provides it";
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  // Tested before the deadline, so a condition that already holds succeeds even with no time left.
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // processEvents returns at once when nothing is pending; the sleep keeps the loop from
    // spinning.
    QThread::msleep(1);
  }
  return true;
}

}  // namespace plumwick::test
