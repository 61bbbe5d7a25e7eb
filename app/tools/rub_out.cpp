/*
 * Cuts a disc out of a page's strokes. rubOut tests each stroke against the disc, hands the
 * touched ones to cutStroke and copies the others in their order. While nothing is touched there
 * is no result list, so the input list itself is returned.
 */
#include "app/tools/rub_out.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace plumwick {

namespace {

double distance(QPointF a, QPointF b) {
  return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Cuts one touched stroke into the pieces that survive the disc.
void cutStroke(const Stroke& s, qsizetype n, QPointF centre, double radius, QList<Stroke>& out) {
  const QList<QPointF>& pts = s.points;
  auto inside = [&](qsizetype i) { return distance(pts[i], centre) < radius; };
  // Catches a disc lying between two points that both survive: with points (0,0) and (10,0),
  // centre (5,0) and radius 2, neither point is inside, yet the line is cut there.
  auto crosses = [&](qsizetype i) { return i + 1 < n && segmentDistance(pts[i], pts[i + 1], centre) < radius; };

  QList<QPointF> points;
  QList<double> widths;
  bool emitted = false;
  auto flush = [&] {
    if (points.size() > 1) {
      // Only the first surviving piece may keep the id: ids stay unique.
      Stroke piece(s.color, emitted ? std::nullopt : std::optional<QString>(s.id));
      piece.points = std::move(points);
      piece.widths = std::move(widths);
      out.append(std::move(piece));
      emitted = true;
    }
    // Needed in both cases: a lone point is dropped here, and lists that were moved from must be
    // emptied before they are filled again.
    points.clear();
    widths.clear();
  };
  for (qsizetype i = 0; i < n; ++i) {
    if (inside(i)) {
      flush();
      continue;
    }
    points.append(pts[i]);
    widths.append(s.widths[i]);
    if (crosses(i)) flush();
  }
  flush();
}

}  // namespace

double segmentDistance(QPointF a, QPointF b, QPointF p) {
  const QPointF d = b - a;
  const double len2 = QPointF::dotProduct(d, d);
  // A segment of no length would divide by zero below.
  if (len2 == 0) return distance(a, p);
  // Held to 0..1 so that the nearest point stays on the segment, not on its extension.
  const double t = std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0);
  return distance(a + d * t, p);
}

QList<Stroke> rubOut(const QList<Stroke>& strokes, QPointF centre, double radius) {
  // Made at the first touched stroke: an eraser moving over empty paper
  // allocates nothing.
  std::optional<QList<Stroke>> out;
  for (qsizetype k = 0; k < strokes.size(); ++k) {
    const Stroke& s = strokes[k];
    const qsizetype n = s.pairedCount();
    bool hit = false;
    for (qsizetype i = 0; i < n && !hit; ++i)
      hit = distance(s.points[i], centre) < radius ||
            (i + 1 < n && segmentDistance(s.points[i], s.points[i + 1], centre) < radius);
    if (!hit) {
      if (out) out->append(s);
      continue;
    }
    if (!out) {
      out.emplace();
      out->reserve(strokes.size() + 1);
      for (qsizetype j = 0; j < k; ++j) out->append(strokes[j]);
    }
    cutStroke(s, n, centre, radius, *out);
  }
  return out ? std::move(*out) : strokes;
}

}  // namespace plumwick
