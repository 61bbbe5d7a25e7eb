/*
 * Checks how pen and mouse samples become a stroke: widths from pressure or speed, smoothing,
 * clamping to the paper, the predicted point ahead of the pen, and the commit at the end. A small
 * driver turns page points into pointer events and hands them to the editor state directly,
 * without the input routing. Samples build up the state's current stroke, liveInk and inkTo give
 * the form that is drawn, and endStroke moves that form into the page's history as one undo step.
 * Event times come from the driver, while timers run on the rig's own clock.
 */
#include <gtest/gtest.h>

#include <QLineF>
#include <cmath>
#include <numbers>

#include "app/editor/undo_journal.h"
#include "app/model/pen_style.h"
#include "tests/editor/editor_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

// The style travels as JSON in the page, so it has to be set before an editor is built on it.
InkPage withPen(double size, bool pressure) {
  InkPage page;
  PenStyle style;
  style.size = size;
  style.pressure = pressure;
  page.penStyle = style.toJson();
  return page;
}

// The width factor of a pressure or speed value.
double factor(double p) {
  // A value of 0.5 gives exactly 1, the plain pen size, since sqrt(2) * sin(45°) is 1. The range
  // runs from 0.7 at 0 to about 1.124 at 1.
  return 0.7 + 0.3 * std::sqrt(2.0) * std::sin(p * std::numbers::pi / 2);
}

// Drives one stroke on the current page as the routing does: page points in,
// pointer events at the matching pages-area positions out.
struct Pen {
  InkPageState& s;
  PointerKind kind = PointerKind::stylus;
  bool pressureRange = true;  // a pen whose device reports its pressure
  std::int64_t t = 1000000;

  // Maps a point on the current page to the pages area. The side page's scroll is subtracted, so a
  // page point lands where it shows now; call it afresh for each event, because drawing can scroll
  // the frame.
  QPointF local(QPointF page) const {
    const Pg& c = s.current();
    return s.offset + s.scale * (page + QPointF(c.left, c.top - c.sideY));
  }
  PointerEvent event(PointerPhase phase, QPointF page, double pressure = 0.5) const {
    PointerEvent e;
    e.kind = kind;
    e.pointer = kind == PointerKind::mouse ? PointerEvent::mouseId : PointerEvent::penId;
    e.phase = phase;
    e.position = local(page);
    // Shifted from the local position so that the two can't be mixed up unnoticed.
    e.globalPosition = e.position + QPointF(100, 50);
    e.buttons = phase == PointerPhase::up ? 0 : PointerEvent::primaryButton;
    e.pressure = pressure;
    // A mouse never claims a pressure range, whatever the flag says.
    e.pressureRange = e.isPen() && pressureRange;
    e.timeUs = t;
    return e;
  }
  void down(QPointF page, double pressure = 0.5) {
    // Adding a sample extends an existing stroke, so the stroke is created first and any snapped
    // state from an earlier one is cleared.
    s.stroke = Stroke(0xFF223344);
    s.snapped = false;
    s.add(event(PointerPhase::down, page, pressure));
  }
  // Moves on by `dt` microseconds.
  void move(QPointF page, std::int64_t dt = 8000, double pressure = 0.5) {
    // Speed is distance over event time, so the step in time matters as much as the step in space.
    t += dt;
    s.add(event(PointerPhase::move, page, pressure));
  }
  void up(QPointF page, bool tap = false, PointerPhase phase = PointerPhase::up) {
    // A cancel takes this path too; only the phase differs.
    t += 8000;
    s.endStroke(event(phase, page), tap);
  }
};

}  // namespace

TEST(StrokeRoad, WidthsFromPressureOrSpeed) {
  constexpr double size = 4.5;
  struct Case {
    const char* what;
    bool pressure;
    PointerKind kind;
    double px;           // page units per 8 ms step; at scale 1 also pixels
    double first, last;  // expected factors of the pen size
    bool pressureRange = true;
  };
  // Without usable pressure, speed stands in for it: 0.6 for the first sample, down to 0.2 at 1.5
  // px/ms and above. A step of 12 in 8 ms is just 1.5 px/ms, and a step of 6 is half that and
  // gives 0.4. The step of 30 shows that the value falls no further.
  const Case cases[] = {
      {"pressure off, pen at any pressure", false, PointerKind::stylus, 3, 1, 1},
      {"pressure off, mouse at any speed", false, PointerKind::mouse, 30, 1, 1},
      {"mouse, first sample and a fast line", true, PointerKind::mouse, 30, factor(0.6), factor(0.2)},
      {"mouse just at 1.5 px/ms", true, PointerKind::mouse, 12, factor(0.6), factor(0.2)},
      {"mouse at 0.75 px/ms", true, PointerKind::mouse, 6, factor(0.6), factor(0.4)},
      {"pen pressure 0.9", true, PointerKind::stylus, 3, factor(0.9), factor(0.9)},
      {"pen without a pressure range, at 0.75 px/ms", true, PointerKind::stylus, 6, factor(0.6), factor(0.4), false},
  };
  ASSERT_NEAR(factor(0.6), 1.043, 5e-4);
  ASSERT_NEAR(factor(0.2), 0.831, 5e-4);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditorRig rig(false, withPen(size, k.pressure));
    rig.show({textPage()});
    rig->scale = 1;
    Pen pen{*rig, k.kind, k.pressureRange};
    pen.down({100, 100}, 0.9);
    // A reference to the state's own stroke, so the checks below see the points that later moves
    // add.
    const Stroke& s = *rig->stroke;
    ASSERT_EQ(s.widths.size(), 1);
    if (k.pressure)
      EXPECT_NEAR(s.widths[0], size * k.first, 1e-12);
    else
      EXPECT_EQ(s.widths[0], size);
    for (int i = 1; i <= 20; ++i) pen.move({100 + k.px * i, 100}, 8000, 0.9);
    ASSERT_EQ(s.points.size(), s.widths.size());
    // The tail ends on the last sample with its own width.
    if (k.pressure) {
      EXPECT_NEAR(s.widths.back(), size * k.last, 1e-12);
    } else {
      for (double w : s.widths) EXPECT_EQ(w, size);
    }
  }
}

TEST(StrokeRoad, MarkerHasItsOwnWidthAndNoTaper) {
  EditorRig rig(false, withPen(3, true));
  rig.show({textPage()});
  rig->marker = true;
  Pen pen{*rig};
  // A light pressure with pressure turned on: a pen stroke would come out thin, but the marker
  // keeps its one width.
  pen.down({100, 100}, 0.1);
  for (int i = 1; i <= 10; ++i) pen.move({100.0 + 5 * i, 100}, 8000, 0.1);
  for (double w : rig->stroke->widths) EXPECT_EQ(w, rig->pen().marker);
  // Without a predicted point the drawn stroke is the stroke itself.
  EXPECT_EQ(*rig->liveInk(), *rig->stroke);
  // The extra point passed in gets the marker's full width too, so the drawn end doesn't narrow.
  const std::optional<Stroke> wet = rig->inkTo(QPointF(200, 100));
  ASSERT_TRUE(wet);
  EXPECT_EQ(wet->points.back(), QPointF(200, 100));
  EXPECT_EQ(wet->widths.back(), rig->pen().marker);
}

TEST(StrokeRoad, DrawnFormTapersAndCarriesThePrediction) {
  EditorRig rig(false, withPen(3, false));
  rig.show({textPage()});
  Pen pen{*rig};
  pen.down({100, 100});
  for (int i = 1; i <= 10; ++i) pen.move({100.0 + 4 * i, 100.0 + i});
  // The taper is applied to a drawn copy. The stroke being collected keeps its even widths, and
  // the points are the same in both.
  const Stroke& s = *rig->stroke;
  const std::optional<Stroke> live = rig->liveInk();
  ASSERT_TRUE(live);
  EXPECT_EQ(live->id, s.id);
  EXPECT_EQ(live->color, s.color);
  EXPECT_EQ(live->points, s.points);
  ASSERT_EQ(live->widths.size(), s.widths.size());
  EXPECT_LT(live->widths.front(), s.widths.front());  // tapered ends
  ASSERT_TRUE(rig->ahead);
  const std::optional<Stroke> wet = rig->inkTo(rig->ahead);
  EXPECT_EQ(wet->points.size(), s.points.size() + 1);
  EXPECT_EQ(wet->points.back(), *rig->ahead);
  // A snapped stroke is drawn as the shape left it.
  rig->snapped = true;
  // Once snapped, neither the taper nor the predicted point is added, even though a prediction is
  // still set.
  EXPECT_EQ(*rig->inkTo(rig->ahead), s);
  rig->stroke.reset();
  EXPECT_FALSE(rig->inkTo(QPointF(1, 1)));
}

// Walks the pen off the paper in each layout and checks where the points stop. A page is 720 wide,
// and an open margin adds 480, giving 1200. The sheet reaches 26350 past either side, which is
// 1000 lines of 26.35, and has no upper limit.
TEST(StrokeRoad, PointsAreClampedToThePaper) {
  struct Case {
    const char* what;
    bool sheet;
    PgRef page;
    QList<QPointF> path;
    double minX, maxX;
    std::optional<double> minY;  // none: not clamped
    double liveRight;            // at the end of the path
  };
  PgRef margin = pdfPage();
  margin->history = {inkTo(800, 300)};  // ink in the margin opens it
  const QList<QPointF> note{{100, 50}, {-40, -60}, {900, -80}};
  const QList<QPointF> pdf{{600, 400}, {-50, -30}, {1500, 420}};
  const QList<QPointF> far{{0, 50}, {-30000, -400}, {30000, -800}};
  const Case cases[] = {
      {"note page: above the top and off both sides", false, textPage(), note, 0, 720, 0.0, 0},
      {"PDF page, margin open", false, margin, pdf, 0, 1200, 0.0, 480},
      {"PDF page, margin shut", false, pdfPage(), pdf, 0, 720, 0.0, 0},
      {"sheet page reaches far", true, textPage(), far, -26350, 27070, std::nullopt, 0},
      {"sheet PDF page, its margin always open", true, pdfPage(), far, -26350, 27070, std::nullopt, 480},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditorRig rig(k.sheet, withPen(3, false));
    rig.show({k.page});
    rig->scale = 1;
    Pen pen{*rig};
    pen.down(k.path.front());
    // Smallest y means highest on the page. It is gathered at every corner and includes the
    // predicted point, which each sample replaces and which must obey the same limit.
    double lowest = 1e9;
    for (int i = 1; i < k.path.size(); ++i) {
      // Many samples on the way, so the filter reaches each corner.
      const QPointF from = k.path[i - 1], to = k.path[i];
      for (int j = 1; j <= 40; ++j) pen.move(from + (to - from) * (j / 40.0));
      // Resting at the corner lets the smoothing catch up before the pen turns; otherwise it could
      // cut the corner and miss the limit.
      for (int j = 0; j < 10; ++j) pen.move(to);
      for (const QPointF& q : rig->stroke->points) lowest = std::min(lowest, q.y());
      if (rig->ahead) lowest = std::min(lowest, rig->ahead->y());
    }
    double lo = 1e9, hi = -1e9;
    for (const QPointF& q : rig->stroke->points) {
      lo = std::min(lo, q.x());
      hi = std::max(hi, q.x());
    }
    EXPECT_EQ(lo, k.minX);
    EXPECT_EQ(hi, k.maxX);
    if (k.minY)
      EXPECT_EQ(lowest, *k.minY);
    else
      EXPECT_LT(lowest, -100);
    // While drawing, liveRight says how far the paper is extended to the right for the stroke: at
    // most the margin's 480, even when the sheet's ink goes far beyond. Ending the stroke clears
    // it.
    EXPECT_EQ(k.page->liveRight, k.liveRight);
    pen.up(k.path.back());
    EXPECT_EQ(k.page->liveRight, 0);
    EXPECT_EQ(k.page->liveBottom, 0);
  }
}

TEST(StrokeRoad, NotePageGrowsUnderThePen) {
  EditorRig rig(false, withPen(3, false));
  PgRef page = textPage();
  rig.show({page});
  rig->scale = 1;
  Pen pen{*rig};
  pen.down({100, 100});
  for (int i = 1; i <= 30; ++i) pen.move({100, 100.0 + 20 * i});
  // The page's live lower edge follows the last point, and drops back to 0 when the pen is lifted.
  EXPECT_EQ(page->liveBottom, rig->stroke->points.back().y());
  EXPECT_GT(page->liveBottom, 600);
  pen.up({100, 700});
  EXPECT_EQ(page->liveBottom, 0);
}

TEST(StrokeRoad, FirmPointsKeepTheirSpacing) {
  EditorRig rig(false, withPen(3, false));
  rig.show({textPage()});
  rig->scale = 1;
  Pen pen{*rig};
  pen.down({100, 100});
  // Slow, tiny steps: the filter makes many sub-steps per sample.
  for (int i = 1; i <= 60; ++i) pen.move({100 + 0.25 * i, 100 + 0.1 * i}, 4000);
  const Stroke& s = *rig->stroke;
  ASSERT_GT(rig->emitted, 2);
  // Only the first `emitted` points are firm. Those after them are the tail to the pen, which may
  // be closer together, so the loop stops before it.
  for (int i = 1; i < rig->emitted; ++i) EXPECT_GE(QLineF(s.points[i - 1], s.points[i]).length(), 0.3) << "point " << i;
  // The catch-up tail brings the line to the pen.
  EXPECT_LT(QLineF(s.points.back(), QPointF(115, 106)).length(), 1e-9);
}

TEST(StrokeRoad, JitterInsideTheSpacingKeepsTheFirstPointAndTheTail) {
  EditorRig rig(false, withPen(3, false));
  rig.show({textPage()});
  rig->scale = 1;
  Pen pen{*rig};
  pen.down({100, 100});
  // The farthest of these lies about 0.14 from the start, inside the 0.3 spacing, so no second
  // point becomes firm. The tail must still end at the pen.
  const QPointF wobble[] = {{100.1, 100}, {100, 100.1}, {100.05, 100.05}, {100.1, 100.1}};
  for (const QPointF& q : wobble) pen.move(q);
  EXPECT_EQ(rig->emitted, 1);
  const Stroke& s = *rig->stroke;
  EXPECT_LT(QLineF(s.points.front(), QPointF(100, 100)).length(), 1e-9);
  EXPECT_LT(QLineF(s.points.back(), QPointF(100.1, 100.1)).length(), 1e-9);
}

TEST(StrokeRoad, PredictionGoesFortyMillisecondsAfterTheLastSample) {
  EditorRig rig(false, withPen(3, false));
  rig.show({textPage()});
  Pen pen{*rig};
  pen.down({100, 100});
  for (int i = 1; i <= 5; ++i) {
    // The rig's clock has to move along with the event times, because the timer that drops the
    // prediction runs on it. Each sample starts its 40 ms anew.
    rig.clock.advance(8000);
    pen.move({100.0 + 6 * i, 100}, 8000);
  }
  ASSERT_TRUE(rig->ahead);
  const std::int64_t ticks = rig->inkTick.value();
  rig.clock.advance(39999);
  EXPECT_TRUE(rig->ahead);
  rig.clock.advance(1);
  EXPECT_FALSE(rig->ahead);
  EXPECT_EQ(rig->inkTick.value(), ticks + 1);  // the stub is repainted away
  // The stroke itself still reaches the pen.
  EXPECT_LT(QLineF(rig->stroke->points.back(), QPointF(130, 100)).length(), 1e-9);
}

TEST(StrokeRoad, EndingAStroke) {
  struct Case {
    const char* what;
    PointerKind kind;
    PointerPhase phase;
    bool tap;
    bool caretTaken;  // the page text takes a caret tap
    bool kept;
  };
  // Only a mouse tap whose caret was accepted discards the ink. The cancel and the pen tap also
  // have a text target that would accept a caret, and still keep theirs.
  const Case cases[] = {
      {"an up commits the stroke", PointerKind::stylus, PointerPhase::up, false, false, true},
      {"a cancel keeps the ink drawn so far", PointerKind::stylus, PointerPhase::cancel, false, true, true},
      {"a pen tap leaves a dot", PointerKind::stylus, PointerPhase::up, true, true, true},
      {"a mouse tap that places the caret leaves none", PointerKind::mouse, PointerPhase::up, true, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditorRig rig(false, withPen(3, false));
    PgRef page = textPage();
    rig.show({page});
    int scheduled = 0;
    // Replaces the save hook with a counter, so a commit shows as exactly one request to save.
    rig->hooks.scheduleSave = [&] { ++scheduled; };
    int caret = 0;
    rig->targets.inText = [](QPointF) { return true; };
    rig->targets.placeCaret = [&](QPointF) { return ++caret, k.caretTaken; };
    int stops = 0;
    rig->targets.snapStop = [&] { ++stops; };
    Pen pen{*rig, k.kind};
    pen.down({100, 100});
    if (!k.tap)
      for (int i = 1; i <= 10; ++i) pen.move({100.0 + 5 * i, 100});
    // Taken before the pen lifts, since ending resets the stroke. What is committed must equal
    // this drawn, tapered form, and the position of the lift adds no point to it: the pen tap ends
    // 50 units away and is still a dot.
    const Stroke drawn = *rig->liveInk();
    pen.up({150, 100}, k.tap, k.phase);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(rig->stroke);
    EXPECT_FALSE(rig->aheadTimer.isActive());
    if (!k.kept) {
      // The history starts with one entry, the page as it was, so a size of 1 means nothing was
      // committed.
      EXPECT_EQ(page->history.size(), 1);
      EXPECT_TRUE(rig->journal.isEmpty());
      EXPECT_EQ(scheduled, 0);
      continue;
    }
    ASSERT_EQ(page->history.size(), 2);
    ASSERT_EQ(rig->doc()->strokes().size(), 1);
    EXPECT_EQ(rig->doc()->strokes().front(), drawn);
    EXPECT_EQ(rig->journal.size(), 1);
    EXPECT_EQ(scheduled, 1);
    EXPECT_TRUE(page->worked);
    // One undo step takes the whole stroke back.
    journal::undoAny(*rig);
    // The page is blank and nothing is left to undo, so the whole stroke was a single step.
    EXPECT_TRUE(rig->doc()->strokes().isEmpty());
    EXPECT_FALSE(journal::canUndo(*rig));
  }
}

// An erasing press has no stroke, and its end must leave the history and the journal alone.
TEST(StrokeRoad, EndingWithoutAStrokeCommitsNothing) {
  EditorRig rig(false);
  PgRef page = textPage();
  rig.show({page});
  Pen pen{*rig};
  rig->stroke.reset();  // an erasing press
  pen.up({10, 10});
  EXPECT_EQ(page->history.size(), 1);
  EXPECT_TRUE(rig->journal.isEmpty());
}

TEST(StrokeRoad, WritingLowInASideFrameScrollsIt) {
  EditorRig rig(false, withPen(3, false));
  QList<PgRef> pages{pdfPage()};
  Pg& side = addSide(*pages[0]);
  rig.show(pages);
  // Makes the side page the current one, so the driver maps points through its position and
  // scroll.
  rig->enter(side);
  rig->scale = 1;
  ASSERT_GT(side.frameH, 100);
  Pen pen{*rig};
  pen.down({100, side.frameH - 100});
  pen.move({100, side.frameH - 60});
  EXPECT_EQ(side.sideY, 0);  // above the frame's lowest 56 units
  // This lies 40 units into the frame's lowest 56, so the frame scrolls, by no more than 14 for
  // this one sample. The move before it stopped 4 units above that band.
  pen.move({100, side.frameH - 56 + 40});
  EXPECT_GT(side.sideY, 0);
  EXPECT_LE(side.sideY, 14);
}
