// A picture in the real program under an X server of its own: the tool row's
// "Picture" takes a file from the picture chooser (told by the environment),
// the picture shows, a mouse drag moves it, and after a restart it is where
// it was left, from the same asset file.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

#include "app/model/doc.h"
#include "app/model/manifest.h"
#include "app/model/note_files.h"
#include "tests/e2e/editor_e2e_helpers.h"
#include "tests/e2e/program_helpers.h"
#include "tests/e2e/x_display_helpers.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using test::XDisplay;

namespace {

// A green unlike anything the editor paints, with a dark frame.
bool isPicture(QRgb p) {
  // The fill SetUp paints, (40, 190, 60), passes all three bounds. White fails although its green
  // is 255, because its red and blue are too high.
  return qGreen(p) > 150 && qRed(p) < 80 && qBlue(p) < 80;
}

// Where the picture shows on screen: the bounds of its green.
QRect pictureOnScreen(const QImage& shot, const QRect& window) {
  QRect found;
  // Cutting the window to the shot keeps every pixel() call in range. A null shot gives an empty
  // area, so the loops do not run and the result is a null rectangle.
  const QRect area = window & shot.rect();
  // Every second row and column is enough. A hit at (10, 20) counts as the block 10..11 by 20..21,
  // so the bounds are right to about a pixel for a quarter of the reads.
  for (int y = area.top(); y <= area.bottom(); y += 2)
    for (int x = area.left(); x <= area.right(); x += 2)
      if (isPicture(shot.pixel(x, y))) found |= QRect(x, y, 2, 2);
  return found;
}

// Gives each test its own X display and home folder with one note in it. SetUp fills `note` and
// `chosen`; `frame` and `barTop` hold nothing useful until open() has run, and each open() sets
// them again for the new window.
class PictureE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
    ASSERT_TRUE(home.isValid());
    note = home.filePath("Leaves");
    ASSERT_TRUE(QDir().mkpath(note));
    Manifest::defaults().writeNow(note);
    // The test relies on the width of 300: it expects the placed picture to be 300 page units
    // wide.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(QColor(40, 190, 60));
    chosen = home.filePath("leaf.png");
    ASSERT_TRUE(picture.save(chosen));
  }

  // The assertions here only leave this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // stop the test as well.
  void open(test::Running& r) {
    QProcessEnvironment env = x.programEnv(home.path());
    env.insert("PLUMWICK_TEST_OPEN_FILE", chosen);
    ASSERT_TRUE(test::startIn(r, env, {"--note", note}));
    ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("note: ready") && r.sawLine("first frame drawn"); }, 30000))
        << r.err.constData();
    const auto found = x.window(r.process.processId());
    ASSERT_TRUE(found) << "no window: " << x.lastError().toStdString() << r.err.constData();
    frame = *found;
    // The trace can be ahead of what the X screen shows, so the bar is looked for in fresh grabs.
    // Clicks on the tool row are computed from `barTop`.
    ASSERT_TRUE(test::waitUntil(
        [&] {
          barTop = test::designBarTop(x.grab(), frame);
          return barTop.has_value();
        },
        20000))
        << "the design bar was not painted; " << x.lastError().toStdString();
  }

  void quit(test::Running& r) {
    const QString why = test::quitCleanly(r, 20000);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
  }

  // Reads the first page from disk on each call, so it shows what the program has saved, not what
  // it holds in memory. An empty list means either no pictures or a failed read, which lets a
  // polling caller simply try again.
  QList<Picture> picturesOnFile() const {
    try {
      return NoteFiles(note, Manifest::readNow(note).pages.at(0), false).loadNow().pictures();
    } catch (const std::exception&) {
      return {};
    }
  }
  QStringList assets() const { return QDir(note + "/assets").entryList(QDir::Files); }

  // Waits until the picture shows on screen; its bounds.
  QRect shown() {
    QRect at;
    QImage shot;
    const bool ok = test::waitUntil(
        [&] {
          shot = x.grab();
          at = pictureOnScreen(shot, frame);
          // The size bound keeps a few stray green pixels from passing for the 300 by 200 picture.
          return at.width() > 40 && at.height() > 20;
        },
        10000);
    // On a timeout the last grab is kept for a look, and the null rectangle tells the caller that
    // nothing showed.
    if (!ok) keep(shot);
    return ok ? at : QRect();
  }

  void keep(const QImage& shot) const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString folder = QString(PLUMWICK_BUILD_DIR) + "/e2e-shots";
    QDir().mkpath(folder);
    // One file per test name: a later shot of the same test replaces the earlier one.
    const QString file = folder + "/" + info->name() + ".png";
    if (shot.save(file)) std::fprintf(stderr, "screenshot kept: %s\n", qPrintable(file));
  }

  XDisplay x;
  QTemporaryDir home;
  QString note;
  QString chosen;
  QRect frame;
  std::optional<int> barTop;
};

TEST_F(PictureE2e, AnInsertedPictureDraggedAwayIsThereAgainAfterARestart) {
  // These two outlive the block below, whose end destroys the first program's Running before the
  // second one starts.
  Picture moved("", {});
  QRect movedOnScreen;
  {
    test::Running r;
    ASSERT_NO_FATAL_FAILURE(open(r));
    ASSERT_TRUE(x.click(test::designControl(frame, *barTop, test::DesignControl::picture)))
        << x.lastError().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return picturesOnFile().size() == 1; }, 15000))
        << "no picture reached the page's file; " << r.err.constData();
    const Picture placed = picturesOnFile().front();
    ASSERT_EQ(assets().size(), 1);
    EXPECT_EQ("assets/" + assets().front(), placed.path);
    EXPECT_TRUE(placed.path.endsWith(".png"));
    // The asset must be a byte for byte copy of the chosen file, not a re-encoded image.
    EXPECT_EQ(test::readFile(note + "/" + placed.path), test::readFile(chosen));
    // 300 pixels wide, one pixel a unit.
    EXPECT_DOUBLE_EQ(placed.rect.right - placed.rect.left, 300);
    const QRect before = shown();
    ASSERT_FALSE(before.isEmpty()) << "the picture does not show";

    // A drag from its middle, the mouse not drawing: 120 px right, 60 down.
    std::vector<QPoint> path;
    // 21 points, 6 px right and 3 px down apart; the last, at i = 20, is 120 px right and 60 px
    // down of the middle.
    for (int i = 0; i <= 20; ++i) path.push_back(before.center() + QPoint(6 * i, 3 * i));
    ASSERT_TRUE(x.drag(path, 12)) << x.lastError().toStdString();
    ASSERT_TRUE(x.moveTo(frame.topLeft() + QPoint(1200, 800)));
    ASSERT_TRUE(
        test::waitUntil([&] { return !picturesOnFile().isEmpty() && picturesOnFile().front() != placed; }, 10000))
        << "the move did not reach the file";
    moved = picturesOnFile().front();
    EXPECT_EQ(moved.id, placed.id);
    EXPECT_EQ(moved.path, placed.path);
    // The file holds page units and the drag was in pixels. If the 300 units showed 450 px wide,
    // the unit would be 1.5 px, and a move of 80 units would count as 120 px.
    const double unit = before.width() / (placed.rect.right - placed.rect.left);  // pixels a page unit
    EXPECT_NEAR((moved.rect.left - placed.rect.left) * unit, 120, 6);
    EXPECT_NEAR((moved.rect.top - placed.rect.top) * unit, 60, 6);
    EXPECT_DOUBLE_EQ(moved.rect.right - moved.rect.left, 300);
    movedOnScreen = shown();
    EXPECT_NEAR(movedOnScreen.left() - before.left(), 120, 6);
    EXPECT_NEAR(movedOnScreen.top() - before.top(), 60, 6);
    ASSERT_NO_FATAL_FAILURE(quit(r));
  }
  // Read after the program has ended, so a write made while quitting that changed the picture
  // would show here.
  EXPECT_EQ(picturesOnFile(), QList<Picture>{moved});
  test::Running r;
  ASSERT_NO_FATAL_FAILURE(open(r));
  const QRect again = shown();
  // Both positions are in screen pixels, so this holds only if the second window opens at the same
  // place, with the same view, as the first.
  EXPECT_NEAR(again.left(), movedOnScreen.left(), 3) << "after the restart the picture is elsewhere";
  EXPECT_NEAR(again.top(), movedOnScreen.top(), 3);
  // Opening the note again must not copy the asset a second time.
  EXPECT_EQ(assets().size(), 1);
  ASSERT_NO_FATAL_FAILURE(quit(r));
  EXPECT_EQ(picturesOnFile(), QList<Picture>{moved});
}

}  // namespace
