// The classic home (design C off) on the offscreen platform: the card grid
// for a width, the header at the top and inside a folder, the sections and
// the cards with their facts, menus, colours and drop targets.
#include "app/home/home_classic.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>

#include "app/base/app_module.h"
#include "app/design/ds.h"
#include "app/design/ds_menu.h"
#include "app/design/ds_popup.h"
#include "app/design/ds_pressable.h"
#include "app/home/home_screen.h"
#include "app/home/launcher.h"
#include "tests/home/home_fixture.h"
#include "tests/home/launcher_rig.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

// The rows sit on both sides of each limit. From 299 to 300 a second column appears, from 599 to
// 600 the gap grows from 12 to 16, and at 1600 the shown width stays at 1120, so the cards stop
// growing.
TEST(HomeClassic, TheGridFollowsTheWidth) {
  struct Case {
    double width;
    double gap;
    int columns;
    double shown;
  };
  const std::vector<Case> cases = {
      {299, 12, 1, 299}, {300, 12, 2, 300},   {599, 12, 2, 599},   {600, 16, 2, 600},
      {744, 16, 3, 744}, {1120, 16, 4, 1120}, {1600, 16, 4, 1120},
  };
  for (const Case& c : cases) {
    const ClassicGrid g = classicGrid(c.width);
    EXPECT_EQ(g.gap, c.gap) << c.width;
    EXPECT_EQ(g.columns, c.columns) << c.width;
    EXPECT_EQ(g.width, c.shown) << c.width;
    // At 744 the card is (744 - 2 * 16) / 3 = 237.33, which has no exact double, so this check
    // allows rounding while the ones above compare exactly.
    EXPECT_DOUBLE_EQ(g.card, (c.shown - (c.columns - 1) * c.gap) / c.columns) << c.width;
  }
}

// The classic home in a 1000 x 900 window, without motion.
struct ClassicRig : LauncherOnWidgets {
  ClassicRig() : LauncherOnWidgets({1000, 900}, true, false) {}
  // Pending events run first, then the home is rebuilt at once. The folder test calls this after
  // each awaited enter(), before it looks up anything on the new level.
  void settle() {
    QCoreApplication::processEvents();
    launcher->home()->rebuild();
  }
  template <class W = QWidget>
  W* find(const QString& key) {
    // Searches the whole subtree by object name and gives null when the name or the type W does
    // not match. The absence checks rely on that null; a widget that exists but is hidden still
    // counts as found.
    return launcher->home()->findChild<W*>(key);
  }
  // Window coordinates make widgets with different parents comparable, and they also index the
  // grabbed image as long as one image pixel is one logical pixel.
  QRect at(QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); }
  QString text(const QString& key) {
    auto* l = find<QLabel>(key);
    // A missing label yields a text of its own, so the comparison fails with a readable message
    // and cannot be mistaken for an empty label.
    return l ? l->text() : QString("(none)");
  }
};

QColor pixel(const QImage& shot, QPoint at) {
  return shot.pixelColor(at);
}

TEST(HomeClassic, TheTopShowsTheLogoSwitcherSectionsCardsAndVersion) {
  ClassicRig r;
  // The folders are laid out before start(), so the first listing already holds them. Subfolders
  // and a loose note are both needed here, since a level with only folders shows no section
  // headers.
  QDir().mkpath(r.notes + "/Maths");
  writeFile(r.notes + "/Maths/folder.json", R"({"color":4281911187})");  // 0xFF38C793
  QDir().mkpath(r.notes + "/Physics/Waves");
  QDir().mkpath(r.notes + "/Physics/Optics");
  writeFolderNote(r.notes, "Fractions", "halves and quarters");
  LauncherState& s = r.start();
  ASSERT_TRUE(s.listing());
  EXPECT_FALSE(r.find("sidebar"));  // not the design-C home
  EXPECT_TRUE(r.find("classic-header"));
  EXPECT_TRUE(r.find("Logo"));
  EXPECT_FALSE(r.find("classic-path"));
  EXPECT_EQ(r.text("home-title"), "My notes");
  EXPECT_TRUE(r.find("space-switcher"));
  EXPECT_FALSE(r.find("count-line"));
  EXPECT_TRUE(r.find("section:Subjects"));
  EXPECT_TRUE(r.find("section:Notes"));
  EXPECT_EQ(r.text("app-version"), "Plumwick " PLUMWICK_VERSION);
  EXPECT_TRUE(r.find("continue"));

  // Cards are one grid card wide and 192 high; the create tile leads the subjects.
  auto* content = r.find("classic-content");
  ASSERT_TRUE(content);
  // The grid is worked out from the content's real width, not from the window's 1000, so margins
  // around the content do not upset the card checks.
  const ClassicGrid g = classicGrid(content->width());
  auto* maths = r.find<DsPressable>("folder:Maths");
  auto* physics = r.find<DsPressable>("folder:Physics");
  auto* note = r.find<DsPressable>("note:Fractions");
  ASSERT_TRUE(maths && physics && note);
  for (QWidget* card : {static_cast<QWidget*>(maths), static_cast<QWidget*>(physics), static_cast<QWidget*>(note)}) {
    EXPECT_EQ(card->height(), 192);
    EXPECT_EQ(card->width(), int(std::floor(g.card)));
  }
  auto* create = r.find("New note");
  ASSERT_TRUE(create);
  EXPECT_LT(r.at(create).left(), r.at(maths).left());
  // QRect::right() is left + width - 1, hence the extra 1: a tile at 0 that is 237 wide has right
  // 236, and a neighbour at 253 gives 253 - 236 - 1 = 16.
  EXPECT_EQ(r.at(maths).left() - r.at(create).right() - 1, int(g.gap));
  EXPECT_GT(r.at(note).top(), r.at(maths).bottom() + 32);  // the Notes section below
  EXPECT_EQ(maths->config().semanticLabel, "Maths");

  // The subject's own colour on its cover, not the colour its name would get.
  const QImage shot = r.window.grab().toImage();
  // Smallest summed red, green and blue difference to `want` over every second pixel near the top
  // of the card; 0 means the exact colour was met. The inset of 4 keeps the card's edges out of
  // the sample.
  auto nearest = [&](QRect box, QColor want) {
    int best = 1 << 30;
    for (int y = box.top() + 4; y < box.top() + 104; y += 2)
      for (int x = box.left() + 4; x < box.right() - 4; x += 2) {
        const QColor c = pixel(shot, {x, y});
        best = std::min(best, std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                                  std::abs(c.blue() - want.blue()));
      }
    return best;
  };
  const QColor own = argbColor(0xFF38C793), automatic = argbColor(autoColour("Maths"));
  // If both colours were equal, the comparison of distances below could not tell which one was
  // painted.
  ASSERT_NE(own.rgb(), automatic.rgb());
  EXPECT_LT(nearest(r.at(maths), own), nearest(r.at(maths), automatic));
  const QColor strip = pixel(shot, r.at(note).topLeft() + QPoint(r.at(note).width() / 2, 2));
  EXPECT_EQ(strip.rgb(), argbColor(autoColour("Fractions")).rgb());

  // The menus hold the Part's entries, in order.
  auto* more = r.find<DsTap>("menu:Fractions");
  ASSERT_TRUE(more);
  // The geometry is relative to the card: a 44 square that ends 4 short of the right edge (width -
  // 48 + 44) and starts 4 below the top.
  EXPECT_EQ(more->geometry(), QRect(note->width() - 48, 4, 44, 44));
  QMetaObject::invokeMethod(more, "activate");
  QStringList keys;
  ASSERT_TRUE(waitUntil([&] {
    // The condition may run many times before the menu is up, so each look starts from an empty
    // list; otherwise rows could be gathered twice.
    keys.clear();
    for (DsOverlayRoute* route : DsOverlayRoute::openOn(&r.window))
      for (DsMenuPanel* panel : route->findChildren<DsMenuPanel*>())
        for (DsMenuRow* row : panel->rows()) keys << row->objectName();
    return !keys.isEmpty();
  }));
  EXPECT_EQ(keys, QStringList({"rename", "move", "delete"}));
  for (DsOverlayRoute* route : DsOverlayRoute::openOn(&r.window)) route->dismiss();
}

TEST(HomeClassic, InsideAFolderThePathTitleAndCountLineStandInTheHeader) {
  ClassicRig r;
  QDir().mkpath(r.notes + "/Physics/Waves");
  QDir().mkpath(r.notes + "/Physics/Optics");
  QDir().mkpath(r.notes + "/Maths");
  LauncherState& s = r.start();
  ASSERT_TRUE(s.listing());
  // Searches the level listed at the moment of the call and returns a copy, which stays valid when
  // enter() replaces the listing. An unknown name gives a default FolderInfo.
  auto folderNamed = [&](const QString& name) {
    for (const FolderInfo& f : s.listing()->folders)
      if (f.name == name) return f;
    return FolderInfo{};
  };
  // Facts of the folder cards.
  EXPECT_EQ(FolderTileC::countLine(folderNamed("Physics")), "2 topics");
  // An empty folder's card counts notes, while the header inside an empty folder reads "Nothing
  // here yet", as checked further down.
  EXPECT_EQ(FolderTileC::countLine(folderNamed("Maths")), "0 notes");
  // Only folders: no section headers.
  EXPECT_FALSE(r.find("section:Subjects"));

  await(s.enter(folderNamed("Physics")), 20000);
  r.settle();
  EXPECT_FALSE(r.find("Logo"));
  EXPECT_TRUE(r.find("Back"));
  EXPECT_TRUE(r.find("path:0"));
  EXPECT_FALSE(r.find("path:1"));  // the last entry is the title
  EXPECT_EQ(r.text("home-title"), "Physics");
  EXPECT_EQ(r.text("count-line"), "2 topics");
  EXPECT_FALSE(r.find("space-switcher"));
  EXPECT_FALSE(r.find("continue"));
  EXPECT_FALSE(r.find("app-version"));

  // An empty topic: its own empty state, and the version line below it.
  FolderInfo waves;
  // The listing is now that of Physics, so its topics can be found here. The entry is copied out
  // before enter() moves on to another level.
  for (const FolderInfo& f : s.listing()->folders)
    if (f.name == "Waves") waves = f;
  await(s.enter(waves), 20000);
  r.settle();
  EXPECT_EQ(r.text("count-line"), "Nothing here yet");
  EXPECT_EQ(r.text("empty-heading"), "Nothing in Waves yet");
  EXPECT_TRUE(r.find("app-version"));
  EXPECT_TRUE(r.find("path:1"));
  // Back goes one level up.
  QMetaObject::invokeMethod(r.find("Back"), "activate");
  // The trail leaves out the top level: it held Physics and Waves, and going back leaves Physics
  // alone.
  ASSERT_TRUE(waitUntil([&] { return s.trail().size() == 1; }));
}

TEST(HomeClassic, APdfNoteStandsAsAWhitePageOnItsTint) {
  ClassicRig r;
  QDir().mkpath(r.notes);
  writeFile(r.notes + "/Sheet.pdf", blankPdf(2));
  writeFolderNote(r.notes, "Fractions", "halves");
  LauncherState& s = r.start();
  ASSERT_TRUE(s.listing());
  auto* pdf = r.find("note:Sheet");
  auto* ruled = r.find("note:Fractions");
  ASSERT_TRUE(pdf && ruled);
  const QImage shot = r.window.grab().toImage();
  const QRect a = r.at(pdf), b = r.at(ruled);
  // The page, 112 wide and centred, is white; beside it the card's tint shows.
  EXPECT_EQ(pixel(shot, {a.center().x(), a.top() + 60}).rgb(), QColor(Qt::white).rgb());
  // Half of 112 is 56, so 50 left of the centre is still on the page and 64 is 8 beyond its edge.
  EXPECT_EQ(pixel(shot, {a.center().x() - 50, a.top() + 60}).rgb(), QColor(Qt::white).rgb());
  EXPECT_NE(pixel(shot, {a.center().x() - 64, a.top() + 60}).rgb(), QColor(Qt::white).rgb());
  EXPECT_NE(pixel(shot, {a.left() + 8, a.top() + 60}).rgb(), QColor(Qt::white).rgb());
  // The ruled note has no such page: its strip runs along the top in its colour.
  EXPECT_EQ(pixel(shot, {b.center().x(), b.top() + 2}).rgb(), argbColor(autoColour("Fractions")).rgb());
  EXPECT_EQ(pixel(shot, {a.center().x(), a.top() + 2}).rgb(), argbColor(autoColour("Sheet")).rgb());
}

TEST(HomeClassic, AFolderCardTakesOnlyWhatMayMoveIntoIt) {
  ClassicRig r;
  QDir().mkpath(r.notes + "/Physics");
  const QString held = writeFolderNote(r.notes + "/Physics", "Waves", "crest");
  const QString loose = writeFolderNote(r.notes, "Fractions", "halves");
  LauncherState& s = r.start();
  ASSERT_TRUE(s.listing());
  auto* card = r.find("folder:Physics");
  ASSERT_TRUE(card);
  struct Case {
    QString item;
    bool accepted;
  };
  // The loose note comes from outside and may go in. The held note already lies in Physics, and
  // the folder cannot move into itself.
  const std::vector<Case> cases = {{loose, true}, {held, false}, {r.notes + "/Physics", false}};
  for (const Case& c : cases) {
    // The event keeps only a plain pointer to the data, so the owner is declared first and
    // outlives it.
    std::unique_ptr<QMimeData> mime(entityDrag(c.item));
    QDragEnterEvent enter(QPoint(20, 20), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card, &enter);
    EXPECT_EQ(enter.isAccepted(), c.accepted) << c.item.toStdString();
    // Ends this drag, so the next case does not start with the card still in the middle of one.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(card, &leave);
  }
  // Dropping the loose note moves it in.
  std::unique_ptr<QMimeData> mime(entityDrag(loose));
  // The last case ended with a leave, so the card needs a new enter before the drop, the order in
  // which Qt delivers a real drag.
  QDragEnterEvent enter(QPoint(20, 20), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(card, &enter);
  QDropEvent drop(QPointF(20, 20), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(card, &drop);
  // A folder note is a directory, hence QDir. The disk is polled because the move need not be
  // finished when sendEvent() returns.
  EXPECT_TRUE(waitUntil([&] { return QDir(r.notes + "/Physics/" + QFileInfo(loose).fileName()).exists(); }, 10000));
}

// A section heading: the title in the title style and its count 8 after
// it in the label style on the same baseline, 12 above what follows.
TEST(HomeClassic, ASectionHeadingSetsItsCountBesideTheTitleOnOneBaseline) {
  // The heading has no parent, so the pointer owns it and its labels go with it. It is never
  // shown, so the positions must already be set when sectionHeading() returns.
  std::unique_ptr<QWidget> heading(sectionHeading("Subjects", 3));
  EXPECT_EQ(heading->objectName(), "section:Subjects");
  auto* title = heading->findChild<QLabel*>("section-title");
  auto* count = heading->findChild<QLabel*>("section-count");
  ASSERT_TRUE(title && count);
  EXPECT_EQ(title->text(), "Subjects");
  EXPECT_EQ(count->text(), "3");
  EXPECT_EQ(title->font(), Ds::title().font());
  EXPECT_EQ(count->font(), Ds::label().font());
  const QFontMetrics tm(title->font()), cm(count->font());
  // A baseline lies at y + ascent. With ascents of 20 and 12, say, a title at y 0 needs its count
  // at y 8.
  EXPECT_EQ(title->y() + tm.ascent(), count->y() + cm.ascent());
  EXPECT_EQ(count->x(), title->x() + tm.horizontalAdvance("Subjects") + 8);
  // bottom() is the last row inside the label, so 1 is added before the space of 12: a label at 0
  // that is 28 high gives 27 + 1 + 12 = 40.
  EXPECT_EQ(heading->height(), std::max(title->geometry().bottom(), count->geometry().bottom()) + 1 + 12);
}

}  // namespace
}  // namespace plumwick::test
