// cmake --install under a prefix with a blank in it: the program starts from
// there, and its desktop file is what the PDF-default check reads.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "app/platform/registry.h"
#include "tests/e2e/program_helpers.h"
#include "tests/support/test_support.h"

using namespace plumwick;

TEST(Install, UnderAnyPrefixWithDesktopFileAndIcon) {
  QTemporaryDir dir;
  const QString prefix = dir.filePath("my prefix");
  QProcess install;
  install.setProcessChannelMode(QProcess::MergedChannels);
  install.start(PLUMWICK_CMAKE, {"--install", PLUMWICK_BUILD_DIR, "--prefix", prefix});
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

  const QString program = prefix + "/lib/plumwick/plumwick";
  for (const QString& file :
       {program, prefix + "/lib/plumwick/data/app.so", prefix + "/lib/plumwick/data/fonts/Nunito_400Regular.ttf",
        prefix + "/share/icons/hicolor/scalable/apps/plumwick.svg"})
    EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
  EXPECT_EQ(QFileInfo(prefix + "/bin/plumwick").canonicalFilePath(), QFileInfo(program).canonicalFilePath());

  // The registry stand-in finds the desktop file by this name.
  const QByteArray desktop = test::readFile(prefix + "/share/applications/plumwick.desktop");
  EXPECT_TRUE(desktop.contains("\nMimeType=application/pdf;\n")) << desktop.constData();
  EXPECT_TRUE(desktop.contains("\nIcon=plumwick\n")) << desktop.constData();
  const auto command = XdgRegistry::pdfCommandOf(QString::fromUtf8(desktop));
  ASSERT_TRUE(command);
  // The check compares with the running program's own path.
  EXPECT_TRUE(command->startsWith('"' + QFileInfo(program).canonicalFilePath() + "\" ")) << command->toStdString();

  QTemporaryDir home;
  test::Running r;
  ASSERT_TRUE(test::start(r, home.path(), {}, prefix + "/bin/plumwick"));
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("first frame drawn"); }, 30000)) << r.err.constData();
  r.process.terminate();
  ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(r.process.exitCode(), 0);
}
