#pragma once
// The font files shipped in data/fonts, registered once at start.
#include <QFont>
#include <QString>
#include <QStringList>

namespace plumwick {

enum class IconStyle { Regular, Bold, Fill, Duotone };

// Registers every font file in `folder`; gives the families it added.
QStringList registerAppFonts(const QString& folder);

// Start-up in two steps: registerFirstFonts registers the files the first
// frame draws with (the interface's families and the icons) and keeps the
// others pending; registerPendingFont registers one of those, false when none
// is left. ensureAppFonts registers whatever is still pending at once: every
// measurer of styled text calls it, so no layout is ever made with a
// fallback font. All three are safe from any thread.
QStringList registerFirstFonts(const QString& folder);
bool registerPendingFont();
void ensureAppFonts();
// Whether a file belongs to the first frame's set (by its file name).
bool isFirstFrameFont(const QString& fileName);

// The family name of an icon font style as registration gave it.
QString iconFamily(IconStyle style);
QFont iconFont(IconStyle style, double size);

}  // namespace plumwick
