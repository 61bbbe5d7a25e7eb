/*
 * Registers font files with Qt, either all at once or split into those for the first frame and a
 * pending list. registerFirstFonts() fills that list, registerPendingFont() takes one file off per
 * call and ensureAppFonts() empties it. One mutex guards the list and is held while pending fonts
 * are added, so a second caller waits until they are usable. An atomic flag mirrors whether the
 * list holds anything, which lets ensureAppFonts() return without the lock.
 */
#include "app/base/fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <atomic>
#include <mutex>

namespace plumwick {
namespace {

std::mutex pendingLock;
QStringList pendingFiles;  // paths, in name order
std::atomic<bool> anyPending{false};

void addFile(const QString& path, QStringList& families) {
  const int id = QFontDatabase::addApplicationFont(path);
  // A file that Qt cannot load is skipped and the rest still register.
  if (id < 0) return;
  for (const QString& f : QFontDatabase::applicationFontFamilies(id))
    if (!families.contains(f)) families << f;
}

QStringList fontFiles(const QDir& dir) {
  return dir.entryList({"*.ttf", "*.otf"}, QDir::Files, QDir::Name);
}

}  // namespace

QStringList registerAppFonts(const QString& folder) {
  QStringList families;
  const QDir dir(folder);
  for (const QString& name : fontFiles(dir)) addFile(dir.filePath(name), families);
  return families;
}

bool isFirstFrameFont(const QString& fileName) {
  // The interface is set in Inter upright and Manrope, with the icon fonts;
  // notes (Nunito, the code and maths fonts) and Inter's italics and extreme
  // weights wait until the first frame is out.
  static const QStringList inter{"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf",
                                 "Inter-ExtraBold.otf"};
  return inter.contains(fileName) || fileName.startsWith("Manrope-") || fileName.startsWith("Phosphor");
}

QStringList registerFirstFonts(const QString& folder) {
  QStringList families;
  const QDir dir(folder);
  QStringList later;
  for (const QString& name : fontFiles(dir)) {
    if (isFirstFrameFont(name))
      addFile(dir.filePath(name), families);
    else
      later << dir.filePath(name);
  }
  std::lock_guard g(pendingLock);
  // Appends, so files still pending from an earlier call are kept.
  pendingFiles += later;
  anyPending = !pendingFiles.isEmpty();
  return families;
}

bool registerPendingFont() {
  std::lock_guard g(pendingLock);
  if (pendingFiles.isEmpty()) return false;
  QStringList families;
  addFile(pendingFiles.takeFirst(), families);
  // Updated only after the font is added: cleared earlier, it would let ensureAppFonts() on
  // another thread return while the last font is still missing.
  anyPending = !pendingFiles.isEmpty();
  // Already false for the call that registers the last file: two pending files give true, then
  // false.
  return anyPending;
}

void ensureAppFonts() {
  if (!anyPending.load(std::memory_order_acquire)) return;
  std::lock_guard g(pendingLock);
  QStringList families;
  for (const QString& path : pendingFiles) addFile(path, families);
  pendingFiles.clear();
  anyPending = false;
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
  // Converts pixels at the screen's logical density to points: 16 at 96 dpi gives 16 * 72 / 96 =
  // 12. Without a screen, 96 is assumed.
  f.setPointSizeF(size * 72.0 /
                  (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchY() : 96.0));
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

}  // namespace plumwick
