/*
 * Holds process-wide values behind accessor functions. Most return a reference to a function-local
 * static, so the value is built on the first call and callers read and replace it through that
 * same reference. The two QObject singletons are made with new and not deleted here, so their
 * destructors do not run at exit. The automation variable is looked up once, and later changes to
 * the environment have no effect.
 */
#include "app/base/app_module.h"

#include <QByteArray>

namespace plumwick {

Lab::Lab() : flags{{"designC", true}, {"sheet", true}} {}

bool Lab::operator[](const QString& flag) const {
  const auto it = flags.find(flag);
  if (it == flags.end()) throw std::out_of_range("No feature flag named " + flag.toStdString());
  return it->second;
}

void Lab::set(const QString& flag, bool on) {
  const auto it = flags.find(flag);
  if (it == flags.end()) throw std::out_of_range("No feature flag named " + flag.toStdString());
  // Writing the value a flag already has emits nothing, so a listener may set the flag again
  // without starting a loop.
  if (it->second == on) return;
  it->second = on;
  emit changed();
}

Lab& lab() {
  static auto* l = new Lab;
  return *l;
}

ExternalOpens& externalOpens() {
  static auto* e = new ExternalOpens;
  return *e;
}

std::optional<QString>& startupPdf() {
  static std::optional<QString> p;
  return p;
}

std::optional<QString> firstPdfArgument(const std::vector<QString>& arguments) {
  for (const auto& a : arguments)
    if (a.toLower().endsWith(".pdf")) return a;
  return std::nullopt;
}

std::optional<ExitHook>& exitHook() {
  static std::optional<ExitHook> h;
  return h;
}

bool automationRun() {
  static const bool on = qEnvironmentVariableIsSet("PLUMWICK_AUTOMATION");
  return on;
}

bool revealAtOnce() {
  return automationRun();
}
bool notesAsPdfs() {
  return !automationRun();
}

namespace {
QString& dataDir() {
  static QString d;
  return d;
}
}  // namespace

QString moduleDataDir() {
  return dataDir();
}
void setModuleDataDir(const QString& dir) {
  dataDir() = dir;
}

}  // namespace plumwick
