/*
 * Checks that the program icon has real pictures at the usual sizes, and that applying the
 * identity reaches new windows through the application-wide settings.
 */
#include "host/program_identity.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

namespace plumwick::host {
namespace {

TEST(ProgramIdentity, TheIconIsDrawnAtEverySizeTheDesktopAsksFor) {
  const QIcon icon = programIcon();
  ASSERT_FALSE(icon.isNull());
  for (int size : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    // pixmap() may scale a larger picture down, so this checks that the size itself is present.
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
    const QImage image = icon.pixmap(size, size).toImage();
    ASSERT_EQ(image.size(), QSize(size, size));
    // Not an empty square: the corners are clear, the middle is painted.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(image.pixel(size / 2, size / 2)), 0);
  }
}

TEST(ProgramIdentity, EveryWindowGetsTheIconAndTheDesktopFileIsNamed) {
  // Icon and desktop file name belong to the whole process, so they are kept here and put back at
  // the end for the tests that follow.
  const QIcon before = QApplication::windowIcon();
  const QString name = QGuiApplication::desktopFileName();
  applyProgramIdentity();
  EXPECT_EQ(QGuiApplication::desktopFileName(), "plumwick");
  QWidget window;
  EXPECT_FALSE(window.windowIcon().isNull());
  // Equal cache keys show that the window uses the application's icon, not one of its own.
  EXPECT_EQ(window.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
  QApplication::setWindowIcon(before);
  QGuiApplication::setDesktopFileName(name);
}

}  // namespace
}  // namespace plumwick::host
