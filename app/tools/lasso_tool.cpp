/*
 * Selects strokes, text boxes and pictures with a drawn loop or a tap, then moves, scales or
 * deletes them. A press either grabs the present frame or starts a new path; the release turns a
 * path into a Lasso and a grab into a new document. During a grab the page's document stays
 * untouched: lassoMove hides the selected ids from the page layers and publishes a transform, and
 * lassoLayer draws the selection through it. lassoApply then commits the same transform with
 * lassoMoved. A Lasso stores ids and the document snapshot its bounds were measured on, so refresh
 * has to run before the bounds are used.
 */
#include "app/tools/lasso_tool.h"

#include <QLineF>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/editor/ink_page_state.h"
#include "app/editor/page_stack.h"
#include "app/editor/undo_journal.h"
#include "app/model/page_reach.h"
#include "app/model/paragraph.h"
#include "app/model/styled_display.h"
#include "app/model/text_box_geometry.h"

namespace plumwick {

namespace {

// A stroke of more points than twice this is sampled at every k-th point.
constexpr int sampleTarget = 40;
// A text box or picture is picked with this many of its nine grid points inside.
constexpr int gridNeeded = 5;
// Screen pixels; lassoTapPick divides by the scale, so a tap reaches equally far on the screen at
// any zoom.
constexpr double tapPx = 10;
// Strokes without widths count as this wide.
constexpr double plainWidth = 3;
// Limits of the text size when a box is scaled.
constexpr double smallestBox = 6, largestBox = 120;
// The outline of loop, frame and handle.
constexpr QRgb outlineColour = 0xFF4F7CF7;
constexpr double outlinePx = 2;
constexpr double loopFill = 0.08;
constexpr double framePx = 4;
constexpr double handleRadiusPx = 7;
constexpr double dashEveryPx = 10, dashPx = 5;
constexpr QRgb pendingPicture = 0xFFF3F5F7;
// The dragged strokes are drawn from one picture up to this many pixels.
constexpr double dragPicturePx = 8e6;
constexpr double far = 1e9;

double distance(QPointF a, QPointF b) {
  return QLineF(a, b).length();
}

// Tells whether the edge from a to b passes the point's height to the right of the point.
// Comparing with > on both ends counts a shared corner for one side only and drops level edges,
// which also keeps the division from zero. For the edge (0, 0) to (10, 10) and the point (2, 5)
// the crossing is at x = 5, so it counts.
bool crosses(QPointF a, QPointF b, QPointF p) {
  return (a.y() > p.y()) != (b.y() > p.y()) && p.x() < a.x() + (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y());
}

// Rectangles joined by their edges: a rectangle of no size still counts.
void join(std::optional<QRectF>& into, const QRectF& r) {
  if (!into) {
    into = r;
    return;
  }
  into = QRectF(QPointF(std::min(into->left(), r.left()), std::min(into->top(), r.top())),
                QPointF(std::max(into->right(), r.right()), std::max(into->bottom(), r.bottom())));
}

// Needs at least one point, since the first one seeds the box.
QRectF pointsBox(const QList<QPointF>& points) {
  double l = points.front().x(), r = l, t = points.front().y(), b = t;
  for (const QPointF& p : points) {
    l = std::min(l, p.x());
    r = std::max(r, p.x());
    t = std::min(t, p.y());
    b = std::max(b, p.y());
  }
  return QRectF(QPointF(l, t), QPointF(r, b));
}

// At least five of the centres of a 3 x 3 split of the rectangle lie inside.
bool mostly(const LoopTest& loop, const QRectF& r) {
  int inside = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      inside += loop.contains(QPointF(r.left() + (i + 0.5) * r.width() / 3, r.top() + (j + 0.5) * r.height() / 3));
  return inside >= gridNeeded;
}

// The right and bottom edges are left out, so a point on the border between two adjoining
// rectangles belongs to one of them.
bool halfOpen(const QRectF& r, QPointF p) {
  return r.left() <= p.x() && p.x() < r.right() && r.top() <= p.y() && p.y() < r.bottom();
}

// Finds the shared pointer behind a page reference, looking at side pages too; empty when the
// state does not hold the page.
PgRef refOf(const InkPageState& s, const Pg& page) {
  for (const PgRef& p : s.pages) {
    if (p.get() == &page) return p;
    if (p->side.get() == &page) return p->side;
  }
  return {};
}

// The part of a polyline from length d to length e along it.
QPolygonF piece(const QList<QPointF>& points, const QList<double>& at, double d, double e) {
  QPolygonF out;
  auto pointAt = [&](qsizetype i, double s) {
    const double len = at[i + 1] - at[i];
    // Repeated points make a segment of no length, which must not be divided by.
    const double t = len > 0 ? (s - at[i]) / len : 0;
    return points[i] + (points[i + 1] - points[i]) * t;
  };
  // Finds the last point at or before d. With lengths 0, 10 and 30 and d = 15 that is point 1, and
  // the piece starts a quarter of the way along the second segment. The clamp keeps i + 1 valid,
  // which needs at least two points.
  qsizetype i = std::upper_bound(at.begin(), at.end(), d) - at.begin() - 1;
  i = std::clamp<qsizetype>(i, 0, points.size() - 2);
  out << pointAt(i, d);
  while (i + 1 < points.size() - 1 && at[i + 1] < e) out << points[++i];
  out << pointAt(i, e);
  return out;
}

// Dashes along a contour: 5 px drawn every 10 px.
void dashed(QPainter& p, QList<QPointF> points, double px) {
  if (points.size() < 2) return;
  points.append(points.front());
  QList<double> at{0};
  for (qsizetype i = 1; i < points.size(); ++i) at.append(at.back() + distance(points[i - 1], points[i]));
  const double length = at.back();
  const double every = dashEveryPx * px, dash = dashPx * px;
  // A step of zero would never reach the end of the contour; written this way the test stops a NaN
  // as well.
  if (!(every > 0)) return;
  for (double d = 0; d < length; d += every) p.drawPolyline(piece(points, at, d, std::min(d + dash, length)));
}

// Draws a box's text while the box is hidden from the page's own layers. A box without a fixed
// width gets its width from where it stood before the drag, so its lines do not break anew as it
// moves.
void paintBox(QPainter& p, const TextBox& b, const textBox::Look& look, bool sheet) {
  const double width = b.fixedWidth() ? *b.fixedWidth() : textBox::autoWidthAt(b.at(), b.wide(), sheet);
  const TextStyle style = textBox::style(b);
  const QList<Span> spans = markdownSpans(b.text(), style, look.theme);
  const auto para = Paragraph::layout(paragraphSpec(spans, style, look.formulas), width);
  para->paint(p, b.at() + QPointF(textBox::padding, textBox::padding), {}, formulaPainter(spans, look.formulas),
              QRectF(-far, -far, 2 * far, 2 * far));
}

}  // namespace

// -- Lasso --

Lasso::Lasso(const PgRef& page, QSet<QString> s, QSet<QString> b, QSet<QString> p, const BoxMeasure& measure)
    : strokes(std::move(s)), boxes(std::move(b)), pictures(std::move(p)), owner(page) {
  if (!page) return;
  // The snapshot is kept beside the bounds because refresh compares it with the page's present
  // document to see whether they still hold.
  seen = page->doc();
  bounds = boundsOf(*seen, strokes, boxes, pictures, measure);
}

// Measures again only when the page has taken on another document. False means that the page is
// gone or that none of the selected ids has anything left to frame; after true the bounds may be
// dereferenced.
bool Lasso::refresh(const BoxMeasure& measure) {
  const Pg* p = page();
  if (!p) {
    bounds.reset();
    return false;
  }
  if (p->doc() != seen) {
    seen = p->doc();
    bounds = boundsOf(*seen, strokes, boxes, pictures, measure);
  }
  return bounds.has_value();
}

QPointF LassoXf::map(QPointF p, QPointF o) const {
  // A plain move adds the shift alone, so moved points are exact.
  if (scale == 1) return p + shift;
  // Scaling is about o, which stays put apart from the shift: with o (10, 10), scale 2 and no
  // shift, (15, 20) goes to (20, 30).
  return o + (p - o) * scale + shift;
}

// -- Geometry --

bool inPolygon(const QList<QPointF>& polygon, QPointF point) {
  // Even-odd rule with the last point joined to the first: a part that a self-crossing loop
  // encloses twice counts as outside.
  bool inside = false;
  for (qsizetype i = 0; i < polygon.size(); ++i) {
    const QPointF a = polygon[i];
    const QPointF b = polygon[i == 0 ? polygon.size() - 1 : i - 1];
    if (crosses(a, b, point)) inside = !inside;
  }
  return inside;
}

// Sorts the loop's edges into level bands by height, so that contains looks through a single band
// instead of the whole loop.
LoopTest::LoopTest(const QList<QPointF>& poly) {
  if (poly.isEmpty()) return;
  empty = false;
  const QRectF box = pointsBox(poly);
  top = box.top();
  bottom = box.bottom();
  left = box.left();
  right = box.right();
  const int count = std::clamp<int>(int(poly.size()), 1, 512);
  band = (bottom - top) / count;
  // A loop without height gets one band, and contains then turns every point away by its height
  // test.
  bands.resize(band > 0 ? count : 1);
  auto bandOf = [this](double y) {
    if (!(band > 0)) return 0;
    // The lowest point computes to one past the last band: with four bands over 0 to 100, y = 100
    // gives 4 and is clamped to 3.
    return std::clamp(int(std::floor((y - top) / band)), 0, int(bands.size()) - 1);
  };
  for (qsizetype i = 0; i < poly.size(); ++i) {
    const QPointF a = poly[i];
    const QPointF b = poly[i == 0 ? poly.size() - 1 : i - 1];
    // Only an edge whose ends lie on both sides of a point's line can count,
    // so it goes into every band its height spans, in the polygon's order.
    if (a.y() == b.y()) continue;
    const int from = bandOf(std::min(a.y(), b.y())), to = bandOf(std::max(a.y(), b.y()));
    for (int k = from; k <= to; ++k) bands[std::size_t(k)].push_back({a, b});
  }
}

bool LoopTest::contains(QPointF p) const {
  // The bottom is excluded and the top is not, as in crosses, where an edge needs one end strictly
  // below the point's line.
  if (empty || p.y() < top || p.y() >= bottom) return false;
  // A crossing lies within its edge's x span, give or take rounding.
  if (p.x() > right + 1e-9 * (1 + std::abs(right) + std::abs(left))) return false;
  const int k = band > 0 ? std::clamp(int(std::floor((p.y() - top) / band)), 0, int(bands.size()) - 1) : 0;
  bool inside = false;
  for (const Edge& e : bands[std::size_t(k)]) {
    if ((e.a.y() > p.y()) == (e.b.y() > p.y())) continue;
    // The crossing lies within the edge's x span, give or take rounding: only
    // a point inside that span needs it worked out.
    const double lo = std::min(e.a.x(), e.b.x()), hi = std::max(e.a.x(), e.b.x());
    const double slack = 1e-9 * (1 + std::abs(lo) + std::abs(hi));
    // Left of the edge's whole span the crossing is certain, so the parity flips without any
    // arithmetic. Right of it nothing happens, and only in between is crosses asked.
    if (p.x() < lo - slack || (p.x() <= hi + slack && crosses(e.a, e.b, p))) inside = !inside;
  }
  return inside;
}

Lasso lassoPick(const PgRef& page, const QList<QPointF>& loop, const BoxMeasure& measure) {
  QSet<QString> strokes, boxes, pictures;
  const Doc& doc = *page->doc();
  const LoopTest test(loop);
  for (const Stroke& s : doc.strokes()) {
    const qsizetype n = s.points.size();
    if (n == 0) continue;
    const qsizetype k = std::max<qsizetype>(1, n / sampleTarget);
    // Rounded up to match the indices the loop visits: 81 points with k = 2 give 41 samples, 0 to
    // 80.
    const qsizetype samples = (n + k - 1) / k;
    // Stops as soon as the count is settled either way.
    qsizetype inside = 0, outside = 0;
    // Half of the samples inside is enough. With 50 samples the stroke is in at the 25th inside
    // and out at the 26th outside.
    for (qsizetype i = 0; i < n && 2 * inside < samples && 2 * outside <= samples; i += k) {
      if (test.contains(s.points[i]))
        ++inside;
      else
        ++outside;
    }
    if (2 * inside >= samples) strokes.insert(s.id);
  }
  for (const TextBox& b : doc.texts())
    if (mostly(test, b.rect(measure))) boxes.insert(b.id());
  for (const Picture& p : doc.pictures())
    if (mostly(test, p.rect.toRectF())) pictures.insert(p.id);
  return Lasso(page, std::move(strokes), std::move(boxes), std::move(pictures), measure);
}

// Strokes are tried before boxes and boxes before pictures, each list from its end, so the later
// of two overlapping items wins. With no hit the result is an empty Lasso, which lassoSelect
// treats as no selection.
Lasso lassoTapPick(const PgRef& page, QPointF point, double scale, const BoxMeasure& measure) {
  const Doc& doc = *page->doc();
  const QList<Stroke>& strokes = doc.strokes();
  for (auto s = strokes.crbegin(); s != strokes.crend(); ++s) {
    // At scale 2 a stroke without widths is hit within 10 / 2 + 3 / 2 = 6.5 units of one of its
    // points.
    const double reach = tapPx / scale + s->maxWidth(plainWidth) / 2;
    const double reach2 = reach * reach;
    for (const QPointF& q : s->points) {
      const double dx = q.x() - point.x(), dy = q.y() - point.y();
      if (dx * dx + dy * dy <= reach2) return Lasso(page, {s->id}, {}, {}, measure);
    }
  }
  const QList<TextBox>& texts = doc.texts();
  for (auto b = texts.crbegin(); b != texts.crend(); ++b)
    if (halfOpen(b->rect(measure), point)) return Lasso(page, {}, {b->id()}, {}, measure);
  const QList<Picture>& pictures = doc.pictures();
  for (auto p = pictures.crbegin(); p != pictures.crend(); ++p)
    if (halfOpen(p->rect.toRectF(), point)) return Lasso(page, {}, {}, {p->id}, measure);
  return Lasso(page, {}, {}, {}, measure);
}

// Ids that the document no longer holds are passed over, and if nothing matches there is no
// rectangle at all.
std::optional<QRectF> boundsOf(const Doc& doc, const QSet<QString>& strokes, const QSet<QString>& boxes,
                               const QSet<QString>& pictures, const BoxMeasure& measure) {
  std::optional<QRectF> out;
  if (!strokes.isEmpty())
    for (const Stroke& s : doc.strokes()) {
      if (s.points.isEmpty() || !strokes.contains(s.id)) continue;
      // The points run along the middle of the ink, so the box grows by half the widest width.
      const double half = s.maxWidth(plainWidth) / 2;
      join(out, pointsBox(s.points).adjusted(-half, -half, half, half));
    }
  if (!boxes.isEmpty())
    for (const TextBox& b : doc.texts())
      if (boxes.contains(b.id())) join(out, b.rect(measure));
  if (!pictures.isEmpty())
    for (const Picture& p : doc.pictures())
      if (pictures.contains(p.id)) join(out, p.rect.toRectF());
  return out;
}

// Gives the same result as mapping both corners with the top-left corner as origin: a 100 by 50
// frame at scale 1.5 becomes 150 by 75.
QRectF frameAfter(const QRectF& r, const LassoXf* xf) {
  if (!xf) return r;
  const double left = r.left() + xf->shift.x(), top = r.top() + xf->shift.y();
  return QRectF(QPointF(left, top), QPointF(left + r.width() * xf->scale, top + r.height() * xf->scale));
}

// Items keep their ids and their order in the lists, so the selection still names them after the
// commit and nothing changes its stacking.
Doc lassoMoved(const Doc& doc, const Lasso& sel, const LassoXf& xf) {
  if (!sel.bounds) return doc;
  // lassoLayer scales about this same corner, so the commit lands where the drag showed it.
  const QPointF o = sel.bounds->topLeft();
  const double k = xf.scale;
  QList<Stroke> strokes;
  strokes.reserve(doc.strokes().size());
  for (const Stroke& s : doc.strokes()) {
    if (!sel.strokes.contains(s.id)) {
      strokes.append(s);
      continue;
    }
    Stroke moved(s.color, s.id);
    moved.points.reserve(s.points.size());
    for (const QPointF& p : s.points) moved.points.append(xf.map(p, o));
    moved.widths.reserve(s.widths.size());
    for (const double w : s.widths) moved.widths.append(w * k);
    strokes.append(std::move(moved));
  }
  QList<TextBox> texts;
  texts.reserve(doc.texts().size());
  for (const TextBox& b : doc.texts()) {
    if (!sel.boxes.contains(b.id())) {
      texts.append(b);
      continue;
    }
    const std::optional<double> fixed = b.fixedWidth() ? std::optional<double>(*b.fixedWidth() * k) : std::nullopt;
    // Only the text size is limited: at scale 0.5 a size of 10 becomes 6 and not 5, while a fixed
    // width of 200 still becomes 100.
    texts.append(TextBox(xf.map(b.at(), o), b.text(), b.lineHeight(), std::clamp(b.size() * k, smallestBox, largestBox),
                         b.id(), fixed, b.wide()));
  }
  QList<Picture> pictures;
  pictures.reserve(doc.pictures().size());
  for (const Picture& p : doc.pictures()) {
    if (!sel.pictures.contains(p.id)) {
      pictures.append(p);
      continue;
    }
    const QPointF a = xf.map(QPointF(p.rect.left, p.rect.top), o);
    const QPointF b = xf.map(QPointF(p.rect.right, p.rect.bottom), o);
    pictures.append(Picture(p.path, PageRect{a.x(), a.y(), b.x(), b.y()}, p.id));
  }
  return Doc(std::move(strokes), std::move(texts), doc.highlights(), doc.cuts(), std::move(pictures));
}

Doc lassoRemoved(const Doc& doc, const Lasso& sel) {
  QList<Stroke> strokes;
  for (const Stroke& s : doc.strokes())
    if (!sel.strokes.contains(s.id)) strokes.append(s);
  QList<TextBox> texts;
  for (const TextBox& b : doc.texts())
    if (!sel.boxes.contains(b.id())) texts.append(b);
  QList<Picture> pictures;
  for (const Picture& p : doc.pictures())
    if (!sel.pictures.contains(p.id)) pictures.append(p);
  return Doc(std::move(strokes), std::move(texts), doc.highlights(), doc.cuts(), std::move(pictures));
}

// -- LassoPainter --

void LassoPainter::paint(QPainter& p) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QColor colour = QColor::fromRgba(outlineColour);
  // px is the size of one screen pixel in page units, which keeps the line equally thick on the
  // screen: at a scale of 2 the pen is 1 unit wide.
  const QPen outline(colour, outlinePx * px, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  if (loop && loop->size() > 1) {
    QColor fill = colour;
    fill.setAlphaF(loopFill);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(QPolygonF(*loop));
    p.setBrush(Qt::NoBrush);
    p.setPen(outline);
    dashed(p, *loop, px);
  }
  if (frame) {
    const double g = framePx * px;
    const QRectF r = frame->adjusted(-g, -g, g, g);
    p.setBrush(Qt::NoBrush);
    p.setPen(outline);
    dashed(p, {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}, px);
  }
  // Comes after the frame so that the white disc covers the dashes beneath it.
  if (handle && frame) {
    const double r = handleRadiusPx * px;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(frame->bottomRight(), r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(outline);
    p.drawEllipse(frame->bottomRight(), r, r);
  }
  p.restore();
}

// -- LassoTool --

LassoTool::LassoTool(InkPageState& s) : state(s) {
  // As the handlers keep this object's address, it has to outlive their use by the state.
  PointerTargets& t = state.targets;
  t.lassoPointer = [this] { return lassoPointer; };
  t.lassoDown = [this](const PointerEvent& e, QPointF p) { lassoDown(e, p); };
  t.lassoMove = [this](const PointerEvent& e) { lassoMove(e); };
  t.lassoUp = [this](const PointerEvent& e) { lassoUp(e); };
  t.lassoCursor = [this](QPointF p) { return lassoCursor(p); };
}

double LassoTool::px() const {
  return state.scale > 0 ? 1 / state.scale : 1;
}

// Pressing the button while the lasso is on gives up the selection before the tool choice is
// passed on.
void LassoTool::pressLasso() {
  if (state.tool == Tool::lasso) lassoSelect(std::nullopt);
  state.choose(Tool::lasso);
}

void LassoTool::lassoSelect(std::optional<Lasso> selection) {
  if (selection && selection->isEmpty()) selection.reset();
  // Read before the member is overwritten: going from no selection to none, as at the start of
  // most loops, then asks for no rebuild.
  const bool had = lasso.has_value();
  lasso = std::move(selection);
  path.reset();
  lassoTick.bump();
  // Delete, Backspace and Escape go to the pages area's keys.
  if (lasso && state.targets.focusKeys) state.targets.focusKeys();
  // The context actions follow the selection.
  if (had || lasso) emit state.rebuild();
}

void LassoTool::lassoDown(const PointerEvent& e, QPointF point) {
  // A selection on another page, or one whose items have all gone, must not catch the press.
  if (lasso && (lasso->page() != &state.current() || !lasso->refresh(state.boxLook()))) lassoSelect(std::nullopt);
  lassoPointer = e.pointer;
  if (lasso && lasso->bounds) {
    const QRectF b = *lasso->bounds;
    // The handle overlaps the padded frame, so it is tested first and wins there.
    const bool onHandle = distance(point, b.bottomRight()) < handlePx * px();
    const double pad = framePadPx * px();
    if (onHandle || b.adjusted(-pad, -pad, pad, pad).contains(point)) {
      // The bounds and the pointer position at the press are kept, and each later transform is
      // worked out from them, so no rounding builds up during the drag.
      grab = Grab{b, false, onHandle, point};
      if (e.kind == PointerKind::mouse) state.cursor.set(onHandle ? Qt::SizeFDiagCursor : Qt::ClosedHandCursor);
      return;
    }
  }
  lassoSelect(std::nullopt);
  path = QList<QPointF>{point};
  lassoTick.bump();
}

// Turns the pointer's place into a scale when the handle is held and into a shift otherwise.
std::optional<LassoXf> LassoTool::transformFor(QPointF p, const Grab& g) const {
  const QRectF& b = g.bounds;
  if (g.onHandle) {
    // The pointer projected on the diagonal: the top-left corner stays and so does the aspect.
    const double w = b.width(), h = b.height();
    const QPointF v = p - b.topLeft();
    const double across = w * w + h * h;
    // For a 100 by 50 frame and a pointer at (150, 75) from its corner this is (15000 + 3750) /
    // 12500 = 1.5. A frame without size has no diagonal and keeps scale 1.
    const double k = across > 0 ? std::clamp((v.x() * w + v.y() * h) / across, minScale, maxScale) : 1.0;
    return LassoXf{QPointF(), k};
  }
  const Pg* page = lasso ? lasso->page() : nullptr;
  if (!page) return std::nullopt;
  const bool inSheet = page->inSheet(state.sheet());
  // A drag stops at the sheet's, the open margin's and the page's side edges.
  const double xmin = inSheet ? pageReach::sheetLeft : 0;
  const double xmax = inSheet ? pageReach::sheetRight : page->isPdf() ? pageReach::marginRight : Pg::width;
  QPointF d = p - g.at;
  // At least keepOn units of the frame stay inside each side edge; the next line does the same at
  // the top, and downwards nothing stops the drag.
  d.setX(std::clamp(d.x(), xmin + keepOn - b.right(), xmax - keepOn - b.left()));
  d.setY(std::max(d.y(), keepOn - b.bottom()));
  return LassoXf{d, 1};
}

// Raising hiddenGen is what makes shown rebuild its filtered list, so a change of the hidden ids
// has to pass through here.
void LassoTool::setHidden(QSet<QString> ids) {
  state.hidden = std::move(ids);
  ++hiddenGen;
}

// The picture, the stroke list and the snapshot they came from belong together and are dropped
// together.
void LassoTool::dropDragInk() {
  dragInk.clear();
  dragStrokes.reset();
  dragFrom.reset();
}

void LassoTool::lassoMove(const PointerEvent& e) {
  const QPointF p = state.toCanvas(e.position);
  if (path) {
    // Points closer than a few screen pixels to the last are left out, which keeps the loop short.
    if (distance(p, path->back()) > loopStepPx * px()) {
      path->append(p);
      lassoTick.bump();
    }
    return;
  }
  if (!grab || !lasso) return;
  const std::optional<LassoXf> xf = transformFor(p, *grab);
  if (!xf) return;
  if (!grab->moved) {
    if (xf->isIdentity()) return;
    // Holds back the small shake of a press. It applies until the first real move; after that the
    // selection may be dragged right back to its start.
    if (xf->scale == 1 && std::hypot(xf->shift.x(), xf->shift.y()) < firstMovePx * px()) return;
    grab->moved = true;
    // From now on the overlay draws the selection and the page layers leave it out.
    setHidden(lasso->strokes + lasso->boxes + lasso->pictures);
    dropDragInk();
    emit state.rebuild();
  }
  lassoLive.set(std::make_shared<const LassoXf>(*xf));
}

void LassoTool::lassoUp(const PointerEvent& e) {
  lassoPointer.reset();
  // A pointer that ends in another phase commits and selects nothing.
  const bool up = e.phase == PointerPhase::up;
  if (!path) {
    const std::optional<Grab> g = std::exchange(grab, std::nullopt);
    // The transform is held here because the live value is cleared before it is applied. By the
    // time of the commit nothing is hidden any more and the page draws the moved items itself.
    const std::shared_ptr<const LassoXf> xf = lassoLive.value();
    lassoLive.set(nullptr);
    if (e.kind == PointerKind::mouse) state.cursor.set(Qt::SizeAllCursor);
    const bool hadHidden = !state.hidden.isEmpty();
    setHidden({});
    dropDragInk();
    if (g && lasso && xf && !xf->isIdentity() && up) {
      lassoApply(*lasso, *xf);
      lassoTick.bump();
      return;
    }
    if (hadHidden) emit state.rebuild();
    lassoTick.bump();
    return;
  }
  const QList<QPointF> loop = std::exchange(path, std::nullopt).value();
  if (up) {
    const QRectF span = pointsBox(loop);
    const PgRef page = refOf(state, state.current());
    if (page) {
      // A path that stays under the tap span both ways on the screen is taken as a tap at its
      // first point.
      if (std::max(span.width(), span.height()) >= tapSpanPx * px())
        lassoSelect(lassoPick(page, loop, state.boxLook()));
      else
        lassoSelect(lassoTapPick(page, loop.front(), state.scale, state.boxLook()));
    }
  }
  lassoTick.bump();
}

void LassoTool::lassoApply(const Lasso& selection, const LassoXf& xf) {
  Lasso sel = selection;
  Pg* page = sel.page();
  // The bounds are the origin of the scaling, so they must belong to the document about to be
  // changed.
  if (!page || page != &state.current() || !sel.refresh(state.boxLook())) return;
  journal::commit(state, std::make_shared<const Doc>(lassoMoved(*page->doc(), sel, xf)));
  state.work(*page);
  // The same ids stay selected, framed where they went.
  if (lasso) lasso->refresh(state.boxLook());
  lassoTick.bump();
}

void LassoTool::lassoDelete() {
  if (!lasso) return;
  // Copied first, since clearing the selection empties the member.
  const Lasso sel = *lasso;
  lassoSelect(std::nullopt);
  Pg* page = sel.page();
  if (!page || page != &state.current()) return;
  journal::commit(state, std::make_shared<const Doc>(lassoRemoved(*page->doc(), sel)));
}

Qt::CursorShape LassoTool::lassoCursor(QPointF point) {
  // Makes the same tests in the same order as lassoDown, so the cursor foretells whether a press
  // scales, moves or starts a new loop.
  if (!lasso || lasso->page() != &state.current() || !lasso->refresh(state.boxLook())) return Qt::CrossCursor;
  const QRectF b = *lasso->bounds;
  if (distance(point, b.bottomRight()) < handlePx * px()) return Qt::SizeFDiagCursor;
  const double pad = framePadPx * px();
  if (b.adjusted(-pad, -pad, pad, pad).contains(point)) return Qt::SizeAllCursor;
  return Qt::CrossCursor;
}

QList<Stroke> LassoTool::shown(const Pg& page, const QList<Stroke>& strokes) {
  if (state.hidden.isEmpty() || &page != &state.current()) return strokes;
  ShownCache& c = shownCache;
  // The source list is recognised by its storage and length rather than by comparing strokes,
  // which makes the check cheap on every frame.
  if (c.data != strokes.constData() || c.size != strokes.size() || c.hiddenAt != hiddenGen) {
    // Kept while the drag lasts, so the ink layer sees the same list every frame.
    c.strokes.clear();
    for (const Stroke& s : strokes)
      if (!state.hidden.contains(s.id)) c.strokes.append(s);
    c.data = strokes.constData();
    c.size = strokes.size();
    c.hiddenAt = hiddenGen;
  }
  return c.strokes;
}

// Gives the selection only if it lies on this page and still has bounds, so lassoLayer may
// dereference them.
const Lasso* LassoTool::counted(Pg& page) {
  if (!lasso || lasso->page() != &page || !lasso->refresh(state.boxLook())) return nullptr;
  return &*lasso;
}

void LassoTool::lassoLayer(QPainter& p, Pg& page, StrokeOutlines& outlines) {
  const Lasso* sel = counted(page);
  const LassoXf* xf = sel ? lassoLive.value().get() : nullptr;
  if (xf) {
    const Doc& doc = *sel->seen;
    const QPointF o = sel->bounds->topLeft();
    p.save();
    // The painter applies the last of these steps first, so a point goes to o + (p - o) * scale +
    // shift, as in LassoXf::map.
    p.translate(xf->shift + o);
    p.scale(xf->scale, xf->scale);
    p.translate(-o);
    for (const Picture& pic : doc.pictures()) {
      if (!sel->pictures.contains(pic.id)) continue;
      const QImage image = state.picImages.value(pic.path);
      if (image.isNull())
        p.fillRect(pic.rect.toRectF(), QColor::fromRgba(pendingPicture));
      else
        ImagePainter(image, pic.rect.toRectF()).paint(p);
    }
    for (const TextBox& b : doc.texts())
      if (sel->boxes.contains(b.id())) paintBox(p, b, state.boxLook(), state.sheet());
    // The selected strokes are gathered again only when the snapshot differs from the one they
    // were taken from.
    if (dragFrom != sel->seen) {
      // One list for the whole drag, so its picture is made once.
      QList<Stroke> strokes;
      for (const Stroke& s : doc.strokes())
        if (sel->strokes.contains(s.id)) strokes.append(s);
      dragStrokes = std::make_shared<const QList<Stroke>>(std::move(strokes));
      dragFrom = sel->seen;
    }
    if (!dragStrokes->isEmpty()) {
      const QRectF clip = sel->bounds->adjusted(-1, -1, 1, 1);
      InkPainter::Options o;
      o.clipLeft = -clip.left();
      o.clipTop = -clip.top();
      o.clipWidth = clip.right();
      o.clipHeight = clip.bottom();
      const QTransform device = p.combinedTransform();
      // Device pixels per page unit, zoom and drag scale included. A selection of 1000 by 1000
      // units at k = 3 needs 9 million pixels, over the limit, and is drawn without the kept
      // picture.
      const double k = std::hypot(device.m11(), device.m12());
      // The strokes as one picture, moved and stretched with the drag.
      const bool onePicture = clip.width() * clip.height() * k * k <= dragPicturePx;
      InkPainter(dragStrokes, o).paint(p, outlines, onePicture ? &dragInk : nullptr, clip, true);
    }
    p.restore();
  }
  // Drawn after the restore with the frame already transformed, so the drag's scale does not
  // thicken the outline or enlarge the handle.
  LassoPainter{path, sel ? std::optional<QRectF>(frameAfter(*sel->bounds, xf)) : std::nullopt, sel != nullptr, px()}
      .paint(p);
}

// The two hooks complement each other: one leaves the hidden strokes out of the page's ink, the
// other draws them on top through the live transform.
void LassoTool::paintInto(PageStack& stack) {
  stack.paintLasso = [this, &stack](QPainter& p, Pg& page) { lassoLayer(p, page, stack.outlinesOf(page)); };
  stack.shownStrokes = [this](const Pg& page, const QList<Stroke>& strokes) { return shown(page, strokes); };
}

}  // namespace plumwick
