#pragma once
// Whether to suggest the program as the default PDF program.
#include <QFuture>
#include <QString>
#include <functional>

#include "app/platform/registry.h"

namespace plumwick {

// True when the program's PDF class is registered with this very executable
// as its open command while the user's PDF program (or, without a choice, the
// machine's) is another one. False under automation and when the registry
// cannot be asked at all; other failures reach the caller.
QFuture<bool> pdfDefaultSuggestion(Registry& registry, const QString& executable, bool automation);

// The slot the launcher calls; holds the check above against this desktop's
// registry and the running executable.
std::function<QFuture<bool>()>& windowsPdfDefaultSuggestion();

// Makes the desktop file the user's program for PDF files with
// `xdg-mime default`; fails with the tool's reason.
QFuture<void> setDesktopPdfDefault(const QString& xdgMime = QStringLiteral("/usr/bin/xdg-mime"),
                                   const QString& desktopId = QStringLiteral("plumwick.desktop"));

}  // namespace plumwick
