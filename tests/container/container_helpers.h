#pragma once
// Packed note PDFs made by the tests: zips from libzip, PDF pages written
// byte by byte, the zip and other files attached with the engine.
#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "app/pdf/pdf_batches.h"

// Readable failure output for paths and trees.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace plumwick::test {

// A zip archive in memory, written by libzip.
class ZipBuilder {
 public:
  ZipBuilder();
  ~ZipBuilder();
  ZipBuilder(const ZipBuilder&) = delete;
  ZipBuilder& operator=(const ZipBuilder&) = delete;

  ZipBuilder& file(const QString& name, const QByteArray& bytes);
  // An entry of `size` zero bytes, produced while it is compressed.
  ZipBuilder& zeros(const QString& name, std::uint64_t size);
  ZipBuilder& folder(const QString& name);
  ZipBuilder& link(const QString& name, const QByteArray& target);
  QByteArray finish();

 private:
  struct State;
  State* state;
};

// Rewrites the declared uncompressed size of the entry in both the local
// header and the central directory (32-bit sizes only).
QByteArray withDeclaredSize(QByteArray zip, const QString& name, std::uint32_t size);
// Renames an entry to a name of the same length in both headers.
QByteArray withRenamedEntry(QByteArray zip, const QString& from, const QString& to);

// A PDF of `pages` pages of 595 x 842 points; `annots[i]` are the annotation
// dictionaries of page i, `boxes[i]` replaces page i's "/MediaBox [...]".
QByteArray pagesPdf(int pages, const QMap<int, QList<QByteArray>>& annots = {},
                    const QMap<int, QByteArray>& boxes = {});
// An annotation dictionary with the given author (none when empty).
QByteArray squareAnnot(const QByteArray& author);

// The PDF with the files attached by the engine and saved by it.
QByteArray attached(const QByteArray& pdf, const NamedFiles& files);

// A packed note: manifest, bookkeeping and more zip entries.
struct NoteZip {
  QByteArray manifest;
  QByteArray bookkeeping = R"({"v":1,"boxes":{},"before":{},"attachments":[]})";
  std::vector<std::pair<QString, QByteArray>> files;
  QByteArray build() const;
};

// Every path below `root` ("a/b" for files, "a/b/" for folders); links as
// "a/b@". Nothing is followed.
QSet<QString> treeOf(const QString& root);

}  // namespace plumwick::test
