// The home's Imported place: the lists of sections and pages built from what
// OneNote gives and what is already here, the find field's matches, the read
// that fails and is tried again, and bringing pages and choosing a section's
// folder through the stand-in program.
#include "app/home/imported_place.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/design/ds_button.h"
#include "app/design/ds_pressable.h"
#include "app/home/folder_chooser.h"
#include "app/home/future_await.h"
#include "app/home/home_labels.h"
#include "app/home/home_screen.h"
#include "app/home/imported_view.h"
#include "app/home/onenote_card.h"
#include "app/home/onenote_dialogs.h"
#include "tests/home/home_fixture.h"
#include "tests/onenote/onenote_fixture.h"

using namespace plumwick;

namespace {

// Checks the rows, panes and texts that the Imported place builds, and the notes it writes into
// the library. ImportedLists swaps the global oneNoteNotebooks function for one that answers from
// `books`; a test fills `books` and then calls read(), which opens the place and draws until there
// is a result or an error. ImportedBringing goes through systemOneNote() with the settings of a
// FixtureNotebook instead, so that pages really arrive as folders on disk. Both fixtures change
// state shared by the whole process and put it back in TearDown.
OneNoteSection section(const QString& name, QList<OneNotePageRef> pages, QStringList groups = {}) {
  return {name, std::move(groups), std::move(pages)};
}

OneNotePageRef page(const QString& id, const QString& name, const QString& modified = "2024-04-01T09:00:00.000Z") {
  // The time comes before the name here, unlike in the parameters. All three are strings, so a
  // swap would still compile.
  return {id, modified, name};
}

// A notebook of `n` sections "S1" … each with one page changed on day i of May.
OneNoteBook book(const QString& id, const QString& name, int n) {
  OneNoteBook b{id, name, {}};
  // book("a", "Maths", 3) ends with section S3, whose page a-3 changed on 2024-05-03. A higher
  // number therefore means a later change, which the tests of the recent sections rely on. The day
  // is padded to two digits and is a real date only up to 31 sections.
  for (int i = 1; i <= n; ++i)
    b.sections.append(section(QStringLiteral("S%1").arg(i),
                              {page(QStringLiteral("%1-%2").arg(id).arg(i), QStringLiteral("Page %1").arg(i),
                                    QStringLiteral("2024-05-%1T10:00:00.000Z").arg(i, 2, 10, QChar('0')))}));
  return b;
}

// Headings, spacers and messages have no key, so they appear by their title and can be compared in
// the same list.
QStringList keys(const std::vector<ImportedRow>& rows) {
  QStringList out;
  for (const ImportedRow& r : rows) out << (r.key.isEmpty() ? r.title : r.key);
  return out;
}

// The place with notebooks that a fake OneNote gives, no stand-in needed.
class ImportedLists : public ::testing::Test {
 protected:
  // The fake is installed before the boot, so the state never reaches the real function. It looks
  // at `books` and `failReads` when called, so a test can still set them after SetUp.
  void SetUp() override {
    saved = oneNoteNotebooks;
    oneNoteNotebooks = [this] {
      if (failReads > 0) {
        --failReads;
        // A future that fails needs a promise that is started, given the exception and finished;
        // otherwise whoever waits on it would wait forever.
        QPromise<QList<OneNoteBook>> p;
        p.start();
        p.setException(std::make_exception_ptr(std::runtime_error("OneNote is busy")));
        p.finish();
        return p.future();
      }
      return readyFuture(books);
    };
    h.boot();
  }
  // The fake captures `this`, so leaving it installed would keep a dangling pointer to a destroyed
  // fixture.
  void TearDown() override { oneNoteNotebooks = saved; }

  ImportedPlace& read() {
    h.s->act(h.s->goPlace(Place::imported), "imported");
    // An error ends the wait as well as books do, so the test of the failed read can use this too.
    EXPECT_TRUE(h.drawUntil([&] { return place().books() || place().error(); }));
    return place();
  }
  // Looked up through h.s at each call, because h.make() puts a new state there and an older
  // reference would belong to the previous one.
  ImportedPlace& place() { return h.s->imported(); }

  test::HomeFixture h;
  QList<OneNoteBook> books;
  int failReads = 0;
  std::function<QFuture<QList<OneNoteBook>>()> saved;
};

}  // namespace

TEST_F(ImportedLists, OneNotebooksSectionsShowWithoutTappingAndStay) {
  books = {book("a", "Maths", 3)};
  ImportedPlace& p = read();
  EXPECT_EQ(keys(p.sectionsList()),
            (QStringList{"notebook:Maths", "section:Maths/S1", "section:Maths/S2", "section:Maths/S3"}));
  const auto rows = p.sectionsList();
  EXPECT_TRUE(rows[0].open);
  EXPECT_EQ(rows[0].label, "Maths, open");
  EXPECT_EQ(rows[1].indent, 44);
  EXPECT_TRUE(rows[1].selected);  // the first section with a new page
  EXPECT_EQ(rows[1].label, "S1, 1 new");
  // An odd number of folds would leave a foldable notebook closed. All four rows remaining shows
  // that a single notebook cannot be folded.
  p.foldBook("a");
  p.foldBook("a");
  p.foldBook("a");
  EXPECT_EQ(p.sectionsList().size(), 4u);
}

TEST_F(ImportedLists, NotebooksFoldAndCountTheirNewPagesWhenFolded) {
  books = {book("a", "Maths", 2), book("b", "Art", 1)};
  ImportedPlace& p = read();
  // The shown section's notebook is open; the other is folded with its count.
  EXPECT_EQ(keys(p.sectionsList()),
            (QStringList{"notebook:Maths", "section:Maths/S1", "section:Maths/S2", "notebook:Art"}));
  EXPECT_EQ(p.sectionsList()[3].fresh, 1);
  EXPECT_EQ(p.sectionsList()[3].label, "Art, folded");
  EXPECT_EQ(p.sectionsList()[0].fresh, 0);  // open: the sections say it
  // Counts over all notebooks, folded or not: 2 in Maths and 1 in Art.
  EXPECT_EQ(p.importedNew(), 3);
  // Folding hides S1 and S2, so their 2 new pages move to the notebook's own row.
  p.foldBook("a");
  EXPECT_EQ(keys(p.sectionsList()), (QStringList{"notebook:Maths", "notebook:Art"}));
  EXPECT_EQ(p.sectionsList()[0].fresh, 2);
  // Showing a section unfolds its notebook, so Art opens while Maths keeps the fold it was given.
  p.showSection("b", 0);
  EXPECT_EQ(keys(p.sectionsList()), (QStringList{"notebook:Maths", "notebook:Art", "section:Art/S1"}));
}

TEST_F(ImportedLists, ChangedLatelyShowsFromSevenSectionsWithTheLatestFour) {
  struct Case {
    int sections;
    QStringList first;
  };
  const Case cases[] = {
      {6, {"notebook:Maths", "section:Maths/S1"}},
      {7,
       {"Changed lately", "recent:Maths/S7", "recent:Maths/S6", "recent:Maths/S5", "recent:Maths/S4", "", "Notebooks",
        "notebook:Maths"}},
  };
  for (const Case& c : cases) {
    books = {book("a", "Maths", c.sections)};
    h.s->imported().findInOneNote("");
    // The notebooks were replaced after the earlier state had read them, so each case makes a new
    // state and reads again.
    ImportedPlace& p = [&]() -> ImportedPlace& {
      h.make();
      h.s->start();
      EXPECT_TRUE(h.drawUntil([&] { return h.s->listing().has_value(); }));
      return read();
    }();
    // Only the beginning is compared, as many rows as the case names; the sections that follow are
    // left out.
    EXPECT_EQ(keys(p.sectionsList()).mid(0, c.first.size()), c.first) << c.sections;
  }
  // A section whose pages have no readable time sorts after every dated one.
  books = {book("a", "Maths", 7)};
  // Index 6 is S7 and index 0 is S1. With both undated, the dated ones are S2 to S6, and the
  // latest four of those are S6, S5, S4 and S3.
  books[0].sections[6].pages[0].modified = "someday";
  books[0].sections[0].pages[0].modified = "";
  h.make();
  h.s->start();
  ASSERT_TRUE(h.drawUntil([&] { return h.s->listing().has_value(); }));
  // mid(1, 4) skips the "Changed lately" heading and takes the four rows below it.
  EXPECT_EQ(keys(read().sectionsList()).mid(1, 4),
            (QStringList{"recent:Maths/S6", "recent:Maths/S5", "recent:Maths/S4", "recent:Maths/S3"}));
  EXPECT_FALSE(changedAt(books[0].sections[6]));
  // A recent row stands outside its notebook, so its second line names the notebook.
  EXPECT_EQ(place().sectionsList()[1].sub, "Maths");
}

TEST_F(ImportedLists, FindMatchesPagesFirstThenNotebooksAndPaths) {
  books = {OneNoteBook{"a",
                       "Science",
                       {section("Cells", {page("p1", "Cells"), page("p2", "  Mitosis notes ")}, {"Term 1", "Biology"}),
                        section("Forces", {page("p3", "Gravity")}, {"Term 2"})}},
           OneNoteBook{"b", "Art", {section("Colour", {page("p4", "Wheel")})}}};
  ImportedPlace& p = read();
  struct Case {
    QString find;
    QStringList keys;
    QStringList subs;
  };
  // The search text is trimmed and its case ignored. A match on a page quotes the first matching
  // page under the row, while a match on a notebook, group or section name shows the notebook
  // alone. For "e", Cells quotes its page "Cells", Forces matches only by its own name because
  // "Gravity" has no e, and Colour quotes "Wheel". Rows keep the order of the notebooks, whatever
  // kind of match they have.
  const Case cases[] = {
      {"  mitosis ", {"section:Science/Cells"}, {"Science, \u201CMitosis notes\u201D"}},
      {" BIOLOGY", {"section:Science/Cells"}, {"Science"}},
      {"term", {"section:Science/Cells", "section:Science/Forces"}, {"Science", "Science"}},
      {"art", {"section:Art/Colour"}, {"Art"}},
      {"e",
       {"section:Science/Cells", "section:Science/Forces", "section:Art/Colour"},
       {"Science, \u201CCells\u201D", "Science", "Art, \u201CWheel\u201D"}},
      {"kites", {"Nothing in OneNote is called that."}, {""}},
  };
  for (const Case& c : cases) {
    p.findInOneNote(c.find);
    const auto rows = p.sectionsList();
    EXPECT_EQ(keys(rows), c.keys) << c.find.toStdString();
    QStringList subs;
    for (const auto& r : rows) subs << r.sub;
    EXPECT_EQ(subs, c.subs) << c.find.toStdString();
  }
  p.findInOneNote("mitosis");
  // The title carries the groups in front of the section, so a result can be told apart outside
  // its notebook.
  EXPECT_EQ(p.sectionsList()[0].title, "Term 1 / Biology / Cells");
}

TEST_F(ImportedLists, ThePagesPaneShowsNewPagesFirstAndItsButtons) {
  books = {OneNoteBook{"a",
                       "Maths",
                       {section("Algebra", {page("p1", "Week 1"), page("p2", "   "), page("p3", "Week 3", "nope")}),
                        section("Shapes", {page("p4", "Circles")})}}};
  ImportedPlace& p = read();
  auto pane = p.pagesList();
  ASSERT_TRUE(pane);
  // The page with a blank name and the one with an unreadable time still count as new, which makes
  // 3.
  EXPECT_EQ(pane->header, "Algebra  3 new pages");
  EXPECT_EQ(pane->bring, 3);
  EXPECT_EQ(pane->place, "Maths / Algebra");
  ASSERT_EQ(pane->pages.size(), 3u);
  EXPECT_EQ(pane->pages[1].name, "Untitled page");
  EXPECT_TRUE(pane->pages[0].modified);
  EXPECT_FALSE(pane->pages[2].modified);

  // The second argument is the section's index within the notebook, counted from 0.
  p.showSection("a", 1);
  pane = p.pagesList();
  EXPECT_EQ(pane->header, "Shapes  1 new page");
  EXPECT_EQ(pane->bring, 0);  // the button shows from 2 new pages

  // A shown section that no longer exists gives an empty pane.
  p.showSection("a", 7);
  EXPECT_FALSE(p.pagesList());
  p.showSection("gone", 0);
  EXPECT_FALSE(p.pagesList());
}

TEST_F(ImportedLists, AFailedReadIsShownAndTryAgainShowsTheFirstSectionWithNewPages) {
  // The first read uses up the one failure, so the read started by the button gets the books.
  failReads = 1;
  books = {book("a", "Maths", 2)};
  ImportedPlace& p = read();
  ASSERT_TRUE(p.error());
  EXPECT_EQ(p.status(), "OneNote could not be read. Open OneNote once, then try again.");
  EXPECT_FALSE(p.books());
  // The view is made without a parent, so the test owns it and has to delete it.
  std::unique_ptr<QWidget> view(importedPlaceView(*h.s));
  auto* again = view->findChild<DsButton*>("imported-again");
  ASSERT_TRUE(again);
  again->activate();
  ASSERT_TRUE(h.drawUntil([&] { return p.books().has_value(); }));
  EXPECT_FALSE(p.error());
  EXPECT_EQ(p.status(), std::nullopt);
  // The shown section is kept as the notebook's id and the section's index.
  EXPECT_EQ(p.shown(), (std::pair<QString, int>{"a", 0}));

  // No notebooks at all.
  books.clear();
  h.make();
  h.s->start();
  ASSERT_TRUE(h.drawUntil([&] { return h.s->listing().has_value(); }));
  // A read that succeeds with no notebooks has its own message, different from the one for a
  // failed read.
  EXPECT_EQ(read().status(), "OneNote has no notebooks on this computer.");
}

TEST(ImportedTexts, ShortDatesFollowTheCalendar) {
  // A fixed time, so the labels do not depend on the day the test runs.
  const QDateTime now(QDate(2026, 3, 29), QTime(12, 0));
  struct Case {
    QDateTime t;
    QString label;
  };
  // Calendar days decide, not elapsed hours: 23:59 on the 28th is only about half a day before
  // noon on the 29th and is still "Yesterday". The year appears only when it differs from the
  // current one, and a date ahead of now gets a plain date.
  const Case cases[] = {
      {QDateTime(QDate(2026, 3, 29), QTime(0, 5)), "Today"},
      {QDateTime(QDate(2026, 3, 28), QTime(23, 59)), "Yesterday"},
      {QDateTime(QDate(2026, 3, 3), QTime(9, 0)), "3 Mar"},
      {QDateTime(QDate(2025, 12, 28), QTime(9, 0)), "28 Dec 2025"},
      {QDateTime(QDate(2026, 4, 2), QTime(9, 0)), "2 Apr"},
  };
  for (const Case& c : cases) EXPECT_EQ(shortDate(c.t, now), c.label) << c.label.toStdString();
  // The text is in UTC and the result in local time; converting the expected value too makes this
  // hold in any time zone.
  EXPECT_EQ(oneNoteTime("2024-04-01T09:00:00.000Z"), QDateTime(QDate(2024, 4, 1), QTime(9, 0), Qt::UTC).toLocalTime());
  EXPECT_FALSE(oneNoteTime("April"));
}

// Bringing pages and choosing places through the stand-in.
class ImportedBringing : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_SHARED_FIXTURES();
    notebook = std::make_unique<test::FixtureNotebook>();
    // The notebook has to be served and its settings installed before the boot, since opening the
    // place reads it straight away.
    notebook->serve("notebook.xml", {}, QJsonObject{{"registered", true}});
    systemOneNote().setSettings(notebook->settings());
    h.boot();
    h.s->act(h.s->goPlace(Place::imported), "imported");
    ASSERT_TRUE(h.drawUntil([&] { return place().books().has_value(); }, 20000));
  }
  // The settings belong to the whole process and point at this test's notebook, so they are
  // cleared for the tests that follow.
  void TearDown() override { systemOneNote().setSettings({}); }

  ImportedPlace& place() { return h.s->imported(); }
  // The returned reference points into the member `pane`, which keeps the row alive after the
  // call. The next call replaces the pane, so a reference must not be kept across two calls. An
  // unknown name gives the empty static row. A section has to be shown, because the pane is used
  // without a check.
  const ImportedPageRow& row(const QString& name) {
    static ImportedPageRow none;
    pane = place().pagesList();
    for (const auto& r : pane->pages)
      if (r.name == name) return r;
    return none;
  }

  test::HomeFixture h;
  std::unique_ptr<test::FixtureNotebook> notebook;
  std::optional<ImportedPane> pane;
};

TEST_F(ImportedBringing, OnePageComesOverAndIsMarkedAdded) {
  ImportedPlace& p = place();
  EXPECT_EQ(p.pagesList()->header, "Biology  4 new pages");
  EXPECT_EQ(p.pagesList()->place, "Science / Term 1 / Biology");
  // A copy, so the argument of the import does not depend on the place's own list while the import
  // changes it.
  OneNoteBook book = p.books()->front();
  h.s->act(p.bringPages(book, 0, {row("Plants").page}), "bring");
  // A real import runs here, so the limit is a full minute.
  ASSERT_TRUE(h.drawUntil([&] { return !h.dones.isEmpty(); }, 60000));
  EXPECT_EQ(h.dones, (QStringList{"1 page added to Science"}));
  EXPECT_FALSE(h.s->oneNote().result());  // the place reported it, not the card
  EXPECT_FALSE(row("Plants").fresh);
  EXPECT_EQ(p.pagesList()->header, "Biology  3 new pages");
  EXPECT_EQ(p.pagesList()->pages.back().name, "Plants");  // pages here come last
  // The path on disk follows the pane's place: notebook, group, section, and then a folder for the
  // page.
  EXPECT_TRUE(QFileInfo::exists(h.at("Science/Term 1/Biology/Plants/plumwick.json")));
}

TEST_F(ImportedBringing, ASectionGoesIntoTheChosenFolderAndThePaneSaysWhere) {
  QDir().mkpath(h.at("Biology/Year 8"));
  QString asked;
  QStringList offered;
  // Stands in for the dialog: it records what was offered and answers at once with the absolute
  // path of Year 8.
  h.showChooser = [&](std::vector<ChooserRow> rows, QString title) {
    asked = title;
    for (const ChooserRow& r : rows) offered << r.key;
    return readyFuture(std::optional<QString>(h.at("Biology/Year 8")));
  };
  // The state from SetUp was made before the chooser and the folder existed, so the test goes on
  // with a new one.
  h.make();
  h.s->start();
  ASSERT_TRUE(h.drawUntil([&] { return h.s->listing().has_value(); }));
  h.s->act(h.s->goPlace(Place::imported), "imported");
  ASSERT_TRUE(h.drawUntil([&] { return place().books().has_value(); }, 20000));

  ImportedPlace& p = place();
  OneNoteBook book = p.books()->front();
  h.s->act(p.chooseSectionPlace(book, 0), "choose");
  // The chosen folder replaces the default "Science / Term 1 / Biology" in the pane.
  ASSERT_TRUE(h.drawUntil([&] { return p.pagesList()->place == "Biology / Year 8"; }));
  EXPECT_EQ(asked, "Put \u201CBiology\u201D in");
  EXPECT_TRUE(offered.contains("file:Biology/Year 8")) << offered.join(", ").toStdString();

  QList<OneNotePageRef> fresh;
  // Kept in a variable because looping directly over p.pagesList()->pages would, before C++23,
  // destroy the temporary pane before the first step.
  const std::optional<ImportedPane> shown = p.pagesList();
  for (const auto& r : shown->pages) fresh << r.page;
  h.s->act(p.bringPages(book, 0, fresh), "bring");
  ASSERT_TRUE(h.drawUntil([&] { return !h.dones.isEmpty(); }, 60000));
  // The message names the notebook's folder, which it has none of here.
  EXPECT_EQ(h.dones, (QStringList{"4 pages added to Science"}));
  // The pages land directly in the chosen folder, with no further folder for the notebook, group
  // or section.
  EXPECT_EQ(QDir(h.at("Biology/Year 8")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList{"Cells", "Plants", "Reading", "Worksheet 3"}));
  EXPECT_EQ(p.pagesList()->header, "Biology  all here");
}

TEST_F(ImportedBringing, PagesOneNoteDoesNotGiveAreReportedAsAProblem) {
  // Serves the same notebook again, this time with the content of Cells withheld.
  notebook->serve("notebook.xml", {test::FixtureNotebook::cells}, QJsonObject{{"registered", true}});
  ImportedPlace& p = place();
  h.s->act(p.bringPages(p.books()->front(), 0, {row("Cells").page}), "bring");
  ASSERT_TRUE(h.drawUntil([&] { return !h.problems.empty(); }, 60000));
  EXPECT_EQ(h.problems.front().title, "1 page could not be read yet");
  EXPECT_EQ(h.problems.front().message, "OneNote may still be downloading them. Try again in a moment.");
  // The page that failed stays new, so it can be brought over later.
  EXPECT_TRUE(row("Cells").fresh);
}

TEST_F(ImportedBringing, WhileAnImportRunsThePanesButtonsDoNothing) {
  // The first number counts finished pages, so 2 of 12 reads as "Bringing 3 of 12": the third is
  // under way.
  h.s->oneNote().progressed(2, 12, "Week 3");
  std::unique_ptr<QWidget> view(importedPlaceView(*h.s));
  EXPECT_EQ(view->objectName(), "imported");
  EXPECT_EQ(view->findChild<QLabel*>("imported-progress-text")->text(), "Bringing 3 of 12 over: Week 3");
  for (const QString& key : {QString("add:Cells"), QString("bring-section"), QString("section-place")}) {
    auto* b = view->findChild<DsPressable*>(key);
    ASSERT_TRUE(b) << key.toStdString();
    EXPECT_FALSE(b->enabled()) << key.toStdString();
  }
  // The rows of the left pane still work.
  auto* notebookRow = view->findChild<DsPressable*>("notebook:Science");
  ASSERT_TRUE(notebookRow);
  EXPECT_TRUE(notebookRow->enabled());
  EXPECT_TRUE(view->findChild<QLineEdit*>("onenote-find"));
  EXPECT_TRUE(view->findChild<QWidget*>("onenote-pages:{N1}{1}{B0}/0"));
}

TEST(ImportedTexts, TheFolderChooserOffersPlainLibraryFoldersOnly) {
  QTemporaryDir dir;
  const QString root = dir.filePath("notes");
  for (const char* folder : {"Biology/Year 8/Plants", "Art", ".onenote-work/x", "Maths/a/b/c/d/e"})
    ASSERT_TRUE(QDir().mkpath(root + "/" + folder));
  // A folder note is also a directory on disk, so the chooser has to tell it from a plain folder.
  test::writeFolderNote(root + "/Biology", "Cells");  // a note, not a folder
  // The link points to a folder that is offered already; following it would list Art twice.
  ASSERT_TRUE(QFile::link(root + "/Art", root + "/Linked"));
  const NoteLibrary library(root);
  QStringList rel;
  for (const ChooserRow& row : chooserRows(library, root, std::nullopt, true))
    rel << QDir(root).relativeFilePath(row.folder);
  // The root comes first as ".", a parent comes before its children, and the deep chain under
  // Maths is offered to its end. The hidden work folder, the note and the link are left out.
  EXPECT_EQ(rel, (QStringList{".", "Art", "Biology", "Biology/Year 8", "Biology/Year 8/Plants", "Maths", "Maths/a",
                              "Maths/a/b", "Maths/a/b/c", "Maths/a/b/c/d", "Maths/a/b/c/d/e"}));
}

TEST_F(ImportedLists, TypingInTheFindFieldKeepsItsFocusAcrossRebuilds) {
  books = {OneNoteBook{
      "a", "Science", {section("Cells", {page("p1", "Mitosis")}), section("Forces", {page("p2", "Gravity")})}}};
  read();
  HomeScreen screen(*h.s);
  screen.resize(1280, 800);
  screen.show();
  // Keyboard focus needs an active window; without this hasFocus() could stay false.
  QApplication::setActiveWindow(&screen);
  // Searched for anew each time, because typing rebuilds the place and replaces the field.
  auto field = [&] { return screen.findChild<QLineEdit*>("onenote-find"); };
  ASSERT_TRUE(h.drawUntil([&] { return field() != nullptr; }));
  field()->setFocus();
  for (const QChar c : QString("grav")) {
    // After the key press this pointer is only compared with the new field and never followed,
    // since the old widget may be gone.
    QLineEdit* now = field();
    ASSERT_TRUE(h.drawUntil([&] { return now->hasFocus(); })) << c.toLatin1();
    QTest::keyClick(now, c.toLatin1());
    // The place rebuilds; the new field has the focus and the cursor at the end.
    ASSERT_TRUE(h.drawUntil([&] { return field() != now && field()->hasFocus(); })) << c.toLatin1();
  }
  EXPECT_EQ(field()->text(), "grav");
  // A cursor that went back to the start after a rebuild would scramble the letters, so its
  // position is checked along with the text.
  EXPECT_EQ(field()->cursorPosition(), 4);
  EXPECT_EQ(keys(place().sectionsList()), (QStringList{"section:Science/Forces"}));
}
