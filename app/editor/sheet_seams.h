#pragma once
// The sheet layout's seams: where the sheet meets a PDF page a round handle
// offers to add a page there and, dragged down, pulls open writing room. Also
// the note pages added when the pen starts above a first PDF page or below a
// last one.
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <optional>
#include <utility>

#include "app/design/ds_motion.h"
#include "app/editor/observable.h"

namespace plumwick {

class InkPageState;
class PagesArea;
class Pg;

// The round seam handle: a ring with a plus, and while a pull runs the count
// of lines gained beside it.
class SeamHandle : public QWidget {
  Q_OBJECT
 public:
  explicit SeamHandle(QWidget* parent = nullptr);
  void set(const QString& label, std::optional<int> lines);
  std::optional<int> lines() const { return count; }
  // The ring's colour as drawn now: it glides to each new look.
  QColor ringShown() const { return ring.toColor(); }
  // "<n> line" or "<n> lines".
  static QString linesText(int n);

  std::function<void()> onTap;
  std::function<void()> onDragStart;
  std::function<void(double dy)> onDrag;
  std::function<void()> onDragEnd;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  // Eases the ring, glyph and shadow towards the look of the current state.
  void restyle();

  std::optional<int> count;
  bool hovered = false;
  DsTween ring, glyph, shadow;
  std::optional<QPointF> pressAt;
  double lastY = 0;
  bool dragging = false;
};

class SheetSeams : public QObject {
  Q_OBJECT
 public:
  // Installs the seam rule on the area's page stack and the sheet's ends on
  // the editor's pointer targets; `area` may be none (tests without a screen).
  SheetSeams(InkPageState& state, PagesArea* area, QObject* parent = nullptr);

  bool seamShown(int seam) const;
  void seamMenu(int seam);
  // Acts on a seam menu choice: "note", "pdf" or "canvas".
  void seamChosen(int seam, const QString& value);
  void roomStart(int seam);
  void roomPull(double dyPixels);
  void roomEnd();
  // The pulled page's index and the lines it gained, while a pull runs.
  const Observable<std::optional<std::pair<int, int>>>& roomLines() const { return lines; }
  // A pen press at a pages-area position above a first PDF page.
  void pageAbove(QPointF local);
  // A press below a last PDF page that is the working page.
  void openBelow(QPointF local);
  // The handle of a seam, while it is shown.
  SeamHandle* handle(int seam) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeHandles();
  int indexOf(const Pg* page) const;
  InkPageState& state;
  QPointer<PagesArea> area;
  const QObject* watchedArea;
  double roomFrom = 0;
  Observable<std::optional<std::pair<int, int>>> lines;
  std::map<int, QPointer<SeamHandle>> handles;
};

}  // namespace plumwick
