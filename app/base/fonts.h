#pragma once
// The font files shipped in data/fonts, registered once at start.
#include <QFont>
#include <QString>
#include <QStringList>

namespace plumwick {

enum class IconStyle { Regular, Bold, Fill, Duotone };

// Registers every font file in `folder`; gives the families it added.
QStringList registerAppFonts(const QString& folder);
// The family name of an icon font style as registration gave it.
QString iconFamily(IconStyle style);
QFont iconFont(IconStyle style, double size);

}  // namespace plumwick
