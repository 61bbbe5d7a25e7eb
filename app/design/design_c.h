#pragma once
// Controls of the tabbed layout: the flat icon button, the tab, the note tab
// and the fader of the page pill.
#include <QColor>
#include <QMargins>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/design/ds_icon.h"
#include "app/design/ds_pressable.h"

class QGraphicsOpacityEffect;

namespace plumwick {

class DsTween;

struct CButtonConfig {
  QString label;
  DsGlyph icon;
  std::function<void(QPainter&, const QRectF&)> customIcon;  // drawn instead of the glyph
  std::function<void()> onTap;                               // none: disabled
  bool selected = false;
  double size = 44;
  double iconSize = 22;
  std::optional<double> width;
  QColor iconColour = QColor::fromRgba(0xFF2B313B);
};

// A flat icon button: a quiet fill while hovered, selected or pressed.
class CButton : public DsTapArea {
  Q_OBJECT
 public:
  explicit CButton(CButtonConfig config, QWidget* parent = nullptr);
  void setConfig(CButtonConfig config);
  const CButtonConfig& config() const { return cfg; }
  bool enabled() const { return bool(cfg.onTap); }
  bool pressed() const { return enabled() && isDipped; }
  QColor backgroundTarget() const;
  QColor backgroundNow() const;
  QColor glyphColour() const;
  QSize sizeHint() const override;

 public slots:
  void activate();

 protected:
  bool tapEnabled() const override { return enabled(); }
  void tapped() override;
  void stateChanged() override;
  void paintEvent(QPaintEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  CButtonConfig cfg;
  DsTween* background;
};

// A tab of the tab bar: 34 high, top corners rounded, holding a content widget.
class CTab : public DsTapArea {
  Q_OBJECT
 public:
  CTab(QString label, QMargins padding, QWidget* child, std::function<void()> onTap, QWidget* parent = nullptr);
  QWidget* child() const { return content; }
  QColor backgroundTarget() const;
  QSize sizeHint() const override;

 public slots:
  void activate();

 protected:
  bool tapEnabled() const override { return bool(onTapFn); }
  void tapped() override { activate(); }
  void stateChanged() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  QMargins padding;
  QWidget* content;
  std::function<void()> onTapFn;
  DsTween* background;
};

// The tab of one open note: its glyph in the note's deep colour, the title
// cut to fit, and a close button.
class CNoteTab : public QWidget {
  Q_OBJECT
 public:
  static constexpr int maxContent = 206;
  CNoteTab(QString title, QColor colour, std::function<void()> onOpen, std::function<void()> onClose,
           QWidget* parent = nullptr);
  CTab* tab() const { return tabWidget; }
  CButton* closeButton() const { return closeBtn; }
  // The title as drawn (elided to the room it has).
  QString shownTitle() const;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  CTab* tabWidget;
  CButton* closeBtn;
};

// Shows its child while something changes and fades it out 1.5 s after the
// last change; hidden, it lets taps through.
class FadeAfter : public QWidget {
  Q_OBJECT
 public:
  static constexpr int holdMs = 1500;
  // Milliseconds of a steady clock; tests pass their own.
  using Clock = std::function<qint64()>;
  explicit FadeAfter(QWidget* child, QWidget* parent = nullptr, Clock clock = {});
  ~FadeAfter() override;
  bool childVisible() const { return visibleNow; }
  double opacityNow() const;
  QWidget* child() const { return content; }

 public slots:
  // Connect the watched signal here.
  void notify();
  // Fades out once holdMs have passed since the last notify, else waits for
  // the rest; the hold timer calls it.
  void expire();

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void setShown(bool shown);
  QWidget* content;
  Clock now;
  qint64 notifiedAt = 0;
  QTimer timer;
  QGraphicsOpacityEffect* effect;
  DsTween* opacity;
  bool visibleNow = true;
};

}  // namespace plumwick
