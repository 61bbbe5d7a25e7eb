/*
 * Supplies the shared look: colours from ARGB numbers, text styles, the themes with their Qt
 * palette, and animation lengths. Styles stay in logical pixels until font() turns them into a
 * QFont, and derived colours all go through one linear blend. Animation lengths pass through a
 * single switch that can turn motion off.
 */
#include "app/design/ds.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace plumwick {
namespace {

// Returned by reference, so the test setter and reducedMotion share one variable.
std::optional<bool>& reducedOverride() {
  static std::optional<bool> v;
  return v;
}

// Sizes are logical pixels; Qt's font sizes are points at the screen's logical dpi.
double logicalDpi() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->logicalDotsPerInchY() : 96.0;
}

// Mixes all four channels, alpha included. `t` is not clamped and should stay within 0 to 1: from
// 1.0 to 0.5 at 0.18 a channel becomes 0.91.
QColor blend(const QColor& from, const QColor& to, double t) {
  QColor c;
  c.setRgbF(
      float(from.redF() + (to.redF() - from.redF()) * t), float(from.greenF() + (to.greenF() - from.greenF()) * t),
      float(from.blueF() + (to.blueF() - from.blueF()) * t), float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
  return c;
}

}  // namespace

QColor argbColor(std::uint32_t argb) {
  QColor c;
  c.setRgbF(float(((argb >> 16) & 0xff) / 255.0), float(((argb >> 8) & 0xff) / 255.0), float((argb & 0xff) / 255.0),
            float(((argb >> 24) & 0xff) / 255.0));
  return c;
}

std::uint32_t colorArgb(const QColor& c) {
  // Rounding matters: a channel that comes back as 22.9999 must give 23 for argbColor's number to
  // survive the round trip.
  auto ch = [](float v) { return std::uint32_t(std::lround(double(v) * 255.0)) & 0xff; };
  return ch(c.alphaF()) << 24 | ch(c.redF()) << 16 | ch(c.greenF()) << 8 | ch(c.blueF());
}

// Line height and colour have no place in a QFont, so text drawing must take them from the style.
QFont DsTextStyle::font() const {
  QFont f;
  f.setFamilies({family});
  // At 96 dpi a size of 13 becomes 9.75 points, which is 13 pixels again on screen.
  f.setPointSizeF(size * 72.0 / logicalDpi());
  f.setWeight(QFont::Weight(weight));
  f.setItalic(italic);
  f.setHintingPreference(QFont::PreferNoHinting);
  if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return f;
}

DsTextStyle Ds::inter(int weight, QColor color, double size, double height) {
  return DsTextStyle{"Inter", size, weight, height, 0, color, false};
}

DsTextStyle Ds::manrope(int weight, QColor color, double size, double height, double spacing) {
  return DsTextStyle{"Manrope", size, weight, height, spacing, color, false};
}

DsTextStyle Ds::small(std::optional<QColor> color) {
  return inter(500, color.value_or(argbColor(DsColors::muted)), 12);
}
DsTextStyle Ds::label(std::optional<QColor> color) {
  return inter(500, color.value_or(argbColor(DsColors::muted)), 13);
}
DsTextStyle Ds::body(std::optional<QColor> color) {
  return inter(400, color.value_or(argbColor(DsColors::ink)), 15, 1.5);
}
DsTextStyle Ds::bodyStrong(std::optional<QColor> color) {
  return inter(600, color.value_or(argbColor(DsColors::ink)), 15, 1.5);
}
DsTextStyle Ds::title(std::optional<QColor> color) {
  return manrope(700, color.value_or(argbColor(DsColors::ink)), 16, 1.25);
}
DsTextStyle Ds::heading() {
  return manrope(700, argbColor(DsColors::ink), 22, 1.2, -0.2);
}
DsTextStyle Ds::pageTitle() {
  return manrope(800, argbColor(DsColors::ink), 30, 1.15, -0.4);
}

QColor Ds::tint(const QColor& color, double amount) {
  return blend(argbColor(DsColors::white), color, amount);
}
QColor Ds::deep(const QColor& color) {
  return blend(color, argbColor(DsColors::ink), 0.42);
}

bool Ds::reducedMotion() {
  if (reducedOverride()) return *reducedOverride();
  // Read once, on the first call without an override; later changes to the environment have no
  // effect. Unset, empty and "0" mean full motion, any other value, even "false", reduces it.
  static const bool fromEnv = [] {
    const QByteArray v = qgetenv("PLUMWICK_REDUCED_MOTION");
    return !v.isEmpty() && v != "0";
  }();
  return fromEnv;
}

void Ds::setReducedMotionForTest(std::optional<bool> on) {
  reducedOverride() = on;
}

// The widget plays no part in the result; a length of 0 stands for no animation.
int Ds::motion(const QWidget*, int durationMs) {
  return reducedMotion() ? 0 : durationMs;
}

DsTheme Ds::theme() {
  DsTheme t;
  t.primary = argbColor(DsColors::accent);
  t.onPrimary = argbColor(DsColors::white);
  t.surface = argbColor(DsColors::white);
  t.onSurface = argbColor(DsColors::ink);
  t.onSurfaceVariant = argbColor(DsColors::muted);
  t.outline = t.outlineVariant = argbColor(DsColors::hairline);
  t.error = argbColor(DsColors::danger);
  // The container colours, caret and selection derive from `primary`, so it has to be set before
  // them.
  t.primaryContainer = tint(t.primary, 0.14);
  t.onPrimaryContainer = deep(t.primary);
  t.background = argbColor(DsColors::background);
  t.caret = t.primary;
  t.selection = t.primary;
  t.selection.setAlphaF(0.25f);
  t.snackBackground = argbColor(DsColors::ink);
  t.snackAction = argbColor(DsColors::snackAction);
  t.fontFamily = "Inter";
  return t;
}

const DsTheme& Ds::editorTheme() {
  // Built on the first call and kept, so the reference stays valid; it differs from theme() only
  // in its font family.
  static const DsTheme t = [] {
    DsTheme e = theme();
    e.fontFamily = "Nunito";
    return e;
  }();
  return t;
}

// Setting a role without a colour group fills the active, inactive and disabled groups alike, so
// disabled widgets get no greyer text from this palette.
QPalette DsTheme::palette() const {
  QPalette p;
  p.setColor(QPalette::Window, background);
  p.setColor(QPalette::WindowText, onSurface);
  p.setColor(QPalette::Base, surface);
  p.setColor(QPalette::AlternateBase, argbColor(DsColors::quiet));
  p.setColor(QPalette::Text, onSurface);
  p.setColor(QPalette::Button, surface);
  p.setColor(QPalette::ButtonText, onSurface);
  p.setColor(QPalette::Highlight, selection);
  p.setColor(QPalette::HighlightedText, onSurface);
  p.setColor(QPalette::PlaceholderText, [this] {
    QColor c = onSurfaceVariant;
    c.setAlphaF(0.7f);
    return c;
  }());
  p.setColor(QPalette::Link, primary);
  return p;
}

}  // namespace plumwick
