#include "app/canvas/overlay_painter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/canvas/canvas_colour.h"
#include "app/canvas/canvas_view.h"
#include "app/canvas/edge_geom.h"
#include "tests/canvas/canvas_helpers.h"

namespace plumwick {
namespace {

using detail::Mode;
using detail::OverlayPainter;
using detail::OverlayState;
using test::near;

const QColor accent = QColor::fromRgba(0xFF4F7CF7);
const QColor grey = QColor::fromRgba(0xFFE0E0E0);

// A board of a group and two cards joined by a line, under a view.
struct Board {
  CanvasDoc doc;
  CanvasView view;
  OverlayState state;

  Board(double scale = 1, QPointF offset = {}) {
    doc.nodes = {test::node("g", "group", {20, 20, 100, 60}), test::node("a", "text", {200, 40, 80, 40}),
                 test::node("b", "text", {200, 160, 80, 40})};
    CEdge e;
    e.id = "e";
    e.fromNode = "a";
    e.toNode = "b";
    doc.edges.push_back(e);
    view.set(offset, scale);
    state.doc = &doc;
    state.view = &view;
    state.accent = accent;
  }
  QImage paint(QSize size = {400, 300}) const {
    return test::picture(
        size, [&](QPainter& p) { OverlayPainter(state).paint(p); }, grey);
  }
};

bool accentish(const QColor& c) {
  return c.blue() > 200 && c.red() < 170;
}
bool whiteish(const QColor& c) {
  return near(Qt::white, 6)(c);
}

QColor at(const QImage& img, double x, double y) {
  return img.pixelColor(int(std::floor(x)), int(std::floor(y)));
}

// The point at 45 degrees on a rounded corner of radius r whose rectangle
// starts at (left, top).
QPointF cornerMiddle(double left, double top, double r) {
  const double in = r * (1 - std::sqrt(0.5));
  return {left + in, top + in};
}

TEST(CanvasOverlay, SelectionOutlinesFollowTheShapeAtTheViewsScale) {
  struct Case {
    const char* what;
    QString node;
    bool asTarget;
    double radius;  // pixels, at scale 2
  };
  const Case cases[] = {
      {"selected group", "g", false, 35},
      {"selected card", "a", false, 23},
      {"connection target group", "g", true, 23},
  };
  for (const Case& c : cases) {
    Board b(2);
    if (c.asTarget)
      b.state.toCard = c.node;
    else
      b.state.selected = {c.node, "b"};
    const QImage img = b.paint({700, 500});
    test::shot(img, QString("outline-%1").arg(c.what));
    const QRectF r = b.view.rectToScreen(b.doc.node(c.node)->rect).adjusted(-3, -3, 3, 3);
    // On the stroke at the middle of the corner; the other radius is off it.
    const QPointF on = cornerMiddle(r.left(), r.top(), c.radius);
    const QPointF off = cornerMiddle(r.left(), r.top(), c.radius == 35 ? 23 : 35);
    EXPECT_TRUE(accentish(at(img, on.x(), on.y()))) << c.what;
    EXPECT_TRUE(near(grey, 6)(at(img, off.x(), off.y()))) << c.what;
    // Straight edges lie 3 pixels out, 2 wide.
    EXPECT_TRUE(accentish(at(img, r.center().x(), r.top()))) << c.what;
    EXPECT_TRUE(near(grey, 6)(at(img, r.center().x(), r.top() + 2))) << c.what;
  }
  // The node being edited has no outline.
  Board b(2);
  b.state.selected = {"a"};
  b.state.editing = "a";
  EXPECT_EQ(test::matchCount(b.paint({700, 500}), accentish), 0);
}

TEST(CanvasOverlay, TheResizeHandleShowsForOneSelectedNodeAtRest) {
  struct Case {
    const char* what;
    QStringList selected;
    Mode mode;
    std::optional<QString> editing;
    bool shows;
  };
  const Case cases[] = {
      {"one, at rest", {"a"}, Mode::none, std::nullopt, true},
      {"two", {"a", "b"}, Mode::none, std::nullopt, false},
      {"moving", {"a"}, Mode::move, std::nullopt, false},
      {"editing", {"a"}, Mode::none, "a", false},
      {"a removed node", {"gone"}, Mode::none, std::nullopt, false},
  };
  for (const Case& c : cases) {
    Board b;
    b.state.selected = c.selected;
    b.state.mode = c.mode;
    b.state.editing = c.editing;
    const QImage img = b.paint();
    const QPointF corner(280, 80);
    EXPECT_EQ(whiteish(at(img, corner.x() + 2, corner.y() + 2)), c.shows) << c.what;
    // Its ring is 1.5 pixels of accent at radius 5.5.
    EXPECT_EQ(accentish(at(img, corner.x() + 5.5, corner.y() + 2)), c.shows) << c.what;
    EXPECT_FALSE(whiteish(at(img, corner.x() + 8, corner.y() + 2))) << c.what;
  }
}

TEST(CanvasOverlay, SideDotsSitOnEachSideTheHoveredOneLarger) {
  Board b;
  b.state.dotCards = {"a"};
  b.state.hoverCard = "a";
  b.state.hoverSide = CSide::right;
  const QImage img = b.paint();
  test::shot(img, "dots");
  const QRectF a = b.doc.node("a")->rect;
  for (const CSide side : {CSide::top, CSide::bottom, CSide::left}) {
    const QPointF p = sideAnchor(a, side);
    EXPECT_TRUE(whiteish(at(img, p.x(), p.y()))) << int(side);
    EXPECT_TRUE(accentish(at(img, p.x() + 6, p.y()))) << int(side);  // the 2-pixel ring at radius 6
    EXPECT_TRUE(near(grey, 6)(at(img, p.x() + 8, p.y()))) << int(side);
  }
  const QPointF right = sideAnchor(a, CSide::right);
  EXPECT_TRUE(near(accent, 6)(at(img, right.x() + 1, right.y())));
  EXPECT_TRUE(accentish(at(img, right.x() + 7, right.y())));  // radius 8, filled

  // Only at rest.
  b.state.mode = Mode::connect;
  EXPECT_EQ(test::matchCount(b.paint(), accentish), 0);
}

TEST(CanvasOverlay, TheSelectedLineShowsHandlesAtBothEnds) {
  struct Case {
    const char* what;
    Mode mode;
    std::optional<QString> editingEdge;
    bool removeEnd;
    bool shows;
  };
  const Case cases[] = {
      {"at rest", Mode::none, std::nullopt, false, true},
      {"moving cards", Mode::move, std::nullopt, false, true},
      {"reconnecting", Mode::reconnect, std::nullopt, false, false},
      {"label edited", Mode::none, "e", false, false},
      {"an end node gone", Mode::none, std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    Board b;
    b.state.selectedEdge = "e";
    b.state.mode = c.mode;
    b.state.editingEdge = c.editingEdge;
    if (c.removeEnd) b.doc.nodes.pop_back();
    const QImage img = b.paint();
    // a's bottom side faces b, which faces back with its top.
    for (const QPointF end : {QPointF(240, 80), QPointF(240, 160)}) {
      EXPECT_EQ(whiteish(at(img, end.x(), end.y())), c.shows) << c.what;
      EXPECT_EQ(accentish(at(img, end.x() + 6, end.y())), c.shows) << c.what;
    }
  }
}

TEST(CanvasOverlay, MarqueeAndGuides) {
  Board b(2, {10, 10});
  b.state.marquee = QRectF(50, 50, 50, 40);  // screen (110, 110) to (210, 190)
  b.state.guides = {{QPointF(0, 120), QPointF(180, 120)}};
  const QImage img = b.paint();
  test::shot(img, "marquee");
  auto over = [](const QColor& under, const QColor& c, double a) {
    return QColor::fromRgbF(float(under.redF() * (1 - a) + c.redF() * a),
                            float(under.greenF() * (1 - a) + c.greenF() * a),
                            float(under.blueF() * (1 - a) + c.blueF() * a));
  };
  EXPECT_TRUE(near(over(grey, accent, 0.08), 2)(at(img, 160, 150)));
  EXPECT_TRUE(near(over(grey, accent, 0.08), 2)(at(img, 111, 150)));
  // The edge is the thinnest line, darker than the fill beside it.
  const int fill = at(img, 112, 150).red();
  EXPECT_GT(fill - std::min(at(img, 109, 150).red(), at(img, 110, 150).red()), 15);
  EXPECT_TRUE(near(grey, 2)(at(img, 107, 150)));
  // A guide is one pixel of its own pink, from canvas to screen points.
  const QColor pink = QColor::fromRgba(detail::guideColour);
  const QRect guide = test::matchBounds(img, near(pink, 70));
  EXPECT_EQ(guide.left(), 10);
  EXPECT_EQ(guide.right(), 369);
  EXPECT_LE(guide.height(), 2);
  EXPECT_NEAR((guide.top() + guide.bottom() + 1) / 2.0, 250, 1);
}

}  // namespace
}  // namespace plumwick
