#pragma once
// Process-wide input flags: whether the user is navigating with the keyboard
// (focus rings) and whether the last input event was a key (menu row fills).
#include <QObject>

namespace plumwick {

// An observable truth value.
class DsNotifier : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  bool value() const { return on; }
  void setValue(bool v) {
    if (v == on) return;
    on = v;
    emit changed(on);
  }

 signals:
  void changed(bool value);

 private:
  bool on = false;
};

// Made on first use: Tab and the arrow keys set it, any pointer going down
// anywhere clears it. Lives for the rest of the process.
DsNotifier& keyboardNav();
// Sets `notifier` on every key-down of Tab or an arrow key; never consumes the key.
void listenForKeyboardNav(DsNotifier& notifier);
// True when the most recent input event was a key; the first call installs
// the watchers, so key presses before it are not seen.
bool lastInputWasKey();

}  // namespace plumwick
