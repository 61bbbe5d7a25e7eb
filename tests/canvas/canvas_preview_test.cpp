/*
 * Renders canvas boards through CanvasPreview into off-screen pictures and checks their pixels.
 * previewPicture does the painting; the expected result is either a second picture, drawn by
 * detail::Scene with the fit worked out by hand, or the bounds of the pixels that match a colour.
 * The cases cover a board scaled to its box, a small one enlarged and one without nodes.
 */
#include "app/canvas/canvas_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/canvas/canvas_scene.h"
#include "app/design/ds.h"
#include "app/design/ds_text.h"
#include "tests/canvas/canvas_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

const QColor accent = QColor::fromRgba(0xFF38C793);

// The JSON Canvas sample with a coloured card, a labelled line and a line
// that swings out of the board.
CanvasDoc sampleBoard() {
  CanvasDoc doc = CanvasDoc::parse(test::readFile(test::sharedFixture("canvas/sample.canvas")));
  CNode card = test::node("card", "text", QRectF(400, 100, 260, 120));
  card.text = "# Plants\nneed **light** and water";
  card.color = "3";
  doc.nodes.push_back(card);
  CEdge e;
  e.id = "e2";
  e.fromNode = "card";
  e.toNode = "0ba565e7f30e0652";
  e.label = "grows";
  e.color = "#C0392B";
  doc.edges.push_back(e);
  return doc;
}

QImage previewPicture(const CanvasDoc& doc, QSize size, const QRectF& box) {
  return test::picture(size, [&](QPainter& p) { CanvasPreview(doc, accent).paint(p, box); });
}

// The mean difference of the channels, 0 to 255.
double meanDifference(const QImage& a, const QImage& b) {
  // Alpha is left out, hence the 3 in the divisor. Pixels of b are read at a's coordinates, so
  // both pictures must have the same size and hold at least one pixel.
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
    }
  return sum / (3.0 * a.width() * a.height());
}

TEST(CanvasPreview, IsTheSceneScaledToFitItsBoxAndCentred) {
  const CanvasDoc doc = sampleBoard();
  // Five nodes come from the fixture, the sixth is the card added by sampleBoard.
  ASSERT_EQ(doc.nodes.size(), 6u);
  const QRectF box(10, 20, 400, 300);
  const QImage preview = previewPicture(doc, {420, 340}, box);
  test::shot(preview, "preview");

  // The board is its bounds (groups with their title band) and 24 all round.
  const QRectF bounds = *doc.bounds();
  const QRectF board = bounds.adjusted(-24, -24, 24, 24);
  // The smaller ratio makes both directions fit; the spare room in the other one is split evenly
  // by the offset below.
  const double s = std::min(box.width() / board.width(), box.height() / board.height());
  const QSizeF fitted = board.size() * s;
  const QPointF at = box.center() - QPointF(fitted.width() / 2, fitted.height() / 2);
  const QImage scene = test::picture({420, 340}, [&](QPainter& p) {
    // The painter applies the last call to a point first: the board's corner goes to the origin,
    // is scaled there, then moves to its place in the box. In another order the move into the box
    // would be scaled as well.
    p.translate(at);
    p.scale(s, s);
    p.translate(-board.topLeft());
    detail::Scene sc;
    sc.doc = &doc;
    sc.accent = accent;
    sc.paint(p);
  });
  EXPECT_EQ(preview, scene);

  // And that is the scene drawn at its own size, shrunk.
  const QImage full = test::picture(board.size().toSize(), [&](QPainter& p) {
    p.translate(-board.topLeft());
    detail::Scene sc;
    sc.doc = &doc;
    sc.accent = accent;
    sc.paint(p);
  });
  const QImage shrunk = test::picture({420, 340}, [&](QPainter& p) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(at, fitted), full);
  });
  // Resampling a finished picture smooths edges differently from drawing at the small scale, so an
  // average is compared here, not each pixel.
  EXPECT_LT(meanDifference(preview, shrunk), 1.5);
  // The fitted board fills the box's width or its height, and stays inside it.
  const QRect drawn = test::matchBounds(preview, [](const QColor& c) { return c != Qt::white; });
  EXPECT_GE(drawn.left(), 10);
  EXPECT_LE(drawn.right(), 410);
  EXPECT_NEAR(drawn.top() - 20, 320 - drawn.bottom() - 1, 3);  // centred
}

TEST(CanvasPreview, ScalesASmallBoardUp) {
  CanvasDoc doc;
  doc.nodes.push_back(test::node("a", "text", {0, 0, 52, 52}));
  // 100 by 100 with the margin, into 300 by 200: scale 2, centred across.
  const QImage img = previewPicture(doc, {300, 200}, {0, 0, 300, 200});
  const QRect card = test::matchBounds(img, [](const QColor& c) { return c != Qt::white; });
  // The scaled board is 200 wide, which leaves 50 on either side of it; the margin of 24 doubles
  // to 48, so the card starts at 98.
  EXPECT_NEAR(card.left(), 50 + 48, 1);
  EXPECT_NEAR(card.top(), 48, 1);
  EXPECT_NEAR(card.width(), 104, 1);
}

TEST(CanvasPreview, ABoardWithoutNodesSaysEmptyCanvas) {
  CanvasDoc emptied = sampleBoard();
  QSet<QString> all;
  for (const CNode& n : emptied.nodes) all << n.id;
  emptied.remove(all);
  const QRectF box(0, 0, 300, 120);
  const QImage empty = previewPicture(CanvasDoc::empty(), {300, 120}, box);
  // Whatever remove leaves in the document besides its nodes must not change the picture.
  EXPECT_EQ(previewPicture(emptied, {300, 120}, box), empty);
  const QRect text = test::matchBounds(empty, test::near(Ds::label().color, 60));
  ASSERT_FALSE(text.isEmpty());
  EXPECT_NEAR((text.left() + text.right() + 1) / 2.0, 150, 2);
  EXPECT_NEAR((text.top() + text.bottom() + 1) / 2.0, 60, 3);
  EXPECT_NEAR(text.width(), textWidth("Empty canvas", Ds::label()), 4);
}

}  // namespace
}  // namespace plumwick
