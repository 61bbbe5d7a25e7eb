/*
 * Paints small boards with detail::Scene into pictures and reads single pixels, colour counts and
 * bounds back to pin down how cards, groups, lines and labels look. The tests build a CanvasDoc by
 * hand, and paintScene wraps it in a new Scene, lets a callback set states such as editing or
 * selection, and paints once. Positions in the checks are board units that equal pixels, except
 * where a painter is shifted on purpose. The fade test also drives a manual clock, since its
 * NodeFades object has to live on from one picture to the next.
 */
#include "app/canvas/canvas_scene.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/base/frame_clock.h"
#include "app/canvas/canvas_colour.h"
#include "app/canvas/edge_painter.h"
#include "app/design/ds.h"
#include "app/design/ds_motion.h"
#include "app/design/ds_text.h"
#include "tests/canvas/canvas_helpers.h"

namespace plumwick {
namespace {

using detail::Scene;
using test::near;

const QColor accent = QColor::fromRgba(0xFF4F7CF7);
// Darker than the white card fill, so that a card and the empty board around it can be told apart;
// tests that measure halos or shadows pass white instead.
const QColor grey = QColor::fromRgba(0xFFE0E0E0);
const QColor ink = QColor::fromRgba(detail::canvasInk);

// The callback runs after the document and accent are set and before painting, so it can override
// either of them. Each call builds its own Scene, so state lasts between pictures only if the
// callback hands in something longer-lived, as the fade test does.
QImage paintScene(const CanvasDoc& doc, QSize size, const std::function<void(Scene&)>& tweak = {},
                  const QColor& background = grey) {
  return test::picture(
      size,
      [&](QPainter& p) {
        Scene s;
        s.doc = &doc;
        s.accent = accent;
        if (tweak) tweak(s);
        s.paint(p);
      },
      background);
}

QColor at(const QImage& img, double x, double y) {
  // Pixel n covers n up to n + 1, so 299.5 reads pixel 299. Rounding down also keeps -0.5 outside
  // the picture at -1, where a plain cast would give 0.
  return img.pixelColor(int(std::floor(x)), int(std::floor(y)));
}

std::string hex(const QColor& c) {
  return c.name(QColor::HexArgb).toStdString();
}

// A macro, so that a failure is reported at the line of the calling test and more text can be
// streamed after it. Its arguments are evaluated again for the message when the check fails, so
// they should have no side effects that matter.
#define EXPECT_COLOUR(img, x, y, want, tol)   \
  EXPECT_TRUE(near(want, tol)(at(img, x, y))) \
      << "at " << (x) << "," << (y) << ": " << hex(at(img, x, y)) << " want " << hex(want)

CNode textCard(const QString& id, const QRectF& rect, const QString& text = {}) {
  CNode n = test::node(id, "text", rect);
  n.text = text;
  return n;
}

CEdge edge(const QString& id, const QString& from, const QString& to) {
  CEdge e;
  e.id = id;
  e.fromNode = from;
  e.toNode = to;
  return e;
}

// Text pixels: ink and accent, not the light fills and borders.
bool textish(const QColor& c) {
  // Red alone is enough: the accent has 79, while the grey board has 224 and a card's fill 255.
  return c.red() < 150;
}

TEST(CanvasScene, TextCardCentresItsMarkdownInAWhiteBorderedBox) {
  CanvasDoc doc;
  doc.nodes.push_back(textCard("c", {20, 20, 260, 120}, "**Bold** words\n- item"));
  const QImage img = paintScene(doc, {300, 160});
  test::shot(img, "text-card");
  EXPECT_COLOUR(img, 30, 30, QColor(Qt::white), 2);
  EXPECT_COLOUR(img, 20, 80, detail::cardBorder(accent), 4);
  EXPECT_COLOUR(img, 18, 80, grey, 2);

  // Four units in from each edge of the card, so that its border is not taken for text.
  const QRect inside(24, 24, 252, 112);
  const QList<int> tops = test::bandTops(img, textish, inside);
  ASSERT_EQ(tops.size(), 2);
  const QRect all = test::matchBounds(img, textish, inside);
  EXPECT_NEAR((all.top() + all.bottom() + 1) / 2.0, 80, 4);  // the block sits in the middle
  // Each strip runs from the top of its own line to the top of the next; the last one ends at 136,
  // the bottom of the inner area (24 + 112).
  const QRect first = test::matchBounds(img, textish, QRect(24, tops[0], 252, tops[1] - tops[0]));
  const QRect second = test::matchBounds(img, textish, QRect(24, tops[1], 252, 136 - tops[1]));
  EXPECT_NEAR((first.left() + first.right() + 1) / 2.0, 150, 2);
  EXPECT_NEAR((second.left() + second.right() + 1) / 2.0, 150, 2);
  EXPECT_GT(second.width(), 10);
  // The lines differ in width yet share the middle at 150, so each is centred by itself and not as
  // part of a left-aligned block.
  EXPECT_LT(second.width(), first.width());
  // The list dash is shown as a bullet in the accent; the first line has no accent.
  EXPECT_GT(test::matchCount(img, near(accent, 40), second), 4);
  EXPECT_EQ(test::matchCount(img, near(accent, 40), first), 0);
}

TEST(CanvasScene, TextTallerThanTheCardIsCutAtItsEdges) {
  CanvasDoc doc;
  doc.nodes.push_back(textCard("c", {20, 40, 200, 60}, "one\ntwo\nthree\nfour\nfive\nsix\nseven"));
  const QImage img = paintScene(doc, {240, 140});
  const QRect text = test::matchBounds(img, textish);
  ASSERT_FALSE(text.isEmpty());
  // The card covers rows 40 to 99 (40 + 60 - 1), and text may show in these rows only.
  EXPECT_GE(text.top(), 40);
  EXPECT_LE(text.bottom(), 99);
  EXPECT_LE(text.top(), 43);  // it runs over both ends
  EXPECT_GE(text.bottom(), 96);
}

TEST(CanvasScene, CardsOfOtherTypesShowTheirFileAddressOrType) {
  struct Case {
    const char* type;
    CanvasJson extra;
    QString shows;
  };
  // A file's path wins over an address when a node has both, and a type with neither shows its own
  // name.
  const Case cases[] = {
      {"file", {{"file", "readme.md"}}, "readme.md"},
      {"link", {{"url", "https://example.org/x"}}, "https://example.org/x"},
      {"file", {{"url", "https://example.org/x"}, {"file", "notes.md"}}, "notes.md"},
      {"widget", CanvasJson::object(), "widget"},
  };
  const QColor label = Ds::label().color;
  for (const Case& c : cases) {
    CanvasDoc doc;
    CNode n = test::node("n", c.type, {10, 10, 300, 80});
    n.extra = c.extra;
    doc.nodes.push_back(n);
    const QImage img = paintScene(doc, {320, 100});
    // The search area again stays four units inside the card. The text's middle is expected at 160
    // and 50, the centre of a card that starts at 10, 10 and measures 300 by 80.
    const QRect text = test::matchBounds(img, near(label, 60), QRect(14, 14, 292, 72));
    ASSERT_FALSE(text.isEmpty()) << c.type;
    EXPECT_NEAR(text.width(), textWidth(c.shows, Ds::label()), 4) << c.shows.toStdString();
    EXPECT_NEAR((text.left() + text.right() + 1) / 2.0, 160, 2) << c.type;
    EXPECT_NEAR((text.top() + text.bottom() + 1) / 2.0, 50, 3) << c.type;
    EXPECT_COLOUR(img, 20, 20, QColor(Qt::white), 2);
    EXPECT_COLOUR(img, 10, 50, detail::cardBorder(accent), 4);
  }

  // At most three lines, the last one cut.
  CanvasDoc doc;
  CNode n = test::node("n", "file", {10, 10, 200, 140});
  n.extra = {{"file", "a/long/path/of/folders/inside/folders/inside/more/folders/and/at/last/the/file/name.md"}};
  doc.nodes.push_back(n);
  const QImage img = paintScene(doc, {220, 160});
  EXPECT_EQ(test::bandTops(img, near(label, 60), QRect(14, 14, 192, 132)).size(), 3);
}

TEST(CanvasScene, GroupsAreTintedFramesWithTheirTitleAboveInTheBand) {
  struct Case {
    std::optional<QString> colour;
    QColor fill, border, title;
  };
  // The colour that the string "5" stands for; the case below gives a group that string and
  // expects tints of this value.
  const QColor five = QColor::fromRgba(0xFF22B8CF);
  // Without a colour of its own a group takes a fainter fill from the accent and the usual card
  // border. With one, the fill is a little stronger and the border is the plain colour.
  const Case cases[] = {
      {std::nullopt, Ds::tint(accent, 0.05), detail::cardBorder(accent), Ds::deep(accent)},
      {"5", Ds::tint(five, 0.07), five, Ds::deep(five)},
  };
  for (const Case& c : cases) {
    CanvasDoc doc;
    CNode g = test::node("g", "group", {20, 50, 300, 150});
    g.color = c.colour;
    g.label = "Plants";
    doc.nodes.push_back(g);
    const QImage img = paintScene(doc, {340, 220});
    test::shot(img, "group");
    EXPECT_COLOUR(img, 100, 120, c.fill, 2);
    EXPECT_COLOUR(img, 20, 120, c.border, 4);
    // The frame starts at row 50, so this area holds only what is drawn above it. The title's
    // middle at 35 lies 15 above the frame, which puts the band at 30 units high.
    const QRect title = test::matchBounds(img, near(c.title, 40), QRect(0, 0, 340, 50));
    ASSERT_FALSE(title.isEmpty());
    EXPECT_NEAR(title.left(), 24, 3);  // 4 in from the frame's left edge
    EXPECT_NEAR(title.width(), textWidth("Plants", Ds::title().withSize(17)), 4);
    EXPECT_NEAR((title.top() + title.bottom() + 1) / 2.0, 35, 3);  // the middle of the band
    // Nothing of the title runs into the frame.
    EXPECT_EQ(test::matchCount(img, near(c.title, 40), QRect(22, 52, 296, 146)), 0);
  }

  CanvasDoc doc;
  CNode g = test::node("g", "group", {20, 50, 120, 100});
  g.label = "A title far too long for the narrow frame it belongs to";
  doc.nodes.push_back(g);
  const QImage cut = paintScene(doc, {200, 170});
  const QRect title = test::matchBounds(cut, near(Ds::deep(accent), 40), QRect(0, 0, 200, 50));
  // The frame ends at 140 (20 + 120). The lower limit shows that the title fills nearly the whole
  // width before it is cut.
  EXPECT_GT(title.right(), 120);
  EXPECT_LE(title.right(), 140);  // ends at the frame's right edge, with an ellipsis
  // Edited, the title gives way to the field; the frame stays.
  const QImage edited = paintScene(doc, {200, 170}, [](Scene& s) { s.editing = "g"; });
  EXPECT_TRUE(test::matchBounds(edited, near(Ds::deep(accent), 40), QRect(0, 0, 200, 50)).isEmpty());
  EXPECT_COLOUR(edited, 80, 100, Ds::tint(accent, 0.05), 2);
}

TEST(CanvasScene, AnEditedCardLeavesItsPlaceEmpty) {
  CanvasDoc doc;
  doc.nodes.push_back(textCard("c", {20, 20, 160, 60}, "words"));
  const QImage img = paintScene(doc, {200, 100}, [](Scene& s) { s.editing = "c"; });
  // On the grey board a leftover fill, border or letter would each count as a pixel that is not
  // grey. Unlike an edited group, which keeps its frame, an edited card is left out whole.
  EXPECT_EQ(test::matchCount(img, [](const QColor& c) { return !near(grey, 2)(c); }), 0);
}

// A board with a node at the middle and one far off in the direction of
// each side, so that lines leave and enter the middle node on every side.
struct SideCase {
  CSide side;
  bool fromArrow, toArrow;
};

TEST(CanvasScene, LinesMeetTheSidesTheyNameWithArrowHeadsWhereAsked) {
  const QRectF middle(250, 250, 100, 60);
  const QColor line = detail::lineColour(accent);
  const SideCase cases[] = {
      {CSide::top, false, true}, {CSide::right, false, true}, {CSide::bottom, false, true},  {CSide::left, false, true},
      {CSide::top, true, false}, {CSide::right, true, true},  {CSide::bottom, false, false}, {CSide::left, true, false},
  };
  for (const SideCase& c : cases) {
    const QPointF dir = sideDirection(c.side);
    // The direction turned by a right angle: for the top side, (0, -1) becomes (1, 0). Offsets
    // along it move sideways from the line.
    const QPointF across(-dir.y(), dir.x());
    CanvasDoc doc;
    doc.nodes.push_back(test::node("m", "text", middle));
    // The far node's centre lies 220 units from the middle one's. For the top side that is (300,
    // 60), so its lower edge at 80 leaves 170 units of line before the middle node at 250.
    doc.nodes.push_back(
        test::node("far", "text", QRectF(middle.center() + dir * 220 - QPointF(40, 20), QSizeF(80, 40))));
    // One line into the middle node by this side, one out of it.
    CEdge in = edge("in", "far", "m");
    in.toSide = c.side;
    // Flipping this bit swaps 0 with 2 and 1 with 3, so it relies on opposite sides having enum
    // values two apart.
    in.fromSide = CSide(int(c.side) ^ 2);  // the far node's side that faces back
    // The edge starts at the far node, so fromArrow puts a head there and toArrow puts one at the
    // middle node.
    in.fromArrow = c.fromArrow;
    in.toArrow = c.toArrow;
    doc.edges.push_back(in);
    const QImage img = paintScene(doc, {600, 600});
    test::shot(img, "side-" + QString::number(int(c.side)) + (c.toArrow ? "-arrow" : ""));
    const QPointF anchor = sideAnchor(middle, c.side);
    const std::string what = "side " + std::to_string(int(c.side));
    // The stroke leaves the side at right angles.
    const QPointF onLine = anchor + 20 * dir - 0.5 * QPointF(std::abs(across.x()), std::abs(across.y()));
    EXPECT_COLOUR(img, onLine.x(), onLine.y(), line, 6) << what;
    // Eight units out, two and a half across: inside an arrow head, beside a bare stroke.
    const QPointF head = anchor + 8 * dir + 2.5 * across;
    if (c.toArrow)
      EXPECT_COLOUR(img, head.x(), head.y(), line, 20) << what;
    else
      EXPECT_COLOUR(img, head.x(), head.y(), grey, 4) << what;
    const QPointF farAnchor = sideAnchor(doc.nodes[1].rect, *in.fromSide);
    // The direction points from the middle node to the far one, so it is subtracted here to step
    // from the far side back along the line.
    const QPointF back = farAnchor - 8 * dir + 2.5 * across;
    if (c.fromArrow)
      EXPECT_COLOUR(img, back.x(), back.y(), line, 20) << what;
    else
      EXPECT_COLOUR(img, back.x(), back.y(), grey, 4) << what;
  }
}

TEST(CanvasScene, ASelfLineLoopsAboveTheTopAndPointsDownOntoIt) {
  CanvasDoc doc;
  doc.nodes.push_back(textCard("c", {100, 100, 100, 60}));
  doc.edges.push_back(edge("e", "c", "c"));
  const QImage img = paintScene(doc, {300, 200});
  test::shot(img, "self-line");
  const QColor line = detail::lineColour(accent);
  // The loop peaks 18 units above the side (three quarters of 24).
  EXPECT_COLOUR(img, 150, 82, line, 40);
  EXPECT_COLOUR(img, 150, 77, grey, 4);
  // The arrow head stands on the top side, tip down: wide near its base.
  EXPECT_COLOUR(img, 147, 90, line, 20);
  EXPECT_COLOUR(img, 153, 90, line, 20);
  // Two units above the side and seven across, the board must be bare. A head pointing the other
  // way would be at its widest here.
  EXPECT_COLOUR(img, 143, 98, grey, 4);
}

TEST(CanvasScene, ColourStringsTintCardsAndColourLines) {
  struct Case {
    const char* text;
    std::optional<QRgb> colour;
  };
  // Six digits count as a colour with or without the hash. The strings in the last row name none
  // and must look just like a board without colours, even "#abc", which QColor itself would accept
  // as a short form.
  const Case cases[] = {
      {"1", 0xFFFF6B6B},   {"2", 0xFFFF9F43},   {"3", 0xFFF4C95D},       {"4", 0xFF38C793},
      {"5", 0xFF22B8CF},   {"6", 0xFF8B6FF7},   {"#A1B2C3", 0xFFA1B2C3}, {"a1b2c3", 0xFFA1B2C3},
      {"0", std::nullopt}, {"7", std::nullopt}, {"#abc", std::nullopt},
  };
  for (const Case& c : cases) {
    CanvasDoc doc;
    CNode a = textCard("a", {20, 20, 100, 60});
    CNode b = textCard("b", {220, 20, 100, 60});
    a.color = b.color = QString(c.text);
    doc.nodes = {a, b};
    CEdge e = edge("e", "a", "b");
    e.color = QString(c.text);
    doc.edges.push_back(e);
    const QImage img = paintScene(doc, {340, 100});
    const std::optional<QColor> col = c.colour ? std::optional(QColor::fromRgba(*c.colour)) : std::nullopt;
    SCOPED_TRACE(c.text);
    EXPECT_COLOUR(img, 70, 30, col ? Ds::tint(*col, 0.1) : QColor(Qt::white), 2);
    EXPECT_COLOUR(img, 20, 50, col ? *col : detail::cardBorder(accent), 4);
    // Halfway along the line, which runs at height 50 from the first card's right edge at 120 to
    // the second's left edge at 220.
    EXPECT_COLOUR(img, 170, 50, col.value_or(detail::lineColour(accent)), 6);
  }
}

TEST(CanvasScene, TheSelectedLineHasAHaloAndLabelsSitOnTheMiddle) {
  CanvasDoc doc;
  doc.nodes = {textCard("a", {20, 20, 100, 60}), textCard("b", {320, 20, 100, 60})};
  doc.edges.push_back(edge("e", "a", "b"));
  const QColor line = detail::lineColour(accent);
  const QImage plain = paintScene(doc, {440, 200}, {}, Qt::white);
  const QImage selected = paintScene(
      doc, {440, 200}, [](Scene& s) { s.selectedEdge = "e"; }, Qt::white);
  // Four units below the line: outside the stroke, but inside the halo. The white background lets
  // the halo be compared with the accent blended over white.
  EXPECT_COLOUR(plain, 150, 54, QColor(Qt::white), 2);
  EXPECT_COLOUR(selected, 150, 54, test::overWhite(accent, 0.22), 40);
  EXPECT_COLOUR(selected, 150, 50, line, 8);

  struct Case {
    std::optional<QString> colour;
    QColor text;
  };
  // The label's text takes the deep shade of the line's colour, while the stroke keeps the plain
  // one; without a colour the text is in ink.
  const Case cases[] = {{std::nullopt, ink}, {"1", Ds::deep(QColor::fromRgba(0xFFFF6B6B))}};
  for (const Case& c : cases) {
    doc.edges[0].label = "Hi";
    doc.edges[0].color = c.colour;
    const QImage img = paintScene(doc, {440, 200});
    // The box is centred on the line's middle, 220 being halfway between the cards' edges at 120
    // and 320. Its width has 16 units beyond the text, so three units in from the left is still
    // ahead of the first letter.
    const QRectF box = detail::EdgePainter::labelBox({220, 50}, "Hi");
    EXPECT_NEAR(box.width(), textWidth("Hi", Ds::label().withSize(14)) + 16, 0.01);
    EXPECT_COLOUR(img, box.left() + 3, 50, QColor(Qt::white), 2);  // the box covers the line
    EXPECT_GT(test::matchCount(img, near(c.text, 30), box.toAlignedRect()), 5);
    // Its label being edited, the line shows through.
    const QImage editing = paintScene(doc, {440, 200}, [](Scene& s) { s.labelEdge = "e"; });
    EXPECT_TRUE(near(c.colour ? QColor::fromRgba(0xFFFF6B6B) : line, 8)(at(editing, box.left() + 3, 50)));
  }

  // A long label keeps three lines of 220 units.
  doc.edges[0].label = QString("many words in a row ").repeated(12);
  // The loop above left its last colour on this shared edge. It has to go, or the text would not
  // be in the ink counted below.
  doc.edges[0].color.reset();
  const QImage img = paintScene(doc, {440, 200});
  const QRectF box = detail::EdgePainter::labelBox({220, 50}, doc.edges[0].label);
  EXPECT_LE(box.width(), 220 + 16);
  // Three lines of size 14 at a line height of 1.3 take 54.6 units, and the padding adds 8, so the
  // box is 62.6 high however long the label is.
  EXPECT_NEAR(box.height(), 3 * 14 * 1.3 + 8, 0.01);
  EXPECT_EQ(test::bandTops(img, near(ink, 60), box.toAlignedRect()).size(), 3);
}

TEST(CanvasScene, GroupsLieUnderLinesAndLinesUnderCards) {
  CanvasDoc doc;
  doc.nodes.push_back(textCard("over", {180, 80, 60, 40}));  // first in the file, still on top
  CNode g = test::node("g", "group", {0, 40, 440, 120});
  // The group follows the card in the list, so painting in plain list order would cover the card
  // with the group's fill.
  doc.nodes.push_back(g);
  doc.nodes.push_back(textCard("a", {20, 70, 60, 60}));
  doc.nodes.push_back(textCard("b", {360, 70, 60, 60}));
  doc.edges.push_back(edge("e", "a", "b"));
  const QImage img = paintScene(doc, {460, 200});
  EXPECT_COLOUR(img, 130, 100, detail::lineColour(accent), 8);
  // This point is the centre of the first card and also lies on the line from 80 to 360, so white
  // shows that the card covers the line.
  EXPECT_COLOUR(img, 210, 100, QColor(Qt::white), 2);
}

TEST(CanvasScene, LiftedCardsCastTheCardShadow) {
  CanvasDoc doc;
  doc.nodes.push_back(textCard("c", {50, 50, 100, 60}));
  const QImage still = paintScene(doc, {200, 160}, {}, Qt::white);
  const QImage lifted = paintScene(
      doc, {200, 160}, [](Scene& s) { s.lifted = {"c"}; }, Qt::white);
  // Row 116 is six below the card's bottom edge at 110. A card at rest must leave it pure white,
  // which makes the change in the lifted picture the shadow's alone.
  EXPECT_COLOUR(still, 100, 116, QColor(Qt::white), 0);
  const QColor shade = at(lifted, 100, 116);
  EXPECT_LT(shade.red(), 252);
  EXPECT_GT(shade.red(), 225);  // 8 % ink at most
  // The shadow drops: more of it shows below the card than above.
  EXPECT_LT(at(lifted, 100, 114).red(), at(lifted, 100, 46).red());
}

TEST(CanvasScene, TheLooseLineIsSelectedWithAnArrowAtThePointer) {
  CanvasDoc doc;
  doc.nodes.push_back(textCard("a", {20, 20, 100, 60}));
  // The line leaves the card's right side at (120, 50) and ends at a bare point with no side to
  // meet. It is handed to the scene apart from the document, which has no edges, and shows a halo
  // although no edge is selected.
  const EdgeGeom loose = looseGeom(doc.nodes[0].rect, CSide::right, {300, 50}, std::nullopt);
  const QImage img = paintScene(
      doc, {340, 100}, [&](Scene& s) { s.loose = loose; }, Qt::white);
  const QColor line = detail::lineColour(accent);
  EXPECT_COLOUR(img, 200, 54, test::overWhite(accent, 0.22), 40);
  const QPointF dir = loose.endDir();
  const QPointF across(-dir.y(), dir.x());
  // Measured back from the pointer against the line's final direction, since the tip of the head
  // is at the pointer itself.
  const QPointF head = QPointF(300, 50) - 8 * dir + 2.5 * across;
  EXPECT_COLOUR(img, head.x(), head.y(), line, 20);
}

TEST(CanvasScene, WhatLiesOutsideThePictureIsLeftOutUnseen) {
  // Around a small window: a card whose shadow reaches in, a group whose
  // title band reaches in, and a line whose label reaches in while its
  // curve stays out.
  CanvasDoc doc;
  doc.nodes.push_back(textCard("shadow", {40, -70, 120, 60}, "lifted"));
  CNode g = test::node("g", "group", {100, 125, 250, 100});
  g.label = "A group title";
  doc.nodes.push_back(g);
  doc.nodes.push_back(textCard("p", {60, -40, 80, 40}));
  doc.nodes.push_back(textCard("q", {300, -40, 80, 40}));
  CEdge e = edge("e", "p", "q");
  e.label = QString("a label long enough to wrap ").repeated(3);
  doc.edges.push_back(e);
  doc.nodes.push_back(textCard("far", {2000, 2000, 100, 60}, "never seen"));
  auto frame = [&](bool everything) {
    return test::picture({300, 120}, [&](QPainter& p) {
      Scene s;
      s.doc = &doc;
      s.accent = accent;
      s.lifted = {"shadow"};
      // The picture now shows 40 to 340 across. With this shift, board and picture coordinates
      // differ, so a visible area worked out without the painter's transform would leave out the
      // wrong things.
      p.translate(-40, 0);
      if (everything)
        s.paint(p, QRectF(-1e6, -1e6, 2e6, 2e6));
      else
        s.paint(p);
    });
  };
  const QImage all = frame(true);
  test::shot(all, "unseen");
  // Two blank pictures would also be equal, so the comparison counts only once something is known
  // to reach into the window.
  ASSERT_GT(test::matchCount(all, [](const QColor& c) { return c != Qt::white; }), 100);
  EXPECT_EQ(frame(false), all);
}

TEST(CanvasScene, FreshNodesFadeAndGrowInOnceOverTheirFirstShowing) {
  ManualFrameClock clock;
  int repaints = 0;
  // Declared after the clock and the counter, and so destroyed before them; it uses both. It
  // outlives the separate scenes, which is how a fade carries on between pictures.
  detail::NodeFades fades(clock, [&] { ++repaints; });
  CanvasDoc doc;
  doc.nodes.push_back(textCard("c", {20, 20, 160, 60}));
  doc.nodes.push_back(textCard("old", {200, 20, 60, 60}));
  auto frame = [&](const QColor& background) {
    return paintScene(
        doc, {280, 100},
        [&](Scene& s) {
          s.fresh = {"c"};
          s.fades = &fades;
        },
        background);
  };
  // Showing the node for the first time starts its fade, so this picture has to be painted before
  // the clock moves.
  const QImage first = frame(grey);
  EXPECT_COLOUR(first, 100, 50, grey, 0);               // all faded out
  EXPECT_COLOUR(first, 230, 50, QColor(Qt::white), 2);  // nodes that are not fresh show at once
  EXPECT_EQ(fades.value("c"), 0);

  // Early on it is faint and small: grown from 0.94 of its size about its centre.
  clock.advance(5000);
  // The whole fade takes 120000 units of the clock, so 5000 is 5 of 120. The later steps of 55000
  // and 60000 reach the half and the end.
  const double early = DsCurves::easeOutCubic().valueForProgress(5.0 / 120);
  EXPECT_NEAR(fades.value("c"), early, 1e-9);
  // The distance each side has still to grow: 80 is half the card's width, so this is 4.8 * (1 -
  // early). It exceeds 3 while early is below 0.375, which keeps column 21, inside the full-sized
  // card, clear of the small one.
  const double inset = (1 - (0.94 + 0.06 * early)) * 80;
  ASSERT_GT(inset, 3);
  const QImage small = frame(Qt::black);
  EXPECT_COLOUR(small, 21, 50, QColor(Qt::black), 0);
  // White over black at this opacity gives 255 times the opacity, so the pixel's red reads the
  // fade's value directly.
  EXPECT_NEAR(at(small, 100, 50).red(), 255 * early, 2);

  clock.advance(55000);
  const double half = DsCurves::easeOutCubic().valueForProgress(0.5);
  EXPECT_NEAR(fades.value("c"), half, 1e-9);
  EXPECT_NEAR(at(frame(grey), 100, 50).red(), grey.red() + (255 - grey.red()) * half, 2);
  clock.advance(60000);
  EXPECT_EQ(fades.value("c"), 1);
  EXPECT_FALSE(fades.running());
  EXPECT_EQ(repaints, 3);  // a frame for each tick of the fade, the last one at its end
  clock.advanceFrames(5);
  EXPECT_EQ(repaints, 3);  // then the ticker rests
  EXPECT_COLOUR(frame(grey), 100, 50, QColor(Qt::white), 2);
  EXPECT_EQ(fades.value("c"), 1);  // it runs once only

  // Reduced motion shows a fresh node at once.
  Ds::setReducedMotionForTest(true);
  // An id not used before, as "c" has finished its fade and would give 1 in any case.
  EXPECT_EQ(fades.value("new"), 1);
  // The setting is shared by the whole process, so it must be put back for the tests that follow.
  // The check above does not end the test when it fails, so this line still runs.
  Ds::setReducedMotionForTest(std::nullopt);
}

}  // namespace
}  // namespace plumwick
