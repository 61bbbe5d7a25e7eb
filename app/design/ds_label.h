#pragma once
// A plain-text label in a kit text style, a one-line label that cuts its
// text, and the hairline rule between parts.
#include <QLabel>
#include <QString>
#include <QWidget>

#include "app/design/ds.h"

namespace plumwick {

// Shows `s` as plain text (never rich text, whatever it holds) in the style's
// font and colour, wrapping at words when `wrap`.
QLabel* dsLabel(const QString& s, const DsTextStyle& style, bool wrap, QWidget* parent = nullptr);

// One line in a kit text style that cuts its text with an ellipsis instead
// of growing; read out whole.
class DsElided : public QWidget {
 public:
  DsElided(QString s, DsTextStyle style, QWidget* parent = nullptr);
  // The text as drawn at the present width.
  QString shown() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString s;
  DsTextStyle style;
};

// A full-width line 1 px high in the hairline colour.
QWidget* dsHairline(QWidget* parent = nullptr);

}  // namespace plumwick
