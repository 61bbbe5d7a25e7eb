#pragma once
// Starting a built or installed program and watching its trace.
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace plumwick::test {

class XDisplay;

// The program of the build folder.
QString builtProgram();

// Offscreen, with automation and its notes and state in `home`.
QProcessEnvironment programEnv(const QString& home);

struct Running {
  QProcess process;
  QByteArray err;
  bool sawLine(const char* text) const { return err.contains(QByteArray(" ms  ") + text + "\n"); }
  int countLine(const char* text) const { return int(err.count(QByteArray(" ms  ") + text + "\n")); }
};

// Starts `program` and gathers its standard error; false when it did not start.
bool start(Running& r, const QString& home, const QStringList& args = {}, const QString& program = builtProgram());
// The same in the environment `env`.
bool startIn(Running& r, const QProcessEnvironment& env, const QStringList& args = {},
             const QString& program = builtProgram());

// Starts the program on `x` in `env`, waits until its trace has every line of
// `ready` and its window is mapped; the window's frame, or none with the
// reason in `why`.
std::optional<QRect> launchOn(Running& r, const XDisplay& x, const QProcessEnvironment& env, const QStringList& args,
                              const QStringList& ready, QString* why);
// The lines a note's editor and the home say once they are on screen.
QStringList editorReady();
QStringList homeReady();

// Ends the program as closing its window does; empty when it exited normally
// with 0, else what it did and its trace.
QString quitCleanly(Running& r, int timeoutMs = 30000);

// A keyed element as the program reports it under automation
// ("element: <key>\t<x> <y> <w> <h>[\t<label>]").
struct ReportedElement {
  QRect box;
  QString label;
};
// The latest place of every keyed element reported in `err`.
std::map<QString, ReportedElement> reportedElements(const QByteArray& err);

// Keeps `shot` under the build's e2e-shots, named after the running test.
void keepShot(const QImage& shot);

}  // namespace plumwick::test
