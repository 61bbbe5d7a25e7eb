/*
 * Runs the pen filter beside a second implementation and compares points, widths, catch-up tail
 * and prediction after each sample. The first sample goes to the constructor and the later ones to
 * move, which smooths the target over a time window and lets a damped spring pull the tip along in
 * sub-steps. tail and ahead are queries on the state that move leaves behind, so they may be
 * repeated without effect. The remaining tests pin step counts, spring constants, calming and
 * prediction with numbers that can be worked out by hand.
 */
#include "app/model/ink_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

using plumwick::InkModel;
using plumwick::InkPoint;
using std::chrono::microseconds;

namespace {

// A second, deliberately plain model of the filter (scalars, a vector window
// trimmed from the front, sums recomputed), to cross-check the real one.
class ReferenceFilter {
 public:
  struct Out {
    double x, y, w;
  };

  // The tip, the last raw sample and the last calmed target all start at the first point, with the
  // spring at rest. The window stays empty until the first move.
  ReferenceFilter(double x, double y, int64_t us, double w, double scale)
      : px(x), py(y), pw(w), rx(x), ry(y), rw(w), cx(x), cy(y), lastUs(us) {
    // The speed band in units per second shrinks as the scale grows: at scale 2.5 it runs from
    // about 33.0 to 36.3.
    lo = 82.51968503937009 / scale;
    hi = 90.70866141732283 / scale;
  }

  std::vector<Out> move(double x, double y, int64_t us, double w) {
    double dt = double(us - lastUs) / 1e6;
    // A repeated or backward stamp counts as 1/120 s, which keeps the divisions by time below
    // valid. The stamp is stored even so: after 10038000, 10036000, 10040000 the last interval is
    // 4 ms, measured from the earlier stamp.
    if (dt <= 0) dt = 1.0 / 120.0;
    lastUs = us;
    win.push_back({x, y, dt, std::sqrt((x - rx) * (x - rx) + (y - ry) * (y - ry))});
    double total = 0;
    for (auto& e : win) total += e.dt;
    // The oldest entry goes only if the rest still spans 40 ms, and one entry always stays. With
    // 4167 µs intervals ten entries remain: eleven minus one still span 41.67 ms, ten minus one
    // only 37.5 ms.
    while (win.size() > 1 && total - win[0].dt >= 0.04) {
      total -= win[0].dt;
      win.erase(win.begin());
    }
    double mx = 0, my = 0, dist = 0;
    // Positions are weighted by their interval, so closely spaced events do not dominate the mean.
    // The distance is the path length, not the net displacement, so jitter on the spot still
    // counts as speed.
    for (auto& e : win) {
      mx += e.x * e.dt;
      my += e.y * e.dt;
      dist += e.d;
    }
    mx /= total;
    my /= total;
    const double speed = dist / total;
    // Below the band t is 0 and the target is the window mean, above it t is 1 and the target is
    // the raw point. In between the two are blended, so the target does not jump when the pen
    // changes speed.
    double t = (speed - lo) / (hi - lo);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double calmX = mx + (x - mx) * t;
    const double calmY = my + (y - my) * t;

    // Steps are at most 1/180 s long: 20 ms gives ceil(3.6) = 4 steps of 5 ms. From 0.25 s on,
    // both the count and the simulated time are capped, at 45 steps of 1/180 s.
    int n = int(std::ceil(180 * dt));
    if (n > 45) n = 45;
    const double h = (dt < 0.25 ? dt : 0.25) / n;
    std::vector<Out> out;
    for (int i = 1; i <= n; i++) {
      // The target moves in a straight line from the previous calmed target to the new one and
      // arrives there at f = 1. The width ramps the same way between the raw widths; it is not
      // averaged over the window.
      const double f = double(i) / n;
      spring(cx + (calmX - cx) * f, cy + (calmY - cy) * f, rw + f * (w - rw), h, px, py, vx, vy, pw, ws);
      out.push_back({px, py, pw});
    }
    // Updated only after the loop, because the ramp starts from the previous values.
    rx = x;
    ry = y;
    rw = w;
    cx = calmX;
    cy = calmY;
    return out;
  }

  // Continues the spring towards the raw pen position on copies of the state, so the filter itself
  // does not change. There are at most 20 attempts, and a rejected one uses up an attempt too.
  std::vector<Out> tail() const {
    double x = px, y = py, w = pw, ux = vx, uy = vy, s = ws, h = 1.0 / 180.0;
    std::vector<Out> out;
    for (int k = 0; k < 20; k++) {
      if (std::sqrt((rx - x) * (rx - x) + (ry - y) * (ry - y)) <= 0.05) break;
      double nx = x, ny = y, nw = w, nux = ux, nuy = uy, ns = s;
      spring(rx, ry, rw, h, nx, ny, nux, nuy, nw, ns);
      const double dx = nx - x, dy = ny - y;
      // Accepts a step only if the pen lies further along its direction than the step reaches.
      // With the pen 1 unit ahead, a step of 0.4 passes (0.4 > 0.16) and one of 1.2 fails (1.2 <
      // 1.44). After a failure the state stays as it was and the step time is halved, also for the
      // steps that follow.
      if ((rx - x) * dx + (ry - y) * dy > dx * dx + dy * dy) {
        out.push_back({nx, ny, nw});
        x = nx, y = ny, w = nw, ux = nux, uy = nuy, s = ns;
      } else {
        h = h / 2;
      }
    }
    // The exact pen position closes the tail, so it is never empty, even when the tip is already
    // within 0.05 units.
    out.push_back({rx, ry, rw});
    return out;
  }

  // Extrapolates 10 ms past the newest raw sample from the movement over roughly the last 20 ms.
  // On false the outputs are left untouched. The limit sits slightly under 0.02, so that intervals
  // adding up to 20 ms do not pull in one more sample through rounding.
  bool ahead(double& x, double& y) const {
    if (win.empty()) return false;
    double sum = 0;
    int i = int(win.size()) - 1;
    while (sum < 0.019999 && i > 0) sum += win[i--].dt;
    // With a single entry the loop never runs, and there is no time span to derive a velocity
    // from.
    if (sum == 0) return false;
    const double base = sum > 0.02 ? sum : 0.02;
    x = rx + (rx - win[i].x) * (0.01 / base);
    y = ry + (ry - win[i].y) * (0.01 / base);
    return true;
  }

 private:
  // One raw sample with the interval since the sample before it and the distance from it.
  struct Entry {
    double x, y, dt, d;
  };
  // The velocity is updated first and the position then uses the new velocity; swapping the two
  // changes the results. The damping of 72 is below the critical 2·√k, about 108.5, so the tip can
  // overshoot its target.
  static void spring(double tx, double ty, double tw, double h, double& x, double& y, double& ux, double& uy, double& w,
                     double& s) {
    const double k = 32400.0 / 11.0, c = 72.0;
    const double ax = (tx - x) * k - ux * c, ay = (ty - y) * k - uy * c;
    ux += ax * h;
    uy += ay * h;
    x += ux * h;
    y += uy * h;
    const double aw = (tw - w) * k - c * s;
    s += aw * h;
    w += h * s;
  }

  // p, v and ws describe the simulated tip, r the latest raw sample and c the latest calmed
  // target.
  double px, py, vx = 0, vy = 0, pw, ws = 0;
  double rx, ry, rw, cx, cy;
  int64_t lastUs;
  double lo, hi;
  std::vector<Entry> win;
};

struct RawSample {
  double x, y;
  int64_t us;
  double w;
};

// Recorded-style pen input: the kinds of movement a pupil's hand makes.
std::vector<RawSample> recording(const std::string& kind) {
  std::vector<RawSample> s;
  // The fixed seed makes the recording the same on each run, so a failing sample number can be
  // reproduced.
  std::mt19937 rng(7);
  std::normal_distribution<double> jitter(0.0, 0.08);
  std::uniform_int_distribution<int> clockNoise(-300, 300);
  const int64_t period = 4167;  // a 240 Hz pen
  if (kind == "straight") {
    for (int i = 0; i < 120; i++) s.push_back({10 + i * 0.9, 50 + jitter(rng), i * period, 2.0});
  } else if (kind == "curved pressure") {
    // The clock noise cannot reverse the stamps: the shortest possible interval is 4167 - 600 =
    // 3567 µs.
    for (int i = 0; i < 200; i++) {
      const double a = i * 0.06;
      const double p = 0.5 + 0.45 * std::sin(i * 0.1);
      s.push_back({200 + 40 * std::cos(a) + jitter(rng), 200 + 25 * std::sin(a) + jitter(rng),
                   i * period + clockNoise(rng), 2.0 * (0.7 + 0.4242640687119285 * std::sin(p * M_PI / 2))});
    }
  } else if (kind == "stopping") {
    // The first stretch moves at about 152 units/s, above the band at scale 1 but below it at
    // scale 0.4 (206 to 227). The jittering rest falls below both, so at scale 1 the pen crosses
    // the band while stopping and again when it moves on.
    double x = 100, y = 100;
    int64_t t = 0;
    for (int i = 0; i < 60; i++) s.push_back({x += 0.6, y += 0.2, t += period, 1.5});
    for (int i = 0; i < 60; i++) s.push_back({x + jitter(rng), y + jitter(rng), t += period, 1.5});
    for (int i = 0; i < 40; i++) s.push_back({x -= 0.4, y += 0.7, t += period, 1.5});
  } else if (kind == "very fast") {
    for (int i = 0; i < 80; i++) s.push_back({i * 35.0, 300 + 120 * std::sin(i * 0.7), i * period, 3.0});
  } else if (kind == "coarse clock") {
    // A slow device clock whose intervals land on the window's edges (20 ms, 40 ms).
    const int64_t gaps[] = {10000, 9999, 5000, 5001, 10000, 10000};
    int64_t t = 0;
    for (int i = 0; i < 90; i++) {
      s.push_back({20 + i * 0.5 + jitter(rng), 20 + 8 * std::sin(i * 0.2), t, 1.2});
      t += gaps[i % 6];
    }
  } else if (kind == "uneven clock") {
    // Coalesced events, repeated stamps, a long pause and a stamp going back.
    const int64_t stamps[] = {0,        5000,     5000,     9000,     9000,     9000,     30000,    10030000,
                              10034000, 10038000, 10036000, 10040000, 10300000, 10304000, 10304000, 10310000};
    int i = 0;
    for (int64_t t : stamps) {
      s.push_back({50 + i * 3.0, 60 - i * 1.5, t, 1.0 + (i % 4) * 0.5});
      i++;
    }
  }
  return s;
}

// The tolerance is absolute up to 1 and relative beyond it: near 2765 it allows about 2.8e-6.
void expectNear(double a, double b, const std::string& what) {
  EXPECT_NEAR(a, b, 1e-9 * std::max(1.0, std::abs(b))) << what;
}

TEST(InkModel, MatchesAPlainReimplementationOnRecordedInput) {
  struct Case {
    std::string kind;
    double scale;
  };
  const Case cases[] = {{"straight", 1.0},        {"curved pressure", 2.5}, {"stopping", 1.0},
                        {"stopping", 0.4},        {"very fast", 1.0},       {"uneven clock", 1.0},
                        {"curved pressure", 1.0}, {"coarse clock", 1.0},    {"coarse clock", 3.0}};
  for (const Case& c : cases) {
    const std::vector<RawSample> s = recording(c.kind);
    ASSERT_GT(s.size(), 10u);
    InkModel model(QPointF(s[0].x, s[0].y), microseconds(s[0].us), s[0].w, c.scale);
    ReferenceFilter ref(s[0].x, s[0].y, s[0].us, s[0].w, c.scale);
    for (size_t i = 1; i < s.size(); i++) {
      const std::string at = c.kind + " @" + std::to_string(c.scale) + " sample " + std::to_string(i);
      const std::vector<InkPoint> got = model.move(QPointF(s[i].x, s[i].y), microseconds(s[i].us), s[i].w);
      const auto want = ref.move(s[i].x, s[i].y, s[i].us, s[i].w);
      ASSERT_EQ(got.size(), want.size()) << at;
      for (size_t k = 0; k < got.size(); k++) {
        expectNear(got[k].point.x(), want[k].x, at + " x");
        expectNear(got[k].point.y(), want[k].y, at + " y");
        expectNear(got[k].width, want[k].w, at + " width");
      }
      for (int twice = 0; twice < 2; twice++) {  // queries change nothing
        const std::vector<InkPoint> tail = model.tail();
        const auto wantTail = ref.tail();
        ASSERT_EQ(tail.size(), wantTail.size()) << at;
        for (size_t k = 0; k < tail.size(); k++) {
          expectNear(tail[k].point.x(), wantTail[k].x, at + " tail x");
          expectNear(tail[k].point.y(), wantTail[k].y, at + " tail y");
          expectNear(tail[k].width, wantTail[k].w, at + " tail width");
        }
        double ax = 0, ay = 0;
        const bool wantAhead = ref.ahead(ax, ay);
        const std::optional<QPointF> ahead = model.ahead();
        ASSERT_EQ(ahead.has_value(), wantAhead) << at;
        if (ahead) {
          expectNear(ahead->x(), ax, at + " ahead x");
          expectNear(ahead->y(), ay, at + " ahead y");
        }
      }
    }
  }
}

// The expected counts are the interval times 180, rounded up: 1/120 s gives 1.5 and thus 2, and 5
// ms gives 0.9 and thus 1.
TEST(InkModel, SubStepsFollowTheSampleInterval) {
  struct Case {
    const char* name;
    int64_t firstUs;  // stamp of the first move after a start at 1 s
    size_t subSteps;
  };
  const Case cases[] = {
      {"same stamp: simulated as 1/120 s", 1000000, 2},
      {"stamp going back: as 1/120 s", 999000, 2},
      {"5 ms after the start", 1005000, 1},
      {"10 s pause: capped", 11000000, 45},
      {"20 ms", 1020000, 4},
      {"a year's gap: capped", 1000000 + 366LL * 86400 * 1000000, 45},
  };
  for (const Case& c : cases) {
    InkModel model(QPointF(0, 0), microseconds(1000000), 1.0, 1.0);
    EXPECT_EQ(model.move(QPointF(3, 4), microseconds(c.firstUs), 1.0).size(), c.subSteps) << c.name;
  }
}

TEST(InkModel, FirstStepUsesTheSpringConstants) {
  // 5 ms at 2000 units/s is far above the speed band, so the target is the
  // raw point, and one semi-implicit step moves 10 × 32400/11 × 0.005².
  InkModel model(QPointF(0, 0), microseconds(0), 1.0, 1.0);
  const std::vector<InkPoint> out = model.move(QPointF(10, 0), microseconds(5000), 3.0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_DOUBLE_EQ(out[0].point.x(), 8.1 / 11);
  EXPECT_DOUBLE_EQ(out[0].point.y(), 0);
  EXPECT_DOUBLE_EQ(out[0].width, 1.0 + 2.0 * 32400.0 / 11 * 0.005 * 0.005);

  // A long pause is simulated as 0.25 s in 45 short steps (10/45 s steps
  // would blow the spring up): the tip trails the ramped target by under a unit.
  InkModel paused(QPointF(0, 0), microseconds(0), 1.0, 1.0);
  const std::vector<InkPoint> late = paused.move(QPointF(10, 0), microseconds(10000000), 1.0);
  ASSERT_EQ(late.size(), 45u);
  EXPECT_GT(late.back().point.x(), 9.0);
  EXPECT_LT(late.back().point.x(), 10.0);
}

TEST(InkModel, SlowSamplesAreCalmedToTheWindowMean) {
  // At 0.25 units per 4 ms (62.5 units/s) the pen is below the band at
  // scale 1 and above it at scale 4 (band 20.6 to 22.7 units/s).
  for (const double scale : {1.0, 4.0}) {
    InkModel model(QPointF(0, 0), microseconds(0), 1.0, scale);
    for (int i = 1; i <= 40; i++) model.move(QPointF(i * 0.25, 0), microseconds(i * 4000), 1.0);
    // Hold still long enough for the tip to settle on the calmed target.
    for (int i = 41; i <= 200; i++) model.move(QPointF(10, 0), microseconds(i * 4000), 1.0);
    // By now the 40 ms window holds nothing but (10, 0), so its mean is the pen itself and both
    // scales settle on the same point.
    const std::vector<InkPoint> tail = model.tail();
    ASSERT_EQ(tail.size(), 1u) << "the settled tip needs no catch-up";
    EXPECT_EQ(tail[0].point, QPointF(10, 0));
  }
  // Calmed versus raw, just after the moving part.
  auto tipAfter = [](double scale) {
    InkModel model(QPointF(0, 0), microseconds(0), 1.0, scale);
    std::vector<InkPoint> out;
    for (int i = 1; i <= 20; i++) out = model.move(QPointF(i * 0.25, 0), microseconds(i * 4000), 1.0);
    return out.back().point.x();
  };
  // The calmed target trails the pen by about half the 40 ms window, over a unit here.
  EXPECT_LT(tipAfter(1.0), tipAfter(4.0) - 0.5);
}

TEST(InkModel, TailReachesThePenWithoutPassingIt) {
  InkModel model(QPointF(0, 0), microseconds(0), 2.0, 1.0);
  // One 4 ms step brings the tip only to about x = 1.41, which leaves the tail a long way to catch
  // up.
  model.move(QPointF(30, 10), microseconds(4000), 4.0);
  const std::vector<InkPoint> tail = model.tail();
  ASSERT_GE(tail.size(), 2u);
  EXPECT_EQ(tail.back().point, QPointF(30, 10));
  EXPECT_EQ(tail.back().width, 4.0);
  // At most 20 catch-up points plus the pen position.
  EXPECT_LE(tail.size(), 21u);
  // Each catch-up point is nearer the pen than the one before.
  double before = 1e9;
  for (const InkPoint& p : tail) {
    const double d = std::hypot(30 - p.point.x(), 10 - p.point.y());
    EXPECT_LT(d, before);
    before = d;
  }
}

TEST(InkModel, PredictsOnlyFromATimeSpan) {
  InkModel model(QPointF(0, 0), microseconds(0), 1.0, 1.0);
  EXPECT_FALSE(model.ahead()) << "after construction alone";
  model.move(QPointF(1, 0), microseconds(4000), 1.0);
  EXPECT_FALSE(model.ahead()) << "a window of one entry";
  model.move(QPointF(2, 1), microseconds(8000), 1.0);
  // From the first move: 4 ms apart, so the divisor is the 0.02 floor.
  ASSERT_TRUE(model.ahead());
  // The pen moved by (1, 1) in the window, scaled by 0.01 / 0.02 to (0.5, 0.5). Dividing by the
  // real 4 ms instead would throw x to 4.5.
  EXPECT_DOUBLE_EQ(model.ahead()->x(), 2.5);
  EXPECT_DOUBLE_EQ(model.ahead()->y(), 1.5);

  // At 240 Hz the walk stops 5 samples back, 5/240 s (over 0.02) before the newest.
  InkModel steady(QPointF(0, 0), microseconds(0), 1.0, 1.0);
  for (int i = 1; i <= 20; i++) steady.move(QPointF(i * 2.0, 0), microseconds(i * 1000000 / 240), 1.0);
  // Repeats the integer division of the stamps, 83333 - 62500 = 20833 µs, so that the expected
  // value carries the same truncation. The prediction is then about 44.8.
  const double span = (20 * 1000000 / 240 - 15 * 1000000 / 240) / 1e6;
  ASSERT_TRUE(steady.ahead());
  EXPECT_NEAR(steady.ahead()->x(), 40 + 10 * (0.01 / span), 1e-9);
}

TEST(InkModel, PressureJumpSpreadsOverSubSteps) {
  InkModel model(QPointF(0, 0), microseconds(0), 1.0, 1.0);
  // 30 ms makes ceil(5.4) = 6 steps. The first aims at a width of only 1 + 4/6 and gets to about
  // 1.05, so a sudden change of pressure leaves no visible step in the line.
  const std::vector<InkPoint> out = model.move(QPointF(0, 0), microseconds(30000), 5.0);
  ASSERT_EQ(out.size(), 6u);
  for (size_t i = 1; i < out.size(); i++) EXPECT_GT(out[i].width, out[i - 1].width);
  EXPECT_LT(out.front().width, 1.5);
  EXPECT_LT(out.back().width, 5.0);
}

}  // namespace
