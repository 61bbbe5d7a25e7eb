#include "app/model/stroke_outline.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace plumwick {

namespace {

// A quarter circle as one cubic; a shade above the exact 0.5522847.
constexpr double handle = 0.5523;
// Resampled points lie about this far apart, with at most mostSamples per segment.
constexpr double sampleSpacing = 1.5;
constexpr double mostSamples = 24;
// Cosine of the widest turn (about 45.6 degrees) that never splits the outline.
constexpr double sharpTurn = 0.7;
constexpr double tiny = 0.000001;

double length(QPointF v) {
  return std::sqrt(v.x() * v.x() + v.y() * v.y());
}
QPointF midpoint(QPointF a, QPointF b) {
  return (a + b) * 0.5;
}
bool finitePoint(QPointF p) {
  return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Points with one width each.
struct Line {
  std::vector<QPointF> points;
  std::vector<double> widths;

  size_t size() const { return points.size(); }
  void add(QPointF p, double w) {
    points.push_back(p);
    widths.push_back(w);
  }
  void clear() {
    points.clear();
    widths.clear();
  }
};

// Working lists kept between calls: the live stroke is outlined on every
// frame, and fresh lists each time cost more than the geometry.
struct Scratch {
  Line kept;
  Line next;
  Line sampled;
  std::vector<QPointF> thinned;
  std::vector<double> limit;
  std::vector<QPointF> a;
  std::vector<QPointF> b;

  // Lists grown for a huge stroke are not held for ever.
  void trim() {
    constexpr size_t most = 1 << 16;
    for (Line* l : {&kept, &next, &sampled}) {
      if (l->points.capacity() > most) *l = Line();
    }
    for (std::vector<QPointF>* v : {&thinned, &a, &b}) {
      if (v->capacity() > most) *v = {};
    }
    if (limit.capacity() > most) limit = {};
  }
};

void circle(QPainterPath& path, QPointF c, double r) {
  // A circle without a radius paints nothing, and the path would keep it only as a stray move.
  if (r == 0) return;
  const double k = handle * r;
  const double x = c.x();
  const double y = c.y();
  path.moveTo(x + r, y);
  path.cubicTo(x + r, y + k, x + k, y + r, x, y + r);
  path.cubicTo(x - k, y + r, x - r, y + k, x - r, y);
  path.cubicTo(x - r, y - k, x - k, y - r, x, y - r);
  path.cubicTo(x + k, y - r, x + r, y - k, x + r, y);
  path.closeSubpath();
}

// One side of a piece as quadratics through the midpoints of its points; the
// path is already at points[0].
void side(QPainterPath& path, const std::vector<QPointF>& points) {
  const size_t count = points.size();
  for (size_t i = 1; i + 1 < count; ++i) {
    const QPointF end = i + 2 == count ? points[count - 1] : midpoint(points[i], points[i + 1]);
    path.quadTo(points[i], end);
  }
  path.lineTo(points[count - 1]);
}

// Thins the points to a spacing that suits the width, then smooths them in
// three passes, each point held near where thinning left it.
const Line& smoothed(std::span<const QPointF> points, std::span<const double> widths, Scratch& sc) {
  const size_t n = std::min(points.size(), widths.size());
  double sum = 0;
  double widest = widths[0];
  for (size_t j = 0; j < n; ++j) {
    sum += widths[j];
    widest = std::max(widest, widths[j]);
  }
  const double mean = sum / static_cast<double>(n);
  const double step = std::clamp(0.45 * mean, 0.6, 2.5);
  const double pull = std::clamp(0.35 * mean, 0.4, 1.6);

  Line& kept = sc.kept;
  kept.clear();
  kept.add(points[0], widths[0]);
  double pending = 0;
  int pendingCount = 0;
  for (size_t j = 1; j < n; ++j) {
    pending += widths[j];
    ++pendingCount;
    if (length(points[j] - kept.points.back()) >= step) {
      kept.add(points[j], pending / pendingCount);
      pending = 0;
      pendingCount = 0;
      continue;
    }
    if (j + 1 < n) continue;
    // The last sample, too close to the last kept point: the stroke must still end at the pen.
    const double meanWidth = pending / pendingCount;
    if (kept.size() == 1) {
      const QPointF d = points[j] - kept.points[0];
      if (QPointF::dotProduct(d, d) > tiny) kept.add(points[j], meanWidth);
    } else {
      kept.points.back() = points[j];
      kept.widths.back() = (kept.widths.back() + meanWidth) / 2;
    }
  }

  if (kept.size() < 3 && length(kept.points.back() - kept.points.front()) < step) {
    const QPointF last = kept.points.back();
    kept.clear();
    kept.add(last, widest);
    return kept;
  }
  const size_t k = kept.size();
  if (k < 3) return kept;

  std::vector<double>& limit = sc.limit;
  limit.assign(k, 0.0);
  for (size_t j = 1; j + 1 < k; ++j) {
    const double h =
        std::max(step, (length(kept.points[j] - kept.points[j - 1]) + length(kept.points[j + 1] - kept.points[j])) / 2);
    limit[j] = pull * std::min(1.0, 2 * step / h);
  }

  const std::vector<QPointF>& thinned = sc.thinned;
  sc.thinned = kept.points;
  Line& next = sc.next;
  next = kept;
  for (int pass = 0; pass < 3; ++pass) {
    for (size_t j = 1; j + 1 < k; ++j) {
      QPointF q = (kept.points[j - 1] + kept.points[j] * 2 + kept.points[j + 1]) * 0.25;
      const QPointF off = q - thinned[j];
      const double away = length(off);
      if (away > limit[j]) q = thinned[j] + off * (limit[j] / away);
      next.points[j] = q;
      next.widths[j] = (kept.widths[j - 1] + 2 * kept.widths[j] + kept.widths[j + 1]) / 4;
    }
    std::swap(kept, next);
  }
  return kept;
}

// A quadratic curve through the midpoints of P, P's points as control points,
// sampled about sampleSpacing apart.
const Line& sampled(const Line& line, Scratch& sc) {
  const std::vector<QPointF>& p = line.points;
  const std::vector<double>& w = line.widths;
  const size_t last = p.size() - 1;
  Line& out = sc.sampled;
  out.clear();
  out.add(p[0], w[0]);
  for (size_t i = 1; i <= last; ++i) {
    const QPointF a = i == 1 ? p[0] : midpoint(p[i - 1], p[i]);
    const double wa = i == 1 ? w[0] : (w[i - 1] + w[i]) / 2;
    const QPointF b = i == last ? p[i] : midpoint(p[i], p[i + 1]);
    const double wb = i == last ? w[i] : (w[i] + w[i + 1]) / 2;
    const double span = (length(p[i] - a) + length(b - p[i])) / sampleSpacing;
    const int count = static_cast<int>(std::clamp(std::ceil(span), 1.0, mostSamples));
    for (int j = 1; j <= count; ++j) {
      const double t = static_cast<double>(j) / count;
      const double u = 1 - t;
      out.add(a * (u * u) + p[i] * (2 * u * t) + b * (t * t), wa + (wb - wa) * t);
    }
  }
  return out;
}

// Half the width across the stroke at point i, from the direction over two
// points either side within start..end.
std::optional<QPointF> toSide(const Line& s, size_t i, size_t start, size_t end) {
  const QPointF d = s.points[std::min(end, i + 2)] - s.points[i < start + 2 ? start : i - 2];
  const double l = length(d);
  if (l < tiny) return std::nullopt;
  return QPointF(-d.y(), d.x()) * (s.widths[i] / 2 / l);
}

// Outlines the piece start..end: its two end circles and, between them, a
// polygon with curved sides wound like the circles.
void run(QPainterPath& path, const Line& s, size_t start, size_t end, std::vector<QPointF>& a,
         std::vector<QPointF>& b) {
  circle(path, s.points[start], s.widths[start] / 2);
  circle(path, s.points[end], s.widths[end] / 2);
  if (start >= end) return;
  a.clear();
  b.clear();
  for (size_t i = start; i <= end; ++i) {
    const std::optional<QPointF> o = toSide(s, i, start, end);
    if (!o) continue;
    a.push_back(s.points[i] + *o);
    b.push_back(s.points[i] - *o);
  }
  if (a.size() < 2) return;

  // Shoelace sum of A followed by B reversed, closing back to A's start.
  double area = 0;
  auto edge = [&area](QPointF p, QPointF q) { area += p.x() * q.y() - q.x() * p.y(); };
  for (size_t i = 0; i + 1 < a.size(); ++i) edge(a[i], a[i + 1]);
  edge(a.back(), b.back());
  for (size_t i = b.size() - 1; i > 0; --i) edge(b[i], b[i - 1]);
  edge(b.front(), a.front());

  std::vector<QPointF>& out = area >= 0 ? a : b;
  std::vector<QPointF>& back = area >= 0 ? b : a;
  std::reverse(back.begin(), back.end());
  path.moveTo(out[0]);
  side(path, out);
  path.lineTo(back[0]);
  side(path, back);
  path.closeSubpath();
}

Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

QPainterPath outlineOfFinite(std::span<const QPointF> points, std::span<const double> widths) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  Scratch& sc = scratch();
  const Line& p = smoothed(points, widths, sc);
  if (p.size() == 1) {
    circle(path, p.points[0], p.widths[0] / 2);
    return path;
  }
  const Line& s = sampled(p, sc);
  const size_t m = s.size();
  path.reserve(static_cast<int>(std::min<size_t>(6 * m + 32, 1 << 24)));

  auto turn = [&s, m](size_t i) {
    const QPointF u = s.points[i] - s.points[i < 3 ? 0 : i - 3];
    const QPointF v = s.points[std::min(i + 3, m - 1)] - s.points[i];
    const double lu = length(u);
    const double lv = length(v);
    if (lu < tiny || lv < tiny) return 1.0;
    return QPointF::dotProduct(u, v) / (lu * lv);
  };
  // Whether a side of the outline would move back along the stroke near i.
  auto folds = [&s, m](size_t i) {
    const size_t last = std::min(m - 1, i + 3);
    for (size_t k = i < 3 ? 0 : i - 3; k < last; ++k) {
      const std::optional<QPointF> o1 = toSide(s, k, 0, m - 1);
      const std::optional<QPointF> o2 = toSide(s, k + 1, 0, m - 1);
      if (!o1 || !o2) return true;
      const QPointF forward = s.points[k + 1] - s.points[k];
      if (std::abs(QPointF::dotProduct(*o2 - *o1, forward)) >= QPointF::dotProduct(forward, forward)) return true;
    }
    return false;
  };

  std::vector<QPointF>& a = sc.a;
  std::vector<QPointF>& b = sc.b;
  size_t end = 0;
  size_t i = 1;
  while (i + 1 < m) {
    if (turn(i) >= sharpTurn || !folds(i)) {
      ++i;
      continue;
    }
    size_t k = i;
    double sharpest = turn(i);
    for (size_t j = i + 1; j <= std::min(m - 2, i + 3); ++j) {
      const double t = turn(j);
      if (t < sharpest) {
        sharpest = t;
        k = j;
      }
    }
    if (k > end) {
      run(path, s, end, k, a, b);
      end = k;
    }
    i = k + 4;
  }
  run(path, s, end, m - 1, a, b);
  sc.trim();
  return path;
}

}  // namespace

QPainterPath strokeOutline(std::span<const QPointF> points, std::span<const double> widths) {
  const size_t n = std::min(points.size(), widths.size());
  if (n == 0) {
    QPainterPath empty;
    empty.setFillRule(Qt::WindingFill);
    return empty;
  }
  points = points.first(n);
  widths = widths.first(n);
  bool finite = true;
  for (size_t i = 0; i < n && finite; ++i) finite = finitePoint(points[i]) && std::isfinite(widths[i]);
  if (finite) return outlineOfFinite(points, widths);

  // A damaged sample would turn every later coordinate into NaN.
  Line kept;
  for (size_t i = 0; i < n; ++i) {
    if (finitePoint(points[i]) && std::isfinite(widths[i])) kept.add(points[i], widths[i]);
  }
  if (kept.size() == 0) {
    QPainterPath empty;
    empty.setFillRule(Qt::WindingFill);
    return empty;
  }
  return outlineOfFinite(kept.points, kept.widths);
}

std::vector<double> thinEnds(std::span<const QPointF> points, std::span<const double> widths) {
  std::vector<double> out(widths.begin(), widths.end());
  const size_t n = std::min(points.size(), widths.size());
  if (n < 3) return out;
  std::vector<double> s(n, 0.0);
  double widest = widths[0];
  for (size_t i = 1; i < n; ++i) {
    s[i] = s[i - 1] + length(points[i] - points[i - 1]);
    widest = std::max(widest, widths[i]);
  }
  const double total = s[n - 1];
  // Without a positive width there is nothing to taper (and the taper span would be zero).
  if (!(widest > 0) || !(total > widest)) return out;
  const double taper = std::min(2 * widest, 0.25 * total);
  const double amount = 0.4 * std::min((total / widest - 1) / 4, 1.0);
  for (size_t i = 0; i < n; ++i) {
    const double t = std::min(std::min(s[i], total - s[i]) / taper, 1.0);
    out[i] = widths[i] * (1 - amount * (1 - t) * (1 - t));
  }
  return out;
}

QPainterPath OutlineCache::outlineOf(const std::shared_ptr<const void>& record, std::span<const QPointF> points,
                                     std::span<const double> widths) {
  if (!record) return strokeOutline(points, widths);
  if (const QPainterPath* known = find(record)) return *known;
  QPainterPath path = strokeOutline(points, widths);
  entries.emplace(Key{record, record.get()}, path);
  if (entries.size() > pruneAt) prune();
  return path;
}

const QPainterPath* OutlineCache::find(const std::shared_ptr<const void>& record) const {
  if (!record) return nullptr;
  const auto it = entries.find(Key{record, record.get()});
  return it == entries.end() ? nullptr : &it->second;
}

size_t OutlineCache::liveCount() const {
  return static_cast<size_t>(
      std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !e.first.owner.expired(); }));
}

void OutlineCache::prune() {
  std::erase_if(entries, [](const auto& e) { return e.first.owner.expired(); });
  // Sweeping again only after the map doubles keeps the sweeps' cost linear overall.
  pruneAt = std::max<size_t>(64, 2 * entries.size());
}

OutlineCache& outlines() {
  static OutlineCache cache(QStringLiteral("stroke outline"));
  return cache;
}

}  // namespace plumwick
