#pragma once
// Opens web and mail links in the desktop's default outside program.
#include <QFuture>
#include <QString>
#include <functional>

namespace plumwick {

// Opens http, https and mailto addresses (scheme in any case) in the default
// program and ignores every other scheme; never fails.
QFuture<void> openLinkOutside(const QString& address);

// The slot through which links are opened; holds openLinkOutside.
std::function<QFuture<void>(const QString& address)>& openLink();

}  // namespace plumwick
