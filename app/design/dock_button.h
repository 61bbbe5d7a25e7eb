#pragma once
// The page editor's round dock buttons and the hover pill that glides
// between the buttons of a row.
#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/design/ds_icon.h"
#include "app/design/ds_pressable.h"

namespace plumwick {

class DsTween;
class HoverGlide;

// The accent of the nearest scope above `w` (0xFF4F7CF7 when none).
QColor accentOf(const QWidget* w);
void setAccentScope(QWidget* scope, const QColor& accent);

struct DockButtonOptions {
  std::optional<DsGlyph> filled;  // shown while on
  std::optional<QString> glyph;   // short text drawn instead of any icon
  bool on = false;
  double size = 44;
  std::optional<QColor> tint;
};

class DockButton : public DsPressable {
  Q_OBJECT
 public:
  DockButton(QString label, DsGlyph icon, std::function<void()> onTap, DockButtonOptions options,
             QWidget* parent = nullptr);
  ~DockButton() override;
  QString label() const { return name; }
  void setOn(bool on);
  bool on() const { return opts.on; }
  QColor fillTarget() const;
  QColor foreground() const;
  // The glyph drawn now (the filled one while on).
  DsGlyph shownGlyph() const;
  HoverGlide* glide() const { return glideAbove; }
  QSize sizeHint() const override;
  // The circle inside the slot.
  QRectF circle() const;

 protected:
  void paintContent(QPainter& p, const QRectF& r, const DsPressState& s) override;
  void contentStateChanged(const DsPressState& s) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void hideEvent(QHideEvent*) override;
  bool event(QEvent*) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void findGlide();
  void watchWindow();
  bool narrow() const;
  QString name;
  DsGlyph icon;
  DockButtonOptions opts;
  QPointer<HoverGlide> glideAbove;
  QPointer<QWidget> watched;  // the window whose width decides the slot
  DsTween* fill = nullptr;
};

DockButton* dockButton(const QString& label, DsGlyph icon, std::function<void()> onTap, DockButtonOptions options = {});

// Wraps a row of dock buttons; one soft pill follows the mouse along the row
// and fades out shortly after it leaves.
class HoverGlide : public QWidget {
  Q_OBJECT
 public:
  explicit HoverGlide(QWidget* row, QWidget* parent = nullptr);
  ~HoverGlide() override;
  static HoverGlide* of(const QWidget* w);

  void enter(QWidget* button);
  void exit(QWidget* button, bool gone = false);
  // One ticker step at `elapsed` seconds since the ticker started.
  void tick(double elapsed);

  QRectF rect() const { return pill; }
  std::optional<QRectF> target() const { return goal; }
  double opacity() const { return alpha; }
  QWidget* hovered() const { return hoveredBtn; }
  bool ticking() const { return ticker.isActive(); }
  int repaints() const { return repaintCount; }
  QWidget* row() const { return content; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void startTicker();
  void stopTicker();
  void repaint();
  QWidget* content;
  QTimer ticker;
  QElapsedTimer since;
  QRectF pill;
  std::optional<QRectF> goal;
  double alpha = 0;
  QPointer<QWidget> hoveredBtn;
  double lastTick = 0, clock = 0, leftAt = 0;
  bool leaving = false, instant = false;
  int repaintCount = 0;
};

// Paints the glide's pill: a capsule of `rect` in `colour` at `opacity`.
void paintGlidePill(QPainter& p, const QRectF& rect, double opacity, const QColor& colour);

}  // namespace plumwick
