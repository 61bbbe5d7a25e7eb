#pragma once
// The design tokens: text styles, colour functions, motion and the theme.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

namespace plumwick {

// Core colours as 32-bit ARGB.
namespace DsColors {
inline constexpr std::uint32_t accent = 0xFF4F7CF7;
inline constexpr std::uint32_t accentHover = 0xFF3F6BE8;
inline constexpr std::uint32_t ink = 0xFF171A1F;
inline constexpr std::uint32_t muted = 0xFF5E6672;
inline constexpr std::uint32_t hairline = 0xFFE7EBF0;
inline constexpr std::uint32_t popupBorder = 0xFFD5DBE3;
inline constexpr std::uint32_t quiet = 0xFFF3F5F7;
inline constexpr std::uint32_t background = 0xFFFAFBFC;
inline constexpr std::uint32_t danger = 0xFFD64545;
inline constexpr std::uint32_t problem = 0xFFFF9F43;
inline constexpr std::uint32_t done = 0xFF38C793;
inline constexpr std::uint32_t snackAction = 0xFF9DB6FF;
inline constexpr std::uint32_t white = 0xFFFFFFFF;
}  // namespace DsColors

QColor argbColor(std::uint32_t argb);
// Each channel times 255 to the nearest integer, halves away from zero.
std::uint32_t colorArgb(const QColor& c);

struct DsTextStyle {
  QString family;
  double size = 14;
  int weight = 400;
  double height = 1.3;  // line height as a multiple of the size
  double letterSpacing = 0;
  QColor color;
  bool italic = false;

  // The font at this style's size in logical pixels, unhinted.
  QFont font() const;
  double lineHeight() const { return size * height; }
  DsTextStyle withSize(double s) const {
    auto c = *this;
    c.size = s;
    return c;
  }
  DsTextStyle withColor(const QColor& col) const {
    auto c = *this;
    c.color = col;
    return c;
  }
  DsTextStyle withWeight(int w) const {
    auto c = *this;
    c.weight = w;
    return c;
  }
};

// The colour roles of the application theme.
struct DsTheme {
  QColor primary, onPrimary, surface, onSurface, onSurfaceVariant, outline, outlineVariant, error, primaryContainer,
      onPrimaryContainer, background, caret, selection, snackBackground, snackAction;
  QString fontFamily;
  QPalette palette() const;
};

class Ds {
 public:
  static DsTextStyle small(std::optional<QColor> color = std::nullopt);
  static DsTextStyle label(std::optional<QColor> color = std::nullopt);
  static DsTextStyle body(std::optional<QColor> color = std::nullopt);
  static DsTextStyle bodyStrong(std::optional<QColor> color = std::nullopt);
  static DsTextStyle title(std::optional<QColor> color = std::nullopt);
  static DsTextStyle heading();
  static DsTextStyle pageTitle();

  // Blend from white (0) to the colour (1), alpha included.
  static QColor tint(const QColor& color, double amount = 0.13);
  // Blend from the colour toward ink by 0.42.
  static QColor deep(const QColor& color);
  // The duration, or zero while reduced motion is on.
  static int motion(const QWidget* context, int durationMs);
  static bool reducedMotion();
  static void setReducedMotionForTest(std::optional<bool> on);

  static DsTheme theme();
  // The page editor's theme: the application theme set in Nunito.
  static const DsTheme& editorTheme();

 private:
  static DsTextStyle inter(int weight, QColor color, double size, double height = 1.3);
  static DsTextStyle manrope(int weight, QColor color, double size, double height, double spacing = 0);
};

}  // namespace plumwick
