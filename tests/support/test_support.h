#pragma once
// Helpers shared by the tests.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <string>

namespace plumwick::test {

// A fixture file of this repository (tests/fixtures/...).
inline QString fixture(const QString& name) {
  return QString(PLUMWICK_TEST_FIXTURES) + "/" + name;
}
// The shared fixtures beside the repository: CI always has them, a clone of
// the repository alone does not.
inline QString sharedFixtures() {
  return QString(PLUMWICK_SHARED_DIR) + "/fixtures";
}
// A file of the shared fixtures.
inline QString sharedFixture(const QString& name) {
  return sharedFixtures() + "/" + name;
}
// Why the shared fixtures cannot be read, or empty when they are there.
std::string sharedFixturesMissing();

// The bytes of a file, or empty when it cannot be read.
QByteArray readFile(const QString& path);
// Writes a whole file, making its folders; a failure fails the test.
void writeFile(const QString& path, const QByteArray& bytes);

// Runs the event loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the event loop until the future is done; its result or exception.
template <class T>
T await(QFuture<T> future, int timeoutMs = 10000) {
  waitUntil([&] { return future.isFinished(); }, timeoutMs);
  if constexpr (std::is_void_v<T>)
    future.waitForFinished();
  else
    return future.result();
}

}  // namespace plumwick::test

// Skips the test when the shared fixtures are absent; .ci/run makes sure a
// CI run has them, so there such a test always runs.
#define SKIP_WITHOUT_SHARED_FIXTURES()                                                           \
  do {                                                                                           \
    if (const std::string missing = ::plumwick::test::sharedFixturesMissing(); !missing.empty()) \
      GTEST_SKIP() << missing;                                                                   \
  } while (false)
