// Starts the real program and watches its trace.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/test_support.h"

using namespace plumwick;

namespace {

QString program() {
  return QString(PLUMWICK_BUILD_DIR) + "/plumwick";
}

QProcessEnvironment programEnv(const QString& home) {
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("PLUMWICK_HOME", home);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("PLUMWICK_AUTOMATION", "1");
  return env;
}

struct Running {
  QProcess process;
  QByteArray err;
  bool sawLine(const char* text) const { return err.contains(QByteArray(" ms  ") + text + "\n"); }
};

void start(Running& r, const QString& home, const QStringList& args = {}) {
  r.process.setProcessEnvironment(programEnv(home));
  QObject::connect(&r.process, &QProcess::readyReadStandardError, [&r] { r.err += r.process.readAllStandardError(); });
  r.process.start(program(), args);
  ASSERT_TRUE(r.process.waitForStarted(10000));
}

}  // namespace

TEST(ProgramStart, DrawsItsFirstFrameAndClosesCleanly) {
  QTemporaryDir home;
  Running r;
  start(r, home.path(), {"--foo", home.filePath("Sheet.PDF")});
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("first frame drawn"); }, 30000)) << r.err.constData();
  EXPECT_TRUE(r.sawLine("app started"));
  EXPECT_LT(r.err.indexOf("app started"), r.err.indexOf("first frame drawn"));
  r.process.terminate();  // closes the window as the user would
  ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(r.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(r.process.exitCode(), 0);
}

TEST(ProgramStart, StartsOverACorruptStateFile) {
  QTemporaryDir home;
  QDir().mkpath(home.filePath("state"));
  QFile f(home.filePath("state/state.json"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{not json");
  f.close();
  Running r;
  start(r, home.path());
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("first frame drawn"); }, 30000)) << r.err.constData();
  r.process.terminate();
  ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(r.process.exitCode(), 0);
}

TEST(ProgramStart, ExitsWithOneWithoutItsModule) {
  QTemporaryDir dir;
  const QString copy = dir.filePath("plumwick");
  ASSERT_TRUE(QFile::copy(program(), copy));
  QProcess p;
  p.setProcessEnvironment(programEnv(dir.path()));
  p.start(copy, {});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 1);
}
