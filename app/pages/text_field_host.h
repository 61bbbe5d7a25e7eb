#pragma once
// The widget that holds the keyboard focus and the input method for a text
// field painted inside it, and forwards its key, mouse and input-method
// events to the field. The field sits at an origin and a zoom scale.
#include <QWidget>

#include "app/pages/text_field.h"

namespace plumwick {

class TextFieldHost : public QWidget {
  Q_OBJECT

 public:
  explicit TextFieldHost(TextField& field, QWidget* parent = nullptr);

  TextField& field() const { return textField; }
  // Whether the widget is painting; focus changes wait until it is done.
  bool painting() const { return inPaint; }

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void mouse(QMouseEvent* event);
  TextField& textField;
  bool inPaint = false;
};

}  // namespace plumwick
