#pragma once
// Showing a file selected in its folder, through the desktop's file manager.
#include <QString>
#include <functional>

namespace plumwick::host {

inline constexpr char fileNotFoundText[] = "The file was not found.";
inline constexpr char fileManagerFailedText[] = "Explorer could not show the file.";

class FileManager {
 public:
  virtual ~FileManager() = default;
  // Asks the file manager to show the item (an existing absolute path)
  // selected in its folder; `done` runs once on the UI thread.
  virtual void showItem(const QString& path, std::function<void(bool shown)> done) = 0;
};

// The freedesktop FileManager1 service's ShowItems on the session bus, else
// the folder opened with the desktop's default handler.
class DesktopFileManager : public FileManager {
 public:
  void showItem(const QString& path, std::function<void(bool shown)> done) override;
};

// The error text of a reveal, empty when the file manager was asked.
void revealInFileManager(FileManager& fileManager, const QString& path, std::function<void(QString error)> done);

}  // namespace plumwick::host
