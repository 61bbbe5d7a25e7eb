// How the homes move, on a clock the test moves by hand: the classic content
// slides sideways to another folder (the other way going up), its cards
// enter one after another and rise under the pointer, the continue card's
// page rises, and the design-C sidebar's colours glide. Reduced motion
// makes every one of them immediate.
#include <gtest/gtest.h>

#include <QDir>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTemporaryDir>
#include <QVariantAnimation>

#include "app/base/app_module.h"
#include "app/design/ds.h"
#include "app/design/ds_pressable.h"
#include "app/home/home_c.h"
#include "app/home/home_classic.h"
#include "app/home/home_screen.h"
#include "app/home/launcher.h"
#include "tests/design/design_helpers.h"
#include "tests/home/animation_clock.h"
#include "tests/home/home_fixture.h"
#include "tests/home/launcher_rig.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

// A home in a 1000 x 900 window with motion on.
struct MotionRig : LauncherOnWidgets {
  explicit MotionRig(bool designC = false) : LauncherOnWidgets({1000, 900}, false, designC) {}
  template <class W = QWidget>
  W* find(const QString& key) {
    return home()->findChild<W*>(key);
  }
  FolderInfo folder(const QString& name) {
    for (const FolderInfo& f : state().listing()->folders)
      if (f.name == name) return f;
    return {};
  }
  // Waits until the home shows the folder `depth` deep, built anew.
  bool shown(std::size_t depth) {
    return waitUntil([&] {
      QCoreApplication::processEvents();
      return state().trail().size() == depth && state().listing();
    });
  }
};

QWidget* contentOf(HomeScreen* home) {
  return home->findChild<QWidget*>("home-content", Qt::FindDirectChildrenOnly);
}

TEST(ClassicSlide, AnotherFolderSlidesInSidewaysAndGoingUpSlidesTheOtherWay) {
  MotionRig r;
  QDir().mkpath(r.notes + "/Physics/Waves");
  QDir().mkpath(r.notes + "/Maths");
  LauncherState& s = r.start();
  ASSERT_TRUE(s.listing());
  AnimationClock clock;
  // The same folder built again does not move.
  r.home()->rebuild();
  EXPECT_FALSE(r.home()->contentSlide());
  EXPECT_FALSE(r.home()->leavingContent());

  await(s.enter(r.folder("Physics")), 20000);
  ASSERT_TRUE(r.shown(1));
  ASSERT_TRUE(r.home()->contentSlide());
  ASSERT_TRUE(r.home()->leavingContent());
  QWidget* content = contentOf(r.home());
  ASSERT_TRUE(content);
  // Forward: the new content comes in from the right, unseen at first.
  EXPECT_EQ(content->x(), HomeScreen::slideDistance);
  auto* fade = qobject_cast<QGraphicsOpacityEffect*>(content->graphicsEffect());
  ASSERT_TRUE(fade);
  EXPECT_EQ(fade->opacity(), 0.0);
  clock.step(120);
  EXPECT_GT(content->x(), 0);
  EXPECT_LT(content->x(), HomeScreen::slideDistance);
  EXPECT_GT(fade->opacity(), 0.0);
  EXPECT_LT(fade->opacity(), 1.0);
  // The old picture has faded by now and no longer hides the new content.
  const QImage midway = r.home()->grab().toImage();
  int shown = 0;
  for (int y = 0; y < midway.height(); y += 4)
    for (int x = 0; x < midway.width(); x += 4)
      shown += midway.pixelColor(x, y).rgb() != argbColor(DsColors::background).rgb();
  EXPECT_GT(shown, 1000);
  // Rebuilt halfway, the folder keeps sliding where it stands.
  const int halfway = content->x();
  r.home()->rebuild();
  content = contentOf(r.home());
  ASSERT_TRUE(r.home()->contentSlide());
  EXPECT_EQ(content->x(), halfway);
  clock.step(130);
  EXPECT_FALSE(r.home()->contentSlide());
  EXPECT_FALSE(r.home()->leavingContent());
  EXPECT_EQ(content->pos(), QPoint(0, 0));
  EXPECT_FALSE(content->graphicsEffect());

  // Up again: it comes from the left.
  await(s.goTo(0), 20000);
  ASSERT_TRUE(r.shown(0));
  ASSERT_TRUE(r.home()->contentSlide());
  EXPECT_EQ(contentOf(r.home())->x(), -HomeScreen::slideDistance);
  clock.step(250);
  EXPECT_FALSE(r.home()->contentSlide());

  // With reduced motion the folders change in place.
  Ds::setReducedMotionForTest(true);
  await(s.enter(r.folder("Maths")), 20000);
  ASSERT_TRUE(r.shown(1));
  EXPECT_FALSE(r.home()->contentSlide());
  EXPECT_FALSE(r.home()->leavingContent());
  EXPECT_EQ(contentOf(r.home())->pos(), QPoint(0, 0));
}

double opacityOf(QWidget* w) {
  auto* fade = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
  return fade ? fade->opacity() : 1.0;
}

// The continue card and the create tile enter first, then the folders, then
// the notes; a home built later takes the entrance up where it stands.
TEST(ClassicEntrance, CardsEnterInShowingOrderAndAtOnceWithReducedMotion) {
  for (const bool reduced : {false, true}) {
    HomeFixture h;
    QDir().mkpath(h.at("Maths"));
    QDir().mkpath(h.at("Physics"));
    writeFolderNote(h.notes, "Fractions", "halves");
    writeFolderNote(h.notes, "Algebra", "x and y");
    LauncherState& s = h.boot();
    ASSERT_TRUE(h.drawUntil([&] { return s.latest().has_value(); }) || s.latest());
    ASSERT_TRUE(s.entrance());
    MotionScope motion(reduced);
    qint64 now = 0;
    QWidget screen;
    HomeC designC(s, &screen, [&] { return now; });
    HomeClassic classic(s, designC, &screen);
    std::unique_ptr<QWidget> first(classic.contentBody(1000));
    auto card = [](QWidget* body, const QString& key) {
      auto* w = body->findChild<QWidget*>(key);
      EXPECT_TRUE(w) << key.toStdString();
      return w;
    };
    QWidget* cont = card(first.get(), "continue");
    QWidget* create = card(first.get(), "create-tile");
    ASSERT_TRUE(cont && create);
    if (reduced) {
      for (const QString key : {"continue", "create-tile", "folder:Maths", "note:Fractions"})
        EXPECT_FALSE(card(first.get(), key)->graphicsEffect()) << key.toStdString();
      continue;
    }
    // Unseen at first, drawn 5 % of their height low, where the layout put them.
    for (const QString key : {"continue", "create-tile", "folder:Maths", "folder:Physics", "note:Fractions"})
      EXPECT_EQ(opacityOf(card(first.get(), key)), 0.0) << key.toStdString();
    EXPECT_DOUBLE_EQ(entranceDrop(cont), HomeClassic::continueHeight * 0.05);
    EXPECT_DOUBLE_EQ(entranceDrop(card(first.get(), "note:Fractions")), HomeClassic::cardHeight * 0.05);

    // Built again 100 ms in: the first ones are well on, the folders (1, 2)
    // follow, the notes (3 and 4) have barely begun or wait.
    now = 100;
    std::unique_ptr<QWidget> later(classic.contentBody(1000));
    const double lead = opacityOf(card(later.get(), "continue"));
    EXPECT_GT(lead, 0.5);
    EXPECT_EQ(opacityOf(card(later.get(), "create-tile")), lead);
    const double maths = opacityOf(card(later.get(), "folder:Maths"));
    EXPECT_GT(maths, 0.0);
    EXPECT_LT(maths, lead);
    EXPECT_LT(opacityOf(card(later.get(), "folder:Physics")), maths);
    // Notes are newest first: Algebra 3, Fractions 4 (120 ms).
    EXPECT_EQ(opacityOf(card(later.get(), "note:Fractions")), 0.0);
    EXPECT_LT(entranceDrop(card(later.get(), "continue")), HomeClassic::continueHeight * 0.05);

    // Once the last has entered, homes are built still.
    now = 270 + 240;
    std::unique_ptr<QWidget> done(classic.contentBody(1000));
    for (const QString key : {"continue", "create-tile", "folder:Maths", "note:Fractions"})
      EXPECT_FALSE(card(done.get(), key)->graphicsEffect()) << key.toStdString();
  }
}

// The cards stand in the card frame: raised under the pointer over 120 ms,
// with the darker border and a shadow below; the continue card's page rises
// from 24 to 16 over 180 ms. Reduced motion raises them at once.
TEST(ClassicCards, RiseInTheCardFrameUnderThePointer) {
  for (const bool reduced : {false, true}) {
    MotionRig r;
    writeFolderNote(r.notes, "Fractions", "halves");
    QDir().mkpath(r.notes + "/Maths");
    Ds::setReducedMotionForTest(true);  // built still, without the entrance
    LauncherState& s = r.start();
    ASSERT_TRUE(s.listing());
    ASSERT_TRUE(waitUntil([&] {
      r.home()->rebuild();
      return r.find("continue") != nullptr;
    }));
    Ds::setReducedMotionForTest(reduced);
    AnimationClock clock;
    auto* note = r.find("note:Fractions");
    auto* cont = r.find("continue");
    ASSERT_TRUE(note && cont);
    const QRect box(note->mapTo(&r.window, QPoint(0, 0)), note->size());
    const QPoint below(box.center().x(), box.bottom() + 8);
    const QImage flat = r.window.grab().toImage();
    // A grab may lay the home out anew: the cards are looked up again.
    note = r.find("note:Fractions");
    cont = r.find("continue");
    ASSERT_TRUE(note && cont);
    ASSERT_EQ(QRect(note->mapTo(&r.window, QPoint(0, 0)), note->size()), box);
    const QColor ground = flat.pixelColor(below);
    EXPECT_EQ(flat.pixelColor(box.center().x(), box.top()).rgb(), argbColor(0xFFE7EBF0).rgb());
    EXPECT_EQ(cardRaise(note), 0.0);
    EXPECT_EQ(continuePageTop(cont), 24.0);

    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QCoreApplication::sendEvent(note, &enter);
    QCoreApplication::sendEvent(cont, &enter);
    if (!reduced) {
      EXPECT_EQ(cardRaise(note), 0.0);
      EXPECT_EQ(continuePageTop(cont), 24.0);
      clock.step(60);
      EXPECT_GT(cardRaise(note), 0.0);
      EXPECT_LT(cardRaise(note), 1.0);
      EXPECT_LT(continuePageTop(cont), 24.0);
      EXPECT_GT(continuePageTop(cont), 16.0);
      clock.step(70);
      EXPECT_EQ(cardRaise(note), 1.0);
      EXPECT_GT(continuePageTop(cont), 16.0);  // the page takes longer
      clock.step(60);
    }
    EXPECT_EQ(cardRaise(note), 1.0);
    EXPECT_EQ(continuePageTop(cont), 16.0);
    const QImage raised = r.window.grab().toImage();
    EXPECT_NE(raised.pixelColor(below).rgb(), ground.rgb()) << "its shadow falls below the card";
    EXPECT_EQ(raised.pixelColor(box.center().x(), box.top()).rgb(), argbColor(0xFFD5DBE3).rgb());

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(note, &leave);
    if (!reduced) clock.step(130);
    EXPECT_EQ(cardRaise(note), 0.0);
    EXPECT_EQ(r.window.grab().toImage().pixelColor(below).rgb(), ground.rgb());
  }
}

// The sidebar's selection and hover colours glide over 120 ms, across the
// rebuild that a change of place brings; at once with reduced motion.
TEST(SidebarLook, SelectionAndHoverGlideAcrossRebuilds) {
  for (const bool reduced : {false, true}) {
    MotionRig r(true);
    LauncherState& s = r.start();
    ASSERT_TRUE(s.tabbed());
    ASSERT_TRUE(r.find("place:trash"));
    Ds::setReducedMotionForTest(reduced);
    AnimationClock clock;
    HomeC& c = r.home()->designC();
    EXPECT_EQ(c.sideLook("notes").first, 1.0);  // shown as it is from the start
    EXPECT_EQ(c.sideLook("trash").first, 0.0);

    await(s.goPlace(Place::trash), 20000);
    ASSERT_TRUE(waitUntil([&] { return r.find("trash") != nullptr; }));
    if (!reduced) {
      EXPECT_EQ(c.sideLook("trash").first, 0.0);
      clock.step(60);
      EXPECT_GT(c.sideLook("trash").first, 0.0);
      EXPECT_LT(c.sideLook("trash").first, 1.0);
      EXPECT_LT(c.sideLook("notes").first, 1.0);
      EXPECT_GT(c.sideLook("notes").first, 0.0);
      clock.step(70);
    }
    EXPECT_EQ(c.sideLook("trash").first, 1.0);
    EXPECT_EQ(c.sideLook("notes").first, 0.0);

    auto* settings = r.find("place:settings");
    ASSERT_TRUE(settings);
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QCoreApplication::sendEvent(settings, &enter);
    if (!reduced) {
      EXPECT_EQ(c.sideLook("settings").second, 0.0);
      clock.step(60);
      EXPECT_GT(c.sideLook("settings").second, 0.0);
      clock.step(70);
    }
    EXPECT_EQ(c.sideLook("settings").second, 1.0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(settings, &leave);
    if (!reduced) clock.step(130);
    EXPECT_EQ(c.sideLook("settings").second, 0.0);
  }
}

}  // namespace
}  // namespace plumwick::test
