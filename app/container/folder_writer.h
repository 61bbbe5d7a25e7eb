#pragma once
// Writing files below one folder from paths that others chose: every path
// goes through the note folder's resolver, and nothing is ever created or
// written through a symbolic link.
#include <QByteArray>
#include <QString>
#include <functional>

namespace plumwick {

class FolderWriter {
 public:
  // Hands the content of one file to the writer, piece by piece.
  using Sink = std::function<void(const char*, std::size_t)>;

  // `root` is the folder that everything goes below; it must exist.
  explicit FolderWriter(QString root);

  const QString& root() const { return rootFolder; }

  // Creates the folder at a safe relative path with its parents below the
  // root. FileSystemError when a folder on the way is a link or a file;
  // NoteFormatError when the path is not safe.
  void makeFolder(const QString& relative) const;
  // Creates or truncates the regular file at a safe relative path (and its
  // parent folders), lets `fill` write its content, and flushes it to disk.
  void write(const QString& relative, const std::function<void(const Sink&)>& fill) const;
  void write(const QString& relative, const QByteArray& bytes) const;

 private:
  QString rootFolder;
};

}  // namespace plumwick
