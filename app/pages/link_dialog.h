#pragma once
// The dialog that asks for a link's address: one field that starts with the
// current address, "Remove link" while there is one, and "Done".
#include <QFuture>
#include <QString>
#include <optional>

class QWidget;

namespace plumwick {

// The address typed (empty for "Remove link"), or none when dismissed.
QFuture<std::optional<QString>> showLinkDialog(QWidget* context, const std::optional<QString>& current);

// How an address is stored: trimmed, and only when it is a web or mail
// address ("http:", "https:", "mailto:", or no scheme at all, which opens as
// a web address). Anything else ("javascript:", "file:", …) would never
// open, so it is refused: none. Empty stays empty: it removes the link.
std::optional<QString> safeAddress(const QString& typed);

}  // namespace plumwick
