// The Imported place in the real program, under an X server of its own, with
// the stand-in program named in the program's settings as OneNote's: the
// place lists the fixture notebook, its section is put into a folder chosen
// in the dialog and brought over, and the notes are then on the home in
// that folder. Elements are found where the program, under automation, says
// it put them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <map>

#include "tests/e2e/program_helpers.h"
#include "tests/e2e/x_display_helpers.h"
#include "tests/onenote/onenote_fixture.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using test::XDisplay;

namespace {

class OneNoteHomeE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_SHARED_FIXTURES();
    ASSERT_TRUE(x.failure().isEmpty()) << x.failure().toStdString();
    ASSERT_TRUE(home.isValid());
  }

  // Waits until the element is reported since the last click (and `also`
  // holds of it), then clicks its centre.
  bool press(const QString& key, const std::function<bool(const test::ReportedElement&)>& also = {}) {
    std::optional<test::ReportedElement> found;
    const bool there = test::waitUntil(
        [&] {
          const auto all = test::reportedElements(r.err.mid(mark));
          const auto it = all.find(key);
          if (it == all.end() || (also && !also(it->second))) return false;
          found = it->second;
          return true;
        },
        30000);
    if (!there) {
      ADD_FAILURE() << "no element " << key.toStdString() << "\n" << r.err.right(6000).constData();
      return false;
    }
    mark = r.err.size();
    return x.click(found->box.center());
  }
  bool reported(const QString& key, int timeoutMs = 30000) {
    return test::waitUntil([&] { return test::reportedElements(r.err.mid(mark)).count(key) > 0; }, timeoutMs);
  }

  XDisplay x;
  QTemporaryDir home;
  test::Running r;
  qsizetype mark = 0;  // where the output stood at the last click
};

}  // namespace

TEST_F(OneNoteHomeE2e, ASectionComesIntoAChosenFolderAndShowsOnTheHome) {
  test::FixtureNotebook notebook;
  notebook.serve("notebook.xml", {}, QJsonObject{{"registered", true}});
  const OneNoteSettings standin = notebook.settings();
  {
    // The stand-in is OneNote only because the settings say so.
    QSettings settings(home.filePath("config/orvo/Plumwick.conf"), QSettings::IniFormat);
    settings.setValue("OneNote/reg", standin.reg);
    settings.setValue("OneNote/powershell", standin.powershell);
    settings.setValue("OneNote/tempFolder", standin.tempFolder);
  }
  const QString target = home.filePath("notes/Biology/Year 8");
  ASSERT_TRUE(QDir().mkpath(target));

  QProcessEnvironment env = x.programEnv(home.path());
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  ASSERT_TRUE(test::startIn(r, env, {}));
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("home: library read") && r.sawLine("first frame drawn"); }, 30000))
      << r.err.constData();
  ASSERT_TRUE(x.window(r.process.processId())) << x.lastError().toStdString();

  // OneNote was found: the offer and the place are there.
  ASSERT_TRUE(reported("onenote-card")) << r.err.constData();
  ASSERT_TRUE(press("place:imported"));
  ASSERT_TRUE(reported("notebook:Science")) << r.err.right(3000).constData();
  EXPECT_TRUE(reported("section:Science/Biology"));
  for (const char* page : {"Cells", "Plants", "Worksheet", "Reading"})
    EXPECT_TRUE(reported(QString("onenote-page:") + page)) << page;

  // Its place is chosen in the folder dialog.
  ASSERT_TRUE(press("section-place"));
  ASSERT_TRUE(press("file:Biology/Year 8"));
  ASSERT_TRUE(test::waitUntil(
      [&] {
        const auto all = test::reportedElements(r.err.mid(mark));
        const auto it = all.find("section-place");
        return it != all.end() && it->second.label == "Goes to Biology / Year 8";
      },
      20000))
      << r.err.right(3000).constData();

  // The whole section comes over into it.
  ASSERT_TRUE(press("bring-section"));
  for (const char* page : {"Cells", "Plants", "Worksheet", "Reading"})
    EXPECT_TRUE(reported(QString("added:") + page, 60000)) << page << r.err.right(3000).constData();
  EXPECT_EQ(QDir(target).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot).size(), 4);

  // And the notes are on the home, in that folder.
  ASSERT_TRUE(press("place:notes"));
  ASSERT_TRUE(press("folder:Biology"));
  ASSERT_TRUE(press("folder:Year 8"));
  for (const char* page : {"Cells", "Plants", "Reading"})
    EXPECT_TRUE(reported(QString("note:") + page)) << page << r.err.right(3000).constData();

  r.process.terminate();
  ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(r.process.exitCode(), 0) << r.err.constData();
}

TEST_F(OneNoteHomeE2e, TheCardsChosenNotebooksComeOverAndItSaysWhatCame) {
  test::FixtureNotebook notebook;
  notebook.serve("notebook.xml", {}, QJsonObject{{"registered", true}});
  const OneNoteSettings standin = notebook.settings();
  {
    QSettings settings(home.filePath("config/orvo/Plumwick.conf"), QSettings::IniFormat);
    settings.setValue("OneNote/reg", standin.reg);
    settings.setValue("OneNote/powershell", standin.powershell);
    settings.setValue("OneNote/tempFolder", standin.tempFolder);
  }
  QProcessEnvironment env = x.programEnv(home.path());
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  ASSERT_TRUE(test::startIn(r, env, {}));
  ASSERT_TRUE(test::waitUntil([&] { return r.sawLine("home: library read") && r.sawLine("first frame drawn"); }, 30000))
      << r.err.constData();
  ASSERT_TRUE(x.window(r.process.processId())) << x.lastError().toStdString();

  ASSERT_TRUE(press("Choose notebooks"));
  // The dialog has the notebook ticked, with its pages counted.
  ASSERT_TRUE(press("Bring the chosen notebooks",
                    [](const test::ReportedElement& e) { return e.label == "Bring 4 pages over"; }));
  ASSERT_TRUE(press("OneNote done", {}));
  EXPECT_EQ(
      QDir(home.filePath("notes/Science/Term 1/Biology")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 4);
  EXPECT_TRUE(reported("folder:Science")) << r.err.right(3000).constData();

  r.process.terminate();
  ASSERT_TRUE(test::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(r.process.exitCode(), 0) << r.err.constData();
}
