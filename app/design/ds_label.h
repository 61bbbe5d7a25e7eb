#pragma once
// A plain-text label in a kit text style, and the hairline rule between parts.
#include <QLabel>
#include <QString>

#include "app/design/ds.h"

namespace plumwick {

// Shows `s` as plain text (never rich text, whatever it holds) in the style's
// font and colour, wrapping at words when `wrap`.
QLabel* dsLabel(const QString& s, const DsTextStyle& style, bool wrap, QWidget* parent = nullptr);

// A full-width line 1 px high in the hairline colour.
QWidget* dsHairline(QWidget* parent = nullptr);

}  // namespace plumwick
