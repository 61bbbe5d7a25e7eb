#pragma once
// The in-memory timing trace (at most 120 lines), its report, and the gesture
// log that is written only when PLUMWICK_HOME is set.
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace plumwick {

struct FrameStats {
  int frames = 0;
  int slowBuilds = 0;
  int slowRasters = 0;
  int maxBuildMs = 0;
  int maxRasterMs = 0;
};

// Facts about the running program that the report prints.
struct ReportFacts {
  QString osVersion;
  int cpuCores = 0;
  std::optional<QSize> windowPixels;  // physical size of the view, when there is one
  double devicePixelRatio = 1.0;
};

class Trace {
 public:
  static constexpr int maxLines = 120;

  static void once(const QString& text);
  static void note(const QString& text);
  // Installs the frame statistics on the application; later calls do nothing.
  static void hookFrames();
  // One frame's build and raster times in milliseconds.
  static void frame(double buildMs, double rasterMs);
  static QString report();
  static QString report(const ReportFacts& facts);

  static QStringList lines();
  static FrameStats frameStats();
  static qint64 elapsedMs();
  static int viewChanges;

  // The line form: milliseconds padded on the left to 6, " ms  ", the text.
  static QString line(qint64 ms, const QString& text);

  // The widget whose size and scale the report prints.
  // How the report learns the view's physical size; the shell installs it
  // because the trace sits below the widgets.
  static void setViewProbe(std::function<void(ReportFacts&)> probe);

  // Test hooks.
  static void resetForTest();
  static void setClockForTest(std::function<qint64()> clock);
};

// The gesture log file; empty means no log.
void setPinchLogFile(const QString& path);
void pinchLog(const QString& text);
void resetPinchLogForTest();

// An empty breadcrumb hook; milestones call it.
inline void crumb(const QString&) {}

}  // namespace plumwick
