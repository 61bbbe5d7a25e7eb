#include "tests/e2e/program_helpers.h"

namespace plumwick::test {

QString builtProgram() {
  return QString(PLUMWICK_BUILD_DIR) + "/plumwick";
}

QProcessEnvironment programEnv(const QString& home) {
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
  QObject::connect(&r.process, &QProcess::readyReadStandardError, [&r] { r.err += r.process.readAllStandardError(); });
  r.process.start(program, args);
  return r.process.waitForStarted(10000);
}

}  // namespace plumwick::test
