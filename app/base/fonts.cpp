#include "app/base/fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace plumwick {

QStringList registerAppFonts(const QString& folder) {
  QStringList families;
  const QDir dir(folder);
  for (const QString& name : dir.entryList({"*.ttf", "*.otf"}, QDir::Files, QDir::Name)) {
    const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
    if (id < 0) continue;
    for (const QString& f : QFontDatabase::applicationFontFamilies(id))
      if (!families.contains(f)) families << f;
  }
  return families;
}

QString iconFamily(IconStyle style) {
  switch (style) {
    case IconStyle::Regular:
      return "Phosphor";
    case IconStyle::Bold:
      return "Phosphor-Bold";
    case IconStyle::Fill:
      return "Phosphor-Fill";
    case IconStyle::Duotone:
      return "Phosphor-Duotone";
  }
  return "Phosphor";
}

QFont iconFont(IconStyle style, double size) {
  QFont f;
  f.setFamilies({iconFamily(style)});
  f.setPointSizeF(size * 72.0 /
                  (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchY() : 96.0));
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

}  // namespace plumwick
