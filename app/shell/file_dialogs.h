#pragma once
// The system's open and save dialogs, installed into the file slots.
#include <QByteArray>
#include <QFuture>
#include <QString>
#include <functional>
#include <optional>

#include "app/base/file_slots.h"

namespace plumwick {

// One picture file; nothing when cancelled or not a local file.
QFuture<std::optional<QString>> choosePicture();
// One file with the extension "pdf"; nothing when cancelled.
QFuture<std::optional<QString>> choosePdf();
// The save dialog with that title and suggested name; writes the bytes to the
// chosen path (atomically) and gives true, or false when cancelled. A failed
// write fails the future.
QFuture<bool> saveFileAs(const QString& suggestedName, const QByteArray& bytes, const QString& title);

// Puts the dialogs above into the file slots; the module does it at start.
void installFileDialogs();

}  // namespace plumwick
