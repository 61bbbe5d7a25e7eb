#pragma once
// A library in a temporary folder, with a file layer that fails on demand
// and a clock that moves only when a test moves it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <vector>

#include "app/base/swap_file.h"
#include "app/library/note_library.h"
#include "app/library/spaces.h"
#include "tests/support/test_support.h"

namespace plumwick::test {

class FaultyOps : public FileOps {
 public:
  // Renames (either kind) refused with EACCES while this is above zero.
  int refuseRenames = 0;
  // Called before every rename; may create the target or throw.
  std::function<void(const QString& from, const QString& to)> beforeRename;
  // Every write stops half-way with ENOSPC.
  bool diskFull = false;
  // Creating, writing and renaming fail with EROFS.
  bool readOnly = false;
  // Called before every whole-file read.
  std::function<void(const QString& path)> beforeRead;
  // Called before every whole-file write; may throw.
  std::function<void(const QString& path)> beforeWrite;
  std::vector<int> sleeps;
  int renames = 0;

  void rename(const QString& from, const QString& to) override;
  void renameNoReplace(const QString& from, const QString& to) override;
  void writeDurably(const QString& path, const QByteArray& bytes) override;
  void makeFolder(const QString& path) override;
  void makePath(const QString& path) override;
  QByteArray readWhole(const QString& path) override;
  void sleepMs(int ms) override { sleeps.push_back(ms); }

 private:
  void renaming(const QString& from, const QString& to);
};

inline constexpr std::int64_t day = 24 * 3600 * 1000LL;
// 2026-03-05 10:00 UTC
inline constexpr std::int64_t startMs = 1772704800000LL;

struct LibraryFixture {
  QTemporaryDir dir;
  QString root = dir.filePath("Plumwick");
  FaultyOps ops;
  std::int64_t now = startMs;
  NoteLibrary library{root, ops, [this] { return now; }};

  LibraryFixture() { QDir().mkpath(root); }
  QString at(const QString& relative) const { return root + "/" + relative; }
};

// Files of a test library; folders are made as needed.
void put(const QString& path, const QByteArray& bytes = {});
// A folder note with note.md (and the manifest when given).
QString folderNote(const QString& folder, const QByteArray& md, const QByteArray& manifest = {});
// Sets a file's or folder's modification time, in ms since the epoch.
void touch(const QString& path, std::int64_t ms);
bool exists(const QString& path);
// The names in a folder, sorted.
QStringList namesIn(const QString& folder);
// A folder or file under a name given as raw bytes (which need not be UTF-8).
void rawFolder(const QByteArray& path);
void rawFile(const QByteArray& path, const QByteArray& bytes = {});

}  // namespace plumwick::test
