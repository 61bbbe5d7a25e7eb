#pragma once
// Transient surfaces over the window: popups anchored to a control, the note
// page that grows out of a tap, and the shared overlay route they build on.
// They are overlay widgets inside the window, never windows of their own, and
// their results arrive through futures (no nested event loop).
#include <QEasingCurve>
#include <QFuture>
#include <QPixmap>
#include <QPointer>
#include <QPromise>
#include <QRectF>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace plumwick {

using DsResult = std::optional<QVariant>;  // none when dismissed

// An overlay over the whole window holding one card widget, with an opening
// and a closing transition (opacity and scale about an origin).
class DsOverlayRoute : public QWidget {
  Q_OBJECT
 public:
  struct Transition {
    int openMs = 120;
    int closeMs = 90;
    QEasingCurve openCurve, closeCurve;
    double scaleFrom = 0.96;
    QColor barrier = Qt::transparent;  // at full opacity of the transition
    bool barrierDismisses = true;
    bool escapeDismisses = true;
    bool instant = false;  // no transitions at all
  };
  DsOverlayRoute(QWidget* window, Transition transition);
  ~DsOverlayRoute() override;

  // Closes with a value; dismiss closes with none. Only the first close counts.
  void close(const QVariant& value);
  void dismiss();
  QFuture<DsResult> result() const { return future; }
  bool closing() const { return isClosing; }
  // 0 to 1: the eased progress of the transition now.
  double shownAmount() const;
  QWidget* card() const { return cardWidget; }
  // The routes open on a window, the last opened last.
  static QList<DsOverlayRoute*> openOn(const QWidget* window);

 signals:
  void finished(const plumwick::DsResult& result);

 protected:
  // Installs the card (call once from the subclass constructor) and opens.
  void setCard(QWidget* card);
  // Where the card goes in a route of this size.
  virtual QRect cardGeometry() const = 0;
  // The point the card scales about, in route coordinates.
  virtual QPointF origin() const = 0;
  virtual void paintBehindCard(QPainter&, const QRectF& cardRect, double amount) { (void)cardRect, (void)amount; }
  void relayout();
  void open();

  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool focusNextPrevChild(bool next) override;

  Transition look;

 private:
  void runTransition(bool opening);
  void closeWith(const DsResult& value);
  void finishClose();
  QPointer<QWidget> window;
  QWidget* cardWidget = nullptr;
  QGraphicsOpacityEffect* hideCard = nullptr;
  QVariantAnimation* anim = nullptr;
  QPixmap snapshot;
  QPointer<QWidget> focusBefore;
  std::shared_ptr<QPromise<DsResult>> promise;
  QFuture<DsResult> future;
  DsResult outcome;
  double raw = 1;  // linear progress
  bool isOpening = false, isClosing = false, transitioning = false;
};

// Where a popup goes.
struct DsPlacement {
  QRectF rect;
  bool right = false;  // right edges aligned
  bool below = true;   // opens below the anchor
};
// Places a popup of `wanted` size for `anchor` in an area of `area` size.
DsPlacement placePopup(const QRectF& anchor, const QSizeF& wanted, const QSizeF& area, double gap = 6);

// The popup look: white, 1 px border 0xFFD5DBE3, radius 16 (its shadow is
// painted by whoever lays it out, see paintPopupShadow).
class DsPopupSurface : public QWidget {
  Q_OBJECT
 public:
  explicit DsPopupSurface(QWidget* content, QWidget* parent = nullptr);
  QWidget* content() const { return inner; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QWidget* inner;
};

// The popup's shadow: 0x1F171A1F, 10 px down, blur 28, for a rounded rectangle.
void paintPopupShadow(QPainter& p, const QRectF& rect, double radius, double opacity = 1);
// Opacity `amount` and scale 0.96 to 1 about `origin`, applied to the painter.
void applyPopupTransition(QPainter& p, double amount, const QPointF& origin);

// The popup transition: 120 ms in with an ease-out cubic, 90 ms out with an
// ease-in cubic, growing from 0.96 (see applyPopupTransition).
DsOverlayRoute::Transition popupTransition(bool instant);

class DsPopupRoute : public DsOverlayRoute {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*(DsPopupRoute& route)>;
  static constexpr double gap = 6;
  DsPopupRoute(QWidget* window, const QRectF& anchor, const Builder& builder, bool instant);
  const QRectF& anchor() const { return anchorRect; }
  DsPlacement placement() const;
  DsPopupSurface* surface() const { return static_cast<DsPopupSurface*>(card()); }

 protected:
  QRect cardGeometry() const override;
  QPointF origin() const override;
  void paintBehindCard(QPainter& p, const QRectF& cardRect, double amount) override;

 private:
  QRectF anchorRect;
};

// Opens a popup anchored to `context`'s box; the future gives the value it
// is closed with, or none when dismissed.
QFuture<DsResult> showDsPopup(QWidget* context, const DsPopupRoute::Builder& builder);

// The full-window page of a note, growing out of `alignment` (-1..1 on each axis).
class DsPageRoute : public DsOverlayRoute {
  Q_OBJECT
 public:
  DsPageRoute(QWidget* window, QWidget* page, QPointF alignment, bool animate, bool instant);
  QWidget* page() const { return card(); }

 protected:
  QRect cardGeometry() const override { return rect(); }
  QPointF origin() const override;

 private:
  QPointF align;
};

DsPageRoute* openFromRoute(QWidget* context, QWidget* page, QPointF alignment, bool animate, bool instant);

}  // namespace plumwick
