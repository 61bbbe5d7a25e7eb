#pragma once
// Reading a zip archive held in memory, for archives that other people made:
// entry sizes are known before anything is inflated, and no entry ever
// inflates past the size it declares.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace plumwick {

// The bytes are no zip archive, or an entry cannot be read as it declares.
class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ZipReader {
 public:
  struct Entry {
    QString name;             // as stored, UTF-8
    bool regularFile = true;  // false for folders, links and other special entries
    std::uint64_t size = 0;   // the declared uncompressed size
  };

  // Throws ZipError when the bytes are no zip archive. Reads only the
  // archive's directory; the bytes are kept.
  explicit ZipReader(QByteArray bytes);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  const std::vector<Entry>& entries() const { return list; }

  // Inflates entry `index` in pieces handed to `sink`. Throws ZipError when
  // it cannot be read, fails its checksum, or gives more or fewer bytes than
  // it declares; the sink never sees more than the declared size.
  void stream(int index, const std::function<void(const char*, std::size_t)>& sink) const;
  // The whole entry in memory, with the same checks.
  QByteArray read(int index) const;

 private:
  QByteArray bytes;
  struct Archive;
  std::unique_ptr<Archive> archive;
  std::vector<Entry> list;
};

}  // namespace plumwick
