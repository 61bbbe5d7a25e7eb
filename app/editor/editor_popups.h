#pragma once
// The editor's popup layer over the pages area: at most one popup, hung
// beside the control that opened it; a press outside only closes it, and
// focus that came from the opener goes into the popup and back.
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

namespace plumwick {

class InkPageState;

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

 protected:
  void mousePressEvent(class QMouseEvent*) override;
  void paintEvent(class QPaintEvent*) override;
  bool eventFilter(QObject*, QEvent*) override;

 private:
  void place();
  InkPageState& state;
  QPointer<QWidget> area;
  QPointer<QWidget> surface;
  QPointer<QWidget> focusBefore;
  QString shownSig;
};

}  // namespace plumwick
