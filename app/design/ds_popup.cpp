/*
 * Lays overlay widgets over a window, places and paints the card each one holds, and delivers the
 * outcome through a future. A subclass constructor hands its card to setCard, which lays it out,
 * shows it and starts the opening transition. Closing by any path goes through closeWith, which
 * stores the outcome, gives the focus back and runs the transition in reverse; finishClose then
 * resolves the future and schedules the route's deletion. The linear progress in raw is shared by
 * the animation, which writes it, and painting, which eases it through shownAmount.
 */
#include "app/design/ds_popup.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "app/design/ds.h"
#include "app/design/ds_motion.h"

namespace plumwick {
namespace {

// One pass of a box blur over an 8-bit alpha image, horizontally then vertically.
void boxBlur(QImage& img, int r) {
  if (r < 1) return;
  const int w = img.width(), h = img.height();
  // Results are collected here first because the sliding window still reads the unblurred pixels.
  // With r = 1, the row 0, 90, 0 becomes 30, 30, 30. Reads past an edge repeat the edge pixel.
  std::vector<int> line(std::max(w, h));
  for (int y = 0; y < h; ++y) {
    uchar* row = img.scanLine(y);
    int sum = 0;
    for (int x = -r; x <= r; ++x) sum += row[std::clamp(x, 0, w - 1)];
    for (int x = 0; x < w; ++x) {
      line[x] = sum / (2 * r + 1);
      sum += row[std::min(x + r + 1, w - 1)] - row[std::max(x - r, 0)];
    }
    for (int x = 0; x < w; ++x) row[x] = uchar(line[x]);
  }
  for (int x = 0; x < w; ++x) {
    int sum = 0;
    for (int y = -r; y <= r; ++y) sum += img.scanLine(std::clamp(y, 0, h - 1))[x];
    for (int y = 0; y < h; ++y) {
      line[y] = sum / (2 * r + 1);
      sum += img.scanLine(std::min(y + r + 1, h - 1))[x] - img.scanLine(std::max(y - r, 0))[x];
    }
    for (int y = 0; y < h; ++y) img.scanLine(y)[x] = uchar(line[y]);
  }
}

// A blurred rounded rectangle in the shadow colour, with `margin` around it.
const QImage& shadowImage(QSize size, double radius, int margin, double sigma) {
  static QHash<QString, QImage> cache;
  // The key leaves out margin and sigma, which paintPopupShadow keeps constant. A caller passing
  // other values for them would need them in the key.
  const QString key = QString("%1x%2r%3").arg(size.width()).arg(size.height()).arg(radius);
  auto it = cache.find(key);
  if (it != cache.end()) return *it;
  // Inserting or clearing can invalidate references handed out earlier, so the caller draws its
  // image before asking for another.
  if (cache.size() > 32) cache.clear();
  QImage mask(size + QSize(2 * margin, 2 * margin), QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(margin, margin, size.width(), size.height()), radius, radius);
  }
  // Three box passes approximate a Gaussian of this sigma.
  const int r = std::max(1, int(std::lround(sigma * 0.9)));
  for (int i = 0; i < 3; ++i) boxBlur(mask, r);
  QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  {
    QPainter p(&out);
    p.drawImage(0, 0, mask);
    // SourceIn keeps the blurred mask's alpha as coverage and takes the colour from the fill.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), argbColor(0x1F171A1F));
  }
  return *cache.insert(key, out);
}

}  // namespace

// ---- placement

DsPlacement placePopup(const QRectF& anchor, const QSizeF& wanted, const QSizeF& area, double gap) {
  const double W = area.width(), H = area.height();
  DsPlacement out;
  out.right = anchor.center().x() > W / 2;
  // Below wins with more than 160 px free under the anchor, or when the anchor sits in the upper
  // half; the popup's own height is not weighed. In a 400 x 800 area, an anchor at (300, 700)
  // sized 80 x 40 with a 200 x 300 popup and gap 6 opens above, right edges aligned, at (180,
  // 394).
  out.below = anchor.bottom() + 160 < H || anchor.center().y() < H / 2;
  const double w = std::max(0.0, std::min(wanted.width(), W - 16));
  const double h = std::max(0.0, std::min(wanted.height(), H - 16));
  double x = out.right ? anchor.right() - w : anchor.left();
  double y = out.below ? anchor.bottom() + gap : anchor.top() - gap - h;
  // Keeps 8 px clear on each side, matching the 16 taken off the size above. This can push the
  // popup over its anchor when the chosen side is too short.
  x = std::max(8.0, std::min(x, W - w - 8));
  y = std::max(8.0, std::min(y, H - h - 8));
  out.rect = QRectF(x, y, w, h);
  return out;
}

void paintPopupShadow(QPainter& p, const QRectF& rect, double radius, double opacity) {
  const double sigma = 28 * 0.57735 + 0.5;
  // Sigma is about 16.67, so the margin is 50 px. The three blur passes use radius 15 and spread
  // 45 px at most, so the shadow fades out before the image edge.
  const int margin = int(std::ceil(sigma * 3));
  const QSize size(int(std::lround(rect.width())), int(std::lround(rect.height())));
  if (size.isEmpty()) return;
  const QImage& img = shadowImage(size, radius, margin, sigma);
  p.save();
  p.setOpacity(p.opacity() * opacity);
  p.drawImage(QPointF(rect.left() - margin, rect.top() + 10 - margin), img);
  p.restore();
}

void applyPopupTransition(QPainter& p, double amount, const QPointF& origin) {
  const double s = 0.96 + 0.04 * amount;
  p.setOpacity(p.opacity() * amount);
  // Moving the origin to zero, scaling, then moving back keeps that point fixed: at amount 0, a
  // point 100 px from it is drawn 96 px away.
  p.translate(origin);
  p.scale(s, s);
  p.translate(-origin);
}

// ---- DsOverlayRoute

DsOverlayRoute::DsOverlayRoute(QWidget* w, Transition transition) : QWidget(w), look(std::move(transition)), window(w) {
  promise = std::make_shared<QPromise<DsResult>>();
  promise->start();
  future = promise->future();
  // Must be read before the card is installed, since the card may take the focus; closeWith
  // returns it here.
  focusBefore = QApplication::focusWidget();
  setAccessibleName("Dismiss");
  setFocusPolicy(Qt::StrongFocus);
  setGeometry(w->rect());
  w->installEventFilter(this);
}

DsOverlayRoute::~DsOverlayRoute() {
  if (window) window->removeEventFilter(this);
  if (!promise->future().isFinished()) {
    promise->addResult(DsResult{});  // torn down: nothing was chosen
    promise->finish();
  }
}

QList<DsOverlayRoute*> DsOverlayRoute::openOn(const QWidget* w) {
  QList<DsOverlayRoute*> out;
  // raise() moves a widget to the end of its parent's child list, which is what puts the last
  // opened route last. Closing routes are still children until deleted, so they are filtered out.
  for (QObject* o : w->children())
    if (auto* r = qobject_cast<DsOverlayRoute*>(o); r && !r->closing()) out << r;
  return out;
}

void DsOverlayRoute::setCard(QWidget* c) {
  // Set before relayout, because cardGeometry may read the card's size hint. Layout in turn comes
  // before open, which takes a picture of the card at its final size. The geometry and origin are
  // pure virtual, so this cannot be called from the base constructor.
  cardWidget = c;
  c->setParent(this);
  relayout();
  show();
  raise();
  c->show();
  open();
  // Keys reach the route when nothing inside took the focus.
  if (!focusWidget() || !isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
}

void DsOverlayRoute::relayout() {
  if (window) setGeometry(window->rect());
  if (cardWidget) cardWidget->setGeometry(cardGeometry());
  update();
}

double DsOverlayRoute::shownAmount() const {
  if (!transitioning) return isClosing ? 0 : 1;
  return isOpening ? look.openCurve.valueForProgress(raw) : look.closeCurve.valueForProgress(raw);
}

void DsOverlayRoute::open() {
  const int ms = look.instant ? 0 : Ds::motion(this, look.openMs);
  if (ms <= 0) {
    raw = 1;
    return;
  }
  raw = 0;
  runTransition(true);
}

void DsOverlayRoute::runTransition(bool opening) {
  const int ms = look.instant ? 0 : Ds::motion(this, opening ? look.openMs : look.closeMs);
  if (ms <= 0) {
    if (!opening) finishClose();
    return;
  }
  isOpening = opening;
  transitioning = true;
  // Child widgets cannot be scaled: a picture of the card is drawn in its
  // place while the real card stays laid out (and focused) but invisible.
  cardWidget->setGraphicsEffect(nullptr);
  // The old effect has to be gone by now: when a close interrupts the opening, the card is still
  // at opacity 0 and the picture would come out blank.
  snapshot = cardWidget->grab();
  hideCard = new QGraphicsOpacityEffect(cardWidget);
  hideCard->setOpacity(0);
  cardWidget->setGraphicsEffect(hideCard);
  if (!anim) {
    anim = new QVariantAnimation(this);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      raw = v.toDouble();
      update();
    });
  }
  anim->stop();
  // The previous finished handler captured its own direction; left connected, an opening's handler
  // would run at the end of the close as well.
  disconnect(anim, &QVariantAnimation::finished, nullptr, nullptr);
  // Starts from the progress reached so far, so closing at raw 0.4 runs from 0.4 to 0, over the
  // full closing time.
  anim->setStartValue(raw);
  anim->setEndValue(opening ? 1.0 : 0.0);
  anim->setDuration(ms);
  connect(anim, &QVariantAnimation::finished, this, [this, opening] {
    transitioning = false;
    raw = opening ? 1 : 0;
    if (opening) {
      cardWidget->setGraphicsEffect(nullptr);
      hideCard = nullptr;
      snapshot = QPixmap();
      update();
    } else {
      finishClose();
    }
  });
  anim->start();
}

void DsOverlayRoute::close(const QVariant& value) {
  closeWith(value);
}

void DsOverlayRoute::dismiss() {
  closeWith(std::nullopt);
}

void DsOverlayRoute::closeWith(const DsResult& value) {
  if (isClosing) return;
  isClosing = true;
  outcome = value;
  // Clicks during the closing transition go to what lies underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Focus is settled before the transition because an instant one finishes the route at once. The
  // earlier widget gets it back only if it is visible and outside the route; otherwise focus held
  // inside the route is dropped.
  if (focusBefore && focusBefore->isVisible() && !isAncestorOf(focusBefore))
    focusBefore->setFocus(Qt::OtherFocusReason);
  else if (QWidget* f = QApplication::focusWidget(); f && (f == this || isAncestorOf(f)))
    f->clearFocus();
  runTransition(false);
}

void DsOverlayRoute::finishClose() {
  if (!promise->future().isFinished()) {
    promise->addResult(outcome);
    promise->finish();
  }
  emit finished(outcome);
  hide();
  // Deferred because the call can come from the animation's own signal or, without a transition,
  // from an event handler of the card.
  deleteLater();
}

bool DsOverlayRoute::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window && event->type() == QEvent::Resize) relayout();
  return false;
}

void DsOverlayRoute::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const double amount = shownAmount();
  if (look.barrier.alpha() > 0) {
    QColor b = look.barrier;
    b.setAlphaF(float(b.alphaF() * amount));
    // Filled before the painter is scaled, so the barrier covers the whole window while only the
    // card grows.
    p.fillRect(rect(), b);
  }
  if (!cardWidget) return;
  const QRectF cr = cardWidget->geometry();
  if (transitioning) {
    const QPointF o = origin();
    const double s = look.scaleFrom + (1 - look.scaleFrom) * amount;
    p.setOpacity(amount);
    p.translate(o);
    p.scale(s, s);
    p.translate(-o);
  }
  // The amount is 1 because the painter's opacity already carries the fade; passing the progress
  // would apply it twice.
  paintBehindCard(p, cr, 1);
  if (transitioning && !snapshot.isNull()) p.drawPixmap(cr.topLeft(), snapshot);
}

void DsOverlayRoute::mousePressEvent(QMouseEvent* e) {
  e->accept();
  // A press the card let through stops here: it neither dismisses the route nor reaches the window
  // below.
  if (cardWidget && cardWidget->geometry().contains(e->position().toPoint())) return;
  if (look.barrierDismisses) dismiss();
}

void DsOverlayRoute::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && look.escapeDismisses) {
    e->accept();
    dismiss();
    return;
  }
  QWidget::keyPressEvent(e);
}

bool DsOverlayRoute::focusNextPrevChild(bool next) {
  // Focus stays inside the route while it is open.
  QList<QWidget*> chain;
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
    if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) chain << w;
  // Returning true with nothing to focus still keeps Tab from leaving the route.
  if (chain.isEmpty()) return true;
  const int at = int(chain.indexOf(QApplication::focusWidget()));
  // Wraps at both ends: with three stops, forward from 2 gives (2 + 1 + 3) % 3 = 0 and back from 0
  // gives 2. With the focus on none of them, forward starts at the first and back at the last.
  int to = at < 0 ? (next ? 0 : int(chain.size()) - 1) : (at + (next ? 1 : -1) + int(chain.size())) % int(chain.size());
  chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

// ---- DsPopupSurface

DsPopupSurface::DsPopupSurface(QWidget* content, QWidget* parent) : QWidget(parent), inner(content) {
  inner->setParent(this);
  setObjectName("popup-surface");
}

QSize DsPopupSurface::sizeHint() const {
  return inner->sizeHint() + QSize(2, 2);
}

void DsPopupSurface::resizeEvent(QResizeEvent*) {
  inner->setGeometry(rect().adjusted(1, 1, -1, -1));
}

void DsPopupSurface::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(argbColor(DsColors::popupBorder), 1));
  p.setBrush(Qt::white);
  // The half-pixel inset puts the 1 px pen on pixel centres, inside the border that sizeHint and
  // resizeEvent reserve.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// ---- DsPopupRoute

DsOverlayRoute::Transition popupTransition(bool instant) {
  DsOverlayRoute::Transition t;
  t.openMs = 120;
  t.closeMs = 90;
  t.openCurve = DsCurves::easeOutCubic();
  t.closeCurve = DsCurves::easeInCubic();
  t.scaleFrom = 0.96;
  t.instant = instant;
  return t;
}

DsPopupRoute::DsPopupRoute(QWidget* window, const QRectF& a, const Builder& builder, bool instant)
    : DsOverlayRoute(window, popupTransition(instant)), anchorRect(a) {
  setObjectName("popup-route");
  // The builder runs before setCard, so card() is still null inside it; it should keep the route
  // for later calls such as close.
  QWidget* content = builder(*this);
  setCard(new DsPopupSurface(content));
}

DsPlacement DsPopupRoute::placement() const {
  const QSize want = card() ? card()->sizeHint() : QSize();
  return placePopup(anchorRect, QSizeF(want), QSizeF(size()), gap);
}

QRect DsPopupRoute::cardGeometry() const {
  return placement().rect.toAlignedRect();
}

QPointF DsPopupRoute::origin() const {
  const DsPlacement pl = placement();
  // The card grows from its corner next to the anchor: opened above and right-aligned, that is the
  // bottom right.
  return QPointF(pl.right ? pl.rect.right() : pl.rect.left(), pl.below ? pl.rect.top() : pl.rect.bottom());
}

void DsPopupRoute::paintBehindCard(QPainter& p, const QRectF& cardRect, double amount) {
  paintPopupShadow(p, cardRect, 16, amount);
}

QFuture<DsResult> showDsPopup(QWidget* context, const DsPopupRoute::Builder& builder) {
  QWidget* window = context->window();
  // The anchor is taken in window coordinates because the route is a child filling that window. It
  // is measured once, so later moves of the context are not followed.
  const QRectF anchor(context->mapTo(window, QPoint(0, 0)), QSizeF(context->size()));
  auto* route = new DsPopupRoute(window, anchor, builder, Ds::reducedMotion());
  return route->result();
}

// ---- DsPageRoute

namespace {
DsOverlayRoute::Transition pageTransition(bool animate, bool instant) {
  DsOverlayRoute::Transition t;
  // Only the opening depends on animate: a page shown without animation still takes 220 ms to
  // close unless instant is set.
  t.openMs = (animate && !instant) ? 280 : 0;
  t.closeMs = instant ? 0 : 220;
  t.openCurve = DsCurves::easeOutCubic();
  t.closeCurve = DsCurves::easeInCubic();
  t.scaleFrom = 0.94;
  t.barrierDismisses = false;
  t.escapeDismisses = false;  // the page handles its own back keys
  return t;
}
}  // namespace

DsPageRoute::DsPageRoute(QWidget* window, QWidget* page, QPointF alignment, bool animate, bool instant)
    : DsOverlayRoute(window, pageTransition(animate, instant)),
      align(std::clamp(alignment.x(), -1.0, 1.0), std::clamp(alignment.y(), -1.0, 1.0)) {
  setObjectName("page-route");
  setCard(page);
}

QPointF DsPageRoute::origin() const {
  const QRectF r = rect();
  // An alignment of -1, 0 or 1 maps to the near edge, the middle or the far edge; 0.5 in a 400 px
  // width gives 200 + 0.5 * 200 = 300.
  return QPointF(r.center().x() + align.x() * r.width() / 2, r.center().y() + align.y() * r.height() / 2);
}

DsPageRoute* openFromRoute(QWidget* context, QWidget* page, QPointF alignment, bool animate, bool instant) {
  return new DsPageRoute(context->window(), page, alignment, animate, instant);
}

}  // namespace plumwick
