/*
 * Makes packed-note fixtures in memory: a builder drives libzip over a memory buffer, two patchers
 * then alter header bytes of the finished archive, and further helpers write a PDF and attach
 * files to it. The adding calls can be chained in any number, but finish comes last and once,
 * because it closes the handle they all use. Problems show up mostly as gtest failures rather than
 * exceptions, so a helper may still return a value after a failed check.
 */
#include "tests/container/container_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <cstring>

#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

namespace plumwick::test {

// The buffer is held apart from the archive handle because it has to outlive it: finish reads the
// bytes after the archive is closed.
struct ZipBuilder::State {
  zip_source_t* buffer = nullptr;
  zip_t* zip = nullptr;
};

namespace {

// Read position of one generated entry. The libzip source owns it, and the FREE command deletes
// it.
struct Zeros {
  std::uint64_t size = 0;
  std::uint64_t at = 0;
};

// Callback through which libzip pulls the zeros piece by piece, so no block of the full size is
// needed. With size 10000 and reads of 8192 it returns 8192, then 1808, then 0, which ends the
// data.
zip_int64_t zerosSource(void* data, void* out, zip_uint64_t length, zip_source_cmd_t cmd) {
  auto* z = static_cast<Zeros*>(data);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      // Each opening starts from the beginning, so the source can be read more than once.
      z->at = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::uint64_t n = std::min<std::uint64_t>(length, z->size - z->at);
      std::memset(out, 0, n);
      z->at += n;
      return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(out);
      zip_stat_init(st);
      st->size = z->size;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
      delete z;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      // This list has to agree with the cases above, as libzip relies on it to know which commands
      // it may send.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      return -1;
  }
}

zip_int64_t add(zip_t* zip, const QString& name, zip_source_t* source) {
  const zip_int64_t at = zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
  if (at < 0) {
    ADD_FAILURE() << "libzip refused " << name.toStdString() << ": " << zip_strerror(zip);
    // libzip takes over the source only when the entry was added; after a refusal it still belongs
    // to the caller.
    zip_source_free(source);
  }
  return at;
}

// Offsets of the name of `name` in every local and central header.
std::vector<std::pair<qsizetype, bool>> headersOf(const QByteArray& zip, const QByteArray& name) {
  std::vector<std::pair<qsizetype, bool>> out;  // (header offset, central)
  // Zip headers store numbers with the low byte first.
  auto u16 = [&](qsizetype at) { return int(uchar(zip[at])) | int(uchar(zip[at + 1])) << 8; };
  // Tries every offset instead of following the directory. 46 is the fixed part of a central
  // header, and a local header's 30 bytes fit within it.
  for (qsizetype at = 0; at + 46 <= zip.size(); ++at) {
    // Comparing the stored length as well keeps "a" from matching an entry called "ab". The name's
    // length and text sit at 26 and 30 in a local header, at 28 and 46 in a central one.
    if (zip.mid(at, 4) == QByteArray("PK\x03\x04", 4) && u16(at + 26) == name.size() &&
        zip.mid(at + 30, name.size()) == name)
      out.emplace_back(at, false);
    if (zip.mid(at, 4) == QByteArray("PK\x01\x02", 4) && u16(at + 28) == name.size() &&
        zip.mid(at + 46, name.size()) == name)
      out.emplace_back(at, true);
  }
  return out;
}

}  // namespace

ZipBuilder::ZipBuilder() : state(new State) {
  zip_error_t error;
  zip_error_init(&error);
  state->buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  // The archive takes over one reference and drops it when closed or discarded. This second one
  // keeps the buffer readable for finish and is released in the destructor.
  zip_source_keep(state->buffer);
  state->zip = zip_open_from_source(state->buffer, ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  EXPECT_NE(state->zip, nullptr);
}

ZipBuilder::~ZipBuilder() {
  // Set only while finish has not run; the pending entries are then dropped without being written.
  if (state->zip) zip_discard(state->zip);
  zip_source_free(state->buffer);
  delete state;
}

ZipBuilder& ZipBuilder::file(const QString& name, const QByteArray& bytes) {
  // libzip releases this block with free, as the last argument of zip_source_buffer asks, so it
  // must come from malloc. At least one byte is requested because malloc(0) may return null.
  void* copy = std::malloc(std::max<qsizetype>(bytes.size(), 1));
  std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
  add(state->zip, name, zip_source_buffer(state->zip, copy, zip_uint64_t(bytes.size()), 1));
  return *this;
}

ZipBuilder& ZipBuilder::zeros(const QString& name, std::uint64_t size) {
  const zip_int64_t at = add(state->zip, name, zip_source_function(state->zip, zerosSource, new Zeros{size, 0}));
  // The lowest deflate level keeps very large entries quick to write.
  if (at >= 0) zip_set_file_compression(state->zip, zip_uint64_t(at), ZIP_CM_DEFLATE, 1);
  return *this;
}

ZipBuilder& ZipBuilder::folder(const QString& name) {
  EXPECT_GE(zip_dir_add(state->zip, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8), 0);
  return *this;
}

// A zip holds a link as an ordinary entry whose content is the target. What makes it a link is the
// Unix mode in the upper 16 bits of the external attributes, here 0120777 shifted to 0xA1FF0000.
ZipBuilder& ZipBuilder::link(const QString& name, const QByteArray& target) {
  file(name, target);
  const zip_int64_t at = zip_name_locate(state->zip, name.toUtf8().constData(), 0);
  EXPECT_EQ(zip_file_set_external_attributes(state->zip, zip_uint64_t(at), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16),
            0);
  return *this;
}

QByteArray ZipBuilder::finish() {
  // Entries are read and compressed only here, so an error in a source surfaces at this point and
  // not when it was added.
  EXPECT_EQ(zip_close(state->zip), 0) << zip_strerror(state->zip);
  state->zip = nullptr;
  QByteArray out;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(state->buffer, &st) != 0 || zip_source_open(state->buffer) != 0) {
    ADD_FAILURE() << "the built zip cannot be read back";
    return out;
  }
  out.resize(qsizetype(st.size));
  EXPECT_EQ(zip_source_read(state->buffer, out.data(), st.size), zip_int64_t(st.size));
  zip_source_close(state->buffer);
  return out;
}

QByteArray withDeclaredSize(QByteArray zip, const QString& name, std::uint32_t size) {
  const auto headers = headersOf(zip, name.toUtf8());
  EXPECT_EQ(headers.size(), 2u) << name.toStdString();
  // The uncompressed size is at 22 in a local header and at 24 in a central one, low byte first:
  // 1024 is written as 00 04 00 00.
  for (const auto& [at, central] : headers)
    for (int i = 0; i < 4; ++i) zip[at + (central ? 24 : 22) + i] = char((size >> (8 * i)) & 0xff);
  return zip;
}

QByteArray withRenamedEntry(QByteArray zip, const QString& from, const QString& to) {
  const QByteArray f = from.toUtf8(), t = to.toUtf8();
  // Equal lengths keep every offset stored in the archive valid.
  EXPECT_EQ(f.size(), t.size());
  const auto headers = headersOf(zip, f);
  EXPECT_EQ(headers.size(), 2u) << from.toStdString();
  for (const auto& [at, central] : headers) zip.replace(at + (central ? 46 : 30), t.size(), t);
  return zip;
}

// The author goes into a PDF literal string as it is, so parentheses or backslashes in it must
// already be escaped.
QByteArray squareAnnot(const QByteArray& author) {
  QByteArray a = "<< /Type /Annot /Subtype /Square /Rect [100 100 150 150] /F 4";
  if (!author.isEmpty()) a += " /T (" + author + ")";
  return a + " >>";
}

QByteArray pagesPdf(int pages, const QMap<int, QList<QByteArray>>& annots, const QMap<int, QByteArray>& boxes) {
  // 1 catalog, 2 page tree, then each page followed by its annotations.
  std::vector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
  QByteArray kids;
  for (int p = 0; p < pages; ++p) {
    // An object's number is its index plus one. If page 0 has two annotations, it is object 3,
    // they are 4 and 5, and page 1 is object 6.
    const int pageObj = int(objects.size()) + 1;
    kids += QByteArray::number(pageObj) + " 0 R ";
    const QList<QByteArray> list = annots.value(p);
    QByteArray refs;
    for (int i = 0; i < list.size(); ++i) refs += QByteArray::number(pageObj + 1 + i) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R " + boxes.value(p, "/MediaBox [0 0 595 842]") + " /Annots [" +
                      refs + "] >>");
    for (const QByteArray& a : list) objects.push_back(a);
  }
  // The slot was reserved empty above because the page numbers are known only after the loop.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
  return makePdf(objects);
}

// Each engine call is awaited before the next, so the files are attached before saving and the
// handle is closed after it.
QByteArray attached(const QByteArray& pdf, const NamedFiles& files) {
  PdfEngine& engine = PdfEngine::shared();
  const PdfHandle h = await(engine.openMemory(pdf));
  await(onPdfEngine("attachOn", attachOn, AttachRequest{h, files, {}}));
  const QByteArray out = await(engine.saveToBytes(h));
  await(engine.close(h));
  return out;
}

QByteArray NoteZip::build() const {
  ZipBuilder zip;
  zip.file("plumwick.json", manifest).file("pdf.json", bookkeeping);
  for (const auto& [name, bytes] : files) zip.file(name, bytes);
  return zip.finish();
}

QSet<QString> treeOf(const QString& root) {
  QSet<QString> out;
  // Hidden entries are included for names such as ".attachments", and QDir lists broken links only
  // with the System flag.
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    const QString relative = QDir(root).relativeFilePath(path);
    // Asked before isDir, which looks through a link and would report a linked folder as a plain
    // one.
    if (info.isSymLink())
      out << relative + "@";
    else if (info.isDir())
      out << relative + "/";
    else
      out << relative;
  }
  return out;
}

}  // namespace plumwick::test
