// The page list's operations: each is one undo step and one manifest write,
// and undo and redo put the same page records back where they were.
#include "app/editor/page_list.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <mutex>

#include "app/base/file_slots.h"
#include "app/canvas/canvas_screen.h"
#include "app/container/annot_adoption.h"
#include "app/editor/canvas_road.h"
#include "app/editor/note_save.h"
#include "app/editor/undo_journal.h"
#include "app/model/manifest.h"
#include "app/pages/page_texts.h"
#include "app/pdf/pdf_engine.h"
#include "tests/editor/editor_helpers.h"
#include "tests/editor/page_list_helpers.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

// A step as the case tables name it.
using Act = std::function<void(ListRig&)>;

struct Case {
  const char* name;
  Act act;
  QString after;  // the page labels in order after the step; "" when nothing changes
  // Rows that expect no change leave this at -1; the loop skips the index check for them.
  int current = -1;
};

TEST(PageList, EachOperationIsOneStepOneManifestWriteAndUndoesExactly) {
  // addPage and addMap take the index of the page to insert after, so -1 puts the new page before
  // the first and 3 after the last of four. A moved or added page becomes the current one: moving
  // the page at 2 down expects index 3. Deleting the page at 1 leaves the index at 0.
  const Case cases[] = {
      {"note page after the second", [](ListRig& r) { r.list().addPage(1); }, "AB*CD", 2},
      {"note page before the first", [](ListRig& r) { r.list().addPage(-1); }, "*ABCD", 0},
      {"canvas after the last", [](ListRig& r) { r.list().addMap(3); }, "ABCD*", 4},
      {"second page up", [](ListRig& r) { r.list().movePage(r.page('B'), -1); }, "BACD", 0},
      {"third page down", [](ListRig& r) { r.list().movePage(r.page('C'), 1); }, "ABDC", 3},
      {"second page deleted", [](ListRig& r) { r.list().deletePage(r.page('B')); }, "ACD", 0},
      {"first page up is out of range", [](ListRig& r) { r.list().movePage(r.page('A'), -1); }, ""},
      {"last page down is out of range", [](ListRig& r) { r.list().movePage(r.page('D'), 1); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListRig r("ABCD");
    // Typed words live in the page record, so they tell a record that came back from a new, empty
    // one.
    r.typeInto('B', "unsaved words");
    // Counted after the typing, so the checks below measure the action alone.
    const int steps = r->journal.size();
    c.act(r);
    // The manifest may be written after the action returns, so disk and write count are read once
    // the queue is empty; the count then goes 1, 2, 3 through action, undo and redo.
    r.settle();
    if (c.after.isEmpty()) {
      EXPECT_EQ(r.labels(), "ABCD");
      EXPECT_EQ(r->journal.size(), steps);
      EXPECT_EQ(r.manifestWrites(), 0);
      continue;
    }
    EXPECT_EQ(r.labels(), c.after);
    EXPECT_EQ(r.onDisk(), c.after);
    EXPECT_EQ(r->index, c.current);
    EXPECT_EQ(r->journal.size(), steps + 1);
    EXPECT_EQ(r.manifestWrites(), 1);
    // This list holds shared pointers, so the comparison after redo checks the identity of the
    // records, not just their contents.
    const QList<PgRef> before = r->pages;

    journal::undoAny(*r);
    r.settle();
    EXPECT_EQ(r.labels(), "ABCD");
    EXPECT_EQ(r.onDisk(), "ABCD");
    EXPECT_EQ(r.manifestWrites(), 2);
    // The same records come back with what was typed and not yet saved.
    EXPECT_EQ(r.page('B')->text->value().text, "unsaved words");

    journal::redoAny(*r);
    r.settle();
    EXPECT_EQ(r.labels(), c.after);
    EXPECT_EQ(r.onDisk(), c.after);
    EXPECT_EQ(r->pages, before);
    EXPECT_EQ(r.manifestWrites(), 3);
  }
}

TEST(PageList, DeletingLeavesTheFilesAndTheLastPageStays) {
  ListRig r("AB");
  // Writes B's text file first, so that there is a file for the deletion to leave behind.
  r.page('B')->files->saveTextNow("kept");
  r.list().deletePage(r.page('B'));
  r.settle();
  EXPECT_EQ(r.labels(), "A");
  EXPECT_TRUE(QFileInfo::exists(r.tmp.filePath(*r.page('B')->entry->md)));
  // With A alone in the list this deletion is refused, so the journal still holds the one step of
  // deleting B.
  r.list().deletePage(r.page('A'));
  r.settle();
  EXPECT_EQ(r.labels(), "A");
  EXPECT_EQ(r->journal.size(), 1);
  // A page no longer listed is not moved, and deleted again does nothing.
  r.list().movePage(r.page('B'), -1);
  r.list().deletePage(r.page('B'));
  EXPECT_EQ(r->journal.size(), 1);
  // B was taken out at index 1 of "AB", and the list still knows that place.
  EXPECT_EQ(*r.list().removedIndex(*r.page('B')), 1);
}

TEST(PageList, NothingIsAddedWhileTheNoteLoadsOrWithoutAFolder) {
  ListRig r("AB");
  r->pages.append(std::make_shared<Pg>());  // a page not read yet
  r.list().addPage(0);
  r.list().addMap(0);
  await(r.list().importPdf(0));
  EXPECT_EQ(r->pages.size(), 3);
  // With the unread page gone, the missing folder is the one reason left for addPage to refuse.
  r->pages.removeLast();
  r->dir.reset();
  r.list().addPage(0);
  EXPECT_EQ(r->pages.size(), 2);
  EXPECT_TRUE(r->journal.isEmpty());
}

TEST(PageList, AddedCanvasOpensAfterTheNextFrameAndNotePageTakesTheView) {
  ListRig r("AB");
  QList<Pg*> opened;
  r->hooks.openMap = [&](Pg& p) { opened << &p; };
  r.list().addMap(0);
  EXPECT_TRUE(opened.isEmpty());
  r.rig->clock.drawFrame();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], r->pages[1].get());
  EXPECT_TRUE(r->pages[1]->isCanvas());
  EXPECT_DOUBLE_EQ(*r->pages[1]->fixedH, 520);
  EXPECT_FALSE(r->pages[1]->worked);

  r.list().addPage(1);
  EXPECT_TRUE(r->pages[2]->worked);
  // A page's place on screen is the offset plus its top times the scale, so an offset of 5000
  // pushes it far below the view. The next frame has to move the view for the new page to land in
  // its upper half.
  r->offset = QPointF(0, 5000);
  r.rig->clock.drawFrame();
  const double top = r->offset.y() + r->pages[2]->top * r->scale;
  EXPECT_GE(top, 0);
  EXPECT_LT(top, r->viewport.height() / 2);
}

TEST(PageList, ImportedPdfPagesComeInAsOneGroupWithTheirAnnotationsAdopted) {
  ListRig r("ABCD", &PdfEngine::shared());
  const QString chosen = writeTemp("three.pdf", threePagesWithInk());
  // pickPdfFile() gives the function that asks for a file; replacing it with one that answers at
  // once avoids the dialog.
  pickPdfFile() = [chosen] { return QtFuture::makeReadyFuture(std::optional<QString>(chosen)); };
  await(r.list().importPdf(1));
  r.settle();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join("; ").toStdString();
  EXPECT_EQ(r.labels(), "ABPPPCD");
  // The pages go in after index 1, so the first of them lies at 2 and becomes current. Three pages
  // still make one step and one manifest write.
  EXPECT_EQ(r->index, 2);
  EXPECT_EQ(r->journal.size(), 1);
  EXPECT_EQ(r.manifestWrites(), 1);
  const Manifest m = Manifest::readNow(r.tmp.path());
  ASSERT_EQ(m.pages.size(), 7);
  const QString src = *m.pages[2].src;
  EXPECT_TRUE(src.startsWith("source/") && src.endsWith(".pdf"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m.pages[2 + i].kind, PageKind::pdf);
    EXPECT_EQ(*m.pages[2 + i].src, src);
    EXPECT_EQ(*m.pages[2 + i].index, i);
    EXPECT_EQ(*m.pages[2 + i].ink, "pages/" + m.pages[2 + i].id + ".ink.json");
    // mid(7) drops "source/" and leaves the file name, which must not be the id of one of the
    // pages.
    EXPECT_NE(m.pages[2 + i].id + ".pdf", src.mid(7));
  }
  // The foreign ink is a stroke of the second PDF page now, and the copy is marked adopted.
  EXPECT_EQ(r->pages[3]->doc()->strokes().size(), 1);
  EXPECT_EQ(r->pages[2]->doc()->strokes().size(), 0);
  EXPECT_TRUE(QFileInfo::exists(adoptedMarker(r.tmp.path(), src)));
  // With the copy marked, asking again returns false, so the ink is not taken in twice.
  EXPECT_FALSE(importPdfAnnotationsNow({0, 1, 2}, r.tmp.filePath(src)));
  // The pages show their PDF pages, the A4 ones and the Letter one at their own heights.
  ASSERT_TRUE(r->pages[2]->pdfPage && r->pages[4]->pdfPage);
  // A page is 720 units wide and its height keeps the proportions: A4 comes to about 1018.9 units,
  // Letter to about 931.8.
  EXPECT_NEAR(*r->pages[2]->fixedH, 842 * 720.0 / 595, 1e-6);
  EXPECT_NEAR(*r->pages[4]->fixedH, 792 * 720.0 / 612, 1e-6);
  // The three pages share one open document, kept under the path of the copy.
  EXPECT_EQ(r->pdfs.count(src), 1);

  journal::undoAny(*r);
  r.settle();
  EXPECT_EQ(r.labels(), "ABCD");
  EXPECT_EQ(r.onDisk(), "ABCD");
  journal::redoAny(*r);
  r.settle();
  EXPECT_EQ(r.labels(), "ABPPPCD");
  EXPECT_EQ(r.onDisk(), "ABPPPCD");
  EXPECT_EQ(r.manifestWrites(), 3);
}

TEST(PageList, AFailedImportShowsTheProblemAndChangesNothing) {
  const struct {
    const char* name;
    std::optional<QByteArray> file;  // none: the dialog was cancelled
    QString details;                 // empty: any text
  } cases[] = {
      {"cancelled", std::nullopt, {}},
      {"not a PDF", QByteArray("just some words, no PDF at all"), {}},
      {"no pages", makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}),
       "the PDF has no pages"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListRig r("AB", &PdfEngine::shared());
    std::optional<QString> path;
    if (c.file) path = writeTemp(QString(c.name) + ".pdf", *c.file);
    pickPdfFile() = [path] { return QtFuture::makeReadyFuture(path); };
    await(r.list().importPdf(0));
    r.settle();
    EXPECT_EQ(r.labels(), "AB");
    EXPECT_TRUE(r->journal.isEmpty());
    EXPECT_EQ(r.manifestWrites(), 0);
    // A cancelled dialog is no failure, so it reports nothing; the other rows must report exactly
    // one problem.
    if (!c.file) {
      EXPECT_TRUE(r.problems.isEmpty());
      continue;
    }
    ASSERT_EQ(r.problems.size(), 1);
    const QStringList parts = r.problems[0].split('|');
    EXPECT_EQ(parts[0], "Could not import the PDF");
    EXPECT_EQ(parts[1], "Check that the file is a PDF and try again.");
    if (!c.details.isEmpty())
      EXPECT_EQ(parts[2], c.details);
    else
      EXPECT_FALSE(parts[2].isEmpty());
  }
  // The chooser outlives this test, so it is cleared to keep later tests from getting the last
  // file.
  pickPdfFile() = {};
}

TEST(PageList, PageMenuOffersWhatThePageAllows) {
  // Moving depends on the index, and deletion on there being another page. "side" is offered for a
  // PDF page in the paged view but not on a sheet.
  const struct {
    const char* name;
    QString pages;
    int index;
    bool sheet;
    QStringList values;
    QList<bool> enabled;
  } cases[] = {
      {"single page", "A", 0, false, {"up", "down", "delete"}, {false, false, false}},
      {"first of three", "ABC", 0, false, {"up", "down", "delete"}, {false, true, true}},
      {"last of three", "ABC", 2, false, {"up", "down", "delete"}, {true, false, true}},
      {"open PDF page, paged", "AP", 1, false, {"side", "up", "down", "delete"}, {true, true, false, true}},
      {"open PDF page, sheet", "AP", 1, true, {"up", "down", "delete"}, {true, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListRig r(c.pages, nullptr, c.sheet);
    const QList<DsMenuItem> items = r.list().pageMenuItems(c.index, *r->pages[c.index]);
    QStringList values;
    QList<bool> enabled;
    for (const DsMenuItem& i : items) values << i.value.toString(), enabled << i.enabled;
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_TRUE(items.back().danger);
    EXPECT_EQ(items.back().label, "Delete page");
  }
}

TEST(PageList, PageMenuChoicesActOnThePageWhereItIsNow) {
  ListRig r("ABC");
  const PgRef c = r.page('C');
  // The choice carries the record, not an index, and the position is looked up when it is made: C
  // goes from 2 to 1, 0, 1 and out. Those four steps are all the journal holds, as the last choice
  // finds no page.
  r.list().pageChosen(c, "up");
  EXPECT_EQ(r.labels(), "ACB");
  r.list().pageChosen(c, "up");
  EXPECT_EQ(r.labels(), "CAB");
  r.list().pageChosen(c, "down");
  EXPECT_EQ(r.labels(), "ACB");
  r.list().pageChosen(c, "delete");
  EXPECT_EQ(r.labels(), "AB");
  // A choice made after the page went does nothing.
  r.list().pageChosen(c, "down");
  EXPECT_EQ(r.labels(), "AB");
  EXPECT_EQ(r->journal.size(), 4);
}

TEST(PageList, AddItemsAndTheirActions) {
  ListRig r("AB");
  const QList<DsMenuItem> items = r.list().addItems("More", true);
  ASSERT_EQ(items.size(), 3);
  const QStringList labels{"Add a note page", "Add a PDF", "Add a canvas"};
  const char32_t icons[] = {0xE236, 0xE702, 0xE6CE};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i].label, labels[i]);
    EXPECT_EQ(items[i].key, "More: " + labels[i]);
    EXPECT_EQ(items[i].icon->code, icons[i]);
    EXPECT_TRUE(items[i].enabled);
    EXPECT_FALSE(items[i].danger);
    EXPECT_EQ(items[i].separator, i == 0);
  }
  EXPECT_FALSE(r.list().addItems("Add").front().separator);
  r->index = 0;
  r.list().addChosen(items[0].value);
  r.list().addChosen(items[2].value);
  EXPECT_EQ(r.labels(), "A**B");
  // Each item adds after the current page, which the one before made the new one.
  EXPECT_EQ(r->pages[1]->kind(), PageKind::flow);
  EXPECT_TRUE(r->pages[2]->isCanvas());
}

TEST(PageList, EditableIsTheTextOfTextPagesOnly) {
  ListRig r("AP");
  EXPECT_EQ(r.list().editable(r->pages[0].get()), r->pages[0]->text.get());
  // The check above would also hold for two nulls, so this one shows that a text page really has a
  // value to edit.
  EXPECT_NE(r.list().editable(r->pages[0].get()), nullptr);
  EXPECT_EQ(r.list().editable(r->pages[1].get()), nullptr);
  r->index = 0;
  EXPECT_EQ(r.list().editable(), r->pages[0]->text.get());
}

}  // namespace
}  // namespace plumwick::test

namespace plumwick::test {
namespace {

TEST(PageList, AddedCanvasOpensFullScreenAndWritesNoBoardUntilItChanges) {
  ListRig r("A");
  QWidget host;
  host.resize(1000, 800);
  // Here the canvas opens as a real screen, a descendant of `host`, which is how findChildren sees
  // it.
  CanvasRoad::attach(*r, &host);
  r.list().addMap(0);
  r.settle();
  EXPECT_TRUE(host.findChildren<CanvasScreen*>().isEmpty()) << "not before the next frame";
  r.rig->clock.drawFrame();
  const QList<CanvasScreen*> screens = host.findChildren<CanvasScreen*>();
  ASSERT_EQ(screens.size(), 1);
  screens.front()->close();
  // Lets whatever closing the screen posted run before the files are looked at.
  QCoreApplication::processEvents();
  const PgRef board = r->pages[1];
  ASSERT_TRUE(board->isCanvas());
  // An untouched board has no file of its own; the manifest entry alone stands for it.
  EXPECT_FALSE(QFileInfo::exists(r.tmp.filePath("pages/" + board->entry->id + ".canvas")));
  const Manifest m = Manifest::readNow(r.tmp.path());
  ASSERT_EQ(m.pages.size(), 2);
  EXPECT_EQ(m.pages[1].kind, PageKind::canvas);
  EXPECT_FALSE(m.pages[1].md);
}

}  // namespace
}  // namespace plumwick::test
