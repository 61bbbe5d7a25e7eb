#pragma once
// The editor's popup layer over the pages area: at most one popup, hung
// beside the control that opened it; a press outside only closes it, and
// focus that came from the opener goes into the popup and back.
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace plumwick {

class InkPageState;
class Ticker;

// Where a popup sits in the pages area.
struct PopupPlace {
  QRectF rect;  // the room it may take; its anchored corner is the rect's corner
  bool end = false;
  bool docked = false;
};

// The placement rule: the anchor is in pages-area pixels.
PopupPlace placePopupIn(const QRectF& anchor, const QSizeF& area, bool end, bool docked);
// The popup's own width for the end test.
double popupWidthFor(const QString& name);

class EditorPopups : public QWidget {
  Q_OBJECT
 public:
  // `area` is the pages area the layer covers.
  EditorPopups(InkPageState& state, QWidget* area, QWidget* parent);
  ~EditorPopups() override;

  // Content makers by popup name; a name without one shows nothing.
  std::map<QString, std::function<QWidget*()>> contents;
  // Contents that follow the editor's state: what they show, in short. The
  // open one is made anew when that changes.
  std::map<QString, std::function<QString()>> signatures;
  // Run after each open and close (the bars follow the toggles).
  std::function<void()> onChange;
  // Closes the pages panel (when a popup opens on a compact window).
  std::function<void()> closePanel;

  void openPopup(const QString& name, QWidget* anchor);
  void closePopup();
  // Remakes the open popup's content when its signature changed.
  void refreshContent();
  bool isOpen() const;
  QWidget* shown() const { return surface; }
  // The layer follows the pages area's geometry.
  void follow();
  // A press at a point of the pages area: true when a popup was open (it closes).
  bool pressAt(QPointF);
  // 0 to 1: how far the open popup has come in (1 once it is in).
  double comingIn() const;
  // How far each popup on its way out still shows, 1 to 0.
  std::vector<double> goingOut() const;
  // The corner the open popup grows from, in the layer.
  QPointF growsFrom() const;

 protected:
  void mousePressEvent(class QMouseEvent*) override;
  void paintEvent(class QPaintEvent*) override;
  bool eventFilter(QObject*, QEvent*) override;

 private:
  // A popup coming in or going out: its picture is drawn growing from (or
  // shrinking to) its anchored corner while the real one stays unseen.
  struct Flight {
    QPointer<QWidget> surface;  // none once it left
    QPixmap picture;
    QRect rect;
    QPointF origin;
    bool in = true;
    double raw = 0;  // linear progress toward shown
    std::unique_ptr<Ticker> ticker;
  };
  void place();
  QPointF originOf(const QRect& r) const;
  void comeIn();
  void goOut();
  void fly(Flight& f);
  void land(Flight* f);
  double shownOf(const Flight& f) const;
  InkPageState& state;
  std::unique_ptr<Flight> entering;
  std::vector<std::unique_ptr<Flight>> leaving;
  QPointer<QWidget> area;
  QPointer<QWidget> surface;
  QPointer<QWidget> focusBefore;
  QString shownSig;
};

}  // namespace plumwick
