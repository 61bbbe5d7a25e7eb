// Test programs run with a QApplication on the offscreen platform and the
// program's own fonts, as the real program has them.
#include <QApplication>
#include <gtest/gtest.h>

#include "app/design/fonts.h"
#include "app/shell/app_module.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  plumwick::setModuleDataDir(PLUMWICK_DATA_DIR);
  plumwick::registerAppFonts(QString(PLUMWICK_DATA_DIR) + "/fonts");
  return RUN_ALL_TESTS();
}
