// The space switcher and the two space dialogs: the label, the panel's
// rows, each pick carried out on a temporary library (spaces and
// semesters made on disk, subjects carried over with their colours), and
// the dialogs' own rules.
#include "app/home/space_switcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_menu.h"
#include "app/design/ds_popup.h"
#include "app/home/future_await.h"
#include "app/home/space_dialogs.h"
#include "app/library/spaces.h"
#include "tests/home/home_fixture.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

// Puts the space's folder at "/lib/" plus the name, so spaceOf("Home", ...) lies at "/lib/Home".
// The semester folders written out in the cases have to follow the same pattern. These are plain
// values, and no folder is made on disk for them.
Space spaceOf(QString name, bool semesters, std::vector<Semester> list, QString icon = "backpack") {
  return Space{"/lib/" + name, name, icon, semesters, std::move(list)};
}

// Each case checks the label twice: once from shelfLabel, and once inside the switcher's semantic
// label, which is the same text with ": change space or semester" added. A semester name appears
// only when the space uses semesters and the shown one has a name, so dropping either condition
// fails one of the last two cases.
TEST(SpaceSwitcher, TheLabelNamesTheSemesterOnlyWhereThereIsOne) {
  struct Case {
    Space space;
    Semester semester;
    QString label;
  };
  const Semester autumn{"/lib/School/Autumn", "Autumn semester 2025"};
  const std::vector<Case> cases = {
      {spaceOf("School", true, {{"/lib/School", "Spring semester 2025"}, autumn}), autumn,
       "School, Autumn semester 2025"},
      {spaceOf("Home", false, {{"/lib/Home", ""}}), {"/lib/Home", ""}, "Home"},
      // Semesters on, but the first one was never named.
      {spaceOf("Club", true, {{"/lib/Club", ""}}), {"/lib/Club", ""}, "Club"},
      // A named semester of a space without semesters is not shown.
      {spaceOf("Job", false, {{"/lib/Job", "Spring semester 2025"}}), {"/lib/Job", "Spring semester 2025"}, "Job"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shelfLabel(c.space, c.semester), c.label);
    SpaceSwitcher switcher(c.space, c.semester, {});
    EXPECT_EQ(switcher.objectName(), "space-switcher");
    EXPECT_EQ(switcher.config().semanticLabel, c.label + ": change space or semester");
  }
  // An icon name that is not known, such as "nonsense", gets the glyph of "house" instead of none.
  EXPECT_EQ(spaceGlyphs("books").first.code, 0xE759u);
  EXPECT_EQ(spaceGlyphs("books").second.code, 0xE758u);
  EXPECT_EQ(spaceGlyphs("nonsense").first.code, spaceGlyphs("house").first.code);
}

// The keys of the panel's rows and actions, in order, with the selected ones marked "*".
QStringList panelKeys(QWidget* panel) {
  QStringList keys;
  // Only direct children count, and they come in the order they were added to the panel, so the
  // list also checks the order of the rows. A row whose selected value is unset counts as not
  // selected.
  for (auto* w : panel->findChildren<DsPressable*>(Qt::FindDirectChildrenOnly))
    keys << w->objectName() + (w->config().selected.value_or(false) ? "*" : "");
  return keys;
}

TEST(SpaceSwitcher, ThePanelListsSpacesThenTheShownSpacesSemestersNewestFirst) {
  // The semesters are listed oldest first, the reverse of the order the panel must show. The first
  // one lies in the space's own folder, the later ones in folders below it.
  const Space school = spaceOf("School", true,
                               {{"/lib/School", "Autumn semester 2024"},
                                {"/lib/School/Spring", "Spring semester 2025"},
                                {"/lib/School/Autumn", "Autumn semester 2025"}});
  const Space home = spaceOf("Home", false, {{"/lib/Home", ""}}, "house");
  const Space club = spaceOf("Club", true, {{"/lib/Club", "Spring semester 2025"}});
  struct Case {
    const char* name;
    Space current;
    Semester semester;
    QStringList keys;
    QString semesterHead;  // empty: no semester section
  };
  // The star follows the semester passed in, not the newest one: with semesters[1] shown, "Spring
  // semester 2025" is marked although the autumn row stands above it. A space with a single
  // semester gets the heading and "new-semester" but no semester row, as there is nothing to
  // change to.
  const std::vector<Case> cases = {
      {"older semester shown",
       school,
       school.semesters[1],
       {"space:School*", "space:Home", "space:Club", "new-space", "semester:Autumn semester 2025",
        "semester:Spring semester 2025*", "semester:Autumn semester 2024", "new-semester"},
       "Semesters in School"},
      {"no semesters", home, home.current(), {"space:School", "space:Home*", "space:Club", "new-space"}, ""},
      {"one semester",
       club,
       club.current(),
       {"space:School", "space:Home", "space:Club*", "new-space", "new-semester"},
       "Semesters in Club"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<SwitcherChoice> picked;
    // The callback writes to picked by reference. As picked is declared before the panel, it is
    // destroyed after it and the reference holds for the panel's whole life.
    std::unique_ptr<QWidget> panel(
        switcherPanel({school, home, club}, c.current, c.semester, [&](SwitcherChoice p) { picked = p; }));
    EXPECT_EQ(panel->width(), 300);
    EXPECT_EQ(panelKeys(panel.get()), c.keys);
    QStringList heads;
    for (auto* l : panel->findChildren<QLabel*>()) heads << l->text();
    EXPECT_EQ(heads.contains(c.semesterHead), !c.semesterHead.isEmpty()) << heads.join("|").toStdString();
  }
  // The newest semester says "Now", to the eye and to assistive technology.
  std::optional<SwitcherChoice> picked;
  std::unique_ptr<QWidget> panel(
      switcherPanel({school, home}, school, school.current(), [&](SwitcherChoice p) { picked = p; }));
  auto* now = panel->findChild<DsPressable*>("semester:Autumn semester 2025");
  ASSERT_TRUE(now);
  EXPECT_EQ(now->config().semanticLabel, "Autumn semester 2025, Now");
  EXPECT_EQ(panel->findChild<DsPressable*>("semester:Spring semester 2025")->config().semanticLabel,
            "Spring semester 2025");
  // Each row closes with what it stands for.
  QMetaObject::invokeMethod(panel->findChild<DsPressable*>("space:Home"), "activate");
  // Both levels are checked: picked is empty until a row has answered, and its space is set only
  // when the answer stands for a space. Each later activation overwrites picked, so every check
  // has to follow its own activation.
  ASSERT_TRUE(picked && picked->space);
  EXPECT_EQ(picked->space->dir, home.dir);
  QMetaObject::invokeMethod(panel->findChild<DsPressable*>("semester:Spring semester 2025"), "activate");
  ASSERT_TRUE(picked && picked->semester);
  EXPECT_EQ(picked->semester->dir, "/lib/School/Spring");
  QMetaObject::invokeMethod(panel->findChild<DsPressable*>("new-semester"), "activate");
  // The two "new" rows name no space or semester. They answer with an action word, and
  // openSwitcher uses it to choose which dialog to ask.
  EXPECT_EQ(picked->action, "semester");
  QMetaObject::invokeMethod(panel->findChild<DsPressable*>("new-space"), "activate");
  EXPECT_EQ(picked->action, "space");
}

// A launcher on a temporary library whose switcher and dialogs answer as the test says.
struct SpacesRig {
  // The hooks set in the constructor capture this, so a rig has to stay where it was built and
  // must not be copied or moved. They read the answer fields when they are called, which is why a
  // test may still set pick or an answer after boot().
  HomeFixture h;
  std::optional<SwitcherChoice> pick;
  std::optional<NewSpaceAnswer> spaceAnswer;
  std::optional<NewSemesterAnswer> semesterAnswer;
  std::vector<NewSemesterQuestion> semesterQuestions;
  int panels = 0;

  SpacesRig() {
    // The hook only stores how the environment is to be changed, so it has to be in place before
    // boot() builds the launcher.
    h.adjust = [this](LauncherState::Env& env) {
      env.switcher = [this](std::vector<Space>, Space, Semester, QRectF) {
        ++panels;
        return readyFuture(pick);
      };
      env.askNewSpace = [this] { return readyFuture(spaceAnswer); };
      env.askNewSemester = [this](NewSemesterQuestion q) {
        // The question is kept so that a test can check afterwards what the launcher would have
        // shown the pupil. An answer field left empty stands for a cancelled dialog.
        semesterQuestions.push_back(q);
        return readyFuture(semesterAnswer);
      };
      // The clock is fixed because the proposed semester name follows from the date: 15 March 2025
      // gives "Spring semester 2025". With the real clock the expected names would change with the
      // seasons.
      env.localNow = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
    };
  }
  LauncherState& boot() { return h.boot(); }
  // Needs boot() first, since it dereferences h.s. It waits up to 20 seconds for the future and
  // then demands that no problem was reported. A failed ASSERT here leaves only this helper, so
  // the calling test still goes on to its next line.
  void run(QFuture<void> f) {
    LauncherState& s = *h.s;
    s.act(f, "switch");
    ASSERT_TRUE(h.drawUntil([&] { return f.isFinished(); }, 20000));
    ASSERT_TRUE(h.problems.empty()) << h.problems.front().message.toStdString();
  }
  // Compares folders instead of names, because a semester may have no name. The first semester of
  // a space shares the space's folder, so "Year" means the first semester of Year and "Year/Spring
  // semester 2025" a later one.
  QString shown() const {
    const LauncherState& s = *h.s;
    return QDir(h.notes).relativeFilePath(s.currentSemester()->dir);
  }
};

// Writes a subject with its own colour.
void subject(const QString& folder, std::optional<std::uint32_t> colour = std::nullopt) {
  QDir().mkpath(folder);
  // The colour is written as a decimal number, so 0xFF38C793 stands in the file as 4281911187.
  // Without a colour no folder.json is written, which gives a subject that has none.
  if (colour) writeFile(folder + "/folder.json", QString(R"({"color":%1})").arg(*colour).toUtf8());
}

TEST(SpaceSwitcher, EachPickIsCarriedOutOnTheLibrary) {
  // The table can hold only a tag for each pick, because the spaces a pick refers to are made anew
  // inside the loop. The switch below turns the tag into the real choice.
  enum class Pick { school, schoolSpring, home, newSpace, newSpaceCancelled, newSemester, semesterCancelled };
  struct Case {
    const char* name;
    Pick pick;
    QString shownAfter;  // the semester folder shown, relative to the library
  };
  const std::vector<Case> cases = {
      // From the older semester, the current space goes to its newest one.
      {"current space", Pick::school, "Year/Autumn semester 2024"},
      {"older semester", Pick::schoolSpring, "Year"},
      {"other space", Pick::home, "Home"},
      {"new space", Pick::newSpace, "Club"},
      {"new space cancelled", Pick::newSpaceCancelled, "Year"},
      {"new semester", Pick::newSemester, "Year/Spring semester 2025"},
      {"new semester cancelled", Pick::semesterCancelled, "Year"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case means a new library, so a space or semester made by one case cannot
    // change the counts in the next.
    SpacesRig r;
    QDir().mkpath(r.h.notes);
    Spaces shelves(r.h.notes);
    const Space year = shelves.newSpace("Year", "backpack", true);
    subject(year.dir + "/Maths", 0xFF38C793u);
    subject(year.dir + "/Physics");
    QDir().mkpath(year.dir + "/Unsorted");
    writeFolderNote(year.dir + "/Maths", "Fractions", "halves");
    const Semester autumn =
        shelves.newSemester(year, "Autumn semester 2024", std::optional<QString>("Spring 2024"), {year.dir + "/Maths"});
    shelves.newSpace("Home", "house", false);
    // The launcher starts only after the library is complete on disk, so its first reading already
    // finds Year with both semesters, and Home.
    LauncherState& s = r.boot();
    // Show the Year's first semester, so the picks start from an older one.
    const auto spaces = s.spaceList();
    // The iterator points into the test's own copy of the list. It therefore stays valid when the
    // launcher reads its spaces again during a pick.
    const auto it = std::find_if(spaces.begin(), spaces.end(), [](const Space& x) { return x.name == "Year"; });
    ASSERT_NE(it, spaces.end());
    r.run(s.show(*it, it->semesters.front()));
    ASSERT_EQ(r.shown(), "Year");

    switch (c.pick) {
      case Pick::school:
        r.pick = SwitcherChoice{*it, std::nullopt, {}};
        break;
      case Pick::schoolSpring:
        r.pick = SwitcherChoice{std::nullopt, it->semesters.front(), {}};
        // Goes to the newest semester first. The case expects "Year", which is already shown at
        // this point, so without this step a pick that did nothing would pass too.
        r.run(s.show(*it, it->current()));
        break;
      case Pick::home:
        r.pick = SwitcherChoice{
            *std::find_if(spaces.begin(), spaces.end(), [](auto& x) { return x.name == "Home"; }), std::nullopt, {}};
        break;
      case Pick::newSpace:
        r.pick = SwitcherChoice{{}, {}, "space"};
        // The blanks around the name are deliberate: the dialog hands the name back as typed, and
        // the launcher has to trim it before it names the space and its folder "Club".
        r.spaceAnswer = NewSpaceAnswer{"  Club ", "globe", true};
        break;
      case Pick::newSpaceCancelled:
        // spaceAnswer stays empty, so the dialog reads as cancelled and the earlier semester must
        // remain on show.
        r.pick = SwitcherChoice{{}, {}, "space"};
        break;
      case Pick::newSemester:
        r.pick = SwitcherChoice{{}, {}, "semester"};
        r.semesterAnswer = NewSemesterAnswer{"Spring semester 2025", {}};
        break;
      case Pick::semesterCancelled:
        r.pick = SwitcherChoice{{}, {}, "semester"};
        break;
    }
    r.run(s.openSwitcher(QRectF(10, 10, 100, 44)));
    EXPECT_EQ(r.panels, 1);
    EXPECT_EQ(r.shown(), c.shownAfter);
    // A prefix check is enough for both kinds of semester: the first one has the same folder as
    // its space, the later ones lie below it. It fails if the space and the semester are not
    // switched together.
    EXPECT_TRUE(s.currentSemester()->dir.startsWith(s.currentSpace()->dir));
    // A switch has to end at the top of the semester, with no opened folder left over from the
    // place before.
    EXPECT_TRUE(s.trail().empty());
    if (c.pick == Pick::newSpace) {
      const Space& club = *s.currentSpace();
      EXPECT_EQ(club.name, "Club");
      EXPECT_EQ(club.icon, "globe");
      EXPECT_TRUE(club.usesSemesters);
      EXPECT_EQ(s.spaceList().size(), 4u);  // read again: the top space, Year, Home, Club
    }
    if (c.pick == Pick::newSpaceCancelled || c.pick == Pick::semesterCancelled) {
      // Nothing was made.
      const auto after = Spaces(r.h.notes).read();
      // The spaces were read afresh from disk, so the counts do not rest on what the launcher
      // remembers. The four semesters are the two of Year and one each for the top space and Home.
      std::size_t semesters = 0;
      for (const Space& x : after) semesters += x.semesters.size();
      EXPECT_EQ(after.size(), 3u);  // the top space, Year and Home
      EXPECT_EQ(semesters, 4u);
    }
  }
}

TEST(SpaceSwitcher, ANewSemesterTakesOverTheTickedSubjectsWithTheirColours) {
  SpacesRig r;
  QDir().mkpath(r.h.notes);
  Spaces shelves(r.h.notes);
  const Space year = shelves.newSpace("Year", "backpack", true);
  subject(year.dir + "/Maths", 0xFF38C793u);
  subject(year.dir + "/Physics");
  // Waves lies inside Physics to show that the folders below a ticked subject come along too. The
  // note in Maths is there to show the opposite for notes, which must stay behind.
  subject(year.dir + "/Physics/Waves");
  QDir().mkpath(year.dir + "/Unsorted");
  writeFolderNote(year.dir + "/Maths", "Fractions", "halves");
  r.pick = SwitcherChoice{{}, {}, "semester"};
  r.semesterAnswer = NewSemesterAnswer{"My spring", {year.dir + "/Maths", year.dir + "/Physics"}};
  LauncherState& s = r.boot();
  const auto spaces = s.spaceList();
  // Copied out of the list, since making the semester has the launcher read its spaces again.
  const Space shown = *std::find_if(spaces.begin(), spaces.end(), [](const Space& x) { return x.name == "Year"; });
  r.run(s.show(shown, shown.current()));
  r.run(s.openSwitcher(QRectF()));

  // The question: the unnamed first semester reads as the term before the
  // proposal; the subjects come without Unsorted, in the listing's order.
  ASSERT_EQ(r.semesterQuestions.size(), 1u);
  const NewSemesterQuestion& q = r.semesterQuestions.front();
  EXPECT_EQ(q.leaving, "Autumn semester 2024");
  EXPECT_EQ(q.proposed, "Spring semester 2025");
  // Waves is not counted, because the question offers only the subjects at the top of the
  // semester. The count is asserted before the entries are used by index.
  ASSERT_EQ(q.subjects.size(), 2u);
  EXPECT_EQ(q.subjects[0].name, "Maths");
  EXPECT_EQ(q.subjects[0].colour, std::optional<std::uint32_t>(0xFF38C793u));
  EXPECT_EQ(q.subjects[1].name, "Physics");

  // The new semester is shown; its subjects are empty skeletons, colours kept.
  EXPECT_EQ(s.currentSemester()->name, "My spring");
  const QString made = s.currentSemester()->dir;
  EXPECT_TRUE(QDir(made + "/Maths").exists());
  EXPECT_TRUE(QDir(made + "/Physics/Waves").exists());
  EXPECT_FALSE(QDir(made + "/Maths/Fractions").exists());
  EXPECT_FALSE(QDir(made + "/Unsorted").exists());
  ASSERT_TRUE(s.listing());
  // Stays empty when the listing has no Maths at all, so the check after the loop fails for a
  // missing subject as well as for a lost colour.
  std::optional<std::uint32_t> mathsColour;
  for (const FolderInfo& f : s.listing()->folders)
    if (f.name == "Maths") mathsColour = f.colour;
  EXPECT_EQ(mathsColour, std::optional<std::uint32_t>(0xFF38C793u));
  // The old semester stays as it was and now carries the proposal's earlier term as its name.
  EXPECT_TRUE(QDir(year.dir + "/Maths/Fractions").exists());
  const Space after =
      *std::find_if(s.spaceList().begin(), s.spaceList().end(), [](const Space& x) { return x.name == "Year"; });
  // The front entry is the oldest semester, the one in the space's own folder. It had no name
  // before, so its name can only have come from this take-over.
  ASSERT_EQ(after.semesters.size(), 2u);
  EXPECT_EQ(after.semesters.front().name, "Autumn semester 2024");
}

struct DialogRig {
  QWidget window;
  // Reduced motion is a setting of the whole process and not of this window, so the destructor has
  // to clear it again or later tests would run with it.
  DialogRig() {
    Ds::setReducedMotionForTest(true);
    window.resize(900, 800);
    window.show();
  }
  ~DialogRig() {
    // The routes are dismissed while the window still exists, since members are destroyed only
    // after this body. Handling the events then lets their closing work finish before the window
    // goes.
    for (DsOverlayRoute* r : DsOverlayRoute::openOn(&window)) r->dismiss();
    QCoreApplication::processEvents();
    Ds::setReducedMotionForTest(std::nullopt);
  }
  DsOverlayRoute* route() { return DsOverlayRoute::openOn(&window).value(0); }
  template <class W = DsPressable>
  W* find(const QString& key) {
    // Looks only inside the open route and gives null when there is no route or no such key.
    // Callers have to check the result before using it, as tap does.
    return route() ? route()->findChild<W*>(key) : nullptr;
  }
  void tap(const QString& key) {
    auto* p = find(key);
    ASSERT_TRUE(p) << key.toStdString();
    QMetaObject::invokeMethod(p, "activate");
    QCoreApplication::processEvents();
  }
};

TEST(NewSpaceDialog, MakesTheSpaceOnlyWithANameAndHandsItBackAsTyped) {
  DialogRig r;
  auto asked = askNewSpace(&r.window);
  ASSERT_TRUE(r.route());
  auto* name = r.find<QLineEdit>("space-name");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->placeholderText(), "Private");
  // The focus arrives through the event loop, so it is waited for and not read at once.
  EXPECT_TRUE(waitUntil([&] { return name->hasFocus(); }));
  EXPECT_TRUE(r.find("space-icon:house")->config().selected.value_or(false));
  // Blanks only: the dialog stays open.
  name->setText("   ");
  // Both ways of finishing, the button and the Return key, are tried with blanks, because each of
  // them has to refuse.
  r.tap("make-space");
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_FALSE(asked.isFinished());
  EXPECT_TRUE(r.route());
  r.tap("space-icon:books");
  EXPECT_TRUE(r.find("space-icon:books")->config().selected.value_or(false));
  EXPECT_FALSE(r.find("space-icon:house")->config().selected.value_or(false));
  r.tap("space-semesters");
  EXPECT_TRUE(r.find("space-semesters")->config().selected.value_or(false));
  name->setText(" Club ");
  QTest::keyClick(name, Qt::Key_Return);
  const auto answer = await(asked);
  ASSERT_TRUE(answer);
  // The blanks are still there: the dialog uses the trimmed text only to decide whether there is a
  // name, and leaves the trimming to its caller.
  EXPECT_EQ(answer->name, " Club ");
  EXPECT_EQ(answer->icon, "books");
  EXPECT_TRUE(answer->usesSemesters);

  auto cancelled = askNewSpace(&r.window);
  ASSERT_TRUE(waitUntil([&] { return r.find<QLineEdit>("space-name"); }));
  r.find<QLineEdit>("space-name")->setText("Club");
  // The point (3, 3) is in the corner of the route, outside the dialog itself. A click there
  // cancels, and the name already typed is dropped.
  QTest::mouseClick(r.route(), Qt::LeftButton, {}, {3, 3});
  EXPECT_EQ(await(cancelled), std::nullopt);
}

TEST(NewSemesterDialog, TheTicksAndTheChoiceDecideWhatComesAlong) {
  const std::vector<FolderInfo> subjects = {{"/lib/Maths", "Maths", 0xFF38C793u, 1, 0},
                                            {"/lib/Physics", "Physics", std::nullopt, 0, 1}};
  enum Step { untickMaths, untickPhysics, chooseClean, chooseOver, tickMaths };
  struct Case {
    const char* name;
    std::vector<FolderInfo> subjects;
    std::vector<Step> steps;
    std::vector<QString> takeOver;
  };
  // In "chip while clean", Maths is unticked, then the clean start is chosen. Tapping the Maths
  // chip ticks it and also switches back to taking over, so the untouched tick of Physics counts
  // again and both subjects come along.
  const std::vector<Case> cases = {
      {"everything ticked", subjects, {}, {"/lib/Maths", "/lib/Physics"}},
      {"one unticked", subjects, {untickMaths}, {"/lib/Physics"}},
      {"all unticked", subjects, {untickMaths, untickPhysics}, {}},
      {"clean", subjects, {chooseClean}, {}},
      // The ticks stay while the choice changes; a chip brings the take-over back.
      {"clean and back", subjects, {untickPhysics, chooseClean, chooseOver}, {"/lib/Maths"}},
      {"chip while clean", subjects, {untickMaths, chooseClean, tickMaths}, {"/lib/Maths", "/lib/Physics"}},
      {"no subjects", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogRig r;
    auto asked = askNewSemester(&r.window, {"Autumn semester 2024", "Spring semester 2025", c.subjects});
    ASSERT_TRUE(r.route());
    auto* name = r.find<QLineEdit>("semester-name");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "Spring semester 2025");
    EXPECT_TRUE(name->selectedText().isEmpty());
    // Without subjects there is nothing to tick, so the chips must be missing and not just empty.
    EXPECT_EQ(bool(r.find("take:Maths")), !c.subjects.empty());
    for (Step s : c.steps) {
      switch (s) {
        // Both steps are the same tap on a chip that toggles. The two names only tell which way it
        // goes at that point in the case.
        case untickMaths:
        case tickMaths:
          r.tap("take:Maths");
          break;
        case untickPhysics:
          r.tap("take:Physics");
          break;
        case chooseClean:
          r.tap("start-clean");
          break;
        case chooseOver:
          r.tap("take-over");
          break;
      }
    }
    r.tap("start-semester");
    const auto answer = await(asked);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->name, "Spring semester 2025");
    // The order is that of the subjects, not of the taps: Maths comes first even where it was
    // ticked last.
    EXPECT_EQ(answer->takeOver, c.takeOver);
  }
  // A blank name keeps it open; Cancel gives nothing.
  DialogRig r;
  auto asked = askNewSemester(&r.window, {"Autumn semester 2024", "Spring semester 2025", subjects});
  r.find<QLineEdit>("semester-name")->setText("  ");
  r.tap("start-semester");
  EXPECT_FALSE(asked.isFinished());
  // Refusing the blank name does not move the focus into this field, unlike the space dialog,
  // whose name field takes the focus on opening.
  EXPECT_FALSE(r.find<QLineEdit>("semester-name")->hasFocus());
  r.tap("semester-cancel");
  EXPECT_EQ(await(asked), std::nullopt);
}

}  // namespace
}  // namespace plumwick::test
