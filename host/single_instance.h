#pragma once
// One running instance per program path and user: the instance lock and the
// names derived from the program's path.
#include <QLockFile>
#include <QString>

namespace plumwick::host {

// "Local\ch.orvo.plumwick:" followed by the path with every '\' and ':' as
// '/' and the ASCII letters in lower case; other characters stay.
QString mutexName(const QString& programPath);

// A short file-name stem for a mutex name: "pw-" and 32 hex digits of its
// SHA-256, so the socket path stays within the system's limit.
QString instanceKey(const QString& mutexName);

// The private folder (mode 0700) that holds the lock and the socket:
// PLUMWICK_HOME/run when that is set, else the user's runtime folder.
QString runtimeFolder();

class SingleInstance {
 public:
  SingleInstance(const QString& programPath, const QString& folder);
  // True when this process now holds the instance lock: it is the first
  // instance. A lock left by a process that has died is taken over.
  bool acquire();
  QString socketPath() const { return base + ".sock"; }

 private:
  QString base;
  QLockFile lock;
};

}  // namespace plumwick::host
