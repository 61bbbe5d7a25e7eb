#pragma once
// The slots through which the editor reaches the save dialog for a whole file
// and the host's file services (share, print, reveal, and "failed" back).
// The shell fills them at start; tests put fakes in.
#include <QByteArray>
#include <QFuture>
#include <QString>
#include <functional>

#include "common/method_channel.h"

namespace plumwick {

// Offers to save the bytes under the suggested name; true when saved.
using FileSaver =
    std::function<QFuture<bool>(const QString& suggestedName, const QByteArray& bytes, const QString& title)>;

// Until the shell installs its dialog, saving gives false, as a cancelled dialog does.
FileSaver& saveFileAsSlot();
// The channel "ch.orvo.plumwick/files"; null while the module runs without a host.
MethodChannel*& hostFilesChannel();

}  // namespace plumwick
