#pragma once
// The colour panel, the editor's popup "colours": the colour families of the
// pen or the highlighter, the pin editing view and the Any colour view with
// the picker. It serves whatever the colour dots serve at that moment.
#include <QString>

class QWidget;

namespace plumwick {

class InkPageState;
class EditorPopups;

// The panel's content for the view the state asks for, 300 wide.
QWidget* colourPanel(InkPageState& state, EditorPopups& popups);
// What the panel's look depends on, so it is rebuilt only when that changes.
QString colourPanelSig(InkPageState& state);

}  // namespace plumwick
