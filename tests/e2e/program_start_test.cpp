// Starts the real program and watches its trace.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/e2e/program_helpers.h"
#include "tests/support/test_support.h"

using namespace plumwick;

using test::programEnv;
using test::Running;

namespace {

QString program() {
  return test::builtProgram();
}

void startBuilt(Running& r, const QString& home, const QStringList& args = {}) {
  ASSERT_TRUE(test::start(r, home, args));
}

}  // namespace

// Passes an unknown option and the path of a PDF that does not exist; neither may keep the window
// from drawing or the program from ending with 0.
TEST(ProgramStart, DrawsItsFirstFrameAndClosesCleanly) {
  QTemporaryDir home;
  Running r;
  startBuilt(r, home.path(), {"--foo", home.filePath("Sheet.PDF")});
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("first frame drawn"); }, 30000)) << r.err.constData();
  EXPECT_TRUE(r.sawLine("app started"));
  // indexOf gives the first place of each text in the trace, so a smaller offset means it was
  // written earlier. A missing text would give -1 and pass as the smaller one, which is why its
  // presence is checked first.
  EXPECT_LT(r.err.indexOf("app started"), r.err.indexOf("first frame drawn"));
  // Fonts the first frame does not draw with come after it.
  EXPECT_TRUE(test::waitUntil([&] { return r.sawLine("all fonts registered"); }, 10000)) << r.err.constData();
  EXPECT_LT(r.err.indexOf("first frame drawn"), r.err.indexOf("all fonts registered"));
  r.process.terminate();  // closes the window as the user would
  ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(r.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(r.process.exitCode(), 0);
}

TEST(ProgramStart, StartsOverACorruptStateFile) {
  QTemporaryDir home;
  // The folder must exist first, as opening a QFile for writing does not create it.
  QDir().mkpath(home.filePath("state"));
  QFile f(home.filePath("state/state.json"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{not json");
  // Closing flushes the broken JSON to disk before the program starts and can read it.
  f.close();
  Running r;
  startBuilt(r, home.path());
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("first frame drawn"); }, 30000)) << r.err.constData();
  r.process.terminate();
  ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(r.process.exitCode(), 0);
}

// Copies the executable alone into an empty folder, so nothing that normally lies beside it is
// found there. The program has to end by itself, without a terminate(), and report 1.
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
