// Side pages beside PDF pages and the margin tab: attaching and detaching are
// undo steps and manifest writes, the frame scrolls, and the margin opens and
// closes unless content holds it open.
#include "app/editor/side_pages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/editor/note_load.h"
#include "app/editor/note_save.h"
#include "app/editor/undo_journal.h"
#include "app/editor/view_input.h"
#include "app/model/manifest.h"
#include "app/pages/page_texts.h"
#include "tests/editor/page_list_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

SidePages& sides(ListRig& r) {
  return *r->sidePages;
}

// Whether the manifest on disk lists a side page for the second page.
bool sideOnDisk(ListRig& r) {
  // Reads the file itself, so callers settle the rig first to let a pending manifest write finish.
  return bool(Manifest::readNow(r.tmp.path()).pages.at(1).side);
}

// Sets a page's text with the caret at its end. Entering the page changes the current index and
// side page, so both are put back afterwards and the caller's current page stays as it was.
void type(ListRig& r, Pg& page, const QString& text) {
  const int was = r->index;
  Pg* before = r->side;
  r->enter(page);
  textOf(page).setValue(TextValue{text, Selection::caret(int(text.size()))});
  r->index = was;
  r->side = before;
}

// Attach, detach, undo and redo each add one manifest write, so the count runs 1, 2, 3, 4. The rig
// is settled after each step, before the disk is read.
TEST(SidePages, AttachDetachAndTheirUndoEachWriteTheManifestOnce) {
  ListRig r("AP");
  const PgRef pdf = r.page('P');
  await(sides(r).addSide(pdf));
  r.settle();
  ASSERT_TRUE(pdf->side);
  const PgRef side = pdf->side;
  EXPECT_EQ(side->parent, pdf.get());
  EXPECT_EQ(side->entry->id, pdf->entry->id + "s");
  EXPECT_EQ(*side->entry->md, "pages/" + pdf->entry->id + ".side.md");
  EXPECT_TRUE(side->worked);
  EXPECT_TRUE(sideOnDisk(r));
  EXPECT_EQ(r.manifestWrites(), 1);
  ASSERT_EQ(r->journal.size(), 1);
  EXPECT_EQ(r->journal[0].kind, "k");
  // A side page comes directly after its PDF page in the list of all pages.
  EXPECT_EQ(r->all(), (std::vector<Pg*>{r->pages[0].get(), pdf.get(), side.get()}));

  type(r, *side, "beside the worksheet");
  // Typing put the former current page back, so the side page is entered again here. Removal must
  // then clear the state's pointer to it.
  r->enter(*side);
  sides(r).removeSide(side);
  r.settle();
  EXPECT_FALSE(pdf->side);
  EXPECT_EQ(r->side, nullptr) << "the side page in use went with it";
  EXPECT_FALSE(sideOnDisk(r));
  EXPECT_EQ(r.manifestWrites(), 2);
  EXPECT_EQ(r->journal.back().kind, "l");

  journal::undoAny(*r);
  r.settle();
  // Compares the pointers, not the contents: undo has to bring back the very record that was
  // detached, since a fresh one would lack text that was only in memory.
  ASSERT_EQ(pdf->side, side) << "the same record, with its unsaved text";
  EXPECT_EQ(textOf(*side).value().text, "beside the worksheet");
  EXPECT_TRUE(sideOnDisk(r));
  journal::redoAny(*r);
  r.settle();
  EXPECT_FALSE(pdf->side);
  EXPECT_FALSE(sideOnDisk(r));
  EXPECT_EQ(r.manifestWrites(), 4);
}

TEST(SidePages, AddingAgainReadsBackTheEarlierSidePagesFiles) {
  ListRig r("AP");
  const PgRef pdf = r.page('P');
  // The entry is derived from the PDF page's id alone, so files written through it now are the
  // ones a side page added later will look for.
  const PageEntry earlier = PageEntry::sideOf(pdf->entry->id);
  NoteFiles files(r.tmp.path(), earlier, false);
  files.saveTextNow("notes from last week");
  files.saveNow(*inkTo(300, 200));
  await(sides(r).addSide(pdf));
  r.settle();
  ASSERT_TRUE(pdf->side);
  EXPECT_EQ(textOf(*pdf->side).value().text, "notes from last week");
  EXPECT_EQ(pdf->side->doc()->strokes().size(), 1);
  // The version already seen equals the current one, so loaded text doesn't count as a change that
  // needs saving.
  EXPECT_EQ(pdf->side->textSeen, textOf(*pdf->side).version()) << "loading is no edit";
  EXPECT_FALSE(pdf->side->textDirty);
}

// Adding to a note page, or a second time to the same PDF page, does nothing: the first record
// stays and the journal holds a single step for all three calls.
TEST(SidePages, OnlyAPdfPageWithoutOneGetsASidePage) {
  ListRig r("AP");
  await(sides(r).addSide(r.page('A')));
  EXPECT_FALSE(r.page('A')->side);
  await(sides(r).addSide(r.page('P')));
  const PgRef first = r.page('P')->side;
  await(sides(r).addSide(r.page('P')));
  EXPECT_EQ(r.page('P')->side, first);
  EXPECT_EQ(r->journal.size(), 1);
  EXPECT_EQ(sides(r).sideMenuItems().front().label, "Remove side page");
  EXPECT_TRUE(sides(r).sideMenuItems().front().danger);
  sides(r).sideChosen(first, "remove");
  EXPECT_FALSE(r.page('P')->side);
}

TEST(SidePages, TheFrameScrollsThenTheView) {
  ListRig r("AP");
  const PgRef pdf = r.page('P');
  await(sides(r).addSide(pdf));
  Pg& side = *pdf->side;
  // The text height sets the page's full height, while the frame keeps a smaller one. The
  // difference between the two is how far the frame can scroll.
  side.textH = pdf->height + 300;  // content 300 units taller than the frame, and more
  r->settle(QSizeF(2000, 800));
  r->layoutPages();
  ASSERT_GT(side.height - side.frameH, 300);
  const std::optional<QRectF> thumb = sides(r).scrollThumb(side);
  ASSERT_TRUE(thumb);
  EXPECT_DOUBLE_EQ(thumb->width(), 4);
  EXPECT_DOUBLE_EQ(thumb->right(), Pg::width - 4);
  // The thumb is measured in the frame's own units and keeps 8 units from both ends: its top is at
  // 8 when unscrolled, and its bottom at frameH - 8 when scrolled to the end.
  EXPECT_DOUBLE_EQ(thumb->top(), 8);

  // The wheel over the frame scrolls the side page until its end, then the view.
  const QPointF over = r->offset + r->scale * QPointF(side.left + 100, side.top + 100);
  EXPECT_EQ(sides(r).sideAt(over), &side);
  EXPECT_EQ(sides(r).sideAt(r->offset + r->scale * QPointF(100, pdf->top + 100)), nullptr);
  ScrollSignal wheel;
  wheel.position = over;
  // Far more than the content's length, to show that sideY stops at height - frameH.
  wheel.delta = QPointF(0, 100000);
  r->signal(wheel);
  EXPECT_DOUBLE_EQ(side.sideY, side.height - side.frameH);
  const std::optional<QRectF> atEnd = sides(r).scrollThumb(side);
  EXPECT_NEAR(atEnd->bottom(), side.frameH - 8, 1e-9);
  const double y0 = r->offset.y();
  // The tick must stay the same for the next wheel event. At its end the side page no longer takes
  // the scroll, and the view gets it.
  const auto ticks = side.scrollTick.value();
  wheel.delta = QPointF(0, 60);
  r->signal(wheel);
  EXPECT_EQ(side.scrollTick.value(), ticks);
  // The view may move at once or start coasting, so either one counts.
  EXPECT_TRUE(r->coastTicker || r->offset.y() != y0) << "the view moves instead";

  side.textH = 0;
  r->layoutPages();
  EXPECT_FALSE(sides(r).scrollThumb(side)) << "no bar while everything fits";
}

// The extra is the width shown beyond the 720-unit page. Ink to 800 reaches 80 past the edge and
// gets 120, or 180 once the page is worked on. Without ink a tap opens 240 and the next tap closes
// it again. Ink in the margin holds it open and disables the tab.
TEST(SidePages, MarginTabOpensAndClosesUnlessContentHoldsIt) {
  const struct {
    const char* name;
    double inkRight;  // 0: no ink
    bool worked;
    bool open, enabled;
    double extra;
    double afterTap;  // the extra after a tap; negative: the tap does nothing
  } cases[] = {
      {"closed", 0, false, false, true, 0, 240},
      {"ink to 800", 800, false, true, false, 120, -1},
      {"ink to 800, worked on", 800, true, true, false, 180, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListRig r("AP");
    Pg& pdf = *r.page('P');
    if (c.inkRight > 0) pdf.history = {inkTo(c.inkRight, 300)};
    pdf.worked = c.worked;
    r->layoutPages();
    const MarginTab tab = sides(r).marginTab(1, pdf);
    EXPECT_EQ(tab.open, c.open);
    EXPECT_EQ(tab.enabled, c.enabled);
    EXPECT_EQ(tab.key, "margin-tab:1");
    EXPECT_EQ(tab.label, c.open ? "Close the margin" : "Open a margin for notes beside the page");
    EXPECT_DOUBLE_EQ(pdf.extra(false), c.extra);
    // A margin held open by ink is not tapped; its tab state and width are all that is checked.
    if (c.afterTap < 0) continue;
    sides(r).tapMargin(pdf);
    EXPECT_TRUE(pdf.worked);
    EXPECT_DOUBLE_EQ(pdf.extra(false), c.afterTap);
    EXPECT_TRUE(sides(r).marginTab(1, pdf).open);
    sides(r).tapMargin(pdf);
    EXPECT_DOUBLE_EQ(pdf.extra(false), 0);
  }
}

TEST(SidePages, MarginTabsStandOnPdfPagesInPagedModeOnly) {
  for (const bool sheet : {false, true}) {
    SCOPED_TRACE(sheet ? "sheet" : "paged");
    ListRig r("AP", nullptr, sheet);
    r->layoutPages();
    Pg& pdf = *r.page('P');
    // The offset is in view pixels and page tops are in page units, hence the scale.
    r->offset.setY(-pdf.top * r->scale);  // the PDF page at the view's top
    const auto tabs = sides(r).marginTabs();
    if (sheet) {
      EXPECT_TRUE(tabs.isEmpty());
      continue;
    }
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_EQ(tabs[0].index, 1);
    EXPECT_DOUBLE_EQ(tabs[0].rect.width(), 30);
    EXPECT_DOUBLE_EQ(tabs[0].rect.height(), 56);
    // The tab's right edge follows the shown right edge of the page, margin included, in view
    // pixels. Vertically it is centred in the viewport, not on the page: 28 is half its height of
    // 56.
    EXPECT_NEAR(tabs[0].rect.right(), r->offset.x() + (pdf.left + Pg::width + pdf.shownExtra) * r->scale, 1e-9);
    EXPECT_NEAR(tabs[0].rect.top(), r->viewport.height() / 2 - 28, 1e-9);
  }
}

TEST(SidePages, AnAttachedSidePageIsSavedAndLoadsAgain) {
  ListRig r("AP");
  const PgRef pdf = r.page('P');
  await(sides(r).addSide(pdf));
  type(r, *pdf->side, "kept beside");
  r->enter(*pdf->side);
  await(r.save->saveNow());
  r.settle();

  // A second editor on the same folder shares nothing with the first but the files, so the text it
  // shows must have come from disk.
  InkPage note;
  note.folder = QDir(r.tmp.path());
  EditorRig again(false, note);
  // The loader takes the saver as an argument, so the saver is attached first.
  auto save = NoteSave::attach(*again);
  auto load = NoteLoad::attach(*again, save);
  journal::install(*again);
  // The rig started before the load was attached.
  again->hooks.load();
  await(load->finished());
  QCoreApplication::processEvents();
  ASSERT_EQ(again->pages.size(), 2);
  ASSERT_TRUE(again->pages[1]->side);
  EXPECT_EQ(textOf(*again->pages[1]->side).value().text, "kept beside");
}

}  // namespace
}  // namespace plumwick::test
