/*
 * Collects timed text lines and frame statistics in one process-wide record and formats them as a
 * plain-text report. once and note add lines up to a shared cap, while frame updates the counters,
 * fed by the frame clock after hookFrames. report joins both with facts about the machine and
 * window. A separate pinch log appends to a file of its own and does nothing until a path is set.
 */
#include "app/base/trace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "app/base/app_module.h"
#include "app/base/frame_clock.h"

namespace plumwick {
namespace {

struct TraceData {
  QElapsedTimer watch;
  std::function<qint64()> clock;
  QStringList lines;
  QSet<QString> seen;
  FrameStats stats;
  bool hooked = false;
  std::function<void(ReportFacts&)> viewProbe;
};

TraceData& data() {
  static TraceData d;
  return d;
}

// A test clock wins over the stopwatch. Otherwise the first call starts the stopwatch, so all
// times count from that first use and not from program start.
qint64 nowMs() {
  auto& d = data();
  if (d.clock) return d.clock();
  if (!d.watch.isValid()) d.watch.start();
  return d.watch.elapsed();
}

void append(const QString& text) {
  const QString line = Trace::line(nowMs(), text);
  data().lines.append(line);
  // Programs that drive us read the trace as it is written.
  if (automationRun()) std::fprintf(stderr, "trace: %s\n", qPrintable(line));
}

QString envOrDash(const char* name) {
  // A variable that is set but empty shows as empty text; the dash is kept for one that is not
  // set.
  const QByteArray v = qgetenv(name);
  return qEnvironmentVariableIsSet(name) ? QString::fromLocal8Bit(v) : QStringLiteral("-");
}

// Keeps a whole value recognizable as a real: 2 gives "2.0", 1.25 stays as it is, and an exponent
// form such as "1e+20" gets no suffix.
QString decimal(double v) {
  QString s = QString::number(v, 'g', 15);
  if (!s.contains('.') && !s.contains('e')) s += ".0";
  return s;
}

struct PinchLog {
  QString file;
  int calls = 0;
};
PinchLog& pinch() {
  static PinchLog p;
  return p;
}

}  // namespace

int Trace::viewChanges = 0;

// The number is padded to six places so the lines align; a longer one is not cut.
QString Trace::line(qint64 ms, const QString& text) {
  return QString::number(ms).rightJustified(6, ' ') + " ms  " + text;
}

void Trace::once(const QString& text) {
  auto& d = data();
  nowMs();  // the stopwatch starts at the first use
  // A text refused by the cap is not marked as seen. Lines written by note never enter seen, so
  // the same text can still be added here once.
  if (d.lines.size() >= maxLines || d.seen.contains(text)) return;
  d.seen.insert(text);
  append(text);
}

void Trace::note(const QString& text) {
  auto& d = data();
  // Called for its side effect: the stopwatch starts even if the cap then drops the text.
  nowMs();
  if (d.lines.size() >= maxLines) return;
  append(text);
}

void Trace::hookFrames() {
  auto& d = data();
  // Registers a single callback however often this is called; a second one would count each frame
  // twice.
  if (d.hooked) return;
  d.hooked = true;
  FrameClock::instance().onFrame([](double build, double raster) { Trace::frame(build, raster); });
}

void Trace::frame(double buildMs, double rasterMs) {
  auto& s = data().stats;
  // Whole milliseconds toward zero, kept in range whatever the clock says.
  auto whole = [](double ms) { return std::isfinite(ms) ? int(std::clamp(std::trunc(ms), 0.0, 1e9)) : 0; };
  const int build = whole(buildMs);
  const int raster = whole(rasterMs);
  ++s.frames;
  // The comparison uses truncated values: 16.9 ms becomes 16 and is not slow, 17.0 ms is. Values
  // that are not finite or are negative count as 0.
  if (build > 16) ++s.slowBuilds;
  if (raster > 16) ++s.slowRasters;
  s.maxBuildMs = std::max(s.maxBuildMs, build);
  s.maxRasterMs = std::max(s.maxRasterMs, raster);
}

void Trace::setViewProbe(std::function<void(ReportFacts&)> probe) {
  data().viewProbe = std::move(probe);
}

QString Trace::report() {
  ReportFacts facts;
  facts.osVersion = QSysInfo::prettyProductName();
  facts.cpuCores = QThread::idealThreadCount();
  // The probe supplies the window facts. If windowPixels stays unset, the report prints "?" for
  // the window.
  if (const auto& probe = data().viewProbe) {
    probe(facts);
  }
  return report(facts);
}

QString Trace::report(const ReportFacts& facts) {
  const auto& d = data();
  const auto& s = d.stats;
  QStringList out;
  out << "Plumwick timing details";
  out << QString("version %1, linux %2").arg(PLUMWICK_VERSION, facts.osVersion);
  QString window = "?";
  if (facts.windowPixels)
    window = QString("%1x%2 px, scale %3")
                 .arg(facts.windowPixels->width())
                 .arg(facts.windowPixels->height())
                 .arg(decimal(facts.devicePixelRatio));
  out << QString("cpu cores %1, window %2").arg(facts.cpuCores).arg(window);
  out << QString("session %1, desktop %2, gdk backend %3, software GL %4")
             .arg(envOrDash("XDG_SESSION_TYPE"), envOrDash("XDG_CURRENT_DESKTOP"), envOrDash("GDK_BACKEND"),
                  envOrDash("LIBGL_ALWAYS_SOFTWARE"));
  out << QString(
             "running for %1 s: %2 frames, build over 16 ms: %3 (max %4 ms), raster over 16 ms: %5 (max %6 ms), "
             "view changes: %7")
             .arg(QString::number(double(nowMs()) / 1000.0, 'f', 1))
             .arg(s.frames)
             .arg(s.slowBuilds)
             .arg(s.maxBuildMs)
             .arg(s.slowRasters)
             .arg(s.maxRasterMs)
             .arg(viewChanges);
  out << "";
  out += d.lines;
  return out.join('\n');
}

QStringList Trace::lines() {
  return data().lines;
}
FrameStats Trace::frameStats() {
  return data().stats;
}
qint64 Trace::elapsedMs() {
  return nowMs();
}

// hooked and viewProbe are kept on purpose of the single registration: the frame callback stays
// installed, so clearing hooked would let hookFrames add another.
void Trace::resetForTest() {
  auto& d = data();
  d.lines.clear();
  d.seen.clear();
  d.stats = {};
  viewChanges = 0;
  d.clock = {};
  // The next nowMs call starts the stopwatch again from zero.
  d.watch.invalidate();
}

void Trace::setClockForTest(std::function<qint64()> clock) {
  data().clock = std::move(clock);
}

// The call count carries over to a new path; only resetPinchLogForTest sets it back.
void setPinchLogFile(const QString& path) {
  pinch().file = path;
}

void pinchLog(const QString& text) {
  auto& p = pinch();
  if (p.file.isEmpty()) return;
  const int n = p.calls++;
  // n starts at 0, so calls 0 to 600 may write, 601 in all. A call whose file fails to open uses
  // up its number too.
  if (n > 600) return;
  QFile f(p.file);
  if (!f.open(QIODevice::Append | QIODevice::WriteOnly)) return;
  const QString stamp = QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz");
  f.write((stamp + ' ' + text + '\n').toUtf8());
}

void resetPinchLogForTest() {
  pinch() = {};
}

}  // namespace plumwick
