// Two real program processes: the second forwards its PDF to the first.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "tests/support/test_support.h"

namespace plumwick {
namespace {

// Gives each test its own temporary home, handed to the processes through their environment, so
// sockets and the open log of one test cannot be seen by the next.
class Instances : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    env = QProcessEnvironment::systemEnvironment();
    env.insert("PLUMWICK_HOME", home.path());
    env.insert("PLUMWICK_LOG_OPENS", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));  // the saved placement stays here
    ASSERT_TRUE(QDir().mkpath(home.filePath("work")));
  }
  // Runs before the members are destroyed, so the processes are stopped while their home folder
  // still exists. The wait lets a killed process end before the folder goes.
  void TearDown() override {
    for (auto& p : running) {
      p->kill();
      p->waitForFinished(5000);
    }
  }

  // The returned reference stays valid when later calls grow the vector, because the vector moves
  // the pointers and not the QProcess objects.
  QProcess& start(const QString& program, const QStringList& arguments) {
    auto& p = running.emplace_back(std::make_unique<QProcess>());
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(home.filePath("work"));
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program, arguments);
    return *p;
  }
  // The first instance is ready once its socket is there.
  bool waitForSockets(int count) {
    // Unix sockets are listed only with the System filter; without it the count would stay 0. A
    // run folder that does not exist yet also counts as 0, so polling simply goes on.
    return test::waitUntil(
        [&] { return QDir(home.filePath("run")).entryList({"*.sock"}, QDir::System).size() == count; }, 10000);
  }
  // One entry per logged open. A log that cannot be opened reads as no opens, which lets tests
  // poll before the first one is written.
  QStringList opens() {
    QFile log(home.filePath("opens.log"));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  // A crash gives -1, so it cannot pass for exit code 0.
  int runToEnd(QProcess& p) {
    EXPECT_TRUE(p.waitForFinished(15000));
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  const QString program = QString(PLUMWICK_BUILD_DIR) + "/plumwick";
  QTemporaryDir home;
  QProcessEnvironment env;
  std::vector<std::unique_ptr<QProcess>> running;
};

TEST_F(Instances, SecondInstanceForwardsItsPdfAndEnds) {
  QProcess& first = start(program, {});
  ASSERT_TRUE(waitForSockets(1));

  // Only one of the three arguments reaches the log: notes.txt is passed over, the upper-case .PDF
  // ending counts, and /other.pdf after it is not forwarded.
  QProcess& second = start(program, {"notes.txt", "D:\\Scans\\Sheet.PDF", "/other.pdf"});
  EXPECT_EQ(runToEnd(second), 0);
  ASSERT_TRUE(test::waitUntil([&] { return opens().size() == 1; }));
  // Not absolute here, so it arrives against the sender's working folder.
  EXPECT_EQ(opens(), QStringList{home.filePath("work") + "/D:\\Scans\\Sheet.PDF"});

  QProcess& third = start(program, {"/abs/Notes.pdf"});
  EXPECT_EQ(runToEnd(third), 0);
  ASSERT_TRUE(test::waitUntil([&] { return opens().size() == 2; }));
  EXPECT_EQ(opens().last(), "/abs/Notes.pdf");

  // A bare ".pdf" is not taken as a document: the process still ends with 0, but the log stays at
  // two entries.
  QProcess& plain = start(program, {".pdf"});
  EXPECT_EQ(runToEnd(plain), 0);
  EXPECT_EQ(opens().size(), 2);
  EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(Instances, CopyInAnotherFolderIsItsOwnInstance) {
  QProcess& first = start(program, {});
  ASSERT_TRUE(waitForSockets(1));
  const QString other = home.filePath("other");
  ASSERT_TRUE(QDir().mkpath(other));
  ASSERT_TRUE(QFile::copy(program, other + "/plumwick"));
  ASSERT_TRUE(QFile::link(QString(PLUMWICK_DATA_DIR), other + "/data"));
  QProcess& copy = start(other + "/plumwick", {"/abs/Copy.pdf"});
  // Both sockets lie in the same home, so the program's own location must be what tells the two
  // instances apart.
  ASSERT_TRUE(waitForSockets(2));
  EXPECT_EQ(copy.state(), QProcess::Running);
  EXPECT_TRUE(opens().isEmpty());
  EXPECT_EQ(first.state(), QProcess::Running);
}

}  // namespace
}  // namespace plumwick
