#pragma once
// Turning a held pen stroke into a clean shape: a line, a polygon or
// rectangle, an ellipse or circle, a star, or a clean curve (arc, parabola,
// wave or a smoothed chain of cubics). Pure functions on point lists in page
// units; "no shape" is an empty result, never an error.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace plumwick {

// The clean shape for a stroke, or none. A closed shape ends on its first point.
std::optional<QList<QPointF>> snapStroke(const QList<QPointF>& points);

// The steps of the recogniser, open to the tests.
namespace detail {

using Points = QList<QPointF>;
using Cubic = std::array<QPointF, 4>;

enum class SnapKind { line, polygon, ellipse, star, arc, parabola, wave, bezier };

struct Snapped {
  SnapKind kind;
  Points points;
};

// snapStroke with the branch that made the shape.
std::optional<Snapped> snapShape(const Points& points);

// The shape recogniser.
// The recogniser's answer for the resampled stroke: a circle, an ellipse or a star.
std::optional<Snapped> recognisedShape(const Points& r);
Points trimEnds(const Points& points);
double length(const Points& points);
QRectF bounds(const Points& points);
Points resample(const Points& points, int n);
double maxOffChord(const Points& points);
double distToSegment(const QPointF& p, const QPointF& a, const QPointF& b);
double rmsTo(const Points& points, const Points& polyline);
Points spaced(const Points& points);
Points closed(const Points& points);
Points ellipse(const QPointF& centre, double a, double b);
std::optional<Points> polygon(const Points& r, double diagonal);
void rdp(const Points& points, int first, int last, QList<int>& out, double epsilon);
Points fittedCorners(const Points& r, const Points& corners);
Points squared(const Points& corners);

// Curves for open strokes.
std::optional<Points> curve(const Points& r, const QPointF& start, const QPointF& end, SnapKind* kind = nullptr);
bool straightPieces(const Points& r);
Points curveFit(const Points& r, const QPointF& start, const QPointF& end, const QRectF& box, SnapKind* kind = nullptr);
std::optional<Points> arc(const Points& r, const QPointF& start);
bool oneWay(const Points& points);
std::optional<Points> function(const Points& points, const QPointF& start, const QPointF& end,
                               SnapKind* kind = nullptr);
std::optional<std::array<double, 3>> polyFit(const QList<double>& xs, const QList<double>& ys);
std::optional<Points> sine(const Points& points, const QList<int>& extremes);
std::optional<std::array<double, 3>> waveFit(const Points& points, double omega);
Points soften(const Points& points, int k);
double turning(const Points& points);
double turnAt(const Points& points, qsizetype i);

// Smoothing free curves by a chain of cubics.
Points smooth(const Points& r, double error);
void fitCubic(const Points& points, int first, int last, const QPointF& t1, const QPointF& t2,
              std::vector<Cubic>& chain, double error, int depth);
QList<double> chordParams(const Points& points, int first, int last);
Cubic generateBezier(const Points& points, int first, int last, const QList<double>& u, const QPointF& t1,
                     const QPointF& t2);
std::pair<double, int> maxError(const Points& points, int first, int last, const Cubic& bez, const QList<double>& u);
QList<double> reparameterize(const Points& points, int first, const QList<double>& u, const Cubic& bez);
QPointF bez(const Cubic& cubic, double t);
QPointF unit(const QPointF& v);
double dot(const QPointF& a, const QPointF& b);

}  // namespace detail
}  // namespace plumwick
