// The design-C Settings and Trash places and the default-PDF card on the
// offscreen platform: their rows, the trash's detail line, restoring from a
// row, and the card shown at the top level only until it is dismissed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include "app/base/device_state.h"
#include "app/design/ds.h"
#include "app/design/ds_pressable.h"
#include "app/home/colour_dialog.h"
#include "app/home/home_c.h"
#include "app/home/home_screen.h"
#include "app/home/launcher.h"
#include "tests/home/home_fixture.h"
#include "tests/home/launcher_rig.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

struct PlacesRig : LauncherOnWidgets {
  bool offer = false;
  int asked = 0;

  // The hook is in place before a test calls start(). It reads offer at each call, so a test may
  // still change the answer after building the rig.
  explicit PlacesRig(QSize size = {1280, 800}) : LauncherOnWidgets(size) {
    options.pdfDefaultSuggestion = [this] {
      ++asked;
      return QtFuture::makeReadyFuture(offer);
    };
  }
  // Starts a second launcher on the same folders, as a new run of the app would. Widgets found
  // before this are gone, and the state has to be fetched again through state().
  void restart() {
    delete launcher;
    launcher = nullptr;
    QCoreApplication::processEvents();
    start();
  }
  // Pending events run first, so the rebuild shows their results. Look widgets up again
  // afterwards, since the rebuild may replace them.
  void settle() {
    QCoreApplication::processEvents();
    launcher->home()->rebuild();
  }
  template <class W = QWidget>
  W* find(const QString& key) {
    return launcher->findChild<W*>(key);
  }
  // Calls the tap area's "activate" by name, without a mouse event, so position and size play no
  // part. True means only that the widget was found; what the tap did must be waited for
  // separately.
  bool press(const QString& key) {
    auto* p = find<DsTapArea>(key);
    if (!p) return false;
    QMetaObject::invokeMethod(p, "activate");
    return true;
  }
  // Launcher coordinates let widgets with different parents be compared.
  QRect at(QWidget* w) { return QRect(w->mapTo(launcher, QPoint(0, 0)), w->size()); }
};

TEST(TrashPlace, TheDetailSaysWhenWhereFromAndTheDaysLeft) {
  const QDateTime now(QDate(2026, 3, 20), QTime(12, 0));
  struct Case {
    qint64 secondsAgo;
    const char* place;
    const char* detail;
  };
  // Days left are 30 less the whole days passed, held between 0 and 30: 29 days and 1 hour leave
  // 1, 40 days leave 0, and a time in the future leaves 30. Only the last part of the place is
  // named, so "Physics/Waves" reads "from Waves".
  const Case cases[] = {
      {5 * 60, "Physics/Waves", "Deleted 5 min ago, from Waves. 30 days left."},
      {4 * 86400, "", "Deleted 4 days ago. 26 days left."},
      {29 * 86400 + 3600, "Maths", "Deleted 19 Feb, from Maths. 1 day left."},
      {30 * 86400, "", "Deleted 18 Feb. 0 days left."},
      {40 * 86400, "", "Deleted 8 Feb. 0 days left."},
      {-3 * 86400, "", "Deleted just now. 30 days left."},
  };
  for (const Case& c : cases) {
    Trashed t;
    t.name = "Halves";
    t.trashedAt = now.addSecs(-c.secondsAgo);
    t.place = c.place;
    EXPECT_EQ(trashDetail(t, now), c.detail) << c.secondsAgo;
  }
}

TEST(TrashPlace, RowsShowTheRightGlyphAndRestoreBringsTheItemBack) {
  PlacesRig r;
  writeFolderNote(r.notes, "Fractions", "three quarters");
  QDir().mkpath(r.notes + "/Maths/Waves");
  LauncherState& s = r.start();
  s.act(s.goPlace(Place::trash), "trash");
  ASSERT_TRUE(waitUntil([&] { return s.trashed().has_value(); }));
  r.settle();
  EXPECT_TRUE(r.find("trash-empty"));
  for (const char* item : {"Fractions", "Maths/Waves"}) {
    s.act(s.deleteItem(r.notes + "/" + item, item), "delete");
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(r.notes + "/" + item); }));
  }
  s.act(s.goPlace(Place::notes), "notes");
  s.act(s.goPlace(Place::trash), "trash");
  // The first visit already gave a list, an empty one, so the wait is for two entries and not just
  // for a value.
  ASSERT_TRUE(waitUntil([&] { return s.trashed() && s.trashed()->size() == 2; }));
  r.settle();
  EXPECT_FALSE(r.find("trash-empty"));
  ASSERT_TRUE(r.find("trashed:Fractions"));
  ASSERT_TRUE(r.find("trashed:Waves"));
  // The row itself must exist, which the two ASSERTs above ensure; a row without a detail line
  // gives an empty string.
  const auto detail = [&](const QString& row) {
    auto* d = r.find("trashed:" + row)->findChild<QWidget*>("trash-detail");
    return d ? d->accessibleName() : QString();
  };
  // A folder note reads as a note, a subject's topic as a folder.
  EXPECT_TRUE(r.find("trashed:Fractions")->findChild<QWidget*>("note-glyph"));
  EXPECT_TRUE(r.find("trashed:Waves")->findChild<QWidget*>("folder-glyph"));
  EXPECT_EQ(detail("Fractions"), "Deleted just now. 30 days left.");
  EXPECT_EQ(detail("Waves"), "Deleted just now, from Maths. 30 days left.");
  ASSERT_TRUE(r.press("restore:Waves"));
  ASSERT_TRUE(waitUntil([&] { return QFileInfo(r.notes + "/Maths/Waves").isDir(); }));
  // The folder's return on disk and the shorter list are waited for separately, since one does not
  // prove the other.
  ASSERT_TRUE(waitUntil([&] { return s.trashed() && s.trashed()->size() == 1; }));
  r.settle();
  EXPECT_FALSE(r.find("trashed:Waves"));
  EXPECT_TRUE(r.find("trashed:Fractions"));
}

TEST(SettingsPlace, RowsNameTheFolderAndVersionAndPlaceTheirButtonsByWidth) {
  for (const QSize size : {QSize(1280, 800), QSize(500, 800)}) {
    PlacesRig r(size);
    LauncherState& s = r.start();
    s.act(s.goPlace(Place::settings), "settings");
    ASSERT_TRUE(waitUntil([&] { return s.currentPlace() == Place::settings; }));
    r.settle();
    auto* version = r.find("app-version");
    ASSERT_TRUE(version);
    // The running build's version, as the updater reports it.
    const auto versionTexts = version->findChildren<QLabel*>();
    // Guards the index below; the labels come in child order, the value second.
    ASSERT_EQ(versionTexts.size(), 2);
    EXPECT_EQ(versionTexts[1]->text(), "Plumwick " PLUMWICK_VERSION);
    auto* show = r.find("show-notes-folder");
    ASSERT_TRUE(show);
    QWidget* row = show->parentWidget();
    const auto labels = row->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[1]->text(), s.library()->root());
    const QRect button = r.at(show), texts = r.at(labels[0]->parentWidget());
    // The layout expected follows tabbed(), not the window size: the button beside the texts when
    // tabbed, under them otherwise.
    if (s.tabbed()) {
      EXPECT_GE(button.left(), texts.right() + 16);
    } else {
      EXPECT_GE(button.top(), texts.bottom() + 8);
    }
  }
}

TEST(PdfDefaultCard, ShownAtTheTopOnlyAndDismissedForGood) {
  PlacesRig r;
  // Must be set before start(), as the launcher may ask while starting.
  r.offer = true;
  QDir().mkpath(r.notes + "/Maths");
  LauncherState& s = r.start();
  ASSERT_TRUE(waitUntil([&] { return s.offerPdfDefault(); }));
  r.settle();
  ASSERT_TRUE(r.find("pdf-default-card"));
  EXPECT_TRUE(r.find("choose-pdf-default"));
  ASSERT_TRUE(r.press("folder:Maths"));
  ASSERT_TRUE(waitUntil([&] { return s.trail().size() == 1; }));
  r.settle();
  EXPECT_FALSE(r.find("pdf-default-card"));
  s.act(s.goTo(0), "up");
  ASSERT_TRUE(waitUntil([&] { return s.trail().empty(); }));
  r.settle();
  ASSERT_TRUE(r.press("dismiss-pdf-default"));
  r.settle();
  EXPECT_FALSE(r.find("pdf-default-card"));
  ASSERT_TRUE(waitUntil([&] { return s.deviceState()->counter("pdfDefaultDismissed") == 1; }));
  // The restarted launcher knows of the dismissal only through this file, so it must be written
  // before the old one is deleted.
  ASSERT_TRUE(waitUntil([&] { return readFile(r.dir.filePath("state/state.json")).contains("pdfDefaultDismissed"); }));
  // offer stays true, so after the restart only the stored dismissal can keep the card away. The
  // unchanged count shows that the question is not even asked again.
  const int asked = r.asked;
  r.restart();
  r.settle();
  EXPECT_FALSE(r.state().offerPdfDefault());
  EXPECT_FALSE(r.find("pdf-default-card"));
  EXPECT_EQ(r.asked, asked);
}

}  // namespace
}  // namespace plumwick::test

namespace plumwick::test {
namespace {

TEST(ColourDialog, OffersTheSevenSwatchesInOrderAndATapPicksOne) {
  Ds::setReducedMotionForTest(true);
  QWidget window;
  window.resize(900, 700);
  window.show();
  auto picked = chooseFolderColour(&window, 0xFF38C793);
  QStringList keys;
  ASSERT_TRUE(waitUntil([&] {
    // Each poll scans the window afresh; without clearing, the keys of earlier polls would pile up
    // past seven.
    keys.clear();
    for (DsTapArea* t : window.findChildren<DsTapArea*>())
      if (t->objectName().startsWith("colour:") && t->isVisible()) keys << t->objectName();
    return keys.size() == 7;
  }));
  // Each key is the swatch's colour as eight lowercase hex digits, alpha first, so
  // "colour:ffff9f43" must give 0xFFFF9F43 below.
  EXPECT_EQ(keys, QStringList({"colour:ff4f7cf7", "colour:ff38c793", "colour:ffff9f43", "colour:fff4c95d",
                               "colour:ff8b6ff7", "colour:fff46ac2", "colour:ff22b8cf"}));
  auto* orange = window.findChild<DsTapArea*>("colour:ffff9f43");
  ASSERT_TRUE(orange);
  EXPECT_EQ(orange->accessibleName(), "Colour");
  QMetaObject::invokeMethod(orange, "activate");
  EXPECT_EQ(await(picked), std::optional<std::uint32_t>(0xFFFF9F43));
  Ds::setReducedMotionForTest(std::nullopt);
}

}  // namespace
}  // namespace plumwick::test
