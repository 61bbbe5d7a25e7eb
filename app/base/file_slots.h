#pragma once
// The slots through which every layer reaches the system's file dialogs and
// the clipboard. They live below the widgets; the shell installs its dialogs
// into them at start, and tests install fakes.
#include <QByteArray>
#include <QFuture>
#include <QString>
#include <functional>
#include <optional>

namespace plumwick {

using FileChooser = std::function<QFuture<std::optional<QString>>()>;
using PictureSink = std::function<QFuture<bool>(const QByteArray& png)>;

// Until the shell installs its dialogs, choosing gives nothing and saving
// gives false, as a cancelled dialog does.
FileChooser& pickImageFile();
FileChooser& pickPdfFile();
PictureSink& savePictureAsFile();
// The PNG onto the clipboard; true when it is there.
PictureSink& copyPictureToClipboard();

}  // namespace plumwick
