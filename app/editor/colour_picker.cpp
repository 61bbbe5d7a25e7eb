/*
 * Keeps one HSV colour and lets the user move it with an area, a hue bar and the arrow keys. The
 * mouse and key handlers turn an event into a new colour with the free functions and hand it to
 * setColour, which stores it and repaints, so the area, the bar and the preview draw from the same
 * value. The packed colour goes in once at construction and comes out through the callback when
 * the button is tapped.
 */
#include "app/editor/colour_picker.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "app/design/ds_button.h"

namespace plumwick {

namespace {

QColor pureHue(double h) {
  return QColor::fromRgba(argbOf({h, 1, 1}));
}

void thumb(QPainter& p, QPointF at, double d, QColor fill) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 40));
  p.drawEllipse(at + QPointF(0, 1), d / 2 + 2, d / 2 + 2);
  p.setBrush(fill);
  p.setPen(QPen(Qt::white, 3));
  p.drawEllipse(at, d / 2 - 1.5, d / 2 - 1.5);
}

}  // namespace

Hsv hsvOf(std::uint32_t argb) {
  const QColor q = QColor::fromRgba(argb);
  const double r = q.red() / 255.0, g = q.green() / 255.0, b = q.blue() / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  Hsv c;
  c.v = mx;
  c.s = mx == 0 ? 0 : d / mx;
  // A grey leaves with the default hue 0; going on would divide by zero.
  if (d == 0) return c;
  double h;
  // For red 1, green 0 and blue 0.5 this gives -0.5, so -30 degrees, which becomes 330 below.
  if (mx == r)
    h = std::fmod((g - b) / d, 6.0);
  else if (mx == g)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  h *= 60;
  c.h = h < 0 ? h + 360 : h;
  return c;
}

std::uint32_t argbOf(const Hsv& c) {
  const double ch = c.v * c.s;
  // 360 wraps to 0 here. fmod keeps the sign, so a hue must not be negative.
  const double hp = std::fmod(c.h, 360.0) / 60.0;
  // x is the middle channel. Hue 210 with full s and v gives hp 3.5 and x 0.5, so green 0.5 and
  // blue 1: ff0080ff.
  const double x = ch * (1 - std::abs(std::fmod(hp, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (hp < 1)
    r = ch, g = x;
  else if (hp < 2)
    r = x, g = ch;
  else if (hp < 3)
    g = ch, b = x;
  else if (hp < 4)
    g = x, b = ch;
  else if (hp < 5)
    r = x, b = ch;
  else
    r = ch, b = x;
  const double m = c.v - ch;
  auto byte = [m](double v) { return std::uint32_t(std::clamp<long>(std::lround((v + m) * 255), 0, 255)); };
  return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Steps use widget directions, y growing downwards, so Up is negative and areaStep subtracts it to
// raise the value.
std::optional<QPointF> arrowStep(int key) {
  switch (key) {
    case Qt::Key_Left:
      return QPointF(-0.03, 0);
    case Qt::Key_Right:
      return QPointF(0.03, 0);
    case Qt::Key_Up:
      return QPointF(0, -0.03);
    case Qt::Key_Down:
      return QPointF(0, 0.03);
    default:
      return std::nullopt;
  }
}

Hsv areaAt(Hsv c, QPointF at, double width) {
  // A drag goes on outside the widget, so both axes are clamped. At width 284 the point (71, 30)
  // gives s 0.25 and v 0.8.
  c.s = std::clamp(at.x() / width, 0.0, 1.0);
  c.v = std::clamp(1 - at.y() / ColourPicker::areaH, 0.0, 1.0);
  return c;
}

Hsv hueAt(Hsv c, double x, double width) {
  // Stops short of 360, which would be the same red as 0.
  c.h = std::clamp(x / width * 360, 0.0, 359.9);
  return c;
}

Hsv areaStep(Hsv c, QPointF step) {
  c.s = std::clamp(c.s + step.x(), 0.0, 1.0);
  c.v = std::clamp(c.v - step.y(), 0.0, 1.0);
  return c;
}

Hsv hueStep(Hsv c, QPointF step) {
  // Wraps at both ends: 5 - 10.8 is -5.8, and the added 360 makes it 354.2. Up and Down have x 0
  // and leave the hue as it is.
  c.h = std::fmod(std::fmod(c.h + step.x() * 360, 360.0) + 360, 360.0);
  return c;
}

// The paleness (x) and darkness (y) area.
class PickerArea : public QWidget {
 public:
  explicit PickerArea(ColourPicker& picker) : picker(picker) {
    setObjectName("colour-area");
    setAccessibleName("Colour area: paleness and darkness");
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(int(picker.w), int(ColourPicker::areaH));
    setCursor(Qt::CrossCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 10, 10);
    p.setClipPath(clip);
    // White to the pure hue gives saturation, clear to black over it gives value; together they
    // show what argbOf computes for that point.
    QLinearGradient across(0, 0, width(), 0);
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, pureHue(picker.c.h));
    p.fillRect(rect(), across);
    QLinearGradient down(0, 0, 0, height());
    down.setColorAt(0, QColor(0, 0, 0, 0));
    down.setColorAt(1, Qt::black);
    p.fillRect(rect(), down);
    p.setClipping(false);
    thumb(p, QPointF(picker.c.s * picker.w, (1 - picker.c.v) * ColourPicker::areaH), 20,
          QColor::fromRgba(argbOf(picker.c)));
    if (hasFocus()) {
      p.setPen(QPen(QColor::fromRgba(0xFF4F7CF7), 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
  }
  void mousePressEvent(QMouseEvent* e) override { picker.setColour(areaAt(picker.c, e->position(), picker.w)); }
  // Without mouse tracking, moves arrive while a button is held, so this is the drag.
  void mouseMoveEvent(QMouseEvent* e) override { picker.setColour(areaAt(picker.c, e->position(), picker.w)); }
  void keyPressEvent(QKeyEvent* e) override {
    const auto step = arrowStep(e->key());
    // Other keys go to the base class, which lets them pass on to the parent.
    if (!step) return QWidget::keyPressEvent(e);
    picker.setColour(areaStep(picker.c, *step));
  }

 private:
  ColourPicker& picker;
};

// The hue bar.
class PickerHue : public QWidget {
 public:
  explicit PickerHue(ColourPicker& picker) : picker(picker) {
    setObjectName("colour-hue");
    setAccessibleName("Hue");
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(int(picker.w), int(ColourPicker::hueH));
    setCursor(Qt::CrossCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient across(0, 0, width(), 0);
    for (int i = 0; i <= 6; ++i) across.setColorAt(i / 6.0, pureHue(i == 6 ? 0 : i * 60));
    p.setPen(Qt::NoPen);
    p.setBrush(across);
    p.drawRoundedRect(QRectF(rect()), 14, 14);
    thumb(p, QPointF(picker.c.h / 360 * picker.w, 14), 20, pureHue(picker.c.h));
    if (hasFocus()) {
      p.setPen(QPen(QColor::fromRgba(0xFF4F7CF7), 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13, 13);
    }
  }
  void mousePressEvent(QMouseEvent* e) override { picker.setColour(hueAt(picker.c, e->position().x(), picker.w)); }
  void mouseMoveEvent(QMouseEvent* e) override { picker.setColour(hueAt(picker.c, e->position().x(), picker.w)); }
  void keyPressEvent(QKeyEvent* e) override {
    const auto step = arrowStep(e->key());
    if (!step) return QWidget::keyPressEvent(e);
    picker.setColour(hueStep(picker.c, *step));
  }

 private:
  ColourPicker& picker;
};

namespace {

// Lives in the unnamed namespace and reads the colour through colour(); the area and the bar stand
// outside it because the header names them as friends.
class Preview : public QWidget {
 public:
  explicit Preview(ColourPicker& picker) : picker(picker) {
    setObjectName("colour-preview");
    setFixedSize(40, 40);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromRgba(argbOf(picker.colour())));
    p.setPen(QPen(QColor::fromRgba(0xFFD5DAE1), 1));
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }

 private:
  ColourPicker& picker;
};

}  // namespace

ColourPicker::ColourPicker(std::uint32_t initial, std::function<void(std::uint32_t)> pick, double width,
                           QWidget* parent)
    : QWidget(parent), c(hsvOf(initial)), w(width), onPick(std::move(pick)) {
  setObjectName("colour-picker");
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  col->addWidget(new PickerArea(*this));
  col->addWidget(new PickerHue(*this));
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(new Preview(*this));
  auto* use = new DsButton(
      "Use this colour",
      [this] {
        if (onPick) onPick(argbOf(c));
      },
      DsButtonKind::primary, std::nullopt, 40);
  use->setObjectName("Use this colour");
  row->addWidget(use, 1);
  col->addLayout(row);
}

// Takes the colour as given, without clamping, and does not call onPick. findChildren goes through
// all descendants, so a widget nested deeper is repainted too.
void ColourPicker::setColour(Hsv next) {
  c = next;
  for (QWidget* w : findChildren<QWidget*>()) w->update();
}

QSize ColourPicker::sizeHint() const {
  // 150 + 12 + 28 + 12 + 40 = 242 high, in step with the spacing and heights set in the
  // constructor.
  return QSize(int(w), int(areaH + 12 + hueH + 12 + 40));
}

}  // namespace plumwick
