/*
 * Lets the user drag a rectangle over the pages and copies what lies under it as a PNG, or saves
 * it to a file when the copy does not succeed. GrabLayer passes mouse positions to the pointer
 * methods, which keep the rectangle in page units and the last pointer position in screen units,
 * so snapSync can rebuild the rectangle after the view moves. A large enough release runs
 * snapTake, and snapPicture then picks the pages, waits for them, draws them and encodes the image
 * on the pool. Delayed steps check that the object is still alive before they touch it.
 */
#include "app/tools/screenshot.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/base/file_slots.h"
#include "app/base/pool_run.h"
#include "app/design/ds.h"
#include "app/design/ds_snack.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_stack.h"
#include "app/editor/pages_area.h"

namespace plumwick {
namespace {

// Covers the pages area while the mode is on and takes every pointer event
// that reaches it; the bars above stay usable. Wheel and gesture input still
// moves the view, and the rectangle follows.
class GrabLayer final : public QWidget {
 public:
  GrabLayer(Screenshot& grab, PagesArea& area, QWidget* parent) : QWidget(parent), grab(grab), area(&area) {
    setObjectName("screenshot-layer");
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    grab.snapPainter().paint(p, QSizeF(size()));
    paintHint(p);
  }
  void mousePressEvent(QMouseEvent* e) override {
    e->accept();
    if (e->button() == Qt::LeftButton) grab.pointerDown(e->position());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    e->accept();
    if (e->buttons() & Qt::LeftButton) grab.pointerMove(e->position());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    if (e->button() == Qt::LeftButton) grab.pointerUp(e->position());
  }
  void wheelEvent(QWheelEvent* e) override {
    // The area may already be gone, hence the guarded pointer. Accepting afterwards keeps the
    // event from travelling on to the parent, and the sync is needed because the paper has moved
    // under a pointer that has not.
    if (area) QCoreApplication::sendEvent(area, e);
    e->accept();
    grab.snapSync();
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::NativeGesture) {
      if (area) QCoreApplication::sendEvent(area, e);
      grab.snapSync();
      return true;
    }
    if (e->type() == QEvent::TouchCancel) {
      grab.pointerCancel();
      return true;
    }
    return QWidget::event(e);
  }

 private:
  // A white card with a thin border and a soft shadow, centred, its top 16 px down.
  void paintHint(QPainter& p) {
    const DsTextStyle style = Ds::label(QColor::fromRgba(Screenshot::veil));
    const QFont font = style.font();
    const QFontMetricsF m(font);
    const double padX = 16, padY = 10;
    // In a view 300 wide the card is at most 268 wide and its text wraps at 236; the floor of 40
    // keeps the text width positive in a very narrow view.
    const double most = std::max(40.0, width() - 32.0);
    const QRectF text =
        m.boundingRect(QRectF(0, 0, most - 2 * padX, 1000), Qt::TextWordWrap | Qt::AlignHCenter, Screenshot::hint);
    const QSizeF card(std::min(most, text.width() + 2 * padX), text.height() + 2 * padY);
    const QRectF at(QPointF((width() - card.width()) / 2, 16), card);
    // Three faint rectangles overlap, so the shadow is darkest next to the card. Each is shifted 2
    // down: for i = 3 it reaches 1 above the card and 5 below.
    for (int i = 3; i >= 1; --i) p.fillRect(at.adjusted(-i, -i + 2, i, i + 2), QColor(0, 0, 0, 8));
    p.setPen(QPen(QColor::fromRgba(0xFFE3E7EC), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(at, 10, 10);
    p.setFont(font);
    p.setPen(style.color);
    p.drawText(at.adjusted(padX, padY, -padX, -padY), Qt::TextWordWrap | Qt::AlignHCenter, Screenshot::hint);
  }

  Screenshot& grab;
  QPointer<PagesArea> area;
};

QByteArray encodePng(const QImage& image) {
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  if (!image.save(&out, "PNG")) return {};
  return png;
}

}  // namespace

Screenshot::Screenshot(InkPageState& s, PagesArea& a, QWidget* w)
    : QObject(w),
      state(s),
      area(&a),
      screen(w),
      snapTimer(s.clock),
      roundTimer(s.clock),
      veilPainter(s.grabRect, [this](const QRectF& r) { return snapToScreen(r); }) {
  grabLayer = new GrabLayer(*this, a, w);
  done = [this](const QString& text) {
    if (screen) DsSnack::done(screen, text);
  };
  // Wired to both the rectangle and the view, since the rectangle is held in page units and its
  // place on screen changes with either.
  auto repaint = [this] {
    if (grabLayer && on) grabLayer->update();
  };
  connect(&state.grabRect, &Notifier::changed, this, repaint);
  connect(&state.viewTick, &Notifier::changed, this, repaint);
}

Screenshot::~Screenshot() {
  *alive = false;
}

void Screenshot::setOn(bool value) {
  on = value;
  if (grabLayer) {
    grabLayer->setVisible(on);
    if (on) grabLayer->raise();
  }
  if (changed) changed();
}

void Screenshot::snapToggle() {
  if (closePopup) closePopup();
  snapReset();
  state.textMode = false;
  setOn(!on);
  emit state.rebuild();
}

void Screenshot::snapCancel() {
  snapReset();
  setOn(false);
  emit state.rebuild();
  // Pages that were kept live for the rectangle and lie far away may go.
  if (state.hooks.updateNear) state.hooks.updateNear();
}

// Ends the drag but not the mode, which is why a cancelled touch can call it and leave the layer
// up for another try.
void Screenshot::snapReset() {
  snapTimer.stop();
  ticking = false;
  state.grabRect.set(std::nullopt);
  snapFrom.reset();
  snapAt.reset();
}

void Screenshot::snapSync() {
  // After a release snapFrom is empty, so scrolling while the picture is being made no longer
  // alters the rectangle.
  if (!snapFrom || !snapAt) return;
  // With offset (0,-200) and scale 2, a pointer at (100,100) is at (50,150) on the page. The start
  // corner was converted once at the press and so stays fixed to the paper.
  const QPointF to = (*snapAt - state.offset) / state.scale;
  state.grabRect.set(QRectF(*snapFrom, to).normalized());
  if (state.hooks.updateNear) state.hooks.updateNear();
}

void Screenshot::snapEdgeScroll() {
  if (ticking) return;
  ticking = true;
  snapTimer.start(tickUs, [this] { edgeTick(); });
}

void Screenshot::edgeTick() {
  if (!ticking || !state.mounted()) {
    ticking = false;
    return;
  }
  // The next tick is armed before the early returns, so ticking goes on while the pointer is away
  // from the edges and scrolling starts as soon as it comes near one.
  snapTimer.start(tickUs, [this] { edgeTick(); });
  if (!snapAt || !snapFrom) return;
  const double y = snapAt->y(), H = state.viewport.height();
  double a = 0;
  // Speed grows with closeness to the edge: halfway into the top band gives 0.5, halfway into the
  // bottom band -0.5. A positive value moves the paper down and shows what lies above. A pointer
  // beyond the edge would pass 1, which is why the value is clamped.
  if (y < edgePx)
    a = (edgePx - y) / edgePx;
  else if (y > H - edgePx)
    a = -(y - (H - edgePx)) / edgePx;
  if (a == 0) return;
  a = std::clamp(a, -fastestEdge, fastestEdge);
  state.offset += QPointF(0, a * edgeStepPx);
  state.viewChanged();
  // The pointer may be still while the paper moves, so the rectangle must be stretched here and
  // not only on a mouse move.
  snapSync();
}

// The inverse of the conversion in snapSync; the two must change together or the frame drifts from
// the pointer.
QRectF Screenshot::snapToScreen(const QRectF& r) const {
  return QRectF(r.topLeft() * state.scale + state.offset, r.size() * state.scale);
}

void SnapPainter::paint(QPainter& p, QSizeF size) const {
  QColor shade = QColor::fromRgba(Screenshot::veil);
  shade.setAlphaF(0.28);
  const QRectF all(QPointF(0, 0), size);
  const std::optional<QRectF> grab = rect.value();
  if (!grab) {
    p.fillRect(all, shade);
    return;
  }
  const QRectF shown = toScreen(*grab);
  QPainterPath veilPath;
  // Points inside both rectangles are counted twice and stay unshaded, which leaves the chosen
  // part clear.
  veilPath.setFillRule(Qt::OddEvenFill);
  veilPath.addRect(all);
  veilPath.addRect(shown);
  p.fillPath(veilPath, shade);
  p.setPen(QPen(QColor::fromRgba(Screenshot::outline), 2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(shown);
}

void Screenshot::pointerDown(QPointF at) {
  snapAt = at;
  snapFrom = (at - state.offset) / state.scale;
  state.grabRect.set(QRectF(*snapFrom, QSizeF(0, 0)));
  snapEdgeScroll();
}

void Screenshot::pointerMove(QPointF at) {
  snapAt = at;
  snapSync();
}

void Screenshot::pointerUp(QPointF at) {
  snapAt = at;
  snapSync();
  const std::optional<QRectF> r = state.grabRect.value();
  snapFrom.reset();
  snapTimer.stop();
  ticking = false;
  // Measured in screen pixels, so the limit feels the same at any zoom: 100 units at scale 0.5
  // count as 50. On success grabRect stays set until snapCancel, which keeps the pages under it
  // live while they are awaited.
  if (r && r->width() * state.scale >= smallestPx && r->height() * state.scale >= smallestPx) {
    snapTake(*r);
    return;
  }
  // Too small for a grab: the mode stays on for another drag.
  state.grabRect.set(std::nullopt);
}

void Screenshot::pointerCancel() {
  snapReset();
}

QFuture<void> Screenshot::snapTake(const QRectF& r) {
  std::weak_ptr<bool> life = alive;
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  auto finish = [promise] { promise->finish(); };
  auto open = [this, life] { return !life.expired() && state.mounted(); };
  snapPicture(r).then(this, [this, open, finish](const std::optional<QByteArray>& bytes) {
    // Comes before the checks so that the mode ends whether or not there is a picture. The image
    // is finished by now, so the pages may be let go.
    snapCancel();
    if (!open()) return finish();
    if (!bytes) {
      done("Drag over a page to copy it");
      return finish();
    }
    const QByteArray png = *bytes;
    copyPictureToClipboard()(png)
        .onFailed([](const std::exception&) { return false; })
        .then(this, [this, open, finish, png](bool copied) {
          if (!open()) return finish();
          if (copied) {
            done("Copied. Paste it into your chat.");
            return finish();
          }
          savePictureAsFile()(png)
              .onFailed([](const std::exception&) { return false; })
              .then(this, [this, open, finish](bool saved) {
                if (saved && open()) done("Saved the picture");
                finish();
              });
        });
  });
  return promise->future();
}

// A PDF page also needs its rendered picture; other pages only have to be near.
bool Screenshot::ready(const Pg& page) const {
  return page.near && (!page.isPdf() || !page.picture.isNull());
}

// Checks once per round, after a frame has passed, and then calls `then`. If the object dies
// meanwhile, `then` is not called.
void Screenshot::waitForPages(std::shared_ptr<std::vector<Kept>> kept, int round, std::function<void()> then) {
  std::weak_ptr<bool> life = alive;
  state.clock.afterNextFrame([this, life, kept, round, then] {
    if (life.expired()) return;
    const bool all = std::all_of(kept->begin(), kept->end(), [this](const Kept& k) {
      const std::shared_ptr<Pg> page = k.page.lock();
      // A page that no longer exists counts as ready, or it would hold up the picture until the
      // last round.
      return !page || ready(*page);
    });
    // Rounds count from 0, so with a limit of 3 the check in round 2 goes on with whatever is
    // there.
    if (all || round + 1 >= rounds) return then();
    roundTimer.start(roundUs, [this, kept, round, then] { waitForPages(kept, round + 1, then); });
  });
}

// Stacks the clips from top to bottom with a gap between them, keeping their sideways offsets from
// the leftmost one. `kept` must not be empty, as its first entry seeds the bounds. Two clips 300
// high make a height of 600 plus one gap.
std::optional<QImage> Screenshot::drawPicture(const std::vector<Kept>& kept) {
  double x0 = kept.front().clip.left(), right = kept.front().clip.right(), H = gap * double(kept.size() - 1);
  for (const Kept& k : kept) {
    x0 = std::min(x0, k.clip.left());
    right = std::max(right, k.clip.right());
    H += k.clip.height();
  }
  const double W = right - x0;
  double s = std::clamp(longSide / std::max(W, H), leastScale, mostScale);
  // A long stack of wide pages would ask for gigabytes at the least scale.
  bool capped = false;
  if (W * s * H * s > double(mostPixels)) {
    // Solves W·s·H·s = mostPixels for s: an area of four times the cap gives 0.5. This may go
    // below leastScale.
    s = std::sqrt(double(mostPixels) / (W * H));
    capped = true;
  }
  // Rounding down keeps a capped picture within the cap.
  auto pixels = [&](double units) { return std::max(1, int(capped ? std::floor(units * s) : std::lround(units * s))); };
  const int w = pixels(W), h = pixels(H);
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return std::nullopt;  // the allocation failed
  image.fill(Qt::white);
  if (!area) return image;
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  PageStack& stack = area->stack();
  const auto list = stack.build(state.editing);
  double y = 0;
  for (const Kept& k : kept) {
    const std::shared_ptr<Pg> page = k.page.lock();
    const auto item = std::find_if(list->begin(), list->end(), [&page](const StackItem& i) {
      return i.kind == StackItem::Kind::page && page && i.page == page;
    });
    // A page that is not painted leaves its place white.
    if (item != list->end()) {
      const QRectF to((k.clip.left() - x0) * s, y * s, k.clip.width() * s, k.clip.height() * s);
      p.save();
      // Set before the transform because `to` is in image pixels; it keeps the rest of the page
      // out of the gaps and neighbouring clips.
      p.setClipRect(to);
      QTransform t;
      // Page points are moved to the stack, scaled, then shifted so that the clip's corner lands
      // on `to`. With s = 2, x0 = 60, clip left 100 and item left 40, page x 60 becomes 100, then
      // 200, then 80, which is to.x().
      t.translate(to.x() - k.clip.left() * s, to.y() - k.clip.top() * s);
      t.scale(s, s);
      t.translate(item->rect.left(), item->rect.top());
      p.setTransform(t);
      // A page paints from its own origin, its visible part in its own units.
      stack.paintPage(p, *item, k.clip.translated(-item->rect.topLeft()));
      p.restore();
    }
    // Advances for unpainted pages too, so the later clips keep the places that H was summed for.
    y += k.clip.height() + gap;
  }
  p.end();
  return image;
}

QFuture<std::optional<QByteArray>> Screenshot::snapPicture(const QRectF& r) {
  auto kept = std::make_shared<std::vector<Kept>>();
  const QRectF wanted = r.normalized();
  for (const PgRef& p : state.pages) {
    const QRectF pageRect(p->left, p->top, Pg::width + p->shownExtra, p->height);
    const QRectF clip = wanted & pageRect;
    // A page outside the rectangle gives an empty clip, and one barely grazed is left out so that
    // it adds no thin strip.
    if (clip.width() > sliver && clip.height() > sliver) kept->push_back({p, clip});
  }
  if (kept->empty()) return QtFuture::makeReadyFuture(std::optional<QByteArray>());
  auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
  promise->start();
  std::weak_ptr<bool> life = alive;
  auto answer = [promise](std::optional<QByteArray> png) {
    promise->addResult(std::move(png));
    promise->finish();
  };
  // Drawing happens here, on the thread that owns the pages; only the finished image moves to the
  // pool for encoding. Each outcome goes through `answer`, which must run just once because it
  // finishes the promise.
  waitForPages(kept, 0, [this, life, kept, answer] {
    if (life.expired()) return answer(std::nullopt);
    std::optional<QImage> image = drawPicture(*kept);
    if (!image) return answer(std::nullopt);
    poolRun([picture = std::move(*image)] { return encodePng(picture); })
        .then(
            this,
            [answer](const QByteArray& png) { answer(png.isEmpty() ? std::nullopt : std::optional<QByteArray>(png)); })
        .onFailed([answer](const std::exception&) { answer(std::nullopt); });
  });
  return promise->future();
}

}  // namespace plumwick
