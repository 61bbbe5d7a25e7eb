/*
 * Makes the kit's plain labels, eliding labels and hairlines. DsElided keeps the full text and
 * cuts it at paint time from the current width, so a resize needs no stored result to be
 * refreshed.
 */
#include "app/design/ds_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace plumwick {

QLabel* dsLabel(const QString& s, const DsTextStyle& style, bool wrap, QWidget* parent) {
  auto* label = new QLabel(s, parent);
  label->setFont(style.font());
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, style.color);
  label->setPalette(pal);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  return label;
}

DsElided::DsElided(QString text, DsTextStyle textStyle, QWidget* parent)
    : QWidget(parent), s(std::move(text)), style(std::move(textStyle)) {
  // Ignored lets a layout squeeze the label below its text width, which is when the ellipsis
  // appears; the height stays at the hint.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setMinimumWidth(0);
  setAccessibleName(s);
}

QString DsElided::shown() const {
  return QFontMetricsF(style.font()).elidedText(s, Qt::ElideRight, width());
}

QSize DsElided::sizeHint() const {
  const QFontMetricsF fm(style.font());
  // Leaves one spare pixel: a 57.2 px text asks for 59.
  return {int(std::ceil(fm.horizontalAdvance(s))) + 1, int(std::ceil(style.lineHeight()))};
}

void DsElided::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(style.font());
  p.setPen(style.color);
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown());
}

QWidget* dsHairline(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  // A bare QWidget does not paint its Window colour without this.
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, argbColor(DsColors::hairline));
  line->setPalette(pal);
  return line;
}

}  // namespace plumwick
