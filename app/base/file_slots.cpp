/*
 * Each accessor returns a reference to a function-local static std::function, so assigning to the
 * result replaces the slot for later callers. The defaults answer with futures that are already
 * finished. The clipboard slot does real work from the start and needs no installation.
 */
#include "app/base/file_slots.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPromise>

namespace plumwick {
namespace {

template <class T>
QFuture<T> ready(T value) {
  QPromise<T> p;
  p.start();
  p.addResult(std::move(value));
  p.finish();
  return p.future();
}

}  // namespace

FileChooser& pickImageFile() {
  static FileChooser slot = [] { return ready(std::optional<QString>()); };
  return slot;
}

FileChooser& pickPdfFile() {
  static FileChooser slot = [] { return ready(std::optional<QString>()); };
  return slot;
}

PictureSink& savePictureAsFile() {
  static PictureSink slot = [](const QByteArray&) { return ready(false); };
  return slot;
}

PictureSink& copyPictureToClipboard() {
  static PictureSink slot = [](const QByteArray& png) {
    QPromise<bool> p;
    p.start();
    bool ok = false;
    try {
      const QImage image = QImage::fromData(png, "PNG");
      // Bytes that do not decode as PNG leave the clipboard as it was and give false.
      if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard && !image.isNull()) {
        auto* data = new QMimeData();
        // Offers the exact PNG bytes as well as the decoded image, for programs that accept only
        // one of them.
        data->setData("image/png", png);
        data->setImageData(image);
        // The clipboard takes ownership of `data`, so it is not deleted here.
        clipboard->setMimeData(data);
        ok = true;
      }
    } catch (...) {
      ok = false;
    }
    p.addResult(ok);
    p.finish();
    return p.future();
  };
  return slot;
}

}  // namespace plumwick
