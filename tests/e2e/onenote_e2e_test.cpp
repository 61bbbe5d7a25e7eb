// A OneNote notebook brought over and opened in the real program: the
// fixture notebook is imported through the stand-in program, then the
// program, under an X server of its own, opens the note of a page with ink
// and typed text, and the screen shows both where OneNote had them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/library/note_library.h"
#include "app/onenote/onenote_import.h"
#include "tests/e2e/program_helpers.h"
#include "tests/e2e/x_display_helpers.h"
#include "tests/onenote/onenote_fixture.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using test::XDisplay;

namespace {

// The editor's bars from the window's top: the 3 px accent line, the note
// row of 50 px with its 1 px rule, the tool row of 50 px with its rule.
constexpr int barsHeight = 3 + 50 + 1 + 50 + 1;

// The two strokes of the drawing are purple and cyan; the signature on it
// and the typed text are dark and colourless.
bool isPurple(QRgb p) {
  return std::abs(qRed(p) - 0x80) < 40 && qGreen(p) < 60 && std::abs(qBlue(p) - 0x80) < 40;
}
bool isCyan(QRgb p) {
  return qRed(p) < 60 && qGreen(p) > 200 && qBlue(p) > 200;
}
bool isDark(QRgb p) {
  const int hi = std::max({qRed(p), qGreen(p), qBlue(p)}), lo = std::min({qRed(p), qGreen(p), qBlue(p)});
  return hi < 140 && hi - lo < 25;
}

// A band of rows that hold dark pixels, with the columns they span and
// whether any of its rows holds the drawing's colours.
struct Band {
  int top, bottom, left, right;
  bool coloured;
};

struct Page {
  int purple = 0, cyan = 0;
  std::vector<Band> bands;
};

Page look(const QImage& shot, const QRect& window) {
  Page page;
  const QRect area =
      QRect(window.x(), window.y() + barsHeight, window.width(), window.height() - barsHeight) & shot.rect();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    int left = -1, right = -1;
    bool coloured = false;
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = shot.pixel(x, y);
      const bool purple = isPurple(p), cyan = isCyan(p);
      page.purple += purple;
      page.cyan += cyan;
      coloured = coloured || purple || cyan;
      if (!isDark(p)) continue;
      if (left < 0) left = x;
      right = x;
    }
    if (left < 0 && !coloured) continue;
    if (!page.bands.empty() && y - page.bands.back().bottom <= 3) {
      Band& b = page.bands.back();
      b.bottom = y;
      if (left >= 0) b.left = b.left < 0 ? left : std::min(b.left, left);
      b.right = std::max(b.right, right);
      b.coloured = b.coloured || coloured;
    } else {
      page.bands.push_back({y, y, left, right, coloured});
    }
  }
  return page;
}

class OneNoteE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_SHARED_FIXTURES();
    ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
    ASSERT_TRUE(home.isValid());
  }

  void keep(const QImage& shot) const { test::keepShot(shot); }

  XDisplay x;
  QTemporaryDir home;
};

}  // namespace

TEST_F(OneNoteE2e, AnImportedPageShowsItsInkAndText) {
  // The import runs here, headless, against the stand-in.
  test::FixtureNotebook notebook;
  systemOneNote().setSettings(notebook.settings());
  NoteLibrary library(home.filePath("notes"));
  ASSERT_TRUE(QDir().mkpath(library.root()));
  const OneNoteImportResult result = test::await(importOneNote(library, test::await(oneNoteNotebooks()), {}), 60000);
  systemOneNote().setSettings({});
  ASSERT_EQ(result.pages, 4);
  const QString note = library.root() + "/Science/Term 1/Biology/Plants";
  ASSERT_TRUE(QFileInfo::exists(note + "/plumwick.json"));

  test::Running r;
  ASSERT_TRUE(test::startIn(r, x.programEnv(home.path()), {"--note", note}));
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("note: ready") && r.sawLine("first frame drawn"); }, 30000))
      << r.err.constData();
  const auto frame = x.window(r.process.processId());
  ASSERT_TRUE(frame) << "no window: " << x.lastError().toStdString() << r.err.constData();

  // The drawing's two strokes, wide as their pen, with the signature over
  // them; below it, apart, one line of the text.
  QImage shot;
  Page page;
  const bool shown = test::waitUntil(
      [&] {
        shot = x.grab();
        if (shot.isNull()) return false;
        page = look(shot, *frame);
        return page.purple > 5000 && page.cyan > 5000 && page.bands.size() == 2;
      },
      20000);
  if (!shown) keep(shot);
  ASSERT_TRUE(shown) << "purple " << page.purple << ", cyan " << page.cyan << ", bands " << page.bands.size();
  const Band& drawing = page.bands[0];
  const Band& text = page.bands[1];
  EXPECT_TRUE(drawing.coloured);
  EXPECT_GT(drawing.right - drawing.left, 200) << "the signature's dark strokes";
  EXPECT_FALSE(text.coloured);
  // "Leaves make sugar from light" at about 18 units: one line, some 13 em wide.
  EXPECT_GT(text.top - drawing.bottom, 20);
  EXPECT_GE(text.bottom - text.top, 8);
  EXPECT_LE(text.bottom - text.top, 40);
  EXPECT_GT(text.right - text.left, 150);
  EXPECT_LT(text.right - text.left, 450);
  // The text starts right of where the drawing starts, as on the OneNote page.
  EXPECT_GT(text.left, drawing.left + 20);

  r.process.terminate();
  ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(r.process.exitCode(), 0) << r.err.constData();
}
