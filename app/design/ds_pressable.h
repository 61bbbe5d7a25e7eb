#pragma once
// The shared behaviour of every tappable control: the press dip, taps,
// hover, keyboard presses and the focus ring.
#include <QAccessible>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>

namespace plumwick {

class DsTween;

// Tracks one pointer from its down to its end and reports the start and end
// of a press. It never decides whether a gesture is a tap.
class PressDip {
 public:
  static constexpr double slop = 18;  // logical pixels a press may wander
  explicit PressDip(std::function<void(bool)> onDip) : onDip(std::move(onDip)) {}
  void setEnabled(bool e) { enabled = e; }
  // `primaryOnly`: the buttons are exactly the primary one (touch, pen tip, left mouse button alone).
  void down(int id, QPointF pos, bool primaryOnly);
  void move(int id, QPointF pos);
  void up(int id);
  // Forgets the pointer without reporting (the control left the screen).
  void forget() { tracked.reset(); }
  bool active() const { return tracked.has_value(); }

 private:
  void end();
  struct Tracked {
    int id;
    QPointF at;
  };
  std::function<void(bool)> onDip;
  std::optional<Tracked> tracked;
  bool enabled = true;
};

// Pointer handling shared by the pressables: dip, tap recognition (primary
// button, within the slop, released inside) and hover.
class DsTapArea : public QWidget {
  Q_OBJECT
 public:
  explicit DsTapArea(QWidget* parent = nullptr);
  bool hoveredNow() const { return isHovered; }
  bool dipNow() const { return isDipped; }

 protected:
  virtual bool tapEnabled() const = 0;
  virtual void tapped() = 0;
  virtual void stateChanged() = 0;

  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void hideEvent(QHideEvent*) override;
  bool event(QEvent*) override;
  void syncCursor();

  bool isHovered = false;
  bool isDipped = false;

 private:
  void tapDown(QPointF pos);
  void tapMove(QPointF pos);
  void tapUp(QPointF pos);
  PressDip dip;
  std::optional<QPointF> tapAt;
};

// What a pressable's content is drawn with.
struct DsPressState {
  bool hovered = false;
  bool focused = false;
  bool pressed = false;
  bool enabled = true;
};
using DsPaint = std::function<void(QPainter&, const QRectF&, const DsPressState&)>;

struct DsPressableConfig {
  bool autofocus = false;
  bool focusRing = true;
  std::function<void()> onTap;  // none: disabled
  DsPaint builder;
  QString semanticLabel;
  std::optional<bool> selected;
  double radius = 12;
  bool lift = false;
  double pressScale = 0.98;
  bool settle = false;
};

// A control that paints its own content under the press transform: it dips
// to `pressScale` while pressed, may lift 2 px on hover, takes Tab focus when
// enabled and is pressed with Enter or Space (firing on release).
class DsPressable : public DsTapArea {
  Q_OBJECT
 public:
  explicit DsPressable(DsPressableConfig config, QWidget* parent = nullptr);
  ~DsPressable() override;
  void setConfig(DsPressableConfig config);
  const DsPressableConfig& config() const { return cfg; }
  void setOnTap(std::function<void()> onTap);
  void setSelected(std::optional<bool> selected);
  bool enabled() const { return bool(cfg.onTap); }

  DsPressState pressState() const;
  bool shownPressed() const { return pressState().pressed; }
  double scaleTarget() const;
  double scaleNow() const;
  double riseNow() const;
  bool ringShown() const;  // the ring's target
  double ringOpacity() const;
  std::optional<int> heldKey() const { return held; }

 public slots:
  // Presses the control as a tap would (assistive technology).
  void activate();

 protected:
  // The content; the default calls the configured builder.
  virtual void paintContent(QPainter& p, const QRectF& r, const DsPressState& s);
  bool tapEnabled() const override { return enabled(); }
  void tapped() override;
  void stateChanged() override { refresh(); }
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void showEvent(QShowEvent*) override;
  // Brings transform, ring, cursor and focus policy up to date; animates changes.
  void refresh();
  // Called by every refresh, so content animations follow the state.
  virtual void contentStateChanged(const DsPressState&) {}

 private:
  DsPressableConfig cfg;
  DsTween* scale;
  DsTween* rise;
  DsTween* ring;
  std::optional<int> held;
  bool isFocused = false;
  bool shownOnce = false;
};

// The lighter pressable: dip and hover only; no focus, keys, ring or semantics.
class DsTap : public DsTapArea {
  Q_OBJECT
 public:
  using Paint = std::function<void(QPainter&, const QRectF&, bool hovered)>;
  DsTap(std::function<void()> onTap, Paint builder, double pressScale, QWidget* parent = nullptr);
  void setOnTap(std::function<void()> onTap);
  double scaleNow() const;
  double scaleTarget() const;

 public slots:
  // Taps the control as a tap would (assistive technology, tests).
  void activate() {
    if (onTapFn) onTapFn();
  }

 protected:
  bool tapEnabled() const override { return bool(onTapFn); }
  void tapped() override {
    if (onTapFn) onTapFn();
  }
  void stateChanged() override;
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void()> onTapFn;
  Paint builder;
  double pressScale;
  DsTween* scale;
};

// Installs an accessibility factory the first time any widget asks for it.
void installAccessibleOnce(QAccessible::InterfaceFactory factory);

// Marks a widget as a button for assistive technology: its label, enabled
// and (optional) selected state, and a press action calling its `activate` slot.
void markAsDsButton(QWidget* w, const QString& label, bool enabled, std::optional<bool> selected);

}  // namespace plumwick
