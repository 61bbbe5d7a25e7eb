#pragma once
// The focus object of an editable text painted inside a widget (page text,
// the text box editor). The widget that hosts the text gives the keyboard
// focus to it and takes it back.
#include <QObject>
#include <functional>

namespace plumwick {

class TextFocus : public QObject {
  Q_OBJECT

 public:
  // `busy` says whether the screen is being built, laid out or painted; a
  // focus change then would tear down what is being drawn.
  explicit TextFocus(std::function<bool()> busy = {}, QObject* parent = nullptr);

  bool hasFocus() const { return focused; }
  // Asks for the focus; the host widget grants it (`take`).
  void requestFocus();
  // Gives the focus up, except while the screen is busy.
  void unfocus();
  // The host's side: the focus arrived or left.
  void take(bool focus);
  void setBusy(std::function<bool()> busy) { isBusy = std::move(busy); }

 signals:
  void changed();
  // The host should give its widget the keyboard focus.
  void focusRequested();

 private:
  std::function<bool()> isBusy;
  bool focused = false;
};

}  // namespace plumwick
