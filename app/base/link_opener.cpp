/*
 * Passes web and mail addresses to the desktop and answers with an already finished future,
 * whatever became of them.
 */
#include "app/base/link_opener.h"

#include <QDesktopServices>
#include <QPromise>
#include <QUrl>

namespace plumwick {

QFuture<void> openLinkOutside(const QString& address) {
  const QUrl url(address);
  const QString scheme = url.scheme().toLower();
  // An invalid address or another scheme, such as file, skips the open but still gets the finished
  // future.
  if (url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto")) {
    try {
      QDesktopServices::openUrl(url);  // a refusal is swallowed
    } catch (...) {
    }
  }
  QPromise<void> done;
  done.start();
  done.finish();
  return done.future();
}

std::function<QFuture<void>(const QString&)>& openLink() {
  static std::function<QFuture<void>(const QString&)> slot = openLinkOutside;
  return slot;
}

}  // namespace plumwick
