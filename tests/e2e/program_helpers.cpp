/*
 * Runs the program as a child process and follows it through its standard error, which collects in
 * Running::err. A start sets the environment and the error handler before the process runs;
 * callers then poll the collected trace for the lines they need. launchOn joins these steps with
 * the search for the window, and quitCleanly ends the run and judges how it ended. Failures come
 * back as text with the tail of the trace, so a test can print them as they are.
 */
#include "tests/e2e/program_helpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cstdio>

#include "tests/e2e/x_display_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick::test {

QString builtProgram() {
  return QString(PLUMWICK_BUILD_DIR) + "/plumwick";
}

QProcessEnvironment programEnv(const QString& home) {
  // Starts from the caller's own environment, so variables such as PATH carry over; the inserts
  // below replace values already set there.
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("PLUMWICK_HOME", home);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("PLUMWICK_AUTOMATION", "1");
  return env;
}

bool start(Running& r, const QString& home, const QStringList& args, const QString& program) {
  return startIn(r, programEnv(home), args, program);
}

bool startIn(Running& r, const QProcessEnvironment& env, const QStringList& args, const QString& program) {
  r.process.setProcessEnvironment(env);
  // Connected before the start so that no early output is missed. The handler holds a reference to
  // `r`, which must therefore stay in place while the process can still write.
  QObject::connect(&r.process, &QProcess::readyReadStandardError, [&r] { r.err += r.process.readAllStandardError(); });
  r.process.start(program, args);
  return r.process.waitForStarted(10000);
}

QStringList editorReady() {
  return {"note: ready", "first frame drawn"};
}

QStringList homeReady() {
  return {"home: library read", "first frame drawn"};
}

std::optional<QRect> launchOn(Running& r, const XDisplay& x, const QProcessEnvironment& env, const QStringList& args,
                              const QStringList& ready, QString* why) {
  // `why` may be null. The trace is cut to its last 6000 bytes, where the cause of a failure is
  // most likely to stand.
  auto fail = [&](const QString& reason) -> std::optional<QRect> {
    if (why) *why = reason + "\n" + QString::fromUtf8(r.err.right(6000));
    return std::nullopt;
  };
  if (!startIn(r, env, args)) return fail("the program did not start: " + r.process.errorString());
  // The lines may come in any order, since each poll searches the whole trace for each of them.
  const bool saidAll = waitUntil(
      [&] {
        for (const QString& line : ready)
          if (!r.sawLine(qPrintable(line))) return false;
        return true;
      },
      30000);
  if (!saidAll) return fail("the program did not say " + ready.join(", "));
  const auto frame = x.window(r.process.processId());
  if (!frame) return fail("no window: " + x.lastError());
  return frame;
}

QString quitCleanly(Running& r, int timeoutMs) {
  r.process.terminate();
  if (!waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, timeoutMs))
    return "the program did not end\n" + QString::fromUtf8(r.err.right(6000));
  // Checked before the exit code, which means something only after a normal exit.
  if (r.process.exitStatus() != QProcess::NormalExit)
    return "the program crashed\n" + QString::fromUtf8(r.err.right(6000));
  if (r.process.exitCode() != 0)
    return "the program ended with " + QString::number(r.process.exitCode()) + "\n" +
           QString::fromUtf8(r.err.right(6000));
  return {};
}

// For "element: pen\t10 20 30 40\tPen", mid(9) drops the prefix and the entry "pen" gets a box at
// (10, 20), 30 by 40, labelled "Pen". Lines without a box of four parts are skipped, and a later
// report of a key replaces the earlier one.
std::map<QString, ReportedElement> reportedElements(const QByteArray& err) {
  std::map<QString, ReportedElement> out;
  for (const QByteArray& line : err.split('\n')) {
    if (!line.startsWith("element: ")) continue;
    const QList<QByteArray> parts = line.mid(9).split('\t');
    if (parts.size() < 2) continue;
    const QList<QByteArray> n = parts[1].split(' ');
    if (n.size() != 4) continue;
    out[QString::fromUtf8(parts[0])] = {QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()),
                                        parts.size() > 2 ? QString::fromUtf8(parts[2]) : QString()};
  }
  return out;
}

void keepShot(const QImage& shot) {
  // Counts over the whole test process, so several shots from one test get different names.
  static int kept = 0;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString folder = QString(PLUMWICK_BUILD_DIR) + "/e2e-shots";
  QDir().mkpath(folder);
  // There is no current test outside a running one, hence the fallback name.
  const QString name = info ? QString(info->name()) : QStringLiteral("shot");
  const QString file = folder + "/" + name + "-" + QString::number(++kept) + ".png";
  if (shot.save(file)) std::fprintf(stderr, "screenshot kept: %s\n", qPrintable(file));
}

}  // namespace plumwick::test
