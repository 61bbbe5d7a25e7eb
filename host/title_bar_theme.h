#pragma once
// The title bar follows the desktop's light or dark colour scheme.
#include <QDBusVariant>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace plumwick::host {

// Reads whether the desktop wants light applications; nothing when the
// scheme cannot be read.
class ThemeProbe {
 public:
  virtual ~ThemeProbe() = default;
  virtual void readLightTheme(std::function<void(std::optional<bool> light)> done) = 0;
};

// Tells the window system to draw a window's title bar dark or light.
class TitleBarHint {
 public:
  virtual ~TitleBarHint() = default;
  virtual void setDark(QWidget& window, bool dark) = 0;
};

// The desktop portal's "color-scheme" (1 dark, 2 light, 0 no preference,
// which is light), else the palette the desktop gave at start.
class DesktopThemeProbe : public ThemeProbe {
 public:
  DesktopThemeProbe();
  void readLightTheme(std::function<void(std::optional<bool> light)> done) override;

 private:
  std::optional<bool> paletteLight;
};

// On X11 the "_GTK_THEME_VARIANT" property of the window; elsewhere nothing.
class X11TitleBarHint : public TitleBarHint {
 public:
  void setDark(QWidget& window, bool dark) override;
};

// Sets the title bar from the probe now and again whenever the desktop says
// its colour scheme changed. The window must outlive nothing here: a reading
// that arrives after the window is gone is dropped.
class TitleBarTheme : public QObject {
  Q_OBJECT
 public:
  TitleBarTheme(QWidget* window, std::shared_ptr<ThemeProbe> probe, std::shared_ptr<TitleBarHint> hint);
  // Reads the scheme and sets the title bar when the reading succeeds.
  void apply();
  // Follows the portal's change signal on the session bus.
  void watchDesktop();

 private slots:
  void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  QPointer<QWidget> window;
  std::shared_ptr<ThemeProbe> probe;
  std::shared_ptr<TitleBarHint> hint;
};

// A colour-scheme number of the portal as "light": 1 is dark, 0 and 2 light.
std::optional<bool> lightFromColorScheme(std::optional<quint32> scheme);

}  // namespace plumwick::host
