#include "app/editor/page_stack.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "tests/editor/editor_helpers.h"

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

const StackItem* pageItem(const PageStackList& stack, int index) {
  for (const StackItem& i : stack)
    if (i.kind == StackItem::Kind::page && i.index == index) return &i;
  return nullptr;
}

// Paints one page element at one pixel per unit.
QImage paintPage(PageStack& stack, const StackItem& item) {
  QImage img(int(item.rect.width()), int(item.rect.height()), QImage::Format_ARGB32_Premultiplied);
  img.fill(QColor(0xFFEEEEEE));
  QPainter p(&img);
  stack.paintPage(p, item, QRectF(QPointF(), item.rect.size()));
  return img;
}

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

DocRef strokeDoc() {
  Stroke s(0xFF0000FF);
  s.points = {QPointF(100, 100), QPointF(400, 100)};
  s.widths = {8, 8};
  return std::make_shared<const Doc>(QList<Stroke>{s}, QList<TextBox>{});
}

}  // namespace

TEST(PageStack, ScrollingWithoutNearChangesKeepsTheStack) {
  EditorRig rig(false);
  rig.show({textPage(), pdfPage(), textPage()});
  for (const PgRef& p : rig->pages) p->near = true;
  PageStack stack(*rig);
  const auto first = stack.build();
  rig->offset += QPointF(0, -120);
  rig->viewChanged();
  EXPECT_EQ(stack.build().get(), first.get());
  rig->pages[2]->near = false;
  rig->pages[2]->near = true;
  EXPECT_EQ(stack.build().get(), first.get());
  rig->pages[2]->history << strokeDoc();
  rig->pages[2]->at = 1;  // a new snapshot
  EXPECT_NE(stack.build().get(), first.get());
  const auto second = stack.build();
  rig->pages[2]->near = false;  // leaves the near range
  EXPECT_NE(stack.build().get(), second.get());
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
  EXPECT_EQ(bars, (std::vector<int>{0, 2}));
  const StackItem* pdf = pageItem(*list, 2);
  ASSERT_TRUE(pdf);
  for (const StackItem& i : *list) {
    if (i.kind == StackItem::Kind::addBar && i.index == 2) {
      EXPECT_DOUBLE_EQ(i.rect.top(), pdf->rect.bottom() + 8);
    }
  }
  EXPECT_TRUE(pageItem(*list, 1)->layers.empty());  // the canvas board draws itself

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
  EXPECT_GT(inked(img, QRect(150, 97, 200, 6), qRgb(0, 0, 255)), 1000);          // the stroke
  EXPECT_GT(notWhite(img, QRect(200, int(pdf->height / 2) - 10, 320, 20)), 20);  // the text
  // With an open PDF page and no picture yet, the middle stays blank.
  pdf->pdfPage = PdfPageRef{1, 0, pageInfo(595, 842)};
  const QImage blank = paintPage(stack, *item);
  EXPECT_EQ(notWhite(blank, QRect(200, int(pdf->height / 2) - 10, 320, 20)), 0);
}

TEST(PageStack, HintOnlyOnAnEmptyFirstPage) {
  EditorRig rig(false);
  rig.show({textPage(), textPage()});
  for (const PgRef& p : rig->pages) p->near = true;
  PageStack stack(*rig);
  const QRect hintArea(24, 40, 300, 30);
  auto list = stack.build();
  EXPECT_GT(notWhite(paintPage(stack, *pageItem(*list, 0)), hintArea), 20);
  EXPECT_EQ(notWhite(paintPage(stack, *pageItem(*list, 1)), hintArea), 0);
  rig->pages[0]->history = {strokeDoc()};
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
  rig->stroke = live;
  PageStack stack(*rig);
  const auto list = stack.build();
  EXPECT_GT(inked(paintPage(stack, *pageItem(*list, 0)), QRect(150, 198, 200, 4), qRgb(255, 0, 0)), 500);
  EXPECT_EQ(inked(paintPage(stack, *pageItem(*list, 1)), QRect(150, 198, 200, 4), qRgb(255, 0, 0)), 0);
}
