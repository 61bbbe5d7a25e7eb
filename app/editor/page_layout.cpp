// Where the pages of the open note lie in page space, how far the view may
// move and zoom, and the easing of sizes and of the horizontal position.
#include <algorithm>
#include <cmath>

#include "app/base/trace.h"
#include "app/editor/ink_page_state.h"
#include "app/model/page_reach.h"

namespace plumwick {

namespace {

constexpr double pageWidth = pageReach::pageWidth;
constexpr double sideColumn = 1476;  // 720 + 36 + 720
constexpr double sideGap = 36;
// Centres a lone page in the wide column: (1476 - 720) / 2 = 378.
constexpr double besideSides = 378;  // left edge of a page without side page among pages with one
constexpr double pageGap = 44;
constexpr double textPad = 80;  // the text starts 40 below the page top
constexpr double minTextPage = 320;
constexpr double writingRoom = 200;
// In the sheet a page lies the sheet's room right of the layer's left edge.
constexpr double sheetLeft = pageReach::sheet;
constexpr double sheetRight = sheetLeft + pageWidth;
constexpr double sheetRefitX = sheetLeft - 52.7;  // the page column 52.7 from the view's left
constexpr double sheetTopPdf = 52.7;
constexpr double linePitch = 26.35;
constexpr double sheetFitPad = 105.4;
constexpr double sheetLayer = sheetLeft + pageWidth + pageReach::sheet;
constexpr double pagedLayer = 1956;
constexpr double roomBelowPaged = 56;
constexpr double currentAt = 0.35;
constexpr double tolerance = 0.5;
constexpr double followTau = 0.05;
constexpr double zoomedInAbove = 1.001;

// A clamp that never fails on crossed bounds: the lower one wins.
double bound(double v, double lo, double hi) {
  return std::max(lo, std::min(v, hi));
}

// One exponential easing step; true while the value has not reached its target.
bool easeToward(double& value, double target, double k, bool jump) {
  // Within half a unit the value snaps to the target, since an exponential approach alone would
  // keep creeping and hold the ticker running.
  if (jump || std::abs(target - value) < tolerance) {
    value = target;
    return false;
  }
  value += (target - value) * k;
  return value != target;
}

}  // namespace

double InkPageState::contentWidth() const {
  const bool anySide = std::any_of(pages.begin(), pages.end(), [](const PgRef& p) { return bool(p->side); });
  return anySide ? sideColumn : pageWidth;
}

double InkPageState::fit() const {
  const double w = viewport.width();
  if (w <= 0) return 1;
  // Capped at 1, so a wide view does not enlarge the page. Without the sheet, a view 738 wide over
  // the 1476 column gives 0.5.
  return std::min(1.0, sheet() ? w / (contentWidth() + sheetFitPad) : w / contentWidth());
}

double InkPageState::maxZoom() const {
  // Zoom is relative to the fit, so dividing by it makes the largest scale a fixed 5 in the sheet
  // and 4 otherwise, whatever the window width.
  return (sheet() ? 5 : 4) / fit();
}

double InkPageState::minZoom() const {
  const double f = fit();
  if (sheet()) return 0.1 / f;
  const double w = viewport.width();
  if (w <= 0) return 1;
  return std::min(1.0, w / (contentWidth() + pageReach::margin) / f);
}

double InkPageState::viewTop() const {
  return sheet() ? 40 : 16;
}

double InkPageState::layerWidth() const {
  return sheet() ? sheetLayer : pagedLayer;
}

int InkPageState::lastPageAtOrAbove(double y) const {
  // Tops grow with the index, so the pages at or above y are a prefix.
  const auto it =
      std::upper_bound(pages.begin(), pages.end(), y, [](double value, const PgRef& p) { return value < p->top; });
  // Returns -1 when y lies above the first top or there are no pages; callers check or clamp it.
  // With tops 0, 400 and 800, y = 500 finds the third page as the first one below and returns 1.
  return int(it - pages.begin()) - 1;
}

bool InkPageState::layoutPages() {
  const bool sh = sheet();
  const qsizetype n = pages.size();
  bool changed = false;
  double y = sh && n > 0 && pages.front()->isPdf() ? sheetTopPdf : 0;

  // The offset is in pixels and pages are in page units: an offset of -300 at scale 1.5 puts the
  // view's top at page position 200.
  const double viewY = -offset.y() / scale;
  const double viewH = viewport.height() / scale;
  Pg* anchor = nullptr;
  double anchorTop = 0;
  if (!viewport.isEmpty() && n > 0) {
    const int i = lastPageAtOrAbove(viewY);
    // The first page needs no anchor because its top does not depend on other pages, and a height
    // of 0 means the page has not been laid out yet. For a later page the offset is corrected at
    // the end: if its top goes from 1000 to 1100 at scale 0.5, the offset drops by 50 pixels.
    if (i > 0 && pages[i]->height != 0) {
      anchor = pages[i].get();
      anchorTop = anchor->top;
    }
  }

  const bool still = animationsOff();
  const bool anySide = contentWidth() == sideColumn;
  const Pg* currentMain = pages.isEmpty() ? nullptr : pages[std::clamp<qsizetype>(index, 0, n - 1)].get();
  const BoxMeasure& boxes = boxLook();

  for (qsizetype i = 0; i < n; ++i) {
    Pg& p = *pages[i];
    p.boxes = &boxes;
    if (p.side) p.side->boxes = &boxes;
    const bool sp = p.inSheet(sh);
    const bool last = i == n - 1;

    const double left = sh ? sheetLeft : anySide && !p.side ? besideSides : 0;
    if (p.left != left) changed = true;
    p.left = left;
    if (sp) p.shownExtra = std::max(p.shownExtra, pageReach::sheet);
    p.bottomOfContent();

    // Top and height still hold the values of the previous pass here; they are overwritten further
    // down. A page not laid out before has height 0 and counts as not visible.
    const bool visible = p.height > 0 && p.top < viewY + viewH && p.top + p.height > viewY;
    // A page stops being worked on once it is out of view, which takes away its spare writing
    // room. Focused text keeps it worked, and so does being the current page during an edit or
    // while a pointer is down.
    if (p.worked && !visible && !(hooks.textFocused && hooks.textFocused(p))) {
      const bool held = &p == currentMain && (editing || !pointers.isEmpty());
      if (!held) {
        p.worked = false;
        p.marginW = 0;
      }
    }

    double target;
    if (p.fixedH) {
      target = *p.fixedH;
    } else {
      const double base = sp ? std::max(p.room, sheetTopPdf) : minTextPage;
      double u;
      if (p.worked || last) {
        // Outside the sheet the page gets fixed writing room below its content. The last sheet
        // page fills the view, with at least an eighth of it to spare: for a view of 800 and y =
        // 0, content to 300 adds max(100, 500) and ends at 800, while content to 760 adds max(100,
        // 40) and ends at 860.
        u = std::max({p.contentBottom, p.textH != 0 ? p.textH + textPad : 0.0, p.liveBottom});
        if (!sp)
          u += writingRoom;
        else if (last)
          u += std::max(viewH / 8, viewH - y - u);
        else
          u += linePitch;
      } else {
        // The live bottom and the blank tail do not hold a page open that is not worked on.
        u = std::max(p.contentBottom, p.textH != 0 ? p.textH + textPad - p.tailBlank : 0.0) + (sh ? 0 : pageGap);
      }
      target = std::max(base, u);
    }
    // Sheet pages end on whole lines, fixed heights included. The small subtraction keeps a height
    // that already is a multiple from gaining a line through rounding: 527 is 20 lines and stays,
    // 530 becomes 21 lines or 553.35.
    if (sp) target = std::ceil(target / linePitch - 0.000001) * linePitch;
    p.fitH = target;
    // A visible page being worked on keeps its present height, and followTick eases it towards
    // fitH. Other pages take their target at once, so y below adds up the heights really shown.
    const double shown = p.worked && visible && !still ? p.height : target;
    if (p.top != y || p.height != shown) changed = true;
    p.top = y;
    p.height = shown;

    if (p.side) {
      Pg& s = *p.side;
      s.bottomOfContent();
      // The side page may be taller than the frame beside its main page. With j = 900 and a frame
      // of 600, sideY can scroll it from 0 to 300, and the bound below pulls an older position
      // back when the content shrinks.
      const double j = std::max(
          std::max({s.contentBottom, s.textH != 0 ? s.textH + textPad : 0.0, s.liveBottom}) + writingRoom, shown);
      const double sideLeft = p.shownExtra + pageWidth + sideGap;
      if (s.left != sideLeft || s.top != p.top || s.frameH != shown || s.height != j) changed = true;
      s.left = sideLeft;
      s.top = p.top;
      s.frameH = shown;
      s.height = j;
      s.sideY = bound(s.sideY, 0, std::max(0.0, j - s.frameH));
    }
    y += shown + (sh ? 0 : pageGap);
  }

  // Pages above the view that grew or shrank must not move what is on screen.
  if (anchor && anchor->top != anchorTop &&
      std::any_of(pages.begin(), pages.end(), [&](const PgRef& p) { return p.get() == anchor; }))
    offset.setY(offset.y() - (anchor->top - anchorTop) * scale);
  return changed;
}

bool InkPageState::settle(QSizeF size) {
  const double W = size.width(), H = size.height();
  // An empty size leaves viewport, zoom and offset as they were; the divisions by scale further on
  // need a real view.
  if (W <= 0 || H <= 0) return false;
  // Must compare before viewport takes the new size. A height change asks for the texts to be
  // measured again after the next frame.
  if (H != viewport.height()) afterLayout();
  const bool resized = !viewport.isEmpty() && W != viewport.width();
  const double before = scale;
  viewport = size;
  const double f = fit();
  // Limits move with the window; a zoom left outside them would swallow the next zoom step.
  zoom = bound(zoom, minZoom(), maxZoom());
  scale = bound(f * zoom, f * minZoom(), f * maxZoom());
  if (resized && scale != before && before > 0) {
    // The offset is in pixels: keep the page point at the view's left edge and
    // at its top where they were, or the clamp below loses the page.
    const double k = scale / before;
    // The vertical part scales the distance from the resting top T, not from 0. With T = 16, an
    // offset of -184 and k = 2 the result is 16 - 200 * 2 = -384.
    const double T = viewTop();
    offset = QPointF(offset.x() * k, T - (T - offset.y()) * k);
  }
  const bool changed = layoutPages();

  const bool sh = sheet();
  const double C = contentWidth();
  double e, L = 0;
  if (sh) {
    double right = sheetRight, leftmost = sheetLeft;
    for (const PgRef& p : pages) {
      const bool sp = p->inSheet(sh);
      right = std::max(right, p->left + (sp ? p->usedRight() : pageWidth));
      leftmost = std::min(leftmost, p->left + (sp ? p->usedLeft() : 0));
    }
    // Adding W to the right edge makes W - e equal to -right * scale, so sheet content can be
    // moved until its right edge meets the view's left edge. With L the leftmost edge can likewise
    // reach the view's right edge.
    e = right * scale + W;
    L = scale * leftmost;
  } else {
    double right = C;
    for (const PgRef& p : pages) right = std::max(right, p->shownExtra + (p->side ? sideColumn : p->left + pageWidth));
    e = scale * right;
  }

  double B = 0;
  if (!pages.isEmpty()) {
    const Pg& last = *pages.back();
    B = last.top + last.height + (sh ? (last.isPdf() ? H / scale / 2 : 0) : roomBelowPaged / scale);
  }

  // Centres the column, but shifts it left if content to the right would be cut off. For W = 1000
  // and a column of 720 that is 140; with content reaching 900 pixels it becomes 100.
  double w = std::min((W - C * scale) / 2, W - e);
  const bool zoomedIn = zoom > zoomedInAbove;
  const double T = viewTop();
  // A refit request counts once, and is applied before the clamps so that they still hold for the
  // new offset.
  if (sh && refit) offset = QPointF(-sheetRefitX * scale, T);
  refit = false;

  // The sheet pans freely within its bounds, and content wider than the view pans between its
  // edges. When it all fits, some play remains only while zoomed in; otherwise w stays at the
  // centred value whatever the offset was.
  if (sh)
    w = bound(offset.x(), W - e, W - L);
  else if (e > W)
    w = bound(offset.x(), W - e, 0);
  else if (zoomedIn)
    w = bound(offset.x(), std::min(w, 0.0), W - e);

  if (!zooming || sh) {
    settleX = w;
    // The offset glides to its place after a pinch ends or the zoom falls back to the fit.
    // Otherwise line-up is immediate through x below.
    if (std::abs(offset.x() - w) > tolerance && (zoomEnded || (wasZoomedIn && !zoomedIn))) easeX = true;
    zoomEnded = false;
  } else {
    // While pinching, some content stays within the middle third.
    w = bound(offset.x(), W / 3 - e, 2 * W / 3);
    settleX = w;
  }
  wasZoomedIn = zoomedIn;

  const bool down = !pointers.isEmpty();
  if (down && std::abs(offset.x() - w) > tolerance) easeX = true;
  // While a pointer is down the view stays under it, even beyond the limit; easeX, set above,
  // brings it back once the pointer is up.
  const double x = down || easeX ? offset.x() : w;
  // When the content is shorter than the view the inner min gives T, both bounds meet and the page
  // rests at the top margin.
  offset = QPointF(x, bound(offset.y(), std::min(H - B * scale - T, T), T));
  return changed;
}

void InkPageState::viewChanged() {
  ++Trace::viewChanges;
  // A change of layout always tries to start the easing. The other branch covers a horizontal
  // return that had to wait for the pointers to lift, since followTick leaves x alone while one is
  // down.
  if (settle(viewport)) {
    layoutTick.bump();
    followSizes();
  } else if (easeX && !(followTicker && followTicker->isActive()) && pointers.isEmpty()) {
    followSizes();
  }
  if (!viewport.isEmpty() && !pages.isEmpty()) {
    // The shown page is the one lying 35 percent down the view. The clamp turns -1, for a point
    // above the first page, into page 0.
    const int i = lastPageAtOrAbove((currentAt * viewport.height() - offset.y()) / scale);
    shownPage.set(std::clamp<int>(i, 0, int(pages.size()) - 1));
  }
  viewTick.bump();
  if (hooks.updateNear) hooks.updateNear();
}

void InkPageState::followSizes() {
  // followTick calls viewChanged, which can lead back here, so a running ticker is kept instead of
  // being replaced from inside its own callback.
  if (followTicker && followTicker->isActive()) return;
  // Refreshes fitH first, or the check below would compare against old targets.
  layoutPages();
  const bool sh = sheet();
  const bool settled = std::all_of(pages.begin(), pages.end(), [&](const PgRef& p) {
    return std::abs(p->shownExtra - p->extra(sh)) < tolerance && std::abs(p->height - p->fitH) < tolerance;
  });
  if (!easeX && settled) return;
  followFor = 0;
  followTicker = std::make_unique<Ticker>(clock, [this](std::int64_t elapsedUs) { followTick(elapsedUs); });
  followTicker->start();
}

void InkPageState::followTick(std::int64_t elapsedUs) {
  if (!mounted()) {
    followTicker->stop();
    return;
  }
  const double dt = double(elapsedUs - followFor) / 1e6;
  followFor = elapsedUs;
  // Time-based, so the pace does not depend on the frame rate: a 16 ms step closes 1 - exp(-0.32),
  // about 27 percent of the gap, and two 8 ms steps close the same.
  const double k = 1 - std::exp(-dt / followTau);
  const bool jump = animationsOff();
  const bool sh = sheet();
  bool alive = false;
  for (const PgRef& p : pages) {
    // The compound assignment does not short-circuit, so every size takes its step even when alive
    // is already true.
    alive |= easeToward(p->shownExtra, p->extra(sh), k, jump);
    alive |= easeToward(p->height, p->fitH, k, jump);
  }
  if (easeX && pointers.isEmpty() && settleX) {
    double x = offset.x();
    easeX = easeToward(x, *settleX, k, jump);
    offset.setX(x);
    alive |= easeX;
  }
  layoutTick.bump();
  viewChanged();
  if (!alive && followTicker) followTicker->stop();
}

void InkPageState::afterLayout() {
  // Several requests before the next frame share one measuring; measureTexts clears the flag
  // first, so a later change can ask again.
  if (afterPending) return;
  afterPending = true;
  clock.afterNextFrame([self = QPointer<InkPageState>(this)] {
    if (self && self->mounted()) self->measureTexts();
  });
}

void InkPageState::measureTexts() {
  afterPending = false;
  bool changed = false;
  if (hooks.measureText) {
    for (Pg* p : all()) {
      const auto measured = hooks.measureText(*p);
      if (!measured) continue;  // the field is not built
      // Differences under half a unit are dropped, so measuring noise does not set off another
      // layout and rebuild.
      if (std::abs(measured->first - p->textH) >= tolerance) {
        p->textH = measured->first;
        changed = true;
      }
      const double tail = std::max(0.0, measured->second);
      if (std::abs(tail - p->tailBlank) >= tolerance) {
        p->tailBlank = tail;
        changed = true;
      }
    }
  }
  if (changed) {
    viewChanged();
    emit rebuild();
  }
  revealCaret();
}

void InkPageState::resized(const TextBox& box) {
  editing = box;
  emit rebuild();
  if (current().isPdf()) lastBoxLook = BoxLook{box.size(), box.lineHeight()};
}

void InkPageState::goTo(int i) {
  Pg& p = current();
  if (i < 0 || i >= p.history.size()) return;  // the cursor stays on a snapshot
  p.at = i;
  emit rebuild();
  if (hooks.scheduleSave) hooks.scheduleSave();
}

}  // namespace plumwick
