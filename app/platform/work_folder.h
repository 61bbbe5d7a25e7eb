#pragma once
// Temporary work folders for files handed to and from child processes. The
// shared temporary folder is writable by every user, so a fixed name there
// could be planted or read by someone else: each folder is made afresh with
// an unguessable name and mode 0700, in one step, and belongs to us alone.
#include <QString>

namespace plumwick {

// A fresh private folder in `parent` (the system's temporary folder when
// empty), named `prefix` and a unique suffix, removed with everything in it
// when the object goes. Throws FileSystemError when it cannot be made.
class WorkFolder {
 public:
  explicit WorkFolder(const QString& prefix, const QString& parent = {});
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const QString& path() const { return folder; }
  // parent/name
  QString file(const QString& name) const;
  // Removes the folder now; errors are ignored, as for a folder already gone.
  void remove();

 private:
  QString folder;
};

}  // namespace plumwick
