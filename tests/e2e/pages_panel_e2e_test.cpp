// The pages side panel in the real program under an X server of its own, in
// a 1280 x 800 window: the design bar's "Pages" button opens the panel, and
// dragging the third tile's handle to the top of the list moves that page to
// the front, which the manifest shows.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <map>

#include "app/model/manifest.h"
#include "tests/e2e/editor_e2e_helpers.h"
#include "tests/e2e/program_helpers.h"
#include "tests/e2e/x_display_helpers.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using test::XDisplay;

namespace {

class PagesPanelE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
    ASSERT_TRUE(home.isValid());
    note = home.filePath("Worksheets");
    ASSERT_TRUE(QDir().mkpath(note));
    Manifest::defaults().writeNow(note);
    chosen = home.filePath("strips.pdf");
    test::writeFile(chosen, test::blankPagesPdf(3, 100));
  }

  QStringList ids() const {
    QStringList out;
    try {
      for (const PageEntry& e : Manifest::readNow(note).pages) out << e.id;
    } catch (const std::exception&) {
    }
    return out;
  }

  XDisplay x;
  QTemporaryDir home;
  QString note;
  QString chosen;
};

TEST_F(PagesPanelE2e, DraggingTheThirdTileToTheTopReordersTheManifest) {
  test::Running r;
  QProcessEnvironment env = x.programEnv(home.path());
  env.insert("PLUMWICK_TEST_OPEN_FILE", chosen);
  ASSERT_TRUE(test::startIn(r, env, {"--note", note}));
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("note: ready") && r.sawLine("first frame drawn"); }, 30000))
      << r.err.constData();
  auto window = x.window(r.process.processId());
  ASSERT_TRUE(window) << "no window: " << x.lastError().toStdString() << r.err.constData();
  const auto wids = x.run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(r.process.processId())});
  ASSERT_TRUE(wids && !wids->trimmed().isEmpty()) << x.lastError().toStdString();
  const QString wid = QString::fromLatin1(wids->trimmed().split('\n').first());
  ASSERT_TRUE(x.run("xdotool", {"windowsize", wid, "1280", "800"}).has_value()) << x.lastError().toStdString();
  ASSERT_TRUE(test::waitUntil(
      [&] {
        window = x.window(r.process.processId());
        return window && window->width() == 1280 && window->height() == 800;
      },
      10000))
      << "the window did not take 1280 x 800";
  const QRect frame = *window;
  std::optional<int> top;
  ASSERT_TRUE(test::waitUntil([&] { return (top = test::designBarTop(x.grab(), frame)).has_value(); }, 20000))
      << "the design bar was not painted; " << x.lastError().toStdString();

  // Four pages: the note's own and the three of an imported PDF.
  ASSERT_TRUE(x.click(test::designAction(frame, *top, test::DesignAction::add))) << x.lastError().toStdString();
  test::waitUntil([] { return false; }, 600);  // the menu's opening transition
  ASSERT_TRUE(x.click(test::designMenuRow(frame, *top, test::DesignAction::add, 1))) << x.lastError().toStdString();
  ASSERT_TRUE(test::waitUntil([&] { return ids().size() == 4; }, 20000)) << "the import did not reach the manifest";
  const QStringList before = ids();

  // "Pages" is the first button of the tool row's left group, 8 px in.
  const qsizetype mark = r.err.size();
  ASSERT_TRUE(x.click(QPoint(frame.x() + 8 + 22, *top + 40 + 36))) << x.lastError().toStdString();
  std::map<QString, test::ReportedElement> found;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        found = test::reportedElements(r.err.mid(mark));
        return found.count("move-page:1") && found.count("move-page:3");
      },
      10000))
      << "the panel reported no handles\n"
      << r.err.right(4000).constData();
  const QRect third = found["move-page:3"].box;
  const QRect first = found["move-page:1"].box;
  EXPECT_LT(first.left() - frame.x(), 280) << "the handles stand in the panel at the window's left";
  // Each tile and its picture are reported too, the handle and the picture inside the tile.
  ASSERT_TRUE(found.count("page:3") && found.count("thumb:3"));
  EXPECT_TRUE(found["page:3"].box.contains(third));
  EXPECT_TRUE(found["page:3"].box.contains(found["thumb:3"].box));

  const QPoint from = third.center();
  const QPoint to(from.x(), first.top() - 20);
  ASSERT_TRUE(x.drag(test::alongPolyline({from, to}, 6), 12)) << x.lastError().toStdString();
  const QStringList want{before[2], before[0], before[1], before[3]};
  EXPECT_TRUE(test::waitUntil([&] { return ids() == want; }, 10000))
      << ids().join(",").toStdString() << " instead of " << want.join(",").toStdString();

  r.process.terminate();
  ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(r.process.exitCode(), 0) << r.err.constData();
}

}  // namespace
