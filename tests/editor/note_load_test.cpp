/*
 * Runs a real load of a note from a temporary folder and checks the pages, text, ink, PDF pages,
 * boards and view that result, with a fake PDF engine and a clock the tests move by hand. A test
 * first writes the files and the manifest, then calls start(), optionally edits or renames before
 * the load has ended, and calls finish() to wait for it. Edits reach the save through the journal,
 * as LoadRig attaches the save, the loader and the journal to one page state. Tests that check the
 * disk afterwards also wait for the save to become idle.
 */
#include "app/editor/note_load.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "app/base/trace.h"
#include "app/canvas/canvas_doc.h"
#include "app/editor/canvas_road.h"
#include "app/editor/note_save.h"
#include "app/editor/undo_journal.h"
#include "app/model/manifest.h"
#include "app/model/markdown.h"
#include "app/pages/page_texts.h"
#include "tests/editor/editor_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

// Two-page PDFs of 600 x 800 points, for the files that exist.
class TwoPagePdf : public RecordingPdf {
 public:
  // Holds failed attempts too, so its size counts tries and not open documents.
  QStringList opened;
  QList<QVector<int>> batches;  // the pages asked for together
  int single = 0;               // pages asked for one by one
  QFuture<PdfHandle> openFile(const QString& path) override {
    // Recorded before the existence check, so a missing file still counts as one try. The new size
    // also serves as the handle: the first path tried gets 1, the second 2.
    opened.append(path);
    if (!QFileInfo::exists(path))
      return QtFuture::makeExceptionalFuture<PdfHandle>(std::make_exception_ptr(std::runtime_error("missing")));
    return QtFuture::makeReadyFuture<PdfHandle>(PdfHandle(opened.size()));
  }
  QFuture<int> pageCount(PdfHandle) override { return QtFuture::makeReadyFuture(2); }
  QFuture<PdfPageInfo> pageInfo(PdfHandle, int) override {
    ++single;
    return QtFuture::makeReadyFuture(info());
  }
  QFuture<QVector<std::optional<PdfPageInfo>>> pageInfos(PdfHandle, QVector<int> pages) override {
    batches << pages;
    QVector<std::optional<PdfPageInfo>> out;
    // The answer keeps the order and length of the request, with an empty entry for a page outside
    // 0 and 1: asking for {1, 0, 5} gives info, info, none.
    for (const int p : pages) out << (p >= 0 && p < 2 ? std::optional(info()) : std::nullopt);
    return QtFuture::makeReadyFuture(out);
  }
  static PdfPageInfo info() {
    PdfPageInfo i;
    i.width = 600;
    i.height = 800;
    return i;
  }
};

// An empty stroke is enough here, because the tests only count strokes.
Stroke dot() {
  return Stroke();
}

// How often the trace holds a line, after its time column.
int traced(const QString& text) {
  int n = 0;
  // Matching from the "ms" column to the end of the line compares the whole message, so a longer
  // message that merely ends in the same words is not counted. Each match adds 1.
  for (const QString& line : Trace::lines()) n += line.endsWith("ms  " + text);
  return n;
}

// The folder and the PDF engine are declared before the rig, so they are destroyed after the
// state, save and loader that work with them.
struct LoadRig {
  QTemporaryDir tmp;
  TwoPagePdf pdf;
  std::unique_ptr<EditorRig> rig;
  std::shared_ptr<NoteSave> save;
  std::shared_ptr<NoteLoad> loader;

  explicit LoadRig(std::optional<NoteView> view = std::nullopt) {
    InkPage page;
    page.folder = QDir(tmp.path());
    page.view = view;
    rig = std::make_unique<EditorRig>(false, page);
    // The rig's state uses its own engine; put ours in its place.
    rig->state.reset();
    rig->state = std::make_unique<InkPageState>(page, rig->clock, pdf, rig->flags);
    // The save comes first because the loader is attached with it.
    save = NoteSave::attach(st());
    loader = NoteLoad::attach(st(), save);
    journal::install(st());
  }
  InkPageState& st() { return **rig; }
  void start() { st().start(); }
  // Waits for the load's future, then runs the events still queued on this thread, so the checks
  // see their effects too.
  void finish() {
    await(loader->finished());
    QCoreApplication::processEvents();
  }
  // Replaces the manifest in the note's folder. Call it before start(), so that the load finds
  // these pages.
  void writeManifest(std::vector<PageEntry> pages, bool autoTitle = false) {
    Manifest m;
    m.pages = std::move(pages);
    m.autoTitle = autoTitle;
    m.writeNow(tmp.path());
  }
};

TEST(NoteLoad, missingManifestLoadsOneTextPage) {
  // Drops lines left by earlier tests, as the counts below must come from this load alone.
  Trace::resetForTest();
  LoadRig r;
  r.start();
  r.finish();
  EXPECT_EQ(traced("note: PDF opened"), 1) << "also without a PDF page";
  EXPECT_EQ(traced("note: ready"), 1);
  ASSERT_EQ(r.st().pages.size(), 1);
  EXPECT_TRUE(r.st().pages[0]->files);
  EXPECT_EQ(r.st().pages[0]->kind(), PageKind::flow);
  EXPECT_FALSE(r.st().autoTitle);
  EXPECT_EQ(r.st().dir->path(), r.tmp.path());
  EXPECT_FALSE(r.loader->failed());
}

TEST(NoteLoad, loadedTextIsNoEditAndNoSave) {
  LoadRig r;
  PageEntry entry = PageEntry::flow();
  // The text goes to disk as Markdown; the bold marks become formatting on load, which is why the
  // editor's text below has no asterisks.
  NoteFiles(r.tmp.path(), entry, false).saveTextNow("Hello **there**");
  r.writeManifest({entry});
  r.start();
  r.finish();
  Pg& first = *r.st().pages[0];
  EXPECT_EQ(textOf(first).value().text, "Hello there");
  EXPECT_FALSE(textOf(first).value().hasSelection());
  EXPECT_TRUE(r.st().journal.isEmpty());
  EXPECT_FALSE(first.textDirty);
  EXPECT_FALSE(r.st().saveTimer.isActive());
  // The loaded text is itself the single entry of the history, the state that later edits start
  // from.
  EXPECT_EQ(first.textHistory.size(), 1);
}

TEST(NoteLoad, everyTextPageIsWiredAndMeasuredAtLoad) {
  LoadRig r;
  std::vector<PageEntry> entries;
  const QStringList texts{"one", "one\ntwo\nthree", "a\n\n\n"};
  for (const QString& t : texts) {
    entries.push_back(PageEntry::flow());
    NoteFiles(r.tmp.path(), entries.back(), false).saveTextNow(t);
  }
  r.writeManifest(entries);
  r.start();
  r.finish();
  ASSERT_EQ(r.st().pages.size(), 3);
  // A line is 17 x 1.55 = 26.35 high. "a\n\n\n" has four lines, the last three of them blank, so
  // its height is 105.4 and its blank tail 79.05.
  const struct { int lines, blank; } measured[] = {{1, 0}, {3, 0}, {4, 3}};
  for (int i = 0; i < 3; ++i) {
    Pg& p = *r.st().pages[i];
    EXPECT_NEAR(p.textH, measured[i].lines * 17 * 1.55, 0.01) << i;
    EXPECT_NEAR(p.tailBlank, measured[i].blank * 17 * 1.55, 0.01) << i;
    // Typing on each page is one step of the journal.
    r.st().enter(p);
    // Two seconds, in microseconds, pass before each edit.
    r.rig->clock.advance(2'000'000);
    textOf(p).setValue(TextValue{textOf(p).value().text + "!", Selection::caret(0)});
    // The pages share one journal, so it holds i + 1 steps after the edit on page i.
    EXPECT_EQ(r.st().journal.size(), i + 1) << i;
    EXPECT_TRUE(p.textDirty) << i;
  }
}

TEST(NoteLoad, pdfPagesOpenTheirSourceOnceAndMissingPagesAreEmpty) {
  LoadRig r;
  writeFile(r.tmp.filePath("source/a.pdf"), "%PDF-1.4");
  r.writeManifest({PageEntry::pdf("source/a.pdf", 0), PageEntry::pdf("source/a.pdf", 2),
                   PageEntry::pdf("source/gone.pdf", 0), PageEntry::pdf("source/a.pdf", 1)});
  Trace::resetForTest();
  r.start();
  r.finish();
  EXPECT_EQ(traced("note: PDF opened"), 1) << "one line per load, not per PDF page";
  ASSERT_EQ(r.st().pages.size(), 4);
  EXPECT_EQ(r.pdf.opened.size(), 2);  // a.pdf once, gone.pdf tried once
  // The fake page is 800 points high, and 960 is 1.2 times that.
  EXPECT_DOUBLE_EQ(*r.st().pages[0]->fixedH, 960);
  EXPECT_TRUE(r.st().pages[0]->pdfPage);
  // Page 1 asks for index 2 of a two-page PDF and page 2 names a file that does not exist; both
  // stay in the note at the substitute height. Page 3 asks for index 1, the last valid one.
  const struct {
    int page;
    bool shown;
  } cases[] = {{1, false}, {2, false}, {3, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(bool(r.st().pages[c.page]->pdfPage), c.shown) << c.page;
    if (!c.shown) {
      EXPECT_DOUBLE_EQ(*r.st().pages[c.page]->fixedH, NoteLoad::noPdfH);
    }
  }
  // Only the source that opened is kept; the failed one leaves no entry.
  EXPECT_EQ(r.st().pdfs.size(), 1);
}

// A long note waits for no round trip per page: each source's pages are
// asked for together.
TEST(NoteLoad, pdfPagesOfASourceAreAskedForTogether) {
  LoadRig r;
  writeFile(r.tmp.filePath("source/a.pdf"), "%PDF-1.4");
  writeFile(r.tmp.filePath("source/b.pdf"), "%PDF-1.4");
  r.writeManifest({PageEntry::pdf("source/a.pdf", 1), PageEntry::pdf("source/b.pdf", 0), PageEntry::flow(),
                   PageEntry::pdf("source/a.pdf", 0), PageEntry::pdf("source/a.pdf", 5)});
  r.start();
  r.finish();
  // Sources come in the order they first appear, and each batch keeps the note's page order,
  // unsorted and with the out-of-range 5 included. The text page in between does not split the
  // batch for a.pdf.
  EXPECT_EQ(r.pdf.batches, (QList<QVector<int>>{{1, 0, 5}, {0}}));
  EXPECT_EQ(r.pdf.single, 0);
  const bool shown[] = {true, true, false, true, false};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bool(r.st().pages[i]->pdfPage), shown[i]) << i;
  // Page 3 was second in its batch, after index 1, so this shows that each answer went back to the
  // page that asked for it.
  EXPECT_EQ(r.st().pages[3]->pdfPage->index, 0);
}

TEST(NoteLoad, strokeDrawnDuringTheLoadStaysAndIsSaved) {
  LoadRig r;
  PageEntry entry = PageEntry::flow();
  NoteFiles files(r.tmp.path(), entry, false);
  files.saveNow(Doc({dot()}, {}));
  r.writeManifest({entry});
  r.start();
  // Two strokes arrive after the load has started and before it is waited for. Together with the
  // one on disk they must make three; replacing either set would leave one or two.
  journal::commit(r.st(), std::make_shared<const Doc>(QList<Stroke>{dot(), dot()}, QList<TextBox>{}));
  r.finish();
  EXPECT_EQ(r.st().pages[0]->doc()->strokes().size(), 3);
  // One second on the clock lets the delayed save fall due. Processing events between the two
  // waits delivers the first write's result, which may start another write.
  r.rig->clock.advance(1'000'000);
  await(r.save->idle());
  QCoreApplication::processEvents();
  await(r.save->idle());
  EXPECT_EQ(files.loadNow().strokes().size(), 3);
}

TEST(NoteLoad, textTypedDuringTheLoadIsKept) {
  LoadRig r;
  PageEntry entry = PageEntry::flow();
  NoteFiles files(r.tmp.path(), entry, false);
  files.saveTextNow("stored");
  r.writeManifest({entry});
  r.start();
  // The caret sits at the end of the five letters of "early".
  textOf(*r.st().pages[0]).setValue(TextValue{"early", Selection{5, 5}});
  r.finish();
  // The stored text comes first and the typed text follows as a new paragraph, so neither
  // overwrites the other.
  EXPECT_EQ(textOf(*r.st().pages[0]).value().text, parseMarkdown("stored\n\nearly").text());
  r.rig->clock.advance(1'000'000);
  await(r.save->idle());
  QCoreApplication::processEvents();
  await(r.save->idle());
  EXPECT_EQ(files.loadTextNow(), "stored\n\nearly");
}

TEST(NoteLoad, firstCanvasPageOpensFullScreenOnlyWhenAsked) {
  for (bool openMap : {true, false}) {
    LoadRig r;
    InkPage page;
    page.folder = QDir(r.tmp.path());
    page.openMap = openMap;
    int opened = 0;
    InkPageState::Hooks hooks;
    hooks.openMap = [&](Pg& p) { opened += p.isCanvas(); };
    // The hooks are handed over when the state is built, so this test replaces the rig's state,
    // then attaches a new save and loader, since the earlier ones belong to the replaced state.
    r.rig->state = std::make_unique<InkPageState>(page, r.rig->clock, r.pdf, r.rig->flags, hooks);
    r.save = NoteSave::attach(r.st());
    r.loader = NoteLoad::attach(r.st(), r.save);
    r.writeManifest({PageEntry::canvas()});
    r.start();
    r.finish();
    // Finishing the load does not open the board by itself; that waits for the next drawn frame.
    EXPECT_EQ(opened, 0);
    r.rig->clock.drawFrame();
    EXPECT_EQ(opened, openMap ? 1 : 0);
  }
}

TEST(NoteLoad, rememberedViewIsClampedAndAppliedOnTwoFrames) {
  LoadRig r(NoteView{200, 50});
  r.start();
  r.st().settle(QSizeF(1000, 800));
  r.finish();
  // The remembered zoom of 200 lies above the limit and is cut down to it.
  EXPECT_DOUBLE_EQ(r.st().zoom, r.st().maxZoom());
  r.rig->clock.drawFrame();
  const double first = r.st().offset.y();
  // Moving the offset away before each frame shows whether that frame sets it again: the second
  // frame does, the third leaves it at 0.
  r.st().offset.setY(0);
  r.rig->clock.drawFrame();
  EXPECT_DOUBLE_EQ(r.st().offset.y(), first);
  r.st().offset.setY(0);
  r.rig->clock.drawFrame();
  EXPECT_DOUBLE_EQ(r.st().offset.y(), 0);
}

TEST(NoteLoad, sidePagesAndCanvasesLoad) {
  LoadRig r;
  // This source file is never written, so the test also shows that a side page loads when its main
  // page's PDF is missing.
  PageEntry main = PageEntry::pdf("source/a.pdf", 0);
  main.side = std::make_shared<PageEntry>(PageEntry::sideOf(main.id));
  NoteFiles(r.tmp.path(), *main.side, false).saveTextNow("beside");
  PageEntry board = PageEntry::canvas();
  r.writeManifest({main, board});
  r.start();
  r.finish();
  ASSERT_EQ(r.st().pages.size(), 2);
  ASSERT_TRUE(r.st().pages[0]->side);
  // The side page points back to the very page object that holds it.
  EXPECT_EQ(r.st().pages[0]->side->parent, r.st().pages[0].get());
  EXPECT_EQ(textOf(*r.st().pages[0]->side).value().text, "beside");
  ASSERT_TRUE(r.st().pages[1]->canvas);
  EXPECT_DOUBLE_EQ(*r.st().pages[1]->fixedH, NoteLoad::canvasH);
}

TEST(NoteLoad, failedLoadKeepsTheManifestOnDisk) {
  LoadRig r;
  writeFile(r.tmp.filePath(Manifest::fileName), "{ damaged");
  r.start();
  // A rename would normally write the manifest. After a failed load neither it nor the saveNow()
  // below may do so, or the damaged file, the only record of the note's pages, would be lost.
  r.save->renameNote("Renamed while loading");
  r.finish();
  EXPECT_TRUE(r.loader->failed());
  r.save->saveNow();
  await(r.save->idle());
  EXPECT_EQ(readFile(r.tmp.filePath(Manifest::fileName)), "{ damaged");
}

TEST(NoteLoad, renameDuringTheLoadKeepsEveryPage) {
  LoadRig r;
  r.writeManifest({PageEntry::flow(), PageEntry::flow(), PageEntry::flow()});
  r.start();
  // The rename comes before the load is waited for. A manifest written from an incomplete page
  // list would drop pages, so both the new title and all three entries must be on disk at the end.
  r.save->renameNote("Early name");
  r.finish();
  await(r.save->idle());
  QCoreApplication::processEvents();
  const Manifest m = Manifest::readNow(r.tmp.path());
  EXPECT_EQ(m.pages.size(), 3);
  EXPECT_EQ(m.title, "Early name");
}

// A board file that cannot be read loads as an empty board; the first change
// keeps the unreadable file aside before it writes the new board.
TEST(NoteLoad, unreadableCanvasFileIsKeptAsideBeforeTheFirstWrite) {
  // Valid JSON is not enough to count as readable: an array is kept aside just like a file that
  // breaks off. A readable or absent file leaves nothing to keep.
  const struct {
    const char* name;
    std::optional<QByteArray> file;  // none: no canvas file
    bool keptAside;
  } cases[] = {
      {"unreadable", QByteArray("{\"nodes\": [ cut off"), true},
      {"not an object", QByteArray("[1, 2, 3]"), true},
      {"readable", QByteArray("{\"nodes\":[],\"edges\":[]}"), false},
      {"missing", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadRig r;
    const PageEntry board = PageEntry::canvas();
    const QString file = r.tmp.filePath("pages/" + board.id + ".canvas");
    if (c.file) writeFile(file, *c.file);
    r.writeManifest({board});
    r.start();
    r.finish();
    Pg& page = *r.st().pages[0];
    ASSERT_TRUE(page.canvas);
    EXPECT_TRUE(page.canvas->nodes.empty());
    CanvasDoc changed = CanvasDoc::empty();
    // The extra value makes each board's bytes differ from the file before it, so the comparisons
    // prove that this write landed.
    changed.extra["written"] = 1;
    CanvasRoad::changed(r.st(), page, changed);
    // The board's write is started by the change itself and has its own future, so no clock step
    // is needed, only this wait.
    page.canvasWrite.waitForFinished();
    EXPECT_EQ(readFile(file), changed.encode());
    EXPECT_EQ(QFileInfo::exists(file + ".bad"), c.keptAside);
    if (c.keptAside) {
      EXPECT_EQ(readFile(file + ".bad"), *c.file);
    }
    // Only the first write keeps a file aside: the second replaces the board.
    changed.extra["written"] = 2;
    CanvasRoad::changed(r.st(), page, changed);
    page.canvasWrite.waitForFinished();
    // Had the second write kept a file aside again, the first board would now stand here in place
    // of the original unreadable bytes.
    if (c.keptAside) {
      EXPECT_EQ(readFile(file + ".bad"), *c.file);
    }
    EXPECT_EQ(readFile(file), changed.encode());
  }
}

}  // namespace
}  // namespace plumwick::test
