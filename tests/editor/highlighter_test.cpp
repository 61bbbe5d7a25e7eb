// The text highlighter through the editor: drags across PDF text, page text
// and text boxes snap to words, preview while they run and toggle at the up;
// PDF highlights merge with touching ones of their colour and multiply into
// the page's picture; the tool button highlights a selection at once.
#include "app/tools/highlighter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "app/design/dock_button.h"
#include "app/editor/editor_bars.h"
#include "app/editor/editor_screen.h"
#include "app/editor/highlight_marks.h"
#include "app/editor/page_pictures.h"
#include "app/editor/page_stack.h"
#include "app/editor/pages_area.h"
#include "app/editor/undo_journal.h"
#include "app/model/markdown.h"
#include "app/model/text_box_geometry.h"
#include "app/pages/page_text.h"
#include "app/pages/page_text_layer.h"
#include "app/pages/page_texts.h"
#include "app/pages/text_field.h"
#include "app/pages/text_focus.h"
#include "tests/editor/editor_helpers.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

constexpr std::uint32_t yellow = 0xFFFEEAB7, blue = 0xFFC5D4FC;

// "Fractions are parts" over "of a whole": 8 units a character from x = 100,
// the lines 12 high at y = 100 and 120; the line break has no boxes.
const QString pdfWords = "Fractions are parts\r\nof a whole";

QVector<QRectF> pdfBoxes() {
  QVector<QRectF> boxes;
  int column = 0;
  double y = 100;
  for (const QChar c : pdfWords) {
    if (c == '\r' || c == '\n') {
      boxes << QRectF();
      if (c == '\n') column = 0, y = 120;
      continue;
    }
    boxes << QRectF(100 + 8 * column++, y, 8, 12);
  }
  return boxes;
}

// The middle of character i.
QPointF charMiddle(int i) {
  return pdfBoxes()[i].center();
}

PgRef pdfTextPage() {
  PgRef p = pdfPage();
  p->pdfText = pdfWords;
  p->pdfBoxes = pdfBoxes();
  return p;
}

struct PdfRig {
  EditorRig rig{false};
  PgRef page = pdfTextPage();
  Hand mouse{rig, PointerKind::mouse};
  PdfRig() {
    rig.show({page});
    pdfTextStandIn(*rig);
    rig->tool = Tool::highlighter;
  }
  const QList<PdfHighlight>& marks() const { return page->doc()->highlights(); }
  // A drag of the mouse from character a to character b.
  void drag(int a, int b) {
    rig.clock.advance(1000000);
    if (a == b)
      mouse.drag({charMiddle(a)});
    else
      mouse.drag({charMiddle(a), (charMiddle(a) + charMiddle(b)) / 2, charMiddle(b)});
  }
};

// Highlights as (from, to, colour), in order.
std::vector<std::tuple<int, int, std::uint32_t>> spans(const QList<PdfHighlight>& list) {
  std::vector<std::tuple<int, int, std::uint32_t>> out;
  for (const PdfHighlight& h : list) out.emplace_back(h.from, h.to, h.color);
  return out;
}

}  // namespace

TEST(Highlighter, WordsSnapOutwardsFromTheDraggedRange) {
  struct Case {
    int anchor, focus;
    bool pdf;
    std::pair<int, int> range;
  };
  const QString text = "Halves and quarters";
  const Case cases[] = {
      {2, 8, false, {0, 10}},     // from inside one word to inside the next
      {8, 2, false, {0, 10}},     // either way round
      {13, 13, false, {11, 19}},  // a caret inside a word: the word
      {6, 6, false, {0, 6}},      // a caret at a word's end: that word
      {3, 3, true, {0, 6}},       // a PDF character: its word
      {6, 6, true, {0, 10}},      // a PDF space: the words it touches
      {-5, 99, false, {0, 19}},   // clamped
  };
  for (const Case& c : cases)
    EXPECT_EQ(wordRange(text, c.anchor, c.focus, c.pdf), c.range) << c.anchor << " " << c.focus << " " << c.pdf;
}

TEST(Highlighter, PdfHighlightsToggleAndMergeWithTouchingOnesOfTheirColour) {
  struct Case {
    const char* name;
    std::vector<std::tuple<int, int, std::uint32_t>> before;
    int start, end;
    std::uint32_t colour;
    std::vector<std::tuple<int, int, std::uint32_t>> after;
  };
  const Case cases[] = {
      {"a new highlight", {}, 0, 13, yellow, {{0, 13, yellow}}},
      {"over itself it goes", {{0, 13, yellow}}, 0, 13, yellow, {}},
      {"part of it: the rest stays", {{0, 13, yellow}}, 10, 13, yellow, {{0, 10, yellow}}},
      {"the middle: both sides stay", {{0, 19, yellow}}, 10, 13, yellow, {{0, 10, yellow}, {13, 19, yellow}}},
      {"meeting end to end: one", {{0, 9, yellow}}, 9, 13, yellow, {{0, 13, yellow}}},
      {"meeting from behind: one", {{14, 19, yellow}}, 10, 14, yellow, {{10, 19, yellow}}},
      {"overlapping: one", {{0, 13, yellow}}, 10, 19, yellow, {{0, 19, yellow}}},
      {"another colour meeting stays", {{0, 9, blue}}, 9, 13, yellow, {{0, 9, blue}, {9, 13, yellow}}},
      {"another colour overlapping goes whole", {{0, 13, blue}}, 10, 19, yellow, {{10, 19, yellow}}},
      {"only blanks: nothing is added", {}, 9, 10, yellow, {}},
      {"far ones stay in order",
       {{21, 23, blue}, {30, 31, yellow}},
       0,
       9,
       yellow,
       {{21, 23, blue}, {30, 31, yellow}, {0, 9, yellow}}},
  };
  const QVector<QRectF> boxes = pdfBoxes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QList<PdfHighlight> before;
    for (const auto& [f, t, colour] : c.before) before << PdfHighlight(colour, f, t, highlightRects(boxes, f, t));
    const QList<PdfHighlight> after = toggledPdfHighlights(before, pdfWords, boxes, c.start, c.end, c.colour);
    EXPECT_EQ(spans(after), c.after);
    for (const PdfHighlight& h : after) {
      EXPECT_EQ(h.rects, highlightRects(boxes, h.from, h.to));
      const bool kept = std::any_of(before.begin(), before.end(), [&](const PdfHighlight& b) { return b == h; });
      const bool freshId =
          std::none_of(before.begin(), before.end(), [&](const PdfHighlight& b) { return b.id == h.id; });
      EXPECT_TRUE(kept || freshId) << h.from << ".." << h.to;
    }
  }
}

TEST(Highlighter, LineRectsJoinTheCharactersOfEachLine) {
  const QVector<QRectF> boxes = pdfBoxes();
  EXPECT_EQ(highlightRects(boxes, 0, 13), (QList<PageRect>{{100, 100, 204, 112}}));
  EXPECT_EQ(highlightRects(boxes, 14, 23), (QList<PageRect>{{212, 100, 252, 112}, {100, 120, 116, 132}}));
  EXPECT_TRUE(highlightRects(boxes, 19, 21).isEmpty());
  EXPECT_EQ(highlightRects(boxes, 28, 99).size(), 1);
}

TEST(Highlighter, ADragAcrossPdfWordsHighlightsThemWholeInOneStep) {
  PdfRig r;
  // From the middle of "Fractions" to the middle of "are", the preview on the way.
  r.rig.clock.advance(1000000);
  r.mouse.down(charMiddle(3));
  r.mouse.move(charMiddle(7));
  r.mouse.move(charMiddle(11));
  EXPECT_EQ(r.page->selectionHl, yellow);
  EXPECT_EQ(r.page->selection, (std::pair{0, 13}));
  EXPECT_TRUE(r.marks().isEmpty());
  r.mouse.up(charMiddle(11));
  EXPECT_FALSE(r.page->selectionHl);
  EXPECT_FALSE(r.page->selection);
  ASSERT_EQ(r.marks().size(), 1);
  EXPECT_EQ(spans(r.marks()), (std::vector<std::tuple<int, int, std::uint32_t>>{{0, 13, yellow}}));
  EXPECT_EQ(r.marks()[0].rects, (QList<PageRect>{{100, 100, 204, 112}}));
  EXPECT_EQ(r.rig->journal.size(), 1);

  // A press and release on one character: its word. The same again: gone.
  r.drag(16, 16);
  EXPECT_EQ(spans(r.marks()), (std::vector<std::tuple<int, int, std::uint32_t>>{{0, 13, yellow}, {14, 19, yellow}}));
  r.drag(16, 16);
  EXPECT_EQ(spans(r.marks()), (std::vector<std::tuple<int, int, std::uint32_t>>{{0, 13, yellow}}));
  // Over "are" again: "are" goes, the rest stays as a highlight of its own.
  const QString id = r.marks()[0].id;
  r.drag(10, 12);
  ASSERT_EQ(r.marks().size(), 1);
  EXPECT_EQ(spans(r.marks()), (std::vector<std::tuple<int, int, std::uint32_t>>{{0, 10, yellow}}));
  EXPECT_NE(r.marks()[0].id, id);
  EXPECT_EQ(r.rig->journal.size(), 4);
  journal::undoAny(*r.rig);
  EXPECT_EQ(r.marks()[0].id, id);
}

TEST(Highlighter, ACancelledDragOrASecondFingerChangesNothing) {
  PdfRig r;
  r.mouse.down(charMiddle(3));
  r.mouse.move(charMiddle(11));
  r.mouse.cancel(charMiddle(11));
  EXPECT_TRUE(r.marks().isEmpty());
  EXPECT_FALSE(r.page->selectionHl);
  EXPECT_FALSE(r.page->selection);

  Hand finger{r.rig, PointerKind::touch};
  Hand second{r.rig, PointerKind::touch};
  r.rig->handDraws = true;
  r.rig.clock.advance(1000000);
  finger.down(charMiddle(3));
  finger.move(charMiddle(11));
  PointerEvent two = second.event(PointerPhase::down, charMiddle(25));
  two.pointer = 77;
  r.rig->down(two);
  EXPECT_FALSE(r.rig->highlighter->drag());
  finger.up(charMiddle(11));
  EXPECT_TRUE(r.marks().isEmpty());
  EXPECT_TRUE(r.rig->journal.isEmpty());
}

TEST(Highlighter, APressOnNoTextDrawsAMarkerStroke) {
  PdfRig r;
  r.mouse.drag({{400, 600}, {450, 610}, {500, 600}});
  EXPECT_TRUE(r.marks().isEmpty());
  ASSERT_EQ(r.page->doc()->strokes().size(), 1);
  EXPECT_EQ(r.page->doc()->strokes()[0].color, markerPaint(yellow).rgba());
}

TEST(Highlighter, TheHighlightMultipliesIntoThePagesPicture) {
  // An engine whose pages are white.
  class WhitePdf : public RecordingPdf {
   public:
    QFuture<PdfPixels> renderPixels(PdfHandle, int, int width, QRect area) override {
      const int w = area.isNull() ? width : area.width();
      const int h = area.isNull() ? int(std::lround(width * 842.0 / 595)) : area.height();
      return QtFuture::makeReadyFuture(PdfPixels{w, h, QByteArray(w * h * 4, char(0xff))});
    }
    QFuture<QImage> renderImage(PdfHandle d, int p, int width, QRect area) override {
      const PdfPixels px = renderPixels(d, p, width, area).result();
      QImage image(px.width, px.height, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::white);
      return QtFuture::makeReadyFuture(image);
    }
  };
  ManualFrameClock clock;
  Lab flags;
  WhitePdf pdf;
  InkPageState::Hooks hooks;
  hooks.animationsOff = [] { return true; };
  InkPageState state(InkPage{}, clock, pdf, flags, std::move(hooks));
  PagePictures pictures(state);
  PageStack stack(state, &pictures);
  state.start();
  PgRef page = pdfTextPage();
  page->fixedH = 720 * 842.0 / 595;
  PdfPageInfo a4;
  a4.width = 595;
  a4.height = 842;
  page->pdfPage = PdfPageRef{1, 0, a4};
  page->extrasAsked = true;  // its text is the test's, not the white engine's
  state.pages = {page};
  state.settle(QSizeF(1000, 800));
  state.viewChanged();
  pdfTextStandIn(state);
  state.tool = Tool::highlighter;
  auto settle = [&] {
    for (int i = 0; i < 20; ++i) {
      clock.advance(100000);
      clock.drawFrame();
      QCoreApplication::processEvents();
    }
  };
  auto paint = [&] {
    QImage frame(1000, 800, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&frame);
    p.setTransform(state.view());
    stack.paint(p, *stack.build(), state.view().inverted().mapRect(QRectF(frame.rect())));
  };
  settle();
  ASSERT_FALSE(page->picture.isNull());

  // "Fractions" in yellow; the next paint asks for the picture again, multiplied.
  auto at = [&](QPointF p) {
    PointerEvent e;
    e.kind = PointerKind::mouse;
    e.pointer = PointerEvent::mouseId;
    e.position = state.offset + state.scale * (p + QPointF(page->left, page->top));
    e.globalPosition = e.position;
    e.buttons = PointerEvent::primaryButton;
    e.timeUs = clock.nowUs();
    return e;
  };
  PointerEvent e = at(charMiddle(2));
  e.phase = PointerPhase::down;
  state.down(e);
  e = at(charMiddle(6));
  e.phase = PointerPhase::move;
  state.move(e);
  e.phase = PointerPhase::up;
  e.buttons = 0;
  state.up(e);
  ASSERT_EQ(page->doc()->highlights().size(), 1);
  paint();
  settle();
  paint();
  settle();
  ASSERT_EQ(page->pictureHl, hlKey(page->doc()->highlights()));
  const double k = page->picture.width() / 720.0;
  const QRgb in = page->picture.pixel(QPoint(int(130 * k), int(106 * k)));
  const QRgb out = page->picture.pixel(QPoint(int(130 * k), int(300 * k)));
  EXPECT_EQ(QColor(in), QColor(254, 234, 183));
  EXPECT_EQ(QColor(out), QColor(Qt::white));
  state.dispose();
}

namespace {

// An editor screen on a note page with text and a text box, its text
// fields laid out in the pages area as the program has them.
struct ScreenRig {
  QTemporaryDir tmp;
  std::unique_ptr<EditorRig> rig;
  std::unique_ptr<EditorScreen> screen;
  PgRef page;

  ScreenRig() {
    InkPage note;
    note.folder = QDir(tmp.path());
    rig = std::make_unique<EditorRig>(false, note);
    PageEntry entry = PageEntry::flow();
    entry.md = "pages/" + entry.id + ".md";
    entry.ink = "pages/" + entry.id + ".ink.json";
    page = std::make_shared<Pg>(entry);
    page->files.emplace(tmp.path(), entry, false);
    const TextBox box(QPointF(100, 500), "one two three", 1.55, 17, "box");
    page->history = {std::make_shared<const Doc>(QList<Stroke>{}, QList<TextBox>{box})};
    st().pages = {page};
    st().dir = QDir(tmp.path());
    screen = std::make_unique<EditorScreen>(st());
    st().hooks.wire(*page);
    screen->resize(1000, 900);
    screen->show();
    screen->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    textOf(*page).load("Halves and quarters");
    rig->clock.advance(2000000);
    screen->refresh();
    QCoreApplication::processEvents();
  }
  ~ScreenRig() {
    screen.reset();
    st().dispose();
  }
  InkPageState& st() { return **rig; }
  PagesArea& area() { return screen->pagesArea(); }
  TextField& field() { return *area().texts().fieldOf(*page); }
  PageText& text() { return textOf(*page); }
  TextBox box() const { return page->doc()->texts().front(); }

  // The area's pixel in the middle of character i of the page text.
  QPointF textPixel(int i) {
    const auto l = field().layout();
    const QRectF a = l->caretRect({i, Affinity::downstream}), b = l->caretRect({i + 1, Affinity::upstream});
    return field().toPixels(QRectF(QPointF((a.x() + b.x()) / 2, a.center().y()), QSizeF())).topLeft();
  }
  // A page point of the box's first line just after character i.
  QPointF boxPoint(int index) {
    const TextBox b = box();
    const double y = b.at().y() + textBox::padding + 8;
    for (double x = b.at().x(); x < b.at().x() + 300; x += 0.5)
      if (textBox::indexAt(b, QPointF(x, y), st().boxLook()) == index) return QPointF(x + 1, y);
    ADD_FAILURE() << "no place for " << index;
    return {};
  }
  QPointF pagePixel(QPointF onPage) { return st().view().map(QPointF(page->left, page->top) + onPage); }

  void mouse(QEvent::Type type, QPointF at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, area().mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&area(), &e);
  }
  void drag(QPointF from, QPointF to) {
    rig->clock.advance(1000000);
    mouse(QEvent::MouseButtonPress, from);
    mouse(QEvent::MouseMove, (from + to) / 2);
    mouse(QEvent::MouseMove, to);
    mouse(QEvent::MouseButtonRelease, to);
  }
  QList<Mark> highlights() const {
    QList<Mark> out;
    for (const Mark& m : textOf(*page).marks())
      if (m.kind == Kind::highlight) out << m;
    return out;
  }
};

Mark highlightMark(int start, int end, std::uint32_t colour = yellow) {
  return Mark(Kind::highlight, start, end, std::int64_t(colour));
}

}  // namespace

TEST(Highlighter, ADragInPageTextHighlightsWholeWordsAsATextStep) {
  ScreenRig r;
  r.st().tool = Tool::highlighter;
  const qsizetype steps = r.st().journal.size();
  // From inside "Halves" to inside "and", previewed on the way.
  r.rig->clock.advance(1000000);
  r.mouse(QEvent::MouseButtonPress, r.textPixel(2));
  r.mouse(QEvent::MouseMove, r.textPixel(5));
  r.mouse(QEvent::MouseMove, r.textPixel(8));
  ASSERT_TRUE(r.text().preview());
  EXPECT_EQ(*r.text().preview(), (TextPreview{TextRange{0, 10}, yellow}));
  EXPECT_TRUE(r.highlights().isEmpty());
  r.mouse(QEvent::MouseButtonRelease, r.textPixel(8));
  EXPECT_FALSE(r.text().preview());
  EXPECT_EQ(r.highlights(), QList<Mark>{highlightMark(0, 10)});
  EXPECT_EQ(r.st().journal.size(), steps + 1);
  EXPECT_EQ(r.st().journal.back().kind, "t");

  // A press and release inside "quarters" takes that word; over it again takes it off.
  r.drag(r.textPixel(14), r.textPixel(14));
  EXPECT_EQ(r.highlights(), (QList<Mark>{highlightMark(0, 10), highlightMark(11, 19)}));
  r.drag(r.textPixel(14), r.textPixel(14));
  EXPECT_EQ(r.highlights(), QList<Mark>{highlightMark(0, 10)});
  // Another colour replaces it within the range only.
  r.st().hlColour = blue;
  r.drag(r.textPixel(8), r.textPixel(8));
  EXPECT_EQ(r.highlights(), (QList<Mark>{highlightMark(0, 7), highlightMark(7, 10, blue)}));
  EXPECT_EQ(r.st().journal.size(), steps + 4);
  journal::undoAny(r.st());
  EXPECT_EQ(r.highlights(), QList<Mark>{highlightMark(0, 10)});
}

TEST(Highlighter, ADragInATextBoxHighlightsItsWordsAsOneStep) {
  ScreenRig r;
  r.st().tool = Tool::highlighter;
  const qsizetype steps = r.st().journal.size();
  r.rig->clock.advance(1000000);
  r.mouse(QEvent::MouseButtonPress, r.pagePixel(r.boxPoint(1)));
  r.mouse(QEvent::MouseMove, r.pagePixel(r.boxPoint(5)));
  const auto& preview = r.st().highlighter->boxPreview.value();
  ASSERT_TRUE(preview);
  EXPECT_EQ(*preview, (BoxPreview{"box", 0, 7, yellow}));
  // The box layer shows it.
  PageStack& stack = r.area().stack();
  ASSERT_TRUE(stack.boxPreview);
  const std::optional<Preview> shown = stack.boxPreview(*r.page, r.box());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->start, 0);
  EXPECT_EQ(shown->end, 7);
  // The drag stays with the box even out of it.
  r.mouse(QEvent::MouseMove, r.pagePixel(r.boxPoint(5) + QPointF(0, 200)));
  r.mouse(QEvent::MouseButtonRelease, r.pagePixel(r.boxPoint(5)));
  EXPECT_FALSE(r.st().highlighter->boxPreview.value());
  const TextBox after = r.box();
  EXPECT_EQ(after.id(), "box");
  EXPECT_EQ(after.at(), QPointF(100, 500));
  const Styled styled = parseMarkdown(after.text());
  QList<Mark> marks;
  for (const Mark& m : styled.marks())
    if (m.kind == Kind::highlight) marks << m;
  EXPECT_EQ(marks, QList<Mark>{highlightMark(0, 7)});
  EXPECT_EQ(styled.text(), "one two three");
  EXPECT_EQ(r.st().journal.size(), steps + 1);
  EXPECT_EQ(r.st().journal.back().kind, "i");
  EXPECT_TRUE(r.highlights().isEmpty());  // the page text is untouched
}

TEST(Highlighter, TheToolButtonHighlightsASelectionOrChoosesTheTool) {
  ScreenRig r;
  DockButton* button = r.screen->bars().button("Text highlighter");
  ASSERT_TRUE(button);
  // Nothing selected: the tool, and pressed again the pen.
  button->activate();
  EXPECT_EQ(r.st().tool, Tool::highlighter);
  button->activate();
  EXPECT_EQ(r.st().tool, Tool::pen);

  // A page text selection right after typing: highlighted at once as a step
  // of its own, the caret at its end, the highlighter the tool.
  r.st().hooks.focusText(*r.page);
  QCoreApplication::processEvents();
  ASSERT_TRUE(r.page->focus->hasFocus());
  r.text().setValue(TextValue{"Halves and quarters!", Selection{0, 6}});
  const qsizetype steps = r.st().journal.size();
  button->activate();
  EXPECT_EQ(r.st().tool, Tool::highlighter);
  EXPECT_EQ(r.highlights(), QList<Mark>{highlightMark(0, 6)});
  EXPECT_EQ(r.text().value().selection, Selection::caret(6));
  EXPECT_EQ(r.st().journal.size(), steps + 1);
  // Pressed again with the selection gone: back to the pen.
  button->activate();
  EXPECT_EQ(r.st().tool, Tool::pen);
}

TEST(Highlighter, TheToolButtonHighlightsAPdfSelection) {
  PdfRig r;
  r.rig->tool = Tool::pen;
  r.rig->targets.pdfSelect(0, 8);
  r.rig->highlighter->pressHighlighter();
  EXPECT_EQ(r.rig->tool, Tool::highlighter);
  EXPECT_EQ(spans(r.marks()), (std::vector<std::tuple<int, int, std::uint32_t>>{{0, 9, yellow}}));
  EXPECT_FALSE(r.page->selection);
  EXPECT_EQ(r.rig->journal.size(), 1);
}
