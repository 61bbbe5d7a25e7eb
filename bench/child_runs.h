#pragma once
// Whole-process figures: the benchmark program runs itself again as a child
// that does one thing and exits, timed from its start to its end. The child
// reports its own peak memory (the kernel's figure for a child counts the
// parent's memory from before the child started anew). An idle child,
// started the same way, is the baseline that peaks are measured above.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace plumwick::bench {

inline constexpr const char* childFlag = "--bench-child";

struct ChildRun {
  double seconds = -1;  // negative when the child failed
  double peakMb = 0;    // the child's peak resident memory
};

// Runs this program with childFlag and `args`, and waits for it.
inline ChildRun runChild(const QStringList& args) {
  QProcess child;
  child.setProcessChannelMode(QProcess::SeparateChannels);
  QElapsedTimer timer;
  timer.start();
  child.start("/proc/self/exe", QStringList{childFlag} + args);
  if (!child.waitForFinished(300000)) return {};
  const double seconds = double(timer.nsecsElapsed()) / 1e9;
  ChildRun run;
  static const QRegularExpression peak(R"(peak_kb (\d+))");
  if (const auto m = peak.match(QString::fromUtf8(child.readAllStandardOutput())); m.hasMatch())
    run.peakMb = m.captured(1).toDouble() / 1024.0;
  if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0) run.seconds = seconds;
  return run;
}

// The child's arguments after childFlag, or none when this is no child.
inline std::optional<QStringList> childArgs(int argc, char** argv) {
  if (argc < 2 || QByteArray(argv[1]) != childFlag) return std::nullopt;
  QStringList out;
  for (int i = 2; i < argc; ++i) out << QString::fromLocal8Bit(argv[i]);
  return out;
}

// What a child prints last: its peak resident memory so far.
inline void reportPeak() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return;
  static const QRegularExpression line(R"(VmHWM:\s+(\d+) kB)");
  if (const auto m = line.match(QString::fromLatin1(status.readAll())); m.hasMatch())
    std::printf("peak_kb %s\n", m.captured(1).toLatin1().constData());
  std::fflush(stdout);
}

}  // namespace plumwick::bench
