/*
 * Checks the seams of the sheet layout: where handles show, how pulling one makes room on a note
 * page, and where a press adds a page. A rig builds a note from letters, such as "aP" for a note
 * page above a PDF page, and the page labels are read back after each action, with "*" for an
 * added page. A pull runs from roomStart through any number of roomPull steps to roomEnd, and
 * roomPage and roomLines hold values just during it. The last tests cover the handle widget by
 * itself.
 */
#include "app/editor/sheet_seams.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>

#include "app/editor/ink_page_state.h"
#include "app/editor/undo_journal.h"
#include "tests/design/design_helpers.h"
#include "tests/editor/page_list_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

// The height of one line in page units. Pulls are given in view pixels, so the tests multiply by
// the scale as well.
constexpr double pitch = 26.35;

// Seam i lies below page i, so the walk starts at -1 for the seam above the first page.
QList<int> shownSeams(const SheetSeams& seams, int pages) {
  QList<int> out;
  for (int i = -1; i < pages; ++i)
    if (seams.seamShown(i)) out << i;
  return out;
}

// The pages-area position of a page-space point.
QPointF at(InkPageState& s, QPointF pageSpace) {
  return s.view().map(pageSpace);
}

}  // namespace

TEST(SheetSeams, HandlesShowWhereTheSheetMeetsAPdfPage) {
  struct Case {
    QString letters;
    QList<int> shown;
  };
  // A seam shows when the page under it is a PDF page, or when it lies below a last PDF page. In
  // "PaP" seam 0 has the note page under it and stays hidden, while -1, 1 and 2 show.
  const Case cases[] = {
      {"PP", {-1, 0, 1}}, {"PaP", {-1, 1, 2}}, {"aP", {0, 1}}, {"ab", {}}, {"Pa", {-1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters.toStdString());
    ListRig r(c.letters, nullptr, true);
    SheetSeams seams(*r, nullptr);
    EXPECT_EQ(shownSeams(seams, int(c.letters.size())), c.shown);
  }

  // A note page added between two PDF pages from the seam's menu.
  ListRig r("PP", nullptr, true);
  SheetSeams seams(*r, nullptr);
  seams.seamChosen(0, "note");
  EXPECT_EQ(r.labels(), "P*P");
  EXPECT_EQ(shownSeams(seams, 3), QList<int>({-1, 1, 2})) << "no handle between the PDF page and the note page";
}

TEST(SheetSeams, PullingTheSeamAboveAPdfPageGrowsTheNotePageByLines) {
  ListRig r("aP", nullptr, true);
  SheetSeams seams(*r, nullptr);
  InkPageState& s = *r;
  Pg& note = *s.pages[0];
  const double before = note.height;
  seams.roomStart(0);
  EXPECT_EQ(r.labels(), "aP") << "no page is added";
  ASSERT_EQ(s.roomPage, &note);
  seams.roomPull(3 * pitch * s.scale);
  ASSERT_TRUE(seams.roomLines().value());
  EXPECT_EQ(*seams.roomLines().value(), std::pair(0, 3));
  EXPECT_NEAR(note.fitH, before + 3 * pitch, 1e-6);
  // Pulls add up and the sum is rounded to whole lines: 3 - 1.4 = 1.6 lines, shown as 2.
  seams.roomPull(-1.4 * pitch * s.scale);
  EXPECT_EQ(seams.roomLines().value()->second, 2) << "dragging up gives room back";
  seams.roomPull(-100 * pitch * s.scale);
  EXPECT_EQ(seams.roomLines().value()->second, 0) << "never below what the page had";
  // The sum stops at a page height of zero, though the count already reads 0 at the starting
  // height. From there the whole starting height plus two lines must be pulled to read 2.
  seams.roomPull((before + 2 * pitch) * s.scale);  // from no room at all
  EXPECT_EQ(seams.roomLines().value()->second, 2);
  seams.roomEnd();
  EXPECT_FALSE(s.roomPage);
  EXPECT_FALSE(seams.roomLines().value());
  s.layoutPages();
  EXPECT_NEAR(note.height, before + 2 * pitch, 1e-6) << "the room stays as pulled";
  EXPECT_TRUE(seams.seamShown(0));
}

TEST(SheetSeams, PullingBelowALastPdfPageAddsOneGrowingNotePage) {
  ListRig r("P", nullptr, true);
  SheetSeams seams(*r, nullptr);
  InkPageState& s = *r;
  seams.roomStart(0);
  EXPECT_EQ(r.labels(), "P*");
  ASSERT_EQ(s.roomPage, s.pages[1].get());
  EXPECT_TRUE(seams.seamShown(0)) << "the pulled seam keeps its handle";
  // Read after roomStart, which has already added the page, so the difference is the pulled room
  // alone.
  const double start = s.pages[1]->fitH;
  seams.roomPull(4 * pitch * s.scale);
  EXPECT_NEAR(s.pages[1]->fitH - start, 4 * pitch, 1e-6);
  EXPECT_EQ(seams.roomLines().value()->first, 1) << "the count belongs to the new page, below which no handle shows";
  seams.roomPull(pitch * s.scale);
  seams.roomEnd();
  EXPECT_EQ(r.labels(), "P*") << "one page for the whole drag";
  journal::undoAny(s);
  EXPECT_EQ(r.labels(), "P") << "one undo takes the added page away";
}

TEST(SheetSeams, PressesAboveTheFirstAndBelowTheLastPdfPageAddNotePages) {
  {
    ListRig r("P", nullptr, true);
    SheetSeams seams(*r, nullptr);
    InkPageState& s = *r;
    const double top = s.pages[0]->top;
    // Two lines of 26.35 are left free above a first PDF page, so y = 20 below is a press in that
    // strip.
    ASSERT_NEAR(top, 52.7, 1e-6);
    seams.pageAbove(at(s, {100, top + 10}));
    EXPECT_EQ(r.labels(), "P") << "a press on the PDF page adds nothing";
    seams.pageAbove(at(s, {100, 20}));
    EXPECT_EQ(r.labels(), "*P");
    EXPECT_EQ(s.pages[0]->top, 0) << "laid out at once, so the stroke lands on it";
    seams.pageAbove(at(s, {100, 20}));
    EXPECT_EQ(r.labels(), "*P") << "the first page is no longer a PDF page";
  }
  {
    ListRig r("P", nullptr, true);
    SheetSeams seams(*r, nullptr);
    InkPageState& s = *r;
    Pg& pdf = *s.pages[0];
    seams.openBelow(at(s, {pdf.left + 100, pdf.top + pdf.height - 10}));
    EXPECT_EQ(r.labels(), "P");
    seams.openBelow(at(s, {pdf.left + 100, pdf.top + pdf.height + 10}));
    EXPECT_EQ(r.labels(), "P*");
  }
  {
    ListRig r("P", nullptr, false);
    SheetSeams seams(*r, nullptr);
    Pg& pdf = *r->pages[0];
    seams.openBelow(at(*r, {pdf.left + 100, pdf.top + pdf.height + 10}));
    EXPECT_EQ(r.labels(), "P") << "only in the sheet layout";
  }
}

TEST(SeamHandle, CountsLines) {
  const std::pair<int, const char*> cases[] = {{1, "1 line"}, {-1, "-1 line"}, {0, "0 lines"}, {3, "3 lines"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(SeamHandle::linesText(n), text);
}

// Hovering and pulling change the ring's look by gliding, at once when
// motion is reduced.
TEST(SeamHandle, LookChangesGlideUnlessMotionIsReduced) {
  const QColor idle = SeamHandle().ringShown();
  for (const bool reduced : {false, true}) {
    test::MotionScope motion(reduced);
    SeamHandle handle;
    QEnterEvent enter(QPointF(16, 16), QPointF(16, 16), QPointF(16, 16));
    QCoreApplication::sendEvent(&handle, &enter);
    if (reduced) {
      EXPECT_EQ(handle.ringShown(), QColor::fromRgba(DsColors::muted));
    } else {
      EXPECT_EQ(handle.ringShown(), idle) << "the hover look starts from the idle ring";
    }
    // The pointer is still over the handle, so the pulled look has to win over the hover look.
    handle.set("Add a page here", 2);
    if (reduced) {
      EXPECT_EQ(handle.ringShown(), QColor::fromRgba(DsColors::accent));
    }
  }
}
