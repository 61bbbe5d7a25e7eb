/*
 * Draws seeded rough strokes of each listed kind, passes them through the shape recogniser and
 * tallies what comes back. The snapped result is turned into a word, with polygons told apart by
 * counting corners and circles split from ellipses by measuring radii. That word is the tally key,
 * so it must match the name the drawing helper gives the kind, or the share falls to zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "app/tools/pen_shapes.h"
#include "drawn_strokes.h"

namespace plumwick {
namespace {

using detail::SnapKind;
using test::Drawn;

int cornerCount(const QList<QPointF>& pts) {
  int corners = 0;
  const qsizetype n = pts.size() - 1;  // closed: the last point repeats the first
  for (qsizetype i = 0; i < n; ++i) {
    const QPointF a = pts[(i + n - 1) % n], b = pts[i], c = pts[(i + 1) % n];
    const QPointF u = b - a, v = c - b;
    const double cosine = (u.x() * v.x() + u.y() * v.y()) / (std::hypot(u.x(), u.y()) * std::hypot(v.x(), v.y()));
    // The cosine is that of the turn between the two sides meeting at b: 1 for a point along a
    // straight side, 0 at a square corner. Below 0.9 means a turn of more than about 26 degrees,
    // so points spaced along a side add nothing.
    if (cosine < 0.9) ++corners;
  }
  return corners;
}

// The kind a result stands for, in the survey's terms.
std::string kindOf(const std::optional<detail::Snapped>& s) {
  if (!s) return "nothing";
  switch (s->kind) {
    case SnapKind::line:
      return "line";
    case SnapKind::polygon:
      switch (cornerCount(s->points)) {
        case 3:
          return "triangle";
        case 4:
          return "rectangle";
        case 5:
          return "pentagon";
        default:
          return "polygon " + std::to_string(cornerCount(s->points));
      }
    case SnapKind::ellipse: {
      // A circle keeps one distance from its centre.
      QPointF c;
      // The closing point is left out of the mean, as counting the start twice would pull the
      // centre towards it and make a true circle fail the tight radius check below.
      for (qsizetype i = 0; i + 1 < s->points.size(); ++i) c += s->points[i] / double(s->points.size() - 1);
      const double r0 = std::hypot(s->points[0].x() - c.x(), s->points[0].y() - c.y());
      for (const QPointF& p : s->points) {
        if (std::abs(std::hypot(p.x() - c.x(), p.y() - c.y()) - r0) > 1e-6 * r0) return "ellipse";
      }
      return "circle";
    }
    case SnapKind::star:
      return "star";
    case SnapKind::arc:
      return "arc";
    case SnapKind::parabola:
      return "parabola";
    case SnapKind::wave:
      return "wave";
    case SnapKind::bezier:
      return "bezier";
  }
  return "?";
}

// How many of 500 seeded drawings of each kind come back as that kind. The
// floors guard against a regression; the shares themselves are printed.
TEST(ShapeSurvey, DrawnShapesComeBackAsTheirKind) {
  struct Case {
    Drawn kind;
    double floor;
  };
  const Case cases[] = {{Drawn::line, 0.95},     {Drawn::triangle, 0.97}, {Drawn::rectangle, 0.97},
                        {Drawn::pentagon, 0.97}, {Drawn::circle, 0.97},   {Drawn::ellipse, 0.97},
                        {Drawn::star, 0.97},     {Drawn::arc, 0.93},      {Drawn::parabola, 0.55},
                        {Drawn::wave, 0.95}};
  constexpr int count = 500;
  for (const Case& c : cases) {
    // Each kind has its own fixed seed, so adding or reordering cases leaves the other kinds'
    // random sequences alone.
    std::mt19937 rng(1000 + int(c.kind));
    std::map<std::string, int> got;
    for (int i = 0; i < count; ++i) {
      const auto shape = detail::snapShape(test::drawShape(c.kind, rng));
      const std::string kind = kindOf(shape);
      ++got[kind];
      if (shape &&
          (shape->kind == SnapKind::polygon || shape->kind == SnapKind::ellipse || shape->kind == SnapKind::star)) {
        EXPECT_LT(std::hypot(shape->points.first().x() - shape->points.last().x(),
                             shape->points.first().y() - shape->points.last().y()),
                  1e-9)
            << kind;
      }
    }
    // A kind that never came back is inserted here with 0. A floor of 0.95 needs 475 of the 500.
    const double share = double(got[test::drawnName(c.kind)]) / count;
    std::string others;
    for (const auto& [k, n] : got) others += " " + k + ":" + std::to_string(n);
    std::printf("%-10s %5.1f %%  (%s)\n", test::drawnName(c.kind), 100 * share, others.c_str());
    EXPECT_GE(share, c.floor) << test::drawnName(c.kind);
  }
}

}  // namespace
}  // namespace plumwick
