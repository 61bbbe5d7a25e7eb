// The editor's own keys in the real program under an X server of its own:
// with nothing focused a typed letter lands on the text page, Ctrl+= and
// Ctrl+- zoom about the view, and Space scrolls most of a screen.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

#include "app/model/manifest.h"
#include "app/model/note_files.h"
#include "tests/e2e/program_helpers.h"
#include "tests/e2e/x_display_helpers.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using test::XDisplay;

namespace {

// Below the design bar and the tool shelf's card.
constexpr int barsBottom = 190;

struct Ink {
  std::vector<int> tops;  // of the bands of ink rows, top to bottom
  int left = 0, right = -1;
  int width() const { return right - left + 1; }
};

class SheetKeysE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
    ASSERT_TRUE(home.isValid());
    note = home.filePath("Keys");
    ASSERT_TRUE(QDir().mkpath(note));
    Manifest::defaults().writeNow(note);
  }

  QString textOnFile() const {
    try {
      return NoteFiles(note, Manifest::readNow(note).pages.at(0), false).loadTextNow();
    } catch (const std::exception&) {
      return "(unreadable)";
    }
  }

  // The ink below the bars, in the window.
  Ink ink() const {
    const QImage shot = x.grab();
    Ink out;
    if (shot.isNull()) return out;
    const QRect area =
        QRect(frame.x(), frame.y() + barsBottom, frame.width(), frame.height() - barsBottom - 8) & shot.rect();
    out.left = shot.width();
    int last = -10;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      bool row = false;
      for (int px = area.left(); px <= area.right(); ++px) {
        if (!test::isInk(shot.pixel(px, y))) continue;
        row = true;
        out.left = std::min(out.left, px);
        out.right = std::max(out.right, px);
      }
      if (!row) continue;
      if (y - last > 3) out.tops.push_back(y);
      last = y;
    }
    return out;
  }

  bool type(const QString& text) const { return x.run("xdotool", {"type", "--delay", "40", "--", text}).has_value(); }

  XDisplay x;
  QTemporaryDir home;
  QString note;
  QRect frame;
};

}  // namespace

TEST_F(SheetKeysE2e, TypingWithNothingFocusedZoomAndSpace) {
  test::Running r;
  ASSERT_TRUE(test::startIn(r, x.programEnv(home.path()), {"--note", note}));
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("note: ready") && r.sawLine("first frame drawn"); }, 30000))
      << r.err.constData();
  const auto found = x.window(r.process.processId());
  ASSERT_TRUE(found) << x.lastError().toStdString();
  frame = *found;
  // The window gets the keyboard as a window manager would give it; nothing in it is clicked.
  const auto ids = x.run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(r.process.processId())});
  ASSERT_TRUE(ids && !ids->trimmed().isEmpty()) << x.lastError().toStdString();
  const QString id = QString::fromLatin1(ids->trimmed().split('\n').first());
  ASSERT_TRUE(x.run("xdotool", {"windowfocus", "--sync", id}).has_value()) << x.lastError().toStdString();

  // No click: the first letter goes to the page in view, the rest follow in its text.
  ASSERT_TRUE(type("Wm")) << x.lastError().toStdString();
  ASSERT_TRUE(test::waitUntil([&] { return textOnFile() == "Wm"; }, 10000))
      << "the page file holds \"" << textOnFile().toStdString() << "\"";
  // Lines at uneven gaps, so a scrolled view matches the first in one way only.
  for (int gap = 1; gap <= 10; ++gap) {
    for (int i = 0; i < gap; ++i) ASSERT_TRUE(x.key("Return"));
    ASSERT_TRUE(type("Wm"));
  }
  ASSERT_TRUE(x.key("Escape"));  // out of the text: the pages area has the keys
  Ink before;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        before = ink();
        return before.tops.size() >= 2;
      },
      10000))
      << "lines of ink: " << before.tops.size();

  // Zooming out by 0.8 about the middle of the view brings the text, near
  // the left edge, in towards it and narrows it; zooming in by 1.25 undoes it.
  const double middle = frame.x() + frame.width() / 2.0;
  ASSERT_TRUE(x.key("ctrl+minus"));
  Ink zoomed;
  EXPECT_TRUE(test::waitUntil(
      [&] {
        zoomed = ink();
        return zoomed.right >= zoomed.left && std::abs(zoomed.left - (middle + (before.left - middle) * 0.8)) <= 3 &&
               std::abs(zoomed.width() - before.width() * 0.8) <= 2;
      },
      10000))
      << "the text at " << before.left << ", " << before.width() << " px wide, went to " << zoomed.left << ", "
      << zoomed.width() << " px";
  ASSERT_TRUE(x.key("ctrl+equal"));
  Ink back;
  EXPECT_TRUE(test::waitUntil(
      [&] {
        back = ink();
        return !back.tops.empty() && std::abs(back.left - before.left) <= 1 &&
               std::abs(back.width() - before.width()) <= 1;
      },
      10000))
      << "zooming in again puts the text back: " << back.left << ", " << back.width();

  // The caret took the view to the end: Shift+Space goes back up a screen,
  // so the text moves down; Space brings the view back to the end.
  ASSERT_TRUE(x.key("shift+space"));
  EXPECT_TRUE(test::waitUntil(
      [&] {
        const Ink now = ink();
        return now.tops != back.tops;
      },
      10000))
      << "Shift+Space moved nothing";
  test::waitUntil([] { return false; }, 700);  // the glide ends
  const Ink up = ink();
  ASSERT_TRUE(x.key("space"));
  Ink down;
  EXPECT_TRUE(test::waitUntil(
      [&] {
        down = ink();
        if (down.tops.size() != back.tops.size()) return false;
        for (size_t i = 0; i < down.tops.size(); ++i)
          if (std::abs(down.tops[i] - back.tops[i]) > 1) return false;
        return true;
      },
      10000))
      << "Space did not scroll back down";
  EXPECT_NE(up.tops, down.tops);
  EXPECT_TRUE(textOnFile().startsWith("Wm\nWm\n\nWm"));

  r.process.terminate();
  ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));
}
