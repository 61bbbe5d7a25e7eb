// Pointer scripts through the editor's down, move and up: who draws, who
// erases, what is a palm, a tap, a double click, a pinch or a canvas press.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTest>
#include <QTouchEvent>
#include <vector>

#include "app/editor/editor_screen.h"
#include "app/editor/pages_area.h"
#include "app/editor/undo_journal.h"
#include "tests/editor/editor_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

// Script and clock times are in microseconds, so 500 * ms is 500,000. The limit cases use bare
// numbers such as 299999 to land one microsecond short of a limit.
constexpr std::int64_t ms = 1000;
constexpr std::int64_t penId = PointerEvent::penId;
constexpr std::int64_t mouseId = PointerEvent::mouseId;
// A touch pointer's id is the base plus the contact's own id. The pages-area tests rely on the
// same sum when they press contact 1 and look for touchIdBase + 1.
constexpr std::int64_t finger1 = PointerEvent::touchIdBase + 1;
constexpr std::int64_t finger2 = PointerEvent::touchIdBase + 2;

// One event of a script: when, which pointer, what, where (page point on
// the first page unless `local`), and the buttons held.
struct Step {
  // Scripts fill this struct by position, so the order of the fields is part of every script
  // below. A new field belongs at the end, with a default.
  std::int64_t atUs;
  std::int64_t pointer;
  PointerPhase phase;
  QPointF at;
  int buttons = PointerEvent::primaryButton;
  PointerKind kind = PointerKind::mouse;
  // When true, `at` is already in pages-area pixels and is used as it stands. Scripts choose this
  // when a distance in pixels matters, or when scale and offset change while they play.
  bool local = false;
};

// Pen is tested first, then every id from the touch base upwards counts as a finger. Anything else
// falls through to the mouse.
PointerKind kindOf(std::int64_t pointer) {
  if (pointer == penId) return PointerKind::stylus;
  if (pointer >= PointerEvent::touchIdBase) return PointerKind::touch;
  return PointerKind::mouse;
}

// The primary button is held unless told otherwise, so a script that lifts or cancels the pen
// passes 0 for its last step.
Step pen(std::int64_t t, PointerPhase ph, QPointF at, int buttons = PointerEvent::primaryButton) {
  return {t, penId, ph, at, buttons, PointerKind::stylus};
}

Step mouse(std::int64_t t, PointerPhase ph, QPointF at) {
  return {t, mouseId, ph, at, PointerEvent::primaryButton, PointerKind::mouse};
}

Step finger(std::int64_t t, std::int64_t id, PointerPhase ph, QPointF at) {
  return {t, id, ph, at, PointerEvent::primaryButton, PointerKind::touch};
}

// A stroke from `from` to `to` in `n` samples, one every 8 ms from `t`.
std::vector<Step> line(std::int64_t t, std::int64_t pointer, QPointF from, QPointF to, int n = 6,
                       int buttons = PointerEvent::primaryButton, PointerKind kind = PointerKind::mouse) {
  // With n = 6 this gives a down, six moves and an up, eight steps in all. The up repeats the last
  // move's place and time, so the stroke ends n * 8 ms after `t`, here 48 ms.
  std::vector<Step> out;
  // The default kind doubles as "not given" and is worked out from the pointer id. An explicit
  // kind such as invertedStylus is kept, which lets the pen's id arrive with its eraser end.
  if (kind == PointerKind::mouse) kind = kindOf(pointer);
  for (int i = 0; i <= n; ++i) {
    const PointerPhase ph = i == 0 ? PointerPhase::down : PointerPhase::move;
    // The cast makes the fraction a real number. Integer division would leave each sample at
    // `from` until the last one jumped to `to`.
    out.push_back({t + i * 8 * ms, pointer, ph, from + (to - from) * (double(i) / n), buttons, kind});
  }
  out.push_back({t + n * 8 * ms, pointer, PointerPhase::up, to, 0, kind});
  return out;
}

// Runs one editor state on a test clock and feeds it pointer events directly, without a window.
// `opened` is declared before `rig` because the hook built in the constructor's initializer list
// keeps a reference to it, so the list must exist first and a Rig must stay where it was made.
struct Rig {
  QList<Pg*> opened;
  EditorRig rig;
  explicit Rig(QList<PgRef> pages = {textPage(), textPage(), textPage()}, bool sheet = false)
      : rig(sheet, {}, hooks(opened)) {
    rig.show(std::move(pages));
  }
  // Static because it runs while the members are still being built. It records each page handed to
  // openMap instead of opening anything.
  static InkPageState::Hooks hooks(QList<Pg*>& opened) {
    InkPageState::Hooks h;
    h.openMap = [&opened](Pg& p) { opened << &p; };
    return h;
  }
  InkPageState& s() { return *rig; }
  Pg& first() { return *rig->pages[0]; }
  // The pages-area position of a page point on page `i`.
  QPointF local(QPointF page, int i = 0) {
    // A page point is shifted by its page's place in the document, then scaled, then moved by the
    // scroll offset. With scale 0.5, offset (0, -100) and a page at (0, 0), the point (200, 300)
    // lands on pixel (100, 50).
    const Pg& p = *rig->pages[i];
    return rig->offset + rig->scale * (page + QPointF(p.left, p.top));
  }
  // Up and cancel share one entry point, so the editor can tell them apart only by the phase
  // inside the event.
  void send(const PointerEvent& e) {
    switch (e.phase) {
      case PointerPhase::down:
        rig->down(e);
        break;
      case PointerPhase::move:
        rig->move(e);
        break;
      case PointerPhase::up:
      case PointerPhase::cancel:
        rig->up(e);
        break;
      case PointerPhase::hover:
        rig->hoverEvent(e);
        break;
    }
  }
  PointerEvent event(const Step& k) {
    PointerEvent e;
    e.pointer = k.pointer;
    e.kind = k.kind;
    e.phase = k.phase;
    // The conversion uses the scale and offset of this moment. Once a step has scrolled or zoomed,
    // the same page point gives another pixel.
    e.position = k.local ? k.at : local(k.at);
    // The global position is a fixed shift away from the local one, so the two are never equal in
    // these scripts.
    e.globalPosition = e.position + QPointF(100, 50);
    e.buttons = k.buttons;
    e.timeUs = k.atUs;
    return e;
  }
  // Plays the steps in order; the clock follows the time stamps.
  void play(const std::vector<Step>& steps) {
    for (const Step& k : steps) {
      // The clock moves before the event is sent, so code that reads the clock agrees with the
      // event's own time. It only goes forward: a step stamped at or before the present leaves it
      // alone.
      if (k.atUs > rig.clock.nowUs()) rig.clock.advance(k.atUs - rig.clock.nowUs());
      send(event(k));
    }
  }
  qsizetype strokes() { return rig->doc()->strokes().size(); }
  // A committed stroke across (100..300, 200) to erase.
  void inkLine() {
    // Points and widths grow together, one width for each point: 101 points, 2 apart. The stroke
    // goes in through the journal's commit, as a new document built from the old one.
    Stroke s(0xFF111111);
    for (int x = 100; x <= 300; x += 2) {
      s.points << QPointF(x, 200);
      s.widths << 2;
    }
    journal::commit(*rig, std::make_shared<const Doc>(rig->doc()->withStrokes({s})));
  }
};

}  // namespace

// Whether a finger is a palm is decided once, at its down, from the time since the pen was last
// seen: 999,999 us is ignored and 1,000,000 us is not. The verdict then holds until the up,
// although the later moves come more than a second after the pen.
TEST(PointerRouting, PalmNearThePenIsIgnoredFromDownToUp) {
  struct Case {
    const char* what;
    std::int64_t afterPenUs;
    bool handDraws;
    bool ignored;
  };
  const Case cases[] = {
      {"half a second after the pen, hand drawing on", 500 * ms, true, true},
      {"half a second after the pen, hand drawing off", 500 * ms, false, true},
      {"just under a second", 999999, true, true},
      {"a second after the pen a finger draws", 1000 * ms, true, false},
      {"a second after the pen a finger scrolls", 1000 * ms, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.s().handDraws = c.handDraws;
    const std::int64_t lift = 100 * ms;
    // The line lasts 48 ms, so starting it 48 ms early puts the pen's up exactly at `lift`. That
    // makes afterPenUs the true gap between the pen's lift and the palm's down.
    r.play(line(lift - 48 * ms, penId, {100, 100}, {200, 100}));
    ASSERT_EQ(r.strokes(), 1);
    // Read after the pen's stroke, so that a difference later on can come only from the finger.
    const QPointF offset = r.s().offset;
    const std::int64_t t = lift + c.afterPenUs;
    // The palm lingers well past the pen's second, and moves.
    r.play({finger(t, finger1, PointerPhase::down, {300, 300}),
            finger(t + 600 * ms, finger1, PointerPhase::move, {330, 240}),
            finger(t + 1200 * ms, finger1, PointerPhase::move, {360, 180})});
    // Looked at before the up, because lifting the finger takes it off the ignored list whichever
    // way the case goes.
    EXPECT_EQ(r.s().ignored.contains(finger1), c.ignored);
    r.play({finger(t + 1300 * ms, finger1, PointerPhase::up, {360, 180})});
    EXPECT_TRUE(r.s().ignored.isEmpty());
    EXPECT_TRUE(r.s().touches.isEmpty());
    // One stroke is the pen's own. A second appears only when the finger is accepted and hand
    // drawing is on; accepted with hand drawing off, the finger moves the offset instead.
    EXPECT_EQ(r.strokes(), !c.ignored && c.handDraws ? 2 : 1);
    EXPECT_EQ(r.s().offset != offset, !c.ignored && !c.handDraws);
  }
}

// What the pen does is settled by its buttons and kind before the chosen tool is asked. Each case
// presses across the ready-made line with another mix and expects the same erasing, with the
// chosen tool still in place afterwards.
TEST(PointerRouting, BarrelButtonAndInvertedStylusEraseWithAnyTool) {
  struct Case {
    const char* what;
    Tool tool;
    bool inverted;
    int buttons;
  };
  const int tip = PointerEvent::primaryButton;
  const Case cases[] = {
      {"barrel button, pen", Tool::pen, false, tip | PointerEvent::secondaryButton},
      {"second barrel button, pen", Tool::pen, false, tip | PointerEvent::middleButton},
      {"barrel button, highlighter", Tool::highlighter, false, tip | PointerEvent::secondaryButton},
      {"barrel button, lasso", Tool::lasso, false, tip | PointerEvent::secondaryButton},
      {"inverted stylus, pen", Tool::pen, true, tip},
      {"inverted stylus, highlighter", Tool::highlighter, true, tip},
      {"inverted stylus, lasso", Tool::lasso, true, tip},
      {"plain pen, eraser tool", Tool::eraser, false, tip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.inkLine();
    r.s().tool = c.tool;
    bool lassoed = false;
    // The stub notes whether the lasso ever received the press, which would mean the tool had won
    // over the button or the eraser end.
    r.s().targets.lassoDown = [&](const PointerEvent&, QPointF) { lassoed = true; };
    const auto steps = line(0, penId, {200, 150}, {200, 250}, 6, c.buttons,
                            c.inverted ? PointerKind::invertedStylus : PointerKind::stylus);
    // The up is held back, since `erasing` can be seen only while the press lasts.
    r.play({steps.begin(), steps.end() - 1});
    EXPECT_TRUE(r.s().erasing);
    EXPECT_FALSE(r.s().stroke);
    r.play({steps.back()});
    EXPECT_FALSE(lassoed);
    EXPECT_EQ(r.strokes(), 0) << "the line under the press is erased";
    // Lifting the pen must also clear what the erasing gathered, or the next press would start
    // with leftovers.
    EXPECT_FALSE(r.s().erased);
    EXPECT_EQ(r.s().tool, c.tool);
  }
  // Without the button, the same press writes.
  Rig r;
  // No line is committed in this rig, so the one stroke counted is the one the pen has just
  // written.
  r.play(line(0, penId, {200, 150}, {200, 250}));
  EXPECT_FALSE(r.s().erasing);
  EXPECT_EQ(r.strokes(), 1);
}

// A second contact turns whatever the first finger was doing into a pinch. The test runs from a
// drawing finger and from a scrolling one, and both must end with no ink, no touches and no
// pointers left over.
TEST(PointerRouting, SecondFingerDropsTheFingerStrokeAndPinches) {
  for (const bool handDraws : {true, false}) {
    SCOPED_TRACE(handDraws ? "a finger stroke under way" : "a scroll under way");
    Rig r;
    r.s().handDraws = handDraws;
    r.play({finger(0, finger1, PointerPhase::down, {200, 200}), finger(8 * ms, finger1, PointerPhase::move, {210, 210}),
            finger(16 * ms, finger1, PointerPhase::move, {220, 220})});
    EXPECT_EQ(bool(r.s().stroke), handDraws);
    const double scale = r.s().scale;
    // The second finger goes down 100 px to the right of the first, in pixels.
    const QPointF a = r.local({220, 220});
    // From here on the script is in pixels. The pinch changes the scale, so page points would no
    // longer describe steady fingers.
    r.play({{24 * ms, finger2, PointerPhase::down, a + QPointF(100, 0), 1, PointerKind::touch, true}});
    EXPECT_FALSE(r.s().stroke);
    EXPECT_EQ(r.s().touches.size(), 2);
    r.play({{32 * ms, finger2, PointerPhase::move, a + QPointF(150, 0), 1, PointerKind::touch, true}});
    EXPECT_NEAR(r.s().scale / scale, 1.5, 1e-9) << "the fingers spread from 100 to 150 px";
    // The fingers leave one at a time. The one that remains for the last 8 ms must not take up the
    // dropped stroke again.
    r.play({{40 * ms, finger1, PointerPhase::up, a, 0, PointerKind::touch, true},
            {48 * ms, finger2, PointerPhase::up, a + QPointF(150, 0), 0, PointerKind::touch, true}});
    EXPECT_EQ(r.strokes(), 0);
    EXPECT_TRUE(r.s().touches.isEmpty());
    EXPECT_TRUE(r.s().pointers.isEmpty());
    // The dropped stroke was never committed, so the page must not keep a live extent from it
    // either.
    EXPECT_EQ(r.s().current().liveBottom, 0);
  }
}

// A tap needs both less than 300,000 us and less than 8 px of travel. Each case sits just inside
// or just outside one limit while the other value stays well within its own, so a failure names
// the limit that moved.
TEST(PointerRouting, TapLimits) {
  struct Case {
    const char* what;
    std::int64_t heldUs;
    double movedPx;
    bool tap;
  };
  const Case cases[] = {
      {"299,999 us is a tap", 299999, 0, true},
      {"300,000 us is not", 300000, 0, false},
      {"7.9 px is a tap", 50 * ms, 7.9, true},
      {"8 px is not", 50 * ms, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A mouse that navigates: a tap is a navigation tap and starts a click chain.
    {
      Rig r;
      const QPointF at = r.local({200, 300});
      r.play({{0, mouseId, PointerPhase::down, at, 1, PointerKind::mouse, true},
              {c.heldUs, mouseId, PointerPhase::up, at + QPointF(c.movedPx, 0), 0, PointerKind::mouse, true}});
      // Only a tap is remembered, and this memory is what a following click is measured against.
      EXPECT_EQ(r.s().lastTap.has_value(), c.tap);
    }
    // A pen that draws: a tap on a text box opens it and leaves no dot.
    {
      Rig r;
      int opened = 0;
      // Returning true tells the editor that something was opened at the tap. The comma expression
      // counts the call first.
      r.s().targets.openAt = [&](QPointF) { return ++opened, true; };
      const QPointF at = r.local({200, 300});
      // The move halfway gives the press a live stroke before it ends. For a tap that ink has to
      // be dropped at the up; one step over either limit, the same ink is committed instead.
      r.play({{0, penId, PointerPhase::down, at, 1, PointerKind::stylus, true},
              {c.heldUs / 2, penId, PointerPhase::move, at + QPointF(c.movedPx / 2, 0), 1, PointerKind::stylus, true},
              {c.heldUs, penId, PointerPhase::up, at + QPointF(c.movedPx, 0), 0, PointerKind::stylus, true}});
      EXPECT_EQ(opened, c.tap ? 1 : 0);
      EXPECT_EQ(r.strokes(), c.tap ? 0 : 1);
    }
  }
}

TEST(PointerRouting, DoubleAndTripleClicks) {
  // Each click is down at `downUs` and up 50 ms later. A single click's tap
  // counts from its up, a double click's from its second press.
  struct Click {
    // In the first case the first click's up is at 50,000 us and the second press at 449,999, a
    // gap of 399,999, which still counts. At 450,000 the gap is 400,000 and the chain starts over.
    std::int64_t downUs;
    double dx;  // pixels right of the first click
  };
  struct Case {
    const char* what;
    std::vector<Click> clicks;
    // Empty means that no click reached the selection. {2, 3} means the second and third clicks
    // each selected, in that order; a first click is not expected to select anything.
    std::vector<int> selected;  // the counts that selected PDF text
  };
  const Case cases[] = {
      {"399,999 us after the first click: a double click selects the word", {{0, 0}, {449999, 0}}, {2}},
      {"400 ms after it starts over", {{0, 0}, {450 * ms, 0}}, {}},
      {"a triple click selects the line", {{0, 0}, {250 * ms, 0}, {649999, 0}}, {2, 3}},
      {"400 ms after the second press starts over", {{0, 0}, {250 * ms, 0}, {650 * ms, 0}}, {2}},
      {"23.9 px away continues", {{0, 0}, {100 * ms, 23.9}}, {2}},
      {"24 px away starts over", {{0, 0}, {100 * ms, 24}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r({pdfPage()});
    std::vector<int> selected;
    int boxes = 0;
    // Every point reports a character, so each click counts as lying on PDF text and takes the
    // selecting branch, not the one that places a text box.
    r.s().targets.pdfCharAt = [](QPointF, double) { return std::optional<int>(7); };
    r.s().targets.pdfSelectWord = [&](QPointF, int count) { selected.push_back(count); };
    r.s().targets.newBoxAt = [&](QPointF) { ++boxes; };
    const QPointF at = r.local({200, 300});
    for (const Click& k : c.clicks) {
      const std::int64_t t = k.downUs;
      // The distance is added after the page point has been turned into pixels, so 23.9 and 24 are
      // screen distances, whatever the scale.
      r.play({{t, mouseId, PointerPhase::down, at + QPointF(k.dx, 0), 1, PointerKind::mouse, true},
              {t + 50 * ms, mouseId, PointerPhase::up, at + QPointF(k.dx, 0), 0, PointerKind::mouse, true}});
    }
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(boxes, 0) << "PDF text lies under the clicks";
    EXPECT_TRUE(r.s().ignored.isEmpty());
  }
  // On empty note paper a double click places a text box and takes back the
  // blank lines its first click added.
  Rig r;
  QList<QPointF> boxes;
  r.s().targets.newBoxAt = [&](QPointF p) { boxes << p; };
  r.s().belowSnap = Styled();
  const QPointF at = r.local({200, 300});
  r.play({{0, mouseId, PointerPhase::down, at, 1, PointerKind::mouse, true},
          {50 * ms, mouseId, PointerPhase::up, at, 0, PointerKind::mouse, true}});
  r.s().belowSnap = Styled();  // as the first click's continue-below leaves it
  r.play({{300 * ms, mouseId, PointerPhase::down, at, 1, PointerKind::mouse, true},
          {350 * ms, mouseId, PointerPhase::up, at, 0, PointerKind::mouse, true}});
  // An assertion that stops the test, because the next lines read boxes[0].
  ASSERT_EQ(boxes.size(), 1);
  // The press was sent in pixels and the target is called with a page point, so the original (200,
  // 300) has to come back.
  EXPECT_NEAR(boxes[0].x(), 200, 1e-9);
  EXPECT_NEAR(boxes[0].y(), 300, 1e-9);
  EXPECT_FALSE(r.s().belowSnap);
  // Placing the box uses up the chain, so a third quick click does not count as a continuation.
  EXPECT_FALSE(r.s().lastTap);
  // A drawing press breaks the chain.
  Rig d;
  // Two quick presses at one spot, 50 ms apart, would make a double click for a navigating mouse.
  // With hand drawing on they are ink, so neither may leave a tap behind.
  d.s().handDraws = true;
  int words = 0;
  d.s().targets.pdfSelectWord = [&](QPointF, int) { ++words; };
  d.play({mouse(0, PointerPhase::down, {200, 300}), mouse(50 * ms, PointerPhase::up, {200, 300}),
          mouse(100 * ms, PointerPhase::down, {200, 300}), mouse(150 * ms, PointerPhase::up, {200, 300})});
  EXPECT_EQ(words, 0);
  EXPECT_FALSE(d.s().lastTap);
}

// A cancel ends a press without the user having lifted, so it must not trigger what a tap would,
// yet ink already on the page is not thrown away. The first and third cases differ in nothing but
// the last phase.
TEST(PointerRouting, CancelKeepsTheStrokeAndIsNeverATap) {
  struct Case {
    const char* what;
    PointerPhase end;
    std::int64_t heldUs;
    int strokes;
    int opened;
  };
  const Case cases[] = {
      {"a quick cancel keeps its ink", PointerPhase::cancel, 50 * ms, 1, 0},
      {"a long cancel too", PointerPhase::cancel, 900 * ms, 1, 0},
      {"the same quick press lifted is a tap", PointerPhase::up, 50 * ms, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    int opened = 0;
    r.s().targets.openAt = [&](QPointF) { return ++opened, true; };
    r.play({pen(0, PointerPhase::down, {200, 300}), pen(c.heldUs / 2, PointerPhase::move, {202, 301}),
            pen(c.heldUs, c.end, {203, 301}, 0)});
    EXPECT_EQ(r.strokes(), c.strokes);
    EXPECT_EQ(opened, c.opened);
    EXPECT_TRUE(r.s().pointers.isEmpty());
    EXPECT_FALSE(r.s().stroke);
  }
  // A text highlight drag is thrown away by a cancel, kept by an up.
  for (const PointerPhase end : {PointerPhase::cancel, PointerPhase::up}) {
    Rig r;
    r.s().tool = Tool::highlighter;
    std::vector<bool> ends;
    bool dragging = false;
    // The assignment is also the return value: it accepts the highlight and marks the drag as
    // running, so that hlDrag answers true until hlEnd clears it.
    r.s().targets.hlStart = [&](QPointF, QPointF) { return dragging = true; };
    r.s().targets.hlDrag = [&] { return dragging; };
    r.s().targets.hlEnd = [&](bool discard) { ends.push_back(discard), dragging = false; };
    r.play({pen(0, PointerPhase::down, {200, 300}), pen(400 * ms, PointerPhase::move, {260, 300}),
            pen(800 * ms, end, {300, 300}, 0)});
    // Comparing whole lists checks two things at once: that hlEnd ran exactly once, and that its
    // discard flag was true for the cancel alone.
    EXPECT_EQ(ends, std::vector<bool>{end == PointerPhase::cancel});
    EXPECT_EQ(r.strokes(), 0);
  }
  // A cancelled finger does not coast.
  for (const PointerPhase end : {PointerPhase::cancel, PointerPhase::up}) {
    Rig r;
    std::vector<Step> fling;
    // Six samples climb 40 page units every 8 ms, from y = 600 to 400, so the finger is still
    // moving fast when it ends.
    for (int i = 0; i <= 5; ++i)
      fling.push_back(finger(i * 8 * ms, finger1, i ? PointerPhase::move : PointerPhase::down, {300, 600 - 40.0 * i}));
    // Same place and time as the last sample. A pause here would let the speed die away, and the
    // up would have nothing to coast on.
    fling.push_back(finger(40 * ms, finger1, end, {300, 400}));
    r.play(fling);
    EXPECT_EQ(bool(r.s().coastTicker), end == PointerPhase::up);
    // The speed measurement is dropped in both cases; after an up only the ticker carries the
    // motion on.
    EXPECT_FALSE(r.s().velocity);
  }
}

// Choosing the tool that is already active goes back to the pen, and a third choice takes the tool
// up again, so it is a toggle. Choosing the pen itself stays on the pen.
TEST(PointerRouting, ChoosingToolsAgainReturnsToThePen) {
  struct Case {
    std::vector<Tool> chosen;
    Tool now;
  };
  const Case cases[] = {
      {{Tool::eraser}, Tool::eraser},
      {{Tool::eraser, Tool::eraser}, Tool::pen},
      {{Tool::eraser, Tool::eraser, Tool::eraser}, Tool::eraser},
      {{Tool::eraser, Tool::lasso}, Tool::lasso},
      {{Tool::highlighter, Tool::highlighter}, Tool::pen},
      {{Tool::pen}, Tool::pen},
  };
  for (const Case& c : cases) {
    Rig r;
    int rebuilds = 0;
    QObject::connect(&r.s(), &InkPageState::rebuild, [&] { ++rebuilds; });
    for (Tool t : c.chosen) r.s().choose(t);
    EXPECT_EQ(r.s().tool, c.now);
    // Each choice asks for exactly one rebuild, even {pen}, which ends on the pen.
    EXPECT_EQ(rebuilds, int(c.chosen.size()));
  }
}

// A canvas page turns a tap into opening it, for the mouse, the pen and a finger alike, within the
// same 300,000 us and 8 px as other taps. A longer, wider or cancelled press does nothing.
TEST(PointerRouting, CanvasPagePressOpensTheCanvas) {
  struct Case {
    const char* what;
    std::int64_t pointer;
    std::int64_t heldUs;
    double movedPx;
    PointerPhase end;
    bool opens;
  };
  const Case cases[] = {
      {"mouse, 299,999 us", mouseId, 299999, 0, PointerPhase::up, true},
      {"mouse, 300,000 us", mouseId, 300000, 0, PointerPhase::up, false},
      {"mouse, 7.9 px", mouseId, 50 * ms, 7.9, PointerPhase::up, true},
      {"mouse, 8 px", mouseId, 50 * ms, 8, PointerPhase::up, false},
      {"pen tap", penId, 50 * ms, 0, PointerPhase::up, true},
      {"finger tap", finger1, 50 * ms, 0, PointerPhase::up, true},
      {"cancel", mouseId, 50 * ms, 0, PointerPhase::cancel, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r({textPage(), canvasPage()});
    // With hand drawing on, the mouse and the finger would draw on an ordinary page, so the check
    // for zero strokes below means something for them too.
    r.s().handDraws = true;
    const QPointF at = r.local({300, 200}, 1);
    const PointerKind kind = kindOf(c.pointer);
    r.play({{0, c.pointer, PointerPhase::down, at, 1, kind, true},
            {c.heldUs, c.pointer, c.end, at + QPointF(0, c.movedPx), 0, kind, true}});
    EXPECT_EQ(r.opened.size(), c.opens ? 1 : 0);
    if (c.opens) {
      // Compared by address: the hook must receive the very page that was pressed, the second one.
      // The guard is needed because the list is empty in the other cases.
      EXPECT_EQ(r.opened[0], r.s().pages[1].get());
    }
    // The pending press is forgotten however it ended, so it cannot open the page later.
    EXPECT_FALSE(r.s().press);
    EXPECT_EQ(r.s().pages[1]->doc()->strokes().size(), 0) << "nothing draws on a canvas page";
  }
  // A finger on a canvas page still scrolls past it.
  Rig r({textPage(), canvasPage()});
  const QPointF at = r.local({300, 200}, 1);
  const QPointF offset = r.s().offset;
  // Held for 500 ms and moved 60 px, this is no tap by either limit. The script is in pixels so
  // that the page sliding under the finger does not alter the finger's own path.
  r.play({{0, finger1, PointerPhase::down, at, 1, PointerKind::touch, true},
          {400 * ms, finger1, PointerPhase::move, at - QPointF(0, 60), 1, PointerKind::touch, true},
          {500 * ms, finger1, PointerPhase::up, at - QPointF(0, 60), 0, PointerKind::touch, true}});
  EXPECT_NEAR(r.s().offset.y() - offset.y(), -60, 1e-9);
  EXPECT_TRUE(r.opened.isEmpty());
}

// `claims` is only asked here and no event is sent, so the cases can share one rig without a press
// from one affecting the next.
TEST(PointerRouting, ClaimsPressesThatDrawOrEdit) {
  Rig r;
  // The stub works on page points: the press at x = 650 hits a picture, those at x = 200 do not.
  r.s().targets.picAt = [](QPointF p) { return p.x() > 600; };
  struct Case {
    const char* what;
    // The presses come at 5,000 ms, which leaves room to place an earlier pen sighting or tap
    // before them further down.
    Step press;
    bool handDraws;
    bool claimed;
  };
  const Case cases[] = {
      {"a pen always", pen(5000 * ms, PointerPhase::down, {200, 300}), false, true},
      {"a mouse with hand drawing", mouse(5000 * ms, PointerPhase::down, {200, 300}), true, true},
      {"a mouse without it", mouse(5000 * ms, PointerPhase::down, {200, 300}), false, false},
      {"a mouse on a picture", mouse(5000 * ms, PointerPhase::down, {650, 300}), false, true},
      {"a finger", finger(5000 * ms, finger1, PointerPhase::down, {200, 300}), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r.s().handDraws = c.handDraws;
    EXPECT_EQ(r.s().claims(r.event(c.press)), c.claimed);
  }
  // A palm is claimed so that it cannot scroll.
  r.s().penSeen = 4500 * ms;
  // The pen was seen 500 ms earlier, inside its second. The last case left hand drawing off, so
  // the claim cannot be put down to drawing.
  EXPECT_TRUE(r.s().claims(r.event(finger(5000 * ms, finger1, PointerPhase::down, {200, 300}))));
  // Soon after a tap, a second click is the editor's too, off the page text.
  r.s().lastTap = InkPageState::Tap{4900 * ms, 1, r.local({200, 300})};
  // The tap at 4,900 ms is 100 ms old for the first press and exactly 400 ms old for the second,
  // where the chain has lapsed and the press is no longer claimed.
  EXPECT_TRUE(r.s().claims(r.event(mouse(5000 * ms, PointerPhase::down, {205, 300}))));
  EXPECT_FALSE(r.s().claims(r.event(mouse(5300 * ms, PointerPhase::down, {205, 300}))));
}

// -- The pages area: each device's events routed once, as pointer events --

namespace {

// Shows a real screen and sends Qt events to its pages area, so the translation into pointer
// events is tested along with the editor behind it. `rig` comes before `screen` because the screen
// is built on its state and must be destroyed first.
struct AreaRig {
  EditorRig rig{false};
  EditorScreen screen{*rig};
  std::vector<PointerEvent> routed;
  std::vector<PointerEvent> unclaimed;
  AreaRig() {
    rig->pages = {textPage(), textPage(), textPage()};
    screen.resize(1000, 800);
    screen.show();
    QCoreApplication::processEvents();
    // The existing handler is copied before the slot is overwritten, and the wrapper calls that
    // copy. Each event is therefore recorded and still reaches the editor.
    auto inner = area().onPointer;
    area().onPointer = [this, inner](const PointerEvent& e) {
      routed.push_back(e);
      inner(e);
    };
    // This one is replaced outright, so unclaimed events stop in the list.
    area().unclaimed = [this](const PointerEvent& e) { unclaimed.push_back(e); };
  }
  PagesArea& area() { return screen.pagesArea(); }
  InkPageState& s() { return *rig; }
  QPointF local(QPointF page) { return s().offset + s().scale * (page + QPointF(0, s().pages[0]->top)); }
  qsizetype strokes() { return s().doc()->strokes().size(); }
  // Each sent event is followed by 8 ms on the test clock, so a line's samples have rising times.
  // A check against the time of an event must take those 8 ms off again.
  void later() { rig.clock.advance(8 * ms); }
  void mouse(QEvent::Type type, QPointF page, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::MouseEventSource source = Qt::MouseEventNotSynthesized) {
    const QPointF at = local(page);
    QMouseEvent e(type, at, at, area().mapToGlobal(at), button, buttons, Qt::NoModifier, source);
    QCoreApplication::sendEvent(&area(), &e);
    later();
  }
  // A mouse line from x = 100 to 200 at height y.
  void mouseLine(double y, Qt::MouseEventSource source = Qt::MouseEventNotSynthesized) {
    mouse(QEvent::MouseButtonPress, {100, y}, Qt::LeftButton, Qt::LeftButton, source);
    for (int x = 110; x <= 200; x += 10) mouse(QEvent::MouseMove, {double(x), y}, Qt::NoButton, Qt::LeftButton, source);
    mouse(QEvent::MouseButtonRelease, {200, y}, Qt::LeftButton, Qt::NoButton, source);
  }
  void tablet(const QPointingDevice& device, QEvent::Type type, QPointF page, double pressure,
              Qt::MouseButtons buttons = Qt::LeftButton) {
    const QPointF at = local(page);
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent e(type, &device, at, area().mapToGlobal(at), pressure, 0, 0, 0, 0, 0, Qt::NoModifier, button, buttons);
    QCoreApplication::sendEvent(&area(), &e);
    // Qt follows a tablet event that nobody accepted with a mouse event of its own, which would
    // give the editor the same press twice.
    EXPECT_TRUE(e.isAccepted()) << "no mouse copy follows";
    later();
  }
  void penLine(const QPointingDevice& device, double y, double pressure, Qt::MouseButtons buttons = Qt::LeftButton) {
    tablet(device, QEvent::TabletPress, {100, y}, pressure, buttons);
    for (int x = 110; x <= 200; x += 10) tablet(device, QEvent::TabletMove, {double(x), y}, pressure, buttons);
    tablet(device, QEvent::TabletRelease, {200, y}, 0, Qt::NoButton);
  }
};

// Both ends of the pen share a name and an id and differ only in pointer type. Events keep a
// pointer to the device, so it has to outlive each event sent with it.
QPointingDevice stylus(QPointingDevice::PointerType type) {
  return QPointingDevice("test pen", 77, QInputDevice::DeviceType::Stylus, type,
                         QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
}

}  // namespace

TEST(PagesAreaInput, SynthesisedMouseEventsAreDropped) {
  AreaRig r;
  r.s().handDraws = true;
  r.mouseLine(200, Qt::MouseEventSynthesizedBySystem);
  r.mouseLine(250, Qt::MouseEventSynthesizedByQt);
  EXPECT_TRUE(r.routed.empty());
  EXPECT_EQ(r.strokes(), 0);
  // The same line from a real mouse must draw. Without this, the empty list above would also pass
  // if the area ignored every mouse event.
  r.mouseLine(300);
  ASSERT_FALSE(r.routed.empty());
  EXPECT_EQ(r.routed.front().phase, PointerPhase::down);
  EXPECT_EQ(r.routed.back().phase, PointerPhase::up);
  EXPECT_EQ(r.strokes(), 1);
}

TEST(PagesAreaInput, TheMouseIsOnePointerWhateverItsButtons) {
  AreaRig r;
  r.s().handDraws = true;
  r.mouse(QEvent::MouseButtonPress, {100, 200}, Qt::LeftButton, Qt::LeftButton);
  r.mouse(QEvent::MouseMove, {150, 200}, Qt::NoButton, Qt::LeftButton);
  r.mouse(QEvent::MouseButtonPress, {150, 200}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
  r.mouse(QEvent::MouseButtonRelease, {150, 200}, Qt::RightButton, Qt::LeftButton);
  r.mouse(QEvent::MouseMove, {200, 200}, Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(r.s().stroke) << "the second button neither ended nor restarted the stroke";
  r.mouse(QEvent::MouseButtonRelease, {200, 200}, Qt::LeftButton, Qt::NoButton);
  std::vector<PointerPhase> phases;
  for (const PointerEvent& e : r.routed) phases.push_back(e.phase);
  // Six Qt events went in and four came out: the press and release of the right button, made while
  // the left was held, produce no pointer event.
  EXPECT_EQ(phases,
            (std::vector<PointerPhase>{PointerPhase::down, PointerPhase::move, PointerPhase::move, PointerPhase::up}));
  EXPECT_EQ(r.strokes(), 1);
  ASSERT_GT(r.s().doc()->strokes()[0].points.size(), 2);
}

TEST(PagesAreaInput, TabletEventsArriveAsPenEvents) {
  const QPointingDevice tip = stylus(QPointingDevice::PointerType::Pen);
  const QPointingDevice rubber = stylus(QPointingDevice::PointerType::Eraser);
  AreaRig r;
  r.penLine(tip, 200, 0.1);
  r.penLine(tip, 300, 1.0);
  ASSERT_EQ(r.strokes(), 2);
  ASSERT_FALSE(r.routed.empty());
  EXPECT_EQ(r.routed.front().kind, PointerKind::stylus);
  EXPECT_EQ(r.routed.front().pointer, PointerEvent::penId);
  // Compared before the erasing below changes the document. The light line was drawn first, so it
  // is stroke 0.
  const auto& drawn = r.s().doc()->strokes();
  EXPECT_LT(drawn[0].maxWidth(), drawn[1].maxWidth()) << "pressure sets the width";
  // The barrel button erases the light line, the eraser end the heavy one.
  r.penLine(tip, 200, 0.5, Qt::LeftButton | Qt::RightButton);
  ASSERT_EQ(r.strokes(), 1);
  // The height tells which of the two lines survived.
  EXPECT_EQ(r.s().doc()->strokes()[0].points[0].y(), 300);
  r.penLine(rubber, 300, 0.5);
  EXPECT_EQ(r.strokes(), 0);
  EXPECT_EQ(r.routed.back().kind, PointerKind::invertedStylus);
  // A hovering pen is near: a palm that follows is ignored.
  r.s().handDraws = true;
  r.tablet(tip, QEvent::TabletMove, {400, 400}, 0, Qt::NoButton);
  // The helper moved the clock 8 ms on after sending, so the hover itself was seen 8 ms ago.
  EXPECT_EQ(r.s().penSeen, r.rig.clock.nowUs() - 8 * ms);
  const QPoint palm = r.local({300, 500}).toPoint();
  // The sequence is a temporary that sends its event when it is destroyed, at the end of this
  // statement, so the result can be checked on the next line.
  QTest::touchEvent(&r.area(), QTest::createTouchDevice()).press(1, palm, &r.area());
  EXPECT_TRUE(r.s().ignored.contains(PointerEvent::touchIdBase + 1));
}

TEST(PagesAreaInput, TouchesArriveOnceAndACancelEndsThemAll) {
  AreaRig r;
  r.s().handDraws = true;
  QPointingDevice* screen = QTest::createTouchDevice();
  const QPoint a = r.local({100, 200}).toPoint(), b = r.local({300, 200}).toPoint();
  QTest::touchEvent(&r.area(), screen).press(1, a, &r.area());
  r.later();
  QTest::touchEvent(&r.area(), screen).move(1, a + QPoint(40, 0), &r.area());
  r.later();
  // One Qt event carries both changes, contact 1 moving and contact 2 going down. The area has to
  // split it into a pointer event for each.
  QTest::touchEvent(&r.area(), screen).move(1, a + QPoint(80, 0), &r.area()).press(2, b, &r.area());
  // Gives any mouse copies made from the touches the chance to arrive before the kinds are
  // checked.
  QCoreApplication::processEvents();
  int downs = 0;
  for (const PointerEvent& e : r.routed) {
    EXPECT_EQ(e.kind, PointerKind::touch) << "no mouse copy of a touch";
    downs += e.phase == PointerPhase::down;
  }
  EXPECT_EQ(downs, 2);
  EXPECT_EQ(r.s().touches.size(), 2);
  EXPECT_FALSE(r.s().stroke) << "the second finger dropped the stroke";
  // A cancel that names no contact ends every one.
  QTouchEvent cancel(QEvent::TouchCancel, screen);
  // The event holds no points, so the area has to end the contacts from what it remembers itself.
  QCoreApplication::sendEvent(&r.area(), &cancel);
  EXPECT_TRUE(r.s().touches.isEmpty());
  EXPECT_TRUE(r.s().pointers.isEmpty());
  EXPECT_EQ(r.strokes(), 0);
  EXPECT_EQ(r.routed.back().phase, PointerPhase::cancel);
}

TEST(PagesAreaInput, UnclaimedPressesGoToThePageTextToo) {
  AreaRig r;
  r.mouse(QEvent::MouseButtonPress, {100, 200}, Qt::LeftButton, Qt::LeftButton);
  r.mouse(QEvent::MouseButtonRelease, {100, 200}, Qt::LeftButton, Qt::NoButton);
  // Two entries, the press and its release: once a press is unclaimed, its up goes the same way.
  ASSERT_EQ(r.unclaimed.size(), 2) << "a mouse that does not draw leaves the press to the text";
  EXPECT_EQ(r.unclaimed.back().phase, PointerPhase::up);
  r.unclaimed.clear();
  r.s().handDraws = true;
  r.mouseLine(300);
  EXPECT_TRUE(r.unclaimed.empty());
  r.penLine(stylus(QPointingDevice::PointerType::Pen), 400, 0.5);
  EXPECT_TRUE(r.unclaimed.empty());
}

TEST(PagesAreaInput, ControlZTakesTheStrokeBack) {
  AreaRig r;
  r.s().handDraws = true;
  r.mouseLine(200);
  ASSERT_EQ(r.strokes(), 1);
  // Some test platforms never make the window active, and then focus cannot be expected. The key
  // clicks go straight to the area either way.
  EXPECT_TRUE(r.area().hasFocus() || !r.screen.isActiveWindow());
  QTest::keyClick(&r.area(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(r.strokes(), 0);
  // With Shift added the same key redoes, which brings the very stroke back that was undone.
  QTest::keyClick(&r.area(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(r.strokes(), 1);
}

TEST(PagesAreaInput, InkIsDrawnUnderThePointer) {
  // The pages area sits below the bars: its ink must not move by that offset.
  AreaRig r;
  r.s().handDraws = true;
  r.mouseLine(300);
  ASSERT_EQ(r.strokes(), 1);
  // Whatever runs on the test clock gets a second to settle before the picture is taken.
  r.rig.clock.advance(1000 * ms);
  // The second sample below is useful only if the bars push the area down far enough; with a small
  // offset both samples would fall on or near the line.
  ASSERT_GT(r.area().y(), 50);
  const QImage shot = r.screen.grab().toImage();
  auto dark = [&](QPointF page) {
    const QPoint at = r.area().mapTo(&r.screen, r.local(page).toPoint());
    return qGray(shot.pixel(at)) < 128;
  };
  EXPECT_TRUE(dark({150, 300}));
  // This is where the line would be if the area's own offset were added twice. Dividing by the
  // scale turns screen pixels into page units: 100 px at scale 0.5 are 200 units.
  EXPECT_FALSE(dark({150, 300 + r.area().y() / r.s().scale}));
}
