#pragma once
// An X server of a test's own (Xvfb), the real program's window on it,
// synthetic mouse and keys through xdotool and screenshots of the whole screen
// (test-programs/screen_grab).
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

#include "tests/support/xvfb.h"

namespace plumwick::test {

class XDisplay {
 public:
  // Empty when the server runs, else why it does not.
  const QString& failure() const { return server.failure(); }
  // ":N".
  const QString& name() const { return server.name(); }

  // The program's environment for `home`: automation on, drawn on this
  // display through the xcb platform.
  QProcessEnvironment programEnv(const QString& home) const;

  // Runs an X client on this display; its standard output, or nullopt when it
  // failed (the reason in `lastError`).
  std::optional<QByteArray> run(const QString& tool, const QStringList& args, int timeoutMs = 20000) const;
  const QString& lastError() const { return error; }

  // The root window; a null image when it could not be taken.
  QImage grab() const;
  // The frame of the visible top-level window of process `pid`, in screen
  // pixels, once it is mapped; nullopt after `timeoutMs`.
  std::optional<QRect> window(qint64 pid, int timeoutMs = 20000) const;

  // Mouse and keys, sent through the XTEST extension as a real device would.
  bool click(QPoint at) const;
  bool moveTo(QPoint at) const;
  // Presses the left button at the first point, moves through the others
  // `stepMs` apart and releases at the last one.
  bool drag(const std::vector<QPoint>& path, int stepMs = 8) const;
  // An X client left running on this display, for input that goes on while
  // the test looks at the screen.
  std::unique_ptr<QProcess> start(const QString& tool, const QStringList& args) const;
  bool key(const QString& keys) const;

 private:
  Xvfb server;
  QTemporaryDir scratch;
  mutable QString error;
};

// xdotool's arguments for moving through `path` `stepMs` apart, the left
// button pressed at its first point and released at its last when asked.
QStringList dragArgs(const std::vector<QPoint>& path, int stepMs, bool press = true, bool release = true);

// Points every `step` pixels along the polyline through `corners`.
std::vector<QPoint> alongPolyline(const std::vector<QPoint>& corners, double step);

// Ink is a pixel clearly darker than the paper.
bool isInk(QRgb pixel);
// How many of `points` have an ink pixel within `radius` of them.
int inkedCount(const QImage& shot, const std::vector<QPoint>& points, int radius = 2);

}  // namespace plumwick::test
