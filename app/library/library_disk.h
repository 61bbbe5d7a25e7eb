#pragma once
// What the library asks of the file system about an entry, without ever
// following a symbolic link: a link inside the library is neither a note nor
// a folder, so no walk can leave the library through one.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace plumwick::LibraryDisk {

enum class Kind { missing, file, folder, other };

struct Status {
  Kind kind = Kind::missing;
  std::int64_t size = 0;
  std::int64_t modifiedUs = 0;  // microseconds since the epoch
  std::int64_t changedUs = 0;   // the inode's status change
};

struct Entry {
  QString name;
  Kind kind = Kind::other;
};

// The entry's status; `missing` when it does not exist. Other failures throw
// FileSystemError.
Status statusOf(const QString& path);
inline Kind kindOf(const QString& path) {
  return statusOf(path).kind;
}
inline bool exists(const QString& path) {
  return kindOf(path) != Kind::missing;
}
inline bool isFolder(const QString& path) {
  return kindOf(path) == Kind::folder;
}
inline bool isFile(const QString& path) {
  return kindOf(path) == Kind::file;
}

// The direct entries in file-system order, "." and ".." left out; an entry
// that vanishes while it is read is left out too, and so is one whose name is
// not valid UTF-8: its name as text would name another path, so no listing,
// count or walk may offer it. Throws FileSystemError when the folder cannot be
// read.
std::vector<Entry> entries(const QString& folder);

// True when the entry is a symbolic link (never followed).
bool isLink(const QString& path);
// Removes a symbolic link itself, never what it points to; anything else at
// the path is refused.
void removeLink(const QString& path);

// Sets a file's modification time, in microseconds since the epoch.
void setModified(const QString& path, std::int64_t modifiedUs);

// "a/b": the folder's path joined with a name.
QString join(const QString& folder, const QString& name);
// The folder holding the entry.
QString parentOf(const QString& path);

// True when a failure means the entry is gone (ENOENT, ENOTDIR).
bool vanished(int code);

}  // namespace plumwick::LibraryDisk
