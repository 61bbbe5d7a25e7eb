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

namespace detail {

// Text of cards and labels, and what lines are darkened towards.
inline constexpr QRgb canvasInk = 0xFF171A1F;
inline constexpr QRgb guideColour = 0xFFF46AC2;

// Mixes every channel, alpha included, the fraction t of the way from a to b.
QColor mixColour(const QColor& a, const QColor& b, double t);
// Lines without a colour of their own: the accent 30 % towards ink.
QColor lineColour(const QColor& accent);
// Borders of nodes without a colour and of line label boxes: white 45 % towards c.
QColor cardBorder(const QColor& c);

}  // namespace detail

}  // namespace plumwick
