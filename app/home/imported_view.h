#pragma once
// The Imported place of the home, drawn from its state: the title, the
// progress line of a running import, a status message or the two panes of
// sections and pages. Made anew with every rebuild of the home.
#include <QWidget>

namespace plumwick {

class LauncherState;

// The whole place; its element key is "imported".
QWidget* importedPlaceView(LauncherState& state);

// Traces where each widget with an element key is on the screen, once the
// widgets are laid out: under automation a driving test presses them there.
void traceKeyedElements(QWidget* root);

}  // namespace plumwick
