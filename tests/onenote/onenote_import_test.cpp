// Bringing a fixture notebook over through the stand-in program: the page
// documents carry typed text, pictures, ink from the shared ink files, a
// worksheet printed from an inserted PDF and a PDF inserted without a
// printout. What the import writes must pass the strict readers and open in
// the editor, and later runs bring only what is new.
#include "app/onenote/onenote_import.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <memory>

#include "app/base/json_text.h"
#include "app/container/note_pack.h"
#include "app/onenote/onenote_bookkeeping.h"
#include "tests/onenote/editor_open.h"
#include "tests/onenote/onenote_fixture.h"
#include "tests/onenote/written_note.h"

using namespace plumwick;
using Json = nlohmann::ordered_json;

namespace {

// One call of the import's progress callback. The defaulted comparison lets a test compare a whole
// run's calls with a list in one step.
struct Progress {
  int done, total;
  QString next;
  bool operator==(const Progress&) const = default;
};

// GoogleTest finds this by the argument's type and prints a failed comparison as, say, (1, 4,
// "Plants") instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Progress& p) {
  return out << "(" << p.done << ", " << p.total << ", \"" << p.next.toStdString() << "\")";
}

// Refuses to write a file whose path contains `marker`.
class RefusingWrites : public FileOps {
 public:
  // Empty by default, so nothing is refused. A test sets it just before the run whose writes
  // should fail.
  QString marker;
  // The check comes before the base class is called, so a refused write leaves no file of its own,
  // not even a partial one.
  void writeDurably(const QString& path, const QByteArray& bytes) override {
    if (!marker.isEmpty() && path.contains(marker)) throw FileSystemError("refused", path, 28);
    FileOps::writeDurably(path, bytes);
  }
  // Waits asked for through this interface return at once, so a writer that pauses between
  // attempts does not slow the tests.
  void sleepMs(int) override {}
};

// The points of every stroke of the shared ink files, in order.
std::vector<qsizetype> inkPoints(const QStringList& files) {
  const QJsonObject expected =
      QJsonDocument::fromJson(test::readFile(test::sharedFixture("isf/expected.json"))).object();
  // The loop over `files` is the outer one, so the counts follow the order the caller names the
  // files in, not the order of the cases in the JSON. Tests rely on this when they name the ink
  // files in the order the page holds them.
  std::vector<qsizetype> out;
  for (const QString& file : files)
    for (const QJsonValue& c : expected["cases"].toArray())
      if (c["file"] == "isf/" + file)
        for (const QJsonValue& n : c["points_per_stroke"].toArray()) out.push_back(n.toInt());
  return out;
}

// Reduces strokes to their point counts, the same form inkPoints gives, so the two can be compared
// directly. On the way it checks that each stroke has one width per point.
std::vector<qsizetype> strokePoints(const QList<Stroke>& strokes) {
  std::vector<qsizetype> out;
  for (const Stroke& s : strokes) {
    out.push_back(s.points.size());
    EXPECT_EQ(s.widths.size(), s.points.size());
  }
  return out;
}

class OneNoteImport : public ::testing::Test {
 protected:
  // The skip comes first, so nothing is built when the shared fixtures are absent. The library's
  // root folder is made here because the tests write into it and list it directly.
  void SetUp() override {
    SKIP_WITHOUT_SHARED_FIXTURES();
    notebook = std::make_unique<test::FixtureNotebook>();
    systemOneNote().setSettings(notebook->settings());
    ASSERT_TRUE(QDir().mkpath(library.root()));
  }
  void TearDown() override { systemOneNote().setSettings({}); }

  QList<OneNoteBook> books() { return test::await(oneNoteNotebooks()); }

  // Runs an import to its end. The progress list is emptied first, so after a second run in the
  // same test it holds that run's calls alone.
  OneNoteImportResult run(const QList<OneNoteBook>& list) {
    progress.clear();
    return test::await(importOneNote(library, list,
                                     [this](int done, int total, const QString& next) {
                                       progress.push_back({done, total, next});
                                     }),
                       60000);
  }

  QString at(const QString& relative) const { return library.root() + "/" + relative; }
  QString biology() const { return at("Science/Term 1/Biology"); }

  Json record() const { return parseJson(test::readFile(at("Science/.onenote.json"))); }
  // The ids of the pages that count as brought over, as the notebook's own record lists them. A
  // page missing here is asked for again by the next run.
  QStringList recorded() const {
    // The parsed record needs a name of its own: items() refers into it, and a temporary would be
    // gone before the loop reads its first entry.
    const Json json = record();
    QStringList ids;
    for (const auto& item : json["pages"].items()) ids << QString::fromStdString(item.key());
    return ids;
  }

  // Declared before `library`, which is constructed with a reference to it. `dir` must come before
  // `library` as well, since its path is used in the initialiser. Members are built in this order
  // and destroyed in reverse.
  RefusingWrites ops;
  QTemporaryDir dir;
  NoteLibrary library{dir.filePath("library"), ops};
  std::unique_ptr<test::FixtureNotebook> notebook;
  std::vector<Progress> progress;
};

using K = PageKind;

}  // namespace

TEST_F(OneNoteImport, BringsTheNotebookOverAsNotesTheEditorOpens) {
  const OneNoteImportResult result = run(books());
  EXPECT_EQ(result.pages, 4);
  EXPECT_EQ(result.failed, 0);
  EXPECT_EQ(result.notebooks, 1);
  EXPECT_TRUE(result.failedPages.isEmpty());
  // The Word letter stays counted; both PDFs came over as sub-notes.
  EXPECT_EQ(result.skipped.entries(), (QList<std::pair<QString, qint64>>{{skipKind::attachedFile, 1}}));
  // Each call gives the pages done so far and the name of the one up next, and a last call with an
  // empty name closes the run. Four pages therefore make five calls.
  EXPECT_EQ(progress, (std::vector<Progress>{
                          {0, 4, "Cells"}, {1, 4, "Plants"}, {2, 4, "Worksheet"}, {3, 4, "Reading"}, {4, 4, ""}}));
  EXPECT_EQ(notebook->fetched(),
            (std::vector<QStringList>{{test::FixtureNotebook::cells, test::FixtureNotebook::plants,
                                       test::FixtureNotebook::worksheet, test::FixtureNotebook::reading}}));

  // The notebook's folder, its group and its section, and its record.
  EXPECT_EQ(test::entriesOf(at("Science")), (QStringList{".onenote.json", "Term 1"}));
  // The last folder is "Worksheet 3" although progress said "Worksheet". Progress uses the name
  // from the notebook's list, while the note takes its title from the page itself.
  EXPECT_EQ(test::entriesOf(biology()), (QStringList{"Cells", "Plants", "Reading", "Worksheet 3"}));
  EXPECT_EQ(record()["notebook"], "{N1}{1}{B0}");
  EXPECT_EQ(recorded().size(), 4);
  // The places file belongs to sections sent to a chosen folder, and none was chosen here. The
  // work folder must be gone once the run is over.
  EXPECT_FALSE(QFileInfo::exists(at(".onenote-places.json")));
  EXPECT_FALSE(QFileInfo::exists(at(detail::workName)));

  {
    SCOPED_TRACE("Cells: text and pictures");
    const test::WrittenNote n = test::writtenNote(biology() + "/Cells");
    EXPECT_EQ(n.manifest.title, "Cells");
    ASSERT_EQ(n.pages.size(), 1u);
    // A page without a printout goes onto the same first page that a default manifest has. Its
    // title becomes the Markdown heading, and the typed text lies over it in a text box.
    EXPECT_EQ(n.pages[0].entry, Manifest::defaults().pages[0]);
    EXPECT_EQ(n.pages[0].text, "# Cells");
    ASSERT_EQ(n.pages[0].doc.texts().size(), 1);
    const QString box = n.pages[0].doc.texts()[0].text();
    EXPECT_TRUE(box.startsWith("Every living thing is made of **cells**.\n")) << box.toStdString();
    EXPECT_TRUE(box.contains("nucleus\n") && box.endsWith("membrane")) << box.toStdString();
    ASSERT_EQ(n.pages[0].doc.pictures().size(), 2);
    for (const Picture& p : n.pages[0].doc.pictures()) {
      // The second picture's format named a path: it is a png here.
      EXPECT_TRUE(p.path.contains(QRegularExpression(u"^assets/[0-9a-f]{32}\\.png$"_qs))) << p.path.toStdString();
      EXPECT_FALSE(QImage(biology() + "/Cells/" + p.path).isNull());
    }
    EXPECT_EQ(test::entriesOf(biology() + "/Cells"),
              (QStringList{"assets", "note.ink.json", "note.md", "plumwick.json"}));
    EXPECT_EQ(test::entriesOf(biology() + "/Cells/assets").size(), 2);
  }
  {
    SCOPED_TRACE("Plants: ink");
    const test::WrittenNote n = test::writtenNote(biology() + "/Plants");
    ASSERT_EQ(n.pages.size(), 1u);
    // Both ink files end up on the one page, with the strokes of the first file before those of
    // the second.
    EXPECT_EQ(strokePoints(n.pages[0].doc.strokes()), inkPoints({"mess.isf", "signature.isf"}));
    EXPECT_EQ(n.pages[0].doc.strokes()[0].color, 0xFF800080u);
    ASSERT_EQ(n.pages[0].doc.texts().size(), 1);
    EXPECT_EQ(n.pages[0].doc.texts()[0].text(), "Leaves make sugar from light");
  }
  {
    SCOPED_TRACE("Worksheet 3: the printed PDF's pages");
    const QString folder = biology() + "/Worksheet 3";
    const test::WrittenNote n = test::writtenNote(folder);
    EXPECT_EQ(n.manifest.title, "Worksheet 3");
    ASSERT_EQ(n.pages.size(), 3u);
    EXPECT_EQ(n.pages[0].entry.kind, K::pdf);
    EXPECT_EQ(n.pages[1].entry.kind, K::pdf);
    // Both printout pages point at a single stored copy of the PDF and differ by their index, so
    // the second has index 1.
    EXPECT_EQ(n.pages[1].entry.src, n.pages[0].entry.src);
    EXPECT_EQ(n.pages[1].entry.index, 1);
    EXPECT_EQ(test::readFile(folder + "/" + *n.pages[0].entry.src), test::readFile(notebook->cache() + "/sheet.pdf"));
    // The ink lay over the first printout, the text after both.
    EXPECT_EQ(strokePoints(n.pages[0].doc.strokes()), inkPoints({"test6.isf"}));
    EXPECT_TRUE(n.pages[1].doc.isEmpty());
    // What stood below the printouts gets a page of its own after the PDF pages. Its text is
    // empty: no title heading is written here, unlike in "Cells".
    EXPECT_EQ(n.pages[2].entry.kind, K::flow);
    EXPECT_EQ(n.pages[2].text, "");
    ASSERT_EQ(n.pages[2].doc.texts().size(), 1);
    EXPECT_EQ(n.pages[2].doc.texts()[0].text(), "Hand in on Friday");
    // The PDF is kept a second time as a sub-note, which has a page for each of its two pages,
    // apart from the pages that show the printout.
    const auto subs = readPdfAttachments(folder);
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].title, "sheet.pdf");
    EXPECT_EQ(Manifest::readNow(subs[0].folder).pages.size(), 2u);
  }
  {
    SCOPED_TRACE("Reading: a PDF inserted without a printout");
    const QString folder = biology() + "/Reading";
    const test::WrittenNote n = test::writtenNote(folder);
    ASSERT_EQ(n.pages.size(), 1u);
    EXPECT_EQ(n.pages[0].entry.kind, K::flow);
    const auto subs = readPdfAttachments(folder);
    ASSERT_EQ(subs.size(), 1u);
    // The title is the name the PDF had when it was inserted. The file it was read from in the
    // cache is called reading.pdf.
    EXPECT_EQ(subs[0].title, "Chapter 2.pdf");
    EXPECT_EQ(test::readFile(subs[0].folder + "/source/attachment.pdf"),
              test::readFile(notebook->cache() + "/reading.pdf"));
  }

  // Every note, and every sub-note, opens in the editor with its content.
  const struct {
    QString note;
    std::vector<PageKind> kinds;
    // One list per page, each holding the point count of each stroke. `{{}}` thus means one page
    // without ink, which is not the same as no pages.
    std::vector<std::vector<qsizetype>> points;
    QString firstText;
  } opened[] = {
      {"Cells", {K::flow}, {{}}, "Cells"},
      {"Plants", {K::flow}, {inkPoints({"mess.isf", "signature.isf"})}, "Plants"},
      {"Worksheet 3", {K::pdf, K::pdf, K::flow}, {inkPoints({"test6.isf"}), {}, {}}, ""},
      {"Reading", {K::flow}, {{}}, "Reading"},
  };
  for (const auto& o : opened) {
    SCOPED_TRACE(o.note.toStdString());
    const test::OpenedNote e = test::openInEditor(biology() + "/" + o.note);
    EXPECT_FALSE(e.failed);
    EXPECT_EQ(e.kinds, o.kinds);
    EXPECT_EQ(e.points, o.points);
    // A PDF must be shown on the pages of kind pdf and on no others, so a flow page that shows one
    // fails as well.
    for (size_t i = 0; i < e.kinds.size(); ++i) EXPECT_EQ(e.pdfShown[i], e.kinds[i] == K::pdf) << "page " << i;
    ASSERT_FALSE(e.texts.empty());
    // The editor gives the heading's words without the Markdown mark: "# Cells" in the note reads
    // "Cells" here. The worksheet starts with a PDF page, whose text is empty.
    EXPECT_EQ(e.texts[0], o.firstText);
    for (const SubNote& sub : readPdfAttachments(biology() + "/" + o.note)) {
      const test::OpenedNote s = test::openInEditor(sub.folder);
      EXPECT_FALSE(s.failed);
      // Every page of a sub-note must show its PDF, so the number of pages with one shown has to
      // equal the number of pages.
      EXPECT_EQ(std::count(s.pdfShown.begin(), s.pdfShown.end(), true), qsizetype(s.kinds.size()));
    }
  }
}

TEST_F(OneNoteImport, LaterRunsBringOnlyNewPages) {
  ASSERT_EQ(run(books()).pages, 4);
  // Kept byte for byte, so that the comparison after the second run would also show a rewrite with
  // equal content but new ids.
  const QByteArray cellsBefore = test::readFile(biology() + "/Cells/note.ink.json");

  notebook->serve("notebook-later.xml");
  const OneNoteImportResult second = run(books());
  EXPECT_EQ(second.pages, 1);
  EXPECT_EQ(second.failed, 0);
  // The total counts the pages still to bring, not the five in the notebook, so a run with one new
  // page goes from 0 of 1 to 1 of 1.
  EXPECT_EQ(progress, (std::vector<Progress>{{0, 1, "Roots"}, {1, 1, ""}}));
  ASSERT_EQ(notebook->fetched().size(), 2u);
  EXPECT_EQ(notebook->fetched().back(), QStringList{test::FixtureNotebook::roots});
  EXPECT_EQ(test::entriesOf(biology()), (QStringList{"Cells", "Plants", "Reading", "Roots", "Worksheet 3"}));
  EXPECT_EQ(strokePoints(test::writtenNote(biology() + "/Roots").pages[0].doc.strokes()), inkPoints({"test8.isf"}));
  EXPECT_EQ(test::readFile(biology() + "/Cells/note.ink.json"), cellsBefore) << "a note once written stays";
  EXPECT_EQ(recorded().size(), 5);

  // Nothing new: no child, no note, and the record written again as it was
  // read (here from a pretty-printed file, now compact).
  test::writeFile(at("Science/.onenote.json"), QByteArray::fromStdString(record().dump(2)));
  const OneNoteImportResult third = run(books());
  EXPECT_EQ(third.pages, 0);
  EXPECT_EQ(third.failed, 0);
  // With nothing to bring there is still one closing call, 0 of 0 with an empty name, so a caller
  // waiting for the end of the progress gets it.
  EXPECT_EQ(progress, (std::vector<Progress>{{0, 0, ""}}));
  EXPECT_EQ(notebook->fetched().size(), 2u);
  EXPECT_EQ(test::readFile(at("Science/.onenote.json")), jsonBytes(record()));
  EXPECT_EQ(test::entriesOf(biology()).size(), 5);
}

TEST_F(OneNoteImport, APageOneNoteDoesNotGiveFailsAndComesAgainNextTime) {
  notebook->serve("notebook.xml", {test::FixtureNotebook::plants});
  const OneNoteImportResult result = run(books());
  EXPECT_EQ(result.pages, 3);
  EXPECT_EQ(result.failed, 1);
  EXPECT_EQ(result.failedPages, QStringList{"Plants (Science, Biology)"});
  // A failed page still counts as done: the first number reaches 4 though only three notes were
  // written. The failure shows in the result, not in the progress.
  EXPECT_EQ(progress, (std::vector<Progress>{
                          {0, 4, "Cells"}, {1, 4, "Plants"}, {2, 4, "Worksheet"}, {3, 4, "Reading"}, {4, 4, ""}}));
  EXPECT_FALSE(recorded().contains(test::FixtureNotebook::plants));
  EXPECT_EQ(recorded().size(), 3);

  notebook->serve("notebook.xml");
  const OneNoteImportResult again = run(books());
  EXPECT_EQ(again.pages, 1);
  EXPECT_EQ(notebook->fetched().back(), QStringList{test::FixtureNotebook::plants});
  EXPECT_EQ(test::entriesOf(biology()), (QStringList{"Cells", "Plants", "Reading", "Worksheet 3"}));
}

TEST_F(OneNoteImport, AFailedPageLineNamesItsPlaceAndUntitledPagesToo) {
  QList<OneNoteBook> list = books();
  list[0].sections[0].pages[1].name = "   ";
  list[0].sections[0].pages[2].name = " Worksheet ";
  notebook->serve("notebook.xml", {test::FixtureNotebook::plants, test::FixtureNotebook::worksheet});
  const OneNoteImportResult result = run(list);
  EXPECT_EQ(result.failedPages, (QStringList{"Untitled page (Science, Biology)", "Worksheet (Science, Biology)"}));
  EXPECT_EQ(result.failed, 2);
  EXPECT_EQ(result.pages, 2);
  // Progress hands the name on as it stands, blanks included. Trimming and the "Untitled page"
  // wording belong to the failure lines.
  EXPECT_EQ(progress[1], (Progress{1, 4, "   "}));
}

TEST_F(OneNoteImport, APageThatCannotBeWrittenLeavesNothingHalfMade) {
  // Every write below a "source" folder is refused: the worksheet cannot
  // copy its PDF, and both PDFs fail as sub-notes.
  ops.marker = "/source/";
  const OneNoteImportResult result = run(books());
  EXPECT_EQ(result.pages, 3);
  // The worksheet's own pages are drawn from the PDF, so without the copy the whole note fails.
  // For "Reading" the PDF is an extra, and the note is written without it.
  EXPECT_EQ(result.failedPages, QStringList{"Worksheet (Science, Biology)"});
  // The Word letter makes one and the reading PDF the second. The worksheet's PDF is not added, as
  // its page is already reported as failed.
  EXPECT_EQ(result.skipped[skipKind::attachedFile], 2) << "the reading PDF stays counted";
  EXPECT_EQ(test::entriesOf(biology()), (QStringList{"Cells", "Plants", "Reading"}));
  EXPECT_FALSE(QFileInfo::exists(biology() + "/Reading/.attachments"));
  EXPECT_FALSE(QFileInfo::exists(at(detail::workName)));
  EXPECT_FALSE(recorded().contains(test::FixtureNotebook::worksheet));
}

TEST_F(OneNoteImport, AStreamThatFailsStopsTheRunWithoutBookkeeping) {
  // OneNote reports the worksheet but its file is not there.
  notebook->serve("notebook.xml", {test::FixtureNotebook::worksheet},
                  QJsonObject{{"okWithoutFile", QJsonArray{test::FixtureNotebook::worksheet}}});
  // A page OneNote refuses is counted and passed over, but a page reported as ready whose file is
  // missing ends the run with an exception, so no result comes back.
  EXPECT_THROW(run(books()), FileSystemError);
  // The two notes written before stay; nothing counts as brought over.
  EXPECT_EQ(test::entriesOf(biology()), (QStringList{"Cells", "Plants"}));
  EXPECT_FALSE(QFileInfo::exists(at("Science/.onenote.json")));
  // The temporary folder is emptied even when the run ends with an exception.
  EXPECT_TRUE(test::entriesOf(notebook->settings().tempFolder).isEmpty());

  // So the next run, finding no record, brings them all again: into a new
  // notebook folder, as the old one has no record to be found by.
  notebook->serve("notebook.xml");
  EXPECT_EQ(run(books()).pages, 4);
  EXPECT_EQ(test::entriesOf(at("Science 2/Term 1/Biology")).size(), 4);
}

TEST_F(OneNoteImport, PagesTheStreamNeverGivesAreNeitherWrittenNorCounted) {
  notebook->serve("notebook.xml", {}, QJsonObject{{"crashAfter", 2}});
  const OneNoteImportResult result = run(books());
  EXPECT_EQ(result.pages, 2);
  EXPECT_EQ(result.failed, 0);
  // The progress stays at the page that was waited for, with no closing call. Here that is the
  // sign that the run came to an early end.
  EXPECT_EQ(progress.back(), (Progress{2, 4, "Worksheet"}));
  // Unlike after an exception, the two notes that were written are recorded, so the next run asks
  // for the remaining two alone.
  EXPECT_EQ(recorded(), (QStringList{test::FixtureNotebook::cells, test::FixtureNotebook::plants}));

  notebook->serve("notebook.xml");
  EXPECT_EQ(run(books()).pages, 2);
  EXPECT_EQ(notebook->fetched().back(),
            (QStringList{test::FixtureNotebook::worksheet, test::FixtureNotebook::reading}));
  EXPECT_EQ(test::entriesOf(biology()).size(), 4);
}

TEST_F(OneNoteImport, AStoppedRunEndsItsChildAndRecordsNothing) {
  // The worksheet takes OneNote two minutes; the run is stopped while it waits.
  notebook->serve("notebook.xml", {}, QJsonObject{{"slowMs", QJsonObject{{test::FixtureNotebook::worksheet, 120000}}}});
  // Started directly and not through run(), which would wait for the end: the test needs the
  // future in hand to cancel it midway.
  QFuture<OneNoteImportResult> running =
      importOneNote(library, books(), [this](int done, int total, const QString& next) {
        progress.push_back({done, total, next});
      });
  // Two pages done means both notes are on disk and the worksheet is being waited for. Cancelling
  // earlier would leave a different set of folders.
  ASSERT_TRUE(test::waitUntil([&] { return !progress.empty() && progress.back().done == 2; }, 60000));
  qint64 child = 0;
  // The log has one JSON object per line. Later "started" lines replace earlier ones, so `child`
  // ends as the process started last. The empty piece after the final newline parses to an empty
  // object and is passed over.
  for (const QByteArray& line : test::readFile(notebook->dir.filePath("calls.jsonl")).split('\n'))
    if (const QJsonObject o = QJsonDocument::fromJson(line).object(); o.contains("started"))
      child = o["started"].toInteger();
  // Process id 0 would make kill address the test's own process group, so the checks below would
  // say nothing about the child.
  ASSERT_GT(child, 0);
  // Signal 0 sends nothing and only asks whether the process exists. It must be alive now, or
  // finding it gone later would prove nothing.
  ASSERT_EQ(::kill(pid_t(child), 0), 0);

  running.cancel();
  ASSERT_TRUE(test::waitUntil([&] { return running.isFinished(); }, 10000));
  EXPECT_TRUE(running.isCanceled());
  EXPECT_EQ(running.resultCount(), 0);
  // A child that has exited but was not yet waited for still answers signal 0, so ESRCH means it
  // has ended and been reaped. Ten seconds is far below the worksheet's two minutes, so it cannot
  // simply have finished.
  EXPECT_TRUE(test::waitUntil([&] { return ::kill(pid_t(child), 0) != 0 && errno == ESRCH; }, 10000));
  // The notes written stay; nothing counts as brought over, so they come again.
  EXPECT_EQ(test::entriesOf(biology()), (QStringList{"Cells", "Plants"}));
  EXPECT_FALSE(QFileInfo::exists(at("Science/.onenote.json")));
  EXPECT_EQ(progress.back(), (Progress{2, 4, "Worksheet"}));
}

TEST_F(OneNoteImport, AChosenPlaceTakesTheSectionsPages) {
  const QList<OneNoteBook> list = books();
  ASSERT_TRUE(QDir().mkpath(at("Year 8/Biology")));
  // The choice is stored before the run and looked up by it. The key within the notebook is the
  // section's group and name, "Term 1/Biology", and the folder is stored relative to the library's
  // root.
  chooseOneNotePlace(library, list[0].id, list[0].sections[0], at("Year 8/Biology"));
  EXPECT_EQ(run(list).pages, 4);
  EXPECT_EQ(test::entriesOf(at("Year 8/Biology")), (QStringList{"Cells", "Plants", "Reading", "Worksheet 3"}));
  EXPECT_FALSE(QFileInfo::exists(at("Science")));
  const Json places = parseJson(test::readFile(at(".onenote-places.json")));
  EXPECT_EQ(places["{N1}{1}{B0}"]["into"]["Term 1/Biology"], "Year 8/Biology");
  // With no notebook folder to hold a record, the ids of the pages brought over are kept in the
  // places file, beside the choice.
  EXPECT_EQ(places["{N1}{1}{B0}"]["pages"].size(), 4u);

  // Recorded there, the pages are not brought again.
  EXPECT_EQ(run(list).pages, 0);
  EXPECT_EQ(notebook->fetched().size(), 1u);
}

TEST_F(OneNoteImport, SectionFoldersAreFoundAgainByTheirCleanedNames) {
  // A section whose name cleans to nothing lives in "Section"; one whose
  // folder is there already goes into it.
  const OneNotePageRef cells{test::FixtureNotebook::cells, {}, "Cells"};
  const OneNotePageRef plants{test::FixtureNotebook::plants, {}, "Plants"};
  ASSERT_TRUE(QDir().mkpath(at("Mine")));
  test::writeFile(at("Mine/.onenote.json"), R"({"notebook":"{N1}","pages":{}})");
  ASSERT_TRUE(QDir().mkpath(at("Mine/Old/Biology")));
  // "Mine" carries a record with this notebook's id, so the pages go there and no "Science" folder
  // is made. The first section's name consists of characters a folder name may not keep, and the
  // second finds its existing folder below "Old".
  const QList<OneNoteBook> first{{"{N1}", "Science", {{"/:*?", {}, {cells}}, {"Biology", {"Old"}, {plants}}}}};
  EXPECT_EQ(run(first).pages, 2);
  EXPECT_EQ(test::entriesOf(at("Mine")), (QStringList{".onenote.json", "Old", "Section"}));
  EXPECT_EQ(test::entriesOf(at("Mine/Section")), QStringList{"Cells"});
  EXPECT_EQ(test::entriesOf(at("Mine/Old/Biology")), QStringList{"Plants"});

  const OneNotePageRef roots{test::FixtureNotebook::roots, {}, "Roots"};
  // This name also cleans to nothing, so it leads to the same "Section" folder. Cells is already
  // recorded, which leaves Roots as the one page to bring.
  const QList<OneNoteBook> later{{"{N1}", "Science", {{" .. ", {}, {cells, roots}}}}};
  EXPECT_EQ(run(later).pages, 1);
  EXPECT_EQ(test::entriesOf(at("Mine/Section")), (QStringList{"Cells", "Roots"}));
  EXPECT_FALSE(QFileInfo::exists(at("Science")));
}

TEST_F(OneNoteImport, ANewNotebookGetsAFolderPerGroupAndSectionThatLaterRunsFind) {
  const OneNotePageRef cells{test::FixtureNotebook::cells, {}, "Cells"};
  const OneNotePageRef plants{test::FixtureNotebook::plants, {}, "Plants"};
  const OneNotePageRef roots{test::FixtureNotebook::roots, {}, "Roots"};
  // Both sections name the same group, so they must share one "Term 1" folder and not get a
  // numbered second one.
  const OneNoteBook first{"{N2}", "History", {{"Week 1", {"Term 1"}, {cells}}, {"Week 2", {"Term 1"}, {plants}}}};
  EXPECT_EQ(run({first}).pages, 2);
  EXPECT_EQ(test::entriesOf(at("History")), (QStringList{".onenote.json", "Term 1"}));
  EXPECT_EQ(test::entriesOf(at("History/Term 1")), (QStringList{"Week 1", "Week 2"}));
  EXPECT_EQ(test::entriesOf(at("History/Term 1/Week 1")), QStringList{"Cells"});

  // Moved and renamed by the pupil, the notebook's folder is still found by
  // its record.
  ASSERT_TRUE(QDir().mkpath(at("Year 9")));
  ASSERT_TRUE(QDir().rename(at("History"), at("Year 9/Old history")));
  const OneNoteBook later{"{N2}", "History", {{"Week 2", {"Term 1"}, {plants, roots}}}};
  // Plants is in the record that moved along with the folder, so only Roots is new, and it joins
  // Plants in the section's folder at the new place.
  EXPECT_EQ(run({later}).pages, 1);
  EXPECT_EQ(test::entriesOf(at("Year 9/Old history/Term 1/Week 2")), (QStringList{"Plants", "Roots"}));
  EXPECT_FALSE(QFileInfo::exists(at("History")));
}

TEST_F(OneNoteImport, WritingOnePageGivesItsNoteFolder) {
  OneNotePage page(u"Plain: page?"_qs);
  page.texts.append({11, QRectF(36, 40, 100, 20), Styled(u"hello"_qs, {})});
  const QString folder = test::await(writeOneNotePage(library, at("Loose"), page), 20000);
  // The colon and the question mark are dropped from the folder's name, while the manifest keeps
  // the title as it was typed.
  EXPECT_EQ(folder, at("Loose/Plain page"));
  EXPECT_EQ(test::writtenNote(folder).manifest.title, "Plain: page?");
  // Writing the same page again does not touch the first note: the name is taken, so the second
  // gets a number.
  const QString second = test::await(writeOneNotePage(library, at("Loose"), page), 20000);
  EXPECT_EQ(second, at("Loose/Plain page 2"));
}
