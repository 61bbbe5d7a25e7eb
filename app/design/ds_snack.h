#pragma once
// Snack bars: the one way screens report a problem, confirm an action or
// offer to undo. One bar at a time, floating at the bottom of the window.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>

#include "app/design/ds_icon.h"

class QTimer;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace plumwick {

class DsPressable;

// The content of a snack bar.
struct DsSnackBody {
  DsGlyph icon;
  QColor colour;
  QString title;
  std::optional<QString> message;
  std::optional<QString> details;
  std::optional<int> countdownMs;
};

struct DsSnackAction {
  QString label;
  std::function<void()> onPressed;
};

class DsSnack {
 public:
  static constexpr int problemMs = 10000;
  static constexpr int doneMs = 4000;
  static constexpr int undoMs = 8000;

  // A problem for 10 s: a sentence-case title, what to do, and the caught error's text.
  static void problem(const QWidget* context, const QString& title, const QString& message,
                      const std::optional<QString>& details = std::nullopt);
  // A confirmation for 4 s.
  static void done(const QWidget* context, const QString& text);
  // The text with the action "Undo" and an 8 s countdown bar, for 8 s.
  static void undo(const QWidget* context, const QString& text, std::function<void()> onUndo);

 private:
  static void show(const QWidget* context, DsSnackBody body, int durationMs, std::optional<DsSnackAction> action);
};

class DsSnackBar;

// The snack-bar host of a screen area (the root screen installs one for the
// window). Bars float over the scope's bottom edge.
class DsSnackHost : public QObject {
  Q_OBJECT
 public:
  static DsSnackHost* install(QWidget* scope);
  // The nearest host above `context`, or none.
  static DsSnackHost* of(const QWidget* context);
  // Durations are multiplied by this (tests shorten the 10 s waits).
  static void setTimeScaleForTest(double scale);

  // Hides the shown bar (it leaves with its closing animation), then shows this
  // one. Of the messages that wait for a leaving bar, a new one drops those
  // without an action; the newest waiting message is always shown first.
  void showSnack(DsSnackBody body, int durationMs, std::optional<DsSnackAction> action);
  void hideCurrent();
  // The bar on screen (also while it leaves), or none.
  DsSnackBar* current() const { return shown; }
  int waiting() const { return int(queue.size()); }

 signals:
  void barShown(DsSnackBar* bar);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit DsSnackHost(QWidget* scope);
  struct Pending {
    DsSnackBody body;
    int durationMs;
    std::optional<DsSnackAction> action;
  };
  void showNext();
  void place();
  QWidget* scope;
  QPointer<DsSnackBar> shown;
  std::deque<Pending> queue;
};

// One floating bar: the body and an optional action.
class DsSnackBar : public QWidget {
  Q_OBJECT
 public:
  DsSnackBar(DsSnackBody body, int durationMs, std::optional<DsSnackAction> action, QWidget* parent);
  const DsSnackBody& body() const { return content; }
  int durationMs() const { return duration; }
  bool leaving() const { return isLeaving; }
  bool hasCountdownBar() const { return countdownShown; }
  // The countdown bar's width as a fraction of the row, 1 down to 0.
  double countdownFraction() const;
  DsPressable* actionButton() const { return actionBtn; }
  // The text lines as shown (title, message, details lines).
  QStringList shownLines(double width) const;
  int heightFor(int width) const;
  void enter();
  void leave();

 signals:
  void gone();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void fade(double to, int ms, std::function<void()> then);
  double textWidth(int barWidth) const;
  DsSnackBody content;
  int duration;
  std::optional<DsSnackAction> action;
  DsPressable* actionBtn = nullptr;
  QTimer* timer;
  QVariantAnimation* countdown = nullptr;
  QVariantAnimation* opacityAnim;
  QGraphicsOpacityEffect* effect;
  bool isLeaving = false;
  bool countdownShown = false;
};

}  // namespace plumwick
