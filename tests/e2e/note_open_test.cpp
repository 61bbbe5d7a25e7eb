// Opens a note folder from the command line in the real program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/e2e/program_helpers.h"
#include "tests/support/test_support.h"

using namespace plumwick;

namespace {

// A file that cannot be opened reads as empty, which still fails the comparison with the non-empty
// manifest.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden entries count, so a leftover dot file shows up; sorting by name makes two listings
// comparable.
QStringList listing(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

}  // namespace

TEST(NoteOpen, OpensTheFolderAndLeavesItAsItWas) {
  QTemporaryDir home;
  const QString note = home.filePath("Fractions");
  ASSERT_TRUE(QDir().mkpath(note));
  const QByteArray manifest = R"({"v":1,"pages":[]})";
  {
    // The block's end closes the file, flushing the manifest to disk before the program starts.
    QFile f(note + "/manifest.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(manifest);
  }
  const QStringList before = listing(note);
  test::Running r;
  ASSERT_TRUE(test::start(r, home.path(), {"--note", note}));
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("first frame drawn"); }, 30000)) << r.err.constData();
  r.process.terminate();
  ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));
  // The exit code means something only once the process has ended, hence the wait before it.
  EXPECT_EQ(r.process.exitCode(), 0);
  // Listings compare names only, so the manifest's bytes are checked separately.
  EXPECT_EQ(listing(note), before);
  EXPECT_EQ(readAll(note + "/manifest.json"), manifest);
}
