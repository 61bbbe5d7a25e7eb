#pragma once
// The home card that shows an update notice: a downloaded update ready to
// install, or what is new after an update.
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <vector>

#include "app/design/ds_button.h"
#include "app/shell/update_state.h"

namespace plumwick {

// What the card says and offers for a notice.
struct UpdateCardContent {
  QString title, message, closeLabel;
  bool restartAction = false;         // the tonal "Restart now" button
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

// The card: the home notice frame with the kit's tonal "Restart now" button
// (ready updates only) and its close icon button, and the highlights grid.
class UpdateCard : public QWidget {
  Q_OBJECT
 public:
  UpdateCard(UpdateState* state, UpdateNotice notice, QWidget* parent = nullptr);

  DsButton* restartButton() const { return restart; }  // null for news
  DsIconButton* closeButton() const { return close; }
  const UpdateCardContent& content() const { return shown; }
  // The grid as laid out at the current width, when there is one.
  std::optional<HighlightsGrid> grid() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  struct Layout;
  Layout layoutFor(double width) const;
  QPointer<UpdateState> state;
  UpdateNotice notice;
  UpdateCardContent shown;
  DsButton* restart = nullptr;
  DsIconButton* close = nullptr;
};

}  // namespace plumwick
