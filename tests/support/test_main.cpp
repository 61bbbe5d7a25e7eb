// Test programs run on the offscreen platform with the program's own fonts,
// as the real program has them; those of widget code with a QApplication.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#ifdef PLUMWICK_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

#include "app/base/app_module.h"
#include "app/base/fonts.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    // Qt warns on stderr without one, and that noise must not mix into test listings.
    const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/plumwick-test-runtime-" + QByteArray::number(getuid());
    mkdir(dir.constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", dir);
  }
  ::testing::InitGoogleTest(&argc, argv);
  TestApplication app(argc, argv);
  plumwick::setModuleDataDir(PLUMWICK_DATA_DIR);
  plumwick::registerAppFonts(QString(PLUMWICK_DATA_DIR) + "/fonts");
  return RUN_ALL_TESTS();
}
