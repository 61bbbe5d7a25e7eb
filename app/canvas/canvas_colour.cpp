/*
 * Reads the colour strings of a canvas into QColor, writes them back as hex, and mixes the shades
 * for lines and borders; a string it cannot read gives none, which leaves the default to the
 * caller.
 */
#include "app/canvas/canvas_colour.h"

#include <QRgb>
#include <algorithm>

#include "app/design/ds.h"

namespace plumwick {
namespace {

constexpr QRgb presets[] = {0xFFFF6B6B, 0xFFFF9F43, 0xFFF4C95D, 0xFF38C793, 0xFF22B8CF, 0xFF8B6FF7};

bool isHexDigit(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

}  // namespace

std::optional<QColor> canvasColour(const std::optional<QString>& value) {
  if (!value || value->isEmpty()) return std::nullopt;
  const QString& s = *value;
  if (s.size() == 1 && s[0] >= QLatin1Char('0') && s[0] <= QLatin1Char('9')) {
    const int preset = s[0].digitValue();
    // "0", "7", "8" and "9" give none; "3" takes presets[2], 0xFFF4C95D.
    if (preset < 1 || preset > 6) return std::nullopt;
    return QColor::fromRgba(presets[preset - 1]);
  }
  const QString digits = s.startsWith(QLatin1Char('#')) ? s.mid(1) : s;
  // Digits only: a sign or a prefix is no colour.
  if (digits.size() != 6 || !std::all_of(digits.begin(), digits.end(), isHexDigit)) return std::nullopt;
  // Always opaque: "ff8000" becomes 0xFFFF8000. The digits were checked above, so the conversion
  // cannot fail here.
  return QColor::fromRgba(0xFF000000u | digits.toUInt(nullptr, 16));
}

QString canvasHex(const QColor& colour) {
  // The padding keeps leading zeros: pure blue prints as "ff" and must become "#0000FF" to be read
  // back as six digits.
  return QLatin1Char('#') + QString::number(colour.rgb() & 0xFFFFFFu, 16).rightJustified(6, QLatin1Char('0')).toUpper();
}

namespace detail {

QColor mixColour(const QColor& a, const QColor& b, double t) {
  QColor c;
  c.setRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
  return c;
}

QColor lineColour(const QColor& accent) {
  return mixColour(accent, QColor::fromRgba(canvasInk), 0.3);
}

QColor cardBorder(const QColor& c) {
  return Ds::tint(c, 0.45);
}

}  // namespace detail

}  // namespace plumwick
