// A note's page list in the real program under an X server of its own: "Add
// a PDF" in the design bar's "Add a page" menu imports a PDF through the PDF chooser (told by
// the environment), the page menus of the pages panel's tiles move the PDF's
// second page to the front and delete it, and undo puts it back; the manifest follows every
// step and the PDF's copy in the note stays as the import left it.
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

class PageListE2e : public ::testing::Test {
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

  // Opens the page menu of page `index` on its tile in the pages panel,
  // where the design bar's pages keep their menus.
  bool openPageMenu(test::Running& r, int index) {
    const QString key = "page-menu:" + QString::number(index + 1);
    std::map<QString, test::ReportedElement> found;
    test::waitUntil([&] { return (found = test::reportedElements(r.err.mid(mark))).count(key) > 0; }, 10000);
    if (!found.count(key)) return false;
    const bool ok = x.click(found[key].box.center());
    test::waitUntil([] { return false; }, 600);  // the menu's opening transition
    return ok;
  }

  // Opens the pages panel: "Pages" is the first button of the tool row's
  // left group, 8 px in. Its tiles report where they are from then on.
  bool openPagesPanel(test::Running& r) {
    mark = r.err.size();
    return x.click(QPoint(frame.x() + 8 + 22, barTop + 40 + 36));
  }

  XDisplay x;
  QTemporaryDir home;
  QString note;
  QString chosen;
  QRect frame;
  int barTop = 0;
  qsizetype mark = 0;  // where the panel's reports begin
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
  ASSERT_TRUE(openPagesPanel(r)) << x.lastError().toStdString();
  ASSERT_TRUE(openPageMenu(r, 2)) << r.err.right(3000).constData();
  ASSERT_TRUE(x.key("Return"));  // "Move page up", the first row that can be chosen
  ASSERT_TRUE(idsAre({a, p2, p1, p3})) << ids().join(",").toStdString();
  sourcesKept();
  ASSERT_TRUE(openPageMenu(r, 1));
  ASSERT_TRUE(x.key("Return"));
  ASSERT_TRUE(idsAre({p2, a, p1, p3})) << ids().join(",").toStdString();
  sourcesKept();

  // Delete the first page: its menu can only move it down or delete it.
  ASSERT_TRUE(openPageMenu(r, 0));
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
