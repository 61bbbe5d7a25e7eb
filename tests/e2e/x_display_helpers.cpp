/*
 * Drives a program on a private X display by running command-line clients against it and reading
 * their exit status, output or picture. Input, window lookup and screenshots go through run(),
 * which points DISPLAY at the test's server and leaves the reason for a failure in a shared string
 * that a later success does not clear. dragArgs() builds its chain without running it, so the same
 * chain can go to drag() or to start(), which leaves its client running. The free functions at the
 * end compute points along a path and look for ink near them in a screenshot.
 */
#include "tests/e2e/x_display_helpers.h"

#include <QFile>
#include <QRegularExpression>
#include <cmath>

#include "tests/e2e/program_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick::test {

QProcessEnvironment XDisplay::programEnv(const QString& home) const {
  QProcessEnvironment env = test::programEnv(home);
  // The tests run offscreen; this program is to be seen and touched.
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", server.name());
  // With this variable left in, a client that prefers Wayland could open on the desktop session
  // instead of the test's display.
  env.remove("WAYLAND_DISPLAY");
  return env;
}

std::optional<QByteArray> XDisplay::run(const QString& tool, const QStringList& args, int timeoutMs) const {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", server.name());
  p.setProcessEnvironment(env);
  p.start(tool, args);
  if (!p.waitForStarted(10000)) {
    error = tool + " did not start (scripts/setup.sh installs it): " + p.errorString();
    return std::nullopt;
  }
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    // The second wait reaps the killed child, so the QProcess is not destroyed while it still
    // runs.
    p.waitForFinished(5000);
    error = tool + " did not finish";
    return std::nullopt;
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    // The arguments are cut to 200 characters because a drag adds five of them for each point.
    error = tool + " " + args.join(' ').left(200) + " failed with " + QString::number(p.exitCode()) + ": " +
            QString::fromLocal8Bit(p.readAllStandardError());
    return std::nullopt;
  }
  return p.readAllStandardOutput();
}

QImage XDisplay::grab() const {
  const QString file = scratch.filePath("screen.png");
  // The old picture goes first, so a grab that writes nothing cannot be mistaken for a fresh one.
  QFile::remove(file);
  if (!run(QString(PLUMWICK_BUILD_DIR) + "/test-programs/screen_grab", {file})) return {};
  QImage shot(file);
  if (shot.isNull()) error = "the screenshot is no picture";
  return shot.convertToFormat(QImage::Format_RGB32);
}

std::optional<QRect> XDisplay::window(qint64 pid, int timeoutMs) const {
  std::optional<QRect> found;
  waitUntil(
      [&] {
        // A failed or empty search counts as "not yet" and is tried again. Such a miss may leave
        // its reason in `error` even when a later try finds the window.
        const auto ids = run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
        if (!ids || ids->trimmed().isEmpty()) return false;
        const QByteArray id = ids->trimmed().split('\n').first();
        const auto shell = run("xdotool", {"getwindowgeometry", "--shell", QString::fromLatin1(id)});
        if (!shell) return false;
        QHash<QString, int> v;
        // The output is NAME=value lines such as WIDTH=1280. A missing name or a value that is no
        // number reads as 0, which the size check below turns into another try.
        for (const QByteArray& line : shell->split('\n')) {
          const int eq = line.indexOf('=');
          if (eq > 0) v[QString::fromLatin1(line.left(eq))] = line.mid(eq + 1).toInt();
        }
        if (v.value("WIDTH") <= 0 || v.value("HEIGHT") <= 0) return false;
        found = QRect(v.value("X"), v.value("Y"), v.value("WIDTH"), v.value("HEIGHT"));
        return true;
      },
      timeoutMs);
  return found;
}

namespace {

QStringList at(QPoint p) {
  return {QString::number(p.x()), QString::number(p.y())};
}

}  // namespace

bool XDisplay::moveTo(QPoint p) const {
  return run("xdotool", QStringList{"mousemove"} + at(p)).has_value();
}

bool XDisplay::click(QPoint p) const {
  // The pointer rests 50 ms on the target before the press, so the program can take in the move
  // first. One chain keeps other process starts out of that gap.
  return run("xdotool", QStringList{"mousemove"} + at(p) + QStringList{"sleep", "0.05", "click", "1"}).has_value();
}

QStringList dragArgs(const std::vector<QPoint>& path, int stepMs, bool press, bool release) {
  QStringList args;
  if (path.empty()) return args;
  // One chain, so the samples keep their spacing in time.
  const QString step = QString::number(stepMs / 1000.0, 'f', 3);
  // With `press` the first point is spent on the button press, so the loop starts at the second.
  // For (0,0), (10,0) at 8 ms the chain is: mousemove 0 0 sleep 0.05 mousedown 1 sleep 0.008
  // mousemove 10 0 mouseup 1.
  size_t from = 0;
  if (press) {
    args = QStringList{"mousemove"} + at(path.front()) + QStringList{"sleep", "0.05", "mousedown", "1"};
    from = 1;
  }
  for (size_t i = from; i < path.size(); ++i) args += QStringList{"sleep", step, "mousemove"} + at(path[i]);
  if (release) args += QStringList{"mouseup", "1"};
  return args;
}

bool XDisplay::drag(const std::vector<QPoint>& path, int stepMs) const {
  return !path.empty() && run("xdotool", dragArgs(path, stepMs)).has_value();
}

std::unique_ptr<QProcess> XDisplay::start(const QString& tool, const QStringList& args) const {
  auto p = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", server.name());
  p->setProcessEnvironment(env);
  p->start(tool, args);
  // The process is returned even when it did not start, so the caller has to look at its state.
  // Destroying the returned object kills a client that still runs.
  if (!p->waitForStarted(10000)) error = tool + " did not start (scripts/setup.sh installs it): " + p->errorString();
  return p;
}

bool XDisplay::key(const QString& keys) const {
  return run("xdotool", {"key", "--clearmodifiers", keys}).has_value();
}

std::vector<QPoint> alongPolyline(const std::vector<QPoint>& corners, double step) {
  std::vector<QPoint> out;
  if (corners.empty()) return out;
  out.push_back(corners.front());
  for (size_t i = 1; i < corners.size(); ++i) {
    const QPointF a = corners[i - 1], b = corners[i];
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    // Rounding up keeps the spacing at or below `step` and lands on each corner: a length of 25
    // with step 10 gives 3 parts of about 8.3. Two equal corners have length 0 and still add one
    // point. `step` must be above 0.
    const int n = std::max(1, int(std::ceil(length / step)));
    for (int k = 1; k <= n; ++k) out.push_back((a + (b - a) * (double(k) / n)).toPoint());
  }
  return out;
}

bool isInk(QRgb pixel) {
  // qGray weighs the channels, so a strong colour counts as well: pure red gives 87 and is ink.
  return qGray(pixel) < 150;
}

int inkedCount(const QImage& shot, const std::vector<QPoint>& points, int radius) {
  int count = 0;
  for (const QPoint& p : points) {
    bool ink = false;
    // The neighbourhood is a square, 5 by 5 pixels for radius 2. Positions outside the picture are
    // skipped, so a null image counts 0.
    for (int dy = -radius; dy <= radius && !ink; ++dy)
      for (int dx = -radius; dx <= radius && !ink; ++dx) {
        const QPoint q = p + QPoint(dx, dy);
        ink = shot.rect().contains(q) && isInk(shot.pixel(q));
      }
    count += ink;
  }
  return count;
}

}  // namespace plumwick::test
