#pragma once
// Module-level values that live for the whole process: feature flags, the
// stream of paths opened from outside, the start-up PDF and the exit hook.
#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace plumwick {

// The feature flags; created with "designC" and "sheet", both on.
class Lab : public QObject {
  Q_OBJECT
 public:
  Lab();
  // Throws std::out_of_range for a flag that does not exist.
  bool operator[](const QString& flag) const;
  // Tells the listeners when the flag changes; throws like the reader.
  void set(const QString& flag, bool on);
  bool designC() const { return (*this)["designC"]; }
  bool sheet() const { return (*this)["sheet"]; }

 signals:
  void changed();

 private:
  std::map<QString, bool> flags;
};
Lab& lab();

// Paths that a second instance forwarded. Keeps nothing: a path sent while
// nobody listens is lost.
class ExternalOpens : public QObject {
  Q_OBJECT
 signals:
  void opened(const QString& path);
};
ExternalOpens& externalOpens();

// The PDF argument of the command line, read once by the launcher.
std::optional<QString>& startupPdf();
// The first argument whose lower-case form ends in ".pdf".
std::optional<QString> firstPdfArgument(const std::vector<QString>& arguments);

// The launcher's write-back of the open PDF note, awaited on exit.
using ExitHook = std::function<QFuture<void>()>;
std::optional<ExitHook>& exitHook();

// True only when the automation variable is set.
bool revealAtOnce();
// False only when the automation variable is set.
bool notesAsPdfs();
bool automationRun();

// The list itself when not empty, else a copy of the fallback.
template <class T>
std::vector<T> ifEmpty(const std::vector<T>& list, const std::vector<T>& fallback) {
  return list.empty() ? fallback : list;
}

// The folder "data" that holds the module, its fonts and assets.
QString moduleDataDir();
void setModuleDataDir(const QString& dir);

}  // namespace plumwick
