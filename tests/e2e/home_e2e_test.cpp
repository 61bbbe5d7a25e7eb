// The way in without any argument, in the real program under an X server of
// its own: from an empty home a pupil makes a note, writes on it, closes its
// tab and quits; the next start lists the note and opening it shows the ink.
// A run killed a second after the ink keeps what was saved, and the next
// start opens the note again.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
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

const std::vector<QPoint> strokeA{{290, 370}, {430, 450}, {570, 370}, {710, 450}};
const std::vector<QPoint> strokeB{{290, 540}, {430, 610}, {570, 540}, {710, 610}};

// The primary button's fill, the kit's accent.
bool isAccent(QRgb p) {
  return std::abs(qRed(p) - 0x4F) < 14 && std::abs(qGreen(p) - 0x7C) < 14 && std::abs(qBlue(p) - 0xF7) < 14;
}

class HomeE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
    ASSERT_TRUE(home.isValid());
  }

  // Starts the program with no argument and waits for its window.
  void start(test::Running& r) {
    ASSERT_TRUE(test::startIn(r, x.programEnv(home.path()), {}));
    ASSERT_TRUE(
        test::waitUntil([&] { return r.sawLine("home: library read") && r.sawLine("first frame drawn"); }, 30000))
        << r.err.constData();
    const auto found = x.window(r.process.processId());
    ASSERT_TRUE(found) << "no window: " << x.lastError().toStdString() << r.err.constData();
    frame = *found;
  }

  // The home's "New note" button: the one area in the accent colour below
  // the tab strip (whose logo is drawn in it too).
  std::optional<QRect> newNoteButton() const {
    const QImage shot = x.grab();
    QRect box;
    for (int y = frame.top() + 44; y <= frame.bottom() && y < shot.height(); ++y)
      for (int px = frame.left(); px <= frame.right() && px < shot.width(); ++px)
        if (isAccent(shot.pixel(px, y))) box |= QRect(px, y, 1, 1);
    if (box.width() < 40 || box.height() < 20) return std::nullopt;
    return box;
  }

  void waitForHome() {
    ASSERT_TRUE(test::waitUntil([&] { return newNoteButton().has_value(); }, 20000)) << "the home was not painted";
  }

  // The first line of the home's list: the first row of ink in the list's
  // column below the button row.
  std::optional<QPoint> firstListedRow() const {
    const auto button = newNoteButton();
    if (!button) return std::nullopt;
    const QImage shot = x.grab();
    for (int y = button->bottom() + 12; y < frame.bottom() - 20; ++y)
      for (int px = frame.left() + 40; px < frame.left() + 500; ++px)
        if (test::isInk(shot.pixel(px, y))) return QPoint(px + 20, y + 6);
    return std::nullopt;
  }

  // Waits for the editor's `count`th readiness in this run and its tool row.
  void waitForEditor(test::Running& r, int count = 1) {
    ASSERT_TRUE(test::waitUntil([&] { return r.err.count(" ms  note: ready\n") >= count; }, 30000))
        << r.err.constData();
    ASSERT_TRUE(test::waitUntil(
        [&] {
          barTop = test::designBarTop(x.grab(), frame);
          return barTop.has_value();
        },
        20000))
        << "the design bar was not painted";
  }

  void letTheMouseDraw() {
    ASSERT_TRUE(barTop);
    const auto hand = test::DesignControl::hand;
    ASSERT_TRUE(x.click(test::designControl(frame, *barTop, hand))) << x.lastError().toStdString();
    ASSERT_TRUE(x.moveTo(screen({1000, 680})));
    ASSERT_TRUE(test::waitUntil([&] { return test::designOn(x.grab(), frame, *barTop, hand); }, 10000))
        << "\"Hand and mouse draw too\" did not turn on";
  }

  void draw(const std::vector<QPoint>& corners) {
    ASSERT_TRUE(x.drag(test::alongPolyline(onScreen(corners), 6))) << x.lastError().toStdString();
    ASSERT_TRUE(x.moveTo(screen({1000, 680}))) << x.lastError().toStdString();
  }

  void quit(test::Running& r) {
    r.process.terminate();
    ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(r.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(r.process.exitCode(), 0) << r.err.constData();
  }

  QPoint screen(QPoint inWindow) const { return frame.topLeft() + inWindow; }
  std::vector<QPoint> onScreen(const std::vector<QPoint>& corners) const {
    std::vector<QPoint> out;
    for (const QPoint& p : corners) out.push_back(screen(p));
    return out;
  }
  bool shows(const std::vector<QPoint>& corners, int timeoutMs = 15000) const {
    std::vector<QPoint> all = test::alongPolyline(onScreen(corners), 5);
    const std::vector<QPoint> middle(all.begin() + 3, all.end() - 3);
    QImage shot;
    const bool ok = test::waitUntil(
        [&] {
          shot = x.grab();
          return test::inkedCount(shot, middle) >= int(middle.size()) * 9 / 10;
        },
        timeoutMs);
    if (!ok) keep(shot);
    return ok;
  }
  void keep(const QImage& shot) const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString folder = QString(PLUMWICK_BUILD_DIR) + "/e2e-shots";
    QDir().mkpath(folder);
    const QString file = folder + "/" + info->name() + "-" + QString::number(++kept) + ".png";
    if (shot.save(file)) std::fprintf(stderr, "screenshot kept: %s\n", qPrintable(file));
  }

  // The one note folder the library holds.
  QString theNote() const {
    const QDir notes(home.filePath("notes"));
    const QStringList found = notes.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return found.size() == 1 ? notes.filePath(found.front()) : QString();
  }
  QList<Stroke> strokesOnFile() const {
    const QString note = theNote();
    if (note.isEmpty()) return {};
    try {
      return NoteFiles(note, Manifest::readNow(note).pages.at(0), false).loadNow().strokes();
    } catch (const std::exception&) {
      return {};
    }
  }
  bool fileHolds(qsizetype strokes, int timeoutMs = 10000) const {
    return test::waitUntil([&] { return strokesOnFile().size() == strokes; }, timeoutMs);
  }

  // Makes a note from the home and writes stroke A on it.
  void makeANoteAndWrite(test::Running& r) {
    ASSERT_NO_FATAL_FAILURE(waitForHome());
    ASSERT_TRUE(x.click(newNoteButton()->center())) << x.lastError().toStdString();
    ASSERT_NO_FATAL_FAILURE(waitForEditor(r));
    EXPECT_FALSE(theNote().isEmpty());
    ASSERT_NO_FATAL_FAILURE(letTheMouseDraw());
    ASSERT_NO_FATAL_FAILURE(draw(strokeA));
    EXPECT_TRUE(shows(strokeA)) << "the stroke is not on screen";
    ASSERT_TRUE(fileHolds(1)) << "the ink file holds " << strokesOnFile().size() << " strokes";
  }

  XDisplay x;
  QTemporaryDir home;
  QRect frame;
  std::optional<int> barTop;
  mutable int kept = 0;
};

TEST_F(HomeE2e, ANoteMadeOnTheHomeIsListedAtTheNextStartAndOpensWithItsInk) {
  QList<Stroke> saved;
  {
    test::Running r;
    ASSERT_NO_FATAL_FAILURE(start(r));
    ASSERT_NO_FATAL_FAILURE(makeANoteAndWrite(r));
    saved = strokesOnFile();
    // Closing the tab goes back to the home.
    ASSERT_TRUE(x.key("Escape")) << x.lastError().toStdString();
    ASSERT_NO_FATAL_FAILURE(waitForHome());
    ASSERT_NO_FATAL_FAILURE(quit(r));
  }
  EXPECT_EQ(strokesOnFile(), saved);
  test::Running r;
  ASSERT_NO_FATAL_FAILURE(start(r));
  ASSERT_NO_FATAL_FAILURE(waitForHome());
  EXPECT_FALSE(r.sawLine("note: ready")) << "a closed note was opened again at the start";
  std::optional<QPoint> row;
  ASSERT_TRUE(test::waitUntil([&] { return (row = firstListedRow()).has_value(); }, 10000)) << "the home lists nothing";
  ASSERT_TRUE(x.click(*row)) << x.lastError().toStdString();
  ASSERT_NO_FATAL_FAILURE(waitForEditor(r));
  EXPECT_TRUE(shows(strokeA)) << "the stroke is not drawn in the note opened from the home";
  ASSERT_NO_FATAL_FAILURE(quit(r));
  EXPECT_EQ(strokesOnFile(), saved);
}

TEST_F(HomeE2e, AKilledRunKeepsWhatWasSavedAndTheNextStartOpensTheNoteAgain) {
  QList<Stroke> saved;
  {
    test::Running r;
    ASSERT_NO_FATAL_FAILURE(start(r));
    ASSERT_NO_FATAL_FAILURE(makeANoteAndWrite(r));
    const QList<Stroke> first = strokesOnFile();
    ASSERT_NO_FATAL_FAILURE(draw(strokeB));
    QThread::msleep(1000);  // the kill comes a second after the stroke
    r.process.kill();
    ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 10000));
    saved = strokesOnFile();
    ASSERT_GE(saved.size(), 1) << "the stroke saved before the kill is lost";
    EXPECT_EQ(saved.first(), first.first());
  }
  test::Running r;
  ASSERT_NO_FATAL_FAILURE(start(r));
  // The note that was open when the program died is opened again.
  ASSERT_NO_FATAL_FAILURE(waitForEditor(r));
  EXPECT_TRUE(shows(strokeA));
  if (saved.size() == 2) {
    EXPECT_TRUE(shows(strokeB));
  }
  EXPECT_EQ(strokesOnFile(), saved);
  ASSERT_NO_FATAL_FAILURE(quit(r));
  EXPECT_EQ(strokesOnFile(), saved);
}

}  // namespace
