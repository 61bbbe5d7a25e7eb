// The way in without any argument, in the real program under an X server of
// its own: from an empty home the create tile makes a note, the pupil writes
// or types on it, closes its tab and quits; the home and the next start show
// the note's tile, and opening it shows the ink. A run killed a second after
// the ink keeps what was saved, and the next start opens the note again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// The grey of the empty page's hint "Start typing, or draw...".
bool isHint(QRgb p) {
  return qGray(p) > 165 && qGray(p) < 220 && qBlue(p) > qRed(p) + 8;
}

// Where the design-C home puts its grid: right of the 264 sidebar and the
// place's inset of 48.
constexpr int gridLeft = 264 + 48;

class HomeE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
    ASSERT_TRUE(home.isValid());
  }

  // Starts the program with no argument and waits for its window.
  void start(test::Running& r) {
    QString why;
    const auto found = test::launchOn(r, x, x.programEnv(home.path()), {}, test::homeReady(), &why);
    ASSERT_TRUE(found) << why.toStdString();
    frame = *found;
  }

  // The areas of the home in the accent colour below the tab strip, top to
  // bottom, one per band of rows: the head's New button first, then, in the
  // empty state, the create tile's round badge.
  std::vector<QRect> accentAreas(const QImage& shot) const {
    std::vector<QRect> areas;
    int lastRow = -10;
    for (int y = frame.top() + 44; y <= frame.bottom() && y < shot.height(); ++y)
      for (int px = frame.left() + gridLeft; px <= frame.right() && px < shot.width(); ++px) {
        if (!isAccent(shot.pixel(px, y))) continue;
        if (y > lastRow + 1) areas.emplace_back();
        areas.back() |= QRect(px, y, 1, 1);
        lastRow = y;
      }
    std::erase_if(areas, [](const QRect& a) { return a.width() < 20 || a.height() < 20; });
    return areas;
  }

  // The head's New button; the home is painted once it is there.
  std::optional<QRect> newButton() const {
    const auto areas = accentAreas(x.grab());
    if (areas.empty()) return std::nullopt;
    return areas.front();
  }

  // The create tile's "New note" badge, a circle of 48, under the head.
  std::optional<QRect> createBadge() const {
    const auto areas = accentAreas(x.grab());
    if (areas.size() < 2 || std::abs(areas[1].width() - 48) > 4 || std::abs(areas[1].height() - 48) > 4)
      return std::nullopt;
    return areas[1];
  }

  void waitForHome() {
    ASSERT_TRUE(test::waitUntil([&] { return newButton().has_value(); }, 20000)) << "the home was not painted";
  }

  // The first tile's card, 168 × 216.72 under the head: its top is the first
  // row of the grid's first column drawn in the card's light grey border.
  std::optional<QRect> firstTile() const {
    const auto button = newButton();
    if (!button) return std::nullopt;
    const QImage shot = x.grab();
    for (int y = button->bottom() + 20; y < frame.bottom() - 20; ++y) {
      int border = 0;
      for (int px = frame.left() + gridLeft + 20; px < frame.left() + gridLeft + 148; ++px)
        border += qGray(shot.pixel(px, y)) > 205 && qGray(shot.pixel(px, y)) < 242;
      if (border > 100) return QRect(frame.left() + gridLeft, y, 168, 217);
    }
    return std::nullopt;
  }

  // Ink under the card: the tile's name.
  bool tileNameShown(const QRect& card) const {
    const QImage shot = x.grab();
    int inked = 0;
    for (int y = card.bottom() + 8; y < card.bottom() + 36; ++y)
      for (int px = card.left(); px <= card.right(); ++px) inked += test::isInk(shot.pixel(px, y));
    return inked > 30;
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
    const QString why = test::quitCleanly(r, 30000);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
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
  void keep(const QImage& shot) const { test::keepShot(shot); }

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

  // Makes a note with the create tile of the empty home.
  void makeANote(test::Running& r) {
    ASSERT_NO_FATAL_FAILURE(waitForHome());
    std::optional<QRect> badge;
    ASSERT_TRUE(test::waitUntil([&] { return (badge = createBadge()).has_value(); }, 10000))
        << "the empty home shows no create tile";
    ASSERT_TRUE(x.click(badge->center())) << x.lastError().toStdString();
    ASSERT_NO_FATAL_FAILURE(waitForEditor(r));
    EXPECT_FALSE(theNote().isEmpty());
  }

  // Makes a note from the home and writes stroke A on it.
  void makeANoteAndWrite(test::Running& r) {
    ASSERT_NO_FATAL_FAILURE(makeANote(r));
    ASSERT_NO_FATAL_FAILURE(letTheMouseDraw());
    ASSERT_NO_FATAL_FAILURE(draw(strokeA));
    EXPECT_TRUE(shows(strokeA)) << "the stroke is not on screen";
    ASSERT_TRUE(fileHolds(1)) << "the ink file holds " << strokesOnFile().size() << " strokes";
  }

  // The page file's Markdown of the one note (its first line is the typed text).
  QString textOnFile() const {
    const QString note = theNote();
    if (note.isEmpty()) return {};
    try {
      const auto md = Manifest::readNow(note).pages.at(0).md;
      if (!md) return {};
      QFile f(note + "/" + *md);
      return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    } catch (const std::exception&) {
      return {};
    }
  }

  // Clicks into the empty page's hint and types.
  void typeOnThePage(const QString& text) {
    QRect hint;
    ASSERT_TRUE(test::waitUntil(
        [&] {
          const QImage shot = x.grab();
          if (shot.isNull()) return false;
          // Below the design bar and the tool shelf's card under it.
          const int barsBottom = 190;
          const QRect below =
              QRect(frame.x(), frame.y() + barsBottom, frame.width(), frame.height() - barsBottom) & shot.rect();
          int top = -1, bottom = -1, left = shot.width();
          for (int y = below.top(); y <= below.bottom(); ++y) {
            bool row = false;
            for (int px = below.left(); px <= below.right(); ++px) {
              if (!isHint(shot.pixel(px, y))) continue;
              row = true;
              left = std::min(left, px);
            }
            if (row && top < 0) top = y;
            if (row) bottom = y;
            if (!row && top >= 0 && y - bottom > 20) break;
          }
          if (top < 0) return false;
          hint = QRect(left, top, 120, bottom - top + 1);
          return true;
        },
        20000))
        << "the empty page shows no hint";
    ASSERT_TRUE(x.click(hint.center())) << x.lastError().toStdString();
    ASSERT_TRUE(x.run("xdotool", {"type", "--delay", "40", "--", text}).has_value()) << x.lastError().toStdString();
  }

  XDisplay x;
  QTemporaryDir home;
  QRect frame;
  std::optional<int> barTop;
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
  std::optional<QRect> tile;
  ASSERT_TRUE(test::waitUntil([&] { return (tile = firstTile()).has_value(); }, 10000)) << "the home shows no tile";
  EXPECT_TRUE(tileNameShown(*tile));
  ASSERT_TRUE(x.click(tile->center())) << x.lastError().toStdString();
  ASSERT_NO_FATAL_FAILURE(waitForEditor(r));
  EXPECT_TRUE(shows(strokeA)) << "the stroke is not drawn in the note opened from the home";
  ASSERT_NO_FATAL_FAILURE(quit(r));
  EXPECT_EQ(strokesOnFile(), saved);
}

TEST_F(HomeE2e, TheCreateTileMakesANoteWhoseTypedTextIsOnDiskAndWhoseTileTheHomeShows) {
  test::Running r;
  ASSERT_NO_FATAL_FAILURE(start(r));
  ASSERT_NO_FATAL_FAILURE(makeANote(r));
  ASSERT_NO_FATAL_FAILURE(typeOnThePage("Photosynthesis"));
  const bool typed = test::waitUntil([&] { return textOnFile().section(u'\n', 0, 0) == "Photosynthesis"; }, 10000);
  if (!typed) keep(x.grab());
  ASSERT_TRUE(typed) << "the page file holds \"" << textOnFile().toStdString() << "\"";
  // The first Escape leaves the text, the second closes the tab and goes back
  // to the home; the note is named after its first line.
  ASSERT_TRUE(x.key("Escape")) << x.lastError().toStdString();
  ASSERT_TRUE(x.key("Escape")) << x.lastError().toStdString();
  ASSERT_NO_FATAL_FAILURE(waitForHome());
  ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(theNote()).fileName() == "Photosynthesis"; }, 20000))
      << theNote().toStdString();
  EXPECT_EQ(textOnFile().section(u'\n', 0, 0), "Photosynthesis");
  // Its tile: the card shows the first line as its cover, the name stands under it.
  std::optional<QRect> tile;
  const bool shown = test::waitUntil(
      [&] {
        tile = firstTile();
        if (!tile || !tileNameShown(*tile)) return false;
        const QImage shot = x.grab();
        int inked = 0;
        for (int y = tile->top() + 10; y < tile->top() + 30; ++y)
          for (int px = tile->left() + 8; px < tile->right() - 8; ++px) inked += test::isInk(shot.pixel(px, y));
        return inked > 20;
      },
      10000);
  if (!shown) keep(x.grab());
  ASSERT_TRUE(shown) << "the home shows no tile with the note's text and name";
  EXPECT_FALSE(createBadge().has_value()) << "the empty state is still shown";
  ASSERT_NO_FATAL_FAILURE(quit(r));
  EXPECT_EQ(textOnFile().section(u'\n', 0, 0), "Photosynthesis");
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
