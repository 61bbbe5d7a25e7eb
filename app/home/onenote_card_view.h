#pragma once
// The OneNote card of the home, drawn from the card's state: the offer, the
// progress of a run, or what came over. Made anew with every rebuild of the
// home.
#include <QWidget>
#include <optional>

namespace plumwick {

class OneNoteCard;

// The card for the state now; its element key is "onenote-card".
QWidget* oneNoteCardView(OneNoteCard& card);

// The progress bar of a run: done ÷ total, or a moving stretch while
// nothing is counted yet.
class OneNoteBar : public QWidget {
  Q_OBJECT
 public:
  OneNoteBar(int done, int total, QWidget* parent = nullptr);
  // The filled share, or none while it runs without a value.
  std::optional<double> share() const;
  QSize sizeHint() const override { return QSize(200, 6); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int done, total;
  double phase = 0;
};

}  // namespace plumwick
