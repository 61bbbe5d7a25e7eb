/*
 * Keeps each slot in a function-local static returned by reference, so a caller can assign through
 * it.
 */
#include "app/base/host_files.h"

namespace plumwick {

FileSaver& saveFileAsSlot() {
  static FileSaver slot = [](const QString&, const QByteArray&, const QString&) {
    return QtFuture::makeReadyFuture(false);
  };
  return slot;
}

MethodChannel*& hostFilesChannel() {
  static MethodChannel* channel = nullptr;
  return channel;
}

}  // namespace plumwick
