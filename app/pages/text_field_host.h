#pragma once
// The widget that holds the keyboard focus and the input method for a text
// field, and forwards its key and input-method events to the field. It either
// paints its one field itself, or, over a widget that paints many fields
// (the pages area), it paints nothing, lets the pointer through to that
// widget and serves whichever field was set last; the field sits at an
// origin and a zoom scale in the host's pixels.
#include <QList>
#include <QMetaObject>
#include <QWidget>
#include <functional>

#include "app/pages/text_field.h"

namespace plumwick {

class TextFieldHost : public QWidget {
  Q_OBJECT

 public:
  // A host that paints `field` and takes its own mouse presses.
  explicit TextFieldHost(TextField& field, QWidget* parent = nullptr);
  // A host over `parent`, which paints the fields; `painting` says whether
  // the parent is painting, when focus changes must wait. No field at first.
  TextFieldHost(QWidget* parent, std::function<bool()> painting);
  ~TextFieldHost() override;

  TextField* field() const { return textField; }
  // Serves another field (or none); with the keyboard focus here, the focus
  // moves from the old field's text to the new one's.
  void setField(TextField* field);
  // Whether the widget is painting; focus changes wait until it is done.
  bool painting() const;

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
  void connectField();
  // The field's text takes or loses the focus along with this widget.
  void focusField(bool focus);
  // Screen readers hear of a formula opening, closing or changing.
  void formulaChanged();

  TextField* textField = nullptr;
  const bool paintsField;
  std::function<bool()> parentPainting;
  bool inPaint = false;
  QList<QMetaObject::Connection> links;
  bool shownFormula = false;
  QString shownLatex;
};

}  // namespace plumwick
