#pragma once
// What the desktop knows the program by: its icon and its desktop file.
#include <QIcon>
#include <QString>

namespace plumwick::host {

// The installed desktop file's name, which Wayland matches as the app id.
inline const QString desktopFileName = QStringLiteral("plumwick");

// The program's icon at 16, 32, 48, 64, 128 and 256 pixels, drawn from the
// picture built into the program, so a run from the build tree has it too.
QIcon programIcon();

// Gives the application its icon and desktop file name; every window the
// program opens inherits the icon.
void applyProgramIdentity();

}  // namespace plumwick::host
