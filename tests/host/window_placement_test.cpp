/*
 * Checks the stored window placement at three levels: the bytes of the record, the decision
 * whether a record may be shown on the present screens, and the round trip through settings with
 * real widgets. Saving turns a window into a record; showing reads it back and opens maximised
 * when there is no usable one.
 */
#include "host/window_placement.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include "tests/support/test_support.h"

namespace plumwick::host {
namespace {

// A normal rectangle 800 wide and 600 high at (100, 50). Only the show state varies, so tests can
// change single fields from a known good record.
WindowPlacement sample(std::int32_t showCmd) {
  WindowPlacement p;
  p.flags = 0;
  p.showCmd = showCmd;
  p.minPosition = {-1, -1};
  p.maxPosition = {-8, -8};
  p.left = 100;
  p.top = 50;
  p.right = 900;
  p.bottom = 650;
  return p;
}

TEST(WindowPlacement, RecordIsFortyFourLittleEndianFields) {
  const QByteArray bytes = encodePlacement(sample(showMaximized));
  // Eleven fields of four bytes each.
  ASSERT_EQ(bytes.size(), 44);
  // Length 44 (0x2c), flags 0 and show state 3. The size is passed explicitly because the literal
  // contains zero bytes.
  EXPECT_EQ(bytes.left(12), QByteArray("\x2c\0\0\0\0\0\0\0\x03\0\0\0", 12));
  // Offset 20 is the x of maxPosition, -8 in two's complement; offset 36 below is right, 900 =
  // 0x384, lowest byte first.
  EXPECT_EQ(bytes.mid(20, 4), QByteArray("\xf8\xff\xff\xff", 4));
  EXPECT_EQ(bytes.mid(36, 4), QByteArray("\x84\x03\0\0", 4));
  EXPECT_EQ(decodePlacement(bytes), sample(showMaximized));
}

TEST(WindowPlacement, OnlyAUsableRecordOnAScreenIsShown) {
  const std::vector<QRect> screens{QRect(0, 0, 1920, 1080)};
  WindowPlacement wrongLength = sample(showNormal);
  wrongLength.length = 40;
  WindowPlacement gone = sample(showNormal);
  gone.left = 3000, gone.right = 3800;  // the monitor it was on is gone
  WindowPlacement edge = sample(showNormal);
  edge.left = -700, edge.right = 1;  // one pixel column still on screen
  WindowPlacement huge = sample(showNormal);
  // The width would be 4294967295, too large for 32 bits, yet the record covers the screen and
  // must be accepted.
  huge.left = INT32_MIN, huge.right = INT32_MAX;
  struct Case {
    const char* what;
    QByteArray bytes;
    // Empty means that the record must be refused; otherwise this is the show state the window
    // should open with.
    std::optional<std::int32_t> showCmd;
  } cases[] = {
      {"empty", {}, std::nullopt},
      {"40 bytes", encodePlacement(sample(showNormal)).left(40), std::nullopt},
      {"length field not 44", encodePlacement(wrongLength), std::nullopt},
      {"off every screen", encodePlacement(gone), std::nullopt},
      {"maximised stays maximised", encodePlacement(sample(showMaximized)), showMaximized},
      {"minimised opens normal", encodePlacement(sample(showMinimized)), showNormal},
      {"unknown show state opens normal", encodePlacement(sample(7)), showNormal},
      {"touching the screen", encodePlacement(edge), showNormal},
      {"extreme edges", encodePlacement(huge), showNormal},
  };
  for (const auto& c : cases) {
    const auto p = placementToShow(c.bytes, screens);
    ASSERT_EQ(p.has_value(), c.showCmd.has_value()) << c.what;
    if (p) {
      EXPECT_EQ(p->showCmd, *c.showCmd) << c.what;
    }
  }
  // Minimised is turned into normal on saving as well as on showing, so a window does not come
  // back hidden.
  EXPECT_EQ(placementToSave(sample(showMinimized)).showCmd, showNormal);
  EXPECT_EQ(placementToSave(sample(showMaximized)).showCmd, showMaximized);
}

class PlacementStore : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QSettings settings{dir.filePath("Plumwick.conf"), QSettings::IniFormat};
  // Test windows are placed relative to this screen, so their records pass the on-screen check
  // wherever it lies.
  QRect screen = QGuiApplication::primaryScreen()->geometry();
};

TEST_F(PlacementStore, NormalWindowComesBackWhereItWas) {
  const QRect where(screen.left() + 20, screen.top() + 30, 400, 300);
  {
    QWidget window;
    window.setGeometry(where);
    window.show();
    savePlacement(settings, window);
  }
  // A second settings object on the same file, so the value is found by path and key and not
  // through the object that saved it.
  QSettings reread(dir.filePath("Plumwick.conf"), QSettings::IniFormat);
  const QByteArray stored = reread.value(placementKey).toByteArray();
  ASSERT_EQ(stored.size(), 44);
  QWidget again;
  showAtSavedPlacement(reread, again);
  EXPECT_TRUE(again.isVisible());
  EXPECT_FALSE(again.isMaximized());
  EXPECT_EQ(again.geometry(), where);
}

TEST_F(PlacementStore, MaximisedOrMinimisedStateIsKeptAsTheRecordSays) {
  const QRect where(screen.left() + 10, screen.top() + 10, 300, 200);
  {
    QWidget window;
    window.setGeometry(where);
    window.show();
    window.setWindowState(Qt::WindowMinimized);
    savePlacement(settings, window);
  }
  EXPECT_EQ(decodePlacement(settings.value(placementKey).toByteArray())->showCmd, showNormal);
  {
    QWidget window;
    window.setGeometry(where);
    // The geometry set before maximising must be what is stored, so that the window can later
    // return to it; the maximised size would lose it.
    window.showMaximized();
    savePlacement(settings, window);
  }
  const auto p = decodePlacement(settings.value(placementKey).toByteArray());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->showCmd, showMaximized);
  EXPECT_EQ(p->normalRect(), where);
  QWidget again;
  showAtSavedPlacement(settings, again);
  EXPECT_TRUE(again.isMaximized());
}

TEST_F(PlacementStore, MissingOrBadValueOpensMaximised) {
  // No value, a record of the wrong length, and a string that is no record.
  for (const QVariant& value : {QVariant(), QVariant(QByteArray(40, '\0')), QVariant(QString("junk"))}) {
    // An invalid variant stands for a missing key, so the value left by an earlier round is
    // removed.
    if (value.isValid())
      settings.setValue(placementKey, value);
    else
      settings.remove(placementKey);
    QWidget window;
    showAtSavedPlacement(settings, window);
    EXPECT_TRUE(window.isMaximized());
  }
}

}  // namespace
}  // namespace plumwick::host
