/*
 * Sets a window's title bar to dark or light from the desktop's colour scheme. A reading starts in
 * TitleBarTheme::apply, goes to the probe, which asks the portal over the session bus without
 * blocking, and comes back through a callback that passes the inverted answer to the hint. The
 * palette judged when the probe was built stands in when the portal gives no usable number. A
 * change signal from the portal only starts another reading, so its own value is not interpreted.
 */
#include "host/title_bar_theme.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace plumwick::host {

namespace {

constexpr char portalService[] = "org.freedesktop.portal.Desktop";
constexpr char portalPath[] = "/org/freedesktop/portal/desktop";
constexpr char portalSettings[] = "org.freedesktop.portal.Settings";
constexpr char appearance[] = "org.freedesktop.appearance";
constexpr char colorScheme[] = "color-scheme";

// Unwraps at most three variant layers, so a strangely nested reply cannot keep the loop going. A
// value that does not convert gives nullopt and not 0, because 0 would count as a light scheme.
std::optional<quint32> schemeNumber(QVariant value) {
  // The portal wraps the value in one variant, older versions in two.
  for (int i = 0; i < 3 && value.userType() == qMetaTypeId<QDBusVariant>(); ++i)
    value = qvariant_cast<QDBusVariant>(value).variant();
  bool ok = false;
  const quint32 n = value.toUInt(&ok);
  if (!ok) return std::nullopt;
  return n;
}

// Waits for one round trip to the X server. The 0 lets the server create an atom that does not
// exist yet, so XCB_ATOM_NONE here means that the request failed. The reply is allocated by xcb
// and belongs to the caller; free accepts the null of a failed request.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  const auto cookie = xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(reply);
  return result;
}

}  // namespace

std::optional<bool> lightFromColorScheme(std::optional<quint32> scheme) {
  if (!scheme) return std::nullopt;
  switch (*scheme) {
    case 0:
    case 2:
      return true;
    case 1:
      return false;
    // An unknown number is no answer rather than a guess, so the caller can use its fallback.
    default:
      return std::nullopt;
  }
}

DesktopThemeProbe::DesktopThemeProbe() {
  // Only a real desktop platform gives its own palette; the module replaces
  // the application palette later, so it is read once here.
  const QString platform = QGuiApplication::platformName();
  if (platform == "xcb" || platform.startsWith("wayland")) {
    const QPalette palette = QGuiApplication::palette();
    // A background at least as light as its text means a light theme: lightness 240 against 30
    // gives true, 30 against 240 gives false, and equal values count as light. On other platforms
    // the field stays empty.
    paletteLight = palette.color(QPalette::Window).lightness() >= palette.color(QPalette::WindowText).lightness();
  }
}

void DesktopThemeProbe::readLightTheme(std::function<void(std::optional<bool> light)> done) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // A local copy lets the reply handler capture the value instead of this, so the handler does not
  // depend on the probe still existing.
  const std::optional<bool> fallback = paletteLight;
  // Without a bus, done runs before this method returns; otherwise it runs later from the event
  // loop. Callers have to cope with both.
  if (!bus.isConnected()) {
    done(fallback);
    return;
  }
  QDBusMessage message = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, "Read");
  message << QString(appearance) << QString(colorScheme);
  // After 2000 ms without an answer the call finishes with an error message, which takes the
  // fallback path below. The watcher has no parent, so its handler has to free it.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 2000));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, fallback, done](QDBusPendingCallWatcher*) {
    // The watcher is still emitting its signal here, so it may only be deleted once control is
    // back in the event loop.
    watcher->deleteLater();
    const QDBusMessage reply = watcher->reply();
    std::optional<bool> light;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
      light = lightFromColorScheme(schemeNumber(reply.arguments().first()));
    // This tests whether a value is present, not what it is: a portal answer of false (dark) still
    // wins over a light fallback.
    done(light ? light : fallback);
  });
}

void X11TitleBarHint::setDark(QWidget& window, bool dark) {
  // The interface is null when the application does not run on X11, which makes the call do
  // nothing there.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  const xcb_atom_t variant = atom(connection, "_GTK_THEME_VARIANT");
  const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
  if (variant == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return;
  const QByteArray value = dark ? "dark" : "light";
  // Format 8 makes the length a count of bytes, 4 for "dark" and 5 for "light", without a
  // terminating zero.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), variant, utf8, 8,
                      quint32(value.size()), value.constData());
  // xcb only buffers the request, so without the flush it could stay unsent.
  xcb_flush(connection);
}

// The window is also the QObject parent, so this object is deleted along with it.
TitleBarTheme::TitleBarTheme(QWidget* window, std::shared_ptr<ThemeProbe> probe, std::shared_ptr<TitleBarHint> hint)
    : QObject(window), window(window), probe(std::move(probe)), hint(std::move(hint)) {}

void TitleBarTheme::apply() {
  // The answer may come after this object is gone, so the callback holds a guarded pointer that
  // turns null instead of a bare this.
  QPointer<TitleBarTheme> self(this);
  probe->readLightTheme([self](std::optional<bool> light) {
    if (!self || !self->window || !light) return;
    self->hint->setDark(*self->window, !*light);
  });
}

void TitleBarTheme::watchDesktop() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // The slot is found by its text signature, so the parameter types here must keep matching those
  // of portalSettingChanged.
  bus.connect(portalService, portalPath, portalSettings, "SettingChanged", this,
              SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

void TitleBarTheme::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant&) {
  // The value is read anew, as at start, so both paths agree.
  if (group == appearance && key == colorScheme) apply();
}

}  // namespace plumwick::host
