#pragma once
// Starting a built or installed program and watching its trace.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace plumwick::test {

// The program of the build folder.
QString builtProgram();

// Offscreen, with automation and its notes and state in `home`.
QProcessEnvironment programEnv(const QString& home);

struct Running {
  QProcess process;
  QByteArray err;
  bool sawLine(const char* text) const { return err.contains(QByteArray(" ms  ") + text + "\n"); }
};

// Starts `program` and gathers its standard error; false when it did not start.
bool start(Running& r, const QString& home, const QStringList& args = {}, const QString& program = builtProgram());
// The same in the environment `env`.
bool startIn(Running& r, const QProcessEnvironment& env, const QStringList& args = {},
             const QString& program = builtProgram());

}  // namespace plumwick::test
