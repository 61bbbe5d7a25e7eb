#pragma once
// The product's leaf mark, painted in code so it stays sharp in any size and
// colour, the word mark and the small logo of the tab bars.
#include <QColor>
#include <QPainter>
#include <QWidget>

namespace plumwick {

class MarkPainter {
 public:
  explicit MarkPainter(QColor colour) : colour(colour) {}
  // Paints the leaf into the square of side `side` at the painter's origin.
  void paint(QPainter& p, double side) const;
  // Only a painter of another colour needs a repaint.
  bool shouldRepaint(const MarkPainter& old) const { return old.colour != colour; }
  QColor colour;
};

class PlumwickMark : public QWidget {
  Q_OBJECT
 public:
  PlumwickMark(double size, QColor colour, QWidget* parent = nullptr);
  // Asks for a repaint only when the colour differs; says whether it did.
  bool setColour(const QColor& colour);
  QColor colour() const { return painter.colour; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double side;
  MarkPainter painter;
};

// "Plumwick" in the heading style at size 20.
class Wordmark : public QWidget {
  Q_OBJECT
 public:
  explicit Wordmark(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The white tile with the mark, then "Plumwick".
class Logo : public QWidget {
  Q_OBJECT
 public:
  explicit Logo(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace plumwick
