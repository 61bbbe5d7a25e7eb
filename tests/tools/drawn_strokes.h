#pragma once
// Strokes as a pen draws them, made from a seed: an ideal path walked with
// uneven spacing, with noise and a dwell where the pen is held at the end.
#include <QList>
#include <QPointF>
#include <random>

namespace plumwick::test {

using Points = QList<QPointF>;

struct Pen {
  double minStep = 1.5;  // spacing of the samples along the path
  double maxStep = 5;
  double noise = 0.8;  // standard deviation of each coordinate
  int dwell = 6;       // samples where the pen is held still at the end
};

// Samples the ideal path (a dense polyline) as the pen would.
Points drawn(const Points& ideal, std::mt19937& rng, const Pen& pen = {});

// Ideal paths.
Points segmentPath(const QPointF& a, const QPointF& b);
// Through the corners in order and back to the first.
Points loopPath(const Points& corners);
Points regularCorners(int n, const QPointF& centre, double radius, double turn);
// An ellipse from angle `from` over `sweep` radians (negative: the other way round).
Points ovalPath(const QPointF& centre, double a, double b, double from, double sweep, double tilt = 0);
Points starPath(const QPointF& centre, double radius, double turn, bool fromInner, bool clockwise);
Points parabolaPath(const QPointF& vertex, double halfWidth, double height, double tilt = 0);
Points wavePath(const QPointF& start, double halfPeriod, double amplitude, int halfPeriods, double tilt = 0);

// Seeded noisy drawings of each kind, as the survey and the tests use them.
enum class Drawn { line, triangle, rectangle, pentagon, circle, ellipse, star, arc, parabola, wave };
const char* drawnName(Drawn kind);
Points drawShape(Drawn kind, std::mt19937& rng);

}  // namespace plumwick::test
