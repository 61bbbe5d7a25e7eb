/*
 * Makes pen-like strokes in two stages: a dense ideal path is built from geometry, then drawn()
 * samples it with uneven steps and noise. drawShape picks random dimensions for a kind, builds its
 * path, adds a slow wobble, varies where closed shapes end and passes the result on. All
 * randomness comes from the caller's generator, so adding, dropping or moving a draw changes
 * everything that follows for the same seed.
 */
#include <cmath>
#include <numbers>

#include "drawn_strokes.h"

namespace plumwick::test {
namespace {

constexpr double pi = std::numbers::pi;

double uniform(std::mt19937& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}

QPointF turned(const QPointF& p, const QPointF& about, double angle) {
  const QPointF d = p - about;
  return about +
         QPointF(d.x() * std::cos(angle) - d.y() * std::sin(angle), d.x() * std::sin(angle) + d.y() * std::cos(angle));
}

}  // namespace

// The ideal path must have at least one point.
Points drawn(const Points& ideal, std::mt19937& rng, const Pen& pen) {
  std::normal_distribution<double> noise(0, pen.noise);
  const auto jitter = [&] { return pen.noise > 0 ? QPointF(noise(rng), noise(rng)) : QPointF(); };
  Points out{ideal.first() + jitter()};
  double want = uniform(rng, pen.minStep, pen.maxStep);
  double walked = 0;
  for (qsizetype i = 1; i < ideal.size(); ++i) {
    const QPointF a = ideal[i - 1], b = ideal[i];
    const double seg = std::hypot(b.x() - a.x(), b.y() - a.y());
    double at = 0;
    // `walked` carries the distance since the last sample over to the next segment. On a segment
    // of length 10 with steps 4, 3 and 5, samples fall at 4 and 7; the remaining 3 carry over, so
    // the next sample lies 2 into the following segment.
    while (seg > 0 && walked + (seg - at) >= want) {
      at += want - walked;
      out.append(a + (b - a) * (at / seg) + jitter());
      walked = 0;
      want = uniform(rng, pen.minStep, pen.maxStep);
    }
    walked += seg - at;
  }
  // The end is added whatever the spacing, so the last step may be shorter than minStep.
  out.append(ideal.last() + jitter());
  for (int i = 0; i < pen.dwell; ++i) out.append(ideal.last() + jitter() * 0.5);
  return out;
}

Points segmentPath(const QPointF& a, const QPointF& b) {
  Points out;
  for (int i = 0; i <= 100; ++i) out.append(a + (b - a) * (i / 100.0));
  return out;
}

Points loopPath(const Points& corners) {
  Points out;
  for (qsizetype i = 0; i < corners.size(); ++i) {
    const Points side = segmentPath(corners[i], corners[(i + 1) % corners.size()]);
    // Later sides drop their first point, which repeats the previous corner: a triangle gives 101
    // + 100 + 100 points.
    out += i == 0 ? side : side.mid(1);
  }
  return out;
}

Points regularCorners(int n, const QPointF& centre, double radius, double turn) {
  Points out;
  for (int i = 0; i < n; ++i) {
    // With no turn the first corner has the smallest y, which is the top where y grows downwards.
    const double a = turn - pi / 2 + 2 * pi * i / n;
    out.append(centre + radius * QPointF(std::cos(a), std::sin(a)));
  }
  return out;
}

Points ovalPath(const QPointF& centre, double a, double b, double from, double sweep, double tilt) {
  Points out;
  const int n = 400;
  for (int i = 0; i <= n; ++i) {
    const double t = from + sweep * i / n;
    out.append(turned(centre + QPointF(a * std::cos(t), b * std::sin(t)), centre, tilt));
  }
  return out;
}

Points starPath(const QPointF& centre, double radius, double turn, bool fromInner, bool clockwise) {
  // This ratio, about 0.382, puts the edges of opposite arms on common straight lines, as in a
  // pentagram.
  const double inner = radius * std::sin(pi / 10) / std::sin(3 * pi / 10);
  Points corners;
  for (int i = 0; i < 10; ++i) {
    // Even k is a tip and odd k a notch, 36 degrees apart; starting at 1 begins the stroke in a
    // notch.
    const int k = fromInner ? i + 1 : i;
    const double a = turn - pi / 2 + (clockwise ? 1 : -1) * 2 * pi * k / 10;
    corners.append(centre + (k % 2 ? inner : radius) * QPointF(std::cos(a), std::sin(a)));
  }
  return loopPath(corners);
}

Points parabolaPath(const QPointF& vertex, double halfWidth, double height, double tilt) {
  Points out;
  for (int i = 0; i <= 200; ++i) {
    const double x = -halfWidth + 2 * halfWidth * i / 200;
    // `vertex` is the midpoint between the two ends and the centre of the tilt. With halfWidth 50
    // and height 40 the curve runs from (-50, 0) through (0, -40) to (50, 0) around it.
    out.append(turned(vertex + QPointF(x, -height * (1 - (x * x) / (halfWidth * halfWidth))), vertex, tilt));
  }
  return out;
}

Points wavePath(const QPointF& start, double halfPeriod, double amplitude, int halfPeriods, double tilt) {
  Points out;
  // halfPeriods must be at least 1, or the division by n below has a zero divisor.
  const int n = 60 * halfPeriods;
  for (int i = 0; i <= n; ++i) {
    const double x = halfPeriod * halfPeriods * i / n;
    out.append(turned(start + QPointF(x, amplitude * std::sin(pi * x / halfPeriod)), start, tilt));
  }
  return out;
}

const char* drawnName(Drawn kind) {
  // Indexed by the enum's value, so the order must match Drawn.
  static const char* const names[] = {"line",    "triangle", "rectangle", "pentagon", "circle",
                                      "ellipse", "star",     "arc",       "parabola", "wave"};
  return names[int(kind)];
}

Points drawShape(Drawn kind, std::mt19937& rng) {
  const QPointF centre(uniform(rng, 200, 500), uniform(rng, 200, 700));
  const double size = uniform(rng, 60, 160);
  const double turn = uniform(rng, -pi, pi);
  // Drawn for every kind, though line, triangle, pentagon and wave do not use it.
  const bool clockwise = rng() % 2 == 0;
  Points ideal;
  switch (kind) {
    case Drawn::line:
      ideal = segmentPath(centre, centre + 2 * size * QPointF(std::cos(turn), std::sin(turn)));
      break;
    case Drawn::triangle:
      ideal = loopPath(regularCorners(3, centre, size, turn));
      break;
    case Drawn::rectangle: {
      const double w = size, h = size * uniform(rng, 0.5, 1);
      const double tilt = uniform(rng, -0.06, 0.06);
      Points corners{{-w, -h}, {w, -h}, {w, h}, {-w, h}};
      // Picks the starting corner: a shift of 1 starts at (w, -h). w and h are half the side
      // lengths.
      std::rotate(corners.begin(), corners.begin() + rng() % 4, corners.end());
      for (QPointF& p : corners) p = turned(centre + p, centre, tilt);
      if (!clockwise) std::reverse(corners.begin(), corners.end());
      ideal = loopPath(corners);
      break;
    }
    case Drawn::pentagon:
      ideal = loopPath(regularCorners(5, centre, size, turn));
      break;
    case Drawn::circle:
    case Drawn::ellipse: {
      const double b = kind == Drawn::circle ? size : size * uniform(rng, 0.45, 0.7);
      // `turn` only moves the starting point; the axes stay level.
      ideal = ovalPath(centre, size, b, turn, (clockwise ? 1 : -1) * 2 * pi);
      break;
    }
    case Drawn::star:
      ideal = starPath(centre, size * 1.2, uniform(rng, -0.3, 0.3), rng() % 2 == 0, clockwise);
      break;
    case Drawn::arc:
      ideal = ovalPath(centre, size * 1.3, size * 1.3, turn, (clockwise ? 1 : -1) * uniform(rng, 0.5, 1.1) * pi);
      break;
    case Drawn::parabola:
      // Half a turn makes the parabola open the other way.
      ideal = parabolaPath(centre, size, size * uniform(rng, 0.4, 1), uniform(rng, -0.3, 0.3) + (clockwise ? 0 : pi));
      break;
    case Drawn::wave:
      ideal = wavePath(centre - QPointF(size, 0), size * uniform(rng, 0.35, 0.5), size * uniform(rng, 0.2, 0.35),
                       4 + int(rng() % 3), uniform(rng, -0.3, 0.3));
      break;
  }
  // A hand wobbles slowly as well as shaking; closed shapes end a little
  // short of or past their start.
  const double wobble = 0.015 * size;
  // The cycles over the stroke need not be whole, so the wobble can also pull a closed path's ends
  // apart.
  const double f1 = uniform(rng, 1, 3), f2 = uniform(rng, 1, 3), p1 = uniform(rng, 0, 2 * pi),
               p2 = uniform(rng, 0, 2 * pi);
  for (qsizetype i = 0; i < ideal.size(); ++i) {
    const double s = double(i) / double(ideal.size());
    ideal[i] += wobble * QPointF(std::sin(2 * pi * f1 * s + p1), std::sin(2 * pi * f2 * s + p2));
  }
  const bool closedKind = kind != Drawn::line && kind != Drawn::arc && kind != Drawn::parabola && kind != Drawn::wave;
  if (closedKind) {
    // At most 4 percent of the points: up to 16 of a circle's 401. Overshooting starts from index
    // 1, since point 0 already matches the end apart from wobble.
    const qsizetype extra = qsizetype(ideal.size() * uniform(rng, 0, 0.04));
    if (rng() % 2)
      ideal += ideal.mid(1, extra);
    else
      ideal.resize(ideal.size() - extra);
  }
  Pen pen;
  pen.noise = uniform(rng, 0.4, 1.4);
  // Holds the pen for 3 to 10 samples; the step range keeps its defaults.
  pen.dwell = 3 + int(rng() % 8);
  return drawn(ideal, rng, pen);
}

}  // namespace plumwick::test
