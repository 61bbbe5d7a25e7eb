/*
 * These tests drive the eraser of an editor page by page positions and check what is left of
 * strokes, highlights and raster ink. Pages are built as in-memory documents, shown through
 * EraserRig, and erased with press(), which feeds each position to eraseAt and then clears the
 * per-press state. Results are read from the page's current Doc, its history, the undo journal,
 * the save counter and cutTick, so a test can tell an edit from a step that changed nothing. Undo
 * and redo go through the journal functions. The last test leaves the editor out and checks the
 * layer's hit test directly.
 */
#include <gtest/gtest.h>

#include <QBitArray>

#include "app/editor/ink_page_state.h"
#include "app/editor/undo_journal.h"
#include "tests/editor/editor_helpers.h"

namespace plumwick::test {
namespace {

enum class Mode { wholeLine, rubOut };

// Gives every point a width of 2, since widths runs parallel to points and must have the same
// length.
Stroke line(const QList<QPointF>& points) {
  Stroke s(0xFF111111);
  s.points = points;
  s.widths = QList<double>(points.size(), 2.0);
  return s;
}

// The small allowance on the end keeps the last point when repeated addition of a fractional step
// lands a hair above `to`. For example, row(105.9, 145.9, 10, 100) is meant to give five points.
QList<QPointF> row(double from, double to, double step, double y) {
  QList<QPointF> out;
  for (double x = from; x <= to + 1e-9; x += step) out.append(QPointF(x, y));
  return out;
}

// Gives the page a raster layer over `rect` with a mask of w x h cells, ink in
// the cells listed as (column, row).
void giveLayer(Pg& p, QRectF rect, int w, int h, const QList<QPoint>& inked) {
  p.layer = QImage(w * 8, h * 8, QImage::Format_ARGB32_Premultiplied);
  p.layer.fill(Qt::transparent);
  p.layerRect = rect;
  QBitArray mask(w * h);
  // The mask is stored row by row, so column 5, row 5 of a 10-wide mask is bit 5 * 10 + 5 = 55.
  // Cells must lie inside w x h.
  for (const QPoint& c : inked) mask.setBit(c.y() * w + c.x());
  p.layerMask = std::make_shared<const QBitArray>(mask);
  p.maskW = w;
  p.maskH = h;
}

// An editor on the given pages, the first current, with a chosen eraser mode
// and scale; counts ink saves.
struct EraserRig {
  int saves = 0;
  std::unique_ptr<EditorRig> rig;

  explicit EraserRig(QList<PgRef> pages, Mode mode = Mode::wholeLine, double scale = 1) {
    InkPageState::Hooks hooks;
    // The hook holds the address of this EraserRig, so the rig has to stay where it was built for
    // the count to reach the right object.
    hooks.scheduleSave = [this] { ++saves; };
    rig = std::make_unique<EditorRig>(false, InkPage{}, hooks);
    rig->show(pages);
    st().scale = scale;
    st().rubOutMode = mode == Mode::rubOut;
  }
  InkPageState& st() { return **rig; }
  Pg& page(int i = 0) { return *st().pages[i]; }
  const Doc& doc(int i = 0) { return *page(i).doc(); }
  // One press along the path: every position an eraser step, then the up.
  void press(const QList<QPointF>& path) {
    // The two resets stand for lifting the eraser: the next eraseAt then begins a new undo step
    // instead of joining this one. A test that wants several calls inside one press calls eraseAt
    // itself and leaves these fields alone.
    for (const QPointF& p : path) st().eraseAt(p);
    st().erased = false;
    st().lastErased.reset();
  }
};

PgRef pageWith(const Doc& doc, PgRef p = textPage()) {
  // Replaces the history with a single entry, the starting state. A history size of 1 therefore
  // means untouched, and 2 means one step was committed.
  p->history = {std::make_shared<const Doc>(doc)};
  return p;
}

TEST(Eraser, RadiusIsTenOrTwelveScreenPixels) {
  struct Case {
    const char* what;
    Mode mode;
    double scale;
    double distance;  // from the eraser to the stroke's nearest point
    bool erases;
  };
  // The radius in page units is the screen radius divided by the scale: 12 / 2 = 6 and 12 / 0.5 =
  // 24 for whole lines, 10 / 2 = 5 for rubbing out. A point at exactly the radius is out of reach,
  // so the pairs sit on either side of that limit.
  const Case cases[] = {
      {"whole line at scale 2: 5.9 units away goes", Mode::wholeLine, 2, 5.9, true},
      {"whole line at scale 2: 6 units away stays", Mode::wholeLine, 2, 6, false},
      {"whole line at scale 0.5: 23.9 units away goes", Mode::wholeLine, 0.5, 23.9, true},
      {"whole line at scale 0.5: 24 units away stays", Mode::wholeLine, 0.5, 24, false},
      {"rubbing out at scale 2: 4.9 units away is cut", Mode::rubOut, 2, 4.9, true},
      {"rubbing out at scale 2: 5 units away stays", Mode::rubOut, 2, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stroke runs away from the eraser at (100, 100) with points 10 apart, so only its first
    // point can be in reach. At distance 4.9 the points lie 4.9, 14.9 and so on away.
    const Stroke s = line(row(100 + c.distance, 140 + c.distance, 10, 100));
    EraserRig r({pageWith(Doc({s}, {}))}, c.mode, c.scale);
    r.press({{100, 100}});
    EXPECT_EQ(r.st().journal.size(), c.erases ? 1 : 0);
    if (!c.erases) {
      EXPECT_EQ(r.doc().strokes(), QList<Stroke>{s});
    } else if (c.mode == Mode::wholeLine) {
      EXPECT_TRUE(r.doc().strokes().isEmpty());
    } else {
      ASSERT_EQ(r.doc().strokes().size(), 1);
      // With a radius of 5 just the first point is lost. The rest stays in one piece, because
      // nothing is left on the near side to form a second.
      EXPECT_EQ(r.doc().strokes()[0].points, s.points.mid(1));
    }
  }
}

TEST(Eraser, RubbingOutSplitsAStrokeAndUndoJoinsIt) {
  // At scale 1 the radius is 10, so the press at x = 150 removes the points from 142 to 158. That
  // leaves 21 points from 100 to 140 and 21 from 160 to 200.
  const Stroke s = line(row(100, 200, 2, 100));
  EraserRig r({pageWith(Doc({s}, {}))}, Mode::rubOut);
  r.press({{150, 100}});
  const QList<Stroke> pieces = r.doc().strokes();
  ASSERT_EQ(pieces.size(), 2);
  // The first piece goes on as the old stroke, while the second needs an id of its own so that no
  // two strokes on the page share one.
  EXPECT_EQ(pieces[0].id, s.id);
  EXPECT_NE(pieces[1].id, s.id);
  // The points 10 units off stay: the cut falls between them and the next.
  EXPECT_EQ(pieces[0].points.last(), QPointF(140, 100));
  EXPECT_EQ(pieces[1].points.first(), QPointF(160, 100));
  EXPECT_EQ(r.st().journal.size(), 1);
  EXPECT_EQ(r.saves, 1);
  journal::undoAny(r.st());
  EXPECT_EQ(r.doc().strokes(), QList<Stroke>{s});
}

TEST(Eraser, APressThatTouchesNothingCommitsNothing) {
  for (const Mode mode : {Mode::wholeLine, Mode::rubOut}) {
    SCOPED_TRACE(mode == Mode::rubOut ? "rubbing out" : "whole lines");
    const PdfHighlight hl(0xFFFEEAB7, 0, 4, {PageRect{100, 400, 200, 420}});
    // The page holds all three things an eraser can affect, a stroke, a highlight and layer ink,
    // so a false hit on one of them would show up as a changed document or a save.
    PgRef p = pageWith(Doc({line(row(100, 200, 2, 100))}, {}, {hl}), pdfPage());
    giveLayer(*p, QRectF(0, 0, 720, 720), 90, 90, {{10, 10}});
    EraserRig r({p}, mode);
    const DocRef before = r.page().doc();
    // The closest approach is the last position, 30 units below the stroke at y = 100, well beyond
    // either radius. The inked cell covers only 80 to 88 in both directions.
    r.press({{300, 300}, {310, 300}, {320, 305}, {150, 130}});
    EXPECT_EQ(r.page().doc(), before);
    EXPECT_EQ(r.page().history.size(), 1);
    EXPECT_TRUE(r.st().journal.isEmpty());
    EXPECT_FALSE(journal::canUndo(r.st()));
    EXPECT_EQ(r.saves, 0);
    EXPECT_EQ(r.page().cutTick.value(), 0);
  }
}

TEST(Eraser, OnePressAcrossManyStrokesIsOneUndoStep) {
  for (const Mode mode : {Mode::wholeLine, Mode::rubOut}) {
    SCOPED_TRACE(mode == Mode::rubOut ? "rubbing out" : "whole lines");
    QList<Stroke> strokes;
    // Five vertical lines at x = 100, 130, 160, 190 and 220, each crossing y = 100 in its middle.
    for (double x = 100; x <= 220; x += 30) {
      QList<QPointF> points;
      for (double y = 50; y <= 150; y += 2) points.append(QPointF(x, y));
      strokes.append(line(points));
    }
    EraserRig r({pageWith(Doc(strokes, {}))}, mode);
    QList<QPointF> path;
    // Positions are 4 units apart, less than either radius, so the path cannot step over a line.
    // Its 36 calls to eraseAt must still end up as one journal entry and one added history entry.
    for (double x = 90; x <= 230; x += 4) path.append(QPointF(x, 100));
    r.press(path);
    // Whole lines go; rubbing out leaves each line in two.
    EXPECT_EQ(r.doc().strokes().size(), mode == Mode::rubOut ? 10 : 0);
    EXPECT_EQ(r.st().journal.size(), 1);
    EXPECT_EQ(r.page().history.size(), 2);
    const DocRef erased = r.page().doc();

    journal::undoAny(r.st());
    EXPECT_EQ(r.doc().strokes(), strokes);
    EXPECT_FALSE(journal::canUndo(r.st()));
    journal::redoAny(r.st());
    EXPECT_EQ(r.page().doc(), erased);

    // The next press is a step of its own.
    r.press({{100, 140}});
    // Rubbing out left the lower half of the first line, from y = 110 to 150, so this press cuts
    // it and adds an entry. In whole-line mode the page is already empty and the journal stays at
    // 1.
    EXPECT_EQ(r.st().journal.size(), mode == Mode::rubOut ? 2 : 1);
  }
}

TEST(Eraser, HighlightsUnderItOrWithinHalfItsRadiusGo) {
  const PdfHighlight a(0xFFFEEAB7, 0, 4, {PageRect{100, 100, 200, 120}});
  // Two rectangles under one highlight show that a hit on either one removes the highlight as a
  // whole.
  const PdfHighlight b(0xFFB7EAFE, 10, 30, {PageRect{100, 300, 200, 320}, PageRect{100, 340, 150, 360}});
  struct Case {
    const char* what;
    Mode mode;
    QPointF at;
    QStringList left;  // ids of the highlights that stay
  };
  // Reach is measured from the rectangle's edge, not its centre. The point (125, 330) is 10 units
  // from both of the second highlight's rectangles, more than the 6 allowed, whereas (125, 365) is
  // only 5 below the lower one.
  const Case cases[] = {
      {"inside", Mode::wholeLine, {150, 110}, {b.id}},
      {"5.9 right of it, whole lines (half radius 6)", Mode::wholeLine, {205.9, 110}, {b.id}},
      {"6.1 right of it, whole lines", Mode::wholeLine, {206.1, 110}, {a.id, b.id}},
      {"5.9 below it, whole lines", Mode::wholeLine, {150, 125.9}, {b.id}},
      {"4.9 left of it, rubbing out (half radius 5)", Mode::rubOut, {95.1, 110}, {b.id}},
      {"5.5 left of it, rubbing out", Mode::rubOut, {94.5, 110}, {a.id, b.id}},
      {"near its second rectangle only", Mode::wholeLine, {125, 365}, {a.id}},
      {"between its rectangles, beyond reach", Mode::wholeLine, {125, 330}, {a.id, b.id}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Stroke far = line(row(400, 500, 2, 600));
    EraserRig r({pageWith(Doc({far}, {}, {a, b}), pdfPage())}, c.mode);
    r.press({c.at});
    QStringList left;
    for (const PdfHighlight& h : r.doc().highlights()) left << h.id;
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(r.doc().strokes(), QList<Stroke>{far});
    // Two ids left means nothing was hit, and then there must be no journal entry either.
    EXPECT_EQ(r.st().journal.size(), c.left.size() == 2 ? 0 : 1);
  }
}

TEST(Eraser, CutsOnlyWhereARasterLayerHasInk) {
  struct Case {
    const char* what;
    bool layer;
    bool mask;
    QPointF at;
    bool cut;
  };
  // Cells of 8 units; ink in the cell from (360, 360) to (368, 368).
  const Case cases[] = {
      {"over the layer's ink", true, true, {364, 364}, true},
      {"beside the layer's ink, within the radius", true, true, {372, 364}, true},
      {"beside the layer's ink, beyond the radius", true, true, {382, 364}, false},
      {"over clear parts of the layer", true, true, {100, 100}, false},
      {"a page without a layer", false, false, {364, 364}, false},
      {"a mask whose picture has gone", false, true, {364, 364}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PgRef p = pdfPage();
    if (c.mask) giveLayer(*p, QRectF(0, 0, 720, 720), 90, 90, {{45, 45}});
    // Clears the picture but leaves the mask in place, which gives the case where the mask still
    // reports ink although there is no image to cut.
    if (!c.layer) p->layer = QImage();
    EraserRig r({p}, Mode::rubOut, 2);
    r.press({c.at});
    // Stops the case here on a wrong count, since the first cut is read by index below.
    ASSERT_EQ(r.doc().cuts().size(), c.cut ? 1 : 0);
    EXPECT_EQ(r.st().journal.size(), c.cut ? 1 : 0);
    // This counter moves once for each position added to a cut, so a single press of one point
    // gives 1.
    EXPECT_EQ(r.page().cutTick.value(), c.cut ? 1 : 0);
    if (!c.cut) continue;
    const Stroke& cut = r.doc().cuts()[0];
    EXPECT_EQ(cut.color, 0xFF111111u);
    EXPECT_EQ(cut.points, QList<QPointF>{c.at});
    EXPECT_EQ(cut.widths, QList<double>{10.0});  // the diameter: 2 x 10 / 2
  }
}

TEST(Eraser, EachPressOverALayerStoresACutOfItsOwn) {
  PgRef p = pdfPage();
  // Two neighbouring cells make an inked strip from x = 360 to 376, which lets one press travel
  // over ink, leave it and return.
  giveLayer(*p, QRectF(0, 0, 720, 720), 90, 90, {{45, 45}, {46, 45}});
  EraserRig r({p}, Mode::rubOut);
  r.press({{364, 364}, {370, 364}, {100, 100}, {372, 366}});
  ASSERT_EQ(r.doc().cuts().size(), 1);
  const Stroke first = r.doc().cuts()[0];
  // Where the press left the ink the path has no point.
  EXPECT_EQ(first.points, (QList<QPointF>{{364, 364}, {370, 364}, {372, 366}}));
  EXPECT_EQ(first.widths, (QList<double>{20, 20, 20}));
  EXPECT_EQ(r.st().journal.size(), 1);
  // Three of the four positions touched ink, so the counter is 3 although the document gained one
  // cut and the journal one entry.
  EXPECT_EQ(r.page().cutTick.value(), 3);

  r.press({{366, 362}});
  ASSERT_EQ(r.doc().cuts().size(), 2);
  EXPECT_EQ(r.doc().cuts()[0], first);
  EXPECT_NE(r.doc().cuts()[1].id, first.id);
  EXPECT_EQ(r.st().journal.size(), 2);
  journal::undoAny(r.st());
  // Undo takes back just the second press's cut, which works because that press did not extend the
  // first cut.
  EXPECT_EQ(r.doc().cuts(), QList<Stroke>{first});
}

// A press that reaches another page makes that page a step of its own there:
// merging would overwrite the snapshot the other page's undo needs.
TEST(Eraser, APressOnASecondPageMakesItsOwnStep) {
  const Stroke a = line(row(100, 200, 2, 100)), b = line(row(100, 200, 2, 100));
  EraserRig r({pageWith(Doc({a}, {})), pageWith(Doc({b}, {}))});
  // eraseAt is called directly, without the resets in press(), so the change of page happens while
  // the same press is still going on.
  r.st().eraseAt({150, 100});
  r.st().enter(r.page(1));
  r.st().eraseAt({150, 100});
  EXPECT_EQ(r.st().journal.size(), 2);
  EXPECT_TRUE(r.doc(0).strokes().isEmpty());
  EXPECT_TRUE(r.doc(1).strokes().isEmpty());
  // The newest step is undone first, so the second page gets its stroke back before the first page
  // does.
  journal::undoAny(r.st());
  EXPECT_EQ(r.doc(1).strokes(), QList<Stroke>{b});
  journal::undoAny(r.st());
  EXPECT_EQ(r.doc(0).strokes(), QList<Stroke>{a});
}

TEST(PageLayer, TouchedByADiscNearInk) {
  // 10 x 10 cells of 8 units over (0, 0)-(80, 80), ink in the cell at
  // column 5, row 5, whose centre is (44, 44).
  struct Case {
    const char* what;
    QPointF at;
    double r;
    bool touched;
  };
  // Radius 8 is 1 cell; the test reaches 1 + 1.4 cells = 19.2 units from the
  // ink cell's centre.
  const Case cases[] = {
      {"on the inked cell", {44, 44}, 0.1, true},
      {"just within reach", {44 - 19.1, 44}, 8, true},
      {"just out of reach", {44 - 19.3, 44}, 8, false},
      {"out of reach below", {44, 44 + 19.3}, 8, false},
      {"far from it", {4, 4}, 1, false},
      {"off the layer", {-500, 44}, 8, false},
      {"far off the layer", {1e300, -1e300}, 8, false},
      {"not a point", {qQNaN(), 44}, 8, false},
  };
  Pg p;
  giveLayer(p, QRectF(0, 0, 80, 80), 10, 10, {{5, 5}});
  // Distances are compared in cells: a radius of 8 gives 8 / 8 + 1.4 = 2.4 cells, or 19.2 units,
  // so 19.1 is touched and 19.3 is not. A radius of 0.1 still hits on the inked cell because of
  // the 1.4. Positions that are huge or not a number must simply answer false.
  for (const Case& c : cases) EXPECT_EQ(p.layerTouchedBy(c.at, c.r), c.touched) << c.what;

  // The mask follows the layer's rectangle wherever it lies.
  Pg moved;
  // The inked cell's centre is now (104, 204). The point (4, 4) is where it would be if the
  // rectangle's origin were ignored.
  giveLayer(moved, QRectF(100, 200, 80, 80), 10, 10, {{0, 0}});
  EXPECT_TRUE(moved.layerTouchedBy({104, 204}, 1));
  EXPECT_FALSE(moved.layerTouchedBy({4, 4}, 1));

  struct Broken {
    const char* what;
    QRectF rect;
    int w, h;
  };
  // Each entry spoils one thing in a layer that would otherwise be touched at (44, 44). In the
  // last, 20 x 20 cells are claimed but the mask has 100 bits: the cell under the point would be
  // column 11, row 11, which is bit 231, past the end.
  const Broken broken[] = {
      {"an empty rectangle", QRectF(44, 0, 0, 80), 10, 10},
      {"an upside-down rectangle", QRectF(QPointF(0, 80), QPointF(80, 0)), 10, 10},
      {"a mask smaller than its size says", QRectF(0, 0, 80, 80), 20, 20},
  };
  for (const Broken& c : broken) {
    Pg q;
    giveLayer(q, QRectF(0, 0, 80, 80), 10, 10, {{5, 5}});
    q.layerRect = c.rect;
    q.maskW = c.w;
    q.maskH = c.h;
    EXPECT_FALSE(q.layerTouchedBy({44, 44}, 8)) << c.what;
  }
  // A page that never had a layer has no mask to look at, and the answer must still be false.
  Pg none;
  EXPECT_FALSE(none.layerTouchedBy({44, 44}, 8));
}

}  // namespace
}  // namespace plumwick::test
