// How the editor's view moves: zoom about a point, glides, the coast after a
// flick, wheel and touchpad input, touch pan and pinch, side page scrolling,
// the small moves that keep a page or the caret in sight, and the reveal.
#include "app/editor/view_motion.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

#include "app/base/app_module.h"
#include "app/base/trace.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/view_input.h"

namespace plumwick {

namespace {

constexpr std::int64_t zoomSettleUs = 220000;
// Time constant of a glide in seconds: after 0.12 s about 37 % of the distance is left.
constexpr double glideTau = 0.12;
// A late frame counts as at most this many seconds, so a stall does not make the view leap.
constexpr double maxGlideStep = 1.0 / 30;
constexpr double glideEnd = 0.5;
constexpr double coastMinSpeed = 200;
// The coast may end for lack of movement only after this many seconds, as its first frames may
// hardly move.
constexpr double coastQuietAfter = 0.05;
constexpr double coastQuietPx = 0.05;
// The coast's speed falls to this part of itself every second.
constexpr double coastDrag = 0.135;
constexpr std::int64_t padWindowUs = 100000;
// Belongs to padWindowUs: the pixels panned in a tenth of a second, times 10, are pixels per
// second.
constexpr double padVelocityFactor = 10;
// This many pixels change the zoom by the factor e, so a wheel notch of 100 pixels gives exp(1/3),
// about 1.4.
constexpr double zoomPerPixels = 300;
constexpr std::int64_t touchQuietUs = 250000;
constexpr double caretBand = 28;
constexpr double caretTopDesignC = 78;
constexpr std::int64_t revealPollUs = 16000;

double length(QPointF v) {
  return std::hypot(v.x(), v.y());
}

// Positions as Qt writes them in debug output.
QString shown(QPointF p) {
  QString s;
  QDebug(&s).nospace() << p;
  return s;
}

QString shown(const std::optional<QPointF>& p) {
  return p ? shown(*p) : QStringLiteral("none");
}

QString num(double v) {
  return QString::number(v);
}

QString yesNo(bool b) {
  return b ? QStringLiteral("true") : QStringLiteral("false");
}

// A near PDF page still waiting for its first picture.
bool waitsForPicture(const Pg& p) {
  return p.isPdf() && p.near && p.picture.isNull();
}

}  // namespace

// Samples must be added in time order, since velocity() walks back from the newest; the oldest
// fall out beyond maxSamples.
void VelocityTracker::add(std::int64_t timeUs, QPointF position) {
  samples.push_back({timeUs, position});
  while (int(samples.size()) > maxSamples) samples.pop_front();
}

// The speed in pixels per second along each axis, as the slope of a straight line fitted through
// the recent samples. A fit over several samples is less shaken by one uneven event than the
// difference of the last two.
QPointF VelocityTracker::velocity() const {
  if (samples.size() < 2) return {};
  const std::int64_t newest = samples.back().timeUs;
  // The usable run: back from the newest sample, within the window, no long pause.
  std::size_t first = samples.size() - 1;
  while (first > 0) {
    const Sample& before = samples[first - 1];
    // A pause breaks the run even inside the window, so movement before the finger rested does not
    // count.
    if (newest - before.timeUs > windowUs || samples[first].timeUs - before.timeUs > pauseUs) break;
    --first;
  }
  const std::size_t n = samples.size() - first;
  if (n < 2) return {};
  // Least squares of position against time, times relative to the newest in seconds.
  double st = 0, sx = 0, sy = 0;
  for (std::size_t i = first; i < samples.size(); ++i) {
    st += double(samples[i].timeUs - newest) / 1e6;
    sx += samples[i].position.x();
    sy += samples[i].position.y();
  }
  const double mt = st / double(n), mx = sx / double(n), my = sy / double(n);
  double stt = 0, stx = 0, sty = 0;
  for (std::size_t i = first; i < samples.size(); ++i) {
    const double t = double(samples[i].timeUs - newest) / 1e6 - mt;
    stt += t * t;
    stx += t * (samples[i].position.x() - mx);
    sty += t * (samples[i].position.y() - my);
  }
  if (stt <= 0) return {};  // every sample at the same time
  // For x values 0, 10 and 20 at steps of 10 ms, stx is 0.2 and stt is 0.0002, which gives 1000
  // pixels per second.
  return {stx / stt, sty / stt};
}

QPointF VelocityTracker::velocityAt(std::int64_t nowUs) const {
  // A finger that rested before it lifted has no speed left, however fast it moved earlier.
  if (samples.empty() || nowUs - samples.back().timeUs > pauseUs) return {};
  return velocity();
}

// Movement whose speed is multiplied by `drag` every second. drag must be above 0 and not 1,
// because x() divides by its logarithm.
FrictionSimulation::FrictionSimulation(double drag, double position, double velocity)
    : logDrag(std::log(drag)), x0(position), v0(velocity) {}

double FrictionSimulation::x(double t) const {
  // The integral of dx(). With a drag below 1 the total way tends to -v0 / logDrag: at 0.135 a
  // start of 1000 pixels per second runs about 500 pixels.
  return x0 + v0 * (std::exp(logDrag * t) - 1) / logDrag;
}

double FrictionSimulation::dx(double t) const {
  return v0 * std::exp(logDrag * t);
}

bool FrictionSimulation::isDone(double t) const {
  return std::abs(dx(t)) < stoppedBelow;
}

// Changes the zoom while the content under `focal` stays in place. It does not call viewChanged()
// for the new offset; callers do that once they have finished moving the view.
void InkPageState::zoomAt(QPointF focal, double factor) {
  if (!std::isfinite(factor) || factor <= 0) return;
  const double z = std::max(minZoom(), std::min(zoom * factor, maxZoom()));
  // The content point under the focal point, taken while offset and scale still belong together.
  // At offset 0 and scale 1 a focal of 100 gives 100; if the scale doubles, the offset becomes 100
  // - 200 = -100.
  const QPointF q = (focal - offset) / scale;
  zoom = z;
  // zoom is relative to the fitting scale, so 1 means the size fit() gives; scale is the factor
  // used for drawing positions.
  scale = fit() * z;
  offset = focal - q * scale;
  zooming = true;
  zoomTimer.start(zoomSettleUs, [this] {
    if (!mounted()) return;
    zooming = false;
    zoomEnded = true;
    viewChanged();
  });
}

void InkPageState::resetView() {
  // A running glide or coast would otherwise go on moving the offset after the reset.
  stopCoast();
  zoom = 1;
  scale = fit();
  offset = QPointF(0, viewTop());
  refit = true;
  viewChanged();
}

void InkPageState::glide(QPointF d) {
  // Read before stopCoast(), which sets glideLeft to zero.
  const QPointF left = glideLeft + d;  // a running glide is extended, not restarted
  stopCoast();
  glideLeft = left;
  coastTicker = std::make_unique<Ticker>(clock, [this, last = std::int64_t(0)](std::int64_t elapsedUs) mutable {
    if (!mounted()) {
      stopCoast();
      return;
    }
    const double dt = std::min(double(elapsedUs - last) / 1e6, maxGlideStep);
    last = elapsedUs;
    if (dt <= 0) return;
    // The share follows from the elapsed time, so the glide looks alike at any frame rate: a frame
    // of 1/60 s covers about 13 % of what is left.
    const QPointF step = glideLeft * (1 - std::exp(-dt / glideTau));
    glideLeft -= step;
    const QPointF aimed = offset - step;
    offset = aimed;
    viewChanged();
    // Where the clamp held the view back, what is left pushes past the end
    // and would only swallow the next move the other way.
    const QPointF held = offset - aimed;
    if (held.x() * step.x() > 0) glideLeft.setX(0);
    if (held.y() * step.y() > 0) glideLeft.setY(0);
    if (length(glideLeft) < glideEnd) stopCoast();
  });
  coastTicker->start();
}

void InkPageState::glideToPage(int i) {
  if (pages.isEmpty()) return;
  // An index out of range goes to the first or last page.
  const Pg& p = *pages[std::clamp<qsizetype>(i, 0, pages.size() - 1)];
  // glide() subtracts its distance, so this is the current offset minus the wanted one: from -200
  // to -1000 it is 800.
  glide(QPointF(0, offset.y() - (viewTop() - p.top * scale)));
}

void InkPageState::coastFromFlick(std::optional<QPointF> given) {
  // Without a given velocity this runs at a finger's lift, the last touch event.
  const QPointF v = given ? *given : velocity ? velocity->velocityAt(lastTouchAt) : QPointF();
  // Returns before stopCoast(), so a slow lift leaves a movement already running alone.
  if (length(v) < coastMinSpeed) return;
  // Both axes start from the present offset, and each frame computes its position from the total
  // time, so frame lengths add up no error.
  const FrictionSimulation sx(coastDrag, offset.x(), v.x());
  const FrictionSimulation sy(coastDrag, offset.y(), v.y());
  stopCoast();
  coastTicker = std::make_unique<Ticker>(clock, [this, sx, sy](std::int64_t elapsedUs) {
    if (!mounted()) {
      stopCoast();
      return;
    }
    const double t = double(elapsedUs) / 1e6;
    // Kept to see whether the view really moved once viewChanged() has clamped it. At a limit on
    // one axis the coast goes on as long as the other still moves.
    const QPointF before = offset;
    offset = QPointF(sx.x(t), sy.x(t));
    viewChanged();  // clamps: at a limit the view stops moving and the coast ends
    if ((sx.isDone(t) && sy.isDone(t)) || (t > coastQuietAfter && length(offset - before) < coastQuietPx)) stopCoast();
  });
  coastTicker->start();
}

void InkPageState::stopCoast() {
  coastTicker.reset();
  glideLeft = QPointF();
}

void InkPageState::signal(const ScrollSignal& e) {
  if (!mounted()) return;
  if (e.kind == ScrollSignal::Kind::scale) {
    pinchLog("scale-signal pos=" + shown(e.position) + " hover=" + shown(hoverAt) + " scale=" + num(e.scale));
    stopCoast();
    // The last hover position, when there is one, takes precedence over the signal's own as the
    // point to zoom about.
    zoomAt(hoverAt.value_or(e.position), e.scale);
    viewChanged();
    return;
  }
  pinchLog("scroll-signal pos=" + shown(e.position) + " delta=" + shown(e.delta) + " ctrl=" + yesNo(e.ctrl) +
           " kind=" + (e.touchpad ? "touchpad" : "mouse"));
  // A finger on the glass, or one just lifted, sends wheel events of its own.
  if (!touches.isEmpty() || e.timeUs - lastTouchAt < touchQuietUs) return;
  if (e.ctrl) {
    stopCoast();
    // Scrolling down by 100 pixels shrinks to about 0.72, scrolling up by 100 enlarges to about
    // 1.4; the two cancel out.
    zoomAt(e.position, std::exp(-e.delta.y() / zoomPerPixels));
    viewChanged();
    return;
  }
  if (hooks.sideAt)
    if (Pg* s = hooks.sideAt(e.position); s && scrollSide(*s, e.delta.y() / scale)) return;
  // Reached also when a side page under the pointer is already at its end, so the wheel then moves
  // the whole view.
  glide(e.delta);
}

void InkPageState::padStart(const PadEvent& e) {
  if (!mounted()) return;
  pinchLog("panzoom-start pos=" + shown(e.position) + " hover=" + shown(hoverAt));
  if (!hoverAt) hoverAt = e.position;
  // Gesture scales count from the start of the gesture, so the reference for the first step is 1.
  padScale = 1.0;
  padZooming = false;
  padSamples.clear();
}

void InkPageState::padMove(const PadEvent& e) {
  if (!mounted()) return;
  pinchLog("panzoom pos=(" + num(e.position.x()) + "," + num(e.position.y()) + ") scale=" + num(e.scale) + " pan=(" +
           num(e.pan.x()) + "," + num(e.pan.y()) + ") ctrl=" + yesNo(e.ctrl) + " offset=(" + num(offset.x()) + "," +
           num(offset.y()) + ") zoom=" + num(scale));
  stopCoast();
  const QPointF at = hoverAt.value_or(e.position);
  if (e.scale != padScale) {
    // The gesture reports its total scale, zoomAt() wants the change: from 1.1 to 1.21 the factor
    // is 1.1.
    zoomAt(e.position, e.scale / padScale);
    padScale = e.scale;
    padZooming = true;  // the pans of a gesture that zoomed are ignored to its end
    padSamples.clear();
  } else if (padZooming) {
  } else if (e.ctrl) {
    // The sign is opposite to the one in signal(), because pan follows the fingers while a scroll
    // delta runs against them.
    zoomAt(at, std::exp(e.pan.y() / zoomPerPixels));
    // Pans spent on zooming or on a side page must not turn into a coast of the main view at the
    // end.
    padSamples.clear();
  } else if (Pg* s = hooks.sideAt ? hooks.sideAt(at) : nullptr; s && scrollSide(*s, -e.pan.y() / scale)) {
    padSamples.clear();
  } else {
    // Only pans from the last tenth of a second matter for the speed at the end, so older ones are
    // removed and the list stays short.
    padSamples.erase(std::remove_if(padSamples.begin(), padSamples.end(),
                                    [&](const auto& s) { return e.timeUs - s.first > padWindowUs; }),
                     padSamples.end());
    padSamples.append({e.timeUs, e.pan});
    offset += e.pan;
  }
  viewChanged();
}

void InkPageState::padEnd(const PadEvent& e) {
  if (!mounted()) return;
  // A gesture that zoomed ends without a coast.
  if (!padZooming) coastFromFlick(padVelocity(e.timeUs));
  padSamples.clear();
}

QPointF InkPageState::padVelocity(std::int64_t timeUs) const {
  QPointF sum;
  for (const auto& [at, pan] : padSamples)
    if (timeUs - at <= padWindowUs) sum += pan;
  // With 30 pixels in the window the speed is 300 per second and the view coasts; with 15 it is
  // 150, below coastMinSpeed, and it stays.
  return sum * padVelocityFactor;
}

void InkPageState::touchMove(const PointerEvent& e) {
  if (!mounted()) return;
  if (touches.size() >= 2) {
    // Both points are read before and after the new position is stored; their distances give the
    // zoom and their midpoints the pan. A third finger changes neither.
    const QPointF a0 = touches.at(0).second, b0 = touches.at(1).second;
    touches.set(e.pointer, e.position);
    const QPointF a1 = touches.at(0).second, b1 = touches.at(1).second;
    const QPointF focal0 = (a0 + b0) / 2, focal1 = (a1 + b1) / 2;
    const double d0 = length(a0 - b0), d1 = length(a1 - b1);
    // Zoom and pan together keep the page under the fingers.
    zoomAt(focal0, d0 == 0 ? 1.0 : d1 / d0);
    // zoomAt() held the content under the old midpoint, so this shift carries it to the new one.
    offset += focal1 - focal0;
    viewChanged();
    return;
  }
  const std::optional<QPointF> before = touches.value(e.pointer);
  touches.set(e.pointer, e.position);
  if (!before) return;  // its down was not seen: nothing to move by yet
  const QPointF delta = e.position - *before;
  // A move the side page takes is not added to the velocity, so it does not feed a flick of the
  // main view.
  if (side && scrollSide(*side, -delta.y() / scale)) return;
  offset += delta;
  if (velocity) velocity->add(e.timeUs, e.position);
  viewChanged();
}

// Scrolls a side page within its frame by dy in page units. False means that nothing moved, at an
// end or when the content fits the frame, and callers then move the main view instead. A height of
// 900 in a frame of 600 allows 0 to 300.
bool InkPageState::scrollSide(Pg& p, double dy) {
  const double y = std::clamp(p.sideY + dy, 0.0, std::max(0.0, p.height - p.frameH));
  if (y == p.sideY) return false;
  p.sideY = y;
  p.scrollTick.bump();
  return true;
}

void InkPageState::showPage(const PgRef& page, bool focus) {
  // Waits for a frame, in which the state may go or the page be removed. Hence the weak references
  // and the check that the page is still listed.
  clock.afterNextFrame([self = QPointer<InkPageState>(this), weak = std::weak_ptr<Pg>(page), focus] {
    const PgRef p = weak.lock();
    if (!self || !self->mounted() || !p || !self->pages.contains(p)) return;
    // p->top is only right after the layout has run, for example when the page was just added.
    self->layoutPages();
    self->offset.setY(self->viewTop() - p->top * self->scale);
    self->viewChanged();
    if (focus && self->hooks.focusText) self->hooks.focusText(*p);
  });
}

void InkPageState::seenSoon() {
  clock.afterNextFrame([self = QPointer<InkPageState>(this)] {
    if (self && self->mounted()) self->viewChanged();
  });
}

void InkPageState::revealCaret() {
  if (viewport.isEmpty() || !hooks.caretSpan) return;
  const auto span = hooks.caretSpan();
  if (!span) return;
  const auto [t, b] = *span;
  if (!side) {
    const double H = viewport.height();
    const double a = designC() ? caretTopDesignC : caretBand;
    double shift;
    // Tested first, so for a caret taller than the free band its bottom wins. At a height of 800,
    // a bottom at 790 gives 772 - 790 = -18, and the content moves up by 18.
    if (b > H - caretBand)
      shift = (H - caretBand) - b;
    else if (t < a)
      shift = a - t;
    else
      return;
    offset.setY(offset.y() + shift);
    viewChanged();
    return;
  }
  // The top of the side page's frame in view pixels. The frame itself stays where it is; only the
  // content in it scrolls, so the distance is converted to page units below.
  const double s = offset.y() + side->top * scale;
  const double start = s + caretBand, end = s + side->frameH * scale - caretBand;
  double d;
  if (b > end)
    d = b - end;
  else if (t < start)
    d = t - start;
  else
    return;
  side->sideY = std::max(0.0, side->sideY + d / scale);
  side->scrollTick.bump();
}

void InkPageState::revealWhenDrawn() {
  if (mounted() && !revealed &&
      std::any_of(pages.begin(), pages.end(), [](const PgRef& p) { return waitsForPicture(*p); })) {
    // Asks again every 16 ms until no near PDF page lacks its picture. Once the view has been
    // revealed, a page without a picture no longer holds anything up.
    revealPoll.start(revealPollUs, [this] { revealWhenDrawn(); });
    return;
  }
  reveal();
}

}  // namespace plumwick
