// The module the host loads shows the host its entry point and nothing else:
// the static libraries in it (MuPDF among them) must not clash with or
// stand in for the host's own symbols.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

TEST(ModuleSurface, ExportsOnlyTheEntryPoint) {
  const QString module = QString(PLUMWICK_DATA_DIR) + "/app.so";
  ASSERT_TRUE(QFileInfo::exists(module)) << module.toStdString();
  QProcess nm;
  nm.start("nm", {"-D", "--defined-only", module});
  ASSERT_TRUE(nm.waitForFinished(30000));
  ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
  const QStringList lines = QString::fromLocal8Bit(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << lines.join('\n').left(2000).toStdString();
  EXPECT_TRUE(lines[0].endsWith(" T plumwick_app_main")) << lines[0].toStdString();
}
