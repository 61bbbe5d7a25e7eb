#pragma once
// The home card that shows an update notice: a downloaded update ready to
// install, or what is new after an update.
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/shell/update_state.h"

namespace plumwick {

// What the card says and offers for a notice.
struct UpdateCardContent {
  QString title, message, closeLabel;
  bool restartAction = false;  // the tonal "Restart now" button
  std::vector<Highlight> highlights;  // the grid: at most the first four
};
UpdateCardContent updateCardContent(const UpdateNotice& notice);

// The highlights grid laid out for a width: 1 column below 640, else one per
// highlight up to 3; items flow in rows 16 apart, rows 12 apart.
struct HighlightsGrid {
  int columns = 1;
  double itemWidth = 0;
  std::vector<QRectF> items;  // one per shown highlight
  double height = 0;
};
HighlightsGrid highlightsGrid(double width, const std::vector<Highlight>& highlights);

// The card. It paints the notice frame and its controls itself from the
// design tokens; each control is an entry of `controls()`.
class UpdateCard : public QWidget {
  Q_OBJECT
 public:
  UpdateCard(UpdateState* state, UpdateNotice notice, QWidget* parent = nullptr);

  // A painted control: its key, place, label and action.
  struct Control {
    QString key, label;
    QRectF rect;
    std::function<void()> action;
  };
  std::vector<Control> controls() const;
  const UpdateCardContent& content() const { return shown; }
  // The grid as laid out at the current width, when there is one.
  std::optional<HighlightsGrid> grid() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  struct Layout;
  Layout layoutFor(double width) const;
  QPointer<UpdateState> state;
  UpdateNotice notice;
  UpdateCardContent shown;
  QString pressed, hovered;
};

}  // namespace plumwick
