// The home's OneNote card: asked for once after the boot, shown while the
// counters allow it, the choice of notebooks, the run with its progress and
// its result, one run at a time, and a run that ends its child when the
// home state goes. The stand-in program plays OneNote.
#include "app/home/onenote_card.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <csignal>

#include "app/base/device_state.h"
#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_pressable.h"
#include "app/home/future_await.h"
#include "app/home/home_screen.h"
#include "app/home/onenote_card_view.h"
#include "app/home/onenote_dialogs.h"
#include "tests/home/home_fixture.h"
#include "tests/onenote/onenote_fixture.h"

using namespace plumwick;

namespace {

// Builds a result without a run. Each skipped pair goes through add, and the failed pages get
// numbered names from "Week 1" on, so the list and the failed count always agree.
OneNoteImportResult resultOf(int pages, int notebooks, QList<std::pair<QString, qint64>> skipped = {}, int failed = 0) {
  OneNoteImportResult r;
  r.pages = pages;
  r.notebooks = notebooks;
  for (const auto& [kind, n] : skipped) r.skipped.add(kind, n);
  for (int i = 1; i <= failed; ++i) r.failedPages << QStringLiteral("Week %1 (Maths, Algebra)").arg(i);
  r.failed = failed;
  return r;
}

// Signal 0 delivers nothing and only tests whether the process exists. An error other than ESRCH,
// such as EPERM, still means there is one. An ended child that nobody has waited for counts as
// alive too, so this turns false only once it has been reaped.
bool alive(qint64 pid) {
  return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace

// The two texts count differently. The card gives the pages finished, the place gives the page now
// in work, which is one more but at most the total: 4 of 12 done reads "Bringing 5 of 12". A total
// of 0 means the notebooks are not known yet, and an empty title drops the colon.
TEST(OneNoteTexts, ProgressLinesOfTheCardAndThePlace) {
  struct Case {
    OneNoteRunProgress progress;
    QString card, place;
  };
  const Case cases[] = {
      {{"", 0, 0}, "Asking OneNote for your notebooks", "Asking OneNote for your notebooks"},
      {{"Week 3", 4, 12}, "4 of 12 pages: Week 3", "Bringing 5 of 12 over: Week 3"},
      {{"Week 3", 2, 12}, "2 of 12 pages: Week 3", "Bringing 3 of 12 over: Week 3"},
      {{"", 0, 1}, "0 of 1 pages", "Bringing 1 of 1 over"},
      // The last report comes after the last page: never one past the end.
      {{"", 3, 3}, "3 of 3 pages", "Bringing 3 of 3 over"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oneNoteText::cardProgress(c.progress), c.card) << c.card.toStdString();
    EXPECT_EQ(oneNoteText::placeProgress(c.progress), c.place) << c.place.toStdString();
  }
}

TEST(OneNoteTexts, TheResultSaysWhatCameAndWhatDidNot) {
  const OneNoteImportResult one = resultOf(1, 1, {{skipKind::attachedFile, 2}, {skipKind::drawing, 1}});
  EXPECT_EQ(oneNoteText::resultMessage(one), "1 page from 1 notebook, each notebook a subject.");
  EXPECT_EQ(oneNoteText::skippedLine(one), "Not brought over: 2 attached files, 1 drawing.");
  EXPECT_EQ(oneNoteText::failedHeading(one), "");
  EXPECT_EQ(oneNoteText::resultMessage(resultOf(7, 2)), "7 pages from 2 notebooks, each notebook a subject.");
  EXPECT_EQ(oneNoteText::skippedLine(resultOf(7, 2)), "");

  // The kinds with plurals of their own, in the result's order.
  const OneNoteImportResult kinds = resultOf(
      3, 1,
      {{skipKind::handwriting, 2}, {skipKind::media, 3}, {skipKind::notDownloaded, 4}, {skipKind::notDownloaded, 0}});
  // notDownloaded was added twice, as 4 and as 0, and comes out as one entry of 4.
  EXPECT_EQ(oneNoteText::skippedLine(kinds),
            "Not brought over: 2 handwriting in text blocks, 3 audio or video files, 4 pictures OneNote has not "
            "downloaded.");
  // For one item the word "files" goes, so this kind needs a singular text of its own.
  EXPECT_EQ(oneNoteText::skippedLine(resultOf(1, 1, {{skipKind::media, 1}})), "Not brought over: 1 audio or video.");

  const OneNoteImportResult ten = resultOf(1, 1, {}, 10);
  EXPECT_EQ(oneNoteText::failedHeading(ten),
            "These 10 pages could not be read yet. OneNote may still be downloading them:");
  // At most eight names are shown and the rest only counted: of ten failed pages, Week 1 to Week 8
  // are listed and two remain as "more".
  EXPECT_EQ(oneNoteText::failedShown(ten).size(), 8);
  EXPECT_EQ(oneNoteText::failedShown(ten).back(), "Week 8 (Maths, Algebra)");
  EXPECT_EQ(oneNoteText::failedMore(ten), 2);
  EXPECT_EQ(oneNoteText::failedHeading(resultOf(0, 1, {}, 1)),
            "This page could not be read yet. OneNote may still be downloading it:");
  // Exactly eight is the edge: all names fit, so nothing is left to count.
  EXPECT_EQ(oneNoteText::failedMore(resultOf(0, 1, {}, 8)), 0);
}

TEST(NotebookChoice, TicksWhatHasNewPagesAndCountsWhatWouldCome) {
  struct Line {
    OneNotePagesHere pages;
    QString line;
  };
  // Each pair is the new pages, then those already here. With none here the word "new" is left
  // out; with none new but some here the line says "All"; with neither it is a plain "0 pages".
  const Line lines[] = {
      {{3, 4}, "3 new pages, 4 pages already here"},
      {{1, 1}, "1 new page, 1 page already here"},
      {{0, 1}, "All 1 page are here"},
      {{0, 5}, "All 5 pages are here"},
      {{0, 0}, "0 pages"},
      {{1, 0}, "1 page"},
      {{6, 0}, "6 pages"},
  };
  for (const Line& l : lines) EXPECT_EQ(oneNoteText::chooseLine(l.pages), l.line) << l.line.toStdString();

  const QList<OneNoteBook> books{{"a", "Maths", {}}, {"b", "Art", {}}, {"c", "Music", {}}};
  // A notebook starts ticked when it has new pages. Maths brings 3 and Music 1, which makes the 4
  // of the button; Art has nothing new and stays unticked.
  NotebookChoice choice(books, {{"a", {3, 4}}, {"b", {0, 1}}, {"c", {1, 0}}});
  EXPECT_FALSE(choice.allHere());
  EXPECT_EQ(choice.intro(), "Only pages that are not here yet come over. Notes already brought over stay as they are.");
  EXPECT_TRUE(choice.ticked("a"));
  EXPECT_FALSE(choice.ticked("b"));
  EXPECT_FALSE(choice.canTick("b"));
  EXPECT_EQ(choice.bringLabel(), "Bring 4 pages over");
  choice.toggle("b");  // all here: it cannot be ticked
  EXPECT_FALSE(choice.ticked("b"));
  choice.toggle("a");
  // Without Maths only the one new page of Music is left.
  EXPECT_EQ(choice.bringLabel(), "Bring 1 page over");
  EXPECT_EQ(choice.answer(), (QList<OneNoteBook>{books[2]}));
  choice.toggle("c");
  // With nothing ticked the label carries no number, and canBring is what keeps the button off.
  EXPECT_EQ(choice.bringLabel(), "Bring them over");
  EXPECT_FALSE(choice.canBring());
  // Ticked again in the opposite order, Music before Maths, to show that the answer follows the
  // list of books and not the order of the ticks.
  choice.toggle("c");
  choice.toggle("a");
  EXPECT_EQ(choice.answer(), (QList<OneNoteBook>{books[0], books[2]}));  // notebook order

  // Music has no entry in these counts, and that does not keep allHere from being true.
  const NotebookChoice here(books, {{"a", {0, 2}}, {"b", {0, 1}}});
  EXPECT_TRUE(here.allHere());
  EXPECT_EQ(here.intro(),
            "Everything from your OneNote notebooks is already here. New pages you add in OneNote can be brought over "
            "later.");
}

TEST(NotebookChoice, TheDialogRebuildsItsButtonWhenABoxIsTicked) {
  const QList<OneNoteBook> books{{"a", "Maths", {}}, {"b", "Art", {}}};
  // Two levels of optional: the outer one tells whether the dialog has answered at all, the inner
  // one is empty when the answer was to cancel.
  std::optional<std::optional<QList<OneNoteBook>>> answered;
  NotebookChoiceView view(NotebookChoice(books, {{"a", {3, 4}}, {"b", {0, 1}}}),
                          [&](std::optional<QList<OneNoteBook>> a) { answered = a; });
  auto* maths = view.findChild<QCheckBox*>("notebook:Maths");
  auto* art = view.findChild<QCheckBox*>("notebook:Art");
  ASSERT_TRUE(maths && art);
  EXPECT_TRUE(maths->isChecked());
  EXPECT_FALSE(art->isEnabled());
  EXPECT_EQ(view.findChild<QLabel*>("pages:Maths")->text(), "3 new pages, 4 pages already here");
  EXPECT_EQ(view.findChild<QLabel*>("pages:Art")->text(), "All 1 page are here");
  // Looks the button up on each call, because a tick replaces it with a new one. A pointer kept
  // from before the tick would point to the old button.
  auto bring = [&] { return view.findChild<DsButton*>("Bring the chosen notebooks"); };
  EXPECT_EQ(bring()->label(), "Bring 3 pages over");

  maths->setChecked(false);
  // The new button need not be there as soon as the box changes, so this waits and allows for a
  // moment without any button.
  ASSERT_TRUE(test::waitUntil([&] { return bring() && bring()->label() == "Bring them over"; }));
  EXPECT_FALSE(bring()->enabled());
  view.findChild<QCheckBox*>("notebook:Maths")->setChecked(true);
  ASSERT_TRUE(test::waitUntil([&] { return bring() && bring()->enabled(); }));
  bring()->activate();
  // Both levels must be set before the answer is read through them: answered at all, and with a
  // list.
  ASSERT_TRUE(answered && *answered);
  EXPECT_EQ(**answered, (QList<OneNoteBook>{books[0]}));
  view.findChild<DsButton*>("Cancel")->activate();
  // The outer optional is still set from the first answer; what has become empty is the inner one,
  // which stands for Cancel.
  EXPECT_FALSE(*answered);
}

// The card over the fixture notebook of the stand-in.
class OneNoteCardTest : public ::testing::Test {
 protected:
  // The settings belong to the object that systemOneNote() returns, not to this fixture. They must
  // be set before a test boots, since the card asks for OneNote only then.
  void SetUp() override {
    SKIP_WITHOUT_SHARED_FIXTURES();
    notebook = std::make_unique<test::FixtureNotebook>();
    serve();
    systemOneNote().setSettings(notebook->settings());
  }
  // Puts the settings back so that the next test does not find this notebook. It does not touch
  // the notebook itself, which is null if SetUp ended before making it.
  void TearDown() override { systemOneNote().setSettings({}); }

  // Registered unless the caller says otherwise. The empty list is for pages that fail to be read.
  // A test may call this again between runs to change what the next one meets.
  void serve(QJsonObject more = {}) {
    if (!more.contains("registered")) more["registered"] = true;
    notebook->serve("notebook.xml", {}, more);
  }

  // A start of the program, up to the answer whether OneNote is there.
  OneNoteCard& start() {
    // Callers take the card anew from every start, while counters kept in the device state carry
    // over from one start to the next. The check is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    h.boot();
    EXPECT_TRUE(h.drawUntil([&] { return card().answered(); }, 20000));
    return card();
  }
  OneNoteCard& card() { return h.s->oneNote(); }
  std::int64_t counter(const QString& name) { return h.s->deviceState()->counter(name); }

  test::HomeFixture h;
  std::unique_ptr<test::FixtureNotebook> notebook;
};

TEST_F(OneNoteCardTest, WithoutOneNoteTheCardNeverShows) {
  systemOneNote().setSettings({});  // the system's own programs, which this computer lacks
  OneNoteCard& c = start();
  EXPECT_FALSE(c.found());
  EXPECT_FALSE(c.oneNoteShown());

  // The other way to be without OneNote: the program can be run but reports that it is not
  // registered. It takes a second start, since the answer is asked for once per boot.
  serve(QJsonObject{{"registered", false}});
  systemOneNote().setSettings(notebook->settings());
  EXPECT_FALSE(start().oneNoteShown());
}

TEST_F(OneNoteCardTest, TheOfferGoesForARunWhenDismissedAndForGoodTheThirdTime) {
  for (int run = 1; run <= 3; ++run) {
    OneNoteCard& c = start();
    ASSERT_TRUE(c.found());
    EXPECT_TRUE(c.oneNoteShown()) << run;
    c.dismiss();
    EXPECT_FALSE(c.oneNoteShown());
    // Waits for the counter to be stored before the next round starts, because that start decides
    // from it. After the third dismissal it stands at 3, and the fourth start hides the offer
    // although OneNote is still found.
    ASSERT_TRUE(h.drawUntil([&] { return counter(OneNoteCard::laterCounter) == run; }));
  }
  EXPECT_FALSE(start().oneNoteShown());
  EXPECT_TRUE(card().found());
}

TEST_F(OneNoteCardTest, AFolderBelowTheTopLevelHidesTheCard) {
  QDir().mkpath(h.at("Maths"));
  OneNoteCard& c = start();
  ASSERT_TRUE(c.oneNoteShown());
  FolderInfo maths;
  maths.dir = h.at("Maths");
  maths.name = "Maths";
  h.s->act(h.s->enter(maths), "enter");
  EXPECT_FALSE(c.oneNoteShown());
}

TEST_F(OneNoteCardTest, BringingAllShowsEachReportThenTheResultUntilDone) {
  OneNoteCard& c = start();
  // Keeps a progress value only when it differs from the last one, since changed is also emitted
  // for other reasons and would otherwise put repeats in the list.
  std::vector<std::optional<OneNoteRunProgress>> seen;
  QObject::connect(h.s.get(), &LauncherState::changed, [&] {
    if (seen.empty() || seen.back() != c.progress()) seen.push_back(c.progress());
  });
  c.act(c.bringOneNote(), "bring");
  ASSERT_TRUE(h.drawUntil([&] { return c.result().has_value(); }, 60000));

  // The number is of pages finished and the title is of the page in work, so "Plants" with 1 means
  // that Cells is done. The closing empty value is the end of the run, when the result takes over.
  const std::vector<std::optional<OneNoteRunProgress>> reports{OneNoteRunProgress{"", 0, 0},
                                                               OneNoteRunProgress{"Cells", 0, 4},
                                                               OneNoteRunProgress{"Plants", 1, 4},
                                                               OneNoteRunProgress{"Worksheet", 2, 4},
                                                               OneNoteRunProgress{"Reading", 3, 4},
                                                               OneNoteRunProgress{"", 4, 4},
                                                               std::nullopt};
  EXPECT_EQ(seen, reports);
  const QStringList lines{"Asking OneNote for your notebooks", "0 of 4 pages: Cells",   "1 of 4 pages: Plants",
                          "2 of 4 pages: Worksheet",           "3 of 4 pages: Reading", "4 of 4 pages"};
  // Runs over the six lines, not the seven reports, so the empty last report is never
  // dereferenced.
  for (int i = 0; i < lines.size(); ++i) EXPECT_EQ(oneNoteText::cardProgress(*reports[size_t(i)]), lines[i]);

  EXPECT_EQ(c.result()->pages, 4);
  EXPECT_EQ(oneNoteText::resultMessage(*c.result()), "4 pages from 1 notebook, each notebook a subject.");
  EXPECT_EQ(oneNoteText::skippedLine(*c.result()), "Not brought over: 1 attached file.");
  EXPECT_EQ(counter(OneNoteCard::importedCounter), 1);
  // The import is already counted, yet the card stays up while it has a result to show.
  EXPECT_TRUE(c.oneNoteShown());

  // The card of the result, and its "Done".
  std::unique_ptr<QWidget> view(oneNoteCardView(c));
  EXPECT_EQ(view->findChild<QLabel*>("onenote-card-title")->text(), "Your OneNote notes are here");
  // Try again is offered only for failed pages, and this run had none.
  EXPECT_FALSE(view->findChild<DsButton*>("OneNote again"));
  auto* done = view->findChild<DsButton*>("OneNote done");
  ASSERT_TRUE(done);
  EXPECT_EQ(done->kind(), DsButtonKind::tonal);
  done->activate();
  EXPECT_FALSE(c.result());
  EXPECT_FALSE(c.oneNoteShown());  // the finished import ends the offer
  // The notes are on the home once it has been refreshed.
  ASSERT_TRUE(h.drawUntil([&] {
    // The listing is checked for null first, as it may not have been read yet when the drawing
    // begins.
    return h.s->listing() && std::any_of(h.s->listing()->folders.begin(), h.s->listing()->folders.end(),
                                         [](const FolderInfo& f) { return f.name == "Science"; });
  }));
  EXPECT_FALSE(start().oneNoteShown());
}

TEST_F(OneNoteCardTest, FailedPagesAreListedAndTryAgainBringsThem) {
  // Plants is served as a page that cannot be read, while the rest of the notebook stays readable.
  notebook->serve("notebook.xml", {test::FixtureNotebook::plants}, QJsonObject{{"registered", true}});
  OneNoteCard& c = start();
  c.act(c.bringOneNote(), "bring");
  ASSERT_TRUE(h.drawUntil([&] { return c.result().has_value(); }, 60000));
  EXPECT_EQ(c.result()->failed, 1);
  std::unique_ptr<QWidget> view(oneNoteCardView(c));
  EXPECT_EQ(view->findChild<QLabel*>("onenote-failed")->text(),
            "This page could not be read yet. OneNote may still be downloading it:");
  EXPECT_TRUE(view->findChild<QWidget*>("failed:Plants (Science, Biology)"));
  // Next to a try again button, "Done" steps back from tonal to ghost.
  EXPECT_EQ(view->findChild<DsButton*>("OneNote done")->kind(), DsButtonKind::ghost);

  serve();
  view->findChild<DsButton*>("OneNote again")->activate();
  // Waits for a count of 1 and not just for a result, because the first run has already left one.
  ASSERT_TRUE(h.drawUntil([&] { return c.result() && c.result()->pages == 1; }, 60000));
  EXPECT_EQ(c.result()->failed, 0);
  // The last fetch asked for Plants alone: pages brought over by the first run are not fetched
  // again.
  EXPECT_EQ(notebook->fetched().back(), (QStringList{test::FixtureNotebook::plants}));
}

TEST_F(OneNoteCardTest, AnUnreadableOneNoteIsReportedAndSetsNothing) {
  serve(QJsonObject{{"hierarchyError", "OneNote is busy"}});
  OneNoteCard& c = start();
  for (const bool choosing : {false, true}) {
    // Without this the problem of the first round would satisfy the wait of the second.
    h.problems.clear();
    c.act(choosing ? c.chooseOneNote() : c.bringOneNote(), "bring");
    ASSERT_TRUE(h.drawUntil([&] { return h.problemShown("OneNote could not be read"); }, 20000)) << choosing;
    EXPECT_EQ(h.problems.front().message, "Open OneNote once, then try again.");
    EXPECT_FALSE(c.progress());
    EXPECT_FALSE(c.result());
  }
  // A run that failed to read OneNote must not count as an import, because that count ends the
  // offer.
  EXPECT_EQ(counter(OneNoteCard::importedCounter), 0);
  EXPECT_TRUE(c.oneNoteShown());
}

TEST_F(OneNoteCardTest, TheChosenNotebooksComeOverAndTheDialogSeesWhatIsHere) {
  std::optional<NotebookChoice> shown;
  // Plays the dialog: keeps a copy of the choice for the checks and answers at once with the ticks
  // it came with.
  h.chooseNotebooks = [&](const NotebookChoice& choice) {
    shown = choice;
    return readyFuture(std::optional<QList<OneNoteBook>>(choice.answer()));
  };
  OneNoteCard& c = start();
  c.act(c.chooseOneNote(), "choose");
  ASSERT_TRUE(h.drawUntil([&] { return c.result().has_value(); }, 60000));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->bringLabel(), "Bring 4 pages over");
  EXPECT_EQ(c.result()->pages, 4);

  // The next time everything is here: the dialog says so and nothing comes.
  c.done();
  c.act(c.chooseOneNote(), "choose");
  // The first dialog had 4 pages to bring, so its copy is not allHere. The wait can therefore only
  // end once the second dialog has replaced it.
  ASSERT_TRUE(h.drawUntil([&] { return shown->allHere(); }, 20000));
  EXPECT_EQ(oneNoteText::chooseLine(shown->pagesOf(shown->books()[0].id)), "All 4 pages are here");
  EXPECT_FALSE(c.result());
}

TEST_F(OneNoteCardTest, OneRunAtATimeAndAGoneHomeEndsItsChild) {
  // The worksheet takes OneNote two minutes.
  serve(QJsonObject{{"slowMs", QJsonObject{{test::FixtureNotebook::worksheet, 120000}}}});
  int asked = 0;
  h.chooseNotebooks = [&](const NotebookChoice&) {
    ++asked;
    return readyFuture(std::optional<QList<OneNoteBook>>());
  };
  OneNoteCard& c = start();
  c.act(c.bringOneNote(), "bring");
  // Two pages done means the run has reached the worksheet, the third of four, and will stay there
  // for the rest of the test.
  ASSERT_TRUE(h.drawUntil([&] { return c.progress() && c.progress()->done == 2; }, 60000));

  // Choosing and bringing again while it runs return at once and change nothing.
  const OneNoteRunProgress now = *c.progress();
  QFuture<void> choosing = c.chooseOneNote();
  EXPECT_TRUE(choosing.isFinished());
  QFuture<void> bringing = c.bringOneNote();
  EXPECT_TRUE(bringing.isFinished());
  // Draws for a while so that a second run or a dialog, had one been started, would have time to
  // show.
  h.drawUntil([] { return false; }, 200);
  EXPECT_EQ(c.progress(), now);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(notebook->fetched().size(), 0u);  // the one run has not ended yet

  // Each line of the log is a JSON object, and the one with "started" carries the process id. A
  // blank or other line parses to an object without that key and is passed over.
  qint64 child = 0;
  for (const QByteArray& line : test::readFile(notebook->dir.filePath("calls.jsonl")).split('\n'))
    if (const QJsonObject o = QJsonDocument::fromJson(line).object(); o.contains("started"))
      child = o["started"].toInteger();
  // Must stop the test here: kill with a process id of 0 addresses the caller's own process group,
  // so alive(0) would hold for ever.
  ASSERT_GT(child, 0);
  EXPECT_TRUE(alive(child));
  h.s.reset();
  // The ten seconds are far below the two minutes of the worksheet, so the child cannot pass this
  // by finishing its work.
  EXPECT_TRUE(test::waitUntil([&] { return !alive(child); }, 10000));
}

TEST_F(OneNoteCardTest, EveryTenthReportRefreshesTheHome) {
  OneNoteCard& c = start();
  auto shows = [&](const QString& name) {
    return h.s->listing() && std::any_of(h.s->listing()->folders.begin(), h.s->listing()->folders.end(),
                                         [&](const FolderInfo& f) { return f.name == name; });
  };
  // Made directly on disk, so the home can only learn of it by reading its folders again.
  QDir().mkpath(h.at("Geography"));
  c.progressed(5, 12, "Rivers");
  h.drawUntil([] { return false; }, 300);
  EXPECT_FALSE(shows("Geography"));
  // Only two reports are made here, so it is the number of finished pages, 10, that brings the
  // refresh and not the number of calls.
  c.progressed(10, 12, "Maps");
  EXPECT_TRUE(h.drawUntil([&] { return shows("Geography"); }));
  // The order differs: progressed takes done, total and title, while the struct begins with the
  // title.
  EXPECT_EQ(c.progress(), (OneNoteRunProgress{"Maps", 10, 12}));
}

TEST_F(OneNoteCardTest, TheOfferCardAndTheRunningCard) {
  OneNoteCard& c = start();
  std::unique_ptr<QWidget> offer(oneNoteCardView(c));
  EXPECT_EQ(offer->objectName(), "onenote-card");
  EXPECT_EQ(offer->findChild<QLabel*>("onenote-card-title")->text(), "Bring your OneNote notes along");
  EXPECT_EQ(offer->findChild<DsButton*>("Bring OneNote notes")->label(), "Bring them over");
  EXPECT_EQ(offer->findChild<DsButton*>("Choose notebooks")->kind(), DsButtonKind::ghost);
  auto* dismiss = offer->findChild<DsIconButton*>("Not now");
  ASSERT_TRUE(dismiss);
  EXPECT_EQ(dismiss->accessibleName(), "Dismiss OneNote suggestion");

  // Puts the card into its running state without a run. The view built before is left alone, and a
  // new one is built to show that state.
  c.progressed(4, 12, "Week 3");
  std::unique_ptr<QWidget> running(oneNoteCardView(c));
  EXPECT_EQ(running->findChild<QLabel*>("onenote-card-title")->text(), "Bringing your OneNote notes over");
  EXPECT_FALSE(running->findChild<DsIconButton*>("Not now"));
  EXPECT_EQ(running->findChild<QWidget*>("onenote-progress")->accessibleName(), "4 of 12 pages: Week 3");
  auto* bar = running->findChild<OneNoteBar*>("onenote-bar");
  ASSERT_TRUE(bar);
  ASSERT_TRUE(bar->share());
  // 4 of 12 pages is a third of the bar.
  EXPECT_NEAR(*bar->share(), 1.0 / 3, 1e-9);
  // With a total of 0 there is no share to draw, so the optional is empty instead of the result of
  // a division by zero.
  EXPECT_FALSE(OneNoteBar(0, 0).share());
}

TEST_F(OneNoteCardTest, ANewCardChangesSizeFromTheLastOnesHeight) {
  // On a page of the home, as the home shows it.
  auto shown = [](OneNoteCard& c) {
    auto page = std::make_unique<QWidget>();
    auto* col = new QVBoxLayout(page.get());
    col->addWidget(oneNoteCardView(c));
    // The stretch takes up the spare height of the page; without it the layout could pull the card
    // taller than it wants to be.
    col->addStretch(1);
    page->resize(800, 600);
    page->show();
    return page;
  };
  for (const bool reduced : {false, true}) {
    // This setting is static and outlives the test, which is why it is cleared again after the
    // loop.
    Ds::setReducedMotionForTest(reduced);
    OneNoteCard& c = start();
    auto offer = shown(c);
    // The height is known only after the card has been drawn, and the next card needs it as its
    // starting point.
    ASSERT_TRUE(test::waitUntil([&] { return c.drawnHeight > 0; }));
    const int before = c.drawnHeight;
    // The running card is lower: it starts at the offer's height.
    c.progressed(4, 12, "Week 3");
    auto running = shown(c);
    // A changed height shows that the running card has been drawn in its turn.
    ASSERT_TRUE(test::waitUntil([&] { return c.drawnHeight != before; }));
    auto* size = running->findChild<OneNoteCardSize*>("onenote-card");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->animating(), !reduced) << reduced;
    if (!reduced) {
      // The animation works through the maximum height, which begins at the height of the offer.
      EXPECT_EQ(size->maximumHeight(), before);
      EXPECT_TRUE(test::waitUntil([&] { return !size->animating(); }));
      // Once it has ended, the limit is lifted again, so that the card can take whatever height
      // its content needs.
      EXPECT_EQ(size->maximumHeight(), QWIDGETSIZE_MAX);
    }
  }
  Ds::setReducedMotionForTest(std::nullopt);
}

TEST_F(OneNoteCardTest, TheHomeShowsTheCardAndTheImportedPlaceOnceOneNoteIsFound) {
  for (const bool there : {false, true}) {
    serve(QJsonObject{{"registered", there}});
    start();
    // Holds a reference to the current state. It is local to the round, so it is gone before the
    // next start.
    HomeScreen screen(*h.s);
    screen.resize(1280, 800);
    screen.rebuild();
    EXPECT_EQ(bool(screen.findChild<QWidget*>("onenote-card")), there);
    EXPECT_EQ(bool(screen.findChild<QWidget*>("place:imported")), there);
    // The empty home's create tile offers the import in its fourth cell.
    EXPECT_EQ(bool(screen.findChild<QWidget*>("More imports")), there);
    if (!there) continue;
    auto* entry = screen.findChild<DsPressable*>("place:imported");
    entry->activate();
    // The import runs while this waits, and the screen is built again at each try until the
    // notebook is in it. The entry found above belongs to an earlier build, so the place is looked
    // up again afterwards.
    ASSERT_TRUE(h.drawUntil([&] {
      screen.rebuild();
      return screen.findChild<QWidget*>("notebook:Science") != nullptr;
    }));
    EXPECT_EQ(screen.findChild<QWidget*>("place:imported")->accessibleName(), "Imported, 4 new");
    EXPECT_TRUE(screen.findChild<QWidget*>("imported"));
    // The card is a notice of the notes place; the Imported place shows its own.
    EXPECT_FALSE(screen.findChild<QWidget*>("onenote-card"));
  }
}
