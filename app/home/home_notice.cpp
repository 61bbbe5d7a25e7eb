/*
 * Builds two self-painted white boxes with corners of 16. The notice puts its measuring and its
 * placing into one function, arrange, so the height it reports and the geometry it sets come from
 * the same sums. The card frame turns pointer enter and leave into a tween between 0 and 1; each
 * step asks for a repaint, which reads the tween to blend the border and scale the shadow.
 */
#include "app/home/home_notice.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>

#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_label.h"
#include "app/design/ds_motion.h"
#include "app/home/flow_layout.h"

namespace plumwick {

namespace {

constexpr int pad = 16;

QLabel* styled(const QString& s, const DsTextStyle& style, QWidget* parent) {
  return dsLabel(s, style, true, parent);
}

// Blends channel by channel: t = 0 gives a, t = 1 gives b. The alpha of both is dropped and the
// result is opaque.
QColor mix(std::uint32_t a, std::uint32_t b, double t) {
  const QColor x = argbColor(a), y = argbColor(b);
  return QColor::fromRgbF(float(x.redF() + (y.redF() - x.redF()) * t),
                          float(x.greenF() + (y.greenF() - x.greenF()) * t),
                          float(x.blueF() + (y.blueF() - x.blueF()) * t));
}

}  // namespace

// The parts are made once; later widths just move them. arrange finds the two labels by the object
// names given here, so the names must match there. Without actions or onClose, actionBox and close
// stay null and arrange gives them no room.
HomeNotice::HomeNotice(HomeNoticeConfig config, QWidget* parent) : QWidget(parent), cfg(std::move(config)) {
  textBox = new QWidget(this);
  auto* title = styled(cfg.title, Ds::title(), textBox);
  title->setObjectName("notice-title");
  auto* message = styled(cfg.message, Ds::label(), textBox);
  message->setObjectName("notice-message");
  title->move(0, 4);
  if (!cfg.actions.isEmpty()) {
    actionBox = new QWidget(this);
    auto* flow = new FlowLayout(8, 4, actionBox);
    for (QWidget* a : cfg.actions) flow->addWidget(a);
  }
  if (cfg.below) cfg.below->setParent(this);
  if (cfg.onClose) {
    close = new DsIconButton(DsGlyph{0xE4F6}, cfg.closeLabel, cfg.onClose, argbColor(0xFF5E6672), 22, this);
    close->setObjectName(cfg.closeKey);
  }
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Run once by hand so that wide() and the geometry hold before the first resize event.
  arrange(width(), true);
}

int HomeNotice::heightForWidth(int width) const {
  // With apply false, arrange writes neither geometry nor isWide, which is what makes casting away
  // const acceptable.
  return const_cast<HomeNotice*>(this)->arrange(width, false);
}

QSize HomeNotice::sizeHint() const {
  // Measured at 320 or more: text wrapped into a very narrow notice would ask for a great height.
  const int w = std::max(width(), 320);
  return {w, heightForWidth(w)};
}

// Lays the parts out for a width; gives the height.
int HomeNotice::arrange(int width, bool apply) {
  // Example: a width of 832 leaves inner = 800, which is wide. The close button takes 8 + 44,
  // leaving 748; actions that ask for 500 are held to 400, so the text gets 748 - 416 = 332.
  const int inner = std::max(0, width - 2 * pad);
  const bool wideNow = inner >= wideFrom;
  int right = inner;
  if (close) right -= 8 + 44;
  int actionsW = 0, actionsH = 0;
  if (actionBox && wideNow) {
    const int most = inner / 2;
    actionsW = std::min(actionBox->sizeHint().width(), most);
    actionsH = actionBox->layout()->heightForWidth(actionsW);
    right -= 16 + actionsW;
  }
  right = std::max(0, right);
  auto* title = textBox->findChild<QLabel*>("notice-title");
  auto* message = textBox->findChild<QLabel*>("notice-message");
  const int titleH = title->heightForWidth(right);
  const int messageH = message->heightForWidth(right);
  const int textH = 4 + titleH + 4 + messageH;
  // The first row is as high as its tallest part, so a short text still leaves room for the button
  // of 44.
  int rowH = std::max({textH, actionsH, close ? 44 : 0});
  int y = pad + rowH;
  if (apply) {
    isWide = wideNow;
    textBox->setGeometry(pad, pad, right, textH);
    title->setGeometry(0, 4, right, titleH);
    message->setGeometry(0, 8 + titleH, right, messageH);
    // x walks right from the edge of the text: past the actions if they stand beside it, then to
    // the close button.
    int x = pad + right;
    if (actionBox && wideNow) {
      actionBox->setGeometry(x + 16, pad, actionsW, actionsH);
      x += 16 + actionsW;
    }
    if (close) close->setGeometry(x + 8, pad, 44, 44);
  }
  if (cfg.below) {
    const int belowH =
        cfg.below->hasHeightForWidth() ? cfg.below->heightForWidth(inner) : cfg.below->sizeHint().height();
    y += 12;
    if (apply) cfg.below->setGeometry(pad, y, inner, belowH);
    y += belowH;
  }
  if (actionBox && !wideNow) {
    const int h = actionBox->layout()->heightForWidth(inner);
    y += 8;
    if (apply) actionBox->setGeometry(pad, y, inner, h);
    y += h;
  }
  return y + pad;
}

void HomeNotice::resizeEvent(QResizeEvent* e) {
  arrange(e->size().width(), true);
}

void HomeNotice::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The box is inset by half a pixel so that the border of 1 covers whole pixels instead of
  // smearing over two.
  p.setPen(QPen(argbColor(0xFFE7EBF0), 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

CardFrame::CardFrame(double width, double height, QWidget* child, QWidget* parent)
    : QWidget(parent), w(width), h(height), content(child) {
  lift = new DsTween(
      0.0, [this] { update(); }, this);
  if (content) content->setParent(this);
  // Fractional sizes round up, 200.2 to 201, so that the box is not cut short.
  setFixedSize(int(std::ceil(w)), int(std::ceil(h)));
}

double CardFrame::raise() const {
  return lift->toDouble();
}

double CardFrame::raiseTarget() const {
  return lift->target().toDouble();
}

void CardFrame::setRaised(bool on) {
  // A repeated call with the same state must not start the glide again.
  if (on == isRaised) return;
  isRaised = on;
  glide(*lift, on, this);
}

// Static, so `lift` is the caller's tween and not the member; other cards can move just as this
// one does.
void CardFrame::glide(DsTween& lift, bool raised, const QWidget* context) {
  lift.to(raised ? 1.0 : 0.0, Ds::motion(context, 120), DsCurves::easeOutCubic());
}

QSize CardFrame::sizeHint() const {
  return {int(std::ceil(w)), int(std::ceil(h))};
}

void CardFrame::resizeEvent(QResizeEvent*) {
  if (!content) return;
  content->setGeometry(rect());
  // The child is cut to the rounded shape.
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 16, 16);
  // The mask is in the child's own coordinates, and the child fills the frame, so it has to be
  // made again for each new size.
  content->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void CardFrame::enterEvent(QEnterEvent*) {
  setRaised(true);
}

void CardFrame::leaveEvent(QEvent*) {
  setRaised(false);
}

void CardFrame::paintFrame(QPainter& p, const QRectF& box, double raise) {
  // The shadow goes first; the white box then covers its middle.
  paintShadow(p, box, raise);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(mix(0xFFE7EBF0, 0xFFD5DBE3, raise), 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  p.restore();
}

void CardFrame::paintShadow(QPainter& p, const QRectF& box, double raise) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (raise > 0) {
    // A soft shadow of 0x14171A1F, 6 down, blurred by 18: rings of falling alpha.
    p.setPen(Qt::NoPen);
    constexpr int rings = 9;
    // Nine rings from large to small, growing the box by 9 down to 1. At raise 1 each has an alpha
    // of 20 × 2 / 9, about 4.4 of 255; they overlap, so the shadow is darkest close to the box and
    // thins outwards.
    for (int i = rings; i >= 1; --i) {
      const double grow = 18.0 * i / rings / 2;
      QColor c = argbColor(0x14171A1F);
      c.setAlphaF(float(c.alphaF() * raise * 2.0 / rings));
      p.setBrush(c);
      p.drawRoundedRect(box.translated(0, 6).adjusted(-grow, -grow, grow, grow), 16 + grow, 16 + grow);
    }
  }
  p.restore();
}

void CardFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The box fills the widget, so shadow beyond its edge is clipped here. paintShadow lets a parent
  // draw that part.
  paintFrame(p, QRectF(rect()), raise());
}

}  // namespace plumwick
