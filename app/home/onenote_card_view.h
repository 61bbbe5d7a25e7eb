#pragma once
// The OneNote card of the home, drawn from the card's state: the offer, the
// progress of a run, or what came over. Made anew with every rebuild of the
// home.
#include <QWidget>
#include <optional>

namespace plumwick {

class OneNoteCard;

// The card for the state now, inside the size animation with the element
// key "onenote-card".
QWidget* oneNoteCardView(OneNoteCard& card);

// Holds the card and takes the design kit's motion duration for 180 ms to
// change from the height the card had when last drawn to its own, with its
// top in place.
class OneNoteCardSize : public QWidget {
  Q_OBJECT
 public:
  static constexpr int durationMs = 180;
  OneNoteCardSize(QWidget* card, int& drawnHeight, QWidget* parent = nullptr);
  bool animating() const { return running; }

 private:
  void grow();
  int& drawn;
  bool running = false;
};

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
