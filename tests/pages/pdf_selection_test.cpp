// The PDF text selection: the character under a point, words and lines,
// the pointer's drags and multiple clicks, copying, the line rectangles and
// their painting. The text is laid out in even boxes 10 wide and 20 high,
// lines 30 apart, from (100, 100).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "app/design/dock_button.h"
#include "app/editor/editor_bars.h"
#include "app/editor/editor_screen.h"
#include "app/formula/formula_keys.h"
#include "app/pages/pdf_text.h"
#include "tests/editor/editor_helpers.h"
#include "tests/pages/pdf_text_helpers.h"

namespace plumwick {
namespace {

constexpr std::int64_t ms = 1000;
const QString sample = "Hello big world\r\nnext line here";

// The middle of character i of `sample` laid out from (100, 100).
QPointF at(int i, double dx = 0) {
  const QRectF box = test::evenBoxes(sample)[i];
  return box.center() + QPointF(dx, 0);
}

struct FakeClipboard : FormulaClipboard {
  QStringList texts;
  void setText(const QString& text) override { texts << text; }
  void readText(std::function<void(std::optional<QString>)> done) override { done(std::nullopt); }
};

struct Rig {
  test::EditorRig rig{false};
  test::Hand mouse{rig, PointerKind::mouse};
  FakeClipboard clipboard;
  int boxesAt = 0;

  explicit Rig(int pages = 1) {
    QList<PgRef> list;
    for (int i = 0; i < pages; ++i) {
      list << test::pdfPage();
      test::setText(*list.back(), sample);
    }
    rig.show(list);
    text().useClipboard(clipboard);
    rig->targets.newBoxAt = [this](QPointF) { ++boxesAt; };
  }
  PdfText& text() { return *rig->pdfText; }
  Pg& page(int i = 0) { return *rig->pages[i]; }
  std::optional<std::pair<int, int>> selection(int i = 0) { return page(i).selection; }
  void click(QPointF p) {
    mouse.down(p);
    rig.clock.advance(50 * ms);
    mouse.up(p);
    rig.clock.advance(80 * ms);
  }
};

TEST(PdfSelection, CharacterUnderAPoint) {
  struct Case {
    const char* what;
    QPointF point;
    double reach;
    std::optional<int> found;
  };
  const Case cases[] = {
      {"inside a box", at(1), 10, 1},
      {"a box's left edge is its own", {110, 110}, 10, 1},
      {"its right edge the next one's", {120, 105}, 10, 2},
      {"8 units left of the text", {92, 110}, 10, 0},
      {"11 units left is too far", {89, 110}, 10, std::nullopt},
      {"but within a drag's 40", {70, 110}, 40, 0},
      {"under the line, nearest the point", {133, 125}, 10, 3},
      {"equally far from two: the earlier", {110, 125}, 10, 0},
      {"between lines, nearest the point", {104, 126}, 10, 17},
      {"the line break's empty boxes are never hit", {0, 0}, 10, std::nullopt},
  };
  Rig r;
  for (const Case& c : cases) EXPECT_EQ(r.text().pdfCharAt(c.point, c.reach), c.found) << c.what;
  // Text that was not usable has no boxes: nothing anywhere.
  r.page().pdfBoxes.clear();
  EXPECT_FALSE(r.text().pdfCharAt(at(1), 1000));
}

TEST(PdfSelection, WordsAndLinesAroundACharacter) {
  struct Case {
    int i, clicks;
    std::pair<int, int> unit;
  };
  const Case cases[] = {
      {1, 2, {0, 4}},     // "Hello"
      {0, 2, {0, 4}},     // from its first letter
      {12, 2, {10, 14}},  // "world" stops before the line break
      {5, 2, {5, 5}},     // a space of its own
      {17, 2, {17, 20}},  // "next"
      {28, 2, {27, 30}},  // "here" at the very end
      {26, 2, {26, 26}},  // the space before it
      {7, 3, {0, 15}},    // the line, with its carriage return
      {20, 3, {17, 30}},  // the last line
  };
  Rig r;
  for (const Case& c : cases) EXPECT_EQ(r.text().pdfWordAround(c.i, c.clicks), c.unit) << c.i << " " << c.clicks;
}

TEST(PdfSelection, DragSelectsFromThePressedCharacter) {
  Rig r;
  r.mouse.down(at(0));
  EXPECT_FALSE(r.selection()) << "a single press selects nothing";
  EXPECT_EQ(r.rig->pdfAnchor, 0);
  r.mouse.move(at(3));
  EXPECT_EQ(r.selection(), std::pair(0, 4));
  // Backwards past the start, then off the text within 40 units: still extending.
  r.mouse.move(at(8));
  EXPECT_EQ(r.selection(), std::pair(0, 9));
  r.mouse.move(QPointF(280, 110));
  EXPECT_EQ(r.selection(), std::pair(0, 15));
  // Beyond every character's 40 units the selection stays as it was.
  r.mouse.move(QPointF(600, 110));
  EXPECT_EQ(r.selection(), std::pair(0, 15));
  r.mouse.up(QPointF(600, 110));
  EXPECT_FALSE(r.rig->pdfAnchor);
  EXPECT_EQ(r.selection(), std::pair(0, 15)) << "the selection stays after the release";
  EXPECT_EQ(r.text().selectedPage(), &r.page());
  // The next press clears it, and its tick tells the painter.
  const auto tick = r.page().selectionTick.value();
  r.mouse.down(QPointF(400, 600));
  EXPECT_FALSE(r.selection());
  EXPECT_GT(r.page().selectionTick.value(), tick);
  EXPECT_FALSE(r.text().selectedPage());
}

TEST(PdfSelection, DoubleClickSelectsAWordAndDraggingGrowsByWords) {
  Rig r;
  // 8 units left of "Hello": within reach of a press, so no text box.
  const QPointF beside(92, 110);
  r.click(beside);
  r.mouse.down(beside);
  EXPECT_EQ(r.selection(), std::pair(0, 5));
  EXPECT_EQ(r.boxesAt, 0);
  ASSERT_TRUE(r.text().wordAnchor());
  r.mouse.move(at(12));
  EXPECT_EQ(r.selection(), std::pair(0, 15)) << "grows to the whole word under the pointer";
  r.mouse.move(at(7));
  EXPECT_EQ(r.selection(), std::pair(0, 9)) << "and back, never giving up the clicked word";
  r.mouse.up(at(7));
  EXPECT_FALSE(r.text().wordAnchor());
  // Moving afterwards changes nothing.
  r.mouse.move(at(14));
  EXPECT_EQ(r.selection(), std::pair(0, 9));
}

TEST(PdfSelection, TripleClickSelectsTheLineAndDoubleClickOnBlankPaperMakesABox) {
  Rig r;
  r.click(at(20));
  r.click(at(20));
  r.mouse.down(at(20));
  EXPECT_EQ(r.selection(), std::pair(17, 31));
  r.mouse.up(at(20));
  // Far from any character, a double click is for a text box.
  r.rig.clock.advance(1000 * ms);
  r.click(QPointF(400, 600));
  r.mouse.down(QPointF(400, 600));
  EXPECT_EQ(r.boxesAt, 1);
  EXPECT_FALSE(r.selection());
}

TEST(PdfSelection, ASelectionOnAnotherPageClearsTheFirst) {
  Rig r(2);
  r.rig->enter(r.page(0));
  r.text().pdfSelect(4, 0);
  EXPECT_EQ(r.selection(0), std::pair(0, 5));
  const auto tick = r.page(0).selectionTick.value();
  r.rig->enter(r.page(1));
  r.text().pdfSelect(6, 8);
  EXPECT_FALSE(r.selection(0));
  EXPECT_GT(r.page(0).selectionTick.value(), tick);
  EXPECT_EQ(r.selection(1), std::pair(6, 9));
  EXPECT_EQ(r.text().selectedPage(), &r.page(1));
  // The same range again is no change and no repaint.
  const auto again = r.page(1).selectionTick.value();
  r.text().pdfSelect(8, 6);
  EXPECT_EQ(r.page(1).selectionTick.value(), again);
}

TEST(PdfSelection, CtrlCCopiesTheSelectionWithoutSurroundingBlanks) {
  Rig r;
  struct Case {
    const char* what;
    QKeyCombination keys;
    bool repeat;
    bool copies;
  };
  const Case cases[] = {
      {"Ctrl+C", Qt::ControlModifier | Qt::Key_C, false, true},
      {"Meta+C", Qt::MetaModifier | Qt::Key_C, false, true},
      {"a held key repeats nothing", Qt::ControlModifier | Qt::Key_C, true, false},
      {"Ctrl+Shift+C", Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_C, false, false},
      {"Ctrl+Meta+C", Qt::ControlModifier | Qt::MetaModifier | Qt::Key_C, false, false},
      {"plain C", QKeyCombination(Qt::Key_C), false, false},
      {"Ctrl+X", Qt::ControlModifier | Qt::Key_X, false, false},
  };
  r.text().pdfSelect(9, 19);  // " world\r\nnex"
  for (const Case& c : cases) {
    r.clipboard.texts.clear();
    EXPECT_EQ(r.text().copyKey(c.keys, c.repeat), c.copies) << c.what;
    EXPECT_EQ(r.clipboard.texts, c.copies ? QStringList{"world\r\nnex"} : QStringList{}) << c.what;
  }
  // A selection running past the text copies up to its end.
  r.clipboard.texts.clear();
  r.page().selection = std::pair(26, 99);
  r.text().copyPdfSelection();
  EXPECT_EQ(r.clipboard.texts, QStringList{"here"});
  // Without a selection Ctrl+C is left to others.
  r.text().pdfClearSelection();
  r.clipboard.texts.clear();
  EXPECT_FALSE(r.text().copyKey(Qt::ControlModifier | Qt::Key_C, false));
  r.text().copyPdfSelection();
  EXPECT_TRUE(r.clipboard.texts.isEmpty());
}

TEST(PdfSelection, TheBarsOfferCopyWhileThereIsASelection) {
  Rig r;
  EditorScreen screen(*r.rig);
  screen.resize(1280, 800);
  screen.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(screen.bars().contextItems().empty());
  int rebuilds = 0;
  QObject::connect(r.rig.state.get(), &InkPageState::rebuild, [&] { ++rebuilds; });
  r.text().pdfSelect(0, 4);
  EXPECT_EQ(rebuilds, 1) << "the bars look again when a selection appears";
  r.text().pdfSelect(0, 8);
  EXPECT_EQ(rebuilds, 1) << "not while it only changes";
  QCoreApplication::processEvents();
  const auto items = screen.bars().contextItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].label, "Copy");
  EXPECT_EQ(items[0].icon.code, U'\uE1CA');
  auto* copy = screen.findChild<DockButton*>("Copy");
  ASSERT_TRUE(copy);
  copy->activate();
  EXPECT_EQ(r.clipboard.texts, QStringList{"Hello big"});
  // A colour previewed on the selection offers no copy.
  r.page().selectionHl = 0xFFFEEAB7;
  EXPECT_TRUE(screen.bars().contextItems().empty());
  r.page().selectionHl.reset();
  r.text().pdfClearSelection();
  EXPECT_EQ(rebuilds, 2);
  QCoreApplication::processEvents();
  EXPECT_TRUE(screen.bars().contextItems().empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(screen.findChild<DockButton*>("Copy")) << "the bar took the button away";
}

TEST(PdfSelection, LineRectanglesMergeEachLine) {
  Rig r;
  EXPECT_TRUE(selectionRects(r.page()).isEmpty());
  r.text().pdfSelect(2, 20);
  EXPECT_EQ(selectionRects(r.page()), (QList<QRectF>{QRectF(120, 100, 130, 20), QRectF(100, 130, 40, 20)}));
  EXPECT_EQ(charRects(r.page(), 0, 999), (QList<QRectF>{QRectF(100, 100, 150, 20), QRectF(100, 130, 140, 20)}));
  // A character further left on the same line starts a rectangle of its own.
  r.page().pdfBoxes[4] = QRectF(50, 100, 10, 20);
  EXPECT_EQ(charRects(r.page(), 2, 6), (QList<QRectF>{QRectF(120, 100, 20, 20), QRectF(50, 100, 110, 20)}));
}

TEST(PdfSelection, SelectionPaintsRoundedFillsOrThePreviewMarks) {
  Rig r;
  r.text().pdfSelect(0, 4);
  const auto paint = [&](std::uint32_t colour) {
    QImage image(720, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    SelectionPainter(r.page(), colour).paint(p, 300);
    return image;
  };
  const QImage fill = paint(0xFF4F7CF7);
  EXPECT_EQ(fill.pixel(120, 110), 0xFF4F7CF7);
  EXPECT_EQ(fill.pixel(99, 110), 0xFF4F7CF7) << "grown by 1 unit";
  EXPECT_EQ(fill.pixel(97, 110), 0xFFFFFFFF);
  EXPECT_EQ(fill.pixel(160, 110), 0xFFFFFFFF) << "only the selected characters";
  EXPECT_NE(fill.pixel(99, 99), 0xFF4F7CF7) << "rounded corners";
  // While the highlighter previews, the selection shows as its marks.
  r.page().selectionHl = 0xFFFEEAB7;
  const QImage preview = paint(0xFF4F7CF7);
  EXPECT_NE(preview.pixel(120, 110), 0xFF4F7CF7);
  EXPECT_NE(preview.pixel(120, 110), 0xFFFFFFFF);
  EXPECT_EQ(preview.pixel(160, 110), 0xFFFFFFFF);
  // The painter follows the page's tick.
  EXPECT_EQ(&SelectionPainter(r.page(), 0).repaint(), &r.page().selectionTick);
}

}  // namespace
}  // namespace plumwick
