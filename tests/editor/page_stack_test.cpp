/*
 * Checks the list of items that the page stack builds from the editor's pages, and what those
 * items look like when painted. build() hands back the same list until something in its signature
 * changes, so tests compare addresses to see a rebuild. Painting goes to a small image whose
 * pixels are then counted by colour. The pages must be marked near by hand after show(), and page
 * state set later can still alter the painting of a list already built.
 */
#include "app/editor/page_stack.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/editor/side_pages.h"
#include "app/pdf/pdf_engine.h"
#include "tests/editor/editor_helpers.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

PdfPageInfo pageInfo(double width, double height) {
  PdfPageInfo info;
  info.width = width;
  info.height = height;
  return info;
}

int count(const PageStackList& stack, StackItem::Kind kind) {
  return int(std::count_if(stack.begin(), stack.end(), [kind](const StackItem& i) { return i.kind == kind; }));
}

// Returns a pointer into the given list, so the list must outlive it; null when the page has no
// item. The kind is compared too because an add bar carries the index of its page.
const StackItem* pageItem(const PageStackList& stack, int index) {
  for (const StackItem& i : stack)
    if (i.kind == StackItem::Kind::page && i.index == index) return &i;
  return nullptr;
}

// Paints one page element at one pixel per unit.
QImage paintPage(PageStack& stack, const StackItem& item) {
  // The item is drawn with its top left corner at (0, 0), so test areas are in page units. The
  // grey ground tells bare places from white paper.
  QImage img(int(item.rect.width()), int(item.rect.height()), QImage::Format_ARGB32_Premultiplied);
  img.fill(QColor(0xFFEEEEEE));
  QPainter p(&img);
  stack.paintPage(p, item, QRectF(QPointF(), item.rect.size()));
  return img;
}

// Counts exact matches only, so blended edge pixels are left out and thresholds sit below the full
// area. The loops include right() and bottom(), which for a QRect are its last column and row. The
// area must lie inside the image.
int inked(const QImage& img, const QRect& area, QRgb ink) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += img.pixel(x, y) == ink;
  return n;
}

int notWhite(const QImage& img, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += img.pixel(x, y) != qRgb(255, 255, 255);
  return n;
}

// A level line at y 100, 8 thick, so it covers about y 96 to 104. Each call makes a new snapshot
// object, even though the content is equal.
DocRef strokeDoc() {
  Stroke s(0xFF0000FF);
  s.points = {QPointF(100, 100), QPointF(400, 100)};
  s.widths = {8, 8};
  return std::make_shared<const Doc>(QList<Stroke>{s}, QList<TextBox>{});
}

// An A4 page (595 x 842 points) with black bars 2 points high across it,
// their tops at the given distances from the page's top, in points.
QByteArray a4WithBars(const std::vector<double>& fromTop) {
  QByteArray ops = "0 0 0 rg\n";
  // PDF counts y upwards from the page's foot, and `re` takes the lower edge. A bar 800 from the
  // top gets 842 - 800 - 2 = 40 and so reaches from 40 to 42.
  for (const double y : fromTop) ops += "0 " + QByteArray::number(842 - y - 2) + " 595 2 re f\n";
  // The references 2 0 R, 3 0 R and 4 0 R rely on the order of the objects in this list.
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>", streamObject("", ops)});
}

// The middle of the rows of column x whose pixels pass `inked`, between y0 and y1; -1 when none do.
template <class F>
double rowsMiddle(const QImage& img, int x, int y0, int y1, F inked) {
  // Averages pixel centres, hence the 0.5: rows 10 and 11 give (10.5 + 11.5) / 2 = 11, the line
  // between them. The range is cut to the image, so a window may reach past its edge.
  double sum = 0;
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y)
    if (inked(img.pixel(x, y))) sum += y + 0.5, ++n;
  return n ? sum / n : -1;
}

}  // namespace

TEST(PageStack, ScrollingWithoutNearChangesKeepsTheStack) {
  EditorRig rig(false);
  rig.show({textPage(), pdfPage(), textPage()});
  for (const PgRef& p : rig->pages) p->near = true;
  PageStack stack(*rig);
  // Holding the old list keeps its memory in use, so a rebuilt list cannot land at the same
  // address and pass for the old one.
  const auto first = stack.build();
  rig->offset += QPointF(0, -120);
  rig->viewChanged();
  EXPECT_EQ(stack.build().get(), first.get());
  // Leaving and coming back between two builds leaves no trace, as the signature is compared only
  // when build() is called.
  rig->pages[2]->near = false;
  rig->pages[2]->near = true;
  EXPECT_EQ(stack.build().get(), first.get());
  rig->pages[2]->history << strokeDoc();
  rig->pages[2]->at = 1;  // a new snapshot
  EXPECT_NE(stack.build().get(), first.get());
  const auto second = stack.build();
  rig->pages[2]->near = false;  // leaves the near range
  EXPECT_NE(stack.build().get(), second.get());
  // One build at the start, one for the new snapshot and one for the page that left; the other
  // calls got the list already there.
  EXPECT_EQ(stack.builds(), 3);
}

TEST(PageStack, AddBarsOnlyBelowPagesOfThePagedColumn) {
  EditorRig rig(false);
  rig.show({textPage(), canvasPage(), pdfPage()});
  for (const PgRef& p : rig->pages) p->near = true;
  PageStack stack(*rig);
  const auto list = stack.build();
  std::vector<int> bars;
  for (const StackItem& i : *list)
    if (i.kind == StackItem::Kind::addBar) bars.push_back(i.index);
  // The canvas page at index 1 gets no bar.
  EXPECT_EQ(bars, (std::vector<int>{0, 2}));
  const StackItem* pdf = pageItem(*list, 2);
  ASSERT_TRUE(pdf);
  for (const StackItem& i : *list) {
    if (i.kind == StackItem::Kind::addBar && i.index == 2) {
      EXPECT_DOUBLE_EQ(i.rect.top(), pdf->rect.bottom() + 8);
    }
  }
  // A canvas page is its paper with the board's preview.
  EXPECT_EQ(pageItem(*list, 1)->layers, (std::vector<PageLayer>{PageLayer::paper, PageLayer::canvasBoard}));

  EditorRig sheet(true);
  sheet.show({textPage(), pdfPage()});
  for (const PgRef& p : sheet->pages) p->near = true;
  PageStack sheetStack(*sheet);
  EXPECT_EQ(count(*sheetStack.build(), StackItem::Kind::addBar), 0);
}

TEST(PageStack, LayersBackToFront) {
  EditorRig rig(false);
  rig.show({textPage(), pdfPage()});
  for (const PgRef& p : rig->pages) p->near = true;
  // A raster layer and room on the right are set so that the PDF page's expected list covers those
  // layers as well.
  rig->pages[1]->hasLayer = true;
  rig->pages[1]->shownExtra = 200;
  PageStack stack(*rig);
  using L = PageLayer;
  EXPECT_EQ(stack.sheet(0, *rig->pages[0], std::nullopt),
            (std::vector<L>{L::paper, L::text, L::textBoxes, L::ink, L::liveInk}));
  EXPECT_EQ(stack.sheet(1, *rig->pages[1], std::nullopt),
            (std::vector<L>{L::paper, L::pdfPicture, L::marginLine, L::rasterLayer, L::highlights, L::pdfSelection,
                            L::textBoxes, L::ink, L::liveInk}));
}

TEST(PageStack, MissingPdfShowsItsTextAndKeepsItsInk) {
  EditorRig rig(false);
  auto pdf = pdfPage(600);
  pdf->history = {strokeDoc()};
  rig.show({pdf});
  pdf->near = true;
  PageStack stack(*rig);
  const auto list = stack.build();
  const StackItem* item = pageItem(*list, 0);
  ASSERT_TRUE(item);
  const QImage img = paintPage(stack, *item);
  // The area is 200 x 6 = 1200 pixels, wholly inside the 8 thick stroke, so over 1000 must be pure
  // blue.
  EXPECT_GT(inked(img, QRect(150, 97, 200, 6), qRgb(0, 0, 255)), 1000);          // the stroke
  EXPECT_GT(notWhite(img, QRect(200, int(pdf->height / 2) - 10, 320, 20)), 20);  // the text
  // With an open PDF page and no picture yet, the middle stays blank.
  pdf->pdfPage = PdfPageRef{1, 0, pageInfo(595, 842)};
  // The item is not built again: painting looks at the page's PDF reference at that moment.
  const QImage blank = paintPage(stack, *item);
  EXPECT_EQ(notWhite(blank, QRect(200, int(pdf->height / 2) - 10, 320, 20)), 0);
}

TEST(PageStack, HintOnlyOnAnEmptyFirstPage) {
  EditorRig rig(false);
  rig.show({textPage(), textPage()});
  for (const PgRef& p : rig->pages) p->near = true;
  PageStack stack(*rig);
  // Ends at y 69, above the stroke at y 100, so the last check sees the hint go and is not
  // disturbed by the ink.
  const QRect hintArea(24, 40, 300, 30);
  auto list = stack.build();
  EXPECT_GT(notWhite(paintPage(stack, *pageItem(*list, 0)), hintArea), 20);
  EXPECT_EQ(notWhite(paintPage(stack, *pageItem(*list, 1)), hintArea), 0);
  rig->pages[0]->history = {strokeDoc()};
  // The old list is let go here, so the item has to be looked up again in the new one.
  list = stack.build();
  EXPECT_EQ(notWhite(paintPage(stack, *pageItem(*list, 0)), hintArea), 0);
}

TEST(PageStack, LiveInkOnlyOnTheWorkingPage) {
  EditorRig rig(false);
  rig.show({textPage(), textPage()});
  for (const PgRef& p : rig->pages) p->near = true;
  Stroke live(0xFFFF0000);
  live.points = {QPointF(100, 200), QPointF(400, 200)};
  live.widths = {6, 6};
  // The live stroke belongs to the editor and names no page; with no page picked here, it shows on
  // the first.
  rig->stroke = live;
  PageStack stack(*rig);
  const auto list = stack.build();
  EXPECT_GT(inked(paintPage(stack, *pageItem(*list, 0)), QRect(150, 198, 200, 4), qRgb(255, 0, 0)), 500);
  EXPECT_EQ(inked(paintPage(stack, *pageItem(*list, 1)), QRect(150, 198, 200, 4), qRgb(255, 0, 0)), 0);
}

TEST(PageStack, SheetShowsAPdfPageAsHighAsItsPageSoInkMeetsThePrint) {
  // Two bars far apart show a wrong scale as well as a wrong offset, since stretching moves the
  // lower bar further.
  const std::vector<double> bars{420, 800};  // points from the top
  PdfEngine& engine = PdfEngine::shared();
  const PdfHandle doc = await(engine.openMemory(a4WithBars(bars)));
  const PdfPageInfo info = await(engine.pageInfo(doc, 0));
  // 720 / 595 is about 1.21, so the middle of the first bar, 421 points down, lies near 509 units,
  // and that of the second near 969.
  const double unitsPerPoint = Pg::width / info.width;
  auto pdf = pdfPage(info.height * unitsPerPoint);
  pdf->pdfPage = PdfPageRef{doc, 0, info};
  pdf->picture = await(engine.renderImage(doc, 0, int(Pg::width)));
  ASSERT_FALSE(pdf->picture.isNull());
  // Blue ink written over each printed bar, right of where the bars are looked at.
  QList<Stroke> ink;
  for (const double y : bars) {
    Stroke s(0xFF0000FF);
    // y + 1 is the middle of a bar 2 points high. The ink starts at x 400, which leaves column 100
    // with print alone, while column 550 crosses the ink.
    s.points = {QPointF(400, (y + 1) * unitsPerPoint), QPointF(700, (y + 1) * unitsPerPoint)};
    s.widths = {2, 2};
    ink << s;
  }
  pdf->history = {std::make_shared<const Doc>(ink, QList<TextBox>{})};

  EditorRig rig(true);
  rig.show({pdf, textPage()});
  pdf->near = true;
  const double pdfH = *pdf->fixedH;
  // Without this spare height the test would prove little. Stretching the picture over 8 extra
  // units would shift the bars by about 4 and 7.6, far beyond the 0.75 allowed below.
  ASSERT_GT(pdf->height, pdfH + 8) << "the sheet gives the page whole lines of room";
  PageStack stack(*rig);
  const auto list = stack.build();
  const QImage img = paintPage(stack, *pageItem(*list, 0));
  for (const double y : bars) {
    SCOPED_TRACE(y);
    const int at = int((y + 1) * unitsPerPoint);
    // The window of 20 rows either way holds one bar only, as the two are some 460 units apart.
    const double print = rowsMiddle(img, 100, at - 20, at + 20, [](QRgb c) { return qGray(c) < 100; });
    const double written =
        rowsMiddle(img, 550, at - 20, at + 20, [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 100; });
    ASSERT_GT(print, 0);
    ASSERT_GT(written, 0);
    EXPECT_NEAR(print, (y + 1) * unitsPerPoint, 0.75) << "the print sits where the PDF has it";
    EXPECT_NEAR(print, written, 0.75) << "and the ink on it";
  }
  // Below the PDF page, in the rest of its room, there is no paper (nor its shadow).
  EXPECT_EQ(img.pixel(360, int(pdfH) + 8), QColor(0xFFEEEEEE).rgb());
  EXPECT_EQ(img.pixel(360, int(pdfH) - 2), qRgb(255, 255, 255));
  // The document is closed last, after the page that refers to it has been painted.
  await(engine.close(doc));
}

TEST(PageStack, SidePageContentHeightIsPartOfTheSignature) {
  EditorRig rig(false);
  QList<PgRef> pages{textPage(), textPage()};
  // The side page is added before show(), so the editor's layout already takes it in when the
  // frame is read below.
  Pg& side = addSide(*pages[0]);
  rig.show(pages);
  for (const PgRef& p : rig->pages) p->near = true;
  PageStack stack(*rig);
  const auto first = stack.build();
  const double frame = side.frameH, bottom = side.contentBottom;
  side.textH = 2000;  // its text grew past the frame
  rig->layoutPages();
  // Height must grow while the frame and contentBottom stay put. A signature holding only those
  // two would hand back the old list, and the taller content would go unnoticed.
  ASSERT_GT(side.height, frame);
  ASSERT_EQ(side.frameH, frame);
  ASSERT_EQ(side.contentBottom, bottom);
  EXPECT_NE(stack.build().get(), first.get());
}

// A side page shows in its frame: its ink moved up by its scroll and cut at
// the frame's edges, and a scroll bar while its content is taller.
TEST(PageStack, SideFrameShowsItsPageScrolledAndClipped) {
  EditorRig rig(false);
  QList<PgRef> pages{pdfPage(), textPage()};
  Pg& side = addSide(*pages[0]);
  side.history = {strokeDoc()};
  side.textH = 3000;
  rig.show(pages);
  // all() reaches the side page too; the list of main pages does not hold it.
  for (Pg* p : rig->all()) p->near = true;
  rig->layoutPages();
  PageStack stack(*rig);
  const auto list = stack.build();
  const StackItem* frame = nullptr;
  for (const StackItem& i : *list)
    if (i.kind == StackItem::Kind::sideFrame) frame = &i;
  ASSERT_TRUE(frame);
  ASSERT_GT(side.height, side.frameH);
  const int above = 50;  // room above the frame, where nothing may show
  const QRgb blue = QColor(0xFF0000FF).rgb();
  auto shot = [&] {
    QImage img(int(Pg::width), int(frame->rect.height()) + above, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0xFFEEEEEE));
    QPainter p(&img);
    // Moves the frame's corner to (0, 50) in the image, so a frame-local y is found at row y + 50.
    p.translate(-frame->rect.left(), above - frame->rect.top());
    // The painted area also reaches 50 units above the frame, so anything drawn there would show
    // in the strip.
    stack.paint(p, *list, frame->rect.adjusted(0, -above, 0, 0));
    return img;
  };
  const struct {
    double scroll;
    int lineAt;  // frame-local y of the stroke; negative: out of the frame
  } cases[] = {{0, 100}, {60, 40}, {200, -100}};
  // The stroke sits at y 100 in its page, and the scroll is taken off: 100 - 60 = 40, and 100 -
  // 200 = -100, out of sight.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scroll);
    // The same list serves every scroll position, because sideY is read while painting.
    side.sideY = c.scroll;
    const QImage img = shot();
    EXPECT_EQ(inked(img, QRect(0, 0, int(Pg::width), above), blue), 0) << "nothing above the frame";
    if (c.lineAt > 0)
      EXPECT_GT(inked(img, QRect(150, above + c.lineAt - 3, 200, 6), blue), 50);
    else
      EXPECT_EQ(inked(img, QRect(0, above, int(Pg::width), img.height() - above), blue), 0);
    // The scroll bar's thumb, 4 units wide and 4 from the right edge.
    const std::optional<QRectF> thumb = rig->sidePages->scrollThumb(side);
    ASSERT_TRUE(thumb);
    // Each pixel of the thumb must differ from white, so the count equals its area. One pixel is
    // trimmed from every side to leave out blended edges, and the thumb, given in frame
    // coordinates, is moved down by the strip above.
    EXPECT_EQ(
        notWhite(img, thumb->translated(0, above).toAlignedRect().adjusted(1, 1, -1, -1)),
        thumb->toAlignedRect().adjusted(1, 1, -1, -1).width() * thumb->toAlignedRect().adjusted(1, 1, -1, -1).height());
  }
}
