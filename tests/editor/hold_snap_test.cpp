// Hold-to-snap on the editor's own clock: a pen held still at the end of a
// stroke previews the clean shape, fills the ring and morphs the stroke.
#include <gtest/gtest.h>

#include <QLineF>
#include <cmath>
#include <numbers>
#include <numeric>

#include "app/editor/undo_journal.h"
#include "app/model/pen_style.h"
#include "app/tools/pen_style_x.h"
#include "tests/editor/editor_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

using Points = QList<QPointF>;

constexpr std::int64_t frameUs = FrameClock::frameUs;
const QPointF centre(360, 300);

// A rough circle of radius 100, as a hand draws it: the radius wanders by 5.
Points roughCircle() {
  Points out;
  for (int i = 0; i <= 120; ++i) {
    const double a = 2 * std::numbers::pi * i / 120;
    const double r = 100 + 5 * std::sin(3 * a);
    out << centre + QPointF(r * std::cos(a), r * std::sin(a));
  }
  return out;
}

// A line that turns sharply back on itself: no shape.
Points hairpin() {
  Points out;
  for (int i = 0; i <= 40; ++i) out << QPointF(100 + 5 * i, 300);
  for (int i = 1; i <= 12; ++i) out << QPointF(300 - 5 * i, 305);
  return out;
}

InkPage penPage(bool snap = true) {
  InkPage page;
  PenStyle style;
  style.snap = snap;
  page.penStyle = style.toJson();
  return page;
}

PenStyleX& snapOf(EditorRig& rig) {
  return *rig->penStyleX;
}

double mean(const QList<double>& v) {
  return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

}  // namespace

TEST(HoldSnap, AHeldStrokePreviewsFillsTheRingAndMorphsIntoTheShape) {
  EditorRig rig(false, penPage());
  rig.show({textPage()});
  Hand hand{rig};
  const Points circle = roughCircle();
  hand.draw(circle);
  PenStyleX& snap = snapOf(rig);
  EXPECT_TRUE(snap.holding());
  const Stroke drawn = *rig->stroke;

  rig.clock.advance(149000);
  EXPECT_FALSE(snap.hint());
  rig.clock.advance(1000);
  ASSERT_TRUE(snap.hint());
  const SnapHint& hint = *snap.hint();
  EXPECT_EQ(hint.progress, 0);
  EXPECT_FALSE(hint.from);
  EXPECT_EQ(hint.at, drawn.points.back());
  EXPECT_EQ(*rig->stroke, drawn);  // the preview changes nothing yet

  // The ring fills in 300 ms.
  rig.clock.advanceFrames(18, frameUs);  // 288 ms
  ASSERT_TRUE(snap.hint());
  EXPECT_NEAR(snap.hint()->progress, 288.0 / 300, 1e-9);
  EXPECT_FALSE(rig->snapped);
  rig.clock.advanceFrames(1, frameUs);
  ASSERT_TRUE(snap.hint());
  ASSERT_TRUE(snap.hint()->from);
  EXPECT_TRUE(rig->snapped);
  const Points shape = snap.hint()->points;
  ASSERT_EQ(rig->stroke->points, *snap.hint()->from);  // the morph starts from the drawn stroke
  // One width throughout: the drawn stroke's mean.
  ASSERT_EQ(rig->stroke->widths.size(), shape.size());
  for (double w : rig->stroke->widths) EXPECT_DOUBLE_EQ(w, mean(drawn.widths));

  // 160 ms later the stroke is the shape.
  rig.clock.advanceFrames(5, frameUs);
  ASSERT_TRUE(snap.hint());
  EXPECT_NE(rig->stroke->points, shape);
  rig.clock.advanceFrames(5, frameUs);
  EXPECT_FALSE(snap.hint());
  EXPECT_EQ(rig->stroke->points, shape);
  EXPECT_EQ(rig->liveInk(), rig->stroke);  // no taper, no prediction

  // Further movement adds nothing.
  hand.move(centre);
  EXPECT_EQ(rig->stroke->points, shape);

  hand.up(centre);
  const Doc& doc = *rig->doc();
  ASSERT_EQ(doc.strokes().size(), 1);
  const Stroke& kept = doc.strokes().front();
  EXPECT_EQ(kept.points, shape);
  EXPECT_EQ(kept.color, drawn.color);
  EXPECT_EQ(kept.id, drawn.id);
  // A circle: every point as far from the middle as every other.
  QRectF box;
  for (const QPointF& p : kept.points) box |= QRectF(p, QSizeF(1e-9, 1e-9));
  double lo = 1e9, hi = 0;
  for (const QPointF& p : kept.points) {
    lo = std::min(lo, QLineF(p, box.center()).length());
    hi = std::max(hi, QLineF(p, box.center()).length());
  }
  EXPECT_LT(hi - lo, 0.1);
  EXPECT_NEAR(hi, 100, 6);
  // Stored as any stroke is, and taken back in one step.
  EXPECT_EQ(Stroke::fromJson(kept.toJson()), kept);
  EXPECT_EQ(rig->journal.size(), 1);
  journal::undoAny(*rig);
  EXPECT_TRUE(rig->doc()->strokes().isEmpty());
}

TEST(HoldSnap, LiftingInTheRingKeepsTheStrokeAsDrawnAndInTheMorphGivesTheShape) {
  struct Case {
    const char* what;
    int framesAfterLook;  // 16 ms each
    bool shape;
  };
  const Case cases[] = {
      {"lifted 192 ms into the ring", 12, false},
      {"lifted 48 ms into the morph", 19 + 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRig rig(false, penPage());
    rig.show({textPage()});
    Hand hand{rig};
    hand.draw(roughCircle());
    rig.clock.advance(PenStyleX::holdUs);
    ASSERT_TRUE(snapOf(rig).hint());
    rig.clock.advanceFrames(c.framesAfterLook, frameUs);
    // As drawn means as the pen would have left it: tapered ends.
    const Stroke asDrawn = *rig->liveInk();
    const std::optional<Points> shape =
        snapOf(rig).hint() ? std::optional<Points>(snapOf(rig).hint()->points) : std::nullopt;
    ASSERT_TRUE(shape);
    hand.up(rig->stroke->points.back());
    ASSERT_EQ(rig->doc()->strokes().size(), 1);
    const Stroke& kept = rig->doc()->strokes().front();
    if (c.shape) {
      EXPECT_EQ(kept.points, *shape);
    } else {
      EXPECT_EQ(kept, asDrawn);
      EXPECT_LT(kept.widths.front(), kept.widths[kept.widths.size() / 2]);
    }
    EXPECT_FALSE(snapOf(rig).hint());
    EXPECT_FALSE(rig->snapped);
  }
}

TEST(HoldSnap, JitterWaitsOnAndAMoveCancelsThePreview) {
  EditorRig rig(false, penPage());
  rig.show({textPage()});
  Hand hand{rig};
  const Points circle = roughCircle();
  hand.draw(circle);
  const QPointF end = circle.back();
  // Trembling within 4 px of where the hold began neither delays nor cancels.
  rig.clock.advance(70000);
  hand.move(end + QPointF(3, 2));
  rig.clock.advance(PenStyleX::holdUs - 70000 - 8000);
  ASSERT_TRUE(snapOf(rig).hint());
  hand.move(end + QPointF(-2, 3));
  EXPECT_TRUE(snapOf(rig).hint());
  // More than 4 px away: the preview goes and the wait starts again from there.
  hand.move(end + QPointF(4.5, 0));
  EXPECT_FALSE(snapOf(rig).hint());
  EXPECT_TRUE(snapOf(rig).holding());
  rig.clock.advance(PenStyleX::holdUs - 1000);
  EXPECT_FALSE(snapOf(rig).hint());
  rig.clock.advance(1000);
  EXPECT_TRUE(snapOf(rig).hint());
}

TEST(HoldSnap, NoHoldIsWatchedOrNothingComesOfIt) {
  struct Case {
    const char* what;
    bool snapSetting;
    Tool tool;
    Points path;
    bool timer;  // a hold timer runs after the stroke
  };
  const Case cases[] = {
      {"the pen style's snap setting is off", false, Tool::pen, roughCircle(), false},
      {"a marker stroke of the highlighter", true, Tool::highlighter, roughCircle(), false},
      {"the eraser", true, Tool::eraser, roughCircle(), false},
      {"the lasso", true, Tool::lasso, roughCircle(), false},
      {"a pen held still where it went down", true, Tool::pen, {QPointF(200, 200), QPointF(201, 201)}, false},
      {"a stroke that is no shape", true, Tool::pen, hairpin(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRig rig(false, penPage(c.snapSetting));
    rig.show({textPage()});
    rig->tool = c.tool;
    Hand hand{rig};
    hand.draw(c.path);
    EXPECT_EQ(snapOf(rig).holding(), c.timer);
    const std::optional<Stroke> before = rig->stroke;
    rig.clock.advanceFrames(60, frameUs);
    EXPECT_FALSE(snapOf(rig).hint());
    EXPECT_FALSE(snapOf(rig).holding());  // a miss waits for the pen to move on
    EXPECT_FALSE(rig->snapped);
    EXPECT_EQ(rig->stroke, before);
  }
}

TEST(HoldSnap, ShortStrokesAreNeverLookedAt) {
  for (const int n : {11, 12}) {
    SCOPED_TRACE(n);
    EditorRig rig(false, penPage());
    rig.show({textPage()});
    Stroke line(0xFF111111);
    for (int i = 0; i < n; ++i) line.points << QPointF(100 + 10 * i, 100);
    line.widths = QList<double>(n, 2);
    rig->stroke = line;
    snapOf(rig).snapLook();
    EXPECT_EQ(bool(snapOf(rig).hint()), n >= PenStyleX::fewestPoints);
  }
}

TEST(HoldSnap, WithoutAnimationsTheShapeComesInOneStep) {
  EditorRig rig(false, penPage());
  rig.still = true;
  rig.show({textPage()});
  Hand hand{rig};
  hand.draw(roughCircle());
  rig.clock.advance(PenStyleX::holdUs);
  ASSERT_TRUE(snapOf(rig).hint());
  rig.clock.advanceFrames(18, frameUs);
  EXPECT_FALSE(rig->snapped);
  const Points shape = snapOf(rig).hint()->points;
  const qsizetype drawnCount = rig->stroke->points.size();
  rig.clock.advanceFrames(1, frameUs);
  EXPECT_TRUE(rig->snapped);
  EXPECT_FALSE(snapOf(rig).hint());
  ASSERT_EQ(rig->stroke->points.size(), shape.size());
  EXPECT_NE(rig->stroke->points.size(), drawnCount);
  // The shape as the morph would have ended: aligned with the drawn stroke.
  EXPECT_LT(QLineF(rig->stroke->points.front(), roughCircle().front()).length(), 10);
  EXPECT_FALSE(rig.clock.ticking());
}

TEST(HoldSnap, AHoldThatOutlivesTheEditorDoesNothing) {
  EditorRig rig(false, penPage());
  rig.show({textPage()});
  Hand hand{rig};
  hand.draw(roughCircle());
  rig->dispose();
  rig.clock.advanceFrames(60, frameUs);
  EXPECT_FALSE(snapOf(rig).hint());
  EXPECT_FALSE(rig->snapped);
}
