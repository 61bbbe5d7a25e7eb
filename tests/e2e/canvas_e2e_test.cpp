// A canvas page in the real program under an X server of its own: a tap on
// it opens the canvas editor, a card gets the text "Plan" and a line to a
// second card, and after closing the page's canvas file holds both cards and
// the line as JSON Canvas that reads back equal.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "app/canvas/canvas_doc.h"
#include "app/model/manifest.h"
#include "app/model/page_entry.h"
#include "tests/e2e/program_helpers.h"
#include "tests/e2e/x_display_helpers.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using test::XDisplay;

namespace {

// The canvas editor's title bar is 56 px; its back button sits 8 px in.
constexpr int canvasBar = 56;

class CanvasE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
    ASSERT_TRUE(home.isValid());
    note = home.filePath("Plans");
    ASSERT_TRUE(QDir().mkpath(note));
    Manifest m = Manifest::defaults();
    page = PageEntry::canvas();
    m.pages = {page};
    m.writeNow(note);
  }

  QPoint at(QPoint inWindow) const { return frame.topLeft() + inWindow; }
  bool sawCount(const test::Running& r, const char* line, int n) const {
    return r.err.count(QByteArray(" ms  ") + line + "\n") >= n;
  }

  XDisplay x;
  QTemporaryDir home;
  QString note;
  PageEntry page;
  QRect frame;
};

TEST_F(CanvasE2e, ACardTypedAndConnectedReachesTheCanvasFile) {
  test::Running r;
  ASSERT_TRUE(test::startIn(r, x.programEnv(home.path()), {"--note", note}));
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("note: ready") && r.sawLine("first frame drawn"); }, 30000))
      << r.err.constData();
  const auto found = x.window(r.process.processId());
  ASSERT_TRUE(found) << x.lastError().toStdString();
  frame = *found;
  const int w = frame.width(), h = frame.height();

  // The canvas page fills the middle of the column: a short click opens it.
  ASSERT_TRUE(x.click(at({w / 2, h / 2}))) << x.lastError().toStdString();
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("canvas: open"); }, 10000)) << r.err.constData();

  // "Add card" is the add bar's first button: a card at the area's centre,
  // its field open.
  const int areaMiddle = canvasBar + (h - canvasBar) / 2;
  ASSERT_TRUE(x.click(at({w / 2 - 48 + 2 + 23, h - 16 - 2 - 22})));
  ASSERT_TRUE(x.run("xdotool", {"sleep", "0.5", "type", "--delay", "40", "Plan"}));
  ASSERT_TRUE(x.key("Escape"));
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("canvas: saved"); }, 10000)) << r.err.constData();
  // The card shows on screen with its text.
  const QRect card(at({w / 2 - 120, areaMiddle - 30}), QSize(240, 60));
  EXPECT_TRUE(test::waitUntil(
      [&] {
        const QImage shot = x.grab();
        int dark = 0;
        for (int y = card.top(); y <= card.bottom(); ++y)
          for (int xx = card.left(); xx <= card.right(); ++xx) dark += qGray(shot.pixel(xx, y)) < 150;
        return dark > 30;
      },
      10000))
      << "the card's text did not show";

  // A double click on empty canvas adds the second card, down and right.
  const QPoint second(w / 2 + 360, areaMiddle + 200);
  ASSERT_TRUE(x.run("xdotool", {"mousemove", QString::number(at(second).x()), QString::number(at(second).y()), "click",
                                "--repeat", "2", "--delay", "90", "1"}));
  ASSERT_TRUE(x.run("xdotool", {"sleep", "0.4"}));
  ASSERT_TRUE(x.key("Escape"));
  ASSERT_TRUE(test::waitUntil([&] { return sawCount(r, "canvas: saved", 2); }, 10000)) << r.err.constData();

  // From the first card's right dot to the second card.
  const QPoint dot(w / 2 + 130, areaMiddle);
  ASSERT_TRUE(x.moveTo(at(dot - QPoint(20, 0))));
  ASSERT_TRUE(x.moveTo(at(dot)));
  ASSERT_TRUE(x.drag(test::alongPolyline({at(dot), at(second)}, 10), 12)) << x.lastError().toStdString();
  ASSERT_TRUE(test::waitUntil([&] { return sawCount(r, "canvas: saved", 3); }, 10000)) << r.err.constData();

  ASSERT_TRUE(x.click(at({8 + 22, 3 + (canvasBar - 3) / 2})));
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("canvas: closed"); }, 10000)) << r.err.constData();
  r.process.terminate();
  ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));

  QFile file(note + "/pages/" + page.id + ".canvas");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const auto json = nlohmann::ordered_json::parse(bytes.toStdString(), nullptr, false);
  ASSERT_FALSE(json.is_discarded()) << bytes.constData();
  ASSERT_EQ(json["nodes"].size(), 2u) << bytes.constData();
  ASSERT_EQ(json["edges"].size(), 1u) << bytes.constData();
  const CanvasDoc doc = CanvasDoc::parse(bytes);
  ASSERT_EQ(doc.nodes.size(), 2u);
  EXPECT_EQ(doc.nodes[0].text, "Plan");
  EXPECT_EQ(doc.edges[0].fromNode, doc.nodes[0].id);
  EXPECT_EQ(doc.edges[0].toNode, doc.nodes[1].id);
  EXPECT_EQ(doc.encode(), bytes);
}

}  // namespace
