// Typing on a page in the real program under an X server of its own: a click
// into the empty page, a heading line, a bullet and a formula typed with the
// keyboard, saved a second after the last key in the Markdown form, shown
// again after a restart; Ctrl+Z takes the typing back for good.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "app/model/manifest.h"
#include "app/model/note_files.h"
#include "tests/e2e/program_helpers.h"
#include "tests/e2e/x_display_helpers.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using test::XDisplay;

namespace {

// What the keys below type, in the page file's Markdown form: Return after
// a bullet goes on with the list, so the formula is the second item.
const QString typed = QStringLiteral("Hello world\n- milk\n- $x^{2}$ ");

// The grey of the empty page's hint "Start typing, or draw...": light, and
// bluer than it is red.
bool isHint(QRgb p) {
  return qGray(p) > 165 && qGray(p) < 220 && qBlue(p) > qRed(p) + 8;
}

// A horizontal band of rows with ink, on screen.
struct Band {
  int top, bottom;
};

class TypingE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
    ASSERT_TRUE(home.isValid());
    note = home.filePath("Groceries");
    ASSERT_TRUE(QDir().mkpath(note));
    Manifest::defaults().writeNow(note);
  }

  // Starts the program on the note and waits until its first page is drawn.
  void open(test::Running& r) {
    QString why;
    const auto found = test::launchOn(r, x, x.programEnv(home.path()), {"--note", note}, test::editorReady(), &why);
    ASSERT_TRUE(found) << why.toStdString();
    frame = *found;
  }

  // Closes the window as the user would.
  void quit(test::Running& r) {
    const QString why = test::quitCleanly(r, 20000);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
  }

  // Finds the hint's line on the empty page; true once it is painted.
  bool findHint() {
    return test::waitUntil(
        [&] {
          const QImage shot = x.grab();
          if (shot.isNull()) return false;
          int top = -1, bottom = -1, left = shot.width();
          // Below the design bar (117) and the tool shelf's card under it (10 down, 52 high).
          const int barsBottom = 190;
          const QRect below =
              QRect(frame.x(), frame.y() + barsBottom, frame.width(), frame.height() - barsBottom) & shot.rect();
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
          hint = QRect(left, top, 160, bottom - top + 1);
          return true;
        },
        20000);
  }

  // The bands of ink where the text is, top to bottom.
  std::vector<Band> textBands(const QImage& shot) const {
    const QRect area = QRect(hint.left() - 30, hint.top() - 15, 420, 170) & shot.rect();
    std::vector<Band> bands;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      bool ink = false;
      for (int px = area.left(); px <= area.right() && !ink; ++px) ink = test::isInk(shot.pixel(px, y));
      if (!ink) continue;
      if (!bands.empty() && y - bands.back().bottom <= 3)
        bands.back().bottom = y;
      else
        bands.push_back({y, y});
    }
    return bands;
  }

  // Waits until the text shows as `count` lines of ink; they are kept in `lines`.
  bool screenShowsLines(size_t count, int timeoutMs = 10000) {
    QImage shot;
    const bool ok = test::waitUntil(
        [&] {
          shot = x.grab();
          if (shot.isNull()) return false;
          lines = textBands(shot);
          return lines.size() == count;
        },
        timeoutMs);
    if (!ok) keep(shot);
    return ok;
  }

  void keep(const QImage& shot) const { test::keepShot(shot); }

  bool type(const QString& text) const { return x.run("xdotool", {"type", "--delay", "40", "--", text}).has_value(); }

  // Clicks into the page's first line and types the three lines.
  void typeTheNote() {
    ASSERT_TRUE(findHint()) << "the empty page shows no hint";
    ASSERT_TRUE(x.click(hint.center())) << x.lastError().toStdString();
    ASSERT_TRUE(type("Hello world")) << x.lastError().toStdString();
    ASSERT_TRUE(x.key("Return"));
    ASSERT_TRUE(type("- milk"));
    ASSERT_TRUE(x.key("Return"));
    ASSERT_TRUE(type("$x^2$ ")) << x.lastError().toStdString();
    lastKey.start();
  }

  QString textOnFile() const {
    try {
      return NoteFiles(note, Manifest::readNow(note).pages.at(0), false).loadTextNow();
    } catch (const std::exception&) {
      return "(unreadable)";
    }
  }
  // A change would have been saved by now: the save follows a second after it.
  static void pastTheSaveDelay() {
    QElapsedTimer t;
    t.start();
    test::waitUntil([&] { return t.elapsed() >= 1500; }, 3000);
  }
  bool fileHolds(const QString& text, int timeoutMs = 10000) const {
    return test::waitUntil([&] { return textOnFile() == text; }, timeoutMs);
  }

  XDisplay x;
  QTemporaryDir home;
  QString note;
  QRect frame;
  QRect hint;
  std::vector<Band> lines;
  QElapsedTimer lastKey;
  mutable int kept = 0;
};

TEST_F(TypingE2e, TypedTextIsSavedASecondAfterTheLastKeyAndShowsAfterARestart) {
  std::vector<Band> before;
  {
    test::Running r;
    ASSERT_NO_FATAL_FAILURE(open(r));
    ASSERT_NO_FATAL_FAILURE(typeTheNote());
    ASSERT_TRUE(fileHolds(typed)) << "the page file holds \"" << textOnFile().toStdString() << "\"";
    // Saved once the keys had paused for a second, not with every key.
    EXPECT_GE(lastKey.elapsed(), 700);
    EXPECT_LT(lastKey.elapsed(), 5000);
    // Out of the text, so no caret is on screen.
    ASSERT_TRUE(x.key("Escape"));
    ASSERT_TRUE(screenShowsLines(3)) << "the screen shows " << lines.size() << " lines of text";
    before = lines;
    ASSERT_NO_FATAL_FAILURE(quit(r));
  }
  EXPECT_EQ(textOnFile(), typed);
  test::Running r;
  ASSERT_NO_FATAL_FAILURE(open(r));
  ASSERT_TRUE(screenShowsLines(3)) << "after the restart the screen shows " << lines.size() << " lines";
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(lines[i].top, before[i].top, 2) << i;
    EXPECT_NEAR(lines[i].bottom, before[i].bottom, 2) << i;
  }
  // Nothing of this session can be undone.
  ASSERT_TRUE(x.key("ctrl+z"));
  pastTheSaveDelay();
  EXPECT_TRUE(screenShowsLines(3));
  EXPECT_EQ(textOnFile(), typed);
  ASSERT_NO_FATAL_FAILURE(quit(r));
  EXPECT_EQ(textOnFile(), typed);
}

TEST_F(TypingE2e, CtrlZTakesTheTypingBackAndThatSurvivesARestart) {
  {
    test::Running r;
    ASSERT_NO_FATAL_FAILURE(open(r));
    ASSERT_NO_FATAL_FAILURE(typeTheNote());
    ASSERT_TRUE(fileHolds(typed)) << "the page file holds \"" << textOnFile().toStdString() << "\"";
    // The typing was one burst: one step takes it all back.
    ASSERT_TRUE(x.key("ctrl+z")) << x.lastError().toStdString();
    EXPECT_TRUE(fileHolds("")) << "the page file holds \"" << textOnFile().toStdString() << "\"";
    ASSERT_TRUE(x.key("Escape"));  // the caret goes
    EXPECT_TRUE(screenShowsLines(0)) << "the screen still shows " << lines.size() << " lines";
    ASSERT_NO_FATAL_FAILURE(quit(r));
  }
  EXPECT_EQ(textOnFile(), "");
  test::Running r;
  ASSERT_NO_FATAL_FAILURE(open(r));
  ASSERT_TRUE(findHint()) << "the empty page shows no hint after the restart";
  ASSERT_TRUE(x.key("ctrl+z"));
  pastTheSaveDelay();
  EXPECT_TRUE(screenShowsLines(0));
  EXPECT_EQ(textOnFile(), "");
  ASSERT_NO_FATAL_FAILURE(quit(r));
}

TEST_F(TypingE2e, BoldCopyAndPasteKeepTheFormulaAndOtherProgramsReadItsLatex) {
  test::Running r;
  ASSERT_NO_FATAL_FAILURE(open(r));
  ASSERT_TRUE(findHint()) << "the empty page shows no hint";
  ASSERT_TRUE(x.click(hint.center())) << x.lastError().toStdString();
  ASSERT_TRUE(type("Sum $x^2$ end"));
  ASSERT_TRUE(fileHolds("Sum $x^{2}$ end")) << "the page file holds \"" << textOnFile().toStdString() << "\"";
  ASSERT_TRUE(x.key("ctrl+a"));
  ASSERT_TRUE(x.key("ctrl+b"));
  ASSERT_TRUE(fileHolds("**Sum $x^{2}$ end**")) << "the page file holds \"" << textOnFile().toStdString() << "\"";
  ASSERT_TRUE(x.key("ctrl+c"));
  const auto out = x.run(QString(PLUMWICK_BUILD_DIR) + "/test-programs/clipboard_text", {});
  ASSERT_TRUE(out);
  EXPECT_EQ(QString::fromUtf8(*out).toStdString(), "Sum $x^{2}$ end");
  ASSERT_TRUE(x.key("ctrl+End"));
  ASSERT_TRUE(x.key("Return"));
  ASSERT_TRUE(x.key("ctrl+v"));
  EXPECT_TRUE(fileHolds("**Sum $x^{2}$ end**\n**Sum $x^{2}$ end**"))
      << "the page file holds \"" << textOnFile().toStdString() << "\"";
  ASSERT_NO_FATAL_FAILURE(quit(r));
}

}  // namespace
