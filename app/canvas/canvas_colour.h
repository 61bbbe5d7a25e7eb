#pragma once
// JSON Canvas colour strings: the presets "1" to "6" or six hex digits with
// an optional "#". The string stays in the document as read; it is only
// interpreted when drawn.
#include <QColor>
#include <QString>
#include <optional>

namespace plumwick {

// The colour a string stands for, or none for anything else (the node or
// line is then drawn in its default colours).
std::optional<QColor> canvasColour(const std::optional<QString>& value);
// The form the editor writes: "#" and six upper-case hex digits, alpha dropped.
QString canvasHex(const QColor& colour);

}  // namespace plumwick
