#include "app/design/ds_label.h"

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

QWidget* dsHairline(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, argbColor(DsColors::hairline));
  line->setPalette(pal);
  return line;
}

}  // namespace plumwick
