/*
 * Checks which pointer shape a hover gives, when the editor hides the system pointer and paints
 * its own dot or ring, and what that painted cursor looks like. Most tests build a fresh
 * EditorRig, set tool and mode on its state, feed it a hover made by hoverAt, then read the
 * resulting `cursor` and `hover` values. The painting tests skip hovering and run CursorPainter on
 * a small image whose pixels are measured. The last test goes through a real PagesArea widget with
 * Qt events, joining both halves.
 */
#include "app/editor/pointer_cursor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "app/editor/pages_area.h"
#include "tests/editor/editor_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

// A hover event at a page point of the current page.
PointerEvent hoverAt(InkPageState& s, QPointF page, PointerKind kind, std::int64_t t = 5000000) {
  const Pg& c = s.current();
  PointerEvent e;
  e.kind = kind;
  // Every kind other than mouse, touch included, carries the pen's id.
  e.pointer = kind == PointerKind::mouse ? PointerEvent::mouseId : PointerEvent::penId;
  e.phase = PointerPhase::hover;
  // Maps page units to pages-area pixels using the current page's place, so the pages must be
  // shown before this is called. With offset (10, 20), scale 2, left 0, top 50 and sideY 0, page
  // point (100, 100) becomes (210, 320).
  e.position = s.offset + s.scale * (page + QPointF(c.left, c.top - c.sideY));
  e.globalPosition = e.position;
  e.timeUs = t;
  return e;
}

}  // namespace

TEST(PointerCursor, ShapeTellsWhatAPressWouldDo) {
  enum Page { note, pdf, canvas };
  struct Case {
    const char* what;
    Page page;
    Tool tool;
    PointerKind kind;
    // Matters here for the mouse with the pen tool: the same point gives a blank cursor when true
    // and an I-beam on a note page when false. The stylus rows are blank with it false.
    bool handDraws;
    QPointF at;
    Qt::CursorShape shape;
  };
  const Case cases[] = {
      {"pen tool, mouse over paper", note, Tool::pen, PointerKind::mouse, true, {100, 100}, Qt::BlankCursor},
      {"pen tool, pen over paper", note, Tool::pen, PointerKind::stylus, false, {100, 100}, Qt::BlankCursor},
      {"pen tool, mouse off the paper", note, Tool::pen, PointerKind::mouse, true, {-30, 100}, Qt::ArrowCursor},
      {"eraser, pen over paper", note, Tool::eraser, PointerKind::stylus, false, {100, 100}, Qt::BlankCursor},
      {"inverted pen over paper", note, Tool::pen, PointerKind::invertedStylus, false, {100, 100}, Qt::BlankCursor},
      {"highlighter, mouse over paper",
       note,
       Tool::highlighter,
       PointerKind::mouse,
       false,
       {100, 100},
       Qt::IBeamCursor},
      {"lasso, mouse: precise", note, Tool::lasso, PointerKind::mouse, false, {100, 100}, Qt::CrossCursor},
      {"a mouse that does not draw, note page",
       note,
       Tool::pen,
       PointerKind::mouse,
       false,
       {100, 100},
       Qt::IBeamCursor},
      {"a mouse that does not draw, PDF page", pdf, Tool::pen, PointerKind::mouse, false, {100, 100}, Qt::ArrowCursor},
      {"any pointer over a canvas page",
       canvas,
       Tool::pen,
       PointerKind::mouse,
       true,
       {100, 100},
       Qt::PointingHandCursor},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new rig for each row keeps the tool, the hover position and the last cursor of one case
    // out of the next.
    EditorRig rig(false);
    rig.show({k.page == note ? textPage() : k.page == pdf ? pdfPage() : canvasPage()});
    rig->tool = k.tool;
    rig->handDraws = k.handDraws;
    const PointerEvent e = hoverAt(*rig, k.at, k.kind);
    rig->hoverEvent(e);
    EXPECT_EQ(rig->cursor.value(), k.shape);
    // Only the hidden pointer has a painted cursor.
    EXPECT_EQ(rig->hover.value().has_value(), k.shape == Qt::BlankCursor);
    // The optional is read only when set, since rows with a visible system pointer leave it empty.
    if (rig->hover.value()) {
      EXPECT_EQ(*rig->hover.value(), e.position);
    }
    // Unlike `hover`, `hoverAt` is recorded in every row, even with the pointer off the paper.
    EXPECT_EQ(rig->hoverAt, e.position);
  }
}

// Several rows switch on more than one target at once to pin down which wins: the handle beats the
// picture around it, a text box beats the handle, and a PDF link beats the character under it.
TEST(PointerCursor, TargetsOnThePageChooseTheirShape) {
  struct Case {
    const char* what;
    Tool tool;
    bool pdf, box, handle, inPic, picUnder, pdfLink, pdfChar, textLink, lassoMove;
    Qt::CursorShape shape;
  };
  // With hand drawing off, a mouse draws only with the highlighter or lasso.
  const Case cases[] = {
      {"the selected picture's handle", Tool::pen, false, false, true, true, true, false, false, false, false,
       Qt::SizeFDiagCursor},
      {"inside the selected picture, even while drawing", Tool::highlighter, false, false, false, true, true, false,
       false, false, false, Qt::SizeAllCursor},
      {"a picture under a mouse that does not draw", Tool::pen, false, false, false, false, true, false, false, false,
       false, Qt::SizeAllCursor},
      {"a picture under a drawing mouse", Tool::highlighter, false, false, false, false, true, false, false, false,
       false, Qt::IBeamCursor},
      {"a text box hides the picture handle", Tool::pen, false, true, true, true, true, false, false, false, false,
       Qt::PointingHandCursor},
      {"the lasso's own choice", Tool::lasso, false, false, false, false, false, false, false, false, true,
       Qt::SizeAllCursor},
      {"a PDF link", Tool::pen, true, false, false, false, false, true, true, false, false, Qt::PointingHandCursor},
      {"a PDF character", Tool::pen, true, false, false, false, false, false, true, false, false, Qt::IBeamCursor},
      {"a link in the page text", Tool::pen, false, false, false, false, false, false, false, true, false,
       Qt::IBeamCursor},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditorRig rig(false);
    PgRef page = k.pdf ? pdfPage() : textPage();
    if (k.box) {
      // The box starts at (80, 80) and the hover below is at (90, 85), so the pointer lies 10
      // right of and 5 below its corner. The box is real page content, whereas the other targets
      // are answered by callbacks.
      const TextBox box(QPointF(80, 80), "box", TextBox::defaultLineHeight, 17, QString("b"));
      // The history is replaced by a single document with no strokes and this one box, before the
      // page is shown.
      page->history = {std::make_shared<const Doc>(QList<Stroke>{}, QList<TextBox>{box})};
    }
    rig.show({page});
    rig->tool = k.tool;
    PointerTargets& t = rig->targets;
    // The callbacks hold `k` by reference, which is sound because the rig dies at the end of each
    // pass while the table lives on.
    t.onPicHandle = [&](QPointF) { return k.handle; };
    t.inSelectedPic = [&](QPointF) { return k.inPic; };
    t.picAt = [&](QPointF) { return k.picUnder; };
    t.pdfLinkAt = [&](QPointF) { return k.pdfLink; };
    // The index 3 is arbitrary; the test looks only at the shape that results from having a
    // character there.
    t.pdfCharAt = [&](QPointF, double) { return k.pdfChar ? std::optional<int>(3) : std::nullopt; };
    // No page text field is built here, so its links are not asked.
    t.pageTextClick = [&](QPointF) { return k.textLink; };
    // Set only for the lasso row, so the other rows keep whatever the rig starts with.
    if (k.lassoMove) t.lassoCursor = [](QPointF) { return Qt::SizeAllCursor; };
    rig->hoverEvent(hoverAt(*rig, {90, 85}, PointerKind::mouse));
    EXPECT_EQ(rig->cursor.value(), k.shape);
  }
}

TEST(PointerCursor, LeavingThePaperRemovesTheDot) {
  EditorRig rig(false);
  rig.show({textPage()});
  rig->handDraws = true;
  // This first hover puts a dot on the paper, so that the next one has something to remove.
  rig->hoverEvent(hoverAt(*rig, {100, 100}, PointerKind::mouse));
  ASSERT_TRUE(rig->hover.value());
  rig->hoverEvent(hoverAt(*rig, {760, 100}, PointerKind::mouse));
  EXPECT_EQ(rig->cursor.value(), Qt::ArrowCursor);
  EXPECT_FALSE(rig->hover.value());
  // Touch has no pointer to shape.
  rig->updateCursor(hoverAt(*rig, {100, 100}, PointerKind::touch));
  EXPECT_EQ(rig->cursor.value(), Qt::ArrowCursor);
}

TEST(PointerCursor, PenHoverTakesFocusFromThePageText) {
  struct Case {
    const char* what;
    PointerKind kind;
    bool focused;
    int moves;
  };
  const Case cases[] = {
      {"pen while the page text has focus", PointerKind::stylus, true, 1},
      {"pen eraser end too", PointerKind::invertedStylus, true, 1},
      {"pen without text focus", PointerKind::stylus, false, 0},
      {"a mouse leaves the focus", PointerKind::mouse, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditorRig rig(false);
    rig.show({textPage()});
    bool focused = k.focused;
    int moves = 0;
    rig->hooks.textFocused = [&](const Pg&) { return focused; };
    // Stands in for moving the keyboard focus: it clears the flag that textFocused reports, so
    // later queries see the change, and counts the calls.
    rig->targets.focusKeys = [&] {
      focused = false;
      ++moves;
    };
    // Kept so the mouse row can prove that the time did not move. The pen rows must store the
    // event's own time, even when there was no focus to take.
    const std::int64_t before = rig->penSeen;
    rig->hoverEvent(hoverAt(*rig, {100, 100}, k.kind, 7000000));
    EXPECT_EQ(moves, k.moves);
    EXPECT_EQ(rig->penSeen, k.kind == PointerKind::mouse ? before : 7000000);
  }
}

TEST(PointerCursor, HoveringAnotherPage) {
  struct Case {
    const char* what;
    bool editing, textFocused;
    bool switches;
    Qt::CursorShape shape;
  };
  const Case cases[] = {
      {"hovering makes the page current", false, false, true, Qt::BlankCursor},
      {"a box in edit keeps its page", true, false, false, Qt::ArrowCursor},
      {"typing keeps its page and the pointer is basic", false, true, false, Qt::ArrowCursor},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditorRig rig(false);
    QList<PgRef> pages{textPage(), textPage()};
    rig.show(pages);
    rig->handDraws = true;
    if (k.editing) rig->editing = TextBox(QPointF(10, 10), "x", TextBox::defaultLineHeight, 17);
    int finished = 0;
    // Ends the edit as a real handler would and counts it, so an unwanted call from hovering would
    // show up in `finished`.
    rig->hooks.finishEdit = [&](bool, bool) {
      rig->editing.reset();
      ++finished;
    };
    rig->hooks.textFocused = [&](const Pg&) { return k.textFocused; };
    // Without this starting point, neither a switch nor its absence would mean anything.
    ASSERT_EQ(&rig->current(), pages[0].get());
    // The middle of the second page, in pages-area pixels.
    const Pg& second = *pages[1];
    PointerEvent e = hoverAt(*rig, {0, 0}, PointerKind::mouse);
    // hoverAt places points on the current page, which is still the first, so the position is
    // overwritten with one computed from the second page.
    e.position = rig->offset + rig->scale * QPointF(second.left + 300, second.top + 200);
    rig->hoverEvent(e);
    EXPECT_EQ(&rig->current(), k.switches ? pages[1].get() : pages[0].get());
    EXPECT_EQ(rig->cursor.value(), k.shape);
    EXPECT_EQ(rig->hover.value().has_value(), k.shape == Qt::BlankCursor);
    EXPECT_EQ(finished, 0);  // hovering never ends an edit
  }
}

namespace {

QImage paintCursor(Tool tool, bool rubOut, std::uint32_t ink, std::optional<QPointF> at) {
  Observable<std::optional<QPointF>> hover(at);
  const CursorPainter painter(
      hover, [tool] { return tool; }, [ink] { return ink; }, [rubOut] { return rubOut; });
  QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
  // On this yellow, blue is 0 and the brightest channel is full: white shows up in blue, and the
  // background counts as not dark in ringRadius.
  image.fill(QColor(0xFF, 0xCC, 0x00));  // neither white nor the ring's colour
  QPainter p(&image);
  painter.paint(p);
  return image;
}

// How far right of the centre (40, 40) the dark line of a ring lies.
double ringRadius(const QImage& image) {
  // Takes the average distance of the pixels on one row, weighted by darkness, so a smoothed edge
  // still gives a fraction of a pixel. Equally dark pixels at x = 49 and x = 50 lie at 9.5 and
  // 10.5, giving 10. Yellow and white have value 1, and 1 - 1.2 is clamped to 0, so neither pulls
  // the result. With no dark pixel it returns 0, which fails the callers' checks.
  double sum = 0, weight = 0;
  for (int x = 40; x < 80; ++x) {
    const QColor c = image.pixelColor(x, 40);
    const double dark = std::max(0.0, 1.0 - c.valueF() * 1.2);  // the ring's 0xFF171A1F is near black
    sum += dark * (x + 0.5 - 40);
    weight += dark;
  }
  return weight > 0 ? sum / weight : 0;
}

}  // namespace

TEST(PointerCursor, EraserRingHasTheSizeTheEraserTakes) {
  struct Case {
    bool rubOut;
    double radius;
  };
  for (const Case& k : {Case{true, 10}, Case{false, 12}}) {
    SCOPED_TRACE(k.rubOut ? "rub out" : "whole line");
    const QImage image = paintCursor(Tool::eraser, k.rubOut, 0xFF111111, QPointF(40, 40));
    EXPECT_NEAR(ringRadius(image), k.radius, 0.25);
    // The white halo lies around the dark line; the inside is untouched.
    EXPECT_EQ(image.pixel(40, 40), QColor(0xFF, 0xCC, 0x00).rgba());
    // One pixel beyond the line, at x = 51 or 53, blue must be well above both the background's 0
    // and the dark line's 0x1F, which only the halo provides.
    EXPECT_GT(qBlue(image.pixel(40 + int(k.radius) + 1, 40)), 0x60);
  }
}

TEST(PointerCursor, RingIsTheSameAtAnyZoom) {
  for (double scale : {0.5, 1.0, 3.0}) {
    SCOPED_TRACE(scale);
    EditorRig rig(false);
    rig.show({textPage()});
    rig->scale = scale;
    rig->tool = Tool::eraser;
    rig->rubOutMode = true;
    // The hover position is set directly in pixels, so the scale can affect nothing but the
    // painter. Each zoom must give the same 10 as the rub-out ring above.
    rig->hover.set(QPointF(40, 40));
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xFF, 0xCC, 0x00));
    QPainter p(&image);
    CursorPainter(*rig).paint(p);
    // The painter is still in scope when the pixels are read, so painting is ended explicitly
    // first.
    p.end();
    EXPECT_NEAR(ringRadius(image), 10, 0.25);
  }
}

TEST(PointerCursor, PenDotInThePenColour) {
  const QImage image = paintCursor(Tool::pen, false, 0xFF2060E0, QPointF(40, 40));
  EXPECT_EQ(image.pixel(40, 40), 0xFF2060E0);
  EXPECT_GT(qBlue(image.pixel(43, 40)), 0xC0);  // the white disc around it
  // Six pixels out the background is back, which bounds the size of the dot.
  EXPECT_EQ(image.pixel(46, 40), QColor(0xFF, 0xCC, 0x00).rgba());
  // Nothing at all without a hover position.
  const QImage none = paintCursor(Tool::pen, false, 0xFF2060E0, std::nullopt);
  EXPECT_EQ(none.pixel(40, 40), QColor(0xFF, 0xCC, 0x00).rgba());
}

TEST(PointerCursor, PagesAreaShowsThePointerAndPaintsTheCursorOnTop) {
  EditorRig rig(false);
  rig->pages = {textPage()};
  PagesArea area(*rig);
  area.resize(1000, 800);
  area.show();
  // Lets the pending show and resize events arrive before geometry is checked.
  QCoreApplication::processEvents();
  rig->handDraws = true;
  auto* layer = area.findChild<QWidget*>("cursor-layer");
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->geometry(), area.rect());
  // The layer covers the whole area, so it must let the mouse through to the widgets beneath. The
  // events below are sent straight to the area and would not reveal a layer that blocks them.
  EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));

  // A mouse moving with no button down hovers.
  const Pg& c = rig->current();
  const QPointF over = rig->offset + rig->scale * QPointF(c.left + 100, c.top + 100);
  QMouseEvent move(QEvent::MouseMove, over, area.mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&area, &move);
  EXPECT_EQ(area.cursor().shape(), Qt::BlankCursor);
  EXPECT_TRUE(rig->hover.value());

  // Controls placed on the pages later stay under the cursor layer.
  auto* control = new QWidget(&area);
  // Qt keeps children in stacking order with the topmost last. A new child is appended at the end,
  // so the layer has to be raised again each time one is added.
  EXPECT_EQ(area.children().back(), layer);
  area.resize(600, 500);
  QCoreApplication::processEvents();
  EXPECT_EQ(layer->geometry(), area.rect());
  delete control;

  // Leaving the widget brings no further move event, so the painted cursor has to be cleared by
  // the leave event itself.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&area, &leave);
  EXPECT_FALSE(rig->hover.value());
}
