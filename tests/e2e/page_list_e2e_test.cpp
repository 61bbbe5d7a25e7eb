// A note's page list in the real program under an X server of its own: "Add
// a PDF" in the design bar's "Add a page" menu imports a PDF through the PDF chooser (told by
// the environment), the pages' corner menus move the PDF's second page to
// the front and delete it, and undo puts it back; the manifest follows every
// step and the PDF's copy in the note stays as the import left it.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <utility>

#include "app/model/manifest.h"
#include "tests/e2e/editor_e2e_helpers.h"
#include "tests/e2e/program_helpers.h"
#include "tests/e2e/x_display_helpers.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using test::XDisplay;

namespace {

// The design bar above the pages area.
constexpr int barsHeight = 117;

// Three blank strips, so the whole note fits on the screen and nothing on
// the pages is dark but their corner menus.
QByteArray threeStrips() {
  std::vector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                  "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"};
  for (int i = 0; i < 3; ++i) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 100] >>");
  return test::makePdf(objects);
}

// Horizontal bands of dark pixels inside `area`, top to bottom, as boxes.
QList<QRect> inkBands(const QImage& shot, const QRect& area, const QImage* before = nullptr) {
  QList<QRect> bands;
  QRect band;
  int gap = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    QRect row;
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = shot.pixel(x, y);
      if (test::isInk(p) && (!before || before->pixel(x, y) != p)) row |= QRect(x, y, 1, 1);
    }
    if (!row.isEmpty()) {
      band |= row;
      gap = 0;
    } else if (!band.isEmpty() && ++gap > 5) {
      bands << band;
      band = QRect();
    }
  }
  if (!band.isEmpty()) bands << band;
  return bands;
}

class PageListE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
    ASSERT_TRUE(home.isValid());
    note = home.filePath("Worksheets");
    ASSERT_TRUE(QDir().mkpath(note));
    Manifest::defaults().writeNow(note);
    chosen = home.filePath("strips.pdf");
    test::writeFile(chosen, threeStrips());
  }

  void open(test::Running& r) {
    QProcessEnvironment env = x.programEnv(home.path());
    env.insert("PLUMWICK_TEST_OPEN_FILE", chosen);
    ASSERT_TRUE(test::startIn(r, env, {"--note", note}));
    ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("note: ready") && r.sawLine("first frame drawn"); }, 30000))
        << r.err.constData();
    const auto found = x.window(r.process.processId());
    ASSERT_TRUE(found) << "no window: " << x.lastError().toStdString() << r.err.constData();
    frame = *found;
    std::optional<int> top;
    ASSERT_TRUE(test::waitUntil([&] { return (top = test::designBarTop(x.grab(), frame)).has_value(); }, 20000))
        << "the design bar was not painted; " << x.lastError().toStdString();
    barTop = *top;
    // The lasso shows no shelf over the pages, so nothing dark is there but the corner menus.
    ASSERT_TRUE(x.click(test::designControl(frame, barTop, test::DesignControl::lasso))) << x.lastError().toStdString();
    test::waitUntil([] { return false; }, 400);
  }

  void quit(test::Running& r) {
    r.process.terminate();
    ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(r.process.exitCode(), 0) << r.err.constData();
  }

  // The page ids in the manifest's order.
  QStringList ids() const {
    QStringList out;
    try {
      for (const PageEntry& e : Manifest::readNow(note).pages) out << e.id;
    } catch (const std::exception&) {
    }
    return out;
  }
  bool idsAre(const QStringList& want) {
    return test::waitUntil([&] { return ids() == want; }, 10000);
  }
  QStringList sources() const { return QDir(note + "/source").entryList(QDir::Files, QDir::Name); }

  // The pages area below the bars, where the corner menus show.
  QRect pagesArea() const {
    // Right of the middle: the page pill shows its dark "n of m" on the left
    // and the sheet's seam handles sit on the middle of the page column.
    const int left = frame.width() / 2 + 60;
    return QRect(frame.x() + left, barTop + barsHeight + 2, frame.width() - left,
                 frame.bottom() - barTop - barsHeight - 2);
  }

  // The corner menus of the pages on screen, top to bottom, once two grabs
  // in a row agree (the view may still glide to a page it shows) and
  // `enough` holds of them.
  QList<QRect> cornerMenus(const std::function<bool(const QList<QRect>&)>& enough) {
    QList<QRect> menus, before;
    test::waitUntil(
        [&] {
          const QImage shot = x.grab();
          before = std::exchange(menus, inkBands(shot, pagesArea() & shot.rect()));
          return !menus.isEmpty() && menus == before && enough(menus);
        },
        8000);
    return menus;
  }

  // Opens the corner menu of page `index` of `count` pages (those on screen
  // are the last ones: the view shows a page at its top and all below it).
  bool openPageMenu(int index, int count) {
    auto place = [&](const QList<QRect>& menus) { return index - (count - int(menus.size())); };
    const QList<QRect> menus = cornerMenus([&](const QList<QRect>& m) { return place(m) >= 0 && place(m) < m.size(); });
    const int at = place(menus);
    if (at < 0 || at >= menus.size()) return false;
    const bool ok = x.click(menus[at].center());
    test::waitUntil([] { return false; }, 600);  // the menu's opening transition
    return ok;
  }

  XDisplay x;
  QTemporaryDir home;
  QString note;
  QString chosen;
  QRect frame;
  int barTop = 0;
};

TEST_F(PageListE2e, ImportMoveDeleteAndUndoKeepTheManifestAndTheSources) {
  test::Running r;
  ASSERT_NO_FATAL_FAILURE(open(r));
  const QStringList first = ids();
  ASSERT_EQ(first.size(), 1);

  // "Add a PDF" is the second row of the "Add a page" menu.
  ASSERT_TRUE(x.click(test::designAction(frame, barTop, test::DesignAction::add))) << x.lastError().toStdString();
  test::waitUntil([] { return false; }, 600);  // the menu's opening transition
  ASSERT_TRUE(x.click(test::designMenuRow(frame, barTop, test::DesignAction::add, 1))) << x.lastError().toStdString();

  ASSERT_TRUE(test::waitUntil([&] { return ids().size() == 4; }, 20000)) << "the import did not reach the manifest";
  const QStringList imported = ids();
  EXPECT_EQ(imported.front(), first.front());
  ASSERT_TRUE(test::waitUntil([&] { return sources().size() == 2; }, 10000));
  const QStringList files = sources();  // the copy and its adopted marker
  EXPECT_TRUE(files[0].endsWith(".pdf"));
  EXPECT_EQ(files[1], files[0] + ".adopted");
  const QByteArray copy = test::readFile(note + "/source/" + files[0]);
  const Manifest m = Manifest::readNow(note);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(*m.pages[i].src, "source/" + files[0]);
    EXPECT_EQ(*m.pages[i].index, i - 1);
  }
  const QString a = imported[0], p1 = imported[1], p2 = imported[2], p3 = imported[3];
  auto sourcesKept = [&] {
    EXPECT_EQ(sources(), files);
    EXPECT_EQ(test::readFile(note + "/source/" + files[0]), copy);
  };

  // The PDF's second page to the front, one step up at a time.
  ASSERT_TRUE(openPageMenu(2, 4));
  ASSERT_TRUE(x.key("Return"));  // "Move page up", the first row that can be chosen
  ASSERT_TRUE(idsAre({a, p2, p1, p3})) << ids().join(",").toStdString();
  sourcesKept();
  ASSERT_TRUE(openPageMenu(1, 4));
  ASSERT_TRUE(x.key("Return"));
  ASSERT_TRUE(idsAre({p2, a, p1, p3})) << ids().join(",").toStdString();
  sourcesKept();

  // Delete the first page: its menu can only move it down or delete it.
  ASSERT_TRUE(openPageMenu(0, 4));
  ASSERT_TRUE(x.key("Down"));
  ASSERT_TRUE(x.key("Return"));
  ASSERT_TRUE(idsAre({a, p1, p3})) << ids().join(",").toStdString();
  sourcesKept();

  ASSERT_TRUE(x.key("ctrl+z"));
  ASSERT_TRUE(idsAre({p2, a, p1, p3})) << ids().join(",").toStdString();
  sourcesKept();
  ASSERT_TRUE(x.key("ctrl+z"));
  ASSERT_TRUE(idsAre({a, p2, p1, p3})) << ids().join(",").toStdString();
  ASSERT_NO_FATAL_FAILURE(quit(r));
  EXPECT_EQ(ids(), (QStringList{a, p2, p1, p3}));
  sourcesKept();
}

}  // namespace
