#pragma once
// The system's open and save dialogs, and the slots through which the rest of
// the program reaches them and the clipboard.
#include <QByteArray>
#include <QFuture>
#include <QString>
#include <functional>
#include <optional>

namespace plumwick {

using FileChooser = std::function<QFuture<std::optional<QString>>()>;
using PictureSink = std::function<QFuture<bool>(const QByteArray& png)>;

// One picture file; nothing when cancelled or not a local file.
QFuture<std::optional<QString>> choosePicture();
// One file with the extension "pdf"; nothing when cancelled.
QFuture<std::optional<QString>> choosePdf();
// The save dialog with that title and suggested name; writes the bytes to the
// chosen path (atomically) and gives true, or false when cancelled. A failed
// write fails the future.
QFuture<bool> saveFileAs(const QString& suggestedName, const QByteArray& bytes, const QString& title);

// The slots; each holds its default for the life of the process.
FileChooser& pickImageFile();          // choosePicture
FileChooser& pickPdfFile();            // choosePdf
PictureSink& savePictureAsFile();      // saveFileAs "plumwick-selection.png", "Save the picture"
PictureSink& copyPictureToClipboard();  // the PNG onto the clipboard; true when it is there

}  // namespace plumwick
