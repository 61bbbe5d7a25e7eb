/*
 * Derives two independent flags from the input events that pass through the application object.
 * Event filters installed on that object look at each event and let it go on. The navigation flag
 * is a DsNotifier, set by one watcher and cleared by another, so its observers hear changes; the
 * last-input flag is a plain static that callers poll. Both are set up on first use and need the
 * application object to exist by then.
 */
#include "app/design/keyboard_nav.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <functional>

namespace plumwick {
namespace {

bool isPointerDown(QEvent::Type t) {
  return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick || t == QEvent::TouchBegin ||
         t == QEvent::TabletPress;
}

bool isPointer(QEvent::Type t) {
  switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::HoverEnter:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

// Application-wide watcher; it only looks, every event goes on.
class Watcher : public QObject {
 public:
  Watcher(std::function<void(QEvent*)> look) : look(std::move(look)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    look(e);
    return false;
  }

 private:
  std::function<void(QEvent*)> look;
};

// The application owns the watcher, so callers have nothing to release and no way to stop it.
void watch(std::function<void(QEvent*)> look) {
  auto* w = new Watcher(std::move(look));
  w->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(w);
}

// The same event reaches the filter once per receiver it propagates to; the
// flags are idempotent, so that is harmless.
bool isNavKey(QEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  switch (static_cast<QKeyEvent*>(e)->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
      return true;
    default:
      return false;
  }
}

}  // namespace

void listenForKeyboardNav(DsNotifier& notifier) {
  // The watcher can outlive the notifier it was given; the QPointer then reads null and the key is
  // ignored.
  QPointer<DsNotifier> target(&notifier);
  watch([target](QEvent* e) {
    if (target && isNavKey(e)) target->setValue(true);
  });
}

DsNotifier& keyboardNav() {
  static DsNotifier* nav = [] {
    auto* n = new DsNotifier(QCoreApplication::instance());
    listenForKeyboardNav(*n);
    QPointer<DsNotifier> target(n);
    watch([target](QEvent* e) {
      if (target && isPointerDown(e->type())) target->setValue(false);
    });
    return n;
  }();
  return *nav;
}

bool lastInputWasKey() {
  static bool flag = false;
  // The static initialiser runs once, so repeated calls add no further watchers. The first call
  // returns false, since nothing has been seen yet.
  static const bool installed = [] {
    watch([](QEvent* e) {
      const auto t = e->type();
      if (t == QEvent::KeyPress || t == QEvent::KeyRelease)
        flag = true;
      else if (isPointer(t))
        flag = false;
    });
    return true;
  }();
  (void)installed;
  return flag;
}

}  // namespace plumwick
